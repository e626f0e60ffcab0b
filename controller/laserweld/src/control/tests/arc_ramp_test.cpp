// Arc-start and arc-end ramps: what each channel writes and when, the step bits that lead to
// LASER_WELDING and LASER_OFF_RAMP_OK, and the ways a ramp ends early.

#include <algorithm>
#include <string>
#include <vector>

#include "param_fixture.h"
#include "tarnel_api/user_log.h"

namespace paramtest {
namespace {

namespace userlog = tarnel_api::user_log::sim;

// All three parts must match exactly, so a report with the right id but another value in its text
// does not count.
bool reported(int id, const std::string& key, const std::string& arg) {
    for (const auto& r : userlog::reports()) {
        if (r.id == id && r.key == key && r.arg == arg) {
            return true;
        }
    }
    return false;
}

// Both ends are included, and `by` must not be zero or the loop has no way to end. steps(660,
// 1200, 60) gives ten values. The sums are compared with EXPECT_EQ, which works here because the
// callers pass whole numbers that a double holds exactly.
std::vector<double> steps(double from, double to, double by) {
    std::vector<double> out;
    for (double v = from; by > 0 ? v <= to : v >= to; v += by) {
        out.push_back(v);
    }
    return out;
}

// ---- arc start ----

class ArcStartTest : public ParamTest {
  protected:
    // The ramp's entry conditions: a weld in progress, and the step to which the channels add
    // their bits until it becomes LASER_WELDING.
    void SetUp() override {
        ParamTest::SetUp();
        Access::welding(*control) = true;
        Access::setStep(*control, LASER_ON_START_LASER);
    }
    // The clock is read before the call is handed to the loop, so a time measured from `start`
    // includes the hand-over and lower bounds on it hold. Tests that read the step right after
    // this rely on the call having already run.
    void rampUp() {
        start = Clock::now();
        onLoop([this] { control->weldRamp_StartRampUp(); });
    }
    Clock::time_point start;
};

// The three channels run side by side over the same 200 ms but with different tick lengths, and
// LASER_WELDING is reached only when they have all finished.
TEST_F(ArcStartTest, TimeModeRampsEveryChannelAndEntersWelding) {
    rampUp();  // power 600 -> 1200, frequency 100 -> 500, duty 100 -> 80, 200 ms
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    const auto end = Clock::now();

    // Power has a 20 ms tick: 200 / 20 = 10 increments of (1200 - 600) / 10 = 60. The first write
    // is already one increment up, at 660. The tenth reaches 1200, and the tick that ends the ramp
    // writes 1200 once more, which makes eleven.
    std::vector<double> power = steps(660, 1200, 60);
    power.push_back(1200);
    EXPECT_EQ(values("AO_P"), power);
    // The same ten increments for frequency: (500 - 100) / 10 = 40, so 140 comes first and 500 is
    // written twice.
    std::vector<double> frequency = steps(140, 500, 40);
    frequency.push_back(500);
    EXPECT_EQ(values("AO_F"), frequency);
    const std::vector<double> duty = values("AO_D");
    // Duty moves in finer steps: 40 increments of 0.5 cover the 20 points from 100 to 80, which
    // over 200 ms is one every 5 ms. The closing write makes 41.
    ASSERT_EQ(duty.size(), 41u);
    EXPECT_DOUBLE_EQ(duty.front(), 99.5);
    // Sorted when read backwards means the duty does not rise between two writes.
    EXPECT_TRUE(std::is_sorted(duty.rbegin(), duty.rend()));
    EXPECT_EQ(duty[39], 80.0);
    EXPECT_EQ(duty[40], 80.0);
    EXPECT_TRUE(values("AO_W").empty());  // no wire at the start of this recipe

    const auto written = writes("AO_P");
    // Write k is due 20 * k ms after the start, the first one at once. Only earliness is checked,
    // with 1 ms of slack, because a busy machine may delay a tick but must not bring one forward.
    for (size_t k = 0; k < written.size(); ++k) {
        EXPECT_GE(msBetween(start, written[k].time), 20.0 * k - 1.0) << "power write " << k;
    }
    EXPECT_GE(msBetween(start, end), 199.0);
    EXPECT_LT(msBetween(start, end), 5000.0);
    const std::string trace = control->step_Trace();
    EXPECT_NE(trace.find("LASER_ON_LASER_RAMP_START"), std::string::npos);
    EXPECT_TRUE(log.contains(" Auto advance to LASER_WELDING"));
}

// With 110 ms and a 20 ms tick, whole division gives 5 increments: 600 / 5 = 120 for power and
// -500 / 5 = -100 for frequency. The ramp still runs on until its time is used up, so the target
// has to be held and not overshot.
TEST_F(ArcStartTest, ARampTimeThatIsNoMultipleOfTheTickEndsExactlyOnTheTarget) {
    recipe([](laserweld::LsParam& p) {
        p.ramp_value_start = 110;
        p.frequency_start = 1000;  // falling: 1000 -> 500
    });
    rampUp();
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    const auto end = Clock::now();
    // Five increments cover the span; the sixth tick stays on the target, the seventh ends.
    EXPECT_EQ(values("AO_P"), (std::vector<double>{720, 840, 960, 1080, 1200, 1200, 1200}));
    EXPECT_EQ(values("AO_F"), (std::vector<double>{900, 800, 700, 600, 500, 500, 500}));
    const std::vector<double> duty = values("AO_D");
    // The duty span of 20 does not divide evenly over 110 ms, so summed increments may miss 80 by
    // a rounding error. The channel must stop at 80 and write exactly that value last.
    EXPECT_GE(*std::min_element(duty.begin(), duty.end()), 80.0);
    EXPECT_EQ(duty.back(), 80.0);
    // Ticks fall at 0, 20, ... 120 ms, and 120 is the first one at or past 110. The ramp therefore
    // ends there, less 1 ms of slack.
    EXPECT_GE(msBetween(start, end), 119.0);
}

// 20 ms gives four increments of 2.5: 12.5, 15, 17.5 and 20 are written as 12, 15, 17 and 20, the
// fraction cut off. If the cut value were carried into the next tick, the wire would go 12, 14,
// 16, 18 and miss its target.
TEST_F(ArcStartTest, TheWireRampsOnUnroundedValuesAndWritesWholeOnes) {
    recipe([](laserweld::LsParam& p) {
        p.ramp_value_start = 20;
        p.wire_feed_enable_start = true;
        p.feeding_speed_start = 10;
        p.feeding_speed_run = 20;
    });
    rampUp();
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    EXPECT_EQ(values("AO_W"), (std::vector<double>{12, 15, 17, 20, 20}));
    EXPECT_TRUE(log.contains("start_feeding_speed =10"));
    EXPECT_TRUE(log.contains("keep_feeding_speed =20"));
}

// The limits apply to both ends of a ramp. Start and target power are both 3500 and become 3000;
// wire speeds 20 and 30 both become 15. With equal ends the ramps are flat, so one write above the
// limit would show.
TEST_F(ArcStartTest, TheLimitsCapStartsAndTargets) {
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.laser_power = 3000;
        s.max_feed_speed = 15;
    });
    recipe([](laserweld::LsParam& p) {
        p.ramp_value_start = 40;
        p.laser_power_start = 3500;
        p.laser_power_weld = 3500;
        p.wire_feed_enable_start = true;
        p.feeding_speed_start = 20;
        p.feeding_speed_run = 30;
    });
    rampUp();
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    for (double v : values("AO_P")) {
        EXPECT_EQ(v, 3000);
    }
    for (double v : values("AO_W")) {
        EXPECT_EQ(v, 15);
    }
}

