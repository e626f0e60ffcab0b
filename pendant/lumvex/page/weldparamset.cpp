/*
 * Holds the table that ties each key of a process data set to its editor, range and defaults, and
 * turns members of a stored set into values an editor can show. A caller takes a row from
 * paramFields or findField and passes it with the set to loadedValue, which picks the reading rule
 * by the row's kind. The numbers and switches it reads go through readInt and readBool, so a
 * missing or mistyped member gives a fallback value instead of an error. The table is constant and
 * the functions keep no state.
 */
#include "page/weldparamset.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace weldparam {

namespace {

using K = FieldKind;

// Selectors and switches carry their index range; minimum/maximum of a RampMode row are the
// selector's.
const std::vector<ParamField> kFields = {
    {"laser_power_start", "doubleSpinBox_laser_power_start_2", K::Number, 0, 9999, 600, 600},
    {"frequency_start", "doubleSpinBox_frequency_start_2", K::Number, 1, 9999, 500, 100},
    {"duty_cycle_start", "doubleSpinBox_duty_cycle_start_2", K::Number, 1, 100, 100, 100},
    {"ramp_mode_start", "comboBox_ramp_mode_start", K::RampMode, 0, 2, kRampModeTime, 0},
    {"ramp_value_start", "spinBox_ramp_value_start", K::Number, 0, 1000, 200, 200},
    {"delay_time_start", "spinBox_delay_time_start_2", K::Number, 0, 2000, 0, 50},
    {"welding_speed", "doubleSpinBox_welding_speed_3", K::Number, 1, 200, 20, 20},
    {"laser_power_weld", "doubleSpinBox_laser_power_weld_3", K::Number, 0, 9999, 1200, 1200},
    {"frequency_weld", "doubleSpinBox_frequency_weld_3", K::Number, 1, 9999, 500, 500},
    {"duty_cycle_weld", "doubleSpinBox_duty_cycle_weld_2", K::Number, 1, 100, 80, 80},
    {"laser_power_end", "doubleSpinBox_laser_power_end_2", K::Number, 0, 9999, 600, 600},
    {"frequency_end", "doubleSpinBox_frequency_end_2", K::Number, 1, 9999, 1000, 1000},
    {"duty_cycle_end", "doubleSpinBox_duty_cycle_end_2", K::Number, 1, 100, 100, 100},
    {"ramp_mode_end", "comboBox_ramp_mode_end", K::RampMode, 0, 2, kRampModeTime, 0},
    {"ramp_value_end", "spinBox_ramp_value_end", K::Number, 0, 1000, 200, 200},
    {"delay_time_end", "spinBox_delay_time_end_2", K::Number, 0, 2000, 100, 100},
    {"laser_off_mode", "comboBox_laser_off_mode", K::OffMode, 0, 1, 1, 0},
    {"wire_feed_enable_start", "pushButton_wire_feed_enable_start", K::Switch, 0, 1, 0, 0},
    {"feeding_speed_start", "doubleSpinBox_feeding_speed_start", K::Number, 0, 500, 10, 10},
    {"wire_mode_start", "comboBox_wire_mode_start", K::WireMode, 0, 1, 0, 0},
    {"wire_feed_time_start", "spinBox_wire_feed_time_start", K::Number, 0, 1000, 100, 100},
    {"feeding_speed_run", "doubleSpinBox_feeding_speed_run", K::Number, 0, 500, 15, 10},
    {"wire_feed_enable_end", "pushButton_wire_feed_enable_end", K::Switch, 0, 1, 0, 0},
    {"wire_speed_end", "doubleSpinBox_wire_speed_end", K::Number, 0, 500, 10, 10},
    {"wire_mode_end", "comboBox_wire_mode_end", K::WireMode, 0, 1, 0, 0},
    {"wire_feed_time_end", "spinBox_wire_feed_time_end", K::Number, 0, 1000, 100, 100},
    {"wire_stick_enable_end", "pushButton_wire_stick_enable_end", K::Switch, 0, 1, 0, 0},
    {"wire_retraction_end", "pushButton_wire_retraction_end", K::Switch, 0, 1, 0, 0},
    {"wire_retract_end", "doubleSpinBox_wire_retract_end", K::Number, 0, 200, 30, 30},
    {"wire_retract_time_end", "spinBox_wire_retract_time_end", K::Number, 0, 1000, 100, 100},
    {"wire_fill_com_end", "pushButton_wire_fill_com_end", K::Switch, 0, 1, 0, 0},
    {"fill_delay_time_end", "spinBox_fill_delay_time_end", K::Number, 0, 1000, 50, 50},
    {"fill_wire_speed_end", "doubleSpinBox_fill_wire_speed_end", K::Number, 0, 200, 30, 30},
    {"fill_wire_time_end", "spinBox_fill_wire_time_end", K::Number, 0, 1000, 100, 100},
    {"work_mode", "comboBox_work_mode", K::WorkMode, 0, 1, 0, 0},
    {"swing_job", "spinBox_swing_job", K::Job, 0, kJobMax, 0, 0},
    {"process_job", "spinBox_process_job", K::Job, 0, kJobMax, 0, 0},
};

}  // namespace

