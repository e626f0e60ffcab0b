/*
 * Checks weld configuration values against fixed tables of limits, both for incoming payloads and
 * for stored documents. Nothing is changed or clamped: a check stops at its first bad value,
 * passes the place and reason to refuse, and answers false. The payload checks return that bool,
 * while storedOutOfRange and processSetOutOfRange run under firstRefusal, which collects the
 * reason as text through a thread-local pointer. Stored documents get slightly milder rules than
 * payloads, so older files stay usable. An absent value passes unless the check around it demands
 * one.
 */
#include "module/weld_data_ranges.h"

#include <cmath>
#include <string>
#include <vector>

#include "g3log/g3log.h"
#include "module/lumvex_data_def.h"

namespace laserweld::ranges {
namespace {

// Both ends are allowed values. The key is a JSON member name in the settings and process tables,
// and a label for messages in the match table.
struct Range {
    const char* key;
    double min;
    double max;
};

// While a stored document is checked, its first refusal on this thread is kept here too.
// Initial-exec: the plugin is loaded with dlopen, and dynamic TLS trips the leak checker at exit.
thread_local std::string* t_firstRefusal __attribute__((tls_model("initial-exec"))) = nullptr;

// Points the thread's refusal slot at a string for the length of a scope. Scopes must not be
// nested on one thread: the end of the inner one clears the slot instead of restoring the outer
// string.
class KeepFirstRefusal {
  public:
    // The string must outlive this object, because refuse writes through the pointer.
    explicit KeepFirstRefusal(std::string* into) { t_firstRefusal = into; }
    ~KeepFirstRefusal() { t_firstRefusal = nullptr; }
    KeepFirstRefusal(const KeepFirstRefusal&) = delete;
    KeepFirstRefusal& operator=(const KeepFirstRefusal&) = delete;
};

// Every refusal is logged, but only the first is kept while a slot is set. The text reads like
// "weld_setting_config laser_power outside 0..9999".
void refuse(const std::string& where, const std::string& field, const std::string& why) {
    LOG(WARN) << "LaserWeldDataModule " << where << " " << field << " refused: " << why;
    if (t_firstRefusal && t_firstRefusal->empty())
        *t_firstRefusal = where + " " + field + " " + why;
}

std::string rangeText(double min, double max) {
    return "outside " + std::to_string(static_cast<long long>(min)) + ".." +
           std::to_string(static_cast<long long>(max));
}

// A present value must be a finite number within [min, max]; whole unless `fraction`.
bool numberInRange(const kemra::JsonRef& value, double min, double max, bool fraction,
                   const std::string& where, const std::string& field) {
    // Absent and null both pass here, so callers that need the value must test for null
    // themselves.
    if (value.isNull())
        return true;
    const Json::Value& v = value.value();
    // Keeps out booleans and strings, which asDouble could otherwise convert: true is not accepted
    // as 1, nor "5" as 5.
    if (!v.isInt() && !v.isUInt() && !v.isInt64() && !v.isUInt64() && !v.isDouble()) {
        refuse(where, field, "not a number");
        return false;
    }
    const double number = v.asDouble();
    // NaN compares false with both bounds, so the range test below would let it through.
    if (!std::isfinite(number)) {
        refuse(where, field, "not a finite number");
        return false;
    }
    // 12.0 passes as whole and 12.5 does not. Without this, the reader would silently cut the
    // fraction, as it does for 12.9.
    if (!fraction && number != std::trunc(number)) {
        refuse(where, field, "not a whole number");
        return false;
    }
    if (number < min || number > max) {
        refuse(where, field, rangeText(min, max));
        return false;
    }
    return true;
}

// Only keys listed in the table are looked at; unknown members of the object pass unnoticed.
bool fieldsInRange(const kemra::JsonRef& object, const std::vector<Range>& ranges,
                   const std::string& where) {
    for (const Range& r : ranges) {
        // The false demands whole numbers, which holds for all fields of the settings and process
        // tables.
        if (!numberInRange(object.at(r.key), r.min, r.max, false, where, r.key))
            return false;
    }
    return true;
}

// The settings page.
const std::vector<Range> SETTING_RANGES = {
    {"laser_comm_type", 0, 1},
    {"laser_power", 0, 9999},
    {"feedback_delay", 0, 2000},
    {"pre_gas_time", 0, 2000},
    {"delay_off_time", 0, 2000},
    {"detection_delay", 0, 2000},
    {"manual_gas_time", 1000, 10000},
    {"retraction_distance", 0, 50},
    {"retraction_speed", 0, 100},
    {"detection_time", 100, 1000},
    {"wire_feeder_comm_type", 0, 2},
    {"max_feed_speed", 0, 1000},
    {"manual_feed_speed", 0, 500},
    {"manual_retract_speed", 0, 500},
    {"wire_feedback_detection", 0, 2000},
    {"laser_check_out_time", 0, 500},
};

// The process data editor.
const std::vector<Range> PROCESS_RANGES = {
    {"laser_power_start", 0, 9999},
    {"frequency_start", 1, 9999},
    {"duty_cycle_start", 1, 100},
    {"ramp_mode_start", 0, 2},
    {"ramp_value_start", 0, 1000},
    {"delay_time_start", 0, 2000},
    {"extension_delay", 0, 2000},
    {"welding_speed", 1, 200},
    {"laser_power_weld", 0, 9999},
    {"frequency_weld", 1, 9999},
    {"duty_cycle_weld", 1, 100},
    {"laser_power_end", 0, 9999},
    {"frequency_end", 1, 9999},
    {"duty_cycle_end", 1, 100},
    {"ramp_mode_end", 0, 2},
    {"ramp_value_end", 0, 1000},
    {"delay_time_end", 0, 2000},
    {"laser_off_mode", 0, 1},
    {"feeding_speed_start", 0, 500},
    {"wire_mode_start", 0, 1},
    {"wire_feed_time_start", 0, 1000},
    {"feeding_speed_run", 0, 500},
    {"wire_speed_end", 0, 500},
    {"wire_mode_end", 0, 1},
    {"wire_feed_time_end", 0, 1000},
    {"wire_retract_end", 0, 200},
    {"wire_retract_time_end", 0, 1000},
    {"fill_delay_time_end", 0, 1000},
    {"fill_wire_speed_end", 0, 200},
    {"fill_wire_time_end", 0, 1000},
    {"work_mode", 0, 1},
    {"swing_job", 0, 99},
    {"process_job", 0, 99},
};

// One signal of the welder. The name is the stem of two keys in the IO config, name + "_type" and
// name + "_bias".
struct IoChannel {
    const char* name;
    bool group;  // analogue-valued: driven or read as a group signal with type 1
};

// A channel missing from this list has neither its type nor its bias checked. The flag matters for
// payloads alone.
const IoChannel IO_CHANNELS[] = {
    {"laser_enable", false},
    {"power", true},
    {"frequency", true},
    {"duty_cycle", true},
    {"red_light", false},
    {"gas_protect", false},
    {"wire_speed", true},
    {"wire_feed", false},
    {"retract_direction", false},
    {"manual_wire_feed", false},
    {"manual_retract", false},
    {"power_feedback", true},
    {"light_feedback", false},
    {"laser_alarm", false},
    {"shield_gas_feedback", false},
    {"wire_speed_feedback", true},
    {"wire_feed_feedback", false},
    {"wire_feeder_alarm", false},
    {"adhesion_detection_en", false},
    {"descent_signal", false},
    {"swing_job", false},
    {"process_job", false},
    {"adhesion_detection_feedback", false},
    {"external_alarm", false},
};
constexpr double GROUP_TYPE = 1;
// Also the highest type number accepted, so types run from 0 to 2.
constexpr double REGISTER_TYPE = 2;
// The largest 32-bit int, so an accepted bias fits an int member.
constexpr double INDEX_MAX = 2147483647.0;

// Limits and key names for one kind of curve. Payloads select their row by service name, while
// stored curves go through all rows.
struct CurveRange {
    const char* service;
    const char* countKey;
    const char* pointsKey;
    // Limits of the second number of a point; the first shares COMMAND_MAX across all kinds.
    double yMin;
    double yMax;
};

// The curve page: 2 to 10 nodes; the command value 0 to 65535.99, the physical value per kind.
const CurveRange CURVE_RANGES[] = {
    {"set_weld_curve_power_config", "laser_power_node", "power_nodes_data", 0, 6000},
    {"set_weld_curve_feed_config", "laser_feed_node", "feed_nodes_data", 0, 65535},
    {"set_weld_curve_dutycycle_config", "laser_dutycycle_node", "dutycycle_nodes_data", 1, 100},
    {"set_weld_curve_frequency_config", "laser_frequency_node", "frequency_nodes_data", 0, 65535},
};
constexpr int NODES_MIN = 2;
constexpr int NODES_MAX = 10;
constexpr double COMMAND_MAX = 65535.99;
// The pendant's editor keeps a command value to two decimals.
constexpr double COMMAND_STEPS = 100.0;

// The speed-matching editor: four rows of speed, power, frequency, duty cycle.
constexpr int MATCH_ROWS = 4;
// The order is that of the four values in a row, and MATCH_ENABLES below uses the same index, so
// both arrays must change together.
const Range MATCH_COLUMNS[] = {
    {"speed", 0, 1000},
    {"power", 0, 10000},
    {"frequency", 10, 10000},
    {"duty cycle", 0, 100},
};
// The enable that makes a column count as increasing; null: always.
constexpr const char* MATCH_ENABLES[] = {nullptr, "power_enable", "frequency_enable",
                                         "dutycycle_enable"};

// Whether a command value is a whole number of hundredths, as the page can show it.
bool commandInSteps(const kemra::JsonRef& command, const std::string& where,
                    const std::string& field) {
    // Decimal fractions are inexact in binary: 0.29 * 100 comes out just below 29. The small
    // tolerance accepts that, while 12.345 gives 1234.5, half a step off, and is refused. The
    // caller must already know that the value is a number.
    const double steps = command.value().asDouble() * COMMAND_STEPS;
    if (std::abs(steps - std::round(steps)) <= 1e-6)
        return true;
    refuse(where, field, "finer than 0.01");
    return false;
}

// `payload`: the command values must also be ones the pendant can show; a stored curve written
// before that rule is still used as it is.
bool curvePointsInRange(const CurveRange& kind, const kemra::JsonRef& points, int count,
                        const std::string& where, bool payload) {
    // Extra points beyond the count are tolerated and not checked; only the first count points
    // matter.
    if (!points.isArray() || points.arraySize() < count) {
        refuse(where, kind.pointsKey, "fewer points than " + std::string(kind.countKey));
        return false;
    }
    double lastX = 0.0;
    double lastY = 0.0;
    for (int i = 0; i < count; ++i) {
        const kemra::JsonRef point = points.at(i);
        const std::string field = std::string(kind.pointsKey) + "[" + std::to_string(i) + "]";
        // The null tests are needed because numberInRange lets null pass, and the conversions
        // further down need real numbers.
        if (!point.isArray() || point.arraySize() < 2 || point.at(0).isNull() ||
            point.at(1).isNull()) {
            refuse(where, field, "not a pair [command, value]");
            return false;
        }
        // The order matters: the range check proves the command is a number before commandInSteps
        // converts it. Commands may have fractions, physical values may not.
        if (!numberInRange(point.at(0), 0, COMMAND_MAX, true, where, field + "[0]") ||
            (payload && !commandInSteps(point.at(0), where, field + "[0]")) ||
            !numberInRange(point.at(1), kind.yMin, kind.yMax, false, where, field + "[1]")) {
            return false;
        }
        const double x = point.at(0).value().asDouble();
        const double y = point.at(1).value().asDouble();
        // Both axes must rise strictly, so equal neighbours are refused as well: [0, 0] followed
        // by [100, 0] fails on the second value. The first point has nothing to compare with.
        if (i > 0 && (x <= lastX || y <= lastY)) {
            refuse(where, field, "not above the node before");
            return false;
        }
        lastX = x;
        lastY = y;
    }
    return true;
}

bool matchTableInRange(const kemra::JsonRef& table, const std::string& where) {
    const kemra::JsonRef rows = table.at("power_data");
    // The table has a fixed size: a fifth row is refused just as a missing one is.
    if (!rows.isArray() || rows.arraySize() != MATCH_ROWS) {
        refuse(where, "power_data", "not " + std::to_string(MATCH_ROWS) + " rows");
        return false;
    }
    for (int i = 0; i < MATCH_ROWS; ++i) {
        const kemra::JsonRef row = rows.at(i);
        const std::string field = "power_data[" + std::to_string(i) + "]";
        if (!row.isArray() || row.arraySize() != 4) {
            refuse(where, field, "not four values");
            return false;
        }
        for (int c = 0; c < 4; ++c) {
            const Range& column = MATCH_COLUMNS[c];
            const std::string cell = field + " " + column.key;
            // Each cell is required, and numberInRange would accept null.
            if (row.at(c).isNull()) {
                refuse(where, cell, "missing");
                return false;
            }
            if (!numberInRange(row.at(c), column.min, column.max, false, where, cell))
                return false;
            // A column whose enable is off or absent still has to be in range, but may stay level
            // or fall. Speed has no enable and must always rise.
            const bool checked = !MATCH_ENABLES[c] || table.at(MATCH_ENABLES[c]).toBool(false);
            // The cell above passed its own checks in the previous round, so it can be converted
            // here. With power_enable on, 1000 below 1000 is refused.
            if (i > 0 && checked &&
                row.at(c).value().asDouble() <= rows.at(i - 1).at(c).value().asDouble()) {
                refuse(where, cell, "not above the row before");
                return false;
            }
        }
    }
    return true;
}

// The stored curves: each kind set up (a node count other than 0) as its service takes it.
bool storedCurvesInRange(const kemra::JsonRef& curves) {
    const std::string where = WELD_CURVE_CONFIG;
    for (const CurveRange& kind : CURVE_RANGES) {
        const kemra::JsonRef count = curves.at(kind.countKey);
        // A count of 0 or none means the curve is not set up, so its points are not looked at,
        // whatever they hold.
        if (count.isNull() || (count.value().isNumeric() && count.value().asDouble() == 0.0))
            continue;
        // The count is checked first, so asInt sees a whole number from 2 to 10 and the loop over
        // the points stays short.
        if (!numberInRange(count, NODES_MIN, NODES_MAX, false, where, kind.countKey) ||
            !curvePointsInRange(kind, curves.at(kind.pointsKey), count.value().asInt(), where,
                                false)) {
            return false;
        }
    }
    return true;
}

// `payload`: a channel without a group form also refuses the group type, which its drivers take
// as native and the pendant cannot show; a stored file written before that rule is still used.
bool ioTypesInRange(const kemra::JsonRef& io, bool payload) {
    const std::string where = "weld_io_config";
    for (const IoChannel& channel : IO_CHANNELS) {
        const std::string name = channel.name;
        const kemra::JsonRef type = io.at(name + "_type");
        // Both keys are optional, as null passes; a missing type or bias is no refusal.
        if (!numberInRange(type, 0, REGISTER_TYPE, false, where, name + "_type") ||
            !numberInRange(io.at(name + "_bias"), 0, INDEX_MAX, false, where, name + "_bias")) {
            return false;
        }
        // The null test comes first because an absent type has already passed. In a payload,
        // "laser_enable_type" of 1 is refused, while "power_type" of 1 is accepted.
        if (payload && !channel.group && !type.isNull() && type.value().asDouble() == GROUP_TYPE) {
            refuse(where, name + "_type", "a group signal on a channel without a group form");
            return false;
        }
    }
    return true;
}

// The process data sets are checked one by one (processSetOutOfRange), so that one set out of
// range does not cost the others.
bool inRange(const std::string& object, const kemra::JsonRef& stored) {
    // Chooses the check by object name. A name without a check here passes, so a new object needs
    // its own branch.
    if (object == WELD_SETTING_CONFIG)
        return settingsInRange(stored);
    if (object == WELD_IO_CONFIG)
        return ioTypesInRange(stored, false);
    if (object == WELD_CURVE_CONFIG)
        return storedCurvesInRange(stored);
    if (object == WELD_PARAM_MATCH)
        return matchTablesInRange(stored);
    return true;
}

// The first refusal that `check` logs on this thread, or `object` when it logs none.
template <typename Check>
std::string firstRefusal(const std::string& object, Check check) {
    std::string refusal;
    // Declared after the string, so it is destroyed first and the slot never points at a string
    // that is gone.
    const KeepFirstRefusal keep(&refusal);
    if (check())
        return std::string();
    // Falls back to the name because an empty result would read as accepted.
    return refusal.empty() ? object : refusal;
}

}  // namespace

bool settingsInRange(const kemra::JsonRef& settings) {
    const std::string where = "weld_setting_config";
    // Runs first, so the comparison below sees just numbers that are in range.
    if (!fieldsInRange(settings, SETTING_RANGES, where))
        return false;
    const kemra::JsonRef checkOut = settings.at("laser_check_out_time");
    const kemra::JsonRef detect = settings.at("feedback_delay");
    // Compared only when both are given. Equal values pass; a check-out time of 400 with a
    // feedback delay of 300 is refused, although each is in range alone.
    if (!checkOut.isNull() && !detect.isNull() &&
        checkOut.value().asDouble() > detect.value().asDouble()) {
        refuse(where, "laser_check_out_time", "above feedback_delay");
        return false;
    }
    return true;
}

bool ioConfigInRange(const kemra::JsonRef& io) {
    return ioTypesInRange(io, true);
}

// The object's keys are the names of the sets, and each name appears in the refusal as the place.
// One bad set refuses the whole payload; an empty object passes.
bool processSetsInRange(const kemra::JsonRef& sets) {
    for (const std::string& name : sets.objectKeys()) {
        if (!fieldsInRange(sets.at(name), PROCESS_RANGES, name))
            return false;
    }
    return true;
}

bool curveInRange(const char* service, const kemra::JsonRef& curve) {
    for (const CurveRange& kind : CURVE_RANGES) {
        // Wrapped in std::string to compare the characters; two plain char pointers would compare
        // addresses.
        if (std::string(kind.service) != service)
            continue;
        const kemra::JsonRef count = curve.at(kind.countKey);
        // A payload must give its count, unlike a stored curve, where an absent or zero count
        // means not set up.
        if (count.isNull()) {
            refuse(service, kind.countKey, "missing");
            return false;
        }
        if (!numberInRange(count, NODES_MIN, NODES_MAX, false, service, kind.countKey))
            return false;
        return curvePointsInRange(kind, curve.at(kind.pointsKey), count.value().asInt(), service,
                                  true);
    }
    // A service name that is not in the table has no limits and passes.
    return true;
}

bool matchTablesInRange(const kemra::JsonRef& tables) {
    for (const std::string& name : tables.objectKeys()) {
        // The key of each table serves as the place in its refusals.
        if (!matchTableInRange(tables.at(name), name))
            return false;
    }
    return true;
}

// Answers an empty string when the document is in range, otherwise the first reason, the same
// convention as files::Apply.
std::string storedOutOfRange(const std::string& object, const kemra::JsonRef& stored) {
    return firstRefusal(object, [&] { return inRange(object, stored); });
}

std::string processSetOutOfRange(const std::string& name, const LsParam& set) {
    // The set is turned back into JSON so that it goes through the same table as a payload. What
    // gets checked is therefore the values held in the struct, not the text they were read from.
    const Json::Value stored = serializeLsParam(set);
    return firstRefusal(
        name, [&] { return fieldsInRange(kemra::JsonRef(stored), PROCESS_RANGES, name); });
}

}  // namespace laserweld::ranges
