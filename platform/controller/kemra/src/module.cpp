/*
 * Creates modules by name from a table of creators, owns them, and destroys them in reverse order
 * of creation. createModule returns an existing module or calls its creator and stores the result;
 * module then finds it until destroyModules empties the list. Each module also keeps shared
 * ownership of the objects it adopted, so that deinit can remove its handlers from them. The
 * creator, version and priority tables are handed out by reference without a lock.
 */
#include "kemra/module.h"

#include <algorithm>
#include <utility>

#include "g3log/g3log.h"
#include "kemra/fobj.h"

namespace kemra {
namespace {

struct CreatedModules {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::unique_ptr<Module>>> modules;
};

// Never destroyed: plugins fill the tables from their static initialisers and may still reach
// them from their exit-time destructors.
CreatedModules& created() {
    static auto* modules = new CreatedModules;
    return *modules;
}

}  // namespace

Module::Module() : Object("") {}

Module::~Module() {
    // Harmless after an earlier deinit, which left the adopted list empty.
    deinit();
}

std::string Module::name() const {
    return m_moduleName;
}

std::string Module::name(const std::string& local) const {
    return m_moduleName + "." + local;
}

void Module::deinit() {
    std::vector<std::shared_ptr<Object>> adopted;
    {
        std::lock_guard<std::mutex> lock(m_adoptedMutex);
        // Taken out under the lock and disconnected outside it, so m_adoptedMutex is not held
        // while each object takes its own connection lock.
        adopted.swap(m_adopted);
    }
    for (const auto& object : adopted)
        object->disconnect(this);
}

void Module::adoptObj(std::shared_ptr<Object> object) {
    if (!object)
        return;
    std::lock_guard<std::mutex> lock(m_adoptedMutex);
    m_adopted.push_back(std::move(object));
}

std::vector<std::shared_ptr<Object>> Module::adoptedObjects() const {
    std::lock_guard<std::mutex> lock(m_adoptedMutex);
    return m_adopted;
}

std::map<std::string, ModuleCreator>& moduleCreator() {
    static auto* table = new std::map<std::string, ModuleCreator>;
    return *table;
}

std::map<std::string, std::function<int()>>& ver() {
    static auto* table = new std::map<std::string, std::function<int()>>;
    return *table;
}

namespace entry {

std::map<std::string, int>& modulePriority() {
    static auto* table = new std::map<std::string, int>;
    return *table;
}

Module* module(const std::string& name) {
    std::lock_guard<std::mutex> lock(created().mutex);
    for (const auto& entry : created().modules) {
        if (entry.first == name)
            return entry.second.get();
    }
    return nullptr;
}

Module* createModule(const std::string& name) {
    // module releases the lock before returning, and the creator below runs unlocked too, so a
    // module's constructor may look up or create other modules; the mutex is not recursive.
    if (Module* existing = module(name))
        return existing;
    auto creator = moduleCreator().find(name);
    if (creator == moduleCreator().end() || !creator->second) {
        LOG(ERROR) << "no creator for module " << name;
        return nullptr;
    }
    std::unique_ptr<Module> made(creator->second());
    if (!made) {
        LOG(ERROR) << "creator of module " << name << " made nothing";
        return nullptr;
    }
    // The name arrives only after construction, so a module's constructor cannot use name() to
    // learn it.
    made->m_moduleName = name;
    Module* result = made.get();
    std::lock_guard<std::mutex> lock(created().mutex);
    created().modules.emplace_back(name, std::move(made));
    return result;
}

std::vector<std::string> createdModules() {
    std::lock_guard<std::mutex> lock(created().mutex);
    std::vector<std::string> names;
    for (const auto& entry : created().modules)
        names.push_back(entry.first);
    return names;
}

void destroyModules() {
    std::vector<std::pair<std::string, std::unique_ptr<Module>>> modules;
    {
        std::lock_guard<std::mutex> lock(created().mutex);
        modules.swap(created().modules);
    }
    // Lookups during teardown find nothing, as after the modules are gone.
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        // Called while the whole object still exists; by the time ~Module calls deinit, the
        // derived part is gone.
        it->second->deinit();
        // Done before the reset, while the pointer used as the key still refers to a live module.
        unregisterFobjs(it->second.get());
        it->second.reset();
    }
}

}  // namespace entry
}  // namespace kemra
