/*
 * Keeps the pendant's picture of the controller in three JSON values: the board description, the
 * project points and the robot state. Call load first, since signal and register names come from
 * the board description, while their present values are fetched from the IO simulation each time
 * they are asked for. Changes go the other way: setRobot edits only the kept robot state, and
 * setSignals checks names against the board before it passes values to the simulation. Reading
 * service data uses none of this state and goes straight to the controller's data objects.
 */
#include "controller_state.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "calls.h"
#include "kemra/data_object.h"
#include "kemra/object.h"
#include "tarnel_api/io.h"

namespace lumvara_sim {
namespace {

using tarnel_api::io::sim::Kind;

// The signal types in the order of their codes (1..6) as the pendant numbers them.
const std::pair<const char*, Kind> SIGNAL_TYPES[] = {
    {"DI", Kind::DI}, {"DO", Kind::DO}, {"GI", Kind::GI},
    {"GO", Kind::GO}, {"AI", Kind::AI}, {"AO", Kind::AO},
};

// Highest operator level setRobot accepts; it also appears in the error text, so both stay in
// step.
constexpr int MAX_LEVEL = 5;

bool readJsonFile(const std::string& path, Json::Value& value, std::string& error) {
    // Folders and missing paths are turned away here, because opening a folder as a stream can
    // succeed on some platforms.
    if (!std::filesystem::is_regular_file(path)) {
        error = "cannot read " + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A failed open leaves the stream failed without end-of-file, which is what this test catches.
    if (!in && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseJson(text.str(), value, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool isBoolKind(Kind kind) {
    return kind == Kind::DI || kind == Kind::DO;
}

// Digital signals become JSON booleans and the other kinds stay numbers: 1.0 gives true for a DO
// but 1.0 for an AO.
Json::Value signalJson(Kind kind, double value) {
    return isBoolKind(kind) ? Json::Value(value != 0.0) : Json::Value(value);
}

template <typename T>
bool plainValue(const std::shared_ptr<kemra::Object>& object, Json::Value& value) {
    // The cast asks for this exact value type, so an int object fails the double attempt instead
    // of being converted, and value stays untouched on failure.
    const auto typed = std::dynamic_pointer_cast<kemra::TDataObject<T>>(object);
    if (!typed) {
        return false;
    }
    value = Json::Value(typed->get());
    return true;
}

}  // namespace

bool ControllerState::load(const std::string& boardFile, const std::string& pointsFile,
                           std::string& error) {
    if (!readJsonFile(boardFile, m_board, error)) {
        return false;
    }
    // Without a points file the project keeps its present value, which is an empty object on a new
    // instance.
    if (!pointsFile.empty()) {
        Json::Value points;
        if (!readJsonFile(pointsFile, points, error)) {
            return false;
        }
        if (!points.isObject()) {
            error = pointsFile + ": a points file is a JSON object";
            return false;
        }
        m_project = points;
    }
    // Reached only when the files given were read, so until a first successful load the robot
    // state is null.
    m_robot = Json::Value(Json::objectValue);
    m_robot["connected"] = true;
    m_robot["power"] = "off";
    m_robot["mode"] = "manual";
    m_robot["level"] = 3;
    m_robot["id"] = "LOCALHOST";
    return true;
}

Json::Value ControllerState::snapshot() const {
    Json::Value state(Json::objectValue);
    state["robot"] = m_robot;
    Json::Value detail(Json::objectValue);
    const Json::Value& signals = m_board["signals"];
    for (size_t code = 0; code < std::size(SIGNAL_TYPES); ++code) {
        const Json::Value& ofType = signals[SIGNAL_TYPES[code].first];
        for (const std::string& name : ofType.getMemberNames()) {
            // The code is the table index plus one: DI at index 0 gives 1, AO at index 5 gives 6.
            // Reordering SIGNAL_TYPES would change the numbers the pendant sees. A name listed
            // under two types keeps the later code.
            detail[name]["signal_type"] = static_cast<int>(code + 1);
        }
    }
    state["io"]["signal_detail"] = detail;
    state["io"]["signal_value"] = signalValues();
    state["registers"] = registers();
    state["project"] = m_project;
    return state;
}

bool ControllerState::setRobot(const Json::Value& changes, std::string& error) {
    if (!changes.isObject()) {
        error = "the robot state is an object of \"power\", \"mode\", \"level\"";
        return false;
    }
    // Changes go into a copy that replaces the state only after each key has passed. With {"mode":
    // "auto", "level": 6} the level fails and the mode stays as it was.
    Json::Value robot = m_robot;
    for (const std::string& key : changes.getMemberNames()) {
        const Json::Value& value = changes[key];
        // Keys outside these three match no branch, so "connected" and "id" are refused as well.
        const bool good =
            (key == "power" && value.isString() &&
             (value.asString() == "on" || value.asString() == "off")) ||
            (key == "mode" && value.isString() &&
             (value.asString() == "manual" || value.asString() == "auto")) ||
            (key == "level" && value.isInt() && value.asInt() >= 0 && value.asInt() <= MAX_LEVEL);
        if (!good) {
            error = "bad robot state \"" + key + "\" (power on/off, mode manual/auto, level 0.." +
                    std::to_string(MAX_LEVEL) + ")";
            return false;
        }
        robot[key] = value;
    }
    m_robot = robot;
    return true;
}

Json::Value ControllerState::signalValues() const {
    Json::Value values(Json::objectValue);
    const Json::Value& signals = m_board["signals"];
    for (const auto& [type, kind] : SIGNAL_TYPES) {
        for (const std::string& name : signals[type].getMemberNames()) {
            const auto value = tarnel_api::io::sim::value(kind, name);
            // A signal the simulation has no value for is left out here, though snapshot still
            // lists it in "signal_detail".
            if (value) {
                values[name] = signalJson(kind, *value);
            }
        }
    }
    return values;
}

bool ControllerState::setSignals(const Json::Value& values, std::string& error) {
    if (!values.isObject() || values.empty()) {
        error = "\"signal_value\" is an object of signal names and values";
        return false;
    }
    const Json::Value& signals = m_board["signals"];
    // Writes are collected first, so an unknown name or an unusable value stops the call before
    // the first signal is set.
    std::vector<std::tuple<Kind, std::string, double>> writes;
    for (const std::string& name : values.getMemberNames()) {
        const Json::Value& value = values[name];
        bool found = false;
        for (const auto& [type, kind] : SIGNAL_TYPES) {
            // The search goes on after a match, so a name present under two types is written to
            // both. Booleans are stored as 1.0 or 0.0.
            if (signals[type].isMember(name) && (value.isNumeric() || value.isBool())) {
                writes.emplace_back(
                    kind, name, value.isBool() ? (value.asBool() ? 1.0 : 0.0) : value.asDouble());
                found = true;
            }
        }
        if (!found) {
            error = "no signal \"" + name + "\" on the board, or its value is not a number";
            return false;
        }
    }
    for (const auto& [kind, name, value] : writes) {
        if (!tarnel_api::io::sim::setValue(kind, name, value)) {
            error = "the board refused " + name;
            return false;
        }
    }
    return true;
}

Json::Value ControllerState::registers() const {
    Json::Value list(Json::arrayValue);
    const Json::Value& registers = m_board["registers"];
    for (const std::string& name : registers.getMemberNames()) {
        const Json::Value& board = registers[name];
        Json::Value entry(Json::objectValue);
        entry["name"] = name;
        entry["type"] = board["type"];
        // A register without "size" has one element, and one without "writable" counts as
        // writable.
        const int size = board.isMember("size") ? board["size"].asInt() : 1;
        entry["len"] = size;
        entry["rw"] = board.get("writable", true).asBool() ? "rw" : "r";
        Json::Value values(Json::arrayValue);
        for (int i = 0; i < size; ++i) {
            // One value per index from 0 to size - 1, with 0.0 where the simulation has none; size
            // 3 reads indexes 0, 1 and 2.
            values.append(tarnel_api::io::sim::registerValue(name, i).value_or(0.0));
        }
        entry["value"] = values;
        list.append(entry);
    }
    return list;
}

bool ControllerState::serviceData(const std::string& key, Json::Value& value) {
    const std::shared_ptr<kemra::Object> object = kemra::d(key);
    if (!object) {
        return false;
    }
    // An object that can serialize itself is preferred; otherwise it may still hold one of the
    // four plain types tried below. An object that fits neither gives false, just like an absent
    // one.
    if (object->hasJsonInterface()) {
        if (const auto* json = dynamic_cast<const kemra::JsonInterface*>(object.get())) {
            value = json->serialize();
            return true;
        }
    }
    return plainValue<bool>(object, value) || plainValue<int>(object, value) ||
           plainValue<double>(object, value) || plainValue<std::string>(object, value);
}

}  // namespace lumvara_sim
