/*
 * Compares a JSON payload with a model, the JSON that a default value type serializes to, so names
 * and types follow the serializers and are not listed here. Each entry point picks its model and
 * hands it to membersLike, which walks the model's members; members that the model does not name
 * are not looked at. The first mismatch is logged and ends the check. The models are built on
 * first use and then shared read-only.
 */
#include "module/weld_payload_shapes.h"

#include <string>

#include "g3log/g3log.h"
#include "module/lumvex_data_def.h"

namespace laserweld::shapes {
namespace {

// Sets are looked up as LsData1 to LsData30; other names in the table are not looked at here.
constexpr int LS_DATA_COUNT = 30;

void refuseMember(const std::string& where, const std::string& member, const char* why) {
    LOG(WARN) << "LaserWeldDataModule " << where << " " << member << " refused: " << why;
}

// Integers and reals are one kind, so a 5 passes where the model holds 0.0. A flag is a kind of
// its own, so true does not pass for a number.
enum class Kind { Number, Flag, Text, List, Record, Other };

Kind kindOf(const Json::Value& v) {
    switch (v.type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return Kind::Number;
        case Json::booleanValue:
            return Kind::Flag;
        case Json::stringValue:
            return Kind::Text;
        case Json::arrayValue:
            return Kind::List;
        case Json::objectValue:
            return Kind::Record;
        default:
            return Kind::Other;
    }
}

// RFC 3629: no overlong form, no surrogate, nothing above U+10FFFF. The reader hands a string's
// bytes on as they came, and writes an escaped lone low surrogate as that surrogate's bytes.
bool wellFormedUtf8(const char* text, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    while (p < stop) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;  // the range of the first continuation byte
        // C0 and C1 could only start overlong forms, so they fall to the refusal below, as do
        // stray continuation bytes (80 to BF) and F5 upward.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // E0 80 to E0 9F would encode values below U+0800, which fit in two bytes; ED A0 would
            // begin the surrogates at U+D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            // F0 90 begins at U+10000, the first value that needs four bytes, and F4 8F ends at
            // U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off by the end of the text is refused
        // before its missing bytes are read: after E2 82, one byte is left where two are needed.
        if (stop - p < more || *p < low || *p > high)
            return false;
        for (int i = 1; i < more; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += more;
    }
    return true;
}

// Uses the begin and end pointers, not a terminated string, so bytes after an embedded NUL are
// checked too. A value that is not a string passes.
bool textIsUtf8(const Json::Value& text) {
    const char* begin = nullptr;
    const char* end = nullptr;
    return !text.getString(&begin, &end) || wellFormedUtf8(begin, end);
}

bool nonEmptyObject(const kemra::JsonRef& payload, const std::string& where) {
    // An empty object is refused here because, with `whole` false, the member loop would find
    // nothing to object to.
    if (!payload.isObject() || payload.size() == 0) {
        refuseMember(where, "payload", "not an object with members");
        return false;
    }
    return true;
}

// `model` is what the value type writes: its members name the members to look at and their
// JSON types.
bool membersLike(const kemra::JsonRef& payload, const Json::Value& model, bool whole,
                 const std::string& where) {
    if (!nonEmptyObject(payload, where))
        return false;
    for (const std::string& key : model.getMemberNames()) {
        if (!payload.has(key)) {
            // Only absence is forgiven in a partial payload; a member that is present but null is
            // still refused below.
            if (!whole)
                continue;
            refuseMember(where, key, "missing");
            return false;
        }
        const Json::Value& member = payload.at(key).value();
        if (member.isNull()) {
            refuseMember(where, key, "null");
            return false;
        }
        if (kindOf(member) != kindOf(model[key])) {
            refuseMember(where, key, "of the wrong type");
            return false;
        }
        if (member.isString() && !textIsUtf8(member)) {
            refuseMember(where, key, "not UTF-8");
            return false;
        }
    }
    return true;
}

const Json::Value& settingsModel() {
    static const Json::Value model = LaserWeldSettingConfig().serialize();
    return model;
}

const Json::Value& ioModel() {
    static const Json::Value model = LaserWeldIOConfig().serialize();
    return model;
}

const Json::Value& processSetModel() {
    // The model is cut out of a serialized table with one default set, so it has the form a set
    // takes inside its table.
    static const Json::Value model = [] {
        LaserWeldParameters sets;
        sets.ls_data["LsData1"] = LsData();
        return sets.serialize()["LsData1"];
    }();
    return model;
}

const Json::Value& matchTableModel() {
    static const Json::Value model = LaserWeldParamMatch::serializePatchParamData(PowerData());
    return model;
}

}  // namespace

bool settingsWhole(const kemra::JsonRef& settings) {
    return membersLike(settings, settingsModel(), true, "weld_setting_config");
}

bool ioConfigWhole(const kemra::JsonRef& io) {
    return membersLike(io, ioModel(), true, "weld_io_config");
}

bool processSetsWellTyped(const kemra::JsonRef& sets, bool whole) {
    if (!nonEmptyObject(sets, "weld_param_config"))
        return false;
    for (int n = 1; n <= LS_DATA_COUNT; ++n) {
        const std::string name = "LsData" + std::to_string(n);
        // The set's name goes along as `where`, so the log tells which set held the refused
        // member.
        if (sets.has(name) && !membersLike(sets.at(name), processSetModel(), whole, name))
            return false;
    }
    return true;
}

bool matchTablesWhole(const kemra::JsonRef& tables) {
    if (!nonEmptyObject(tables, "weld_param_match"))
        return false;
    // Table names are free, unlike the numbered process sets, so they come from the payload
    // itself. Each is checked before it is used in a log line.
    for (const std::string& name : tables.objectKeys()) {
        if (!wellFormedUtf8(name.data(), name.data() + name.size())) {
            refuseMember("weld_param_match", "table name", "not UTF-8");
            return false;
        }
        if (!membersLike(tables.at(name), matchTableModel(), true, name))
            return false;
    }
    return true;
}

}  // namespace laserweld::shapes
