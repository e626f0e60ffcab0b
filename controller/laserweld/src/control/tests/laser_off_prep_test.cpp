// The laser-off trigger: the ramp down, the laser close and the wire close each start at their
// own offset from it; and the end delays that the laser-off flow still has to wait.

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "hardware/welding_machine_base.h"
#include "hardware/wire_machine_base.h"
#include "param_fixture.h"

namespace paramtest {
namespace {

class OffPrepTest : public ParamTest {
  protected:
    void SetUp() override {
        ParamTest::SetUp();
        // The control is put straight into the welding state. No weld runs, so no other flow
        // writes outputs or moves the step during the test.
        Access::welding(*control) = true;
        Access::setStep(*control, LASER_WELDING);
        // The three lead times differ on purpose, 200 ms for the ramp, 100 for the wire and 50 for
        // the laser, so each action gets an offset of its own.
        recipe([](laserweld::LsParam& p) {
            p.laser_off_mode = 0;
            p.delay_time_end = 50;
            p.ramp_value_end = 200;
            p.wire_feed_enable_end = true;
            p.wire_mode_end = 0;
            p.wire_feed_time_end = 100;
        });
        // Laser and wire feed are switched on first so that the closes have something to switch
        // off. The log is then cleared, and what it holds later comes from the trigger.
        control->welder()->setLaserEnable(true);
        control->wirer()->SetWireFeedEnable(true);
        board::clearLog();
    }

    // What the weld move computes before it places the trigger: (t - c, t - a, t - b, t).
    std::vector<int> triggerTimes() {
        // The longest lead decides how early the trigger sits, and a close that does not run ahead
        // counts as 0. With a = 100, b = 50 and c = 200, t is 200 and the result is {0, 100, 150,
        // 200}: the longest lead starts at once and the others wait for the difference.
        const int a = control->wireEnd_GetType() == 0 ? control->wireEnd_GetAdvanceCloseTime() : 0;
        const int b = control->getLaserOffMode() == 0 ? control->getDelayTimeEnd() : 0;
        const int c = control->weldRamp_GetRampDownTime();
        const int t = std::max({a, b, c});
        return {t - c, t - a, t - b, t};
    }
    // The two time stamps enclose the call. A write no later than `returned` was made before the
    // call came back, while anything with a delay comes after it.
    void fire(std::vector<int> times) {
        fired = Clock::now();
        control->laserOffPrep_Before(times[0], times[1], times[2], times[3]);
        returned = Clock::now();
    }
    static std::optional<Out> firstWrite(const std::string& name, double value) {
        for (const Out& w : writes(name)) {
            if (w.value == value) {
                return w;
            }
        }
        return std::nullopt;
    }