// Ramp mode 1 has no timed ramp: the step moves on within the call and no output is touched, yet
// the trace still shows that the ramp phase was passed.
TEST_F(ArcStartTest, DistanceModeKeepsTheStartValues) {
    recipe([](laserweld::LsParam& p) { p.ramp_mode_start = 1; });
    rampUp();
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_TRUE(writes().empty());
    EXPECT_NE(control->step_Trace().find("LASER_ON_LASER_RAMP_START"), std::string::npos);
}

// Ramp mode 0 sets the weld values once, in the order power, duty, frequency. The wire is enabled
// here on purpose: the count of three proves that this mode does not write it.
TEST_F(ArcStartTest, DirectModeWritesTheWeldValuesInOrder) {
    recipe([](laserweld::LsParam& p) {
        p.ramp_mode_start = 0;
        p.wire_feed_enable_start = true;
    });
    rampUp();
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    const auto all = writes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "AO_P");
    EXPECT_EQ(all[0].value, 1200);
    EXPECT_EQ(all[1].name, "AO_D");
    EXPECT_EQ(all[1].value, 80);
    EXPECT_EQ(all[2].name, "AO_F");
    EXPECT_EQ(all[2].value, 500);
}

// Ramp times of 0 and 1 ms are too short for increments. Each channel writes its target a single
// time and the step has changed when the call returns, which is why nothing is waited for here.
TEST_F(ArcStartTest, AShortRampTimeWritesTheTargetsAtOnce) {
    for (int ramp : {0, 1}) {
        // Clears the writes of the previous pass; otherwise the second pass would find two values
        // per channel.
        board::clearLog();
        Access::setStep(*control, LASER_ON_START_LASER);
        recipe([ramp](laserweld::LsParam& p) {
            p.ramp_value_start = ramp;
            p.wire_feed_enable_start = true;
        });
        rampUp();
        EXPECT_EQ(Access::step(*control), LASER_WELDING) << ramp;
        EXPECT_EQ(values("AO_P"), std::vector<double>{1200}) << ramp;
        EXPECT_EQ(values("AO_F"), std::vector<double>{500}) << ramp;
        EXPECT_EQ(values("AO_D"), std::vector<double>{80}) << ramp;
        EXPECT_EQ(values("AO_W"), std::vector<double>{10}) << ramp;
    }
    EXPECT_TRUE(log.contains("ramp_time=0, 直接设置目标功率"));
}

