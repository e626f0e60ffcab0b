#include "safety_runtime.h"

namespace safety {

namespace task = tarnel_api::tl_task::sim;

SafetyRuntime::SafetyRuntime() {
    setProgram(tarnel_api::states::RS_STOPPED);
    task::setListener([this](const task::Call& call) { onCall(call); });
}

SafetyRuntime::~SafetyRuntime() {
    // The listener holds `this`, so it is detached before the mutex and the counters go.
    task::setListener(nullptr);
}

void SafetyRuntime::setProgram(tarnel_api::states::RunningStateAPI state) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_program = state;
        if (state != tarnel_api::states::RS_RUNNING) {
            // A pause asked for and not yet answered is moot once the program stands.
            m_pauseAt.reset();
        }
    }
    tarnel_api::states::sim::setRunningState(state);
    task::setTaskRunning(state == tarnel_api::states::RS_RUNNING);
}

tarnel_api::states::RunningStateAPI SafetyRuntime::program() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_program;
}

uint64_t SafetyRuntime::wakes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wakes;
}

uint64_t SafetyRuntime::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::optional<Clock::time_point> SafetyRuntime::takePauseRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<Clock::time_point> at = m_pauseAt;
    m_pauseAt.reset();
    return at;
}

std::optional<Clock::time_point> SafetyRuntime::takeStopRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<Clock::time_point> at = m_stopAt;
    m_stopAt.reset();
    return at;
}

void SafetyRuntime::waitForCall(uint64_t seen, Clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count closes the gap before the wait: with seen 7 and a call that made it 8 meanwhile,
    // the wait returns at once.
    m_cv.wait_until(lock, until, [&] { return m_calls > seen; });
}

// On the caller's thread (often the event loop): record and wake the waiters, nothing more.
void SafetyRuntime::onCall(const task::Call& call) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls;
        switch (call.op) {
            case task::Op::AlarmTLTask:
                ++m_wakes;
                break;
            case task::Op::PauseRun:
            case task::Op::PauseRunAndWaitIdle:
                // The runtime pauses only a running program.
                if (!m_pauseAt && m_program == tarnel_api::states::RS_RUNNING) {
                    m_pauseAt = call.time;
                }
                break;
            case task::Op::StopRun:
                // The first request's time stays until it is taken, so a repeated request does not
                // move the start of the time bound.
                if (!m_stopAt) {
                    m_stopAt = call.time;
                }
                break;
            case task::Op::IsTaskRunning:
                break;
        }
    }
    m_cv.notify_all();
}

}  // namespace safety
