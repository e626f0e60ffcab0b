/*
 * Defines the weld moves LsMoveL, LsMoveC and LsMoveCF and sends them as motion commands tied to
 * the laser process. An executor copies the line into a MoveValues through readMove. The body it
 * returns refuses a move without a speed, builds the command, finds the start point and ends in
 * sendWeldMove, which adds the start and finish callbacks and, when a LaserOff follows, a trigger
 * ahead of the target. In a stepped program the bare move is sent without them. LsMoveL and
 * LsMoveC also have step-back bodies, which share the reading and the command building but attach
 * nothing.
 */
#include "cmd/motion_cmd.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "cmd/cmd_common.h"
#include "cmd/control_link.h"
#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "module/laser_weld_checker.h"
#include "module/laser_weld_interface.h"
#include "module/written_number.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/user_log.h"

namespace {

using tarnel_api::const_data::pose::PointAPI;
using tarnel_api::const_data::pose::PoseAPI;
using tarnel_api::const_data::pose::SpeedAPI;
using tarnel_api::const_data::pose::ToolAPI;
using tarnel_api::const_data::pose::TriggerAPI;
using tarnel_api::const_data::pose::WobjAPI;
using tarnel_api::const_data::pose::ZoneAPI;
using tarnel_api::motion_cmd::MotionCmdAPI;
using tarnel_api::motion_cmd::MotionCmdArgsAPI;
using tarnel_api::motion_cmd::MoveTypeAPI;
using tarnel_api::motion_cmd::RotTypeAPI;
using tarnel_api::tl_cmd::ArgTypeAPI;
using tarnel_api::tl_cmd::CommandBody;
using tarnel_api::tl_cmd::CommandProcessResultAPI;
using tarnel_api::tl_cmd::SymbolVarBaseAPI;
using tarnel_api::tl_cmd::SymbolVarList;
using tarnel_api::tl_cmd::TLCallFrameAPI;

// Says that the motion interface took the command; the end of the move is reported separately,
// through the finish callback.
constexpr CommandProcessResultAPI MOTION_SENT = tarnel_api::tl_cmd::CMD_PROCESS_MOTION;
constexpr CommandProcessResultAPI ERROR_RESULT = tarnel_api::tl_cmd::CMD_PROCESS_ERROR;

// What a weld move's executor copies from the line.
struct MoveValues {
    PointAPI target;
    PointAPI aux;  // circular moves only
    SpeedAPI speed;
    ZoneAPI zone;
    ToolAPI tool;
    WobjAPI wobj;
    bool speedFound = true;  // false: a NULL speed and no welding speed at the line
    std::shared_ptr<TLCallFrameAPI> frame;
    std::string file;  // read at preparation, for the moves that keep it
    int line = 0;
};

// Texts and choices that differ between the three forward moves.
struct WeldMoveText {
    const char* name;        // "LsMoveL"
    const char* upperName;   // "LSMOVEL"
    const char* triggerLog;  // logged when a LaserOff follows
    bool logSend;            // "send motion cmd:" after sending
};

constexpr WeldMoveText LSMOVEL_TEXT{"LsMoveL", "LSMOVEL",
                                    "LASERWELD trigger:: callback checkNextCmd LaserOff", true};
constexpr WeldMoveText LSMOVEC_TEXT{
    "LsMoveC", "LSMOVEC", "LASERWELD trigger::LsMoveC callback checkNextCmd LaserOff", true};
constexpr WeldMoveText LSMOVECF_TEXT{"LsMoveCF", "LSMOVECF",
                                     "LASERWELD trigger:: callback checkNextCmd LaserOff", false};

// ---- printers for the log ----

void printPose(std::ostream& out, const PoseAPI& pose) {
    // The doubled braces are streamed as plain text: position 1,2,3 with orientation 1,0,0,0
    // prints as pose:{{1,2,3}, {1,0,0,0}}.
    out << "pose:{{" << pose.position[0] << "," << pose.position[1] << "," << pose.position[2]
        << "}, {" << pose.orientation[0] << "," << pose.orientation[1] << "," << pose.orientation[2]
        << "," << pose.orientation[3] << "}}";
}

void printLoad(std::ostream& out, const tarnel_api::const_data::pose::LoadAPI& load) {
    out << " load:{mass:" << load.mass << " inertia:{" << load.inertia[0] << "," << load.inertia[1]
        << "," << load.inertia[2] << "} cog:{" << load.cog[0] << "," << load.cog[1] << ","
        << load.cog[2] << "}}";
}

std::string toolText(const ToolAPI& tool) {
    std::ostringstream out;
    out << "tool:{ hold?" << (tool.hold ? 1 : 0) << " ";
    printPose(out, tool.frame);
    printLoad(out, tool.load);
    out << "}";
    return out.str();
}

std::string wobjText(const WobjAPI& wobj) {
    std::ostringstream out;
    out << "wobj:{ hold?" << (wobj.hold ? 1 : 0) << " ";
    printPose(out, wobj.frame);
    printLoad(out, wobj.load);
    out << " uframe:";
    printPose(out, wobj.uframe);
    out << " program?" << (wobj.program ? 1 : 0) << " mech_unit:" << wobj.mech_unit
        << " id:" << wobj.id << "}";
    return out.str();
}

// ---- reading a line ----

PointAPI pointArg(const SymbolVarList& args, size_t index) {
    // An absent argument yields a default point, not a failure.
    const SymbolVarBaseAPI* value = laserweld::cmd::argAt(args, index);
    return value ? value->GetPointAPI() : PointAPI();
}

// The values of a move whose speed is argument `speedIndex`, followed by zone, tool and work
// object; a NULL speed takes the welding speed of the data set that applies at the line.
MoveValues readMove(const std::shared_ptr<TLCallFrameAPI>& frame, const SymbolVarList& args,
                    size_t targetIndex, size_t speedIndex) {
    MoveValues v;
    v.target = pointArg(args, targetIndex);
    // A target index above 0 marks a circular move, whose auxiliary point stands first on the
    // line. LsMoveL passes indexes 0 and 1, LsMoveC 1 and 2, and LsMoveCF 1 and 4, because its
    // angle and rotation stand between target and speed.
    if (targetIndex > 0) {
        v.aux = pointArg(args, 0);
    }
    const SymbolVarBaseAPI* speed = laserweld::cmd::argAt(args, speedIndex);
    // NULL and absent differ: a NULL value asks for the welding speed, while an absent one leaves
    // the default speed and keeps speedFound true.
    if (speed && speed->isNull()) {
        // A failed lookup is only noted here, so preparing the line goes through and the refusal
        // comes when the body runs.
        v.speedFound = ProcessLsMoveSpeed(v.speed, frame) == 1;
    } else if (speed) {
        v.speed = speed->GetSpeedAPI();
    }
    // Zone, tool and work object follow the speed at offsets 1, 2 and 3; for LsMoveCF, with the
    // speed at 4, they are arguments 5, 6 and 7.
    if (const auto* zone = laserweld::cmd::argAt(args, speedIndex + 1)) {
        v.zone = zone->GetZoneAPI();
    }
    if (const auto* tool = laserweld::cmd::argAt(args, speedIndex + 2)) {
        v.tool = tool->GetToolAPI();
    }
    if (const auto* wobj = laserweld::cmd::argAt(args, speedIndex + 3)) {
        v.wobj = wobj->GetWobjAPI();
    }
    v.frame = frame;
    v.file = laserweld::cmd::fileOf(frame);
    v.line = laserweld::cmd::lineOf(frame);
    return v;
}

// The match is exact, including case. Any other text, or an absent argument, selects the fixed
// axis.
RotTypeAPI rotationOf(const std::string& text) {
    if (text == "RotAxis") {
        return tarnel_api::motion_cmd::ROT_AXIS;
    }
    if (text == "ConstPose") {
        return tarnel_api::motion_cmd::ROT_CONST_POSE;
    }
    return tarnel_api::motion_cmd::ROT_FIXED_AXIS;
}

// A NULL speed with no welding speed would move at speed zero: such a move is not sent.
bool refuseWithoutSpeed(const MoveValues& v, const char* name) {
    // True means refused, and the caller then has to return without sending.
    if (v.speedFound) {
        return false;
    }
    CMD_LOG(ERROR) << " " << name
                   << " not sent: no welding speed for its NULL speed, file=" << v.file
                   << ", line=" << v.line;
    return true;
}

// ---- the motion command ----

MotionCmdArgsAPI motionArgs(const MoveValues& v, MoveTypeAPI type, bool circular,
                            const std::string& file, int line) {
    // Forward and step-back moves share these arguments, so callbacks and triggers stay out and
    // are added in sendWeldMove.
    MotionCmdArgsAPI args;
    args.SetTargetPoint(v.target);
    if (circular) {
        args.SetAuxPoint(v.aux);
    }
    args.SetMoveType(type);
    args.SetTool(v.tool);
    args.SetWobj(v.wobj);
    args.SetZone(v.zone);
    args.SetSpeed(v.speed, tarnel_api::motion_cmd::FORCE_SPEED_ON);
    args.SetUpdatePointer(laserweld::cmd::taskOf(v.frame), file, line);
    return args;
}

// The target of the previous motion command, else where the robot is now.
PointAPI startPointOf(MotionCmdAPI& api, const MoveValues& v, bool& fromCurrent) {
    PointAPI point;
    // The target of the previous command is preferred because the robot may still be on its way
    // there, and its current position would then lie short of where this move begins.
    fromCurrent = !api.GetPrevCmdTargetPoint(point);
    if (fromCurrent) {
        // The position is read with this move's own tool and work object, so that start and target
        // are given in the same frames.
        point = tarnel_api::plugin_motion::GetCurPosByToolWobj(v.tool, v.wobj);
    }
    return point;
}

// CmdInfo is left unfilled, as sendWeldMove sets it when the move is tied to the laser process.
// For LsMoveL the auxiliary point is just the default one.
laserweld::QuickMoveData quickMoveOf(const MoveValues& v, MoveTypeAPI type, const PointAPI& start) {
    laserweld::QuickMoveData record;
    record.speed = v.speed;
    record.zone = v.zone;
    record.targetPoint = v.target;
    record.startPoint = start;
    record.auxPoint = v.aux;
    record.tool = v.tool;
    record.wobj = v.wobj;
    record.moveType = type;
    return record;
}

// Runs when the motion side starts the move, after the sending body may have returned. It shares
// ownership of the record for that reason; `control` is a plain pointer and has to stay valid
// until then.
struct MoveStartCallback {
    const char* name;
    LaserWeldControl* control;
    std::shared_ptr<laserweld::QuickMoveData> move;

