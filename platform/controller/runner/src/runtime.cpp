/*
 * Joins a motion simulator, a program runner and the loaded plugins into one running controller.
 * Motion commands reach the simulator as the process-wide backend, while a task listener turns
 * alarm, pause and stop calls into calls on the runner. Because setBackend replaces the previous
 * backend, a second live Runtime would take over the first one's commands.
 */
#include "runner/runtime.h"

#include <algorithm>

#include "evpp/pending_due.h"
#include "kemra/fobj.h"
#include "kemra/loop.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"

namespace runner {
namespace {

namespace task = tarnel_api::tl_task;

// The plugins' event loops and periodic loops: the control core the robot keeps pace with.
std::chrono::steady_clock::time_point controlCoreDue() {
    // The earlier deadline wins: with one due in 5 ms and the other in 2 ms, the answer is 2 ms.
    return std::min(evpp::EarliestPendingDue(), kemra::loop::earliestPendingDue());
}

MotionOptions pacedByTheControlCore(MotionOptions options) {
    // A controlDue set by the caller is kept; the default goes into this copy, so m_options.motion
    // stays unchanged.
    if (!options.controlDue)
        options.controlDue = controlCoreDue;
    return options;
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : m_options(std::move(options)),
      m_motion(std::make_shared<MotionSimulator>(pacedByTheControlCore(m_options.motion))),
      m_runner(std::make_unique<ProgramRunner>(*m_motion, m_options.runner)) {
    tarnel_api::motion_cmd::sim::setBackend(m_motion);
    ProgramRunner* runner = m_runner.get();
    task::sim::setListener([runner](const task::sim::Call& call) {
        switch (call.op) {
            case task::sim::Op::AlarmTLTask:
                runner->alarm(call.task);
                break;
            case task::sim::Op::PauseRun:
            // Both pause calls end here in the same pause(); this listener does no waiting for
            // idle.
            case task::sim::Op::PauseRunAndWaitIdle:
                runner->pause();
                break;
            case task::sim::Op::StopRun:
                runner->stop();
                break;
            default:
                break;
        }
    });
}

Runtime::~Runtime() {
    m_runner.reset();
    task::sim::setListener(nullptr);
    m_motion->shutdown();
    tarnel_api::motion_cmd::sim::setBackend(nullptr);
    m_plugins.shutdown();
    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STOPPED);
    task::sim::setTaskRunning(false);
}

bool Runtime::loadPlugin(const std::string& path, std::string& error) {
    if (!m_plugins.load(path, error))
        return false;
    const std::string name = m_options.runner.motionModule + ".startMotionCallback";
    // The lookup needs the exact function type; a plugin that publishes no such callback still
    // counts as loaded.
    if (auto callback = kemra::fobj<tarnel_api::motion_cmd::StartMotionCallbackFn>(name)) {
        m_motion->setStartMotionCallback(*callback);
    }
    return true;
}

}  // namespace runner
