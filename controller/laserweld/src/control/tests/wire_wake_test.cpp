// The wake of the robot task waiting in LaserOff once the laser-off has really ended.

#include <atomic>
#include <ostream>
#include <string>

#include "wire_fixture.h"

namespace wiretest {
namespace {

// Starts each test at LASER_OFF_STOP_GAS_OK, so that a change to LASER_OVER can only come from the
// wake under test. The flags stand in for the rest of the laser-off, and the task simulator
// records the alarms.
class MotionWakeTest : public WireTest {
  protected:
    void SetUp() override {
        WireTest::SetUp();
        Access::setStep(*control, LASER_OFF_STOP_GAS_OK);
        // Takes the step at the moment of the alarm. Reading it after the test would not show
        // whether LASER_OVER was set before the task was woken.
        task::setListener([this](const task::Call& call) {
            if (call.op == task::Op::AlarmTLTask) {
                stepAtWake = Access::step(*control);
            }
        });
    }
    void TearDown() override {
        // The listener holds this, so it is removed before the fixture is torn down.
        task::setListener({});
        WireTest::TearDown();
    }
    // The wake is free to go with ready true and the other two false. From (false, true, true) to
    // that state, ready is set first and offDelay cleared last, so a look in between still finds a
    // reason to wait.
    void flags(bool ready, bool stick, bool offDelay) {
        Access::wakeReady(*control) = ready;
        Access::stickChecking(*control) = stick;
        Access::inOffDelay(*control) = offDelay;
    }
    // Returns after the first look has run on the loop, so tests can check its result without
    // waiting.
    void start() {
        onLoop([&] { control->motionWake_Start(); });
    }
    static size_t wakes() { return task::count(task::Op::AlarmTLTask); }

