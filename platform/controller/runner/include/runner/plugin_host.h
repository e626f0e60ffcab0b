#pragma once
// Loads controller plugins the way the controller does: dlopen (the plugin's static
// initialisers register its launch object and module creators), the launch objects' Init, the
// modules created by name (highest priority first), their init, then their idle, then Start.

#include <memory>
#include <string>
#include <vector>

#include "tarnel_api/launch.h"

namespace runner {

class PluginHost {
  public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // False with the reason when the library cannot be loaded or its start-up throws.
    bool load(const std::string& path, std::string& error);
    // Stop on the launch objects, deinit and delete the modules, release the launch objects.
    // The libraries stay loaded: code of theirs may still be registered with the runtime.
    void shutdown();

    // Modules created so far, in creation order.
    std::vector<std::string> modules() const;

  private:
    bool startModules(std::string& error);

    std::vector<std::shared_ptr<tarnel_api::launch::LaunchAPI>> m_launches;
};

}  // namespace runner
