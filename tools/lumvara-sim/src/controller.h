#pragma once
// The simulated controller: the stand-in runtime with the IO board and the plugin loaded, its
// persisted configuration in a data folder.

#include <memory>
#include <string>

#include "runner/runtime.h"

namespace lumvara_sim {

struct ControllerSetup {
    std::string dataDir;
    std::string board;
    std::string plugin;
};

class Controller {
  public:
    Controller() = default;

    // Data folder (created when new; every configuration file it lacks is written with its
    // default), board, plugin; false with the reason.
    bool boot(const ControllerSetup& setup, std::string& error);

    runner::Runtime& runtime() { return *m_runtime; }

  private:
    bool prepareDataDir(const std::string& dir, std::string& error);
    static void writeDefaults();

    std::unique_ptr<runner::Runtime> m_runtime;
};

}  // namespace lumvara_sim
