#pragma once
// Motion commands: what a motion instruction hands to the runtime's motion service, and the
// function objects through which the runtime asks a plugin about a program and its moves.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarnel_api/const_data.h"
#include "tarnel_api/move_type.h"
#include "tarnel_api/plugin_motion.h"

namespace tarnel_api::motion_cmd {

// A joint move (the robot's own MoveJ).
inline constexpr MoveTypeAPI MOVE_TYPE_JOINT = static_cast<MoveTypeAPI>(1);

// How the orientation follows a circular move with rotation.
enum RotTypeAPI : int {
    ROT_CONST_POSE = 0,
    ROT_AXIS = 1,
    ROT_FIXED_AXIS = 2,
};

enum ForceSpeedAPI : int {
    FORCE_SPEED_OFF = 0,
    FORCE_SPEED_ON = 1,
};

// When the motion service calls a command's callback, on its motion thread.
enum CallBackTypeAPI : int {
    CALLBACK_MOVE_START = 0,
    CALLBACK_MOVE_FINISH = 2,  // the target was reached
    CALLBACK_MOVE_FAILED = 3,  // the move was refused while queued or abandoned by a stop
};

// Where the program pointer goes when the command executes.
struct UpdatePointerAPI {
    std::string task;
    std::string file;
    int line = 0;
};

class MotionCmdArgsAPI {
  public:
    using Callback = std::function<void()>;
    using Point = const_data::pose::PointAPI;

    void SetTargetPoint(const Point& point) { m_target = point; }
    void SetAuxPoint(const Point& point) { m_aux = point; }
    void SetMoveType(MoveTypeAPI type) { m_moveType = type; }
    // Circular move with rotation: the orientation mode and the angle to run, in degrees.
    void SetMoveCFData(RotTypeAPI rotation, double angle) {
        m_rotation = rotation;
        m_angle = angle;
    }
    void SetTool(const const_data::pose::ToolAPI& tool) { m_tool = tool; }
    void SetWobj(const const_data::pose::WobjAPI& wobj) { m_wobj = wobj; }
    void SetZone(const const_data::pose::ZoneAPI& zone) { m_zone = zone; }
    void SetSpeed(const const_data::pose::SpeedAPI& speed, ForceSpeedAPI force) {
        m_speed = speed;
        m_force = force;
    }
    void SetUpdatePointer(const std::string& task, const std::string& file, int line) {
        m_pointer = {task, file, line};
    }
    // The last command of a sequence.
    void SetLast(bool last) { m_last = last; }
    // One callback per type; a later one replaces it.
    void SetCallback(CallBackTypeAPI type, const Callback& callback) {
        m_callbacks[type] = callback;
    }
    void SetTriggers(const std::vector<const_data::pose::TriggerAPI>& triggers) {
        m_triggers = triggers;
    }

    const Point& targetPoint() const { return m_target; }
    const Point& auxPoint() const { return m_aux; }
    MoveTypeAPI moveType() const { return m_moveType; }
    RotTypeAPI rotation() const { return m_rotation; }
    double angle() const { return m_angle; }
    const const_data::pose::ToolAPI& tool() const { return m_tool; }
    const const_data::pose::WobjAPI& wobj() const { return m_wobj; }
    const const_data::pose::ZoneAPI& zone() const { return m_zone; }
    const const_data::pose::SpeedAPI& speed() const { return m_speed; }
    ForceSpeedAPI forceSpeed() const { return m_force; }
    const UpdatePointerAPI& updatePointer() const { return m_pointer; }
    bool last() const { return m_last; }
    // The callback of `type`, or an empty function.
    Callback callback(CallBackTypeAPI type) const;
    const std::vector<const_data::pose::TriggerAPI>& triggers() const { return m_triggers; }

  private:
    Point m_target;
    Point m_aux;
    MoveTypeAPI m_moveType = MOVE_TYPE_NONE;
    RotTypeAPI m_rotation = ROT_CONST_POSE;
    double m_angle = 0.0;
    const_data::pose::ToolAPI m_tool;
    const_data::pose::WobjAPI m_wobj;
    const_data::pose::ZoneAPI m_zone;
    const_data::pose::SpeedAPI m_speed;
    ForceSpeedAPI m_force = FORCE_SPEED_OFF;
    UpdatePointerAPI m_pointer;
    bool m_last = false;
    std::map<CallBackTypeAPI, Callback> m_callbacks;
    std::vector<const_data::pose::TriggerAPI> m_triggers;
};

// Sends commands to the motion service. 0 answers an accepted command.
class MotionCmdAPI {
  public:
    int SendCmd(const MotionCmdArgsAPI& args);
    // Runs the command backwards, from its target to where it started.
    int SendStepBackCmd(const MotionCmdArgsAPI& args);
    // False when no command has been sent since the motion service started.
    bool GetPrevCmdTargetPoint(const_data::pose::PointAPI& point);
    // The robot's default tool and work object.
    void GetTool0Wobj0(const_data::pose::ToolAPI& tool, const_data::pose::WobjAPI& wobj);
};

// Function objects that the runtime calls on a plugin's motion module
// ("<module>.command_check", "<module>.trigger_callback", "<module>.startMotionCallback");
// the runtime finds them only when published as kemra::FuncObject of exactly these types.
using CommandCheckFn = std::function<bool(
    const std::string& cmd_hash, const std::string& command, const std::vector<std::string>& args,
    const std::string& task_name, int flag, std::string& err_out)>;
using TriggerCallbackFn = std::function<void(const std::string& trigger_key, double value)>;
using StartMotionCallbackFn = std::function<void(const plugin_motion::MotionDataAPI& motion)>;

// The motion service behind MotionCmdAPI. Without one, commands are recorded and answered
// with the scripted result, and nothing moves.
namespace sim {

class Backend {
  public:
    virtual ~Backend() = default;
    virtual int send(const MotionCmdArgsAPI& args, bool step_back) = 0;
    virtual bool previousTarget(const_data::pose::PointAPI& point) = 0;
    // The robot's present position as seen with `tool` in `wobj`.
    virtual const_data::pose::PointAPI currentPosition(const const_data::pose::ToolAPI& tool,
                                                       const const_data::pose::WobjAPI& wobj) = 0;
};

// Replaces the backend; null removes it.
void setBackend(std::shared_ptr<Backend> backend);

struct Sent {
    MotionCmdArgsAPI args;
    bool stepBack = false;
    int result = 0;
};

// Every command sent, in order, with its answer.
std::vector<Sent> sent();
// Without a backend: the answer of SendCmd and SendStepBackCmd (default 0), the previous target
// and the current position.
void setResult(int result);
void setPreviousTarget(const const_data::pose::PointAPI* point);
void setCurrentPosition(const const_data::pose::PointAPI& point);
// Forgets the sent commands and the scripted answers; the backend stays.
void clear();

const_data::pose::ToolAPI tool0();
const_data::pose::WobjAPI wobj0();

}  // namespace sim
}  // namespace tarnel_api::motion_cmd

namespace tarnel_api::plugin_motion {

// The robot's present position with `tool` in `wobj` (from the motion service behind
// MotionCmdAPI).
const_data::pose::PointAPI GetCurPosByToolWobj(const const_data::pose::ToolAPI& tool,
                                               const const_data::pose::WobjAPI& wobj);

}  // namespace tarnel_api::plugin_motion