    Clock::time_point fired;
    Clock::time_point returned;
};

TEST_F(OffPrepTest, EachActionStartsAtItsOwnOffsetFromTheTrigger) {
    const std::vector<int> times = triggerTimes();
    EXPECT_EQ(times, (std::vector<int>{0, 100, 150, 200}));
    fire(times);

    // The ramp down starts at once, on the trigger's thread.
    const auto descent = firstWrite("DO_DESCENT", 1);
    ASSERT_TRUE(descent);
    EXPECT_LE(descent->time, returned);
    ASSERT_FALSE(writes("AO_P").empty());
    EXPECT_LE(writes("AO_P").front().time, returned);

    ASSERT_TRUE(waitForWrite("DO_FEED", 0));
    ASSERT_TRUE(waitForWrite("DO_EN", 0));
    const auto wireOff = firstWrite("DO_FEED", 0);
    const auto laserOff = firstWrite("DO_EN", 0);
    // The bounds lie 1 ms below the offsets of 100 and 150 ms, which leaves a little slack for the
    // timers.
    EXPECT_GE(msBetween(fired, wireOff->time), 99.0);
    EXPECT_GE(msBetween(fired, laserOff->time), 149.0);
    EXPECT_LT(descent->time, wireOff->time);
    EXPECT_LT(wireOff->time, laserOff->time);
    EXPECT_LT(msBetween(fired, laserOff->time), 5000.0);

    EXPECT_TRUE(log.contains("LASERWELD TriggerWire:: delay_down_time = 0", g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD TriggerWire:: delay_wire_time = 100", g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD TriggerWire:: delay_laser_time = 150", g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD TriggerWire:: trigger_time = 200", g3::WARN.value));
    // The wire close leads the trigger time by 200 - 100 = 100 ms, and that lead is kept for
    // working out the remaining delays later.
    EXPECT_EQ(Access::offTiming(*control).wire_advance_ms, 100);
}

// The first four values after the name are the configuration, the last two say which closes the
// trigger is expected to run.
struct ActionCase {
    const char* name;
    int laser_off_mode;
    int wire_mode_end;
    bool wire_feed_enable_end;
    bool feeder_enable;
    bool laser_closes;
    bool wire_closes;
};

class OffPrepActions : public OffPrepTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(OffPrepActions, OnlyTheConfiguredClosesRun) {
    const ActionCase& c = GetParam();
    recipe([&](laserweld::LsParam& p) {
        p.laser_off_mode = c.laser_off_mode;
        p.wire_mode_end = c.wire_mode_end;
        p.wire_feed_enable_end = c.wire_feed_enable_end;
    });
    settings([&](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = c.feeder_enable; });
    // Every row gets the same times, with a valid offset for both closes. What runs is therefore
    // decided by the configuration alone.
    fire({0, 100, 150, 200});
    // The ramp ends at 200 ms, after the latest close would have run; a close that a slow
    // trigger thread armed late may still be due then.
    ASSERT_TRUE(waitUntil([&] { return (Access::step(*control) & 0x400F) == 0x400F; }));
    // An expected close is waited for first. The exact check after the loop is drained then covers
    // both directions, including a close that should not have run.
    if (c.laser_closes) {
        EXPECT_TRUE(waitForWrite("DO_EN", 0));
    }
    if (c.wire_closes) {
        EXPECT_TRUE(waitForWrite("DO_FEED", 0));
    }
    drainLoop();
    EXPECT_EQ(firstWrite("DO_EN", 0).has_value(), c.laser_closes);
    EXPECT_EQ(firstWrite("DO_FEED", 0).has_value(), c.wire_closes);
    // A wire that the trigger does not close has no lead to remember, so 0 is stored although an
    // offset was passed in.
    EXPECT_EQ(Access::offTiming(*control).wire_advance_ms, c.wire_closes ? 100 : 0);
}

// The first two rows move one close behind the ramp down, so the trigger leaves it to the later
// flow. In the last two there is no wire to close, by recipe or by setting, while the laser close
// stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, OffPrepActions,
    ::testing::Values(ActionCase{"laser_closes_after", 1, 0, true, true, false, true},
                      ActionCase{"wire_closes_after", 0, 1, true, true, true, false},
                      ActionCase{"no_end_wire", 0, 0, false, true, true, false},
                      ActionCase{"no_feeder", 0, 0, true, false, true, false}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST_F(OffPrepTest, TheTriggerStartsANewLaserOff) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 1;
        p.wire_feed_enable_end = false;
    });
    // Marks left over from an earlier laser-off. If the trigger kept them, the new one would look
    // as if its laser were closed and its wake armed already.
    Access::advanceClosed(*control) = true;
    Access::unifiedWake(*control) = true;
    Access::stickChecking(*control) = true;
    // An old lead of 70 ms on a timing that is not armed, to show that the trigger replaces the
    // values and does not just arm them.
    Access::setOffTiming(*control, false, 70, Ms(0), Ms(0));
    fire({0, 0, 0, 200});
    EXPECT_FALSE(Access::advanceClosed(*control));
    EXPECT_FALSE(Access::unifiedWake(*control));
    EXPECT_FALSE(Access::stickChecking(*control));
    const auto timing = Access::offTiming(*control);
    EXPECT_TRUE(timing.armed);
    EXPECT_FALSE(timing.wire_closed);
    // The recipe has no end wire, so the old 70 must have become 0.
    EXPECT_EQ(timing.wire_advance_ms, 0);

    // The mark is set on the timing armed by this trigger, so it has to come after the trigger,
    // which clears it.
    control->wireEnd_MarkWireClosed();
    EXPECT_TRUE(Access::offTiming(*control).wire_closed);
}

TEST_F(OffPrepTest, TimesBelowOneActAtOnce) {
    // No timer is used for zero or negative times: all three actions run on the calling thread, so
    // their writes are logged before the call returns.
    fire({-5, -5, -5, 0});
    EXPECT_TRUE(firstWrite("DO_DESCENT", 1));
    const auto laserOff = firstWrite("DO_EN", 0);
    const auto wireOff = firstWrite("DO_FEED", 0);
    ASSERT_TRUE(laserOff);
    ASSERT_TRUE(wireOff);
    EXPECT_LE(laserOff->time, returned);
    EXPECT_LE(wireOff->time, returned);
}

// ---- end delays ----

struct DelayCase {
    // The fields up to `fill` are the configuration, and `expected` is the wire's time after its
    // close in milliseconds.
    const char* name;
    bool feeder_enable;
    bool wire_end;
    bool retraction;
    int retract_ms;
    bool stick;
    bool fill;
    int expected;
};

class WireEndDelay : public ParamTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(WireEndDelay, CoversTheSequenceAfterTheClose) {
    const DelayCase& c = GetParam();
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_time = 200; });
    laserweld::LsParam p;
    p.wire_feed_enable_end = c.wire_end;
    p.wire_retraction_end = c.retraction;
    p.wire_retract_time_end = c.retract_ms;
    p.wire_stick_enable_end = c.stick;
    p.wire_fill_com_end = c.fill;
    // For the full sequence the parts add up to 100 for the retraction, 200 for the detection and
    // 50 + 100 for the fill, which is 450 ms.
    p.fill_delay_time_end = 50;
    p.fill_wire_time_end = 100;
    EXPECT_EQ(control->wireEnd_CalcDelayMs(p, c.feeder_enable), c.expected);
}

