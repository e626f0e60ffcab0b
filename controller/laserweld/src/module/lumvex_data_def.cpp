/*
 * Converts the laser-weld settings, IO assignment, process data sets, curves, speed-matching
 * tables and monitor values to JSON and back. Much of the work is driven by tables that pair a
 * JSON key with a member pointer, and the writer and the reader of a type walk the same table.
 * Inside a read a wrong structure throws through fail(), which the deserializers turn into false,
 * while the four curve update methods let the exception out. Integers pass through readInt, which
 * limits them to the int range. Process data sets and matching tables are read into a fresh value
 * before they are stored by name.
 */
#include "module/lumvex_data_def.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "g3log/g3log.h"
#include "tarnel_api/user_log.h"

namespace laserweld {
namespace {

constexpr int USER_LOG_WIRE_FEEDER_UNSUPPORTED = 1002302;
// Highest set number looked for: mergeSets asks for the keys "LsData1" to "LsData30" and passes
// over anything else in the table.
constexpr int LS_DATA_COUNT = 30;
constexpr int JOB_NUMBER_MAX = 99;

// Json::LogicError is also what jsoncpp throws on a type mismatch, so structure errors and
// conversion errors leave a read the same way.
[[noreturn]] void fail(const std::string& what) {
    throw Json::LogicError(what);
}

void requireObject(const kemra::JsonRef& in, const char* what) {
    if (!in.isObject())
        fail(std::string(what) + " is not an object");
}

void requireArray(const kemra::JsonRef& in, const char* what) {
    if (!in.isArray())
        fail(std::string(what) + " is not an array");
}

// An absent or null list reads as an empty one; anything else must be an array.
void requireArrayOrNull(const kemra::JsonRef& in, const char* what) {
    if (!in.isNull())
        requireArray(in, what);
}

// The NaN test comes first because NaN fails both comparisons and would reach the cast, which is
// undefined for it and for values beyond int. In range the cast cuts towards zero: 2.9 gives 2 and
// -2.9 gives -2, while 3e9 gives INT_MAX.
int saturate(double value, int fallback) {
    if (std::isnan(value))
        return fallback;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// Numbers saturate at the int range (NaN gives the fallback) instead of failing the read;
// other types convert as the runtime's reader does (absent or null: the fallback).
int readInt(const kemra::JsonRef& in, int fallback = 0) {
    if (in.isNull())
        return fallback;
    const Json::Value& v = in.value();
    switch (v.type()) {
        case Json::intValue:
            // The clamp works on the wide type and the cast comes last; casting first would turn
            // 3000000000 into a negative number before the limits could act.
            return static_cast<int>(
                std::clamp<Json::LargestInt>(v.asLargestInt(), INT_MIN, INT_MAX));
        case Json::uintValue:
            return static_cast<int>(std::min<Json::LargestUInt>(v.asLargestUInt(), INT_MAX));
        case Json::realValue:
            return saturate(v.asDouble(), fallback);
        default:
            return in.toInt(fallback);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LaserWeldSettingConfig

namespace {

// Pairs a JSON key with the member it fills, so that serialize and deserialize share the two
// tables below. A new int setting takes one row; the table it goes into decides whether it is
// still assigned when the wire-feeder check refuses.
struct SettingInt {
    const char* key;
    int LaserWeldSettingConfig::*member;
};

using Cfg = LaserWeldSettingConfig;

// Read before the wire-feeder check.
constexpr SettingInt DEVICE_INTS[] = {
    {"laser_comm_type", &Cfg::laser_comm_type},
    {"laser_power", &Cfg::laser_power},
    {"feedback_delay", &Cfg::feedback_delay},
    {"pre_gas_time", &Cfg::pre_gas_time},
    {"delay_off_time", &Cfg::delay_off_time},
    {"detection_delay", &Cfg::detection_delay},
    {"manual_gas_time", &Cfg::manual_gas_time},
    {"retraction_distance", &Cfg::retraction_distance},
    {"retraction_speed", &Cfg::retraction_speed},
    {"detection_time", &Cfg::detection_time},
};

// Read only after the wire-feeder check passed.
constexpr SettingInt WIRE_INTS[] = {
    {"wire_feeder_comm_type", &Cfg::wire_feeder_comm_type},
    {"max_feed_speed", &Cfg::max_feed_speed},
    {"manual_feed_speed", &Cfg::manual_feed_speed},
    {"manual_retract_speed", &Cfg::manual_retract_speed},
    {"wire_feedback_detection", &Cfg::wire_feedback_detection},
};

// Only IO-driven wire feeders have a driver; the others are refused with a user-log entry.
bool wireFeederSupported(int commType) {
    using tarnel_api::user_log::ReportUserLogAPI;
    switch (commType) {
        case LASER_COMM_TYPE_ANALOG:
            return true;
        case 1:
            ReportUserLogAPI(USER_LOG_WIRE_FEEDER_UNSUPPORTED, "1002302.Unsupported.CommType.1",
                             "");
            return false;
        case 2:
            ReportUserLogAPI(USER_LOG_WIRE_FEEDER_UNSUPPORTED, "1002302.Unsupported.CommType.2",
                             "");
            return false;
        default:
            ReportUserLogAPI(USER_LOG_WIRE_FEEDER_UNSUPPORTED, "1002302.Unsupported.CommType",
                             "other");
            return false;
    }
}

}  // namespace

Json::Value LaserWeldSettingConfig::serialize() const {
    LOG(INFO) << "LaserWeldDataModule serialize";
    Json::Value v(Json::objectValue);
    v["laser_main_enable"] = laser_main_enable;
    for (const SettingInt& field : DEVICE_INTS)
        v[field.key] = this->*field.member;
    for (const SettingInt& field : WIRE_INTS)
        v[field.key] = this->*field.member;
    v["feeder_enable"] = feeder_enable;
    v["laser_check_out_time"] = laser_check_out_time;
    return v;
}

// A missing number becomes 0 and a missing flag false, in place of the value held before. A false
// return can leave the object half changed: after a refused wire feeder the main switch and the
// device values are already new, while the wire values, feeder_enable and laser_check_out_time are
// the old ones. A caller that needs the old state has to read into a separate object.
bool LaserWeldSettingConfig::deserialize(const kemra::JsonRef& in) {
    LOG(INFO) << "LaserWeldDataModule deserialize";
    try {
        requireObject(in, "weld settings");
        laser_main_enable = in.at("laser_main_enable").toBool(false);
        for (const SettingInt& field : DEVICE_INTS)
            this->*field.member = readInt(in.at(field.key));
        if (in.at("feeder_enable").toBool(false) &&
            !wireFeederSupported(readInt(in.at("wire_feeder_comm_type")))) {
            return false;
        }
        for (const SettingInt& field : WIRE_INTS)
            this->*field.member = readInt(in.at(field.key));
        feeder_enable = in.at("feeder_enable").toBool(false);
        laser_check_out_time = readInt(in.at("laser_check_out_time"));
        return true;
    } catch (...) {
        LOG(INFO) << "LaserWeldDataModule deserialize error";
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// LaserWeldIOConfig

namespace {

enum class ChannelLayout {
    TypePortBiasEnabled,
    TypeEnabledPortBias,
    Job,  // flag and port only when present, then type and bias
};

}  // namespace

struct LaserWeldIOConfig::Channel {
    // The name is also the stem of the JSON keys: "power" gives power_type, power_port and
    // power_bias. LW_CHANNEL takes it from the member names, so renaming a member there changes
    // the key under which a stored assignment is found.
    const char* name;
    int LaserWeldIOConfig::*type;
    std::string LaserWeldIOConfig::*port;
    int LaserWeldIOConfig::*bias;
    bool LaserWeldIOConfig::*enabled;  // null: the channel is always used
    // Kept apart from the name because one channel breaks the pattern: the flag of
    // adhesion_detection_en goes by "adhesion_detection_enabled", not by the name plus "_enabled".
    // Null goes with a null `enabled`.
    const char* enabledKey;
    bool typeAlways;  // analogue-valued channels read their type even when absent
    ChannelLayout readLayout;
    bool writeEnabledSecond;
};

// clang-format off
#define LW_CHANNEL(ch, typeAlways, read, writeEnabledSecond)                                  \
    {#ch, &LaserWeldIOConfig::ch##_type, &LaserWeldIOConfig::ch##_port,                       \
     &LaserWeldIOConfig::ch##_bias, &LaserWeldIOConfig::ch##_enabled, #ch "_enabled",         \
     typeAlways, ChannelLayout::read, writeEnabledSecond}
// clang-format on

// In the order of reading and writing.
const LaserWeldIOConfig::Channel LaserWeldIOConfig::kChannels[] = {
    {"laser_enable", &LaserWeldIOConfig::laser_enable_type, &LaserWeldIOConfig::laser_enable_port,
     &LaserWeldIOConfig::laser_enable_bias, nullptr, nullptr, false,
     ChannelLayout::TypePortBiasEnabled, false},
    LW_CHANNEL(power, true, TypePortBiasEnabled, false),
    LW_CHANNEL(frequency, true, TypePortBiasEnabled, false),
    LW_CHANNEL(duty_cycle, true, TypePortBiasEnabled, false),
    LW_CHANNEL(red_light, false, TypePortBiasEnabled, false),
    {"gas_protect", &LaserWeldIOConfig::gas_protect_type, &LaserWeldIOConfig::gas_protect_port,
     &LaserWeldIOConfig::gas_protect_bias, nullptr, nullptr, false,
     ChannelLayout::TypePortBiasEnabled, false},
    LW_CHANNEL(wire_speed, true, TypePortBiasEnabled, false),
    LW_CHANNEL(wire_feed, false, TypePortBiasEnabled, false),
    LW_CHANNEL(retract_direction, false, TypePortBiasEnabled, false),
    LW_CHANNEL(manual_wire_feed, false, TypePortBiasEnabled, false),
    LW_CHANNEL(manual_retract, false, TypePortBiasEnabled, false),
    LW_CHANNEL(power_feedback, true, TypePortBiasEnabled, false),
    LW_CHANNEL(light_feedback, false, TypePortBiasEnabled, false),
    LW_CHANNEL(laser_alarm, false, TypePortBiasEnabled, false),
    LW_CHANNEL(shield_gas_feedback, false, TypePortBiasEnabled, false),
    LW_CHANNEL(wire_speed_feedback, true, TypePortBiasEnabled, false),
    LW_CHANNEL(wire_feed_feedback, false, TypePortBiasEnabled, false),
    LW_CHANNEL(wire_feeder_alarm, false, TypeEnabledPortBias, false),
    {"adhesion_detection_en", &LaserWeldIOConfig::adhesion_detection_en_type,
     &LaserWeldIOConfig::adhesion_detection_en_port, &LaserWeldIOConfig::adhesion_detection_en_bias,
     &LaserWeldIOConfig::adhesion_detection_en_enabled, "adhesion_detection_enabled", false,
     ChannelLayout::TypeEnabledPortBias, false},
    LW_CHANNEL(descent_signal, false, TypeEnabledPortBias, false),
    LW_CHANNEL(swing_job, false, Job, false),
    LW_CHANNEL(process_job, false, Job, false),
    LW_CHANNEL(adhesion_detection_feedback, false, TypeEnabledPortBias, true),
    LW_CHANNEL(external_alarm, false, TypeEnabledPortBias, true),
};

#undef LW_CHANNEL

Json::Value LaserWeldIOConfig::serialize() const {
    Json::Value v(Json::objectValue);
    for (const Channel& c : kChannels) {
        const std::string name = c.name;
        v[name + "_type"] = this->*c.type;
        if (c.enabled && c.writeEnabledSecond)
            v[c.enabledKey] = this->*c.enabled;
        v[name + "_port"] = this->*c.port;
        v[name + "_bias"] = this->*c.bias;
        if (c.enabled && !c.writeEnabledSecond)
            v[c.enabledKey] = this->*c.enabled;
    }
    return v;
}

bool LaserWeldIOConfig::deserialize(const kemra::JsonRef& in) {
    try {
        requireObject(in, "weld IO configuration");
        for (const Channel& c : kChannels)
            readChannel(in, c);
        // Has to follow the loop, as whether a bias counts depends on the type read with it. A
        // throw in the loop skips this step and returns false, with the channels read so far
        // already changed.
        normaliseBiases();
        return true;
    } catch (...) {
        return false;
    }
}

void LaserWeldIOConfig::readChannel(const kemra::JsonRef& in, const Channel& c) {
    const std::string name = c.name;
    const auto readType = [&] {
        if (c.typeAlways) {
            this->*c.type = readInt(in.at(name + "_type"));
        } else {
            // An absent type keeps the member's value here, so in a freshly made object the class
            // default stays; the branch above turns an absent type into 0.
            readIntIfPresent(in, (name + "_type").c_str(), this->*c.type);
        }
    };
    const auto readPort = [&] { this->*c.port = in.at(name + "_port").toString(""); };
    const auto readBias = [&] { readIntOrZero(in, (name + "_bias").c_str(), this->*c.bias); };
    const auto readEnabled = [&] {
        if (c.enabled)
            this->*c.enabled = in.at(c.enabledKey).toBool(false);
    };

    switch (c.readLayout) {
        case ChannelLayout::TypePortBiasEnabled:
            readType();
            readPort();
            readBias();
            readEnabled();
            break;
        case ChannelLayout::TypeEnabledPortBias:
            readType();
            readEnabled();
            readPort();
            readBias();
            break;
        case ChannelLayout::Job:
            // For the two job channels an absent port keeps its present value, where the other
            // layouts would set it to "". Type and bias follow the common rules, so an absent bias
            // still becomes 0.
            if (in.has(c.enabledKey))
                readEnabled();
            if (in.has(name + "_port"))
                readPort();
            readType();
            readBias();
            break;
    }
}

// A bias is an index into a register and has no meaning for other types: type 1 with bias 7 ends
// with 0, type 2 with bias 7 keeps 7, and type 2 with bias -3 ends with 0. The main-switch check
// for outputs sharing a register builds its key from the bias left here.
void LaserWeldIOConfig::normaliseBiases() {
    for (const Channel& c : kChannels) {
        if (this->*c.type != 2 || this->*c.bias < 0)
            this->*c.bias = 0;
    }
}

void LaserWeldIOConfig::readIntIfPresent(const kemra::JsonRef& in, const char* key, int& member) {
    if (in.has(key))
        member = readInt(in.at(key));
}

void LaserWeldIOConfig::readIntOrZero(const kemra::JsonRef& in, const char* key, int& member) {
    member = in.has(key) ? readInt(in.at(key)) : 0;
}

// ---------------------------------------------------------------------------------------------
// Process data sets

namespace {

enum class ParamRead {
    // An absent key sets the member to 0 or false. The guarded kinds below leave it as it is, so
    // the default from LsParam survives when the input lacks the key.
    Plain,
    DelayStart,  // guarded, with the older key "extension_delay" as fallback
    OffMode,     // guarded, any non-zero value is 1
    WorkMode,    // guarded, only 1 is 1
    Job,         // guarded, clamped to 0..99 afterwards
};

struct ParamField {
    const char* key;
    int LsParam::*number;  // exactly one of number and flag is set
    bool LsParam::*flag;
    ParamRead read;
};

// The member name doubles as the JSON key through #name, so renaming a member of LsParam also
// changes the key in stored sets and requests.
#define LW_INT(name, read) \
    { #name, &LsParam::name, nullptr, ParamRead::read }
// Flags use Plain because that is the one branch in readParamField that looks at `flag`; the
// guarded branches go through `number`, which is null in such a row.
#define LW_BOOL(name) \
    { #name, nullptr, &LsParam::name, ParamRead::Plain }

constexpr ParamField PARAM_FIELDS[] = {
    LW_INT(laser_power_start, Plain),
    LW_INT(frequency_start, Plain),
    LW_INT(duty_cycle_start, Plain),
    LW_INT(ramp_mode_start, Plain),
    LW_INT(ramp_value_start, Plain),
    LW_INT(delay_time_start, DelayStart),
    LW_INT(welding_speed, Plain),
    LW_INT(laser_power_weld, Plain),
    LW_INT(frequency_weld, Plain),
    LW_INT(duty_cycle_weld, Plain),
    LW_INT(laser_power_end, Plain),
    LW_INT(frequency_end, Plain),
    LW_INT(duty_cycle_end, Plain),
    LW_INT(ramp_mode_end, Plain),
    LW_INT(ramp_value_end, Plain),
    LW_INT(delay_time_end, Plain),
    LW_INT(laser_off_mode, OffMode),
    LW_BOOL(wire_feed_enable_start),
    LW_INT(feeding_speed_start, Plain),
    LW_INT(wire_mode_start, Plain),
    LW_INT(wire_feed_time_start, Plain),
    LW_INT(feeding_speed_run, Plain),
    LW_BOOL(wire_feed_enable_end),
    LW_INT(wire_speed_end, Plain),
    LW_INT(wire_mode_end, Plain),
    LW_INT(wire_feed_time_end, Plain),
    LW_BOOL(wire_stick_enable_end),
    LW_BOOL(wire_retraction_end),
    LW_INT(wire_retract_end, Plain),
    LW_INT(wire_retract_time_end, Plain),
    LW_BOOL(wire_fill_com_end),
    LW_INT(fill_delay_time_end, Plain),
    LW_INT(fill_wire_speed_end, Plain),
    LW_INT(fill_wire_time_end, Plain),
    LW_INT(work_mode, WorkMode),
    LW_INT(swing_job, Job),
    LW_INT(process_job, Job),
};

#undef LW_INT
#undef LW_BOOL

void readParamField(const kemra::JsonRef& in, const ParamField& f, LsParam& p) {
    switch (f.read) {
        case ParamRead::Plain:
            if (f.number) {
                p.*f.number = readInt(in.at(f.key));
            } else {
                p.*f.flag = in.at(f.key).toBool(false);
            }
            break;
        // The current key wins when both are present, and with neither the value stays. Writing
        // uses the current key, so a set that came with "extension_delay" is written back under
        // "delay_time_start".
        case ParamRead::DelayStart:
            if (in.has(f.key)) {
                p.*f.number = readInt(in.at(f.key));
            } else if (in.has("extension_delay")) {
                p.*f.number = readInt(in.at("extension_delay"));
            }
            break;
        // Both 5 and -1 become 1 here, whereas WorkMode below turns them into 0.
        case ParamRead::OffMode:
            if (in.has(f.key))
                p.*f.number = readInt(in.at(f.key)) != 0 ? 1 : 0;
            break;
        case ParamRead::WorkMode:
            if (in.has(f.key))
                p.*f.number = readInt(in.at(f.key)) == 1 ? 1 : 0;
            break;
        case ParamRead::Job:
            if (in.has(f.key))
                p.*f.number = readInt(in.at(f.key));
            break;
    }
}

void clampJob(int& job) {
    if (job > JOB_NUMBER_MAX)
        job = JOB_NUMBER_MAX;
    if (job < 0)
        job = 0;
}

}  // namespace

Json::Value serializeLsParam(const LsParam& param) {
    Json::Value v(Json::objectValue);
    for (const ParamField& f : PARAM_FIELDS) {
        // Both sides are wrapped in Json::Value because a bare int-or-bool conditional has type
        // int, which would write the flags as 0 and 1 instead of false and true.
        v[f.key] = f.number ? Json::Value(param.*f.number) : Json::Value(param.*f.flag);
    }
    return v;
}

Json::Value serializeLsData(const LsData& data) {
    Json::Value v = serializeLsParam(data.params);
    v["LsDataID"] = data.LsDataID;
    v["Tips"] = data.Tips;
    return v;
}

bool deserializeLsParam(const kemra::JsonRef& in, LsParam& param) {
    try {
        requireObject(in, "process data set");
        for (const ParamField& f : PARAM_FIELDS)
            readParamField(in, f, param);
        // Runs for absent keys as well, so a job number the object already held is brought into
        // range too: 150 becomes 99 and -4 becomes 0.
        clampJob(param.swing_job);
        clampJob(param.process_job);
        return true;
    } catch (...) {
        return false;
    }
}

// The parameters come last through deserializeLsParam, which has its own catch. On false `data`
// may hold a mix of old and new values, which is why mergeSets passes in a fresh one.
bool deserializeLsData(const kemra::JsonRef& in, LsData& data) {
    try {
        requireObject(in, "process data set");
        data.LsDataID = in.at("LsDataID").toString("");
        data.Tips = in.at("Tips").toString("");
    } catch (...) {
        return false;
    }
    return deserializeLsParam(in, data.params);
}

Json::Value LaserWeldParameters::serialize() const {
    LOG(INFO) << "LaserWeldParameters serialize";
    // Starts as null and becomes an object with the first set, so an empty table is written as
    // null. mergeSets takes null as a table without sets, so this reads back without an error.
    Json::Value v;
    for (const auto& [name, data] : ls_data)
        v[name] = serializeLsData(data);
    LOG(INFO) << "LaserWeldParameters serialize params == " << kemra::JsonRef(v);
    return v;
}

bool LaserWeldParameters::deserialize(const kemra::JsonRef& in) {
    LOG(INFO) << "LaserWeldParameters deserialize";
    return mergeSets(in);
}

bool LaserWeldParameters::fromCommand(const kemra::JsonRef& in) {
    try {
        return mergeSets(in.at("set_weld_param_list_config"));
    } catch (...) {
        return false;
    }
}

// A set is stored only when it was read whole, so a bad set never replaces a good one.
bool LaserWeldParameters::mergeSets(const kemra::JsonRef& table) {
    try {
        if (!table.isNull())
            requireObject(table, "process data table");
        bool allRead = true;
        for (int n = 1; n <= LS_DATA_COUNT; ++n) {
            const std::string key = "LsData" + std::to_string(n);
            if (!table.has(key))
                continue;
            // A new value for each set keeps the guarded fields from inheriting anything: a set
            // sent without work_mode gets the LsParam default, not the mode stored earlier under
            // that key.
            LsData fresh;
            if (deserializeLsData(table.at(key), fresh)) {
                ls_data.insert_or_assign(key, std::move(fresh));
            } else {
                // The loop goes on, so with LsData2 unreadable LsData1 and LsData3 are still
                // stored while the call returns false. Sets the input does not name stay as they
                // were.
                allRead = false;
            }
        }
        return allRead;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// LaserWeldCurve

namespace {

using Points = LaserWeldCurve::Points;

// Describes one curve by its JSON keys and its two members, so one reader and one writer serve all
// four. The count is stored beside the points and need not equal their number.
struct CurveKind {
    const char* command;  // the member of an update payload (the service name)
    const char* countKey;
    const char* pointsKey;
    int LaserWeldCurve::*count;
    Points LaserWeldCurve::*points;
    bool logPoints;
};

constexpr CurveKind POWER_CURVE{"set_weld_curve_power_config",
                                "laser_power_node",
                                "power_nodes_data",
                                &LaserWeldCurve::laser_power_node,
                                &LaserWeldCurve::power_nodes_data,
                                true};
constexpr CurveKind FEED_CURVE{"set_weld_curve_feed_config",
                               "laser_feed_node",
                               "feed_nodes_data",
                               &LaserWeldCurve::laser_feed_node,
                               &LaserWeldCurve::feed_nodes_data,
                               false};
constexpr CurveKind DUTYCYCLE_CURVE{"set_weld_curve_dutycycle_config",
                                    "laser_dutycycle_node",
                                    "dutycycle_nodes_data",
                                    &LaserWeldCurve::laser_dutycycle_node,
                                    &LaserWeldCurve::dutycycle_nodes_data,
                                    false};
constexpr CurveKind FREQUENCY_CURVE{"set_weld_curve_frequency_config",
                                    "laser_frequency_node",
                                    "frequency_nodes_data",
                                    &LaserWeldCurve::laser_frequency_node,
                                    &LaserWeldCurve::frequency_nodes_data,
                                    false};
// The curves that serialize and deserialize walk; a new curve has to be entered here to be written
// and read back. The update methods name their kind directly and do not use this list.
constexpr const CurveKind* CURVES[] = {&POWER_CURVE, &FEED_CURVE, &DUTYCYCLE_CURVE,
                                       &FREQUENCY_CURVE};

// One [x, y] point. A NaN x cannot be ordered and is refused.
std::pair<double, int> readPoint(const kemra::JsonRef& element) {
    requireArray(element, "curve point");
    const double x = element.at(0).toDouble(0.0);
    // The points are keyed by x, and NaN compares false with everything, which breaks the ordering
    // the map relies on. A NaN y is let through, as readInt turns it into 0.
    if (std::isnan(x))
        fail("curve point x is NaN");
    return {x, readInt(element.at(1))};
}

// At most `limit` points, never past the array's end; a later equal x replaces an earlier one.
Points readPoints(const kemra::JsonRef& array, int limit, const char* logPrefix) {
    requireArrayOrNull(array, "curve points");
    Points points;
    // With limit 5 and three elements three points are read; with limit 2 it is the first two in
    // array order. Equal x values share one place in the map, so the result can hold fewer than n.
    const int n = std::min(limit, array.arraySize());
    for (int i = 0; i < n; ++i) {
        const auto [x, y] = readPoint(array.at(i));
        if (logPrefix) {
            LOG(INFO) << logPrefix << " point.first " << x;
            LOG(INFO) << logPrefix << " point.second " << y;
        }
        points.insert_or_assign(x, y);
    }
    return points;
}

// The first `count` points in ascending x; never more than the curve holds.
Json::Value writePoints(const Points& points, int count, bool log) {
    Json::Value array(Json::arrayValue);
    if (count < 1)
        return array;
    // The count cuts from the high end: three points with count 2 give the two with the lowest x,
    // and with count 5 all three.
    for (auto it = points.begin(); it != points.end() && static_cast<int>(array.size()) < count;
         ++it) {
        if (log) {
            LOG(INFO) << "LaserWeldCurve serialize point.first " << it->first;
            LOG(INFO) << "LaserWeldCurve serialize point.second " << it->second;
        }
        Json::Value point(Json::arrayValue);
        point.append(it->first);
        point.append(it->second);
        array.append(std::move(point));
    }
    return array;
}

// Reads the whole update before touching the curve, so a failure leaves it as it was.
void updateCurve(LaserWeldCurve& curve, const kemra::JsonRef& in, const CurveKind& kind,
                 const char* logPrefix) {
    const kemra::JsonRef command = in.at(kind.command);
    requireObject(command, kind.command);
    const int count = readInt(command.at(kind.countKey));
    // With a count below 1 the points member is not read at all, so a request can clear a curve
    // with the count alone.
    Points points = count < 1 ? Points{} : readPoints(command.at(kind.pointsKey), count, logPrefix);
    // The count is kept as sent, also when it is negative or larger than the number of points that
    // came; writePoints handles both.
    curve.*kind.count = count;
    curve.*kind.points = std::move(points);
}

}  // namespace

Json::Value LaserWeldCurve::serialize() const {
    LOG(INFO) << "LaserWeldCurve serialize";
    Json::Value v(Json::objectValue);
    for (const CurveKind* kind : CURVES)
        v[kind->countKey] = this->*kind->count;
    for (const CurveKind* kind : CURVES) {
        v[kind->pointsKey] = writePoints(this->*kind->points, this->*kind->count, kind->logPoints);
    }
    return v;
}

bool LaserWeldCurve::deserialize(const kemra::JsonRef& in) {
    LOG(INFO) << "LaserWeldCurve deserialize";
    try {
        requireObject(in, "characteristic curves");
        for (const CurveKind* kind : CURVES)
            this->*kind->count = readInt(in.at(kind->countKey));
        for (const CurveKind* kind : CURVES) {
            // INT_MAX lifts the limit, so points beyond the stored count are kept in memory.
            // writePoints applies the count when the curve is written again.
            this->*kind->points = readPoints(in.at(kind->pointsKey), INT_MAX, nullptr);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Returns true or throws: nothing here catches what updateCurve raises for a malformed payload, so
// the caller has to deal with the exception. `in` is the whole request, not the payload. The three
// methods below work alike on their own curves, without logging the points.
bool LaserWeldCurve::PowerUpdate(const kemra::JsonRef& in) {
    updateCurve(*this, in, POWER_CURVE, "LaserWeldCurve PowerUpdate");
    return true;
}

bool LaserWeldCurve::FeedUpdate(const kemra::JsonRef& in) {
    updateCurve(*this, in, FEED_CURVE, nullptr);
    return true;
}

bool LaserWeldCurve::DutycycleUpdate(const kemra::JsonRef& in) {
    updateCurve(*this, in, DUTYCYCLE_CURVE, nullptr);
    return true;
}

bool LaserWeldCurve::FrequencyUpdate(const kemra::JsonRef& in) {
    updateCurve(*this, in, FREQUENCY_CURVE, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// LaserWeldParamMatch

Json::Value LaserWeldParamMatch::serialize() const {
    LOG(INFO) << "LaserWeldParamMatch serialize";
    Json::Value v;
    for (const auto& [name, table] : param_match)
        v[name] = serializePatchParamData(table);
    LOG(INFO) << "LaserWeldParamMatch serialize param_match = " << kemra::JsonRef(v);
    return v;
}

Json::Value LaserWeldParamMatch::serializePatchParamData(const PowerData& data) {
    Json::Value v(Json::objectValue);
    v["PowerDataID"] = data.PowerDataID;
    v["power_enable"] = data.power_enable;
    v["frequency_enable"] = data.frequency_enable;
    v["dutycycle_enable"] = data.dutycycle_enable;
    Json::Value rows(Json::arrayValue);
    // The row numbers of the map are not written; a row is known by its position, and reading
    // numbers the rows from 0 again. The column order speed, power, frequency, dutycycle is part
    // of the format, as no names go with the values.
    for (const auto& entry : data.power_data) {
        const PowerDataRow& r = entry.second;
        Json::Value row(Json::arrayValue);
        for (int value : {r.speed, r.power, r.frequency, r.dutycycle})
            row.append(value);
        rows.append(std::move(row));
    }
    v["power_data"] = std::move(rows);
    LOG(INFO) << "LaserWeldParamMatch serialize v = " << kemra::JsonRef(v);
    return v;
}

bool LaserWeldParamMatch::deserialize(const kemra::JsonRef& in) {
    LOG(INFO) << "LaserWeldParamMatch deserialize jr = " << in.size();
    try {
        if (!in.isNull())
            requireObject(in, "speed-matching tables");
        const std::vector<std::string> names = in.objectKeys();
        LOG(INFO) << "LaserWeldParamMatch deserialize DataList = " << names.size();
        for (const std::string& name : names) {
            const kemra::JsonRef node = in.at(name);
            LOG(INFO) << "LaserWeldParamMatch deserialize nodeData = " << node;
            PowerData fresh;
            // The first unreadable table ends the read, unlike mergeSets, which carries on. Tables
            // earlier in the name list are stored by then, and tables the input does not name are
            // kept either way.
            if (!deserializeMatchParam(node, fresh)) {
                LOG(ERROR) << "Failed to deserialize param: " << name;
                return false;
            }
            param_match.insert_or_assign(name, std::move(fresh));
        }
        return true;
    } catch (...) {
        LOG(ERROR) << "Failed toserialize LaserWeld deParamMatch";
        return false;
    }
}

bool LaserWeldParamMatch::deserializeMatchParam(const kemra::JsonRef& in, PowerData& out) {
    try {
        requireObject(in, "speed-matching table");
        out.PowerDataID = in.at("PowerDataID").toString("");
        out.power_enable = in.at("power_enable").toBool(false);
        out.frequency_enable = in.at("frequency_enable").toBool(false);
        out.dutycycle_enable = in.at("dutycycle_enable").toBool(false);
        // Assigning by row number overwrites but does not remove, so without this step a shorter
        // table would keep the extra rows of a longer one already in `out`.
        out.power_data.clear();
        const kemra::JsonRef rows = in.at("power_data");
        requireArrayOrNull(rows, "power_data");
        for (int i = 0; i < rows.arraySize(); ++i) {
            const kemra::JsonRef row = rows.at(i);
            requireArray(row, "power_data row");
            // Columns go by position: [600, 1500, 1000, 80] gives speed 600, power 1500, frequency
            // 1000 and dutycycle 80.
            out.power_data[i] = PowerDataRow{readInt(row.at(0)), readInt(row.at(1)),
                                             readInt(row.at(2)), readInt(row.at(3))};
        }
        return true;
    } catch (...) {
        LOG(ERROR) << "Failed to deserialize match param";
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// LaserWeldMonitorData

namespace {

// The keys begin with "get_" and the members do not, which is why a row spells out both.
struct MonitorField {
    const char* key;
    double LaserWeldMonitorData::*member;
};

constexpr MonitorField MONITOR_FIELDS[] = {
    {"get_laser_power", &LaserWeldMonitorData::laser_power},
    {"get_laser_frequency", &LaserWeldMonitorData::laser_frequency},
    {"get_laser_dutycycle", &LaserWeldMonitorData::laser_dutycycle},
    {"get_laser_wirespeed", &LaserWeldMonitorData::laser_wirespeed},
    {"get_laser_weldspeed", &LaserWeldMonitorData::laser_weldspeed},
};

}  // namespace

Json::Value LaserWeldMonitorData::serialize() const {
    Json::Value v(Json::objectValue);
    for (const MonitorField& f : MONITOR_FIELDS)
        v[f.key] = this->*f.member;
    return v;
}

// Values stay doubles, without the limits readInt applies. A missing one becomes 0.0, so a partial
// input resets the fields it leaves out. A false return can come after some fields have already
// changed.
bool LaserWeldMonitorData::deserialize(const kemra::JsonRef& in) {
    LOG(INFO) << "LaserWeldMonitorData jr" << in;
    try {
        requireObject(in, "monitor data");
        for (const MonitorField& f : MONITOR_FIELDS)
            this->*f.member = in.at(f.key).toDouble(0.0);
        return true;
    } catch (...) {
        LOG(INFO) << "LaserWeldMonitorData deserialize error";
        return false;
    }
}

}  // namespace laserweld
