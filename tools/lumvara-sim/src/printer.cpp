/*
 * Writes events, replies, diagnostics and summaries to one stream, either as aligned text or as
 * one JSON object per line. The mode is fixed at construction, and each printing method branches
 * on it: JSON output goes through line() and compactJson(), which keeps the line valid UTF-8,
 * while text is streamed directly. Event times are converted by msOf() against m_origin, so
 * setOrigin() has to be called before the events it should apply to.
 */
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

// May be empty: the text form then leaves the translation out, while the JSON form still writes
// the field.
std::string englishText(const Event& event) {
    return tarnel_api::user_log::sim::englishText(event.id, event.key, event.arg);
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `at`, or of the longest start of one that
// cannot be completed (at least 1); `complete` says which.
size_t utf8Sequence(const std::string& text, size_t at, bool& complete) {
    // char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 to FF
        // cannot start a sequence.
        complete = false;
        return 1;
    }
    size_t taken = 1;
    // Text that ends in the middle of a sequence also leaves the loop early and counts as
    // incomplete.
    for (; taken < length && at + taken < text.size(); ++taken) {
        const unsigned char next = byte(taken);
        // Only the second byte has a narrowed range. The surrogate ED A0 80 stops at A0, which is
        // above 9F; A0 and 80 then fail as leads, so it yields three replacements.
        const bool fits = taken == 1 ? next >= low && next <= high : isContinuation(next);
        if (!fits) {
            break;
        }
    }
    complete = taken == length;
    return taken;
}

// `text` with every byte sequence that is not well-formed UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text) {
    static const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        bool complete = false;
        const size_t length = utf8Sequence(text, at, complete);
        if (complete) {
            out.append(text, at, length);
        } else {
            out.append(replacement);
        }
        // length is at least 1, so the loop always moves on.
        at += length;
    }
    return out;
}

}  // namespace

std::string valueText(double value) {
    std::ostringstream text;
    // Ten significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. From 1e10 on the stream
    // switches to exponent form.
    text << std::setprecision(10) << value;
    return text.str();
}

std::string compactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // An empty indentation puts the whole value on one line, which the JSON lines output relies
    // on.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    // Text from programs and clients may hold any bytes; the line must still be UTF-8. Every
    // byte of 0x80 and above is inside a JSON string, so a replacement keeps the JSON whole.
    return validUtf8(Json::writeString(builder, value));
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
    // The headings line up with eventText(): seven columns for the time, two blanks, then a
    // seven-column kind. The board is cut to its file name here, while JSON carries the path as
    // given.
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
        // Json::Value has constructors for its own integer types; a plain long or size_t can be
        // ambiguous between them.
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

// Cuts towards zero, so 12.9 ms prints as 12; a time before the origin comes out as zero or
// negative.
long Printer::msOf(Clock::time_point time) const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time - m_origin).count());
}

void Printer::line(const Json::Value& value) {
    // endl flushes, so a reader on a pipe gets each line as it is printed.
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
        // The braces give text a scope of its own; a jump to the Action label may not cross its
        // initialization.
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
            // The number goes in as it is, without the ten-digit rounding of the text form.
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
