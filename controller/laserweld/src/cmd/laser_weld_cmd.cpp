/*
 * Turns seven welding instructions into runtime commands. A definition registers name, parameters
 * and executor; the executor copies the line's arguments into a closure, and the body it returns
 * runs the matching action later. Apart from the two matching instructions, an action passes gates
 * for stepping, virtual welding and the main switch, in an order that differs between
 * instructions, before it starts anything. DONE lets the program go on, WAIT holds the task for a
 * started process, and ERROR_RESULT or FATAL refuse the line. LaserOn and LsParaSet replace the
 * current data set ID.
 */
#include "cmd/laser_weld_cmd.h"

#include <string>
#include <utility>

#include "cmd/cmd_common.h"
#include "cmd/control_link.h"
#include "cmd/motion_cmd.h"
#include "control/laser_weld_log.h"
#include "module/laser_weld_checker.h"
#include "module/laser_weld_interface.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace laserweld {
namespace {

using tarnel_api::tl_cmd::ArgTypeAPI;
using tarnel_api::tl_cmd::CommandBody;
using tarnel_api::tl_cmd::CommandProcessResultAPI;
using tarnel_api::tl_cmd::SymbolVarBaseAPI;
using tarnel_api::tl_cmd::SymbolVarList;
using tarnel_api::tl_cmd::TLCallFrameAPI;
using tarnel_api::tl_cmd::TLCmdConfigAPI;

constexpr CommandProcessResultAPI DONE = tarnel_api::tl_cmd::CMD_PROCESS_DONE;
constexpr CommandProcessResultAPI ERROR_RESULT = tarnel_api::tl_cmd::CMD_PROCESS_ERROR;
constexpr CommandProcessResultAPI FATAL = tarnel_api::tl_cmd::CMD_PROCESS_FATAL;
constexpr CommandProcessResultAPI WAIT = tarnel_api::tl_cmd::CMD_PROCESS_WAIT;

void report(int id, const std::string& key, const std::string& arg) {
    tarnel_api::user_log::ReportUserLogAPI(id, key, arg);
}

// The main-switch gate's refusal.
CommandProcessResultAPI refuseDisabled(const char* instruction) {
    report(1004102, "1004102.FuncNotEnable", instruction);
    return FATAL;
}

// A chain that the control core refused to start would never wake the task, so the line
// fails instead of holding the task.
CommandProcessResultAPI chainStarted(int ret, const char* instruction) {
    // Zero alone counts as started; any other value fails the line and appears in the log as ret.
    if (ret == 0) {
        return WAIT;
    }
    CMD_LOG(ERROR) << " " << instruction << " refused by the control core, ret=" << ret;
    return ERROR_RESULT;
}

// Step-back is off for each instruction built on this config, so none of them registers a
// step-back executor. A task limit is not set here; callers that need one add it to the returned
// config.
TLCmdConfigAPI configOf(const char* name, tarnel_api::tl_cmd::CmdLookAheadImplAPI lookAhead) {
    TLCmdConfigAPI config;
    config.SetFuncName(name);
    config.SetLookAhead(lookAhead);
    config.SetStepBack(tarnel_api::tl_cmd::STEP_BACK_NONE);
    return config;
}

SymbolVarBaseAPI intDefault(int value) {
    SymbolVarBaseAPI object;
    object.ResetInt(value);
    return object;
}

SymbolVarBaseAPI textDefault(const std::string& value) {
    SymbolVarBaseAPI object;
    object.ResetString(value);
    return object;
}

ArgTypeAPI required(tarnel_api::tl_cmd::ValueTypeAPI type) {
    return ArgTypeAPI(type, tarnel_api::tl_cmd::ARG_REQUIRED, SymbolVarBaseAPI());
}

// The default given here is repeated as the fallback in the executor, for example -1 for the wait
// of LaserOn, so the two have to be changed together.
ArgTypeAPI optional(tarnel_api::tl_cmd::ValueTypeAPI type, const SymbolVarBaseAPI& value) {
    return ArgTypeAPI(type, tarnel_api::tl_cmd::ARG_OPTIONAL, value);
}

// ---- LaserOn ----

struct LaserOnClosure {
    std::string laserDataID;
    std::shared_ptr<TLCallFrameAPI> frame;
    // Any negative value selects the start without a wait, so a written -1 acts like an omitted
    // argument.
    int inPlaceWaitMs = -1;
    SymbolVarList args;  // only its size is used, for the log
};

// The ID and the task name are handed over before the first gate, so a skipped or refused LaserOn
// has replaced them too. Stepping is tested before the ID: a bad ID passes unnoticed in a stepped
// program but is refused in virtual welding.
CommandProcessResultAPI LaserOn_Action(const LaserOnClosure& c) {
    // Clearing comes before the gates so that a restart after this line cannot retract on the
    // record of an earlier weld move.
    control_link::clearRestartKey();
    SetLaserWeldID(c.laserDataID);
    Iface_laserTask_SetName(cmd::taskOf(c.frame));
    if (Iface_weldState_IsStepRunning()) {
        CMD_LOG(INFO) << "LaserOn IsStepRunning: true , skip LaserOn";
        return DONE;
    }
    // The check takes no argument: it depends on the SetLaserWeldID call above having run first.
    if (!Iface_checkLaserDataID()) {
        report(1004108, "1004108.LaserCheck7", c.laserDataID);
        CMD_LOG(WARN) << " LaserOn CheckLaserID CMD_PROCESS_FATAL";
        return FATAL;
    }
    // Virtual welding answers success ahead of the main-switch gate, so a simulated program runs
    // through even with the function disabled.
    if (Iface_IsVirtualWelding()) {
        return DONE;
    }
    if (!Iface_IsFuncEnabled()) {
        return refuseDisabled("LaserOn");
    }
    if (c.inPlaceWaitMs < 0) {
        Iface_weldState_Enter();
        CMD_LOG(INFO) << " LaserOn single-param laser_data=" << c.laserDataID
                      << " args_count=" << c.args.size();
        return chainStarted(Iface_laserOn_Start(), "LaserOn");
    }
    CMD_LOG(INFO) << " LaserOn dual-param laser_data=" << c.laserDataID
                  << " args_count=" << c.args.size() << " in_place_wait_ms=" << c.inPlaceWaitMs;
    // Only zero and positive waits get this far, which is what makes the cast to unsigned keep the
    // value.
    if (cmdcheck_isLaserOnWaitValid(c.inPlaceWaitMs)) {
        return chainStarted(
            Iface_laserOn_StartWithInPlaceWait(static_cast<unsigned>(c.inPlaceWaitMs)), "LaserOn");
    }
    report(kLaserOnWaitLogId, kLaserOnWaitLogKey, std::to_string(c.inPlaceWaitMs));
    CMD_LOG(WARN) << " LaserOn in_place_wait_ms out of range: " << c.inPlaceWaitMs;
    return FATAL;
}

// ---- LsParaSet ----

struct LsParaSetClosure {
    std::string laserDataID;
    std::string rampType;
    // The data set that was current when the line was prepared; a ramp starts from it.
    std::string previousID;
    // -1 when omitted. The time ramp passes it on; the position ramp makes no use of it once the
    // refusal check is passed.
    int rampValue = -1;
    std::shared_ptr<TLCallFrameAPI> frame;
};

// The checker refuses the same written ramps with the same entries; a ramp held in a variable
// reaches this.
CommandProcessResultAPI refuseRamp(ParaSetRamp ramp, const char* key, const std::string& type) {
    // Only an unknown type is echoed to the user; for a known ramp the key alone says what is
    // wrong.
    const bool unknown = ramp == ParaSetRamp::Unknown;
    report(kParaSetLogId, key, unknown ? type : "");
    // This default text fits the position ramp, as Switch has already returned in LsParaSet_Action
    // and the other two cases are replaced below.
    const char* what = " LsParaSet Pos Ramp error:";
    if (unknown) {
        what = " LsParaSet unknown ramp type:";
    } else if (ramp == ParaSetRamp::Time) {
        what = " LsParaSet Time Ramp error:";
    }
    LW_LOG(ERROR) << what << key;
    return FATAL;
}

// Serves two failures, no next instruction found and one that is not a weld move. The user gets
// the same entry for both; only the log text in `what` tells them apart.
CommandProcessResultAPI nextIsNoWeldMove(const char* what) {
    constexpr char key[] = "1004112.ArgError.Post.NextError";
    report(kParaSetLogId, key, "");
    LW_LOG(ERROR) << what << key;
    return FATAL;
}

CommandProcessResultAPI LsParaSet_PosRamp(const LsParaSetClosure& c) {
    LASER_CMD_DATA next;
    // The ramp takes its path from the instruction after this line, which is looked up by the file
    // and line of the call frame. `next` is used only after the lookup has succeeded.
    if (!cmdcheck_getNextCmd(cmd::fileOf(c.frame), cmd::lineOf(c.frame), "LsParaSet", next)) {
        return nextIsNoWeldMove(" LsParaSet cmdcheck_getNextCmd failed ,report error:");
    }
    if (!cmdcheck_isWeldMotionCmd(next.command)) {
        return nextIsNoWeldMove(" LsParaSet cmdcheck_isWeldMotionCmd failed ,report error:");
    }
    Iface_lsPara_SetRampByPos(c.previousID, c.laserDataID, next);
    return DONE;
}

// The ID is checked before stepping here, unlike in LaserOn, so an unusable ID is refused even in
// a stepped program. No path waits: a switch or ramp that was handed over answers DONE at once.
CommandProcessResultAPI LsParaSet_Action(const LsParaSetClosure& c) {
    SetLaserWeldID(c.laserDataID);
    if (!Iface_checkLaserDataID()) {
        report(1004108, "1004108.LaserCheck7", c.laserDataID);
        CMD_LOG(WARN) << " LsParaSet CheckLaserID error";
        return FATAL;
    }
    if (Iface_weldState_IsStepRunning()) {
        CMD_LOG(INFO) << " LsParaSet IsStepRunning: true , skip LsParaSet";
        return DONE;
    }
    if (Iface_IsVirtualWelding()) {
        return DONE;
    }
    if (!Iface_IsFuncEnabled()) {
        return refuseDisabled("LsParaSet");
    }
    const ParaSetRamp ramp = cmdcheck_paraSetRampOf(c.rampType);
    // Switch leaves before the refusal check, so the -1 of an omitted ramp value is never judged
    // for it.
    if (ramp == ParaSetRamp::Switch) {
        ReSetLaserWeldID(c.previousID, c.laserDataID);
        return DONE;
    }
    // A null key means that the ramp is accepted.
    if (const char* key = cmdcheck_paraSetRampRefusal(ramp, c.rampValue)) {
        return refuseRamp(ramp, key, c.rampType);
    }
    if (ramp == ParaSetRamp::Time) {
        Iface_lsPara_SetRampByTime(c.previousID, c.laserDataID, c.rampValue);
        return DONE;
    }
    return LsParaSet_PosRamp(c);
}

// ---- LaserOff ----

CommandProcessResultAPI LaserOff_Action(const std::shared_ptr<TLCallFrameAPI>& frame) {
    // A LaserOff always ends the weld state and speed matching, even when it is then skipped.
    control_link::clearRestartKey();
    Iface_weldState_Exit();
    // Ending the matching here keeps a program without LsParaMatchOff from carrying it into the
    // next weld.
    if (Iface_lsParamMatch_IsOn()) {
        setPowerDataID("");
        Iface_lsParamMatch_Off();
    }
    if (Iface_IsVirtualWelding()) {
        return DONE;
    }
    // The main switch is tested before stepping, so a stepped LaserOff is still refused while the
    // function is disabled; a stepped LaserOn would be skipped instead.
    if (!Iface_IsFuncEnabled()) {
        return refuseDisabled("LaserOff");
    }
    if (Iface_weldState_IsStepRunning()) {
        CMD_LOG(INFO) << "LaserOff IsStepRunning: true, skip LaserOff";
        return DONE;
    }
    if (!Iface_checkLaserDataID()) {
        CMD_LOG(WARN) << " LaserOff CheckLaserID error";
        // Skipped only when nothing is on: a weld without its set is cut, never left on.
        return Iface_laserOff_CutWithoutSet() ? ERROR_RESULT : DONE;
    }
    Iface_laserTask_SetName(cmd::taskOf(frame));
    return chainStarted(Iface_laserOff_Start(), "LaserOff");
}

// ---- LsWireFwd, LsWireBwd ----

struct WireClosure {
    // A missing argument leaves 0 in either value, and that 0 goes through the same range checks
    // as a written one.
    int speed = 0;
    int timeMs = 0;
    std::shared_ptr<TLCallFrameAPI> frame;
};

using WireFeed = int (*)(const int& speed, const int& time_ms);

// The checker refuses the same written values; a value held in a variable reaches this.
CommandProcessResultAPI Wire_Action(const WireClosure& c, const char* instruction, WireFeed feed) {
    // The ranges are judged ahead of the gates, so a bad value stops the line even when stepping
    // or virtual welding would have skipped the feed.
    if (!cmdcheck_isWireSpeedValid(c.speed)) {
        report(kWireLogId, kWireLogKey, std::to_string(c.speed));
        return FATAL;
    }
    // Speed and time share one report key, with the failing number as its argument. When both are
    // bad, only the speed is reported.
    if (!cmdcheck_isWireTimeValid(c.timeMs)) {
        report(kWireLogId, kWireLogKey, std::to_string(c.timeMs));
        return FATAL;
    }
    if (Iface_weldState_IsStepRunning()) {
        CMD_LOG(INFO) << " " << instruction << " IsStepRunning: true , skip " << instruction;
        return DONE;
    }
    if (Iface_IsVirtualWelding()) {
        return DONE;
    }
    if (!Iface_IsFuncEnabled()) {
        return refuseDisabled(instruction);
    }
    // The task name goes in before the feed starts, because the task is held by WAIT from then on.
    Iface_laserTask_SetName(cmd::taskOf(c.frame));
    feed(c.speed, c.timeMs);
    return WAIT;
}

CommandProcessResultAPI LsWireFwd_Action(const WireClosure& c) {
    return Wire_Action(c, "LsWireFwd", Iface_wireFeed_Forward);
}

CommandProcessResultAPI LsWireBwd_Action(const WireClosure& c) {
    return Wire_Action(c, "LsWireBwd", Iface_wireFeed_Backward);
}

// ---- LsParaMatch, LsParaMatchOff ----

CommandProcessResultAPI LsParaMatch_Action(const std::string& powerDataID) {
    // The ID is stored first because the check below takes no argument. Neither matching
    // instruction tests stepping, virtual welding or the main switch.
    setPowerDataID(powerDataID);
    if (!Iface_powerMatch_HasDataID()) {
        report(1004108, "1004108.LaserCheck7", powerDataID);
        CMD_LOG(WARN) << " LsParaMatch CheckLaserID CMD_PROCESS_FATAL";
        // An unusable ID also asks the task runtime to stop, whereas LaserOn and LsParaSet answer
        // it with FATAL alone.
        tarnel_api::tl_task::TLTaskAPI().StopRun();
        return ERROR_RESULT;
    }
    Iface_lsParamMatch_On();
    return DONE;
}

CommandProcessResultAPI LsParaMatchOff_Action() {
    LOG(INFO) << "LASERWELD::" << __LINE__ << " LsParaMatchOff start";
    // These are the same two calls that LaserOff makes, but without asking first whether matching
    // is on.
    setPowerDataID("");
    Iface_lsParamMatch_Off();
    return DONE;
}

}  // namespace

