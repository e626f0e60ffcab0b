/*
 * Holds one value together with a type tag. The Reset functions go through reset, which wipes the
 * object and sets the tag, and then store their own field. The getters check the tag first and
 * return zero or a default-constructed value when it does not match.
 */
#include "tarnel_api/symbol_var.h"

namespace tarnel_api::tl_cmd {

// Assigning a fresh object drops the former value of whatever type. Callers must store the new
// value afterwards, as it would be wiped here.
void SymbolVarBaseAPI::reset(ValueTypeAPI type) {
    *this = SymbolVarBaseAPI();
    m_type = type;
}

void SymbolVarBaseAPI::ResetInt(int value) {
    reset(VALUE_INT);
    m_int = value;
}

void SymbolVarBaseAPI::ResetDouble(double value) {
    reset(VALUE_DOUBLE);
    m_double = value;
}

void SymbolVarBaseAPI::ResetString(const std::string& value) {
    reset(VALUE_STRING);
    m_string = value;
}

void SymbolVarBaseAPI::ResetPoint(const const_data::pose::PointAPI& value) {
    reset(VALUE_ROBTARGET);
    m_point = value;
}

void SymbolVarBaseAPI::ResetSpeed(const const_data::pose::SpeedAPI& value) {
    reset(VALUE_SPEED);
    m_speed = value;
}

void SymbolVarBaseAPI::ResetTool(const const_data::pose::ToolAPI& value) {
    reset(VALUE_TOOL);
    m_tool = value;
}

void SymbolVarBaseAPI::ResetWobj(const const_data::pose::WobjAPI& value) {
    reset(VALUE_WOBJ);
    m_wobj = value;
}

void SymbolVarBaseAPI::ResetZone(const const_data::pose::ZoneAPI& value) {
    reset(VALUE_ZONE);
    m_zone = value;
}

// Holds no value, like Clear, but under a different tag, so the two states can be told apart.
void SymbolVarBaseAPI::ResetNull() {
    reset(VALUE_NULL);
}

void SymbolVarBaseAPI::Clear() {
    reset(VALUE_EMPTY);
}

// A double is not converted: after ResetDouble(2.5) this returns 0.
int SymbolVarBaseAPI::GetIntVal() const {
    return m_type == VALUE_INT ? m_int : 0;
}

// An integer is widened: after ResetInt(3) this returns 3.0.
double SymbolVarBaseAPI::GetDoubleVal() const {
    if (m_type == VALUE_INT)
        return m_int;
    return m_type == VALUE_DOUBLE ? m_double : 0.0;
}

std::string SymbolVarBaseAPI::GetStringVal() const {
    return m_type == VALUE_STRING ? m_string : std::string();
}

const_data::pose::PointAPI SymbolVarBaseAPI::GetPointAPI() const {
    return m_type == VALUE_ROBTARGET ? m_point : const_data::pose::PointAPI{};
}

const_data::pose::SpeedAPI SymbolVarBaseAPI::GetSpeedAPI() const {
    return m_type == VALUE_SPEED ? m_speed : const_data::pose::SpeedAPI{};
}

const_data::pose::ToolAPI SymbolVarBaseAPI::GetToolAPI() const {
    return m_type == VALUE_TOOL ? m_tool : const_data::pose::ToolAPI{};
}

const_data::pose::WobjAPI SymbolVarBaseAPI::GetWobjAPI() const {
    return m_type == VALUE_WOBJ ? m_wobj : const_data::pose::WobjAPI{};
}

const_data::pose::ZoneAPI SymbolVarBaseAPI::GetZoneAPI() const {
    return m_type == VALUE_ZONE ? m_zone : const_data::pose::ZoneAPI{};
}

}  // namespace tarnel_api::tl_cmd
