// Speed matching: the table lookup per channel with its rounding, the match state, and the
// switch-off that restores the weld values.

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hardware/machine_defs.h"
#include "param_fixture.h"
#include "tarnel_api/plugin_motion.h"

namespace paramtest {
namespace {

// One line of a match table. The fields stand in the order table() copies them, so a literal such
// as {10, 1000, 100, 20} means speed 10 with power 1000, frequency 100 and duty 20.
struct Row {
    int speed;
    int power;
    int frequency;
    int duty;
};

// Numbers the rows from 0 in the order given, without merging or sorting. Two rows with the same
// speed therefore both stay in the table, which the one_distinct_speed case depends on. The three
// flags switch each output's matching separately.
laserweld::PowerData table(const std::vector<Row>& rows, bool power = true, bool frequency = true,
                           bool duty = true) {
    laserweld::PowerData data;
    data.power_enable = power;
    data.frequency_enable = frequency;
    data.dutycycle_enable = duty;
    int index = 0;
    for (const Row& r : rows) {
        data.power_data[index++] = {r.speed, r.power, r.frequency, r.duty};
    }
    return data;
}

// The columns differ by factors, so a value taken from the wrong column shows up. At speed 15,
// halfway between the rows, they give power 1500, frequency 150 and duty 30.
const std::vector<Row> kTwoRows = {{10, 1000, 100, 20}, {20, 2000, 200, 40}};

struct MatchCase {
    const char* name;
    laserweld::PowerData table;
    int channel;
    double speed;
    bool result;
    const char* signal;   // nullptr: nothing is written
    double value;         // the value written
    const char* warning;  // nullptr: no warning
};

class SpeedMatchChannel : public ParamTest, public ::testing::WithParamInterface<MatchCase> {};

// Each case gets its own tables object and a single call, so the writes seen belong to that call
// alone.
TEST_P(SpeedMatchChannel, WritesTheTableValueAtTheSpeed) {
    const MatchCase& c = GetParam();
    laserweld::LaserWeldParamMatch tables;
    tables.param_match["PowerData1"] = c.table;
    EXPECT_EQ(control->powerMatch_SetChannel(c.channel, tables, "PowerData1", c.speed), c.result);
    if (c.signal) {
        const std::vector<double> written = values(c.signal);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_DOUBLE_EQ(written[0], c.value);
        // Counts the writes to all outputs, not just the expected one: matching one channel must
        // leave the other two untouched.
        EXPECT_EQ(writes().size(), 1u);
    } else {
        EXPECT_TRUE(writes().empty());
    }
    // A null warning only skips this check. It does not assert that the log stayed silent.
    if (c.warning) {
        EXPECT_TRUE(log.contains(c.warning, g3::WARN.value));
    }
}

// Comparisons with NaN are false, so such a speed is neither below the first row nor above the
// last. The case using it expects a refusal with nothing written.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Speeds outside the table take the nearest row: 5 gives 1000 and 50 gives 200. Between rows the
// value is linear: speed 5 between 1234 and 1235 gives 1234.5, written as 1235, while 4.9 gives
// 1234.49, written as 1234. Duty keeps its fraction, 37 + 0.8 = 37.8. One row, or two rows at one
// speed, leave no span to interpolate over and are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedMatchChannel,
    ::testing::Values(
        MatchCase{"power_between_rows", table(kTwoRows), 0, 15, true, "AO_P", 1500, nullptr},
        MatchCase{"frequency_between_rows", table(kTwoRows), 1, 15, true, "AO_F", 150, nullptr},
        MatchCase{"duty_between_rows", table(kTwoRows), 2, 15, true, "AO_D", 30, nullptr},
        MatchCase{"below_the_first_row", table(kTwoRows), 0, 5, true, "AO_P", 1000, nullptr},
        MatchCase{"above_the_last_row", table(kTwoRows), 1, 50, true, "AO_F", 200, nullptr},
        MatchCase{"power_half_rounds_up", table({{0, 1234, 0, 0}, {10, 1235, 0, 0}}), 0, 5, true,
                  "AO_P", 1235, nullptr},
        MatchCase{"power_below_half_rounds_down", table({{0, 1234, 0, 0}, {10, 1235, 0, 0}}), 0,
                  4.9, true, "AO_P", 1234, nullptr},
        MatchCase{"duty_is_not_rounded", table({{0, 0, 0, 37}, {10, 0, 0, 38}}), 2, 8, true, "AO_D",
                  37.8, nullptr},
        MatchCase{"power_disabled", table(kTwoRows, false), 0, 15, false, nullptr, 0, nullptr},
        MatchCase{"frequency_disabled", table(kTwoRows, true, false), 1, 15, false, nullptr, 0,
                  "Frequency match calculation failed or function is disabled"},
        MatchCase{"duty_disabled", table(kTwoRows, true, true, false), 2, 15, false, nullptr, 0,
                  "Duty cycle match calculation failed or function is disabled"},
        MatchCase{"single_row", table({{10, 1000, 100, 20}}), 0, 15, false, nullptr, 0, nullptr},
        MatchCase{"one_distinct_speed", table({{10, 1000, 100, 20}, {10, 2000, 200, 40}}), 0, 15,
                  false, nullptr, 0, nullptr},
        MatchCase{"no_such_channel", table(kTwoRows), 3, 15, false, nullptr, 0, nullptr},
        MatchCase{"speed_not_a_number", table(kTwoRows), 0, kNan, false, nullptr, 0, nullptr}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST_F(ParamTest, SpeedMatchAcceptsADisabledOutputAndReportsOtherFailures) {
    laserweld::LaserWeldParamMatch tables;
    tables.param_match["PowerData1"] = table(kTwoRows);
    EXPECT_FALSE(control->powerMatch_SetChannel(0, tables, "PowerData9", 15));

    // An output switched off in the IO configuration counts as success, whereas matching switched
    // off in the table returns false, as the power_disabled case shows.
    io([](laserweld::LaserWeldIOConfig& c) { c.power_enabled = false; });
    EXPECT_TRUE(control->powerMatch_SetChannel(0, tables, "PowerData1", 15));

    board::injectFault(board::Operation::Set, "AO_F");
    board::injectFault(board::Operation::Set, "AO_D");
    EXPECT_FALSE(control->powerMatch_SetChannel(1, tables, "PowerData1", 15));
    EXPECT_TRUE(log.contains("Failed to set frequency, error code: ", g3::ERROR.value));
    EXPECT_FALSE(control->powerMatch_SetChannel(2, tables, "PowerData1", 15));
    EXPECT_TRUE(log.contains("Failed to set duty cycle, error code: ", g3::ERROR.value));
    // Also covers the accepted call on the disabled power output: it returned true without
    // writing.
    EXPECT_TRUE(writes().empty());
}

// Having an ID means that the stored name is a key of the tables, not merely that a name was set.
// The lookup is case-sensitive, and an empty table entry is enough.
TEST_F(ParamTest, TheSelectedTableIsKnownOnlyByItsExactName) {
    EXPECT_EQ(control->powerMatch_GetDataID(), "");
    EXPECT_FALSE(control->powerMatch_HasDataID());
    matchTables([](laserweld::LaserWeldParamMatch& t) { t.param_match["PowerData1"] = {}; });
    control->powerMatch_SetDataID("powerdata1");
    EXPECT_FALSE(control->powerMatch_HasDataID());
    control->powerMatch_SetDataID("PowerData1");
    EXPECT_TRUE(control->powerMatch_HasDataID());
    EXPECT_EQ(control->powerMatch_GetDataID(), "PowerData1");
}

// Switches off three times: not welding, welding with an unknown recipe, and welding with a known
// one. Only the last may write, so the write log needs no clearing in between.
TEST_F(ParamTest, SwitchingMatchingOffRestoresTheWeldValuesOnlyWhileWelding) {
    // The limit lies below the 1200 of LsData1, so the restored power is 1000, while frequency and
    // duty come back unchanged.
    settings([](laserweld::LaserWeldSettingConfig& s) { s.laser_power = 1000; });
    control->lsParamMatch_On();
    EXPECT_TRUE(control->lsParamMatch_IsOn());
    control->lsParamMatch_Off();
    EXPECT_FALSE(control->lsParamMatch_IsOn());
    EXPECT_TRUE(log.contains("lsParamMatch_Off skip, weldState_IsWelding is false"));
    EXPECT_TRUE(writes().empty());

    // Sets the flag directly, so no weld sequence runs and adds writes of its own.
    Access::welding(*control) = true;
    control->setLaserDataID("LsData9");
    control->lsParamMatch_Off();
    EXPECT_TRUE(log.contains("lsParamMatch_Off skip, LaserDataID invalid", g3::WARN.value));
    EXPECT_TRUE(writes().empty());

    control->setLaserDataID("LsData1");  // weld values 1200, 500, 80
    control->lsParamMatch_On();
    control->lsParamMatch_Off();
    EXPECT_FALSE(control->lsParamMatch_IsOn());
    EXPECT_TRUE(
        log.contains("lsParamMatch_Off restore weld "
                     "param,laser_id:LsData1,power:1000,frequency:500,dutycycle:80"));
    const auto all = writes();
    // Exactly three writes, in the order power, frequency, duty.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "AO_P");
    EXPECT_EQ(all[0].value, 1000);
    EXPECT_EQ(all[1].name, "AO_F");
    EXPECT_EQ(all[1].value, 500);
    EXPECT_EQ(all[2].name, "AO_D");
    EXPECT_EQ(all[2].value, 80);
}

TEST_F(ParamTest, TheMatchTickFollowsTheToolSpeedWhileWelding) {
    matchTables(
        [](laserweld::LaserWeldParamMatch& t) { t.param_match["PowerData1"] = table(kTwoRows); });
    control->powerMatch_SetDataID("PowerData1");
    control->lsParamMatch_On();
    // The speed is in place before the step becomes welding, so the first match already sees 15
    // and the halfway values can be awaited.
    tarnel_api::plugin_motion::sim::setTcpSpeed(15);
    Access::setStep(*control, LASER_WELDING);
    ASSERT_TRUE(waitForWrite("AO_P", 1500));
    ASSERT_TRUE(waitForWrite("AO_F", 150));
    ASSERT_TRUE(waitForWrite("AO_D", 30));
    // Speed 20 sits exactly on the second row, so the power must become that row's 2000. This
    // shows that matching goes on with the new speed after its first writes.
    tarnel_api::plugin_motion::sim::setTcpSpeed(20);
    ASSERT_TRUE(waitForWrite("AO_P", 2000));
}

}  // namespace
}  // namespace paramtest
