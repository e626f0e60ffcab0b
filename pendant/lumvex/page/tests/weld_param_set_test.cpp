// The process data sets and speed-matching tables against the controller's format, without
// widgets: keys, types, ranges, read rules, the check before sending and the command objects.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "page/weldmatchtable.h"
#include "page/weldparamset.h"

namespace {

using weldparam::FieldKind;

// The 37 parameter keys of a set as the controller writes and reads them, with their JSON type.
struct ControllerKey {
    const char* key;
    bool isBool;
};

// The order counts as well as the names: the test walks this list and the field table in step.
const ControllerKey kControllerKeys[] = {
    {"laser_power_start", false},
    {"frequency_start", false},
    {"duty_cycle_start", false},
    {"ramp_mode_start", false},
    {"ramp_value_start", false},
    {"delay_time_start", false},
    {"welding_speed", false},
    {"laser_power_weld", false},
    {"frequency_weld", false},
    {"duty_cycle_weld", false},
    {"laser_power_end", false},
    {"frequency_end", false},
    {"duty_cycle_end", false},
    {"ramp_mode_end", false},
    {"ramp_value_end", false},
    {"delay_time_end", false},
    {"laser_off_mode", false},
    {"wire_feed_enable_start", true},
    {"feeding_speed_start", false},
    {"wire_mode_start", false},
    {"wire_feed_time_start", false},
    {"feeding_speed_run", false},
    {"wire_feed_enable_end", true},
    {"wire_speed_end", false},
    {"wire_mode_end", false},
    {"wire_feed_time_end", false},
    {"wire_stick_enable_end", true},
    {"wire_retraction_end", true},
    {"wire_retract_end", false},
    {"wire_retract_time_end", false},
    {"wire_fill_com_end", true},
    {"fill_delay_time_end", false},
    {"fill_wire_speed_end", false},
    {"fill_wire_time_end", false},
    {"work_mode", false},
    {"swing_job", false},
    {"process_job", false},
};

TEST(WeldParamSet, FieldsAreTheControllersKeysInCommandOrder) {
    const auto& fields = weldparam::paramFields();
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(fields.size(), std::size(kControllerKeys));
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(kControllerKeys[i].key);
        EXPECT_STREQ(fields[i].key, kControllerKeys[i].key);
        EXPECT_EQ(fields[i].kind == FieldKind::Switch, kControllerKeys[i].isBool);
        EXPECT_LE(fields[i].minimum, fields[i].newSet);
        EXPECT_GE(fields[i].maximum, fields[i].newSet);
        // The lookup gives a pointer to the table's own entry, not to a copy, so addresses are
        // compared.
        EXPECT_EQ(weldparam::findField(QLatin1String(fields[i].key)), &fields[i]);
    }
    // The name member of a set is no parameter, so looking it up gives null.
    EXPECT_EQ(weldparam::findField(QStringLiteral("LsDataID")), nullptr);
}

TEST(WeldParamSet, NamesAreNumberedFromOne) {
    // These numbers are one-based and go into the name unchanged, unlike the page's openMatching
    // index, which counts from 0.
    EXPECT_EQ(weldparam::setName(1), "LsData1");
    EXPECT_EQ(weldparam::setName(30), "LsData30");
    EXPECT_EQ(weldmatch::tableName(10), "PowerData10");
}

struct IntCase {
    const char* json;  // the member "v" of a set
    int expected;
};

TEST(WeldParamSet, IntegersReadAsTheRulesSay) {
    // A whole number reads as itself, 3.0 included. A fraction, text, boolean, null or missing
    // member reads as 0 with no conversion, so "12" gives 0 and not 12. Numbers beyond int stop at
    // its ends: 1e12 gives 2147483647. The lowest int is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const IntCase cases[] = {
        {R"({"v": 42})", 42},  {R"({"v": -3})", -3},           {R"({})", 0},
        {R"({"v": 12.5})", 0}, {R"({"v": "12"})", 0},          {R"({"v": true})", 0},
        {R"({"v": null})", 0}, {R"({"v": 1e12})", 2147483647}, {R"({"v": -1e12})", -2147483647 - 1},
        {R"({"v": 3.0})", 3},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject set = QJsonDocument::fromJson(c.json).object();
        EXPECT_EQ(weldparam::readInt(set, QStringLiteral("v")), c.expected);
    }
}

