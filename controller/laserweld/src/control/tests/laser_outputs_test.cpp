// The laser output setters and read-backs on the simulated board, the point text of the
// diagnostics and the speed-matching tick.

#include <cmath>
#include <limits>
#include <sstream>

#include "hardware/analog_hardware/io_channels.h"
#include "hardware/machine_defs.h"
#include "laser_fixture.h"

namespace {

// NaN fails every ordered comparison, so a test such as value < 0 does not catch it; the tables
// below require it to be refused all the same.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Setter = int (LaserWeldControl::*)(const double&);
using Getter = int (LaserWeldControl::*)(int*);

// Binds one process value to its setter, its getter and the port name for each channel type, so
// the same test loop can serve power, duty cycle and frequency. The fields entry holds pointers to
// members, which lets route() edit the matching type, port and bias in the IO configuration.
struct Output {
    const char* name;
    Setter set;
    Getter get;
    const ChannelFields* fields;
    const char* analog;  // native channel
    const char* group;
    const char* reg;
};

const Output kPower{"power",
                    &LaserWeldControl::setLaserPower,
                    &LaserWeldControl::getLaserPower,
                    &io_channels::kPower,
                    "AO_P",
                    "GO_P",
                    "R_P"};
const Output kDuty{"duty",
                   &LaserWeldControl::setLaserDutyCycle,
                   &LaserWeldControl::getLaserDutyCycle,
                   &io_channels::kDutyCycle,
                   "AO_D",
                   "GO_D",
                   "R_D"};
const Output kFreq{"frequency",
                   &LaserWeldControl::setLaserFrequency,
                   &LaserWeldControl::getLaserFrequency,
                   &io_channels::kFrequency,
                   "AO_F",
                   "GO_F",
                   "R_F"};

// A request in process units, and the value expected on the channel after conversion through the
// curve.
struct SetterCase {
    const Output* output;
    int channelType;
    double request;
    int ret;
    std::optional<double> written;  // none: nothing may be written
};

// Lets PrintToString show a failing case in readable form; without it GoogleTest would print raw
// bytes.
std::ostream& operator<<(std::ostream& os, const SetterCase& c) {
    return os << c.output->name << " type " << c.channelType << " request " << c.request;
}

// Any type other than group or register falls back to the analog name.
const char* portOf(const Output& output, int channelType) {
    return channelType == CHANNEL_GROUP      ? output.group
           : channelType == CHANNEL_REGISTER ? output.reg
                                             : output.analog;
}

}  // namespace

class LaserOutputTest : public LaserTest {
  protected:
    // Routes the output to the port of the channel type.
    void route(const Output& output, int channelType) {
        // Can be called after connect(): the setter tests connect once and change the route for
        // each case.
        io([&](IOConfig& c) {
            c.*(output.fields->type) = channelType;
            c.*(output.fields->port) = portOf(output, channelType);
            c.*(output.fields->bias) = 0;
        });
    }
};

