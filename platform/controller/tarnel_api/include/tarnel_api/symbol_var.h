#pragma once
// A value of a robot-language symbol: what an instruction receives for each argument.

#include <cstdint>
#include <string>

#include "tarnel_api/const_data.h"

namespace tarnel_api::tl_cmd {

// Value-type codes of the robot language.
using ValueTypeAPI = uint16_t;
inline constexpr ValueTypeAPI VALUE_INT = 1;
inline constexpr ValueTypeAPI VALUE_DOUBLE = 2;
inline constexpr ValueTypeAPI VALUE_STRING = 4;
inline constexpr ValueTypeAPI VALUE_ROBTARGET = 20;
inline constexpr ValueTypeAPI VALUE_SPEED = 21;
inline constexpr ValueTypeAPI VALUE_TOOL = 22;
inline constexpr ValueTypeAPI VALUE_WOBJ = 24;
inline constexpr ValueTypeAPI VALUE_ZONE = 25;
inline constexpr ValueTypeAPI VALUE_NULL = 43;
inline constexpr ValueTypeAPI VALUE_EMPTY = 0;  // no value set

// One value. A getter of another type answers that type's zero value (an integer also
// reads as a double).
class SymbolVarBaseAPI {
  public:
    ValueTypeAPI GetType() const { return m_type; }
    bool isEmpty() const { return m_type == VALUE_EMPTY; }
    bool isNull() const { return m_type == VALUE_NULL; }

    void ResetInt(int value);
    void ResetDouble(double value);
    void ResetString(const std::string& value);
    void ResetPoint(const const_data::pose::PointAPI& value);
    void ResetSpeed(const const_data::pose::SpeedAPI& value);
    void ResetTool(const const_data::pose::ToolAPI& value);
    void ResetWobj(const const_data::pose::WobjAPI& value);
    void ResetZone(const const_data::pose::ZoneAPI& value);
    void ResetNull();
    void Clear();

    int GetIntVal() const;
    double GetDoubleVal() const;
    std::string GetStringVal() const;
    const_data::pose::PointAPI GetPointAPI() const;
    const_data::pose::SpeedAPI GetSpeedAPI() const;
    const_data::pose::ToolAPI GetToolAPI() const;
    const_data::pose::WobjAPI GetWobjAPI() const;
    const_data::pose::ZoneAPI GetZoneAPI() const;

  private:
    void reset(ValueTypeAPI type);

    ValueTypeAPI m_type = VALUE_EMPTY;
    int m_int = 0;
    double m_double = 0.0;
    std::string m_string;
    const_data::pose::PointAPI m_point;
    const_data::pose::SpeedAPI m_speed;
    const_data::pose::ToolAPI m_tool;
    const_data::pose::WobjAPI m_wobj;
    const_data::pose::ZoneAPI m_zone;
};

}  // namespace tarnel_api::tl_cmd
