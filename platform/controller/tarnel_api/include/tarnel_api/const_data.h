#pragma once
// The runtime's motion values (tarnel_api/pose.h) and the timed triggers a motion command
// carries. Positions are in millimetres, speeds in metres per second, orientations are
// quaternions in the order w, x, y, z.

#include <functional>

#include "tarnel_api/pose.h"

namespace tarnel_api::const_data::pose {

// Kinds of trigger.
inline constexpr int TRIGGER_BEFORE_TARGET = 1;  // fires `time` seconds before the target

// A trigger of one motion command: `callback` runs on the motion thread when the move is
// `time` seconds from its target (at once when the rest of the move is shorter).
struct TriggerAPI {
    int kind = TRIGGER_BEFORE_TARGET;
    bool flag = false;
    double time = 0.0;
    std::function<void()> callback;
};

}  // namespace tarnel_api::const_data::pose