// Two separate conditions refuse the ramp: no weld in progress, then a recipe id that is not in
// the table. Both leave the step where it was and write nothing, so a refused call has nothing to
// undo.
TEST_F(ArcStartTest, NothingRampsOutsideAWeldOrWithoutARecipe) {
    Access::welding(*control) = false;
    rampUp();
    EXPECT_TRUE(log.contains("weldState_IsWelding is false", g3::WARN.value));
    Access::welding(*control) = true;
    control->setLaserDataID("LsData9");
    rampUp();
    EXPECT_TRUE(log.contains("checkLaserDataID error", g3::WARN.value));
    EXPECT_EQ(Access::step(*control), LASER_ON_START_LASER);
    EXPECT_TRUE(writes().empty());
}

// One failing output and the report it must cause. `arg` is compared as exact text and holds the
// value of the write that failed, so it depends on both the recipe and the number format of that
// channel.
struct FailCase {
    const char* name;
    const char* signal;
    const char* key;
    const char* arg;
    bool wire;
};

class ArcStartFailure : public ArcStartTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ArcStartFailure, AFailedWriteStopsTheWeldWithTheChannelsReport) {
    const FailCase& c = GetParam();
    recipe([&](laserweld::LsParam& p) { p.wire_feed_enable_start = c.wire; });
    // The fault is set before the ramp starts, so it hits the channel's first write and the report
    // carries the first increment.
    board::injectFault(board::Operation::Set, c.signal);
    rampUp();
    // Waiting for 1000001 first also checks the order: by then the channel's own report 1003001
    // must be there, and only once although other channels were still ramping.
    ASSERT_TRUE(waitUntil([&] { return reportCount(1000001) == 1; }));
    EXPECT_TRUE(reported(1003001, c.key, c.arg));
    EXPECT_EQ(reportCount(1003001), 1u);
    EXPECT_TRUE(
        log.contains(std::string("Report user log :") + c.key + " " + c.arg, g3::WARN.value));
    ASSERT_TRUE(waitForStep(LASER_OVER));
    // Lets ticks that were already queued run, then reads the step again: a channel that finishes
    // late must not change LASER_OVER.
    drainLoop();
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

// The values are those of the first tick: 600 + 60 = 660, 100 + 40 = 140 and 100 - 0.5 = 99.5.
// Power and frequency are printed as whole numbers, duty and wire speed with six decimals. The
// case name becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArcStartFailure,
    ::testing::Values(FailCase{"power", "AO_P", "1003001.SetPower",
                               "Phase:LASER_ON_LASER_RAMP_ERROR,Power:660", true},
                      FailCase{"frequency", "AO_F", "1003001.SetFrequency",
                               "Phase:LASER_ON_LASER_RAMP_ERROR,Frequency:140", true},
                      FailCase{"duty", "AO_D", "1003001.SetDutyCycle",
                               "Phase:LASER_ON_LASER_RAMP_ERROR,DutyCycle:99.500000", true},
                      FailCase{"wire", "AO_W", "1003001.SetFeedSpeed",
                               "Phase:LASER_ON_LASER_RAMP_ERROR,FeedSpeed:10.000000", true},
                      // The wire's bit comes after the failed channel: it must not turn LASER_OVER
                      // into a code of no phase.
                      FailCase{"power_without_wire", "AO_P", "1003001.SetPower",
                               "Phase:LASER_ON_LASER_RAMP_ERROR,Power:660", false}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST_F(ArcStartTest, APauseEndsTheRampsWithoutTheirBits) {
    rampUp();
    // 720 is the second power tick, so the pause falls in the middle of a running ramp.
    ASSERT_TRUE(waitForWrite("AO_P", 720));
    Access::pause(*control) = true;
    // On a pause each channel sets its output to 0 instead of holding the last value. It adds no
    // bit, so the step cannot reach LASER_WELDING, and it arms no further tick, which the timer
    // count of 0 confirms.
    ASSERT_TRUE(waitForWrite("AO_P", 0));
    ASSERT_TRUE(waitForWrite("AO_F", 0));
    ASSERT_TRUE(waitForWrite("AO_D", 0));
    drainLoop();
    EXPECT_NE(Access::step(*control), LASER_WELDING);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_TRUE(log.contains("End PowerRampUp,maybe stopwitherror", g3::WARN.value));
}

// A disabled channel must still add its bit. Without it the step would wait for power for good and
// LASER_WELDING would not come.
TEST_F(ArcStartTest, ADisabledOutputCountsAsDone) {
    io([](laserweld::LaserWeldIOConfig& c) { c.power_enabled = false; });
    rampUp();
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    EXPECT_TRUE(values("AO_P").empty());
}

// ---- arc end ----

class ArcEndTest : public ParamTest {
  protected:
    // The arc end starts from a running weld; from here the channels build up LASER_OFF_RAMP_OK.
    void SetUp() override {
        ParamTest::SetUp();
        Access::welding(*control) = true;
        Access::setStep(*control, LASER_WELDING);
    }
    void rampDown(int delay_ms = 0) {
        start = Clock::now();
        onLoop([this, delay_ms] { control->weldRamp_RampDownByTime(delay_ms); });
    }
    bool waitForRampOk() { return waitForStep(LASER_OFF_RAMP_OK); }
    Clock::time_point start;
};

// The outputs are set to values other than the weld values, to show where the ramp starts. From
// 1000 to 600 in ten increments is -40, so 960 comes first; from the weld power of 1200 it would
// have been 1140.
TEST_F(ArcEndTest, RampsFromThePresentOutputsToTheEndValues) {
    control->setLaserPower(1000);
    control->setLaserFrequency(500);
    control->setLaserDutyCycle(80);
    // Drops the three writes just made, so that the lists below hold only what the ramp wrote.
    board::clearLog();
    const uint32_t batch = Access::rampBatch(*control).load();
    rampDown();
    ASSERT_TRUE(waitForRampOk());
    const auto end = Clock::now();

    std::vector<double> power = steps(960, 600, -40);
    power.push_back(600);
    EXPECT_EQ(values("AO_P"), power);
    // An end value above the present one is written at every tick.
    for (double v : values("AO_F")) {
        EXPECT_EQ(v, 1000);
    }
    for (double v : values("AO_D")) {
        EXPECT_EQ(v, 100);
    }
    EXPECT_TRUE(values("AO_W").empty());
    const auto all = writes();
    ASSERT_FALSE(all.empty());
    // The descent signal goes out before the first output value changes.
    EXPECT_EQ(all[0].name, "DO_DESCENT");
    EXPECT_EQ(all[0].value, 1);
    // Each accepted ramp-down takes a new batch number, by which later wire ticks tell whether
    // they still belong to the current ramp.
    EXPECT_EQ(Access::rampBatch(*control).load(), batch + 1);
    EXPECT_GE(msBetween(start, writes("AO_P").back().time), 199.0);
    EXPECT_LT(msBetween(start, end), 5000.0);
}

// Nothing was output before, so the read-back is 0. Taken as a start it would lie below the end
// value and give no ramp, so the weld power of 1200 is used: (600 - 1200) / 10 = -60, first write
// 1140.
TEST_F(ArcEndTest, AReadBackOfZeroStartsFromTheWeldValues) {
    rampDown();
    ASSERT_TRUE(waitForRampOk());
    std::vector<double> power = steps(1140, 600, -60);
    power.push_back(600);
    EXPECT_EQ(values("AO_P"), power);
}

TEST_F(ArcEndTest, AShortRampWritesTheEndValuesAtOnce) {
    struct Case {
        int ramp;
        int wire_mode;
        double wire;
    };
    // Ramp times 0 and 1 ms, each with both wire modes. Mode 0 ends with the wire at 0, mode 1
    // with it at 10; the power channels do not depend on the mode.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 10}, Case{1, 1, 10}}) {
        board::clearLog();
        Access::setStep(*control, LASER_WELDING);
        recipe([c](laserweld::LsParam& p) {
            p.ramp_value_end = c.ramp;
            p.wire_feed_enable_end = true;
            p.wire_mode_end = c.wire_mode;
        });
        rampDown();
        EXPECT_EQ(Access::step(*control), LASER_OFF_RAMP_OK) << c.ramp << c.wire_mode;
        EXPECT_EQ(values("AO_P"), std::vector<double>{600});
        EXPECT_EQ(values("AO_F"), std::vector<double>{1000});
        EXPECT_EQ(values("AO_D"), std::vector<double>{100});
        EXPECT_EQ(values("AO_W"), std::vector<double>{c.wire}) << c.ramp << c.wire_mode;
    }
}

// The run speed of 50 is first capped to 30. From 30 to 10 in 200 / 20 = 10 increments is -2 per
// tick: 28 down to 10, then 10 again from the closing tick.
TEST_F(ArcEndTest, TheWireRampsDownToItsEndSpeedInTwentyMsTicks) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.max_feed_speed = 30; });
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_end = true;
        p.feeding_speed_run = 50;
        p.wire_speed_end = 10;
    });
    rampDown();
    ASSERT_TRUE(waitForRampOk());
    std::vector<double> wire = steps(28, 10, -2);
    wire.push_back(10);
    EXPECT_EQ(values("AO_W"), wire);
    EXPECT_TRUE(log.contains("keep_keep_speed = 30 ,end_feed_speed == 10", g3::WARN.value));
}

