// lsmovel: linear weld moves sent for an SDK client, each with the weld hooks of the LsMoveL
// instruction. The whole path is checked before the first move is sent, so a refused element
// leaves no part of the path moving; a move the runtime refuses stops the moves sent before it.

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "control/laser_weld_control.h"
#include "control/laser_weld_move_record.h"
#include "g3log/g3log.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "module/lumvex_data_def.h"
#include "sdk/laser_weld_sdk_interface.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/user_log.h"

namespace laserweld::sdk {
namespace {

using tarnel_api::const_data::pose::PointAPI;
using tarnel_api::const_data::pose::SpeedAPI;
using tarnel_api::const_data::pose::ToolAPI;
using tarnel_api::const_data::pose::WobjAPI;
using tarnel_api::motion_cmd::MotionCmdAPI;
using tarnel_api::motion_cmd::MotionCmdArgsAPI;

// Used both when "traj" gives a speed but no "rot_speed" and when the speed comes from a recipe,
// so the two paths of fillLsMoveSpeed agree.
constexpr double DEFAULT_ORIENTATION_SPEED = 2.0;
// Entries of confdata that readConfiguration fills; a shorter "conf" array gives 0 for the rest,
// as numberAt reads an absent value as 0.
constexpr int CONF_VALUES = 8;
constexpr int LSMOVEL_UNKNOWN_SET_LOG = 1004108;

// A number of the point (absent: 0); throws Json::LogicError for a value that is no finite
// number, which no move can reach.
double numberAt(const kemra::JsonRef& array, int index) {
    const kemra::JsonRef value = array.at(index);
    // Null passes this test and becomes 0 below, while text throws and so makes the whole point
    // unreadable.
    if (!value.isNull() && !value.value().isNumeric())
        throw Json::LogicError("point value is not a number");
    const double number = value.toDouble(0.0);
    if (!std::isfinite(number))
        throw Json::LogicError("point value is not finite");
    return number;
}

// A number of the element (absent: `fallback`); throws Json::LogicError, after a log line
// naming the field, for a value that is no finite number.
double finiteAt(const kemra::JsonRef& object, const char* key, double fallback) {
    const kemra::JsonRef value = object.at(key);
    // An explicit null counts as absent here, so "rot_speed": null gives the fallback rather than
    // an error.
    if (value.isNull())
        return fallback;
    if (!value.value().isNumeric() || !std::isfinite(value.value().asDouble())) {
        LOG(ERROR) << "laser_weld_sdk.lsmovel " << key << " refused: not a finite number";
        throw Json::LogicError(std::string(key) + " is not a finite number");
    }
    return value.value().asDouble();
}

// An optional member that must be an array when present.
kemra::JsonRef arrayOrAbsent(const kemra::JsonRef& object, const char* key) {
    const kemra::JsonRef value = object.at(key);
    // Throwing instead of answering an absent member keeps a mistyped "rot" or "conf" from being
    // taken as left out, which would send the move with default values.
    if (value.exists() && !value.isArray())
        throw Json::LogicError(std::string(key) + " is not an array");
    return value;
}

// Without "rot" the identity orientation set by parseLsMovePoint stays. Four values count as a
// quaternion, w first, only together with "rot_is_quat"; in every other case the first three
// values are read as angles in radians about x, y and z.
void readOrientation(const kemra::JsonRef& point, PointAPI& out) {
    const kemra::JsonRef rot = arrayOrAbsent(point, "rot");
    if (!rot.exists())
        return;
    auto& q = out.pose.orientation;
    if (rot.arraySize() == 4 && point.at("rot_is_quat").toBool(false)) {
        for (int i = 0; i < 4; ++i)
            q[i] = numberAt(rot, i);
        return;
    }
    const double a = numberAt(rot, 0) / 2.0;
    const double b = numberAt(rot, 1) / 2.0;
    const double c = numberAt(rot, 2) / 2.0;
    // Half-angle form of a rotation about x, then y, then z of the fixed axes, w first. For rot
    // [0, 0, pi/2], a and b are 0 and c is pi/4, so q becomes (0.7071, 0, 0, 0.7071), a quarter
    // turn about z.
    q[0] = std::cos(a) * std::cos(b) * std::cos(c) + std::sin(a) * std::sin(b) * std::sin(c);
    q[1] = std::sin(a) * std::cos(b) * std::cos(c) - std::cos(a) * std::sin(b) * std::sin(c);
    q[2] = std::cos(a) * std::sin(b) * std::cos(c) + std::sin(a) * std::cos(b) * std::sin(c);
    q[3] = std::cos(a) * std::cos(b) * std::sin(c) - std::sin(a) * std::sin(b) * std::cos(c);
}

void readConfiguration(const kemra::JsonRef& point, PointAPI& out) {
    const kemra::JsonRef conf = arrayOrAbsent(point, "conf");
    for (int i = 0; i < CONF_VALUES && conf.exists(); ++i) {
        // Drops the fraction toward zero: 1.9 becomes 1 and -1.9 becomes -1.
        const double value = std::trunc(numberAt(conf, i));
        // The range is tested before the cast because converting a double outside the int range is
        // undefined behaviour in C++.
        if (!(value >= INT_MIN && value <= INT_MAX))
            throw Json::LogicError("conf value out of range");
        out.confdata[i] = static_cast<int>(value);
    }
}

// Throws on the first unreadable member and may leave the point half filled; parseLsMovePoint
// catches this and answers false. It also makes sure beforehand that "trans" is present.
void readCartesian(const kemra::JsonRef& point, PointAPI& out) {
    out.is_joint = false;
    const kemra::JsonRef trans = arrayOrAbsent(point, "trans");
    for (int i = 0; i < 3; ++i)
        out.pose.position[i] = numberAt(trans, i);
    readOrientation(point, out);
    readConfiguration(point, out);
    out.arm_angle = finiteAt(point, "elb", 0.0);
    const kemra::JsonRef external = arrayOrAbsent(point, "external");
    out.ext.clear();
    // The number of external axis values follows the array, so no "external" leaves the list
    // empty.
    for (int i = 0; i < external.arraySize(); ++i)
        out.ext.push_back(numberAt(external, i));
}

// Answers 0.0 for an unknown id, missing parameters or a set not in the map; fillLsMoveSpeed
// treats 0 as no usable speed, so these cases need no code of their own.
double recipeSpeed(const std::string& laserDataId) {
    if (!Iface_checkLaserDataID2(laserDataId))
        return 0.0;
    auto params = kemra::dataObject<LaserWeldParameters>(WELD_PARAM_CONFIG);
    if (!params)
        return 0.0;
    // The lambda only reads the sets and hands back a plain number, so no reference into the map
    // outlives the call.
    return params->modify([&laserDataId](const LaserWeldParameters& sets) {
        const auto found = sets.ls_data.find(laserDataId);
        return found == sets.ls_data.end() ? 0.0 : found->second.params.welding_speed;
    });
}

// A text, as the instructions take a data set's name; absent: empty. Any other value (null
// included) is no name.
bool readProcessName(const kemra::JsonRef& element, std::string& name) {
    const kemra::JsonRef value = element.at("process_name");
    if (!value.exists()) {
        // Absent and "" end up the same: an empty name, which prepareLsMoveL and handleLsMoveL
        // take as keeping the current id.
        name.clear();
        return true;
    }
    if (!value.value().isString())
        return false;
    name = value.value().asString();
    return true;
}

// A named set must exist, as LaserOn and LsParaSet require before a weld move: a weld along
// the path would otherwise run on a set nobody can read.
bool knownProcess(const std::string& name) {
    if (Iface_checkLaserDataID2(name))
        return true;
    LOG(ERROR) << "laser_weld_sdk.lsmovel unknown process_name " << name;
    tarnel_api::user_log::ReportUserLogAPI(LSMOVEL_UNKNOWN_SET_LOG, "1004108.LaserCheck7", name);
    return false;
}

// A zone as a program's zone data holds it: 0 (fine) or more.
bool zoneUsable(double zone) {
    // Written as a positive test so that a NaN would also be refused.
    if (zone >= 0.0)
        return true;
    LOG(ERROR) << "laser_weld_sdk.lsmovel zone refused: negative";
    return false;
}

// Copies everything the start callback needs, since the tool, start point and identity belong to a
// sendOneLsMoveL call that has returned by the time the move starts.
std::shared_ptr<QuickMoveData> moveRecord(const LsMoveElement& move, const PointAPI& start,
                                          const ToolAPI& tool, const WobjAPI& wobj,
                                          const MoveCmdData& identity) {
    auto record = std::make_shared<QuickMoveData>();
    record->speed = move.speed;
    record->zone = move.zone;
    record->targetPoint = move.target;
    record->startPoint = start;
    record->tool = tool;
    record->wobj = wobj;
    record->moveType = tarnel_api::motion_cmd::MOVE_TYPE_LINEAR;
    record->CmdInfo = identity;
    return record;
}

// The last move ends the command: with success when it arrives, with -201 when it fails.
void attachFinish(MotionCmdArgsAPI& args, const std::shared_ptr<kemra::CommandObject>& command,
                  LaserWeldControl* control, const std::shared_ptr<MoveCmdData>& identity) {
    // Either part may be missing: `command` is null on moves before the last, `control` is null
    // when the weld hooks are skipped. The captured shared pointer keeps the command alive until
    // the callback runs. The weld control hears of the arrival first, so its handler has returned
    // before the command is finished.
    args.SetCallback(tarnel_api::motion_cmd::CALLBACK_MOVE_FINISH, [control, identity, command] {
        if (control)
            control->motionCb_OnMoveFinish(identity);
        if (command)
            command->finish(kemra::Result(true, -1), true);
    });
    args.SetCallback(tarnel_api::motion_cmd::CALLBACK_MOVE_FAILED, [command] {
        if (command)
            command->finish(kemra::Result(SDK_REFUSED), true);
    });
}

// Toward zero, saturating at the int range (recipe times may be any int).
int wholeMs(double ms) {
    // Clamped before the cast, as a double beyond the int range must not be converted: 12.9 gives
    // 12, 1e10 gives INT_MAX.
    return static_cast<int>(
        std::clamp(std::trunc(ms), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Fires before the end of the move by the longest of the laser-off advances, so that the
// ramp-down and the advance closing of laser and wire each start at their own advance.
void attachLaserOffTrigger(MotionCmdArgsAPI& args) {
    // An advance that does not apply in the current end-wire type or laser-off mode counts as 0,
    // so it cannot pull the trigger forward.
    const double wire = getEndWireType() == 0 ? Iface_wireEnd_GetAdvanceCloseTime() : 0.0;
    const double laser = Iface_getLaserOffMode() == 0 ? Iface_getDelayTimeEnd() : 0.0;
    const double rampDown = Iface_weldRamp_GetRampDownTime();
    const double longest = std::max({wire, laser, rampDown});
    tarnel_api::const_data::pose::TriggerAPI trigger;
    trigger.kind = tarnel_api::const_data::pose::TRIGGER_BEFORE_TARGET;
    trigger.flag = false;
    // The advances are in milliseconds and the trigger time in seconds.
    trigger.time = longest / 1000.0;
    // The times are captured by value when the move is sent, so a later change of settings does
    // not shift a trigger already queued. With wire 200, laser 50 and ramp-down 300 the trigger
    // fires 0.3 s before the target, with delays of 0 for the ramp, 100 for the wire and 250 for
    // the laser. An advance of 0 gets the full 300 as its delay, which puts it at the end of the
    // move.
    trigger.callback = [longest, wire, laser, rampDown] {
        int delayDown = wholeMs(longest - rampDown);
        int delayWire = wholeMs(longest - wire);
        int delayLaser = wholeMs(longest - laser);
        int triggerTime = wholeMs(longest);
        Iface_laserOffPrep_Before(delayDown, delayWire, delayLaser, triggerTime);
    };
    args.SetTriggers({trigger});
}

void attachWeldHooks(MotionCmdArgsAPI& args, const LsMoveElement& move, const PointAPI& start,
                     const MoveCmdData& identity,
                     const std::shared_ptr<kemra::CommandObject>& command) {
    LaserWeldControl* control = LaserWeldControl::GetInstance();
    auto record = moveRecord(move, start, args.tool(), args.wobj(), identity);
    // A copy of its own, because the callback may run long after the caller's `identity` is gone.
    auto finished = std::make_shared<MoveCmdData>(identity);
    args.SetCallback(tarnel_api::motion_cmd::CALLBACK_MOVE_START,
                     [control, record] { control->motionCb_OnMoveStart(record); });
    attachFinish(args, command, control, finished);
    // Decided when the move is sent, not when it runs: the element must ask for the preparation
    // and the ramp must be ready at that moment.
    if (move.prepLaserOff && Iface_weldRamp_IsReadyForLaserOff())
        attachLaserOffTrigger(args);
}

// A path cut short by the runtime: the moves already queued and the weld they started stop as
// a program stop stops them, and the laser data id is the one the command found.
void abandonPath(const std::string& laserDataId) {
    LOG(WARN) << "laser_weld_sdk.lsmovel refused mid-path, moves sent before are stopped";
    // Motion stops first, then the weld, and the id is put back last, so the id in force does not
    // change while the two are being stopped.
    tarnel_api::plugin_motion::MotionReset();
    LaserWeldControl::GetInstance()->stopHook_Body();
    SetLaserWeldID(laserDataId);
}

}  // namespace

kemra::Result lsMoveLInputParser(kemra::CommandObject* command, const Json::Value& input) {
    auto origin = std::make_shared<kemra::TDataObject<Json::Value>>("origin", input);
    // Removing the old object first makes a repeated parse replace the input. Name and type must
    // match the lookup and cast in handleLsMoveL, which otherwise works on a null input.
    command->data().remove("origin");
    command->data().add(origin);
    return kemra::Result(SDK_OK);
}

kemra::Result handleLsMoveL(kemra::CommandObject* command) {
    auto origin =
        std::dynamic_pointer_cast<kemra::TDataObject<Json::Value>>(command->data().get("origin"));
    // A missing "origin" gives a null value, which becomes a single element without a point and is
    // refused as unreadable.
    const Json::Value input = origin ? origin->get() : Json::Value();
    LOG(INFO) << "laser_weld_sdk.lsmovel receive:" << kemra::JsonRef(input);

    Json::Value elements(Json::arrayValue);
    if (kemra::JsonRef(input).has("path")) {
        elements = input["path"];
    } else {
        // Without "path" the whole input is taken as a path of one element, so the code below
        // handles a single form.
        elements.append(input);
    }
    const int count = kemra::JsonRef(elements).arraySize();
    if (count == 0)
        return kemra::Result(SDK_UNREADABLE);
    // Asked before the laser data id or the motion queue is touched, so a refusal has nothing to
    // undo.
    if (refusedWhileProgramRuns("1000002.sdk.LsMoveL"))
        return kemra::Result(SDK_REFUSED);

    std::vector<LsMoveElement> moves(static_cast<size_t>(count));
    // `idBefore` is kept for restoring after a refused move. `laserDataId` is a working copy that
    // prepareLsMoveL advances along the path while the controller's own id stays as it is. For
    // names A, none, B the second element takes its recipe speed from A.
    const std::string idBefore = Iface_getLaserDataID();
    std::string laserDataId = idBefore;
    for (int i = 0; i < count; ++i) {
        const int code = prepareLsMoveL(kemra::JsonRef(elements).at(i), laserDataId, moves[i]);
        if (code != SDK_OK)
            return kemra::Result(code);
    }
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        // The real id changes only now, one element at a time, just before the element's move is
        // sent; an element without a name keeps the one before it.
        if (!moves[i].processName.empty())
            SetLaserWeldID(moves[i].processName);
        // Only the last move receives the command, so the client gets one final answer for the
        // path. The key carries the element's index, "sdk#LsMoveL#0" for the first.
        const int code = sendOneLsMoveL(moves[i], "sdk#LsMoveL#" + std::to_string(i), last,
                                        last ? command : nullptr);
        if (code != SDK_OK) {
            // After the first element, earlier moves are already queued and must be stopped; when
            // the first one is refused nothing was sent, and putting the id back is enough.
            if (i > 0) {
                abandonPath(idBefore);
            } else {
                SetLaserWeldID(idBefore);
            }
            return kemra::Result(code);
        }
    }
    // Tells the client that the path is under way and leaves the command open; the callbacks from
    // attachFinish end it later.
    command->report(kemra::Result(SDK_MOVING));
    return kemra::Result(SDK_MOVING);
}

int prepareLsMoveL(const kemra::JsonRef& element, std::string& laserDataId, LsMoveElement& move) {
    // The point may sit under "point" or be the element itself, in which case "trans", "traj" and
    // "process_name" stand side by side in one object.
    const kemra::JsonRef point = element.has("point") ? element.at("point") : element;
    if (!parseLsMovePoint(point, move.target)) {
        LOG(ERROR) << "laser_weld_sdk.lsmovel invalid point";
        return SDK_UNREADABLE;
    }
    try {
        if (!readProcessName(element, move.processName))
            return SDK_UNREADABLE;
        move.prepLaserOff = element.at("prep_laser_off").toBool(false);
        if (!move.processName.empty()) {
            if (!knownProcess(move.processName))
                return SDK_BAD_ARGUMENT;
            // Advanced only after the set is known to exist, and before the speed is read, so that
            // the recipe speed below comes from this element's own set.
            laserDataId = move.processName;
        }
        if (!fillLsMoveSpeed(element, laserDataId, move.speed))
            return SDK_BAD_ARGUMENT;
        const kemra::JsonRef traj = element.at("traj");
        // Without "traj" or "zone" the move gets zone 0, a fine stop at the target.
        move.zone.path = finiteAt(traj, "zone", 0.0);
        move.zone.orientation = 0.0;
    } catch (const std::exception&) {
        // Gathers the throws of finiteAt and of the JSON conversions: a field of the wrong kind is
        // unreadable, unlike a readable value that is out of range, which gives -103.
        return SDK_UNREADABLE;
    }
    return zoneUsable(move.zone.path) ? SDK_OK : SDK_BAD_ARGUMENT;
}

int sendOneLsMoveL(const LsMoveElement& move, const std::string& key, bool last,
                   kemra::CommandObject* command) {
    MotionCmdAPI motion;
    ToolAPI tool;
    WobjAPI wobj;
    motion.GetTool0Wobj0(tool, wobj);

    MotionCmdArgsAPI args;
    args.SetTargetPoint(move.target);
    args.SetMoveType(tarnel_api::motion_cmd::MOVE_TYPE_LINEAR);
    args.SetTool(tool);
    args.SetWobj(wobj);
    args.SetZone(move.zone);
    args.SetSpeed(move.speed, tarnel_api::motion_cmd::FORCE_SPEED_ON);
    args.SetUpdatePointer("laser_weld_sdk", "lsmovel", 0);
    if (last)
        args.SetLast(true);

    PointAPI start;
    // Within a path the earlier moves may still be queued, so this move starts where the previous
    // command ends, not where the arm is now. The current position serves only when there is no
    // previous target.
    if (!motion.GetPrevCmdTargetPoint(start))
        start = tarnel_api::plugin_motion::GetCurPosByToolWobj(tool, wobj);

    // The callbacks outlive this call, so they need shared ownership; the command must already be
    // held by a shared_ptr for shared_from_this to work.
    const std::shared_ptr<kemra::CommandObject> held =
        command ? command->shared_from_this() : nullptr;
    if (!Iface_weldState_IsStepRunning()) {
        const MoveCmdData identity{key, "laseron", "LsMoveL", "laser_weld_sdk", 0};
        attachWeldHooks(args, move, start, identity, held);
    } else {
        LOG(WARN) << "laser_weld_sdk.lsmovel IsStepRunning, skip weld callbacks";
        // Even without weld hooks the last move must finish the command, or the client would wait
        // for an end that never comes.
        if (last)
            attachFinish(args, held, nullptr, nullptr);
    }

    const int ret = motion.SendCmd(args);
    LOG(INFO) << "laser_weld_sdk.lsmovel SendCmd ret=" << ret;
    return ret == 0 ? SDK_OK : SDK_REFUSED;
}

bool fillLsMoveSpeed(const kemra::JsonRef& element, const std::string& laserDataId,
                     SpeedAPI& speed) {
    const kemra::JsonRef traj = element.at("traj");
    // The presence of "speed" alone decides the source: a "speed" of 0 is refused and does not
    // fall back to the recipe.
    if (traj.has("speed")) {
        speed.tcp = traj.at("speed").toDouble(0.0);
        speed.ori = finiteAt(traj, "rot_speed", DEFAULT_ORIENTATION_SPEED);
        speed.psi = 0.0;
        speed.percent =
            traj.has("jnt_speed") ? finiteAt(traj, "jnt_speed", 0.0) : lsMoveJointSpeed(speed.tcp);
        // The default is the laser state while the path is being checked, so it is the state
        // before any of its moves has run.
        speed.forced = traj.at("forced").toBool(Iface_step_IsLaserOn());
        // Infinity would pass the comparison with 0, hence the separate test.
        return std::isfinite(speed.tcp) && speed.tcp > 0.0;
    }
    const double weldingSpeed = recipeSpeed(laserDataId);
    if (!(weldingSpeed > 0.0)) {
        LOG(ERROR) << "laser_weld_sdk.lsmovel get weld speed failed";
        return false;
    }
    // The recipe's speed is scaled down by 1000 while "traj" is taken unscaled: 20 in a recipe
    // equals 0.02 in "traj".
    speed.tcp = weldingSpeed / 1000.0;
    speed.ori = DEFAULT_ORIENTATION_SPEED;
    speed.psi = 0.0;
    speed.percent = lsMoveJointSpeed(speed.tcp);
    speed.forced = Iface_step_IsLaserOn();
    return true;
}

bool parseLsMovePoint(const kemra::JsonRef& point, PointAPI& out) {
    // Starts from a fresh point with the identity quaternion, w first, so nothing of an earlier
    // use remains and a point without "rot" has a valid orientation. After a false answer `out`
    // may be partly filled and must not be used.
    out = PointAPI();
    out.pose.orientation = {1.0, 0.0, 0.0, 0.0};
    try {
        // The JSON type chooses the kind of target: an array holds joint values, an object a
        // Cartesian pose.
        if (point.isArray()) {
            if (point.arraySize() == 0)
                return false;
            out.is_joint = true;
            for (int i = 0; i < point.arraySize(); ++i)
                out.joint.push_back(numberAt(point, i));
            return true;
        }
        if (!point.isObject() || !point.has("trans"))
            return false;
        readCartesian(point, out);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

double lsMoveJointSpeed(double linearSpeed) {
    // Upper bounds are inclusive: 5 gives 1, 40 gives 5 and 80 gives 8. From there a tenth of the
    // speed applies, 500 giving 50, until 1000 reaches 100, where the result stays for higher
    // speeds.
    if (linearSpeed <= 5)
        return 1;
    if (linearSpeed <= 10)
        return 3;
    if (linearSpeed <= 40)
        return 5;
    if (linearSpeed <= 80)
        return 8;
    if (linearSpeed <= 1000)
        return linearSpeed * 0.1;
    return 100;
}

}  // namespace laserweld::sdk