    void operator()() const {
        LOG(INFO) << "LASERWELD triggerTime " << name;
        laserweld::control_link::moveStarted(control, move);
        LOG(INFO) << "LASERWELD triggerTime motionCb_OnMoveStart";
    }
};

// Counterpart for the end of the move. Its record is built from the command info alone and carries
// none of the move's geometry.
struct MoveFinishCallback {
    LaserWeldControl* control;
    std::shared_ptr<laserweld::MoveCmdData> move;

    void operator()() const { laserweld::control_link::moveFinished(control, move); }
};

struct LaserOffAdvanceTrigger {
    double t;  // trigger advance: the largest of the three below
    double a;  // wire advance close
    double b;  // laser advance close
    double c;  // ramp-down

    // Each action starts its own advance before the target, counted from the trigger.
    void operator()() const {
        // No delay can be negative, because t is the largest of the three. With a=100, b=50 and
        // c=300, t is 300: the ramp-down starts at the trigger, the wire action 200 later and the
        // laser action 250 later, so each keeps its own advance. The casts drop fractions.
        int delay_down_time = static_cast<int>(t - c);
        int delay_wire_time = static_cast<int>(t - a);
        int delay_laser_time = static_cast<int>(t - b);
        int trigger_time = static_cast<int>(t);
        Iface_laserOffPrep_Before(delay_down_time, delay_wire_time, delay_laser_time, trigger_time);
    }
};

// Ties the move to the laser process (unless the program is stepped) and sends it.
CommandProcessResultAPI sendWeldMove(
    MotionCmdAPI& api, MotionCmdArgsAPI& args, laserweld::QuickMoveData quick,
    const WeldMoveText& text, const std::string& file, int line,
    const std::function<void(const laserweld::QuickMoveData&)>& afterRecords = {}) {
    // A stepped program gets no records, callbacks or trigger, so the laser process hears nothing
    // of the move.
    if (!Iface_weldState_IsStepRunning()) {
        // The command info has to be complete before the next line moves `quick` away; the finish
        // record is then built from the stored copy, so both callbacks carry the same key.
        quick.CmdInfo = {MakeCmdKey(file, line, text.name), "laseron", text.name, file, line};
        auto quickRecord = std::make_shared<laserweld::QuickMoveData>(std::move(quick));
        auto moveRecord = std::make_shared<laserweld::MoveCmdData>(quickRecord->CmdInfo);
        // An empty function tests false and is skipped; LsMoveC uses the hook to log its geometry.
        if (afterRecords) {
            afterRecords(*quickRecord);
        }
        LaserWeldControl* control = laserweld::control_link::instance();
        // Callbacks and trigger travel inside `args`, so they have to be in place before SendCmd.
        args.SetCallback(tarnel_api::motion_cmd::CALLBACK_MOVE_START,
                         MoveStartCallback{text.name, control, quickRecord});
        args.SetCallback(tarnel_api::motion_cmd::CALLBACK_MOVE_FINISH,
                         MoveFinishCallback{control, moveRecord});
        // Only a move whose next instruction is LaserOff may get the trigger that begins the
        // shutdown before the target is reached.
        if (cmdCache_CheckNextCmd(file, line, "LaserOff")) {
            LOG(INFO) << text.triggerLog;
            motion_cmd::AttachLaserOffRampTrigger(args);
        }
    } else {
        LW_LOG(WARN) << "IsStepRunning is true, skip " << text.upperName << ", file=" << file
                     << ", line=" << line;
    }
    // The send stands outside the branch, so the robot also moves when the program is stepped.
    const int code = api.SendCmd(args);
    if (text.logSend) {
        LOG(INFO) << "send motion cmd:" << code;
    }
    return code == 0 ? MOTION_SENT : ERROR_RESULT;
}

CommandProcessResultAPI sendStepBack(const MotionCmdArgsAPI& args, const char* name) {
    // A fresh interface object is enough, since stepping back does not ask for the target of the
    // previous command.
    const int code = MotionCmdAPI().SendStepBackCmd(args);
    LOG(INFO) << "LASERWELD:: SendStepBackCmd motion cmd [ " << name << " ]" << code;
    if (code == 0) {
        return MOTION_SENT;
    }
    LOG(ERROR) << "LASERWELD:: SendStepBackCmd motion cmd [ " << name << " ] CMD_PROCESS_ERROR";
    return ERROR_RESULT;
}

// ---- actions ----

CommandProcessResultAPI LsMoveL_Action(const MoveValues& v) {
    if (refuseWithoutSpeed(v, "LsMoveL")) {
        return ERROR_RESULT;
    }
    CMD_LOG(WARN) << "LsMoveL speed is "
                  << "speed:{tcp:" << v.speed.tcp << " ori:" << v.speed.ori
                  << " psi:" << v.speed.psi << " percent:" << v.speed.percent
                  << " forced:" << (v.speed.forced ? 1 : 0);
    // File and line are read from the frame when the body runs, whereas LsMoveCF and the step-back
    // bodies use the copies made at preparation.
    const std::string file = laserweld::cmd::fileOf(v.frame);
    const int line = laserweld::cmd::lineOf(v.frame);
    MotionCmdArgsAPI args =
        motionArgs(v, tarnel_api::motion_cmd::MOVE_TYPE_LINEAR, false, file, line);
    MotionCmdAPI api;
    bool fromCurrent = false;
    // The start point has to be found before the send, while the latest command is still the one
    // ahead of this move.
    const PointAPI start = startPointOf(api, v, fromCurrent);
    if (fromCurrent) {
        CMD_LOG(WARN) << "GetPrevCmdTargetPoint GetCurPos is " << start;
    }
    return sendWeldMove(api, args, quickMoveOf(v, tarnel_api::motion_cmd::MOVE_TYPE_LINEAR, start),
                        LSMOVEL_TEXT, file, line);
}

void logCircle(const laserweld::QuickMoveData& record) {
    LOG(INFO) << "QUICKMOVE::LsMoveC Point = " << record.startPoint;
    LOG(INFO) << "QUICKMOVE::LsMoveC StartPoint = " << record.targetPoint;
    LOG(INFO) << "QUICKMOVE::LsMoveC AuxPoint = " << record.auxPoint;
    LOG(INFO) << "QUICKMOVE::LsMoveC Tool = " << toolText(record.tool);
    LOG(INFO) << "QUICKMOVE::LsMoveC Wobj = " << wobjText(record.wobj);
}

CommandProcessResultAPI LsMoveC_Action(const MoveValues& v) {
    if (refuseWithoutSpeed(v, "LsMoveC")) {
        return ERROR_RESULT;
    }
    MotionCmdAPI api;
    bool fromCurrent = false;
    const PointAPI start = startPointOf(api, v, fromCurrent);
    if (fromCurrent) {
        LOG(INFO) << "QUICKMOVE::GetCurPosByToolWobj Restart_targetPoint = " << start;
    }
    const std::string file = laserweld::cmd::fileOf(v.frame);
    const int line = laserweld::cmd::lineOf(v.frame);
    MotionCmdArgsAPI args =
        motionArgs(v, tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR, true, file, line);
    // Passing logCircle as the hook means that the geometry is logged only when the program is not
    // stepped.
    return sendWeldMove(api, args,
                        quickMoveOf(v, tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR, start),
                        LSMOVEC_TEXT, file, line, logCircle);
}

struct CircleFixedValues {
    MoveValues move;
    // Stays 0 when the argument is absent, and is then judged by refuseAngle like a written angle.
    double angle = 0.0;
    RotTypeAPI rotation = tarnel_api::motion_cmd::ROT_FIXED_AXIS;
};

// An angle the checker could not see (a variable) is judged here by the same rule, before the
// robot turns, stepped or not.
bool refuseAngle(const CircleFixedValues& cf) {
    if (cmdcheck_isMoveCFAngleValid(cf.angle)) {
        return false;
    }
    // Only file and line are filled in, to give the refusal text its place in the program; the
    // other fields keep their defaults.
    laserweld::LASER_CMD_DATA at;
    at.cmd_file = ToLowerCopy(cf.move.file);
    at.line = cf.move.line;
    const std::string refusal = cmdcheck_moveCFAngleRefusal(at, laserweld::realText(cf.angle));
    // The user report and the log carry the same refusal text.
    tarnel_api::user_log::ReportUserLogAPI(kMoveCFAngleLogId, kMoveCFAngleLogKey, refusal);
    CMD_LOG(ERROR) << " LsMoveCF not sent: " << refusal;
    return true;
}

CommandProcessResultAPI LsMoveCF_Action(const CircleFixedValues& cf) {
    const MoveValues& v = cf.move;
    // The angle is judged first, so a line that also lacks a speed reports only the angle. Both
    // tests come before the motion interface is used.
    if (refuseAngle(cf) || refuseWithoutSpeed(v, "LsMoveCF")) {
        return ERROR_RESULT;
    }
    MotionCmdAPI api;
    bool fromCurrent = false;
    const PointAPI start = startPointOf(api, v, fromCurrent);
    MotionCmdArgsAPI args =
        motionArgs(v, tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR_ORIENT, true, v.file, v.line);
    // Angle and rotation are particular to this move, so they are added on top of the shared
    // arguments.
    args.SetMoveCFData(cf.rotation, cf.angle);
    return sendWeldMove(api, args,
                        quickMoveOf(v, tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR_ORIENT, start),
                        LSMOVECF_TEXT, v.file, v.line);
}

// Makes the move alone: no start point, record, callback or trigger, so stepping back leaves the
// laser process untouched.
CommandProcessResultAPI LsMoveL_StepBackAction(const MoveValues& v) {
    if (refuseWithoutSpeed(v, "LsMoveL")) {
        return ERROR_RESULT;
    }
    return sendStepBack(
        motionArgs(v, tarnel_api::motion_cmd::MOVE_TYPE_LINEAR, false, v.file, v.line), "LsMoveL");
}

// Works like the linear step-back, with the auxiliary point added to describe the arc.
CommandProcessResultAPI LsMoveC_StepBackAction(const MoveValues& v) {
    if (refuseWithoutSpeed(v, "LsMoveC")) {
        return ERROR_RESULT;
    }
    return sendStepBack(
        motionArgs(v, tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR, true, v.file, v.line), "LsMoveC");
}

// ---- definitions ----

ArgTypeAPI required(tarnel_api::tl_cmd::ValueTypeAPI type) {
    return ArgTypeAPI(type, tarnel_api::tl_cmd::ARG_REQUIRED, SymbolVarBaseAPI());
}

// Accepting NULL beside a speed lets a line leave its speed to the data set; readMove resolves it.
ArgTypeAPI speedParam() {
    return ArgTypeAPI({tarnel_api::tl_cmd::VALUE_SPEED, tarnel_api::tl_cmd::VALUE_NULL});
}

// STEP_BACK_EXECUTOR calls for a second executor at registration, which LsMoveL and LsMoveC
// supply; LsMoveCF passes STEP_BACK_NONE and registers only the forward one.
tarnel_api::tl_cmd::TLCmdConfigAPI moveConfig(const char* name,
                                              tarnel_api::tl_cmd::StepBackAPI stepBack) {
    tarnel_api::tl_cmd::TLCmdConfigAPI config;
    config.SetFuncName(name);
    config.SetLookAhead(tarnel_api::tl_cmd::CMD_LOOKAHEAD_MOTION);
    config.SetTaskLimit(tarnel_api::tl_cmd::TASK_LIMIT_MOTION_TASK);
    config.SetStepBack(stepBack);
    return config;
}

}  // namespace

