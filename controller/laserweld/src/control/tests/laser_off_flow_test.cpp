// The laser-off flow of a path weld on the simulated board: ramp-down hand-over, end values,
// laser and gas switch-off with their delays, the wire close, the advance close, the task
// wake, the release of a pending LaserOff on pause, and its failures.

#include <algorithm>

#include "flow_fixture.h"
#include "log_trigger.h"

using namespace flowtest;
using namespace std::chrono_literals;

// The base recipe uses mode 1, holds the end values for 30 ms and ends at power 500, with 40 ms of
// gas after the laser. Cases change single fields on top of it before the weld starts.
class LaserOffTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        recipe([](laserweld::LsParam& p) {
            p.laser_off_mode = 1;
            p.delay_time_end = 30;
            p.laser_power_end = 500;
        });
        settings([](laserweld::LaserWeldSettingConfig& s) { s.delay_off_time = 40; });
    }

    // The writes after `from`, in order.
    static std::vector<Out> writesAfter(Clock::time_point from) {
        // The list keeps the order of the log, so comparing two indexes in it compares the order
        // of the two writes. A write made exactly at `from` is included.
        std::vector<Out> out;
        for (const Out& w : writes()) {
            if (w.time >= from) {
                out.push_back(w);
            }
        }
        return out;
    }
};

TEST_F(LaserOffTest, RampsDownKeepsTheEndValuesThenSwitchesLaserAndGasOff) {
    weldUntilWelding();
    // Taken once the weld is running, so that the writes which switched the laser and gas on stay
    // out of the comparison.
    const Clock::time_point start = Clock::now();
    laserOffUntilOver();
    // The outputs and the trace are read only after the second task wake has been counted, with up
    // to 5 s allowed for it.
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 2, 5s));

    const std::vector<Out> off = writesAfter(start);
    const int endPower = indexOf(off, "AO_P", 500);
    const int zeroPower = indexOf(off, "AO_P", 0);
    const int laserOff = indexOf(off, "DO_EN", 0);
    const int gasOff = indexOf(off, "DO_GAS", 0);
    // Only the first index needs its own check. A missing write has a negative index, so any later
    // one that is absent fails the ascending chain of comparisons below.
    ASSERT_GE(endPower, 0);
    EXPECT_LT(endPower, zeroPower);
    EXPECT_LT(zeroPower, laserOff);
    EXPECT_LT(laserOff, gasOff);
    // The end values are held for delay_time_end, the gas for delay_off_time after the laser.
    const Out& lastEnd = *std::find_if(
        off.rbegin(), off.rend(), [](const Out& w) { return w.name == "AO_F" && w.value == 1000; });
    // Both delays are checked from below only: a loaded machine can stretch a delay, but nothing
    // may shorten it.
    EXPECT_GE(msBetween(lastEnd.time, off[static_cast<size_t>(laserOff)].time), 30.0);
    EXPECT_GE(
        msBetween(off[static_cast<size_t>(laserOff)].time, off[static_cast<size_t>(gasOff)].time),
        40.0);
    EXPECT_EQ(lastValue("AO_P"), 0.0);
    EXPECT_EQ(lastValue("AO_F"), 0.0);
    EXPECT_EQ(lastValue("AO_D"), 0.0);
    // No trigger has run the ramp down in this case, so the laser-off flow has to start it itself.
    EXPECT_TRUE(log.contains("RampDown fallback start in laserOff_QueueRampDownChain"));

    const std::vector<std::string> trace = traceNames();
    // Keeps just the stop steps and the final step, so the ramp-down steps do not matter here. The
    // prefix also catches the error steps, such as LASER_OFF_STOP_LASER_ERROR, which would then
    // break the comparison.
    std::vector<std::string> tail;
    for (const std::string& name : trace) {
        if (name.rfind("LASER_OFF_STOP", 0) == 0 || name == "LASER_OVER") {
            tail.push_back(name);
        }
    }
    // Each stop step must be followed by its own OK step, laser before gas. The comparison is
    // exact, so a repeated step fails it as well as a missing one.
    const std::vector<std::string> expected = {"LASER_OFF_STOP_LASER", "LASER_OFF_STOP_LASER_OK",
                                               "LASER_OFF_STOP_GAS", "LASER_OFF_STOP_GAS_OK",
                                               "LASER_OVER"};
    EXPECT_EQ(tail, expected);
    EXPECT_FALSE(Access::inOffDelay(*control));
    EXPECT_TRUE(userlog::reports().empty());
}

