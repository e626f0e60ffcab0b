// LsParaSet while welding: the immediate switch, the switch over a time and over the next
// move, their refusals, the wire-enable mismatch, and the ramp channels' setter.

#include <memory>

#include "flow_fixture.h"

using namespace flowtest;
using namespace std::chrono_literals;

// Adds the second recipe to the base fixture. The tests switch from LsData1, whose weld values
// they expect as 1200, 500, 80 and 10, to LsData2: power, frequency and wire speed rise while the
// duty cycle falls, so ramps in both directions are covered.
class RecipeSwitchTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        recipe(
            [](laserweld::LsParam& p) {
                // Each of these four values differs from its LsData1 counterpart, so a write of a
                // new value cannot be mistaken for an old one.
                p.laser_power_weld = 1500;
                p.frequency_weld = 700;
                p.duty_cycle_weld = 60;
                p.feeding_speed_run = 30;
                // Shows up as GO_PROC=4 in the time switch of zero, where the process-job output
                // is enabled.
                p.process_job = 4;
                p.work_mode = 1;
            },
            "LsData2");
    }

    // Sets both flags, because a recipe with the start flag alone does not count as a wire recipe.
    // Apply it to both recipes of a switch, or the switch ends in the wire mismatch instead of
    // writing values.
    static void wireOn(laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.wire_feed_enable_end = true;
    }

    // Keeps the order of the writes, so comparing it with a list checks the order and rules out
    // extra writes. The cast cuts off fractions: 12.9 reads as 12.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const Out& w : writes()) {
            out.push_back(w.name + "=" + std::to_string(static_cast<int>(w.value)));
        }
        return out;
    }

    // The weld move after the switch, as its record and as the motion service runs it: the
    // distance query names the line before the record's.
    static laserweld::LASER_CMD_DATA nextMove() {
        laserweld::LASER_CMD_DATA next;
        next.cmd_hash = "MAIN.MOD_12_LSMOVEL";
        next.cmd_file = "main.mod";
        next.command = "lsmovel";
        next.line = 12;
        return next;
    }
    static void moveTo(double distance) {
        tarnel_api::plugin_motion::sim::setDistanceToDestination(nextMove().line - 1, distance);
    }
    void startMove(double distance) {
        // Set before the start callback, since the ramps take this distance as the length of the
        // whole path. A later value would give a wrong share for each position after it.
        moveTo(distance);
        const laserweld::LASER_CMD_DATA next = nextMove();
        auto move = std::make_shared<laserweld::QuickMoveData>();
        // The hash is the one handed to lsPara_SetRampByPos; it ties the running move to the ramp
        // prepared for it.
        move->CmdInfo = {next.cmd_hash, "laseron", "LsMoveL", next.cmd_file, next.line};
        control->motionCb_OnMoveStart(move);
        drainLoop();  // the ramps took their start distance
    }
    // Ends the move under the same hash as startMove. Draining the loop lets the work queued by
    // the callback finish before the test looks at the outcome.
    void finishMove() {
        const laserweld::LASER_CMD_DATA next = nextMove();
        control->motionCb_OnMoveFinish(std::make_shared<laserweld::MoveCmdData>(
            laserweld::MoveCmdData{next.cmd_hash, "laseron", "LsMoveL", next.cmd_file, next.line}));
        drainLoop();
    }
    // The writes go from `from` to `to` without turning back; the first is a step of the way.
    static void expectRamp(const std::vector<Out>& out, double from, double to) {
        // Guards front() and back() below. A fatal assertion leaves just this helper, so the
        // calling test goes on with its next line.
        ASSERT_FALSE(out.empty());
        EXPECT_NE(out.front().value, from);
        EXPECT_EQ(out.back().value, to);
        // Turns a falling ramp into a rising one for the comparisons. For the duty cycle from 80
        // to 60 the sign is -1, and a write of 75 gives 5 against the start and -15 against the
        // target, which passes both bounds.
        const double sign = to > from ? 1.0 : -1.0;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_GE(sign * (out[i].value - from), 0.0) << out[i].name << " write " << i;
            EXPECT_LE(sign * (out[i].value - to), 0.0) << out[i].name << " write " << i;
            if (i > 0) {
                EXPECT_GE(sign * (out[i].value - out[i - 1].value), 0.0) << out[i].name << " " << i;
            }
        }
    }
};