namespace motion_cmd {

void AttachLaserOffRampTrigger(MotionCmdArgsAPI& args) {
    // While the ramp is not ready the move stays without a trigger, and nothing is prepared ahead
    // of the LaserOff line.
    if (!Iface_weldRamp_IsReadyForLaserOff()) {
        return;
    }
    // An advance that does not apply counts as 0 and so cannot lengthen the trigger time: the wire
    // counts only for end type 0, the laser only for off mode 0.
    const double a = getEndWireType() == 0 ? Iface_wireEnd_GetAdvanceCloseTime() : 0.0;
    const double b = Iface_getLaserOffMode() == 0 ? Iface_getDelayTimeEnd() : 0.0;
    const double c = static_cast<double>(Iface_weldRamp_GetRampDownTime());
    // One trigger has to come early enough for the longest action. With a=120, b=0 and c=400, t is
    // 400 and trigger.time becomes 0.4; if all three are 0, the trigger has no advance at all.
    const double t = std::max(b, std::max(a, c));
    TriggerAPI trigger;
    trigger.kind = tarnel_api::const_data::pose::TRIGGER_BEFORE_TARGET;
    trigger.flag = false;
    trigger.time = t / 1000.0;
    // The numbers are copied into the callback, so the delays at the trigger are those worked out
    // now, even if the settings change in between.
    trigger.callback = LaserOffAdvanceTrigger{t, a, b, c};
    args.SetTriggers({trigger});
}

void creatLsMoveLCmd() {
    using namespace tarnel_api::tl_cmd;
    // The parameter order has to match the indexes that the executors give readMove: target 0,
    // speed 1, then zone, tool and work object.
    laserweld::cmd::registerCommand(moveConfig("LsMoveL", STEP_BACK_EXECUTOR),
                                    {required(VALUE_ROBTARGET), speedParam(), required(VALUE_ZONE),
                                     required(VALUE_TOOL), required(VALUE_WOBJ)},
                                    LsMoveL_Executor, LsMoveL_StepBackExecutor);
}

void creatLsMoveCCmd() {
    using namespace tarnel_api::tl_cmd;
    // The auxiliary point comes before the target, so the speed stands at index 2. The step-back
    // executor reads the same layout.
    laserweld::cmd::registerCommand(
        moveConfig("LsMoveC", STEP_BACK_EXECUTOR),
        {required(VALUE_ROBTARGET), required(VALUE_ROBTARGET), speedParam(), required(VALUE_ZONE),
         required(VALUE_TOOL), required(VALUE_WOBJ)},
        LsMoveC_Executor, LsMoveC_StepBackExecutor);
}

void creatLsMoveCFCmd() {
    using namespace tarnel_api::tl_cmd;
    // The angle may be written as a double or an integer; the executor reads either through
    // GetDoubleVal. Angle and rotation take indexes 2 and 3, which moves the speed to 4.
    laserweld::cmd::registerCommand(
        moveConfig("LsMoveCF", STEP_BACK_NONE),
        {required(VALUE_ROBTARGET), required(VALUE_ROBTARGET),
         ArgTypeAPI({VALUE_DOUBLE, VALUE_INT}, ARG_REQUIRED, SymbolVarBaseAPI()),
         required(VALUE_STRING), speedParam(), required(VALUE_ZONE), required(VALUE_TOOL),
         required(VALUE_WOBJ)},
        LsMoveCF_Executor);
}

}  // namespace motion_cmd

