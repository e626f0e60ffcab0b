#pragma once
// The record of a starting weld move, which the control core keeps as its restart record,
// and the text form of a robot point used in diagnostics.

#include <iosfwd>

#include "control/laser_weld_records.h"
#include "tarnel_api/plugin_motion.h"

namespace laserweld {

// The move's motion as the motion service takes it back for a quick move (speed, zone,
// target, start and aux points, tool, work object, move type, and the flag the restart hook
// sets), then the identity of its command.
struct QuickMoveData : tarnel_api::plugin_motion::MotionDataAPI {
    MoveCmdData CmdInfo;
};

}  // namespace laserweld

// Prints a robot point (laser_weld_control_laser).
std::ostream& operator<<(std::ostream& out, const tarnel_api::const_data::pose::PointAPI& point);