// The welding flag is left unset here: unlike the two ramp forms, the immediate switch does not
// ask for a running weld.
TEST_F(RecipeSwitchTest, ImmediateSwitchWritesTheNewWeldValuesEvenOutsideAWeld) {
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    control->laserTask_ReSetDataID("LsData1", "LsData2");
    EXPECT_EQ(control->getLaserDataID(), "LsData2");
    // The order is part of the check: power, frequency, duty cycle, wire. The time switch of zero
    // writes the duty cycle before the frequency.
    const std::vector<std::string> expected = {"AO_P=1500", "AO_F=700", "AO_D=60", "AO_W=30"};
    EXPECT_EQ(names(), expected);
}

// The limits of the settings win over the recipe: 1500 is cut to 1000 and the wire speed of 30 to
// 20.
TEST_F(RecipeSwitchTest, ImmediateSwitchLimitsPowerAndWireSpeed) {
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.laser_power = 1000;
        s.max_feed_speed = 20;
    });
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    control->laserTask_ReSetDataID("LsData1", "LsData2");
    EXPECT_EQ(lastValue("AO_P"), 1000.0);
    EXPECT_EQ(lastValue("AO_W"), 20.0);
}

// All three forms of the switch must treat the mismatch alike: report it, pause the program and
// write no new power.
TEST_F(RecipeSwitchTest, ADifferentWireStateStopsTheWeld) {
    // Wire on at the start only does not count as a wire recipe.
    recipe([](laserweld::LsParam& p) { p.wire_feed_enable_start = true; });
    recipe(wireOn, "LsData2");
    Access::welding(*control) = true;
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        // Reports, pause flag and board log are reset for each variant, so that a form that did
        // nothing could not pass on what the one before it left behind.
        userlog::clear();
        Access::pause(*control) = false;
        board::clearLog();
        if (variant == 0) {
            control->laserTask_ReSetDataID("LsData1", "LsData2");
        } else if (variant == 1) {
            // A time above zero, so this variant asks for a real ramp and not for the direct write
            // of a zero time.
            control->lsPara_SetRampByTime("LsData1", "LsData2", 50);
        } else {
            laserweld::LASER_CMD_DATA next;
            next.cmd_hash = "MAIN.MOD_12_LSMOVEL";
            control->lsPara_SetRampByPos("LsData1", "LsData2", next);
        }
        EXPECT_TRUE(reported(1004113, "1004113.WireEnableState.Mismatch", ""));
        // The second report and the pause follow from work outside the call, so they are waited
        // for, while the mismatch report above is there on return.
        ASSERT_TRUE(waitUntil([] { return reportCount(1000001) == 1; }));
        ASSERT_TRUE(waitUntil([&] { return Access::pause(*control).load(); }));
        EXPECT_FALSE(firstWrite("AO_P", 1500.0).has_value());
    }
    EXPECT_TRUE(log.contains("Report user log :1004113.WireEnableState.Mismatch", g3::ERROR.value));
}

// With no time to ramp over, the targets are written inside the call, so the test can compare the
// writes without waiting.
TEST_F(RecipeSwitchTest, TimeSwitchOfZeroWritesTheTargetsAtOnce) {
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    io([](laserweld::LaserWeldIOConfig& i) { i.process_job_enabled = true; });
    Access::welding(*control) = true;
    control->lsPara_SetRampByTime("LsData1", "LsData2", 0);
    // The process job goes out ahead of the values, so the new job number is set before the new
    // power.
    const std::vector<std::string> expected = {"GO_PROC=4", "AO_P=1500", "AO_D=60", "AO_F=700",
                                               "AO_W=30"};
    EXPECT_EQ(names(), expected);
    EXPECT_TRUE(log.contains("b_feeder_enable && wire_switch:1"));
    // Nothing was written before, so the start value of 1200 is the weld power of the old recipe.
    EXPECT_TRUE(log.contains("power:1200 >>> 1500"));
}

