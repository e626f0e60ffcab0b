#pragma once
// The runtime's motion values: robot points, speeds, zones, tools, work objects and the timed
// triggers a motion command carries. Positions are in millimetres, speeds in metres per second,
// orientations are quaternions in the order w, x, y, z. Default values are all zero.

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel_api::const_data::pose {

using PositionAPI = std::array<double, 3>;
using QuaternionAPI = std::array<double, 4>;
// A frame: position, then orientation.
using PosePairAPI = std::pair<PositionAPI, QuaternionAPI>;

struct PointAPI {
    PosePairAPI pose{};
    bool is_joint = false;
    std::vector<double> joint;
    std::vector<double> ext;
    double arm_angle = 0.0;
    std::array<int, 8> confdata{};
};

struct SpeedAPI {
    double tcp = 0.0;  // m/s
    double ori = 0.0;
    double psi = 0.0;
    double percent = 0.0;
    bool forced = false;
};

struct ZoneAPI {
    double distance = 0.0;  // mm; 0 stops at the target
    double orientation = 0.0;
};

struct LoadAPI {
    double mass = 0.0;
    std::array<double, 3> inertia{};
    PositionAPI cog{};
};

struct ToolAPI {
    bool robhold = false;
    PosePairAPI tframe{};
    LoadAPI tload{};
};

struct WobjAPI {
    bool robhold = false;
    PosePairAPI oframe{};
    LoadAPI load{};
    PosePairAPI uframe{};
    bool ufprog = false;
    std::string ufmec;
    int id = 0;
};

// Kinds of trigger.
inline constexpr int TRIGGER_BEFORE_TARGET = 1;  // fires `time` seconds before the target

// A trigger of one motion command: `callback` runs on the motion thread when the move is
// `time` seconds from its target (at once when the whole move is shorter).
struct TriggerAPI {
    int kind = TRIGGER_BEFORE_TARGET;
    bool flag = false;
    double time = 0.0;
    std::function<void()> callback;
};

}  // namespace tarnel_api::const_data::pose
