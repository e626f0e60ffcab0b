/*
 * Defines MoveL, MoveJ and MoveC as commands of the same form as a plugin's, each with a
 * configuration, a parameter list and two executors. An executor only packs its arguments and call
 * frame into a Move and returns a body; the motion command is built and sent when that body runs.
 * Forward and step-back bodies share argumentsOf, but only the forward one can attach a trigger.
 */
#include "runner/builtin_moves.h"

#include "tarnel_api/motion_cmd.h"

namespace runner {
namespace {

using namespace tarnel_api::tl_cmd;
using namespace tarnel_api::motion_cmd;

// Held by value in the body, which runs after the executor has returned; the shared pointer keeps
// the call frame alive until then.
struct Move {
    MoveTypeAPI type = MOVE_TYPE_LINEAR;
    bool circular = false;
    SymbolVarList args;
    std::shared_ptr<TLCallFrameAPI> frame;
};

MotionCmdArgsAPI argumentsOf(const Move& move) {
    // MoveC has its auxiliary point in front, which moves the others up by one: the tool is
    // argument 3 for MoveL and 4 for MoveC. These positions must match the parameter order in
    // define.
    const size_t first = move.circular ? 1 : 0;
    MotionCmdArgsAPI args;
    args.SetTargetPoint(move.args[first]->GetPointAPI());
    if (move.circular)
        args.SetAuxPoint(move.args[0]->GetPointAPI());
    args.SetMoveType(move.type);
    args.SetTool(move.args[first + 3]->GetToolAPI());
    args.SetWobj(move.args[first + 4]->GetWobjAPI());
    args.SetZone(move.args[first + 2]->GetZoneAPI());
    args.SetSpeed(move.args[first + 1]->GetSpeedAPI(), FORCE_SPEED_ON);
    args.SetUpdatePointer(move.frame->GetCmdTask(), move.frame->GetCmdFile(),
                          move.frame->GetCmdLine());
    return args;
}

CommandProcessResultAPI resultOf(int code) {
    return code == 0 ? CMD_PROCESS_MOTION : CMD_PROCESS_ERROR;
}

std::shared_ptr<const ModernTLCmdAPI> define(const std::string& name, MoveTypeAPI type,
                                             bool circular, const TargetTrigger& trigger) {
    TLCmdConfigAPI config;
    config.SetFuncName(name);
    config.SetLookAhead(CMD_LOOKAHEAD_MOTION);
    config.SetTaskLimit(TASK_LIMIT_MOTION_TASK);
    config.SetStepBack(STEP_BACK_EXECUTOR);
    ModernTLCmdAPI command(config);
    const SymbolVarBaseAPI none;
    std::vector<ArgTypeAPI> params;
    // All parameters are required, so a bound line has every argument that argumentsOf indexes
    // without a size check.
    if (circular)
        params.emplace_back(VALUE_ROBTARGET, ARG_REQUIRED, none);
    params.emplace_back(VALUE_ROBTARGET, ARG_REQUIRED, none);
    params.emplace_back(VALUE_SPEED, ARG_REQUIRED, none);
    params.emplace_back(VALUE_ZONE, ARG_REQUIRED, none);
    params.emplace_back(VALUE_TOOL, ARG_REQUIRED, none);
    params.emplace_back(VALUE_WOBJ, ARG_REQUIRED, none);
    command.SetParams(params);
    command.SetExecutor([=](std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
        const Move move{type, circular, args, frame};
        return CommandBody([move, trigger] {
            MotionCmdArgsAPI motion = argumentsOf(move);
            // Asked when the body runs, not when the line is prepared; an empty function means the
            // move is sent without triggers.
            if (auto fire = trigger(move.frame->GetCmdFile(), move.frame->GetCmdLine())) {
                motion.SetTriggers(
                    {{tarnel_api::const_data::pose::TRIGGER_BEFORE_TARGET, false, 0.0, fire}});
            }
            return resultOf(MotionCmdAPI().SendCmd(motion));
        });
    });
    // Stepping back sends the same arguments without asking for a trigger, so `fire` is not
    // attached on the way back.
    command.SetExecutorStb([=](std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
        const Move move{type, circular, args, frame};
        return CommandBody(
            [move] { return resultOf(MotionCmdAPI().SendStepBackCmd(argumentsOf(move))); });
    });
    return std::make_shared<const ModernTLCmdAPI>(command.Convert());
}

}  // namespace

std::map<std::string, std::shared_ptr<const ModernTLCmdAPI>> builtinMoves(TargetTrigger trigger) {
    return {{"MoveL", define("MoveL", MOVE_TYPE_LINEAR, false, trigger)},
            {"MoveJ", define("MoveJ", MOVE_TYPE_JOINT, false, trigger)},
            {"MoveC", define("MoveC", MOVE_TYPE_CIRCULAR, true, trigger)}};
}

}  // namespace runner