TEST_F(RecipeSwitchTest, TimeSwitchRampsFromThePresentValuesToTheNewOnes) {
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    weldUntilWelding();
    // Drops the writes of the weld start; what remains in the log afterwards belongs to the
    // switch.
    board::clearLog();
    // Taken before the call, so the measured span includes the whole ramp and cannot come out too
    // short.
    const Clock::time_point start = Clock::now();
    control->lsPara_SetRampByTime("LsData1", "LsData2", 60);
    ASSERT_TRUE(waitForWrite("AO_P", 1500.0));
    ASSERT_TRUE(waitForWrite("AO_F", 700.0));
    ASSERT_TRUE(waitForWrite("AO_D", 60.0));
    ASSERT_TRUE(waitForWrite("AO_W", 30.0));
    // The bound of 40 ms for a ramp of 60 ms leaves room for the timer's steps but still tells a
    // ramp from a jump.
    EXPECT_GE(msBetween(start, firstWrite("AO_P", 1500.0)->time), 40.0);
    const std::vector<Out> power = writes("AO_P");
    // Three writes or more show intermediate values. The first must lie from 1200 up to below
    // 1500: a ramp that began at zero or went straight to the target would fail.
    ASSERT_GE(power.size(), 3u);
    EXPECT_GE(power.front().value, 1200.0);
    EXPECT_LT(power.front().value, 1500.0);
    for (size_t i = 1; i < power.size(); ++i) {
        EXPECT_GE(power[i].value, power[i - 1].value);
    }
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_TRUE(userlog::reports().empty());
}

// The wire flags of both recipes agree, so the switch goes through, but a disabled feeder takes
// the wire channel out of it. The zero time makes the missing write visible at once, and not even
// a 0 may be written to AO_W.
TEST_F(RecipeSwitchTest, WithoutAFeederTheWireSpeedIsNotRamped) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = false; });
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    Access::welding(*control) = true;
    control->lsPara_SetRampByTime("LsData1", "LsData2", 0);
    EXPECT_FALSE(lastValue("AO_W").has_value());
    EXPECT_TRUE(log.contains("b_feeder_enable && wire_switch:0"));
}