int ProcessLsMoveSpeed(SpeedAPI& speed, const std::shared_ptr<TLCallFrameAPI>& frame) {
    const double v = Iface_getWeldSpeed(frame);
    // Exactly zero is the answer for no welding speed. `speed` is then left untouched, and the 0
    // returned makes readMove clear speedFound.
    if (v == 0.0) {
        LOG(ERROR) << "LASERWELD::"
                   << "ProcessLsMoveSpeed"
                   << ":" << __LINE__ << ":LsMoveL getWeldSpeed failed ";
        return 0;
    }
    speed.tcp = v / 1000.0;
    speed.ori = 2.0;
    // The upper bounds are inclusive and compare the speed already divided by 1000. A welding
    // speed of 50000 gives tcp 50 and percent 8; 200000 gives tcp 200 and percent 20.
    if (speed.tcp <= 5) {
        speed.percent = 1;
    } else if (speed.tcp <= 10) {
        speed.percent = 3;
    } else if (speed.tcp <= 40) {
        speed.percent = 5;
    } else if (speed.tcp <= 80) {
        speed.percent = 8;
    } else if (speed.tcp <= 1000) {
        // A tenth of the speed joins its neighbours without a jump: about 8 just above 80, and 100
        // at 1000, where the cap takes over.
        speed.percent = 0.1 * speed.tcp;
    } else {
        speed.percent = 100;
    }
    // Only a speed taken from the data set gets its flag here; a speed written on the line keeps
    // its own.
    speed.forced = Iface_step_IsLaserOn();
    LOG(INFO) << "LsMove Speed: " << speed.tcp;
    return 1;
}

