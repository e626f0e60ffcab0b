#pragma once
// The seven welding instructions that do not move the robot: LaserOn, LsParaSet, LaserOff,
// LsWireFwd, LsWireBwd, LsParaMatch and LsParaMatchOff. Each definition function registers its
// instruction with the runtime; each executor reads the line's arguments when the runtime
// prepares the line and answers the body that the runtime runs when the line executes.

#include <memory>

#include "tarnel_api/tl_cmd.h"

namespace laserweld {

// Ramp type of an LsParaSet written without one: switch to the new data set at once.
inline constexpr char LASER_CMD_UNSET_RAMP[] = "__LW_RAMP_UNSET__";

void creatLaserOnCmd();
void creatLsParaSetCmd();
void creatLaserOffCmd();
void creatLsWireFwdCmd();
void creatLsWireBwdCmd();
void creatLsParaMatchCmd();
void creatLsParaMatchOffCmd();
// The seven above and the three motion instructions: all ten, as the plugin's launch has them.
void registerInstructions();

tarnel_api::tl_cmd::CommandBody LaserOn_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsParaSet_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LaserOff_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsWireFwd_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsWireBwd_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsParaMatch_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);
tarnel_api::tl_cmd::CommandBody LsParaMatchOff_Executor(
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame,
    const tarnel_api::tl_cmd::SymbolVarList& args);

}  // namespace laserweld