TEST(WeldParamSet, BooleansAndTextOnlyFromTheirOwnTypes) {
    // Nothing is converted between types: the number 1 and the text "true" both read as false,
    // like a missing member, and a number read as text gives an empty string.
    const QJsonObject set =
        QJsonDocument::fromJson(R"({"b": true, "n": 1, "s": "x", "t": 5, "f": "true"})").object();
    EXPECT_TRUE(weldparam::readBool(set, "b"));
    EXPECT_FALSE(weldparam::readBool(set, "n"));
    EXPECT_FALSE(weldparam::readBool(set, "f"));
    EXPECT_FALSE(weldparam::readBool(set, "missing"));
    EXPECT_EQ(weldparam::readString(set, "s"), "x");
    EXPECT_EQ(weldparam::readString(set, "t"), "");
}

struct LoadCase {
    const char* key;
    const char* json;
    int expected;
};

TEST(WeldParamSet, SelectorAndJobRules) {
    // What an unusable value turns into depends on the field. laser_off_mode falls back to 1 when
    // missing or 5, work_mode to 0 when missing or 2, and the ramp modes here to 2, even from 1.
    // Job numbers move to the nearest end instead: -3 becomes 0 and 150 becomes 99. A power of
    // 12000 passes unchanged.
    const LoadCase cases[] = {
        {"laser_off_mode", R"({})", 1},
        {"laser_off_mode", R"({"laser_off_mode": 5})", 1},
        {"laser_off_mode", R"({"laser_off_mode": 0})", 0},
        {"work_mode", R"({"work_mode": 2})", 0},
        {"work_mode", R"({"work_mode": 1})", 1},
        {"work_mode", R"({})", 0},
        {"swing_job", R"({"swing_job": -3})", 0},
        {"process_job", R"({"process_job": 150})", 99},
        {"process_job", R"({})", 0},
        {"wire_mode_start", R"({"wire_mode_start": 3})", 3},
        {"ramp_mode_start", R"({"ramp_mode_start": 1})", 2},
        {"ramp_mode_end", R"({})", 2},
        {"wire_feed_enable_end", R"({"wire_feed_enable_end": true})", 1},
        {"laser_power_weld", R"({"laser_power_weld": 12000})", 12000},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.json);
        const weldparam::ParamField* field = weldparam::findField(QLatin1String(c.key));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(weldparam::loadedValue(QJsonDocument::fromJson(c.json).object(), *field),
                  c.expected);
    }
}

TEST(WeldParamSet, CommandWrapsOneSetUnderItsName) {
    const QJsonObject set{{"LsDataID", "LsData7"}};
    const QJsonObject command = weldparam::processDataCommand("LsData7", set);
    ASSERT_EQ(command.keys(), QStringList{"set_weld_param_list_config"});
    const QJsonObject sets = command.value("set_weld_param_list_config").toObject();
    ASSERT_EQ(sets.keys(), QStringList{"LsData7"});
    EXPECT_EQ(sets.value("LsData7").toObject(), set);
}

// ---------------------------------------------------------------------------------------------
// Speed-matching tables

using weldmatch::MatchColumn;
using weldmatch::MatchEnables;
using weldmatch::MatchRow;

// column and row are compared only when passes is false; the passing cases just fill them in.
struct CheckCase {
    const char* what;
    std::vector<MatchRow> rows;
    MatchEnables enables;
    bool passes;
    MatchColumn column;
    int row;
};

