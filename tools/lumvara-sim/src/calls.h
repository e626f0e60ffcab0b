#pragma once
// Calls of the plugin's services ("<group>.<service>") and SDK commands (their full names,
// "laser_weld_sdk.<command>") with a JSON payload, as the pendant and SDK clients make them.

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

namespace lumvara_sim {

struct CallStep {
    std::string name;
    Json::Value payload;  // null: none
};

// True once the robot has nothing left to do; a command that goes on after its answer is not
// waited for any longer then.
using MotionIdle = std::function<bool()>;

// The reply of the service or command `name`: a service's answer, or an SDK command's
// {"ok", "code"[, "data"]} (with "finish" for a command that finished later). False with the
// reason when there is no such service or command.
bool callByName(const std::string& name, const Json::Value& payload, const MotionIdle& idle,
                Json::Value& reply, std::string& error);

// True when the reply of `name` says the call was refused: a negative "return" (false from
// set_weld_enable), an SDK result or finish that is not ok, or an exception.
bool replyRefused(const std::string& name, const Json::Value& reply);

// JSON text; false with the reason.
bool parseJson(const std::string& text, Json::Value& value, std::string& error);

// A setup file: a JSON array of {"call": NAME, "payload": JSON}. False with the reason.
bool readSetupFile(const std::string& path, std::vector<CallStep>& steps, std::string& error);

}  // namespace lumvara_sim
