/*
 * Keeps handlers by group and service name and routes JSON requests to them. execPluginCommand
 * walks an array of objects and passes each group to answerGroup, which goes through sim::call for
 * each service. The lookup in find holds the mutex, while the handler runs after it is released.
 */
#include "tarnel_api/service.h"

#include <memory>
#include <mutex>

namespace tarnel_api::service {
namespace {

struct Entry {
    std::string group;
    std::string service;
    // Shared so that a call in progress can finish with its handler after a new registration or
    // clear has removed it from the entry.
    std::shared_ptr<const ServiceHandler> handler;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;  // in the order of first registration
};

// Never destroyed: plugins may register from static initialisers and answer until unload.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

std::shared_ptr<const ServiceHandler> find(const std::string& group, const std::string& service) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (const Entry& entry : registry().entries) {
        if (entry.group == group && entry.service == service)
            return entry.handler;
    }
    return nullptr;
}

// The answers of one command element for the services of `group` that exist.
Json::Value answerGroup(const std::string& group, const Json::Value& services) {
    Json::Value answers(Json::objectValue);
    for (const std::string& name : services.getMemberNames()) {
        Json::Value request(Json::objectValue);
        // The handler receives its argument still wrapped in the service name: for service "a"
        // with value 5 the request is {"a": 5}.
        request[name] = services[name];
        Json::Value answer;
        // An unknown service adds no member, which lets the caller recognise a group without
        // answers.
        if (sim::call(group, name, request, answer))
            answers[name] = std::move(answer);
    }
    return answers;
}

}  // namespace

// Returns false and stores nothing if a name is empty or the handler has no target.
bool RegServiceAPI(const std::string& group, const std::string& service,
                   const ServiceHandler& handler) {
    if (group.empty() || service.empty() || !handler)
        return false;
    // The handler is copied before the mutex is taken, so copying what it captured does not hold
    // up other threads.
    auto shared = std::make_shared<const ServiceHandler>(handler);
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (Entry& entry : registry().entries) {
        if (entry.group == group && entry.service == service) {
            // Replacing the handler keeps the entry's place, so the order stays that of first
            // registration.
            entry.handler = std::move(shared);
            return true;
        }
    }
    registry().entries.push_back({group, service, std::move(shared)});
    return true;
}

namespace sim {

std::vector<std::pair<std::string, std::string>> services() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    std::vector<std::pair<std::string, std::string>> names;
    for (const Entry& entry : registry().entries)
        names.emplace_back(entry.group, entry.service);
    return names;
}

// When no handler is found, answer keeps its former value.
bool call(const std::string& group, const std::string& service, const Json::Value& request,
          Json::Value& answer) {
    const auto handler = find(group, service);
    if (!handler)
        return false;
    // Called unlocked: a handler may take long or register services itself.
    answer = (*handler)(request);
    return true;
}

// Elements and groups of the wrong JSON type are skipped, and a command that is not an array gives
// an empty array. With only "a" registered in group "g", [{"g": {"a": 1, "b": 2}}] gives one item
// with the answer of "a" under "g". Two answered groups in one element become two items.
Json::Value execPluginCommand(const Json::Value& command) {
    Json::Value reply(Json::arrayValue);
    if (!command.isArray())
        return reply;
    for (const Json::Value& element : command) {
        if (!element.isObject())
            continue;
        for (const std::string& group : element.getMemberNames()) {
            const Json::Value& services = element[group];
            if (!services.isObject())
                continue;
            Json::Value answers = answerGroup(group, services);
            if (answers.empty())
                continue;
            Json::Value item(Json::objectValue);
            item[group] = std::move(answers);
            reply.append(std::move(item));
        }
    }
    return reply;
}

void clear() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().entries.clear();
}

}  // namespace sim
}  // namespace tarnel_api::service
