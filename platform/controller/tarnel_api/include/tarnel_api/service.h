#pragma once
// Services of a plugin's service group: the pendant's commands reach a plugin as requests to a
// (group, service) handler, which answers with a JSON value.

#include <json/json.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel_api::service {

// Takes the request (an object holding the service's payload under the service's name) and
// answers with the value the pendant receives under the service's name.
using ServiceHandler = std::function<Json::Value(const Json::Value& request)>;

// Keeps `handler` for (group, service); a later registration of the same pair replaces it and
// keeps its place. False (nothing kept) for an empty name or an empty handler.
bool RegServiceAPI(const std::string& group, const std::string& service,
                   const ServiceHandler& handler);

// The runtime's side.
namespace sim {

// The registered (group, service) pairs in the order of their first registration.
std::vector<std::pair<std::string, std::string>> services();

// The handler's answer to `request`; false (answer untouched) when no such service exists.
// An exception of the handler reaches the caller.
bool call(const std::string& group, const std::string& service, const Json::Value& request,
          Json::Value& answer);

// A pendant command as the controller receives it: an array whose elements map a group to an
// object keyed by service name, each holding that service's payload. Each known service is
// called with the request {service: payload}; the reply holds one element per group of a
// command element that named a known service, mapping the group to an object keyed by the
// service name that holds the handler's answer. Anything else is skipped. An exception of a
// handler reaches the caller.
Json::Value execPluginCommand(const Json::Value& command);

// Forgets every registration.
void clear();

}  // namespace sim
}  // namespace tarnel_api::service