TEST(WeldMatchCheck, FirstFailureInRowOrderThenColumnOrder) {
    const std::vector<MatchRow> increasing = weldmatch::defaultRows();
    const MatchEnables all{true, true, true};
    // Each row is compared with the one below and must be strictly smaller. The reported row
    // counts from 1 and is the upper one of the pair: speeds 10, 20, 20, 40 fail at row 2, duty
    // cycles ending 30, 30 at row 3. Where power and speed both fall between rows 1 and 2, power
    // is the one reported. Speed has no enable flag, so it is checked even with empty enables.
    const CheckCase cases[] = {
        {"defaults pass", increasing, all, true, MatchColumn::Speed, 0},
        {"speed 10 20 20 40",
         {{10, 100, 100, 10}, {20, 200, 200, 20}, {20, 300, 300, 30}, {40, 400, 400, 40}},
         {},
         false,
         MatchColumn::Speed,
         2},
        {"falling power, power off",
         {{10, 400, 100, 10}, {20, 300, 200, 20}, {30, 200, 300, 30}, {40, 100, 400, 40}},
         {false, true, true},
         true,
         MatchColumn::Speed,
         0},
        {"falling power, power on",
         {{10, 400, 100, 10}, {20, 300, 200, 20}, {30, 200, 300, 30}, {40, 100, 400, 40}},
         all,
         false,
         MatchColumn::Power,
         1},
        {"power and speed fail together: power",
         {{20, 200, 100, 10}, {10, 100, 200, 20}, {30, 300, 300, 30}, {40, 400, 400, 40}},
         all,
         false,
         MatchColumn::Power,
         1},
        {"equal duty in the last pair",
         {{10, 100, 100, 10}, {20, 200, 200, 20}, {30, 300, 300, 30}, {40, 400, 400, 30}},
         all,
         false,
         MatchColumn::Duty,
         3},
        {"equal frequency with frequency off",
         {{10, 100, 100, 10}, {20, 200, 100, 20}, {30, 300, 300, 30}, {40, 400, 400, 40}},
         {true, false, true},
         true,
         MatchColumn::Speed,
         0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto failure = weldmatch::firstFailure(c.rows, c.enables);
        ASSERT_EQ(!failure.has_value(), c.passes);
        if (failure) {
            EXPECT_EQ(failure->column, c.column);
            EXPECT_EQ(failure->row, c.row);
        }
    }
}

TEST(WeldMatchCheck, MessagesNameTheParameter) {
    // The text holds two placeholders, each used twice. arg replaces every occurrence of the
    // lowest-numbered one, so 2 fills both places for the upper row and 3 both for the lower.
    EXPECT_EQ(QString(weldmatch::failureMessage(MatchColumn::Speed)).arg(2).arg(3),
              "Speed parameter validation failed between row 2 and row 3. Row 2 value must be "
              "less than row 3.");
    // The page's tests search the log for the tail of this text, "validation failed at data row",
    // so a change of wording breaks them too.
    EXPECT_STREQ(weldmatch::failureLogText(MatchColumn::Duty),
                 "validateMatchingTableParams: Duty Cycle validation failed at data row");
}

TEST(WeldMatchRecord, ControllerTableForm) {
    // Built in two steps: matchRecord makes the table with its own name inside, and matchCommand
    // puts it under that name again and under the command. The three flags go to power, frequency
    // and duty cycle in that order.
    const QJsonObject command = weldmatch::matchCommand(
        "PowerData3",
        weldmatch::matchRecord("PowerData3", {true, false, true}, weldmatch::defaultRows()));
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "set_weld_param_match_config": {"PowerData3": {
            "PowerDataID": "PowerData3", "power_enable": true, "frequency_enable": false,
            "dutycycle_enable": true,
            "power_data": [[10, 100, 100, 10], [20, 200, 200, 20], [30, 300, 300, 30],
                           [40, 400, 400, 40]]}}})")
                                     .object();
    // Objects compare by members whatever their order, but the rows and the numbers within them
    // must keep theirs: speed, power, frequency, duty cycle.
    EXPECT_EQ(command, expected);
}

}  // namespace
