/*
 * Answers task control calls from settable values and logs each one. A call first takes its answer
 * under the mutex, then goes through record, which adds time and thread, logs it and tells the
 * listener. PauseRunAndWaitIdle sleeps only after that, so log and listener see the pause before
 * the wait.
 */
#include "tarnel_api/tl_task.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "call_log.h"

namespace tarnel_api::tl_task {
namespace {

struct State {
    std::mutex mutex;
    bool taskRunning = false;
    // An operation without an entry answers 0.
    std::map<sim::Op, int> results;
    std::chrono::milliseconds idleWait{0};
    sim::Listener listener;
    detail::CallLog<sim::Call> log;
};

// Never destroyed: detached threads of the plugin may still call in while the process ends.
State& state() {
    static State* s = new State;
    return *s;
}

int resultOf(sim::Op op) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().results.find(op);
    return it == state().results.end() ? 0 : it->second;
}

sim::Call makeCall(sim::Op op) {
    sim::Call call;
    call.op = op;
    return call;
}

void record(sim::Call call) {
    call.time = std::chrono::steady_clock::now();
    call.thread = std::this_thread::get_id();
    // Copied under the mutex and called after its release, so a listener may use these functions
    // or replace itself without deadlock. A listener that was just replaced can still receive a
    // call already under way.
    sim::Listener listener;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        listener = state().listener;
    }
    // Logged first, so the listener already finds this call in the log.
    state().log.add(call);
    if (listener)
        listener(call);
}

int simpleCall(sim::Op op) {
    sim::Call call = makeCall(op);
    // Fixed before the listener runs: if the listener calls setResult, that changes the next call
    // and not this one.
    call.result = resultOf(op);
    record(call);
    return call.result;
}

}  // namespace

// The answer comes from setTaskRunning alone; a result set for this operation is not used. A
// listener that changes the state during the call does not alter what is returned.
bool TLTaskAPI::IsTaskRunning() {
    bool running;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        running = state().taskRunning;
    }
    sim::Call call = makeCall(sim::Op::IsTaskRunning);
    call.result = running ? 1 : 0;
    record(call);
    return running;
}

int TLTaskAPI::AlarmTLTask(const std::string& task_name) {
    sim::Call call = makeCall(sim::Op::AlarmTLTask);
    call.task = task_name;
    call.result = resultOf(sim::Op::AlarmTLTask);
    record(call);
    return call.result;
}

int TLTaskAPI::PauseRun() {
    return simpleCall(sim::Op::PauseRun);
}

int TLTaskAPI::PauseRunAndWaitIdle(int wait_ms) {
    std::chrono::milliseconds wait;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Takes the shorter of the two waits and treats a negative limit as 0. An idleWait of 300
        // ms with wait_ms 100 sleeps 100 ms, an idleWait of 50 ms sleeps 50 ms, and wait_ms -1
        // does not sleep.
        wait = std::min(state().idleWait, std::chrono::milliseconds(std::max(wait_ms, 0)));
    }
    // The program pauses at the call; the wait for the idle robot follows it.
    sim::Call call = makeCall(sim::Op::PauseRunAndWaitIdle);
    // Records the limit as the caller gave it, before any clamping.
    call.waitMs = wait_ms;
    call.result = resultOf(sim::Op::PauseRunAndWaitIdle);
    record(call);
    if (wait.count() > 0)
        std::this_thread::sleep_for(wait);
    // The result is the one set for the operation; a wait cut short by wait_ms does not change it.
    return call.result;
}

int TLTaskAPI::StopRun() {
    return simpleCall(sim::Op::StopRun);
}

namespace sim {

std::vector<Call> calls() {
    return state().log.entries();
}

size_t count(Op op) {
    return state().log.count(op);
}

bool waitForCalls(Op op, size_t n, std::chrono::milliseconds timeout) {
    return state().log.waitFor(op, n, timeout);
}

void setTaskRunning(bool running) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().taskRunning = running;
}

void setResult(Op op, int result) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().results[op] = result;
}

void setIdleWait(std::chrono::milliseconds wait) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().idleWait = wait;
}

void setListener(Listener listener) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().listener = std::move(listener);
}

// A call in progress on another thread may have read its answer or listener before the reset and
// can still add its entry after the log is cleared.
void clear() {
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().taskRunning = false;
        state().results.clear();
        state().idleWait = std::chrono::milliseconds(0);
        state().listener = nullptr;
    }
    state().log.clear();
}

}  // namespace sim
}  // namespace tarnel_api::tl_task