namespace {

// The order matters: formName uses the value as an index into its list of names.
enum class SwitchForm { Immediate, TimeZero, Time, Pos };

// Runs the same arc-start test once for each form of the switch.
class ArcStartSwitchTest : public RecipeSwitchTest,
                           public ::testing::WithParamInterface<SwitchForm> {};

TEST_P(ArcStartSwitchTest, EndsTheArcStartRampsAndTheWeldRunsOnTheNewRecipe) {
    // Long enough that the switch certainly falls into the running start ramps instead of after
    // them.
    recipe([](laserweld::LsParam& p) { p.ramp_value_start = 2000; });
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    // All channels started; the power, frequency and duty-cycle ramps run for 2 s.
    ASSERT_TRUE(waitUntil([&] {
        // Read once, so that both comparisons see the same step even if the sequence moves on in
        // between.
        const uint16_t step = Access::step(*control);
        return step >= LASER_ON_LASER_RAMP_FEEDSPEED_OK && step < LASER_ON_LASER_RAMP_OK;
    }));
    // Each form has to take over from the start ramps, which would otherwise go on writing values
    // of the old recipe to the same outputs.
    switch (GetParam()) {
        case SwitchForm::Immediate:
            control->laserTask_ReSetDataID("LsData1", "LsData2");
            break;
        case SwitchForm::TimeZero:
            control->lsPara_SetRampByTime("LsData1", "LsData2", 0);
            break;
        case SwitchForm::Time:
            control->lsPara_SetRampByTime("LsData1", "LsData2", 60);
            break;
        case SwitchForm::Pos:
            control->lsPara_SetRampByPos("LsData1", "LsData2", nextMove());
            break;
    }
    // Checked right after the call: the sequence is moved to welding by the switch itself and does
    // not wait for the new ramp to end.
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_TRUE(log.contains(" convert LASER_ON_LASER_RAMP_OK"));
    // The position form writes nothing until its move runs, so the move is played here in one jump
    // from 100 left to 0 left.
    if (GetParam() == SwitchForm::Pos) {
        startMove(100.0);
        moveTo(0.0);
    }
    ASSERT_TRUE(waitForWrite("AO_P", 1500.0));
    ASSERT_TRUE(waitForWrite("AO_F", 700.0));
    ASSERT_TRUE(waitForWrite("AO_D", 60.0));
    if (GetParam() == SwitchForm::Pos) {
        finishMove();
    }
    // Each arc-start channel ends at its next tick, writing nothing.
    ASSERT_TRUE(waitUntil([&] { return log.count("End m_step >= LASER_ON_LASER_RAMP_OK") >= 3; }));
    // Looked at after the old channels have ended. A start ramp that still wrote once more would
    // show here as a value other than the new recipe's.
    EXPECT_EQ(lastValue("AO_P"), 1500.0);
    EXPECT_EQ(lastValue("AO_F"), 700.0);
    EXPECT_EQ(lastValue("AO_D"), 60.0);
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
}

// Gives the test cases readable names. The names must be unique and made of letters, digits or
// underscores, as the test framework demands.
std::string formName(const ::testing::TestParamInfo<SwitchForm>& info) {
    static const char* const names[] = {"Immediate", "TimeZero", "Time", "Pos"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Forms, ArcStartSwitchTest,
                         ::testing::Values(SwitchForm::Immediate, SwitchForm::TimeZero,
                                           SwitchForm::Time, SwitchForm::Pos),
                         formName);

}  // namespace

TEST_F(RecipeSwitchTest, PositionSwitchMovesTheValuesAlongTheNextMoveAndArrivesAtItsEnd) {
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    weldUntilWelding();
    // Must come before the move starts, since the checks on power[0] to power[2] count from the
    // first write of the ramp.
    board::clearLog();
    control->lsPara_SetRampByPos("LsData1", "LsData2", nextMove());
    startMove(100.0);
    // The power follows the share of the path covered.
    for (double left : {75.0, 50.0, 25.0}) {
        // The power rises by 300 over 100 units of path, so by 3 per unit: with 75 left, 25 are
        // covered and 1200 + 25 * 3 = 1275. Waiting for each value before the next step keeps the
        // ramp from skipping one.
        moveTo(left);
        ASSERT_TRUE(waitForWrite("AO_P", 1200.0 + (100.0 - left) * 3.0)) << left;
    }
    moveTo(0.0);
    ASSERT_TRUE(waitForWrite("AO_P", 1500.0));
    ASSERT_TRUE(waitForWrite("AO_F", 700.0));
    ASSERT_TRUE(waitForWrite("AO_D", 60.0));
    ASSERT_TRUE(waitForWrite("AO_W", 30.0));
    finishMove();

    const std::vector<Out> power = writes("AO_P");
    ASSERT_GE(power.size(), 4u);
    EXPECT_EQ(power[0].value, 1275.0);
    EXPECT_EQ(power[1].value, 1350.0);
    EXPECT_EQ(power[2].value, 1425.0);
    expectRamp(power, 1200.0, 1500.0);
    expectRamp(writes("AO_F"), 500.0, 700.0);
    expectRamp(writes("AO_D"), 80.0, 60.0);
    expectRamp(writes("AO_W"), 10.0, 30.0);
    // The prepared ramp is used up by the move; one left behind could act again on a later move
    // with the same hash.
    EXPECT_FALSE(control->paramRamp_HasPreparedByPos(nextMove().cmd_hash));
    EXPECT_TRUE(userlog::reports().empty());
}

TEST_F(RecipeSwitchTest, PositionSwitchIsPreparedForTheNextMove) {
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    // The flag alone is enough here, as the test covers the preparation and starts no move.
    Access::welding(*control) = true;
    laserweld::LASER_CMD_DATA next;
    next.cmd_hash = "MAIN.MOD_12_LSMOVEL";
    next.cmd_file = "main.mod";
    next.line = 12;
    control->lsPara_SetRampByPos("LsData1", "LsData2", next);
    EXPECT_TRUE(control->paramRamp_HasPreparedByPos("MAIN.MOD_12_LSMOVEL"));
    EXPECT_TRUE(log.contains("next_cmd_hash =MAIN.MOD_12_LSMOVEL"));
    EXPECT_TRUE(log.contains("b_feeder_enable && keep_wire_switch:1"));
    EXPECT_FALSE(lastValue("AO_P").has_value());  // nothing changes before the move runs
}

TEST_F(RecipeSwitchTest, RampSwitchesAreRefusedOutsideAWeldWhenSteppedOrForUnknownRecipes) {
    struct Case {
        bool welding;
        bool stepping;
        const char* from;
        const char* to;
        const char* warning;
    };
    // Each row breaks one condition and keeps the others met, so its warning can come from that
    // check alone. The two recipe rows differ in which end of the switch is unknown.
    const Case cases[] = {
        {false, false, "LsData1", "LsData2", "weldState_IsWelding is false"},
        {true, true, "LsData1", "LsData2", "weldState_IsStepRunning is true"},
        {true, false, "LsData9", "LsData2", "checkLaserDataID error,from_laser_data_id:LsData9"},
        {true, false, "LsData1", "LsData9", "checkLaserDataID error,to_laser_data_id:LsData9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        Access::welding(*control) = c.welding;
        tarnel_api::states::sim::setRunningState(c.stepping ? tarnel_api::states::RS_STEP
                                                            : tarnel_api::states::RS_RUNNING);
        // A fresh plan for each row; its target power must still be 0 after the refusal.
        LaserWeldControl::LsParaRampTransition plan;
        bool feeder = false;
        EXPECT_FALSE(control->lsPara_PrepareRampTransition(c.from, c.to, &plan, &feeder));
        EXPECT_TRUE(log.contains(c.warning, g3::WARN.value));
        EXPECT_EQ(plan.target_power, 0);
        // With a time of zero an accepted switch would write during the call, so the empty list of
        // writes below proves the refusal.
        control->lsPara_SetRampByTime(c.from, c.to, 0);
    }
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(userlog::reports().empty());
}

// The limits cut the targets, 1500 to 1400 and 30 to 25, while the old values of 1200 and 10 lie
// within them and are taken as they are.
TEST_F(RecipeSwitchTest, ThePlanStartsFromReadBacksOrTheOldWeldValuesWithinTheLimits) {
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.laser_power = 1400;
        s.max_feed_speed = 25;
    });
    recipe(wireOn);
    recipe(wireOn, "LsData2");
    Access::welding(*control) = true;
    LaserWeldControl::LsParaRampTransition plan;
    bool feeder = false;
    ASSERT_TRUE(control->lsPara_PrepareRampTransition("LsData1", "LsData2", &plan, &feeder));
    EXPECT_TRUE(feeder);
    EXPECT_EQ(plan.start_power, 1200);  // nothing written yet: the old weld values
    EXPECT_EQ(plan.start_frequency, 500);
    EXPECT_EQ(plan.start_duty, 80);
    EXPECT_EQ(plan.start_wire_speed, 10);
    EXPECT_EQ(plan.target_power, 1400);
    EXPECT_EQ(plan.target_frequency, 700);
    EXPECT_EQ(plan.target_duty, 60);
    EXPECT_EQ(plan.target_wire_speed, 25);
    EXPECT_TRUE(plan.from_wire_enabled && plan.to_wire_enabled);

