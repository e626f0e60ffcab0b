/*
 * Passes motion commands to an installed backend or, without one, answers from values set through
 * sim. Both ways end in the same sent list, which keeps the arguments, the step-back flag and the
 * result. GetPrevCmdTargetPoint and GetCurPosByToolWobj make the same choice between backend and
 * stored value. One mutex guards the state and is released before a backend is called.
 */
#include "tarnel_api/motion_cmd.h"

#include <mutex>
#include <optional>

namespace tarnel_api::motion_cmd {
namespace {

struct State {
    std::mutex mutex;
    std::shared_ptr<sim::Backend> backend;
    std::vector<sim::Sent> sent;
    int result = 0;
    std::optional<const_data::pose::PointAPI> previousTarget;
    const_data::pose::PointAPI currentPosition;
};

// Never destroyed: motion threads may still call in while the process ends.
State& state() {
    static auto* s = new State;
    return *s;
}

// The copied pointer keeps the backend alive through a call even if setBackend replaces it
// meanwhile. It also lets callers use the backend without the mutex, which is not recursive and
// would deadlock if the backend called back in here.
std::shared_ptr<sim::Backend> backend() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().backend;
}

// Refused commands are recorded too, with their result. When a backend answers, the stored
// previousTarget is not touched.
int send(const MotionCmdArgsAPI& args, bool step_back) {
    int result;
    if (auto b = backend()) {
        result = b->send(args, step_back);
    } else {
        std::lock_guard<std::mutex> lock(state().mutex);
        result = state().result;
        // Only an accepted ordinary move counts as the previous target: result 0 stores it, while
        // result -1 or a step back leaves the older one.
        if (result == 0 && !step_back)
            state().previousTarget = args.targetPoint();
    }
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sent.push_back({args, step_back, result});
    return result;
}

const_data::pose::PoseAPI identity() {
    const_data::pose::PoseAPI pose;
    // The unit quaternion for no rotation, scalar part first.
    pose.orientation = {1.0, 0.0, 0.0, 0.0};
    return pose;
}

}  // namespace

MotionCmdArgsAPI::Callback MotionCmdArgsAPI::callback(CallBackTypeAPI type) const {
    auto it = m_callbacks.find(type);
    return it == m_callbacks.end() ? Callback() : it->second;
}

int MotionCmdAPI::SendCmd(const MotionCmdArgsAPI& args) {
    return send(args, false);
}

int MotionCmdAPI::SendStepBackCmd(const MotionCmdArgsAPI& args) {
    return send(args, true);
}

// On false, the stored path leaves point as the caller passed it.
bool MotionCmdAPI::GetPrevCmdTargetPoint(const_data::pose::PointAPI& point) {
    if (auto b = backend())
        return b->previousTarget(point);
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().previousTarget)
        return false;
    point = *state().previousTarget;
    return true;
}

void MotionCmdAPI::GetTool0Wobj0(const_data::pose::ToolAPI& tool, const_data::pose::WobjAPI& wobj) {
    tool = sim::tool0();
    wobj = sim::wobj0();
}

namespace sim {

void setBackend(std::shared_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().backend = std::move(backend);
}

std::vector<Sent> sent() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().sent;
}

void setResult(int result) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().result = result;
}

// Null forgets the target, after which GetPrevCmdTargetPoint returns false unless a backend
// answers.
void setPreviousTarget(const const_data::pose::PointAPI* point) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().previousTarget.reset();
    if (point)
        state().previousTarget = *point;
}

void setCurrentPosition(const const_data::pose::PointAPI& point) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().currentPosition = point;
}

// The backend stays installed; setBackend with null removes it.
void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sent.clear();
    state().result = 0;
    state().previousTarget.reset();
    state().currentPosition = {};
}

const_data::pose::ToolAPI tool0() {
    const_data::pose::ToolAPI tool;
    tool.hold = true;
    tool.frame = identity();
    return tool;
}

const_data::pose::WobjAPI wobj0() {
    const_data::pose::WobjAPI wobj;
    wobj.program = true;
    wobj.frame = identity();
    wobj.uframe = identity();
    return wobj;
}

}  // namespace sim
}  // namespace tarnel_api::motion_cmd

namespace tarnel_api::plugin_motion {

// The tool and work object matter only to a backend. The stored position comes back exactly as it
// was set, with no conversion between frames.
const_data::pose::PointAPI GetCurPosByToolWobj(const const_data::pose::ToolAPI& tool,
                                               const const_data::pose::WobjAPI& wobj) {
    if (auto b = motion_cmd::backend())
        return b->currentPosition(tool, wobj);
    std::lock_guard<std::mutex> lock(motion_cmd::state().mutex);
    return motion_cmd::state().currentPosition;
}

}  // namespace tarnel_api::plugin_motion