// Curves map channel value to process value and are read backwards here. Power 1200 lies a quarter
// of the way from 600 to 3000, giving 1 + 0.25 * 4 = 2.0. Duty cycle 80 gives 500 + 70 * 50 =
// 4000, and frequency 500 gives 250 + 400 * 2.5 = 1250.
TEST_F(LaserOutputTest, SettersConvertThroughTheCurveAndPickTheOperationByIoType) {
    connect();
    // Requests beyond a curve end take the end node, so power 300 is written as 1.0, but zero
    // bypasses the curve and writes 0. Negative power and frequency are refused, while negative
    // duty cycle is raised to 0. Infinite power is cut by its limit first and accepted; frequency
    // has no such limit and refuses infinity.
    const SetterCase cases[] = {
        // power curve {1: 600, 5: 3000}, limit 3000
        {&kPower, CHANNEL_NATIVE, 1200, 0, 2.0},
        {&kPower, CHANNEL_NATIVE, 300, 0, 1.0},
        {&kPower, CHANNEL_NATIVE, 4000, 0, 5.0},
        {&kPower, CHANNEL_NATIVE, kInf, 0, 5.0},
        {&kPower, CHANNEL_NATIVE, 0, 0, 0.0},
        {&kPower, CHANNEL_NATIVE, -0.4, 0, 0.0},
        {&kPower, CHANNEL_NATIVE, -1, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kPower, CHANNEL_NATIVE, -kInf, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kPower, CHANNEL_NATIVE, kNaN, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kPower, CHANNEL_GROUP, 1200, 0, 2.0},
        {&kPower, CHANNEL_GROUP, 300, 0, 1.0},
        {&kPower, CHANNEL_GROUP, 0, 0, 0.0},
        {&kPower, CHANNEL_REGISTER, 1200, 0, 2.0},
        // duty-cycle curve {500: 10, 5000: 100}
        {&kDuty, CHANNEL_NATIVE, 80, 0, 4000.0},
        {&kDuty, CHANNEL_NATIVE, 150, 0, 5000.0},
        {&kDuty, CHANNEL_NATIVE, kInf, 0, 5000.0},
        {&kDuty, CHANNEL_NATIVE, 5, 0, 500.0},
        {&kDuty, CHANNEL_NATIVE, -5, 0, 0.0},
        {&kDuty, CHANNEL_NATIVE, -kInf, 0, 0.0},
        {&kDuty, CHANNEL_NATIVE, kNaN, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kDuty, CHANNEL_GROUP, 80, 0, 4000.0},
        {&kDuty, CHANNEL_REGISTER, 80, 0, 4000.0},
        // frequency curve {250: 100, 5000: 2000}, no upper limit of its own
        {&kFreq, CHANNEL_NATIVE, 500, 0, 1250.0},
        {&kFreq, CHANNEL_NATIVE, 0, 0, 0.0},
        {&kFreq, CHANNEL_NATIVE, 9000, 0, 5000.0},
        {&kFreq, CHANNEL_NATIVE, -1, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kFreq, CHANNEL_NATIVE, 1e12, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kFreq, CHANNEL_NATIVE, kInf, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kFreq, CHANNEL_NATIVE, kNaN, MACHINE_RET_OUT_OF_RANGE, std::nullopt},
        {&kFreq, CHANNEL_GROUP, 500, 0, 1250.0},
        {&kFreq, CHANNEL_REGISTER, 500, 0, 1250.0},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        route(*c.output, c.channelType);
        board::clearLog();
        EXPECT_EQ(((*control).*c.output->set)(c.request), c.ret);
        const auto writes = board::writes();
        // A refused request must leave the output at its former value, so not even a zero may be
        // written.
        if (!c.written) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        // The port name shows which kind of channel the setter picked.
        EXPECT_EQ(writes[0].name, portOf(*c.output, c.channelType));
        EXPECT_DOUBLE_EQ(writes[0].value, *c.written);
    }
}

TEST_F(LaserOutputTest, WithoutAUsableCurveTheProcessValueItselfIsWritten) {
    connect();
    // Three ways for a curve to be unusable: a single node, two nodes at the same channel value,
    // and two nodes with the same process value, which cannot be inverted.
    curves([](Curves& c) {
        c.power_nodes_data = {{1.0, 600}};
        c.dutycycle_nodes_data = {{500.0, 10}, {500.0, 90}};
        c.frequency_nodes_data = {{100.0, 50}, {200.0, 50}};  // flat: slope 0
    });
    // Rounding shows up here because no curve hides it: duty cycle keeps 37.6 on an analog channel
    // but becomes 38 on a group output, while frequency 500.4 is rounded to 500 even on an analog
    // channel.
    const SetterCase cases[] = {
        {&kPower, CHANNEL_NATIVE, 1200, 0, 1200.0}, {&kPower, CHANNEL_GROUP, 1199.5, 0, 1200.0},
        {&kDuty, CHANNEL_NATIVE, 37.6, 0, 37.6},    {&kDuty, CHANNEL_GROUP, 37.6, 0, 38.0},
        {&kFreq, CHANNEL_NATIVE, 500.4, 0, 500.0},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        route(*c.output, c.channelType);
        board::clearLog();
        EXPECT_EQ(((*control).*c.output->set)(c.request), c.ret);
        ASSERT_EQ(board::writes().size(), 1u);
        EXPECT_DOUBLE_EQ(board::writes()[0].value, *c.written);
    }
}