// A fill without retraction or stick check gives 0, and so does a missing feeder or end wire,
// whatever else is set. A negative sum is raised to 0, and a sum too large for an int stays at
// INT_MAX instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireEndDelay,
    ::testing::Values(DelayCase{"retract_stick_fill", true, true, true, 100, true, true, 450},
                      DelayCase{"retract_only", true, true, true, 100, false, false, 100},
                      DelayCase{"retract_and_stick", true, true, true, 100, true, false, 300},
                      DelayCase{"stick_only", true, true, false, 100, true, true, 300},
                      DelayCase{"nothing_after_close", true, true, false, 100, false, true, 0},
                      DelayCase{"no_feeder", false, true, true, 100, true, true, 0},
                      DelayCase{"no_end_wire", true, false, true, 100, true, true, 0},
                      DelayCase{"negative_sum", true, true, true, -500, false, false, 0},
                      DelayCase{"saturates", true, true, true, INT_MAX, true, true, INT_MAX}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

class RemainingDelays : public ParamTest {
  protected:
    void SetUp() override {
        ParamTest::SetUp();
        settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_time = 200; });
        wire.wire_feed_enable_end = true;
        wire.wire_mode_end = 0;
        wire.wire_feed_time_end = 100;
        wire.wire_stick_enable_end = true;  // 300 ms after the close
    }
    laserweld::LsParam wire;
};

TEST_F(RemainingDelays, LaserAndGasAddUpAndNegativesCountAsZero) {
    laserweld::LsParam none;
    // The first value is the laser delay plus the gas delay, 50 + 300 = 350, and the second is the
    // wire's own time, which is 0 without an end wire.
    EXPECT_EQ(control->laserOff_RemainingDelays(none, true, 50, 300), std::make_pair(350, 0));
    EXPECT_EQ(control->laserOff_RemainingDelays(none, true, -10, -20), std::make_pair(0, 0));
    // The sum of two such values does not fit an int, so the result has to stop at INT_MAX.
    EXPECT_EQ(control->laserOff_RemainingDelays(none, true, INT_MAX, INT_MAX).first, INT_MAX);
    // The recipe does have an end wire here, but without a feeder its time must not be counted.
    EXPECT_EQ(control->laserOff_RemainingDelays(wire, false, 50, 300), std::make_pair(350, 0));
}

TEST_F(RemainingDelays, TheWireTimeDependsOnWhereTheCloseStands) {
    // Mode 1: the wire feeds on after the ramp down, then closes.
    laserweld::LsParam after = wire;
    after.wire_mode_end = 1;
    // The wire's own 100 ms of feeding is added to the 300 ms after the close.
    EXPECT_EQ(control->laserOff_RemainingDelays(after, true, 50, 300).second, 400);

    // No trigger has fired: the whole sequence after the close.
    Access::setOffTiming(*control, false, 100, Ms(0), std::nullopt);
    // The stored lead of 100 ms has no effect as long as the timing is not armed.
    EXPECT_EQ(control->laserOff_RemainingDelays(wire, true, 50, 300).second, 300);

    // Closed some time ago: what is left of the sequence.
    Access::wireFeedClose(*control) = true;
    // The last argument is how long ago the wire closed: 300 - 120 leaves 180 ms.
    Access::setOffTiming(*control, true, 100, Ms(0), Ms(120));
    const int left = control->laserOff_RemainingDelays(wire, true, 50, 300).second;
    // Time runs on between the set-up and the call, so 180 is the upper limit. The lower one
    // allows a slow machine almost 80 ms.
    EXPECT_LE(left, 180);
    EXPECT_GT(left, 100);
    Access::setOffTiming(*control, true, 100, Ms(0), Ms(400));
    // The close is 400 ms old and the sequence takes 300, so it is over and the rest must not turn
    // negative.
    EXPECT_EQ(control->laserOff_RemainingDelays(wire, true, 50, 300).second, 0);

    // Not closed yet: the advance still to run, at most the laser delay, then the sequence.
    Access::wireFeedClose(*control) = false;
    laserweld::LsParam bare = wire;
    bare.wire_stick_enable_end = false;  // nothing after the close
    Access::setOffTiming(*control, true, 1000, Ms(0), std::nullopt);
    // The lead of 1000 ms is cut to the laser delay of 50, since the wire close does not wait
    // beyond the laser's.
    EXPECT_EQ(control->laserOff_RemainingDelays(bare, true, 50, 300).second, 50);
    Access::setOffTiming(*control, true, 100, Ms(30), std::nullopt);
    // The trigger fired 30 ms ago, so 100 - 30 = 70 ms of the lead are left. That is below the
    // laser delay of 500, which therefore does not limit it.
    const int ahead = control->laserOff_RemainingDelays(bare, true, 500, 300).second;
    EXPECT_LE(ahead, 70);
    EXPECT_GE(ahead, 0);
}

}  // namespace
}  // namespace paramtest