// A delay holds back the ramp but not the signal, which is raised before the call returns and
// written a second time when the ramp begins. A delay of 1 ms counts as none, and the ramp then
// starts on the caller's own thread.
TEST_F(ArcEndTest, ADelayedStartRaisesTheSignalAtOnce) {
    const auto called = Clock::now();
    control->weldRamp_RampDownByTime(30);  // from the trigger's thread
    EXPECT_EQ(values("DO_DESCENT"), std::vector<double>{1});
    EXPECT_TRUE(values("AO_P").empty());
    ASSERT_TRUE(waitForRampOk());
    EXPECT_GE(msBetween(called, writes("AO_P").front().time), 29.0);
    EXPECT_EQ(values("DO_DESCENT"), (std::vector<double>{1, 1}));

    board::clearLog();
    Access::setStep(*control, LASER_WELDING);
    control->weldRamp_RampDownByTime(1);
    const auto returned = Clock::now();
    // The first tick ran on this thread, before the call returned.
    const auto power = writes("AO_P");
    ASSERT_FALSE(power.empty());
    EXPECT_LE(power.front().time, returned);
}

// Once the laser has been closed ahead, a ramp must not bring its power back. Each power channel
// writes one 0 and counts as done, so the step is complete when the call returns.
TEST_F(ArcEndTest, TheLaserClosedAheadEndsThePowerChannels) {
    Access::advanceClosed(*control) = true;
    rampDown();
    EXPECT_EQ(Access::step(*control), LASER_OFF_RAMP_OK);
    EXPECT_EQ(values("AO_P"), std::vector<double>{0});
    EXPECT_EQ(values("AO_F"), std::vector<double>{0});
    EXPECT_EQ(values("AO_D"), std::vector<double>{0});
    EXPECT_TRUE(log.contains("skip power ramp, already advance-closed"));

    // Closed while ramping: the next tick sets the bit and writes nothing more.
    Access::advanceClosed(*control) = false;
    Access::setStep(*control, LASER_WELDING);
    rampDown();
    // The outputs stand at 0 from the first part, so this ramp starts at 1200 again and 1080 is
    // its second tick.
    ASSERT_TRUE(waitForWrite("AO_P", 1080));
    Access::advanceClosed(*control) = true;
    ASSERT_TRUE(waitForRampOk());
    const size_t written = values("AO_P").size();
    drainLoop();
    EXPECT_EQ(values("AO_P").size(), written);
    EXPECT_NE(values("AO_P").back(), 600);
    EXPECT_TRUE(log.contains("power ramp aborted, advance-closed"));
}