    // Once a value has been written, the plan starts from it: 900 and not the recipe's 1200. The
    // ramp then begins without a jump at the output.
    control->setLaserPower(900.0);
    LaserWeldControl::LsParaRampTransition next;
    ASSERT_TRUE(control->lsPara_PrepareRampTransition("LsData1", "LsData2", &next, &feeder));
    EXPECT_EQ(next.start_power, 900);
}

// The setter's result steers its ramp: true lets the channel go on, false ends it. A false can be
// a quiet end or follow an error, and just the error is reported.
TEST_F(RecipeSwitchTest, ChannelSetterWritesEndsQuietlyOrStopsWithError) {
    // The step's name goes into the error text, which the last part of the test compares.
    Access::setStep(*control, LASER_WELDING);
    auto power = control->lsPara_MakeRampSetCallback(LaserWeldControl::Power);
    EXPECT_TRUE(power(1200.0));
    EXPECT_EQ(lastValue("AO_P"), 1200.0);

    auto wire = control->lsPara_MakeRampSetCallback(LaserWeldControl::WireFeedSpeed);
    // The wire speed is cut to a whole number, not rounded: 12.9 becomes 12.
    EXPECT_TRUE(wire(12.9));
    EXPECT_EQ(lastValue("AO_W"), 12.0);
    // With the wire closed the setter puts the speed to 0 instead of the 14 asked for, then ends
    // its channel.
    Access::wireClosed(*control) = true;
    EXPECT_FALSE(wire(14.0));
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_TRUE(log.contains("WireFeedSpeedRamp End , m_wire_feed_close true"));

    auto unknown =
        control->lsPara_MakeRampSetCallback(static_cast<LaserWeldControl::LsParaRampChannel>(7));
    // An unknown channel is no error and does not end the ramp.
    EXPECT_TRUE(unknown(1.0));

    // A disabled output ends the channel quietly. This part stands before the injected fault,
    // because the check for no reports would fail after it.
    io([](laserweld::LaserWeldIOConfig& i) { i.frequency_enabled = false; });
    auto frequency = control->lsPara_MakeRampSetCallback(LaserWeldControl::Frequency);
    EXPECT_FALSE(frequency(700.0));
    EXPECT_TRUE(log.contains("End Frequency FrequencyRampUp"));
    EXPECT_TRUE(userlog::reports().empty());

    // The write itself fails now, so the setter reports the step and the value it could not set,
    // then stops the weld.
    board::injectFault(board::Operation::Set, "AO_D");
    auto duty = control->lsPara_MakeRampSetCallback(LaserWeldControl::DutyCycle);
    EXPECT_FALSE(duty(62.5));
    EXPECT_TRUE(
        reported(1003001, "1003001.SetDutyCycle", "Phase:LASER_WELDING,DutyCycle:62.500000"));
    EXPECT_TRUE(log.contains("DutyCycleRamp Error, ret:"));
    ASSERT_TRUE(waitUntil([] { return reportCount(1000001) == 1; }));
}

TEST_F(RecipeSwitchTest, ChannelNames) {
    EXPECT_STREQ(LaserWeldControl::lsPara_RampChannelName(LaserWeldControl::Power), "Power");
    EXPECT_STREQ(LaserWeldControl::lsPara_RampChannelName(LaserWeldControl::Frequency),
                 "Frequency");
    EXPECT_STREQ(LaserWeldControl::lsPara_RampChannelName(LaserWeldControl::DutyCycle),
                 "DutyCycle");
    EXPECT_STREQ(LaserWeldControl::lsPara_RampChannelName(LaserWeldControl::WireFeedSpeed),
                 "WireFeedSpeed");
    // A value outside the named channels yields a text and not a null pointer, so the result can
    // go straight into a log line.
    EXPECT_STREQ(LaserWeldControl::lsPara_RampChannelName(
                     static_cast<LaserWeldControl::LsParaRampChannel>(4)),
                 "Unknown");
}
