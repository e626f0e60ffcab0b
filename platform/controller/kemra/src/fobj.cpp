/*
 * Keeps published function objects in one process-wide map from full name to object and publishing
 * module. Every access to the map holds the registry's mutex, and lookups hand out shared
 * pointers, so an object in use outlives its removal from the map.
 */
#include "kemra/fobj.h"

#include <map>
#include <mutex>

namespace kemra {
namespace {

struct Entry {
    // Compared to select entries for removal, not dereferenced here.
    const Module* module;
    std::shared_ptr<FuncObjectBase> object;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

Registry& registry() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static auto* r = new Registry;
    return *r;
}

}  // namespace

bool registerFobj(Module* module, const std::string& name, std::shared_ptr<FuncObjectBase> object,
                  bool replace) {
    if (!object)
        return false;
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto& entries = registry().entries;
    auto it = entries.find(name);
    if (it != entries.end() && !replace)
        return false;
    // Replacing also moves the entry to `module`: unregistering a different, former publisher then
    // leaves it alone.
    entries[name] = Entry{module, std::move(object)};
    return true;
}

std::shared_ptr<FuncObjectBase> findFobj(const std::string& name) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().entries.find(name);
    return it == registry().entries.end() ? nullptr : it->second.object;
}

std::vector<std::string> fobjNames() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    std::vector<std::string> names;
    for (const auto& entry : registry().entries)
        names.push_back(entry.first);
    return names;
}

void unregisterFobjs(const Module* module) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto& entries = registry().entries;
    for (auto it = entries.begin(); it != entries.end();) {
        it = it->second.module == module ? entries.erase(it) : std::next(it);
    }
}

}  // namespace kemra