// The recipe carries a delay of 300 ms that mode 0 must not wait at the end values, long enough to
// tell a wait from ordinary scheduling time.
TEST_F(LaserOffTest, AdvanceModeSwitchesOffWithoutALaserDelay) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 0;
        p.delay_time_end = 300;
    });
    weldUntilWelding();
    const Clock::time_point start = Clock::now();
    laserOffUntilOver();
    const std::vector<Out> off = writesAfter(start);
    const int laserOff = indexOf(off, "DO_EN", 0);
    // The reverse search below starts just before the laser-off write: with 10 writes and the
    // laser at index 6, rbegin() + 4 is index 5. A missing write has to end the test here, as a
    // negative index would put the start beyond rend().
    ASSERT_GE(laserOff, 0);
    // The end values are the last frequency of 1000 before the laser goes off; the ramp-down
    // ends on that value too, earlier.
    const auto endFreq =
        std::find_if(off.rbegin() + (static_cast<int>(off.size()) - laserOff), off.rend(),
                     [](const Out& w) { return w.name == "AO_F" && w.value == 1000; });
    ASSERT_NE(endFreq, off.rend());
    // No 300 ms at the end values: the laser goes off right after them.
    EXPECT_LT(msBetween(endFreq->time, off[static_cast<size_t>(laserOff)].time), 250.0);
}

TEST_F(LaserOffTest, AfterAnAdvanceCloseTheTailLeavesTheOutputsAlone) {
    recipe([](laserweld::LsParam& p) { p.laser_off_mode = 0; });
    weldUntilWelding();
    // With no delay the close runs inside the call, so the flag, the log line and the output are
    // checked at once without polling.
    control->laserOff_AdvanceClose(0, 0);
    EXPECT_TRUE(Access::advanceClosed(*control));
    EXPECT_TRUE(log.contains("AdvanceCloseLaser done (power/duty/freq=0, enable off)"));
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    // Taken after the close, so its own zero writes are not in the range examined below.
    const Clock::time_point closed = Clock::now();
    laserOffUntilOver();
    for (const Out& w : writesAfter(closed)) {
        // The tail may write these outputs again, but only with zero: an end value or a ramp step
        // here would put a set value back on a laser that is already closed.
        if (w.name == "AO_P" || w.name == "AO_F" || w.name == "AO_D") {
            EXPECT_EQ(w.value, 0.0) << w.name;
        }
    }
    // Since the laser is off already, there are no end values left to hold and the laser delay is
    // passed over.
    EXPECT_TRUE(log.contains("laserOff_DelayStop skip laser delay, already advance-closed"));
}

TEST_F(LaserOffTest, AnAdvanceCloseArmedAheadRunsAfterItsDelay) {
    weldUntilWelding();
    const Clock::time_point armed = Clock::now();
    // The first argument is the delay in milliseconds. The call only arms the close, so the flag
    // must still be false when it returns.
    control->laserOff_AdvanceClose(40, 0);
    EXPECT_FALSE(Access::advanceClosed(*control));
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_EN", 0.0, armed).has_value(); }));
    // Measured from before the call, so the time spent on arming can only lengthen the interval
    // and the lower bound stays valid.
    EXPECT_GE(msBetween(armed, firstWrite("DO_EN", 0.0, armed)->time), 40.0);
    // The output write can be seen before the flag is set, so the flag is polled separately.
    EXPECT_TRUE(waitUntil([&] { return Access::advanceClosed(*control).load(); }));
}

TEST_F(LaserOffTest, FallbackWireCloseComesBeforeTheLaser) {
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.wire_feed_enable_end = true;
        p.wire_mode_end = 0;
    });
    weldUntilWelding();
    // The feed must be on first, or the zero looked for later would prove nothing about the close.
    EXPECT_EQ(lastValue("DO_FEED"), 1.0);
    const Clock::time_point start = Clock::now();
    laserOffUntilOver();
    const std::vector<Out> off = writesAfter(start);
    const int wireOff = indexOf(off, "DO_FEED", 0);
    const int laserOff = indexOf(off, "DO_EN", 0);
    ASSERT_GE(wireOff, 0);
    // This also fails when the laser is never switched off, because the wire index is known to be
    // zero or more by now.
    EXPECT_LT(wireOff, laserOff);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    // No trigger closed the wire ahead of the laser, so the stop step does it before it turns to
    // the laser.
    EXPECT_TRUE(log.contains("laserOff_DelayStop wire feed closed (fallback)"));
    EXPECT_TRUE(Access::wireClosed(*control));
}