// The number is not checked or padded: 7 gives "LsData7", and 31 would give a name as well, so
// callers keep to 1..kSetCount.
QString setName(int number) {
    return QStringLiteral("LsData") + QString::number(number);
}

// The table lives as long as the program, so pointers to its rows stay valid. It is filled during
// static initialization; a static initializer in another source file must not count on it.
const std::vector<ParamField>& paramFields() {
    return kFields;
}

// Walks the table from the top and compares case-sensitively. The result points into the table
// itself, so the caller must not delete it.
const ParamField* findField(const QString& key) {
    for (const ParamField& field : kFields) {
        if (key == QLatin1String(field.key)) {
            return &field;
        }
    }
    return nullptr;
}

// Tests the type, then for a whole number, then the range. So 12.0 gives 12, while 12.5 and the
// text "12" both give 0, and 3000000000 gives 2147483647.
int toInt(const QJsonValue& value) {
    // An absent key arrives here as an undefined value, so it takes the same way out as null, text
    // and booleans.
    if (!value.isDouble()) {
        return 0;
    }
    const double number = value.toDouble();
    // Infinity equals its own floor, so without the first test it would end up at int's limits
    // instead of 0.
    if (!std::isfinite(number) || std::floor(number) != number) {
        return 0;
    }
    // Held at int's limits instead of an out-of-range conversion; the editor limits it anyway.
    const double held = std::clamp(number, static_cast<double>(std::numeric_limits<int>::min()),
                                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(held);
}

int readInt(const QJsonObject& set, const QString& key) {
    return toInt(set.value(key));
}

// Only a JSON true counts; a stored 1 or "true" reads as false.
bool readBool(const QJsonObject& set, const QString& key) {
    const QJsonValue value = set.value(key);
    return value.isBool() && value.toBool();
}

// An absent key, a non-string and an empty text all give an empty result, so a caller that must
// tell them apart has to look at the set itself.
QString readString(const QJsonObject& set, const QString& key) {
    const QJsonValue value = set.value(key);
    return value.isString() ? value.toString() : QString();
}

int loadedValue(const QJsonObject& set, const ParamField& field) {
    const QString key = QLatin1String(field.key);
    const bool present = set.contains(key);
    switch (field.kind) {
        case FieldKind::Number:
        case FieldKind::WireMode:
            // The row's minimum and maximum are not applied here: a stored laser_power_start of
            // 12000 comes back as 12000, and limiting it is left to the editor.
            return readInt(set, key);
        case FieldKind::Job:
            // A stored 150 becomes 99 and a stored -3 becomes 0.
            return present ? std::clamp(readInt(set, key), 0, kJobMax) : 0;
        case FieldKind::RampMode:
            return kRampModeTime;
        case FieldKind::OffMode:
            // readInt gives 0 for an absent key too, so the presence test is what keeps a missing
            // laser_off_mode at 1.
            return present && readInt(set, key) == 0 ? 0 : 1;
        case FieldKind::WorkMode:
            return present && readInt(set, key) == 1 ? 1 : 0;
        case FieldKind::Switch:
            return readBool(set, key) ? 1 : 0;
    }
    // Each kind returns inside the switch; this covers a kind value outside the enumeration.
    return 0;
}

// Wraps the set as it is, without checking its keys or ranges, so the caller must pass a complete
// and valid set.
QJsonObject processDataCommand(const QString& name, const QJsonObject& set) {
    return QJsonObject{{QStringLiteral("set_weld_param_list_config"), QJsonObject{{name, set}}}};
}

}  // namespace weldparam
