#pragma once
// Control of the robot-language tasks: is the program running, wake a waiting task, pause or
// stop the program.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarnel_api::tl_task {

class TLTaskAPI {
  public:
    bool IsTaskRunning();
    // Lets the task that waits on its running instruction go on.
    int AlarmTLTask(const std::string& task_name);
    int PauseRun();
    // Pauses the program and waits up to `wait_ms` for the robot to become idle.
    int PauseRunAndWaitIdle(int wait_ms);
    int StopRun();
};

// Observation and scripting of the stand-in. The state is process-wide, shared by every
// TLTaskAPI object. Nothing here calls the plugin back.
namespace sim {

enum class Op { IsTaskRunning, AlarmTLTask, PauseRun, PauseRunAndWaitIdle, StopRun };

struct Call {
    Op op{};
    std::string task;  // AlarmTLTask
    int waitMs = 0;    // PauseRunAndWaitIdle
    int result = 0;    // the answer given (IsTaskRunning: 0 or 1)
    std::chrono::steady_clock::time_point time;
    std::thread::id thread;
};

std::vector<Call> calls();
size_t count(Op op);
// True once `n` calls of `op` are recorded; false when `timeout` passes first.
bool waitForCalls(Op op, size_t n, std::chrono::milliseconds timeout);

void setTaskRunning(bool running);  // default false
// Answer of AlarmTLTask, PauseRun, PauseRunAndWaitIdle or StopRun (default 0).
void setResult(Op op, int result);
// How long PauseRunAndWaitIdle takes, at most its argument (default 0).
void setIdleWait(std::chrono::milliseconds wait);
// Called on the caller's thread after each call is recorded; a simulator that answers a
// pause with the runtime's pause hook must raise it on a thread of its own.
using Listener = std::function<void(const Call&)>;
void setListener(Listener listener);

// Forgets the calls and restores every default, the listener included.
void clear();

}  // namespace sim
}  // namespace tarnel_api::tl_task
