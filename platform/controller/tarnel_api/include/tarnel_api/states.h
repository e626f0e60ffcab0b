#pragma once
// The running state of the controller's robot program.

#include <chrono>
#include <thread>
#include <vector>

namespace tarnel_api::states {

enum RunningStateAPI {
    RS_STOPPED = 0,
    RS_RUNNING = 1,
    RS_PAUSED = 2,
    RS_STEP = 3,  // the program is being stepped line by line
};

class StatesAPI {
  public:
    RunningStateAPI GetRunningState();
};

// Observation and scripting of the stand-in (process-wide).
namespace sim {

struct Call {
    RunningStateAPI answer = RS_STOPPED;
    std::chrono::steady_clock::time_point time;
    std::thread::id thread;
};

std::vector<Call> calls();
void setRunningState(RunningStateAPI state);  // default RS_STOPPED
// Forgets the calls and restores the default state.
void clear();

}  // namespace sim
}  // namespace tarnel_api::states
