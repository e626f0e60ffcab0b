#include "printer.h"

#include <filesystem>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "tarnel_api/user_log.h"

namespace lumvara_sim {
namespace {

using tarnel_api::io::sim::Kind;

std::string signalText(const Event& event) {
    if (event.ioKind == Kind::Register) {
        return event.signal + "[" + std::to_string(event.index) + "]";
    }
    return event.signal;
}

std::string englishText(const Event& event) {
    return tarnel_api::user_log::sim::englishText(event.id, event.key, event.arg);
}

}  // namespace

std::string valueText(double value) {
    std::ostringstream text;
    text << std::setprecision(10) << value;
    return text.str();
}

std::string compactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string ioKindName(Kind kind) {
    switch (kind) {
        case Kind::AO:
            return "AO";
        case Kind::DO:
            return "DO";
        case Kind::GO:
            return "GO";
        case Kind::AI:
            return "AI";
        case Kind::DI:
            return "DI";
        case Kind::GI:
            return "GI";
        case Kind::Register:
            return "register";
    }
    return "";
}

Printer::Printer(std::ostream& out, bool json) : m_out(out), m_json(json) {}

void Printer::header(const std::string& program, const std::string& dataDir,
                     const std::string& board) {
    if (m_json) {
        Json::Value value(Json::objectValue);
        value["kind"] = "run";
        value["program"] = program;
        value["data"] = dataDir;
        value["board"] = board;
        return line(value);
    }
    m_out << "lumvara-sim: " << program << " (data " << dataDir << ", board "
          << std::filesystem::path(board).filename().string() << ")\n"
          << "     ms  event  detail" << std::endl;
}

void Printer::event(const Event& event) {
    if (m_json) {
        return line(eventJson(event));
    }
    eventText(event);
}

void Printer::reply(const std::string& name, const Json::Value& reply) {
    if (m_json) {
        Json::Value value(Json::objectValue);
        value["kind"] = "call";
        value["name"] = name;
        value["reply"] = reply;
        return line(value);
    }
    m_out << name << " -> " << compactJson(reply) << std::endl;
}

void Printer::diagnostic(const std::string& text) {
    if (m_json) {
        Json::Value value(Json::objectValue);
        value["kind"] = "diagnostic";
        value["text"] = text;
        return line(value);
    }
    m_out << "refused: " << text << std::endl;
}

void Printer::summary(const Summary& summary) {
    if (m_json) {
        Json::Value value(Json::objectValue);
        value["kind"] = "summary";
        value["end"] = summary.end;
        value["ok"] = summary.ok;
        if (!summary.error.empty()) {
            value["error"] = summary.error;
        }
        value["ms"] = static_cast<Json::Int64>(summary.ms);
        value["io_writes"] = static_cast<Json::UInt64>(summary.ioWrites);
        value["steps"] = static_cast<Json::UInt64>(summary.steps);
        value["user_log"] = static_cast<Json::UInt64>(summary.userLogEntries);
        value["virtual_welding"] = summary.virtualWelding;
        return line(value);
    }
    m_out << "-- " << summary.end << " after " << summary.ms << " ms";
    if (!summary.error.empty()) {
        m_out << ": " << summary.error;
    }
    m_out << "\n   " << summary.ioWrites << " IO writes, " << summary.steps << " step changes, "
          << summary.userLogEntries << " user-log entries; virtual welding "
          << (summary.virtualWelding ? "on" : "off") << std::endl;
}

long Printer::msOf(Clock::time_point time) const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time - m_origin).count());
}

void Printer::line(const Json::Value& value) {
    m_out << compactJson(value) << std::endl;
}

void Printer::eventText(const Event& event) {
    m_out << std::setw(7) << msOf(event.time) << "  ";
    switch (event.kind) {
        case Event::Kind::Io:
            m_out << "io     " << signalText(event) << " = " << valueText(event.value);
            break;
        case Event::Kind::Step:
            m_out << "step   " << event.step;
            break;
        case Event::Kind::UserLog: {
            m_out << "log    " << event.id << " " << event.key << " \"" << event.arg << "\"";
            const std::string text = englishText(event);
            if (!text.empty()) {
                m_out << ": " << text;
            }
            break;
        }
        case Event::Kind::Action:
            m_out << "action " << event.action
                  << (event.accepted ? "" : " (refused in this state)");
            break;
    }
    m_out << std::endl;
}

Json::Value Printer::eventJson(const Event& event) const {
    Json::Value value(Json::objectValue);
    value["t"] = static_cast<Json::Int64>(msOf(event.time));
    switch (event.kind) {
        case Event::Kind::Io:
            value["kind"] = "io";
            value["signal"] = event.signal;
            value["type"] = ioKindName(event.ioKind);
            if (event.ioKind == Kind::Register) {
                value["index"] = event.index;
            }
            value["value"] = event.value;
            break;
        case Event::Kind::Step:
            value["kind"] = "step";
            value["step"] = event.step;
            break;
        case Event::Kind::UserLog:
            value["kind"] = "log";
            value["id"] = event.id;
            value["key"] = event.key;
            value["arg"] = event.arg;
            value["text"] = englishText(event);
            break;
        case Event::Kind::Action:
            value["kind"] = "action";
            value["action"] = event.action;
            value["accepted"] = event.accepted;
            break;
    }
    return value;
}

}  // namespace lumvara_sim
