#pragma once
// The runtime's motion values: poses, robot points, tools, work objects, speeds and zones.
// Default values are zero throughout.

#include <array>
#include <vector>

namespace tarnel_api::const_data::pose {

struct PoseAPI {
    std::array<double, 3> position{};     // x, y, z
    std::array<double, 4> orientation{};  // quaternion q1 .. q4
};

struct PointAPI {
    PoseAPI pose;
    bool is_joint = false;
    std::vector<double> joint;
    std::vector<double> ext;  // external-axis values
    double arm_angle = 0.0;
    std::array<int, 8> confdata{};
};

struct LoadAPI {
    double mass = 0.0;
    std::array<double, 3> inertia{};
    std::array<double, 3> cog{};  // centre of gravity
};

struct ToolAPI {
    bool hold = false;  // held by the robot
    PoseAPI frame;
    LoadAPI load;
};

struct WobjAPI {
    bool hold = false;
    PoseAPI frame;  // object frame
    LoadAPI load;
    PoseAPI uframe;        // user frame
    bool program = false;  // the user frame is fixed by the program
    int mech_unit = 0;     // mechanical unit that moves the user frame
    int id = 0;
};

struct SpeedAPI {
    double tcp = 0.0;
    double ori = 0.0;
    double psi = 0.0;
    double percent = 0.0;
    bool forced = false;
};

struct ZoneAPI {
    double path = 0.0;         // corner zone of the path
    double orientation = 0.0;  // corner zone of the orientation
};

}  // namespace tarnel_api::const_data::pose