// The order decides the result. With limit 0 a request of 1200 becomes 0, which is valid and
// written; with limit -5 it becomes -5 and is refused, although the request itself was positive.
TEST_F(LaserOutputTest, PowerLimitAppliesBeforeTheSignTest) {
    connect();
    settings([](Settings& s) { s.laser_power = 0; });
    EXPECT_EQ(control->setLaserPower(1200), 0);
    EXPECT_EQ(firstWrite("AO_P", 0.0).has_value(), true);
    settings([](Settings& s) { s.laser_power = -5; });
    board::clearLog();
    EXPECT_EQ(control->setLaserPower(1200), MACHINE_RET_OUT_OF_RANGE);
    EXPECT_TRUE(board::writes().empty());
    // An edited limit applies from the next write on.
    settings([](Settings& s) { s.laser_power = 1800; });
    // 2400 is cut to 1800, which the power curve turns into 1 + 1200 / 600 = 3.0.
    EXPECT_EQ(control->setLaserPower(2400), 0);
    EXPECT_TRUE(waitForWrite("AO_P", 3.0));
}

// The setters hand on the result of the machine layer, so a caller can tell an unsupported output
// from a disabled one and from a failed write. Before connect() even a request of 0 is
// unsupported.
TEST_F(LaserOutputTest, MachineResultsPassThroughUnchanged) {
    // Main switch off: the empty machine has no IO type for any output.
    for (const Output* output : {&kPower, &kDuty, &kFreq}) {
        EXPECT_EQ(((*control).*output->set)(10), MACHINE_RET_UNSUPPORTED) << output->name;
        EXPECT_EQ(((*control).*output->set)(0), MACHINE_RET_UNSUPPORTED) << output->name;
    }
    connect();
    io([](IOConfig& c) { c.power_enabled = false; });
    EXPECT_EQ(control->setLaserPower(1200), MACHINE_RET_DISABLED);
    board::injectFault(board::Operation::Set, "AO_D");
    EXPECT_EQ(control->setLaserDutyCycle(80), MACHINE_RET_IO_FAILED);
    // Covers both calls above: neither the disabled output nor the failed one leaves a write in
    // the log.
    EXPECT_TRUE(board::writes().empty());
}

// The way back does not stop at the curve ends as writing does: 1e12 on the power channel is
// extrapolated and then held at INT_MAX rather than becoming 3000. Fractions are cut, not rounded,
// and a command of 0 reads as 0 although the curve starts at 600.
TEST_F(LaserOutputTest, ReadBacksConvertTheCommandBack) {
    connect();
    struct Case {
        const Output* output;
        double command;
        int ret;
        int value;  // -7: left untouched
    };
    const Case cases[] = {
        {&kPower, 2.0, 0, 1200},  {&kPower, 0.0, 0, 0},    {&kPower, 1e12, 0, INT_MAX},
        {&kDuty, 4000.0, 0, 80},  {&kDuty, 4999.0, 0, 99},  // 99.98 truncated
        {&kFreq, 1250.0, 0, 500}, {&kFreq, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output->name) + " " + std::to_string(c.command));
        // Put on the board directly, so the result depends on the read-back alone and not on a
        // setter.
        ASSERT_TRUE(board::setValue(board::Kind::AO, c.output->analog, c.command));
        int value = -7;
        EXPECT_EQ(((*control).*c.output->get)(&value), c.ret);
        EXPECT_EQ(value, c.value);
    }
}

// Writing falls back to the raw value without a curve, but reading does not: 2.0 cannot be
// converted and is refused with the argument left alone. Zero needs no curve and still reads as 0.
TEST_F(LaserOutputTest, ReadBackWithoutACurveKnowsOnlyZero) {
    connect();
    curves([](Curves& c) { c.power_nodes_data = {{1.0, 600}}; });
    int value = -7;
    ASSERT_TRUE(board::setValue(board::Kind::AO, "AO_P", 2.0));
    EXPECT_EQ(control->getLaserPower(&value), MACHINE_RET_OUT_OF_RANGE);
    EXPECT_EQ(value, -7);
    ASSERT_TRUE(board::setValue(board::Kind::AO, "AO_P", 0.0));
    EXPECT_EQ(control->getLaserPower(&value), 0);
    EXPECT_EQ(value, 0);
}

// No connect() here. Reading reports the output as disabled, whereas the setters report it as
// unsupported in the same state.
TEST_F(LaserOutputTest, ReadBackOfTheEmptyMachineLeavesTheArgument) {
    for (const Output* output : {&kPower, &kDuty, &kFreq}) {
        int value = -7;
        EXPECT_EQ(((*control).*output->get)(&value), MACHINE_RET_DISABLED) << output->name;
        EXPECT_EQ(value, -7);
    }
}

