#pragma once
// Kinds of robot moves.

#include <cstdint>

namespace tarnel_api::motion_cmd {

enum MoveTypeAPI : uint16_t {
    MOVE_TYPE_NONE = 0,
    MOVE_TYPE_LINEAR = 2,
    MOVE_TYPE_CIRCULAR = 3,
    MOVE_TYPE_CIRCULAR_ORIENT = 4,  // circular, with the orientation following the circle
};

}  // namespace tarnel_api::motion_cmd
