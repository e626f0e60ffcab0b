#pragma once
// The stand-in controller runtime: the motion simulator behind the runtime's motion interface,
// the program runner answering the task interface (AlarmTLTask, PauseRun,
// PauseRunAndWaitIdle, StopRun) and the plugin host. One per process at a time.

#include <memory>
#include <string>

#include "runner/motion_simulator.h"
#include "runner/plugin_host.h"
#include "runner/program_runner.h"

namespace runner {

struct RuntimeOptions {
    MotionOptions motion;
    RunnerOptions runner;
};

class Runtime {
  public:
    explicit Runtime(RuntimeOptions options = {});
    // Ends a run (hook 7), stops the motion, then the plugins.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Loads and starts a plugin; false with the reason.
    bool loadPlugin(const std::string& path, std::string& error);

    PluginHost& plugins() { return m_plugins; }
    MotionSimulator& motion() { return *m_motion; }
    ProgramRunner& runner() { return *m_runner; }

  private:
    const RuntimeOptions m_options;
    PluginHost m_plugins;
    std::shared_ptr<MotionSimulator> m_motion;
    std::unique_ptr<ProgramRunner> m_runner;
};

}  // namespace runner
