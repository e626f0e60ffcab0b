#pragma once
// SDK commands: a command is known by its full name ("<module>.<command>") and has an input
// parser, which keeps the client's input in the command object's data, and a procedure
// (kc::registerCommand), which runs after a parser that succeeded.

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "kemra/command.h"

namespace kx::sdk {

using InputParser =
    std::function<kemra::Result(kemra::CommandObject* command, const Json::Value& input)>;

// Keeps `parser` for the command `name`; a later registration replaces it. False (nothing
// kept) for an empty name or parser.
bool registerCip(const std::string& name, const InputParser& parser);

namespace reg {

// The generic parser: keeps the input as the data object "_input" (a TDataObject<T>).
template <typename T>
InputParser cip();

template <>
InputParser cip<Json::Value>();

}  // namespace reg

// The runtime's side.
namespace sim {

struct Call {
    std::shared_ptr<kemra::CommandObject> command;  // null when the command is unknown
    kemra::Result result;  // of the parser when it failed, else of the procedure
};

// Runs a command as a client's call does: a new command object, the parser (when one is
// registered), then, when the parser succeeded, the procedure, all on the calling thread. An
// unknown command answers Result(false, -1).
Call call(const std::string& name, const Json::Value& input);
// The same with the input as JSON text; text that is no JSON answers Result(false, -1) and
// runs nothing.
Call callText(const std::string& name, const std::string& text);

// Names of the commands with a procedure, in the order of their first registration.
std::vector<std::string> commands();

// {"ok": bool, "code": int} and, when the result carries data with a JSON form, "data".
Json::Value toJson(const kemra::Result& result);

// Forgets every parser and procedure.
void clear();

}  // namespace sim
}  // namespace kx::sdk
