/*
 * Describes commands with their argument types and keeps the registered ones by name. A command
 * must pass through Convert before RegPluginCmdsAPI accepts it. After that, sim::find returns the
 * latest command of a name, while sim::registrations lists the accepted registrations in order,
 * repeats included.
 */
#include "tarnel_api/tl_cmd.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "g3log/g3log.h"

namespace tarnel_api::tl_cmd {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const ModernTLCmdAPI>> commands;
    std::vector<std::string> registrations;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

}  // namespace

ArgTypeAPI::ArgTypeAPI(ValueTypeAPI type, ArgRuleTypeAPI rule,
                       const SymbolVarBaseAPI& default_value)
    : m_types{type}, m_rule(rule), m_default(default_value) {}

// A null pointer gives a default-constructed value. Otherwise the value is copied, so later
// changes to the caller's object have no effect here.
ArgTypeAPI::ArgTypeAPI(ValueTypeAPI type, ArgRuleTypeAPI rule,
                       const std::shared_ptr<SymbolVarBaseAPI>& default_value)
    : m_types{type}, m_rule(rule), m_default(default_value ? *default_value : SymbolVarBaseAPI()) {}

ArgTypeAPI::ArgTypeAPI(std::vector<ValueTypeAPI> alternatives) : m_types(std::move(alternatives)) {}

ArgTypeAPI::ArgTypeAPI(std::vector<ValueTypeAPI> alternatives, ArgRuleTypeAPI rule,
                       const SymbolVarBaseAPI& default_value)
    : m_types(std::move(alternatives)), m_rule(rule), m_default(default_value) {}

// Tests exact membership without conversion: a list holding only VALUE_DOUBLE refuses VALUE_INT,
// and an empty list refuses everything.
bool ArgTypeAPI::accepts(ValueTypeAPI type) const {
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

// Marks a copy and leaves this object as it was, so it is the returned command that has to be
// registered.
ModernTLCmdAPI ModernTLCmdAPI::Convert() const {
    ModernTLCmdAPI finished = *this;
    finished.m_converted = true;
    return finished;
}

int RegPluginCmdsAPI(std::shared_ptr<ModernTLCmdAPI> command) {
    // The null test must stay first, since the other tests dereference the pointer.
    if (!command || !command->converted() || command->name().empty() || !command->executor()) {
        LOG(ERROR) << "RegPluginCmdsAPI refused a command"
                   << (command ? " named " + command->name() : std::string());
        return -1;
    }
    std::lock_guard<std::mutex> lock(registry().mutex);
    // Registering "a" twice leaves one command, the second, but two names in registrations. The
    // map shares the caller's object rather than copying it, and a pointer found earlier keeps the
    // replaced command alive.
    registry().commands[command->name()] = command;
    registry().registrations.push_back(command->name());
    return 0;
}

namespace sim {

std::vector<std::string> registrations() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().registrations;
}

// Returns null for a name that is not registered.
std::shared_ptr<const ModernTLCmdAPI> find(const std::string& name) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().commands.find(name);
    return it == registry().commands.end() ? nullptr : it->second;
}

void clear() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().commands.clear();
    registry().registrations.clear();
}

}  // namespace sim
}  // namespace tarnel_api::tl_cmd
