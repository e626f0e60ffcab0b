#pragma once
// The three weld moves LsMoveL, LsMoveC and LsMoveCF: each hands one motion command to the
// runtime and, while the program is not stepped, ties the laser process to it through a
// move-start and a move-finish callback and, before a LaserOff, one laser-off advance trigger.

#include <memory>

#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/tl_cmd.h"

namespace motion_cmd {

void creatLsMoveLCmd();
void creatLsMoveCCmd();
void creatLsMoveCFCmd();

// Adds the laser-off advance trigger to `args`; nothing while virtual welding.
void AttachLaserOffRampTrigger(tarnel_api::motion_cmd::MotionCmdArgsAPI& args);

}  // namespace motion_cmd

// The speed of a NULL speed argument, from the welding speed of the data set that applies at
// the line: 1 when `speed` was filled, 0 when there is no such speed (`speed` untouched).
int ProcessLsMoveSpeed(tarnel_api::const_data::pose::SpeedAPI& speed,
                       const std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>& frame);

tarnel_api::tl_cmd::CommandBody LsMoveL_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsMoveC_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsMoveCF_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsMoveL_StepBackExecutor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsMoveC_StepBackExecutor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
