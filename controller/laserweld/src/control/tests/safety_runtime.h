#pragma once
// The robot program around the control core as a safety sequence sees it: its running state,
// the wakes of its waiting task, and the pauses and stops that the control core asks the
// runtime for. Every call of the task stand-in wakes whoever waits for one.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"

namespace safety {

using Clock = std::chrono::steady_clock;

class SafetyRuntime {
  public:
    // Installs itself as the task stand-in's listener; the program is stopped.
    SafetyRuntime();
    ~SafetyRuntime();
    SafetyRuntime(const SafetyRuntime&) = delete;
    SafetyRuntime& operator=(const SafetyRuntime&) = delete;

    void setProgram(tarnel_api::states::RunningStateAPI state);
    tarnel_api::states::RunningStateAPI program() const;

    uint64_t wakes() const;
    uint64_t calls() const;
    // When the control core first asked to pause (or stop) the program since the last call.
    std::optional<Clock::time_point> takePauseRequest();
    std::optional<Clock::time_point> takeStopRequest();
    // Returns when the task stand-in has been called more than `seen` times, or at `until`.
    void waitForCall(uint64_t seen, Clock::time_point until);

  private:
    void onCall(const tarnel_api::tl_task::sim::Call& call);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    tarnel_api::states::RunningStateAPI m_program = tarnel_api::states::RS_STOPPED;
    uint64_t m_wakes = 0;
    uint64_t m_calls = 0;
    std::optional<Clock::time_point> m_pauseAt;
    std::optional<Clock::time_point> m_stopAt;
};

}  // namespace safety
