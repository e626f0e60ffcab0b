/*
 * Runs a service or SDK command by name with a JSON payload and judges whether its reply means
 * refusal. A name enters through callByName, which tries the SDK commands first and then splits it
 * into group and service. An SDK command that answers with a positive code is waited for until it
 * finishes or the robot has stood still long enough. The reply can then go to replyRefused, which
 * knows the shapes callByName leaves behind. Setup files are read into lists of such calls.
 */
#include "calls.h"

#include <algorithm>
#include <chrono>

#include "kc/file_text.h"
#include "kx/sdk.h"
#include "tarnel_api/service.h"

namespace lumvara_sim {
namespace {

namespace sdk = kx::sdk::sim;
namespace service = tarnel_api::service::sim;

// How long a command that went on is given once the robot stands still.
constexpr auto FINISH_GRACE = std::chrono::seconds(1);

// The leading dot ties the match to the whole service name: "g.set_weld_enable" matches,
// "g.reset_weld_enable" does not.
constexpr char MAIN_SWITCH[] = ".set_weld_enable";

bool endsWith(const std::string& text, const std::string& end) {
    // The size test has to come first, because the unsigned subtraction would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isSdkCommand(const std::string& name) {
    const std::vector<std::string> commands = sdk::commands();
    return std::find(commands.begin(), commands.end(), name) != commands.end();
}

std::string knownNames() {
    std::string names;
    for (const auto& [group, name] : service::services()) {
        names += "\n  " + group + "." + name;
    }
    for (const std::string& name : sdk::commands()) {
        names += "\n  " + name;
    }
    return names;
}

// A positive code: the command answered and goes on (a weld move along a path).
void waitForFinish(const kemra::CommandObject& command, const MotionIdle& idle,
                   Json::Value& reply) {
    // The value max() stands for "not idle". A poll that finds the robot moving restores it, so
    // pauses do not add up: 0.6 s idle, a move and 0.6 s idle keep waiting, while one unbroken
    // stretch over 1 s gives up.
    auto idleSince = std::chrono::steady_clock::time_point::max();
    while (!command.waitFinished(std::chrono::milliseconds(20))) {
        const auto now = std::chrono::steady_clock::now();
        if (!idle()) {
            idleSince = std::chrono::steady_clock::time_point::max();
        } else if (idleSince == std::chrono::steady_clock::time_point::max()) {
            idleSince = now;
        } else if (now - idleSince > FINISH_GRACE) {
            // Giving up leaves the reply without "finish", so replyRefused goes by "ok" alone.
            return;
        }
    }
    const auto finish = command.finished();
    Json::Value value = sdk::toJson(finish->result);
    value["flag"] = finish->flag;
    reply["finish"] = value;
}

Json::Value callSdk(const std::string& name, const Json::Value& payload, const MotionIdle& idle) {
    const sdk::Call call = sdk::call(name, payload);
    Json::Value reply = sdk::toJson(call.result);
    if (call.command && call.result.ok() && call.result.code() > 0) {
        waitForFinish(*call.command, idle, reply);
    }
    return reply;
}

bool negative(const Json::Value& code) {
    if (code.isNumeric()) {
        return code.asDouble() < 0;
    }
    if (code.isString()) {
        return code.asString().rfind('-', 0) == 0;
    }
    return false;
}

}  // namespace

bool callByName(const std::string& name, const Json::Value& payload, const MotionIdle& idle,
                Json::Value& reply, std::string& error) {
    try {
        if (isSdkCommand(name)) {
            reply = callSdk(name, payload, idle);
            return true;
        }
        const size_t dot = name.find('.');
        Json::Value request(Json::objectValue);
        if (dot != std::string::npos) {
            // The split is at the first dot, and the payload travels under the service's name:
            // "g.s" with payload 5 sends {"s": 5}.
            request[name.substr(dot + 1)] = payload;
            if (service::call(name.substr(0, dot), name.substr(dot + 1), request, reply)) {
                return true;
            }
        }
    } catch (const std::exception& e) {
        // The handler's fault; the caller sees it as a refusal.
        reply = Json::Value(Json::objectValue);
        reply["exception"] = e.what();
        return true;
    }
    error = "no service or SDK command named \"" + name + "\"; known:" + knownNames();
    return false;
}

bool replyRefused(const std::string& name, const Json::Value& reply) {
    if (!reply.isObject()) {
        return false;
    }
    if (reply.isMember("exception")) {
        return true;
    }
    if (reply.isMember("ok")) {
        const Json::Value& finish = reply["finish"];
        // A missing "finish" reads as null and does not count, while {"ok": true, "finish": {"ok":
        // false}} is a refusal.
        return !reply["ok"].asBool() || (finish.isObject() && !finish["ok"].asBool());
    }
    const Json::Value& code = reply["return"];
    // The main switch answers whether it is on; other flags are values, not answers.
    if (code.isBool()) {
        return endsWith(name, MAIN_SWITCH) && !code.asBool();
    }
    // Both -2 and "-2" are refusals; a reply without "return" gives null here and passes.
    return negative(code);
}

bool parseJson(const std::string& text, Json::Value& value, std::string& error) {
    if (!kc::parseJsonText(text, value, error)) {
        error = "not valid JSON: " + error;
        return false;
    }
    return true;
}

bool readSetupFile(const std::string& path, std::vector<CallStep>& steps, std::string& error) {
    std::string text;
    // Cleared so that text left from an earlier call is not appended as the reason below.
    error.clear();
    if (kc::readFileText(path, text, error) != kc::FileRead::Read) {
        error = path + ": cannot read the setup file" + (error.empty() ? "" : ": " + error);
        return false;
    }
    Json::Value document;
    if (!parseJson(text, document, error)) {
        error = path + ": " + error;
        return false;
    }
    if (!document.isArray()) {
        error = path + ": a setup file is a JSON array of {\"call\": NAME, \"payload\": JSON}";
        return false;
    }
    steps.clear();
    for (Json::ArrayIndex i = 0; i < document.size(); ++i) {
        const Json::Value& step = document[i];
        // The object test guards the key lookups after it. A missing "payload" is allowed and
        // becomes null.
        if (!step.isObject() || !step["call"].isString() || step["call"].asString().empty()) {
            error = path + ": step " + std::to_string(i + 1) + " has no \"call\" name";
            return false;
        }
        steps.push_back({step["call"].asString(), step["payload"]});
    }
    return true;
}

}  // namespace lumvara_sim
