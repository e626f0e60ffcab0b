#pragma once
// The record of a starting weld move, which the control core keeps as its restart record,
// and the text form of a robot point used in diagnostics.

#include <cstdint>
#include <iosfwd>

#include "control/laser_weld_records.h"
#include "tarnel_api/const_data.h"

namespace laserweld {

struct QuickMoveData {
    tarnel_api::const_data::pose::SpeedAPI speed{};
    tarnel_api::const_data::pose::ZoneAPI zone{};
    tarnel_api::const_data::pose::PointAPI targetPoint{};
    tarnel_api::const_data::pose::PointAPI startPoint{};
    tarnel_api::const_data::pose::PointAPI auxPoint{};
    tarnel_api::const_data::pose::ToolAPI tool{};
    tarnel_api::const_data::pose::WobjAPI wobj{};
    uint16_t moveType = 0;  // 2 linear, 3 circular, 4 circular with orientation
    int motionInt = 0;
    double motionDouble = 0.0;
    bool motionFlag = false;  // set before certain retract moves
    MoveCmdData CmdInfo;
};

}  // namespace laserweld

// Prints a robot point (laser_weld_control_laser).
std::ostream& operator<<(std::ostream& out, const tarnel_api::const_data::pose::PointAPI& point);