// ---- executors ----

CommandBody LaserOn_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    // The values are copied because the body runs later and must not refer to `args`, which
    // belongs to the caller.
    LaserOnClosure c{cmd::textArg(args, 0), std::move(frame), cmd::intArg(args, 1, -1), args};
    return [c] { return LaserOn_Action(c); };
}

CommandBody LsParaSet_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    LsParaSetClosure c;
    c.laserDataID = cmd::textArg(args, 0);
    // The size test is needed because textArg would turn an omitted type into an empty string
    // instead of the marker for switching at once.
    c.rampType = args.size() >= 2 ? cmd::textArg(args, 1) : LASER_CMD_UNSET_RAMP;
    // The old ID has to be read at preparation: the first step of the action overwrites it with
    // the new one.
    c.previousID = Iface_getLaserDataID();
    c.rampValue = cmd::intArg(args, 2, -1);
    c.frame = std::move(frame);
    return [c] { return LsParaSet_Action(c); };
}

// Capturing the shared pointer keeps the frame alive until the body has run.
CommandBody LaserOff_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList&) {
    return [frame] { return LaserOff_Action(frame); };
}

CommandBody LsWireFwd_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    // The initialiser follows the field order of WireClosure: speed, time, frame.
    WireClosure c{cmd::intArg(args, 0, 0), cmd::intArg(args, 1, 0), std::move(frame)};
    return [c] { return LsWireFwd_Action(c); };
}

