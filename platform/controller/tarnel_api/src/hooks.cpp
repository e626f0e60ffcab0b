/*
 * Keeps a process-wide list of hooks and raises them on the caller's thread. A registration stores
 * a copy of the hook data under a rising id; fire and firePause collect the matching callbacks in
 * registration order and then run them. Registrations and raises also go to the call log, which
 * has its own lock and is used only after the registry's lock is released.
 */
#include "tarnel_api/hooks.h"

#include <mutex>

#include "call_log.h"

namespace tarnel_api::hooks {
namespace {

struct Registered {
    int id;
    HookDataAPI data;
};

struct State {
    std::mutex mutex;
    std::vector<Registered> hooks;
    int nextId = 1;
    bool fail = false;
    detail::CallLog<sim::Call> log;
};

// Never destroyed: hooks may still be raised while the process ends.
State& state() {
    static State* s = new State;
    return *s;
}

sim::Call makeCall(sim::Op op, HookEventAPI event) {
    sim::Call call;
    call.op = op;
    call.event = event;
    call.time = std::chrono::steady_clock::now();
    call.thread = std::this_thread::get_id();
    return call;
}

// Runs the callbacks outside the lock, so a hook may use the registry itself.
size_t run(sim::Op op, HookEventAPI event, const std::shared_ptr<const HookArgsBaseAPI>& args) {
    std::vector<HookCallbackAPI> callbacks;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        for (const auto& h : state().hooks) {
            if (h.data.GetEvent() != event)
                continue;
            const auto& cb = op == sim::Op::Fire ? h.data.GetHook() : h.data.GetHookPause();
            if (cb)
                callbacks.push_back(cb);
        }
    }
    // Logged before the callbacks run, so the raise is on record ahead of whatever they do, even
    // if one throws. An exception ends the loop and reaches the caller, and the callbacks after it
    // are not run.
    sim::Call call = makeCall(op, event);
    call.callbacks = callbacks.size();
    state().log.add(call);
    for (const auto& cb : callbacks)
        cb(args);
    return callbacks.size();
}

}  // namespace

int RegisterHooksAPI(const HookDataAPI& data) {
    sim::Call call = makeCall(sim::Op::Register, data.GetEvent());
    call.runTypeSet = data.HasRunType();
    call.runType = data.GetRunType();
    call.hasHook = static_cast<bool>(data.GetHook());
    call.hasPause = static_cast<bool>(data.GetHookPause());
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().fail) {
            // A refused registration stores nothing and uses up no id, yet it is still logged with
            // -1.
            call.id = -1;
        } else {
            call.id = state().nextId++;
            state().hooks.push_back({call.id, data});
        }
    }
    state().log.add(call);
    return call.id;
}

namespace sim {

std::vector<Call> calls() {
    return state().log.entries();
}

size_t fire(HookEventAPI event, std::shared_ptr<const HookArgsBaseAPI> args) {
    return run(Op::Fire, event, args);
}

size_t firePause(HookEventAPI event, std::shared_ptr<const HookArgsBaseAPI> args) {
    return run(Op::FirePause, event, args);
}

void failRegistrations(bool fail) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().fail = fail;
}

// Registered hooks and the id counter survive this; unregisterAll is what drops them.
void clear() {
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().fail = false;
    }
    state().log.clear();
}

// Numbering restarts at 1, so ids handed out earlier come up again. The log is kept.
void unregisterAll() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().hooks.clear();
    state().nextId = 1;
}

}  // namespace sim
}  // namespace tarnel_api::hooks