TEST_F(ArcEndTest, TheWireClosedAheadEndsTheWireRamp) {
    recipe([](laserweld::LsParam& p) { p.wire_feed_enable_end = true; });
    Access::wireFeedClose(*control) = true;
    rampDown();
    ASSERT_TRUE(waitForRampOk());
    EXPECT_TRUE(values("AO_W").empty());
    EXPECT_TRUE(log.contains("skip weldRamp_StartWireSpeedDown, m_wire_feed_close true"));

    // Closed while ramping: the armed tick is stale and the close sets the bit itself.
    Access::wireFeedClose(*control) = false;
    Access::setStep(*control, LASER_WELDING);
    // Builds on the recipe above, where the wire was enabled at the end; the higher run speed
    // gives the wire a span to ramp over.
    recipe([](laserweld::LsParam& p) { p.feeding_speed_run = 50; });
    rampDown();
    ASSERT_TRUE(waitUntil([&] { return !values("AO_W").empty(); }));
    // Flag and abort run in one loop task, so no wire tick can slip in between them and write
    // again.
    onLoop([this] {
        Access::wireFeedClose(*control) = true;
        control->weldRamp_AbortWireSpeedDown();
    });
    ASSERT_TRUE(waitUntil([&] { return log.contains("wire ramp step stale, batch="); }));
    ASSERT_TRUE(waitForStep(LASER_OFF_RAMP_START | 0x7));
    EXPECT_TRUE(log.contains("wire ramp down aborted, batch="));
}