    std::atomic<uint16_t> stepAtWake{0};
};

TEST_F(MotionWakeTest, EverythingOverWakesAtOnceWithinTheCall) {
    flags(true, false, false);
    start();
    ASSERT_EQ(wakes(), 1u);
    EXPECT_EQ(task::calls().back().task, "T_ROB1");
    EXPECT_EQ(stepAtWake.load(), LASER_OVER);
    EXPECT_TRUE(log.contains("AlarmTLTask..."));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

// The step still moves to LASER_OVER under a pause; only the alarm is held back.
TEST_F(MotionWakeTest, PausedSetsOverButLeavesTheTaskToThePause) {
    flags(true, false, false);
    Access::pause(*control) = true;
    start();
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_TRUE(log.contains("motion_pause..."));
    EXPECT_EQ(wakes(), 0u);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_F(MotionWakeTest, WaitsForTheLastFlagThenWakesOnce) {
    flags(false, true, true);
    // Taken before the start, so the measured time includes the whole first timer step and the
    // lower bound of 20 ms holds on a slow machine too.
    const Clock::time_point begin = Clock::now();
    start();
    EXPECT_EQ(wakes(), 0u);
    EXPECT_EQ(Access::step(*control), LASER_OFF_STOP_GAS_OK);
    flags(true, false, false);
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, Ms(5000)));
    // Lets work already queued on the loop finish, so that a second alarm from it would be
    // counted.
    drainLoop();

    ASSERT_EQ(wakes(), 1u);
    EXPECT_EQ(stepAtWake.load(), LASER_OVER);
    // The second look comes one step after the first.
    EXPECT_GE(msBetween(begin, task::calls().back().time), 20.0);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

struct TimeoutRow {
    const char* name;
    bool stick;  // the stick check is still running
    bool woken;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the row.
void PrintTo(const TimeoutRow& row, std::ostream* out) {
    *out << row.name;
}

class MotionWakeTimeoutTest : public MotionWakeTest,
                              public ::testing::WithParamInterface<TimeoutRow> {};

// After the timeout a missing ready flag no longer holds the wake back, but a running stick check
// does: that row gets no alarm and its step stays as it was.
TEST_P(MotionWakeTimeoutTest, DecidesAfterTwoSeconds) {
    const TimeoutRow& row = GetParam();
    flags(false, row.stick, false);
    const Clock::time_point begin = Clock::now();
    start();
    ASSERT_TRUE(waitForLog("motionWake timeout", Ms(10000)));
    const double waited = msBetween(begin, Clock::now());
    // The log line can appear before the handler has finished, so the loop is drained before wakes
    // and step are checked.
    drainLoop();

    EXPECT_GE(waited, 2000.0);
    EXPECT_TRUE(log.contains(
        std::string("motionWake timeout, in_off_delay=0 wirestick=") + (row.stick ? "1" : "0"),
        g3::WARN.value));
    EXPECT_EQ(wakes(), row.woken ? 1u : 0u);
    EXPECT_EQ(log.contains("Over time WakeupTL..."), row.woken);
    EXPECT_EQ(Access::step(*control), row.woken ? LASER_OVER : LASER_OFF_STOP_GAS_OK);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Timeout, MotionWakeTimeoutTest,
                         ::testing::Values(TimeoutRow{"OnlyTheRampDownMissing", false, true},
                                           TimeoutRow{"StickCheckStillRunning", true, false}),
                         [](const ::testing::TestParamInfo<TimeoutRow>& info) {
                             return std::string(info.param.name);
                         });

// The wake's own timer is armed for the planned end of the wire sequence, whose steps are armed
// one from the other; on a loaded loop they run past that plan and the wake comes first. The
// wake is given here while the sequence has all its steps still to come.
struct LateWireRow {
    const char* name;
    bool retract;
    bool fill;
    bool stick;
};

void PrintTo(const LateWireRow& row, std::ostream* out) {
    *out << row.name;
}

class MotionWakeLateWireTest : public MotionWakeTest,
                               public ::testing::WithParamInterface<LateWireRow> {};

// The flags are already clear, so just the pending wire steps can delay the wake. Any write to a
// wire output after the alarm fails the test.
TEST_P(MotionWakeLateWireTest, WaitsForTheWireSequenceThatRunsPastItsPlan) {
    const LateWireRow& row = GetParam();
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_time = 30; });
    io([](laserweld::LaserWeldIOConfig& c) { c.adhesion_detection_feedback_enabled = true; });
    recipe([&](laserweld::LsParam& p) {
        p.wire_feed_enable_end = true;
        p.wire_retract_end = 25;
        p.fill_wire_speed_end = 35;
        p.wire_retraction_end = row.retract;
        p.wire_fill_com_end = row.fill;
        p.wire_stick_enable_end = row.stick;
    });
    flags(true, false, false);
    // Both calls go in one piece of loop work, so no timer step of the wire sequence can run
    // between them.
    onLoop([&] {
        control->wireEnd_AdvanceClose(0, 0);
        control->motionWake_Start();
    });
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, Ms(5000)));
    // Waits beyond the wake until no timer is left; otherwise a late wire write could arrive after
    // the checks and go unnoticed.
    ASSERT_TRUE(waitUntil(
        [&] { return control->threadMgr_TimerCount() == 0 && !Access::stickChecking(*control); }));
    drainLoop();

    ASSERT_EQ(wakes(), 1u);
    const Clock::time_point woken = task::calls().back().time;
    for (const char* name : {"DO_FEED", "AO_W", "DO_RETRACT", "DO_STICK"}) {
        for (const Out& w : writes(name)) {
            // A write 3 ms after the wake gives -3 and fails.
            EXPECT_GE(msBetween(w.time, woken), 0.0) << name << "=" << w.value;
        }
        // Rows that skip a step may never write its signal; nullopt also differs from 1.0, so they
        // pass. The AO_W check below is stricter, as nullopt does not equal 0.0 and a write is
        // required.
        EXPECT_NE(lastValue(name), 1.0) << name;
    }
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_EQ(stepAtWake.load(), LASER_OVER);
}

INSTANTIATE_TEST_SUITE_P(
    LateWire, MotionWakeLateWireTest,
    ::testing::Values(LateWireRow{"RetractThenFill", true, true, false},
                      LateWireRow{"StickCheckAfterTheClose", false, false, true},
                      LateWireRow{"RetractStickWindowThenFill", true, true, true}),
    [](const ::testing::TestParamInfo<LateWireRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wiretest
