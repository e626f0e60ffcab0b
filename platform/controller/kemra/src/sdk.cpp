/*
 * Holds a registry of commands, each with an optional input parser and a procedure, and runs them
 * by name from JSON. registerCip and kc::registerCommand fill the two halves of an entry in either
 * order. callText parses text and passes it to call, which copies the entry, lets the parser put
 * the input into a new command object and then runs the procedure on it. One mutex guards the
 * entries and is not held while parsers or procedures run.
 */
#include "kx/sdk.h"

#include <mutex>
#include <utility>

#include "kc/command.h"

namespace kx::sdk {
namespace {

struct Entry {
    std::string name;
    std::shared_ptr<const InputParser> parser;
    std::shared_ptr<const kemra::CommandObject::Procedure> procedure;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;  // in the order of first registration
};

// Never destroyed: plugins register while loading and answer until unload.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// The caller must hold the registry mutex and use the reference before releasing it: a later
// registration may move the entries. A new name gets an entry with both halves empty.
Entry& entryOf(const std::string& name) {
    for (Entry& entry : registry().entries) {
        if (entry.name == name)
            return entry;
    }
    registry().entries.push_back({name, nullptr, nullptr});
    return registry().entries.back();
}

// Returns a copy whose shared pointers keep the functions alive through a call, even if clear or a
// new registration drops them meanwhile. An unknown name gives an entry with null pointers.
Entry find(const std::string& name) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (const Entry& entry : registry().entries) {
        if (entry.name == name)
            return entry;
    }
    return {};
}

}  // namespace

bool registerCip(const std::string& name, const InputParser& parser) {
    if (name.empty() || !parser)
        return false;
    auto shared = std::make_shared<const InputParser>(parser);
    std::lock_guard<std::mutex> lock(registry().mutex);
    entryOf(name).parser = std::move(shared);
    return true;
}

namespace reg {

template <>
InputParser cip<Json::Value>() {
    return [](kemra::CommandObject* command, const Json::Value& input) {
        auto kept = std::make_shared<kemra::TDataObject<Json::Value>>("_input", input);
        // Drops an input left from before, so the name refers to the new one.
        command->data().remove("_input");
        command->data().add(kept);
        return kemra::Result(0);
    };
}

}  // namespace reg

namespace sim {

Call call(const std::string& name, const Json::Value& input) {
    const Entry entry = find(name);
    // A name with only a parser counts as unknown here: the answer has no command object and code
    // -1.
    if (!entry.procedure)
        return {nullptr, kemra::Result(false, -1)};
    auto command = std::make_shared<kemra::CommandObject>(name);
    if (entry.parser) {
        kemra::Result parsed = (*entry.parser)(command.get(), input);
        // The parser's refusal is passed on with the command object, and the procedure does not
        // run.
        if (!parsed.ok())
            return {command, parsed};
    }
    return {command, (*entry.procedure)(command.get())};
}

Call callText(const std::string& name, const std::string& text) {
    Json::CharReaderBuilder builder;
    // Without this, text such as {"a":1} x would be accepted and its tail ignored.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value input;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &input, &errors))
            return {nullptr, kemra::Result(false, -1)};
    } catch (const Json::Exception&) {  // nested deeper than the reader allows
        return {nullptr, kemra::Result(false, -1)};
    }
    return call(name, input);
}

std::vector<std::string> commands() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    std::vector<std::string> names;
    for (const Entry& entry : registry().entries) {
        if (entry.procedure)
            names.push_back(entry.name);
    }
    return names;
}

Json::Value toJson(const kemra::Result& result) {
    Json::Value out(Json::objectValue);
    out["ok"] = result.ok();
    out["code"] = result.code();
    // The cast also yields null for a result without data, so "data" appears only when there is
    // something to serialize.
    if (auto* json = dynamic_cast<kemra::JsonInterface*>(result.data().get()))
        out["data"] = json->serialize();
    return out;
}

void clear() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().entries.clear();
}

}  // namespace sim
}  // namespace kx::sdk

namespace kc {

bool registerCommand(kemra::Module* module, const std::string& name,
                     const kemra::CommandObject::Procedure& procedure) {
    // The module is required but not stored; entries are keyed by name alone, so registering a
    // name again replaces its procedure whichever module asks.
    if (!module || name.empty() || !procedure)
        return false;
    auto shared = std::make_shared<const kemra::CommandObject::Procedure>(procedure);
    std::lock_guard<std::mutex> lock(kx::sdk::registry().mutex);
    kx::sdk::entryOf(name).procedure = std::move(shared);
    return true;
}

}  // namespace kc