// Both calls run in one loop task, so the first wire tick is still armed when the second call
// takes a new batch number. That tick sees the older number and drops out. Otherwise two wire
// ramps would write to the same output.
TEST_F(ArcEndTest, ASecondRampDownMakesTheFirstWireTicksStale) {
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_end = true;
        p.feeding_speed_run = 50;
    });
    onLoop([this] {
        control->weldRamp_RampDownByTime(0);
        control->weldRamp_RampDownByTime(0);
    });
    ASSERT_TRUE(waitForRampOk());
    EXPECT_TRUE(log.contains("wire ramp step stale, batch="));
}

TEST_F(ArcEndTest, AFailedWriteStopsTheWeldWithTheChannelsReport) {
    board::injectFault(board::Operation::Set, "AO_P");
    rampDown();
    ASSERT_TRUE(waitUntil([&] { return reportCount(1000001) == 1; }));
    // The read-back is 0, so the first tick is 1200 - 60 = 1140. The arc end prints power with six
    // decimals, unlike the arc start.
    EXPECT_TRUE(
        reported(1003001, "1003001.SetPower", "Phase:LASER_OFF_RAMP_ERROR,Power:1140.000000"));
    ASSERT_TRUE(waitForStep(LASER_OVER));
}

// The recipe is checked before anything else happens: no batch number is used up, the descent
// signal stays untouched and the step remains LASER_WELDING.
TEST_F(ArcEndTest, NothingWithoutAValidRecipe) {
    control->setLaserDataID("LsData9");
    const uint32_t batch = Access::rampBatch(*control).load();
    rampDown();
    EXPECT_EQ(Access::rampBatch(*control).load(), batch);
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_TRUE(writes().empty());
}

// ---- the wait for the end of the ramp ----

TEST_F(ArcEndTest, TheWaitHandsOverOnceEveryBitIsThere) {
    Access::wakeReady(*control) = false;
    // These bits are not yet the complete set, so the wait has to go on.
    Access::setStep(*control, LASER_OFF_RAMP_START | 0x7);
    onLoop([this] {
        // The time left must be much longer than the test needs, so that the bits end the wait and
        // not the time limit. The argument 10 is the polling period in milliseconds.
        Access::setRampDownLeftMs(*control, 1000);
        control->weldRamp_WaitRampDownOver(10);
    });
    EXPECT_FALSE(Access::wakeReady(*control));
    Access::setStep(*control, LASER_OFF_RAMP_OK);
    ASSERT_TRUE(waitUntil([&] { return Access::wakeReady(*control).load(); }));
    EXPECT_TRUE(waitForWrite("DO_DESCENT", 0));
    EXPECT_TRUE(log.contains("laserOff_DelayStop has been start", g3::WARN.value));
}