TEST_F(LaserOffTest, WireModeOneClosesTheWireAfterItsOwnDelay) {
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.wire_feed_enable_end = true;
        p.wire_mode_end = 1;
        p.wire_feed_time_end = 80;
        p.wire_speed_end = 6;
    });
    weldUntilWelding();
    const Clock::time_point start = Clock::now();
    laserOffUntilOver();
    // The end of the flow does not imply the wire close: holding the laser and the gas takes 30 +
    // 40 = 70 ms, while the wire feeds on for 80 ms.
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_FEED", 0.0, start).has_value(); }));
    const std::vector<Out> off = writesAfter(start);
    // This takes the first frequency of 1000, which may still belong to the ramp down. That is no
    // later than the end values, so the interval can only come out longer and the lower bound of
    // 80 ms still holds.
    const auto endFreq = std::find_if(
        off.begin(), off.end(), [](const Out& w) { return w.name == "AO_F" && w.value == 1000; });
    ASSERT_NE(endFreq, off.end());
    const Out wireOff = *firstWrite("DO_FEED", 0.0, start);
    EXPECT_GE(msBetween(endFreq->time, wireOff.time), 80.0);
    // Logged by the wire step after it has switched the feed off.
    EXPECT_TRUE(waitUntil([&] { return log.contains("Wire wire_stick_enable"); }));
}

TEST_F(LaserOffTest, RefusedAfterAnErrorOrWithoutRecipe) {
    struct Case {
        uint16_t step;
        const char* id;
    };
    // Two cases are refused for their step, with a recipe set. The third has a step that would
    // allow a laser-off but an empty recipe id.
    for (const Case& c :
         {Case{LASER_ERROR, "LsData1"}, Case{LASER_OFF, "LsData1"}, Case{LASER_WELDING, ""}}) {
        Access::setStep(*control, c.step);
        control->setLaserDataID(c.id);
        EXPECT_EQ(control->laserOff_Start(), -1) << c.step;
    }
    // Two of the three refusals log this line, so the count also shows that they do not all end
    // the same way.
    EXPECT_EQ(log.count("has been end"), 2u);
    // Work queued on the loop gets its chance to run first, so an empty log means that nothing was
    // started, not that it was still to come.
    drainLoop();
    EXPECT_TRUE(writes().empty());
}

TEST_F(LaserOffTest, AfterTheWeldIsOverTheTailRunsAgainAtOnce) {
    // A control that has not welded yet already stands at LASER_OVER. Unlike LASER_OFF, this step
    // does not refuse the call.
    ASSERT_EQ(Access::step(*control), LASER_OVER);
    ASSERT_EQ(control->laserOff_Start(), 0);
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    // With no weld running there is nothing to ramp down, so the flow goes straight to switching
    // the laser and the gas off.
    EXPECT_FALSE(log.contains("RampDown fallback start"));
    EXPECT_TRUE(firstWrite("DO_EN", 0.0).has_value());
}

