/*
 * Loads plugin libraries and takes what they register through start-up. load() opens the library
 * and collects its launch objects; these get Init, then the modules are created and initialised,
 * and only then do the launch objects get Start. shutdown() stops the launch objects before it
 * destroys the modules.
 */
#include "runner/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>

#include "g3log/g3log.h"
#include "kemra/module.h"

namespace runner {
namespace {

int priorityOf(const std::string& name) {
    const auto& priorities = kemra::entry::modulePriority();
    auto it = priorities.find(name);
    // A module without a listed priority counts as 0, so a negative priority sorts after it.
    return it == priorities.end() ? 0 : it->second;
}

// Names of registered modules not created yet: highest priority first, then by name.
std::vector<std::string> modulesToCreate() {
    const std::vector<std::string> created = kemra::entry::createdModules();
    std::vector<std::string> names;
    for (const auto& entry : kemra::moduleCreator()) {
        if (std::find(created.begin(), created.end(), entry.first) == created.end()) {
            names.push_back(entry.first);
        }
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return priorityOf(a) > priorityOf(b);
    });
    return names;
}

}  // namespace

PluginHost::~PluginHost() {
    shutdown();
}

bool PluginHost::load(const std::string& path, std::string& error) {
    // RTLD_NOW makes an unresolved symbol fail here and not at its first use; RTLD_LOCAL keeps the
    // library's symbols out of the lookup for libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    auto launches = tarnel_api::launch::sim::take();
    std::stable_sort(launches.begin(), launches.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    try {
        for (const auto& registration : launches) {
            if (!registration.launch)
                continue;
            // Stored before Init() runs, so shutdown() also stops a launch object whose Init()
            // threw.
            m_launches.push_back(registration.launch);
            registration.launch->Init();
        }
        if (!startModules(error))
            return false;
        for (const auto& registration : launches) {
            if (registration.launch)
                registration.launch->Start();
        }
    } catch (const std::exception& e) {
        error = "start-up of " + path + " failed: " + e.what();
        return false;
    }
    LOG(INFO) << "loaded plugin " << path;
    return true;
}

bool PluginHost::startModules(std::string& error) {
    std::vector<kemra::Module*> modules;
    for (const std::string& name : modulesToCreate()) {
        kemra::Module* module = kemra::entry::createModule(name);
        if (!module) {
            error = "cannot create module " + name;
            return false;
        }
        modules.push_back(module);
    }
    // Every module exists before the first init(), and every init() has returned before the first
    // idle().
    for (kemra::Module* module : modules)
        module->init();
    for (kemra::Module* module : modules)
        module->idle();
    return true;
}

void PluginHost::shutdown() {
    for (const auto& launch : m_launches)
        launch->Stop();
    kemra::entry::destroyModules();
    // Emptying the list keeps a second shutdown, such as the destructor's, from calling Stop()
    // again.
    m_launches.clear();
}

std::vector<std::string> PluginHost::modules() const {
    return kemra::entry::createdModules();
}

}  // namespace runner