CommandBody LsWireBwd_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    WireClosure c{cmd::intArg(args, 0, 0), cmd::intArg(args, 1, 0), std::move(frame)};
    return [c] { return LsWireBwd_Action(c); };
}

CommandBody LsParaMatch_Executor(std::shared_ptr<TLCallFrameAPI>, const SymbolVarList& args) {
    // The frame is not kept, as the action neither names a task nor looks up a neighbouring line.
    return [id = cmd::textArg(args, 0)] { return LsParaMatch_Action(id); };
}

CommandBody LsParaMatchOff_Executor(std::shared_ptr<TLCallFrameAPI>, const SymbolVarList&) {
    return [] { return LsParaMatchOff_Action(); };
}

// ---- definitions ----

using tarnel_api::tl_cmd::VALUE_INT;
using tarnel_api::tl_cmd::VALUE_STRING;

void creatLaserOnCmd() {
    cmd::registerCommand(configOf("LaserOn", tarnel_api::tl_cmd::CMD_LOOKAHEAD_SYNC),
                         {required(VALUE_STRING), optional(VALUE_INT, intDefault(-1))},
                         LaserOn_Executor);
}

void creatLsParaSetCmd() {
    cmd::registerCommand(
        configOf("LsParaSet", tarnel_api::tl_cmd::CMD_LOOKAHEAD_SYNC),
        {required(VALUE_STRING), optional(VALUE_STRING, textDefault(LASER_CMD_UNSET_RAMP)),
         optional(VALUE_INT, intDefault(-1))},
        LsParaSet_Executor);
}

