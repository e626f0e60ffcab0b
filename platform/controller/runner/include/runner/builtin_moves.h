#pragma once
// The robot's own motion instructions, which every program can use:
//   MoveL(target, speed, zone, tool, wobj);  MoveJ(...) alike;
//   MoveC(aux, target, speed, zone, tool, wobj);
// Each sends one motion command and goes on (result 4); stepping back runs it backwards.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tarnel_api/tl_cmd.h"

namespace runner {

// For a move at (file, line): the callable of a trigger at its target, or an empty one.
using TargetTrigger = std::function<std::function<void()>(const std::string& file, int line)>;

std::map<std::string, std::shared_ptr<const tarnel_api::tl_cmd::ModernTLCmdAPI>> builtinMoves(
    TargetTrigger trigger);

}  // namespace runner