// With the bits missing, the wait must still set the ready flag, or whoever waits for it would
// hang. The absent laserOff_DelayStop line shows that it left by the time limit.
TEST_F(ArcEndTest, TheWaitGivesUpWhenItsTimeRunsOut) {
    Access::wakeReady(*control) = false;
    Access::setStep(*control, LASER_OFF_RAMP_START);
    const auto begun = Clock::now();
    onLoop([this] {
        Access::setRampDownLeftMs(*control, 30);
        control->weldRamp_WaitRampDownOver(10);
    });
    ASSERT_TRUE(waitUntil([&] { return Access::wakeReady(*control).load(); }));
    // 30 ms left at a 10 ms period takes four periods, as the limit is noticed one period after
    // the time is used up: 40 ms, less 1 ms of slack.
    EXPECT_GE(msBetween(begun, Clock::now()), 39.0);
    EXPECT_TRUE(log.contains("ramp has been over time end", g3::WARN.value));
    EXPECT_FALSE(log.contains("laserOff_DelayStop has been start"));
}

TEST_F(ArcEndTest, APauseInterruptsTheWait) {
    Access::wakeReady(*control) = false;
    Access::setStep(*control, LASER_OFF_RAMP_START);
    // Set before the wait begins, so its first pass already sees the pause and the results can be
    // read directly after the call.
    Access::pause(*control) = true;
    onLoop([this] {
        Access::setRampDownLeftMs(*control, 100);
        control->weldRamp_WaitRampDownOver(10);
    });
    // An interrupted wait is marked as such and leaves the ready flag down, which keeps it apart
    // from both a finished ramp and a time-out.
    EXPECT_TRUE(Access::offInterrupted(*control));
    EXPECT_FALSE(Access::wakeReady(*control));
    // step=4000 is LASER_OFF_RAMP_START as a number, with no channel bit added.
    EXPECT_TRUE(
        log.contains("weldRamp_WaitRampDownOver interrupted by pause, task=T_ROB1, "
                     "step=4000, in_off_delay=0, before_finish=0, is_gasing=0",
                     g3::WARN.value));
}

// ---- queries of the weld moves ----

TEST_F(ArcEndTest, ReadyForLaserOffMarksALaserOffPendingUnlessVirtual) {
    // This query has a side effect. In a real weld it returns true and takes the ready flag down
    // until the laser-off is through; in a virtual one it returns false and the flag stays up, as
    // no laser-off will follow to raise it.
    setVirtualWelding(true);
    EXPECT_FALSE(control->weldRamp_IsReadyForLaserOff());
    EXPECT_TRUE(Access::wakeReady(*control));
    setVirtualWelding(false);
    EXPECT_TRUE(control->weldRamp_IsReadyForLaserOff());
    EXPECT_FALSE(Access::wakeReady(*control));
}

// The time is returned as the recipe has it, even 1 ms, which the ramp itself treats as immediate.
// End mode 1 is not by time, mode 2 is.
TEST_F(ArcEndTest, RampDownTimeAndMode) {
    recipe([](laserweld::LsParam& p) {
        p.ramp_value_end = 1;
        p.ramp_mode_end = 1;
    });
    EXPECT_EQ(control->weldRamp_GetRampDownTime(), 1);
    EXPECT_FALSE(control->weldRamp_IsRampDownByTime());
    recipe([](laserweld::LsParam& p) {
        p.ramp_value_end = 350;
        p.ramp_mode_end = 2;
    });
    EXPECT_EQ(control->weldRamp_GetRampDownTime(), 350);
    EXPECT_TRUE(control->weldRamp_IsRampDownByTime());
    // Without a usable recipe the time falls back to 200 ms, but the mode reads as not by time, so
    // a caller must not take the 200 as a sign that a timed ramp will run.
    for (const char* id : {"", "LsData9"}) {
        control->setLaserDataID(id);
        EXPECT_EQ(control->weldRamp_GetRampDownTime(), 200) << id;
        EXPECT_FALSE(control->weldRamp_IsRampDownByTime()) << id;
    }
}

}  // namespace
}  // namespace paramtest