void creatLaserOffCmd() {
    cmd::registerCommand(configOf("LaserOff", tarnel_api::tl_cmd::CMD_LOOKAHEAD_SYNC), {},
                         LaserOff_Executor);
}

void creatLsWireFwdCmd() {
    cmd::registerCommand(configOf("LsWireFwd", tarnel_api::tl_cmd::CMD_LOOKAHEAD_SYNC),
                         {required(VALUE_INT), required(VALUE_INT)}, LsWireFwd_Executor);
}

void creatLsWireBwdCmd() {
    cmd::registerCommand(configOf("LsWireBwd", tarnel_api::tl_cmd::CMD_LOOKAHEAD_SYNC),
                         {required(VALUE_INT), required(VALUE_INT)}, LsWireBwd_Executor);
}

void creatLsParaMatchCmd() {
    // The two matching instructions use the LOGIC look-ahead mode, where the other five use SYNC,
    // and are limited to the motion task.
    TLCmdConfigAPI config = configOf("LsParaMatch", tarnel_api::tl_cmd::CMD_LOOKAHEAD_LOGIC);
    config.SetTaskLimit(tarnel_api::tl_cmd::TASK_LIMIT_MOTION_TASK);
    cmd::registerCommand(config, {required(VALUE_STRING)}, LsParaMatch_Executor);
}

void creatLsParaMatchOffCmd() {
    TLCmdConfigAPI config = configOf("LsParaMatchOff", tarnel_api::tl_cmd::CMD_LOOKAHEAD_LOGIC);
    config.SetTaskLimit(tarnel_api::tl_cmd::TASK_LIMIT_MOTION_TASK);
    cmd::registerCommand(config, {}, LsParaMatchOff_Executor);
}

// A new instruction has to be added here as well: the definition functions above are called from
// nowhere else in this source.
void registerInstructions() {
    creatLaserOnCmd();
    creatLsParaSetCmd();
    creatLaserOffCmd();
    creatLsWireFwdCmd();
    creatLsWireBwdCmd();
    creatLsParaMatchCmd();
    creatLsParaMatchOffCmd();
    motion_cmd::creatLsMoveLCmd();
    motion_cmd::creatLsMoveCCmd();
    motion_cmd::creatLsMoveCFCmd();
}

}  // namespace laserweld