CommandBody LsMoveL_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    LOG(INFO) << "LASERWELD:: cmd LsMoveL inter";
    // A NULL speed is resolved at this point, while the line is prepared, and the body later works
    // on its own copy of the values.
    MoveValues v = readMove(frame, args, 0, 1);
    return [v] { return LsMoveL_Action(v); };
}

CommandBody LsMoveC_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    MoveValues v = readMove(frame, args, 1, 2);
    return [v] { return LsMoveC_Action(v); };
}

CommandBody LsMoveCF_Executor(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
    CircleFixedValues cf;
    cf.move = readMove(frame, args, 1, 4);
    // An absent angle keeps the 0.0 of CircleFixedValues; whether the value is allowed is decided
    // when the body runs.
    if (const auto* angle = laserweld::cmd::argAt(args, 2)) {
        cf.angle = angle->GetDoubleVal();
    }
    cf.rotation = rotationOf(laserweld::cmd::textArg(args, 3));
    return [cf] { return LsMoveCF_Action(cf); };
}

CommandBody LsMoveL_StepBackExecutor(std::shared_ptr<TLCallFrameAPI> frame,
                                     const SymbolVarList& args) {
    // The indexes equal those of the forward executor, as both read the same written line.
    MoveValues v = readMove(frame, args, 0, 1);
    return [v] { return LsMoveL_StepBackAction(v); };
}

CommandBody LsMoveC_StepBackExecutor(std::shared_ptr<TLCallFrameAPI> frame,
                                     const SymbolVarList& args) {
    MoveValues v = readMove(frame, args, 1, 2);
    return [v] { return LsMoveC_StepBackAction(v); };
}
