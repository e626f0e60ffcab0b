/*
 * Answers GetRunningState from a settable value and records each query with its answer, time and
 * thread. One mutex covers both the value and the record, and clear restores RS_STOPPED with an
 * empty record.
 */
#include "tarnel_api/states.h"

#include <mutex>

namespace tarnel_api::states {
namespace {

struct State {
    std::mutex mutex;
    RunningStateAPI running = RS_STOPPED;
    std::vector<sim::Call> calls;
};

// Never destroyed: threads of the plugin may still ask while the process ends.
State& state() {
    static State* s = new State;
    return *s;
}

}  // namespace

RunningStateAPI StatesAPI::GetRunningState() {
    // Held for the whole query, so setRunningState cannot slip in between reading and recording,
    // and the recorded times never run backwards.
    std::lock_guard<std::mutex> lock(state().mutex);
    sim::Call call;
    call.answer = state().running;
    call.time = std::chrono::steady_clock::now();
    call.thread = std::this_thread::get_id();
    state().calls.push_back(call);
    return call.answer;
}

namespace sim {

std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

void setRunningState(RunningStateAPI running) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().running = running;
}

void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().running = RS_STOPPED;
    state().calls.clear();
}

}  // namespace sim
}  // namespace tarnel_api::states