TEST_F(LaserOffTest, APauseInTheLaserDelayReleasesTheWaitingTask) {
    // The hook has to be registered before the simulated pause is fired, or the pause would not
    // reach this control.
    control->regHooks_Pause();
    // 400 ms leaves enough time to fire the pause while the laser delay is still running.
    recipe([](laserweld::LsParam& p) { p.delay_time_end = 400; });
    weldUntilWelding();
    // The flow is started step by step here, since running it until it is over would wait through
    // the very delay that the pause has to hit.
    control->weldState_Exit();
    ASSERT_EQ(control->laserOff_Start(), 0);
    ASSERT_TRUE(waitForStep(LASER_OFF_STOP_LASER));
    // Wakes from earlier in the weld are counted too, so the checks compare with this number and
    // expect exactly one more.
    const size_t woken = task::count(task::Op::AlarmTLTask);
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, woken + 1, 5s));
    EXPECT_TRUE(waitForStep(LASER_OVER));
    EXPECT_TRUE(Access::offReleased(*control));
    EXPECT_TRUE(log.contains("pause release LaserOff IGNORE via AlarmTLTask, task=T_ROB1"));
    std::this_thread::sleep_for(450ms);  // past the cancelled laser delay
    // Looks back over almost the whole sleep, to about 10 ms after it began: the laser must not
    // have been switched on again.
    EXPECT_FALSE(firstWrite("DO_EN", 1.0, Clock::now() - 440ms).has_value());
    // The cancelled delay would have ended by now. A second wake would mean that it still ran on
    // and released the task twice.
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), woken + 1);
    EXPECT_FALSE(log.contains("LASER_OFF_STOP_LASER_OK"));
}

TEST_F(LaserOffTest, ReleaseOnPauseWithoutATaskLeavesItToTheRestart) {
    // Without a name there is no task to wake, so the release can only leave its mark for the
    // restart and close the flow itself.
    control->laserTask_SetName("");
    control->pauseHook_ReleaseLaserOffTlOnPause();
    EXPECT_TRUE(
        log.contains("pause LaserOff tail aborted, task name empty, set ignore_interrupted"));
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_EQ(lastValue("DO_DESCENT"), 0.0);
}

TEST_F(LaserOffTest, TheMotionWakeIsArmedOnceAndNotForASpotWeld) {
    // While the spot weld's own laser-off is running, the call is ignored and must not use up the
    // one arming.
    Access::inPlaceOffRunning(*control) = true;
    control->laserOff_ScheduleUnifiedMotionWake(10);
    Access::inPlaceOffRunning(*control) = false;
    control->laserOff_ScheduleUnifiedMotionWake(10);
    control->laserOff_ScheduleUnifiedMotionWake(10);
    // Of the three calls the first is suppressed, the second arms the wake and the third finds it
    // armed.
    EXPECT_EQ(log.count("unified motion wake scheduled in 10ms"), 1u);
}

namespace {

// One refused output: the port whose writes fail, then the id, key and argument expected in the
// report.
struct OffFailCase {
    const char* name;
    const char* port;
    int id;
    const char* key;
    const char* arg;
};

}  // namespace

class LaserOffFailTest : public LaserOffTest, public ::testing::WithParamInterface<OffFailCase> {};

