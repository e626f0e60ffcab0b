#pragma once
// Prepares one program line the way the runtime does: the ten instructions registered once,
// the line read and bound to its instruction's parameters by the runtime's own reader and
// binder, and its executor called with a call frame of task "task1", file "main.mod", line 2.

#include <string>

#include "tarnel_api/tl_cmd.h"

namespace program_line {

inline constexpr int LINE = 2;

// The body of `source` (one instruction, e.g. "LaserOn(\"LsData1\");"); fails the test and
// answers an empty body when the line cannot be bound.
tarnel_api::tl_cmd::CommandBody prepare(const std::string& source, bool stepBack = false);
// The same without failing the test: an empty body and the runtime's reason when the line
// cannot be read or bound.
tarnel_api::tl_cmd::CommandBody tryPrepare(const std::string& source, std::string& error,
                                           bool stepBack = false);
// Prepares and runs the line; -1 when it could not be prepared.
int run(const std::string& source);

}  // namespace program_line