// Pins the text exactly, spaces included: each joint and ext value is followed by a space, and an
// empty ext list prints as bare braces.
TEST_F(LaserOutputTest, PointTextOfTheDiagnostics) {
    tarnel_api::const_data::pose::PointAPI point;
    point.pose.position = {100, 0, 300};
    point.pose.orientation = {1, 0, 0, 0};
    point.joint.assign(6, 0.0);
    std::ostringstream text;
    text << point;
    EXPECT_EQ(text.str(),
              "point:{pose:{{100,0,300}, {1,0,0,0}} is_joint: 0 joint:{{0 0 0 0 0 0 } ext:{}} "
              "arm_angle:0 confdata:{0 0 0 0 0 0 0 0");

    point.is_joint = true;
    point.ext = {1.5, -2};
    point.confdata = {1, 2, 3, 4, 5, 6, 7, 8};
    point.arm_angle = 0.5;
    std::ostringstream more;
    more << point;
    EXPECT_EQ(more.str(),
              "point:{pose:{{100,0,300}, {1,0,0,0}} is_joint: 1 joint:{{0 0 0 0 0 0 } ext:{1.5 "
              "-2 }} arm_angle:0.5 confdata:{1 2 3 4 5 6 7 8");
}

// ---- speed matching tick ----

class ParamMatchTickTest : public LaserOutputTest {
  protected:
    // The table and the speed are in place before connect(). A speed of 15 lies midway between the
    // rows for 10 and 20, so the interpolated values are the plain averages: power 1500, frequency
    // 375 and duty cycle 40.
    void SetUp() override {
        LaserOutputTest::SetUp();
        laserweld::PowerData table;
        table.PowerDataID = "PowerData1";
        table.power_enable = true;
        table.frequency_enable = true;
        table.dutycycle_enable = true;
        table.power_data[0] = {10, 1000, 250, 20};
        table.power_data[1] = {20, 2000, 500, 60};
        change<laserweld::LaserWeldParamMatch>(
            laserweld::WELD_PARAM_MATCH,
            [&](laserweld::LaserWeldParamMatch& m) { m.param_match["PowerData1"] = table; });
        tarnel_api::plugin_motion::sim::setTcpSpeed(15.0);
        connect();
    }
};

// Writing needs three things together: a known table, matching switched on and the step
// LASER_WELDING. The values then pass through the setters' curves, so power 1500 becomes 1 + 900 /
// 600 = 2.5.
TEST_F(ParamMatchTickTest, WhileWeldingTheOutputsFollowTheToolSpeed) {
    control->powerMatch_SetDataID("PowerData1");
    control->lsParamMatch_On();
    Access::setStep(*control, LASER_WELDING);
    control->paramMatch_Loop();
    // power 1500 -> 2.5, frequency 375 -> 937.5, duty cycle 40 -> 2000
    EXPECT_TRUE(firstWrite("AO_P", 2.5).has_value());
    EXPECT_TRUE(firstWrite("AO_F", 937.5).has_value());
    EXPECT_TRUE(firstWrite("AO_D", 2000.0).has_value());
}

// Takes away one condition at a time: first the welding step, then a known table, then the switch.
TEST_F(ParamMatchTickTest, NothingIsWrittenOutsideWeldingOrWithoutATable) {
    control->powerMatch_SetDataID("PowerData1");
    control->lsParamMatch_On();
    Access::setStep(*control, LASER_ON_LASER_RAMP_OK);
    control->paramMatch_Loop();
    // The core's own loop ticks as well: each state is left for the next without passing
    // through welding with the table on.
    control->powerMatch_SetDataID("PowerData9");
    // Set only after the unknown table id is in place; the other order would let a background tick
    // write with the valid table.
    Access::setStep(*control, LASER_WELDING);
    control->paramMatch_Loop();
    // Switched off before the valid id returns, because the step is still LASER_WELDING.
    control->lsParamMatch_Off();
    control->powerMatch_SetDataID("PowerData1");
    control->paramMatch_Loop();
    EXPECT_TRUE(writesTo("AO_P").empty());
    // The tool speed is not even queried, so the tick gives up before it reaches the motion
    // interface.
    EXPECT_EQ(
        tarnel_api::plugin_motion::sim::count(tarnel_api::plugin_motion::sim::Op::GetTcpSpeedVel),
        0u);
}