TEST_P(LaserOffFailTest, ReportsAndStopsWithError) {
    const OffFailCase c = GetParam();
    weldUntilWelding();
    // Injected after the weld has started, because switching the laser and gas on uses the same
    // ports and would fail first.
    board::injectFault(board::Operation::Set, c.port);
    control->weldState_Exit();
    ASSERT_EQ(control->laserOff_Start(), 0);
    ASSERT_TRUE(waitUntil([&] { return reported(c.id, c.key, c.arg); })) << c.name;
    ASSERT_TRUE(waitUntil([] { return reportCount(1000001) == 1; }));
    // A failed switch-off still has to reach the final step, otherwise whoever waits for the end
    // of the flow would hang.
    ASSERT_TRUE(waitForStep(LASER_OVER));
    EXPECT_TRUE(Access::pause(*control));
    // The program is paused a single time, even though the error stop writes to the refused port
    // again.
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 1u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, LaserOffFailTest,
                         ::testing::Values(OffFailCase{"Laser", "DO_EN", 1002101, "1002101.Enable",
                                                       "Phase:LASER_OFF_STOP_LASER_ERROR"},
                                           OffFailCase{"Gas", "DO_GAS", 1002201, "1002201.Enable",
                                                       "Phase:LASER_OFF_STOP_GAS_ERROR"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaserOffTest, AFailedAdvanceCloseStopsWithError) {
    weldUntilWelding();
    board::injectFault(board::Operation::Set, "DO_EN");
    control->laserOff_AdvanceClose(0, 0);
    // The flag says that the laser is really off, so a refused close must leave it false. If it
    // were set, the tail would skip its own laser delay.
    EXPECT_FALSE(Access::advanceClosed(*control));
    EXPECT_TRUE(log.contains("AdvanceCloseLaser setLaserEnable failed, ret="));
    // The refused close, then the error stop's refused switch-off of the same port.
    ASSERT_TRUE(waitUntil([] { return reportCount(1002101) == 2 && reportCount(1000001) == 1; }));
    EXPECT_TRUE(reported(1002101, "1002101.DisEnable", "Switch off: laser enable"));
}

namespace {

// Where the weld's own zero writes come from.
enum class ZeroFrom { PathWeldEnd, AdvanceClose, SpotWeldEnd };

// A zero write of the weld's own switch-off, refused by the IO until the test clears it.
struct ZeroWriteCase {
    const char* name;
    ZeroFrom from;
    const char* port;
    // Serves twice: to count the reports, and as the first part of the key, as in 1002303 and
    // "1002303.DisEnable".
    int id;
    const char* arg;
    int wireMode;  // the end wire's mode; -1: no wire
};

// Power, duty cycle and frequency share one report id, so only the argument tells them apart. The
// wire speed is zeroed in two places, with the laser in mode 0 and in its own step in mode 1, and
// has a row for each.
const ZeroWriteCase kZeroWrites[] = {
    {"PathWeldPower", ZeroFrom::PathWeldEnd, "AO_P", 1002101, "Switch off: power", -1},
    {"PathWeldDutyCycle", ZeroFrom::PathWeldEnd, "AO_D", 1002101, "Switch off: duty cycle", -1},
    {"PathWeldFrequency", ZeroFrom::PathWeldEnd, "AO_F", 1002101, "Switch off: frequency", -1},
    {"PathWeldWireWithTheLaser", ZeroFrom::PathWeldEnd, "AO_W", 1002303, "Switch off: wire speed",
     0},
    {"PathWeldWireInItsOwnStep", ZeroFrom::PathWeldEnd, "AO_W", 1002303, "Switch off: wire speed",
     1},
    {"AdvanceClosePower", ZeroFrom::AdvanceClose, "AO_P", 1002101, "Switch off: power", -1},
    {"AdvanceCloseDutyCycle", ZeroFrom::AdvanceClose, "AO_D", 1002101, "Switch off: duty cycle",
     -1},
    {"SpotWeldPower", ZeroFrom::SpotWeldEnd, "AO_P", 1002101, "Switch off: power", -1},
    {"SpotWeldFrequency", ZeroFrom::SpotWeldEnd, "AO_F", 1002101, "Switch off: frequency", -1},
};

}  // namespace

class ZeroWriteRetryTest : public LaserOffTest,
                           public ::testing::WithParamInterface<ZeroWriteCase> {
  protected:
    // Runs the weld until its zero writes, the IO refusing the case's port from the line
    // logged once the end values are written.
    void refuseTheZeroWrite(const ZeroWriteCase& c) {
        // The fault must not come too early: the end values go to the same port, and refusing
        // those would test another failure.
        const auto refuse = [&c] { board::injectFault(board::Operation::Set, c.port); };
        switch (c.from) {
            case ZeroFrom::PathWeldEnd: {
                weldUntilWelding();
                // Set up before the flow starts, so the line cannot be logged before anyone
                // watches for it. The scope lasts until the line has been seen.
                OnLogLine endValues("LaserOff chain ms:", refuse);
                control->weldState_Exit();
                ASSERT_EQ(control->laserOff_Start(), 0);
                ASSERT_TRUE(waitUntil([&] { return log.contains("LaserOff chain ms:"); }));
                return;
            }
            case ZeroFrom::AdvanceClose:
                weldUntilWelding();
                // The zeros are the next thing an advance close writes, so the fault can be set
                // right away without waiting for a log line.
                refuse();
                control->laserOff_AdvanceClose(0, 0);
                return;
            case ZeroFrom::SpotWeldEnd: {
                // The spot weld switches itself off after its 20 ms, so the watch has to be in
                // place before the start.
                OnLogLine endValues("laser off delay phase begin", refuse);
                ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
                ASSERT_TRUE(waitUntil([&] { return log.contains("laser off delay phase begin"); }));
                return;
            }
        }
    }
};

TEST_P(ZeroWriteRetryTest, ARefusedZeroIsTriedAgainAndEndsAtZero) {
    const ZeroWriteCase& c = GetParam();
    if (c.wireMode >= 0) {
        recipe([&](laserweld::LsParam& p) {
            p.wire_feed_enable_start = true;
            p.wire_feed_enable_end = true;
            p.wire_mode_end = c.wireMode;
            // A speed other than zero, so that the port holds a value which the refused zero
            // visibly fails to replace.
            p.wire_speed_end = 6;
        });
    }
    refuseTheZeroWrite(c);
    ASSERT_TRUE(waitUntil([&] { return reportCount(c.id) > 0; }));
    EXPECT_TRUE(reported(c.id, std::to_string(c.id) + ".DisEnable", c.arg));
    EXPECT_TRUE(control->offOutput_Pending());
    // A port that was never written counts as zero here and fails the check too.
    EXPECT_NE(lastValue(c.port).value_or(0.0), 0.0) << "refused, so still at its last value";
    // Cleared well within the tries' two seconds.
    board::clearFaults();
    // The program is stopped while the output cannot be switched off.
    EXPECT_TRUE(waitUntil([] { return reportCount(1000001) > 0; }));
    EXPECT_TRUE(waitForWrite(c.port, 0.0));
    // Returns once the tries have ended, so the checks below see the final state and not one
    // between two tries.
    control->offOutput_WaitRetries();
    EXPECT_FALSE(control->offOutput_Pending());
    EXPECT_EQ(lastValue(c.port), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Writes, ZeroWriteRetryTest, ::testing::ValuesIn(kZeroWrites),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A value the control core writes after a refused zero: the next weld's start values, the
// wire's fill feed.
struct LaterValueCase {
    const char* name;
    // Must belong to the same port as `port`: the zero is made pending through this value, and the
    // later write has to cancel exactly that one.
    LaserWeldControl::OffOutput output;
    const char* port;
    double value;
    std::function<int(LaserWeldControl&)> write;
};

const LaterValueCase kLaterValues[] = {
    {"StartPower", LaserWeldControl::OffOutput::Power, "AO_P", 600.0,
     [](LaserWeldControl& c) { return c.setLaserPower(600.0); }},
    {"StartDutyCycle", LaserWeldControl::OffOutput::DutyCycle, "AO_D", 40.0,
     [](LaserWeldControl& c) { return c.setLaserDutyCycle(40.0); }},
    {"StartFrequency", LaserWeldControl::OffOutput::Frequency, "AO_F", 700.0,
     [](LaserWeldControl& c) { return c.setLaserFrequency(700.0); }},
    {"FillFeedSpeed", LaserWeldControl::OffOutput::WireSpeed, "AO_W", 12.0,
     [](LaserWeldControl& c) { return c.wireFeed_SetSpeed(12); }},
};

}  // namespace

class LaterValueTest : public LaserOffTest, public ::testing::WithParamInterface<LaterValueCase> {};

TEST_P(LaterValueTest, APendingZeroNeverOverwritesALaterValue) {
    const LaterValueCase& c = GetParam();
    // Gives the port a value other than zero first, and shows that the setter works while nothing
    // is refused.
    ASSERT_EQ(c.write(*control), MACHINE_RET_OK);
    Access::pause(*control) = true;  // a stop is under way: no second one
    board::injectFault(board::Operation::Set, c.port);
    // The refused zero is what makes the output pending and starts the tries in the background.
    EXPECT_NE(control->offOutput_Write(c.output), MACHINE_RET_OK);
    ASSERT_TRUE(control->offOutput_Pending());
    // From here on the next try would succeed and write its zero, so only cancelling it can
    // protect the value written below.
    board::clearFaults();
    // The tries run every 10 ms: this write comes before the next one, and stops them.
    ASSERT_EQ(c.write(*control), MACHINE_RET_OK);
    const Clock::time_point written = Clock::now();
    control->offOutput_WaitRetries();
    EXPECT_FALSE(control->offOutput_Pending());
    EXPECT_EQ(lastValue(c.port), c.value);
    // The last value alone could hide a zero that was written and then replaced, so the log is
    // searched as well.
    EXPECT_FALSE(firstWrite(c.port, 0.0, written).has_value());
}

INSTANTIATE_TEST_SUITE_P(Values, LaterValueTest, ::testing::ValuesIn(kLaterValues),
                         [](const auto& info) { return std::string(info.param.name); });
