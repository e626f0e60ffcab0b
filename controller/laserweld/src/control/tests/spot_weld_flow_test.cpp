// Spot welds (LaserOn with a wait) on the simulated board: the whole chain from gas on to the
// task wake, the early laser close, the wire closes, the refusals, and a pause in the wait.

#include <algorithm>
#include <future>

#include "flow_fixture.h"

using namespace flowtest;
using namespace std::chrono_literals;

// Gives the recipe an end phase that can be recognised in the write log: the end power 500 differs
// from the start power 600, so the first AO_P write of 500 marks the moment the end values go out.
// Tests that need another way of closing the laser change the recipe again before they start the
// weld.
class SpotWeldTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        recipe([](laserweld::LsParam& p) {
            p.laser_off_mode = 1;
            p.delay_time_end = 20;
            p.laser_power_end = 500;
        });
    }

    // Runs a spot weld of `wait` ms to its end (the task wake).
    void spotWeld(unsigned wait) {
        // Takes the wake count before starting, so a second spot weld in the same test waits for
        // its own wake and not for the one already counted.
        const size_t woken = task::count(task::Op::AlarmTLTask);
        ASSERT_EQ(control->laserOn_StartWithInPlaceWait(wait), 0);
        ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, woken + 1, 5s));
    }
};

// Checks one complete chain by its write times. With this recipe the lower bounds add up from gas
// on: laser on after 30 ms, end power after 130, laser off after 150 and gas off after 180. Only
// lower bounds are checked, because a loaded machine may run late but must not run early.
TEST_F(SpotWeldTest, BurnsAtTheStartValuesForTheWaitThenEndsAndWakesTheTask) {
    spotWeld(80);
    const std::vector<Out> all = writes();
    const int gasOn = indexOf(all, "DO_GAS", 1);
    const int laserOn = indexOf(all, "DO_EN", 1);
    const int endPower = indexOf(all, "AO_P", 500);
    const int laserOff = indexOf(all, "DO_EN", 0);
    const int gasOff = indexOf(all, "DO_GAS", 0);
    // With the first index at least 0 and each later one larger, this single lower bound makes the
    // whole chain valid for the indexing in at().
    ASSERT_GE(gasOn, 0);
    ASSERT_LT(gasOn, laserOn);
    ASSERT_LT(laserOn, endPower);
    ASSERT_LT(endPower, laserOff);
    ASSERT_LT(laserOff, gasOff);
    auto at = [&](int i) { return all[static_cast<size_t>(i)].time; };
    EXPECT_GE(msBetween(at(gasOn), at(laserOn)), 30.0);            // pre_gas_time
    EXPECT_GE(msBetween(at(laserOn), at(endPower)), 20.0 + 80.0);  // start delay + wait
    EXPECT_GE(msBetween(at(endPower), at(laserOff)), 20.0);        // delay_time_end
    EXPECT_GE(msBetween(at(laserOff), at(gasOff)), 30.0);          // delay_off_time
    // No ramp: the power keeps its start value between laser on and the end values.
    for (int i = laserOn; i < endPower; ++i) {
        if (all[static_cast<size_t>(i)].name == "AO_P") {
            EXPECT_EQ(all[static_cast<size_t>(i)].value, 600.0);
        }
    }
    const auto calls = task::calls();
    const auto wake = std::find_if(calls.begin(), calls.end(), [](const task::Call& call) {
        return call.op == task::Op::AlarmTLTask;
    });
    // Must stay an assertion that ends the test, since the iterator is dereferenced right after
    // it.
    ASSERT_NE(wake, calls.end());
    // The program may only go on once the gas is closed, so the wake must not come before that
    // write.
    EXPECT_GE(wake->time, at(gasOff));
    EXPECT_EQ(wake->task, "T_ROB1");
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_FALSE(Access::inPlaceActive(*control));
    EXPECT_FALSE(Access::inPlacePhase(*control));
    EXPECT_FALSE(Access::inPlaceOffRunning(*control));
    EXPECT_FALSE(Access::welding(*control));
    // A spot weld that ends normally wakes the task without pausing the program or reporting to
    // the user.
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 0u);
    EXPECT_TRUE(userlog::reports().empty());
}

// The limit of 5000 ms is inclusive: 5001 is refused and leaves no trace in the state, 5000
// starts.
TEST_F(SpotWeldTest, WaitLimitsAndOneSpotWeldAtATime) {
    EXPECT_EQ(control->laserOn_StartWithInPlaceWait(5001), -1);
    EXPECT_TRUE(log.contains("in_place_wait_ms out of range: 5001"));
    EXPECT_FALSE(Access::inPlaceActive(*control));
    EXPECT_EQ(Access::inPlaceWaitMs(*control), 0);

    Access::setStep(*control, LASER_ERROR);  // unlike a path weld, accepted in any step
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(5000), 0);
    // A wait of 10 is within the limit, so only the spot weld still running can cause this
    // refusal.
    EXPECT_EQ(control->laserOn_StartWithInPlaceWait(10), -1);
    EXPECT_TRUE(log.contains("already in inplace laser phase"));
    // Drops the 5000 ms spot weld still in progress; otherwise the next start would be refused as
    // well.
    resetCore();
    // Two in a row show that a finished chain releases the phase for the next one.
    spotWeld(10);
    spotWeld(10);
}

// The laser time is start delay plus wait. At 0 + 0 the enable is never switched on and the laser
// check does not run, but the gas still closes and the task still wakes, or the program would hang
// on this spot weld.
TEST_F(SpotWeldTest, NoStartDelayAndNoWaitSkipsTheLaser) {
    recipe([](laserweld::LsParam& p) { p.delay_time_start = 0; });
    spotWeld(0);
    EXPECT_TRUE(log.contains("dual inplace skip laser on: delay_time_start=0, in_place_wait_ms=0"));
    EXPECT_FALSE(firstWrite("DO_EN", 1.0).has_value());
    EXPECT_TRUE(firstWrite("DO_GAS", 0.0).has_value());
    EXPECT_FALSE(log.contains("LASERCHECK::Phase1/Laser"));
}

// Here the laser time is 30 + 0 ms, so the laser must burn. With no wait there is nothing to close
// early, although the mode is the one that closes ahead.
TEST_F(SpotWeldTest, AStartDelayWithoutWaitStillBurnsTheLaser) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 0;
        p.delay_time_start = 30;
    });
    spotWeld(0);
    const auto on = firstWrite("DO_EN", 1.0);
    const auto off = firstWrite("DO_EN", 0.0);
    ASSERT_TRUE(on && off);
    EXPECT_GE(msBetween(on->time, off->time), 30.0);
    EXPECT_FALSE(log.contains("dual inplace early laser"));
}

// With laser_off_mode 0, delay_time_end is an advance taken off the wait, and the result stops at
// 0: 150 - 50 = 100, while 30 - 1500 gives 0 and closes the laser as the wait begins.
TEST_F(SpotWeldTest, AdvanceModeClosesTheLaserAheadOfTheEndOfTheWait) {
    struct Case {
        unsigned wait;
        int advance;
        double earliest;  // ms from the start of the wait to the early close
        const char* line;
    };
    const Case cases[] = {
        {150, 50, 100.0, "dual inplace early laser on_in_wait_ms=100 wait_ms=150 advance_ms=50"},
        {30, 1500, 0.0, "dual inplace early laser on_in_wait_ms=0 wait_ms=30 advance_ms=1500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        recipe([&](laserweld::LsParam& p) {
            p.laser_off_mode = 0;
            p.delay_time_end = c.advance;
        });
        // The write log is emptied for each case, so firstWrite and the count of DO_EN writes
        // refer to this spot weld only.
        board::clearLog();
        spotWeld(c.wait);
        EXPECT_TRUE(log.contains(c.line));
        const auto on = firstWrite("DO_EN", 1.0);
        const auto early = firstWrite("DO_EN", 0.0);
        ASSERT_TRUE(on && early);
        // The 20 ms start delay comes before the wait, so the laser burns at least 120 ms in the
        // first case and 20 ms in the second.
        EXPECT_GE(msBetween(on->time, early->time), 20.0 + c.earliest);
        // The sequence leaves the outputs alone and switches the enable off once more.
        EXPECT_FALSE(firstWrite("AO_P", 500.0).has_value());
        // One switch-on, the early close, and the repeated switch-off at the end of the sequence.
        EXPECT_EQ(writes("DO_EN").size(), 3u);
        const auto gasOff = firstWrite("DO_GAS", 0.0);
        ASSERT_TRUE(gasOff);
        // The early close does not shorten the wait: the gas still closes after start delay, full
        // wait and delay_off_time, at least 20 + 150 + 30 = 200 ms in the first case.
        EXPECT_GE(msBetween(on->time, gasOff->time), 20.0 + c.wait + 30.0);
    }
    EXPECT_TRUE(log.contains("inplace skip laser param write, already advance-closed in wait"));
}

TEST_F(SpotWeldTest, EndWireClosesAtOnceInParallelOrWithTheLaser) {
    struct Case {
        int mode;
        bool wireBeforeLaser;
        bool wireClosed;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, true}}) {
        SCOPED_TRACE(c.mode);
        recipe([&](laserweld::LsParam& p) {
            // The wire has to feed during the weld, otherwise there would be no closing write to
            // compare.
            p.wire_feed_enable_start = true;
            p.wire_feed_enable_end = true;
            p.wire_mode_end = c.mode;
            p.wire_feed_time_end = 100;
            p.delay_time_end = 30;
        });
        board::clearLog();
        spotWeld(20);
        const auto laserOff = firstWrite("DO_EN", 0.0);
        const auto wireOff = firstWrite("DO_FEED", 0.0);
        const auto gasOff = firstWrite("DO_GAS", 0.0);
        ASSERT_TRUE(laserOff && gasOff);
        // Also guards the uses of wireOff below, which would otherwise read an empty optional.
        ASSERT_EQ(wireOff.has_value(), c.wireClosed);
        if (c.mode == 0) {
            EXPECT_LT(wireOff->time, laserOff->time);
        }
        if (c.mode == 1) {
            // From the delay phase: laser off after 30 ms, wire after 100 ms, gas
            // delay_off_time after the later of the two.
            const auto phase = firstWrite("AO_P", 500.0);
            // The end values go out as the delay phase begins, so this write serves as time zero
            // for both delays. The phase lasts for the longer delay, max(30, 100) = 100 ms, which
            // puts the gas close at 130 ms or later.
            ASSERT_TRUE(phase);
            EXPECT_GE(msBetween(phase->time, laserOff->time), 30.0);
            EXPECT_GE(msBetween(phase->time, wireOff->time), 100.0);
            EXPECT_GE(msBetween(phase->time, gasOff->time), 100.0 + 30.0);
            EXPECT_TRUE(
                log.contains("inplace parallel off phase_ms=100 laser_delay=30 wire_delay=100"));
        }
        // Any other end-wire mode stops the wire with the laser: it never feeds on after the weld.
        if (c.mode == 2) {
            EXPECT_LE(wireOff->time, laserOff->time);
        }
        EXPECT_EQ(lastValue("DO_FEED"), c.wireClosed ? 0.0 : 1.0);
    }
}

// After the pause the spot weld is still active and marked for a restart, but its phase and its
// completion callback are gone, so nothing left over from the old chain can finish it.
TEST_F(SpotWeldTest, APauseInTheWaitDropsTheChainForARestart) {
    control->regHooks_Pause();
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(400), 0);
    ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
    // The state is read straight after this call without waiting, so the pause hook must have done
    // its marking by the time it returns.
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    EXPECT_TRUE(Access::resumePending(*control));
    EXPECT_TRUE(Access::inPlaceActive(*control));
    EXPECT_FALSE(Access::inPlacePhase(*control));
    EXPECT_FALSE(Access::hasDoneCb(*control));
    EXPECT_TRUE(log.contains("inplaceLaser_NotifyPaused: mark resume on restart"));
    ASSERT_TRUE(waitForWrite("DO_EN", 0.0));
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    std::this_thread::sleep_for(500ms);  // past the cancelled wait
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
    // A wake here would let the program move on past a spot weld that was never completed.
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
}

// The restart hook holds the program until the spot weld is done again from gas on, and the task
// is then woken exactly once.
TEST_F(SpotWeldTest, TheRestartRedoesAPausedSpotWeldBeforeTheProgramGoesOn) {
    control->regHooks_Pause();
    control->regHooks_ReStart();
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(300), 0);
    ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    std::this_thread::sleep_for(250ms);  // the forced stop's delayed gas close is over
    board::clearLog();
    // Takes the end delay out, so the lower bound below is just gas lead, start delay, wait and
    // gas lag.
    recipe([](laserweld::LsParam& p) { p.delay_time_end = 0; });
    // The hook blocks for the whole redone weld, so it runs on its own thread and the test can
    // limit how long it waits for it.
    auto hook = std::async(std::launch::async,
                           [] { tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN); });
    ASSERT_EQ(hook.wait_for(10s), std::future_status::ready);
    // The hook returned only after the whole spot weld was redone.
    const auto gasOn = firstWrite("DO_GAS", 1.0);
    ASSERT_TRUE(gasOn);
    // The search starts at the new gas-on time, so a switch-off before it cannot be taken for the
    // end of the redone weld.
    const auto laserOn = firstWrite("DO_EN", 1.0, gasOn->time);
    const auto gasOff = firstWrite("DO_GAS", 0.0, gasOn->time);
    ASSERT_TRUE(laserOn && gasOff);
    // The full 300 ms wait is repeated, not the part left at the pause: 30 + 20 + 300 + 30 = 380
    // ms.
    EXPECT_GE(msBetween(gasOn->time, gasOff->time), 30.0 + 20.0 + 300.0 + 30.0);
    EXPECT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));
    // Lets work already queued finish before counting, so that a second wake would be noticed.
    drainLoop();
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    EXPECT_EQ(Access::restartMode(*control), 0);
    EXPECT_FALSE(Access::resumePending(*control));
    EXPECT_FALSE(Access::inPlaceActive(*control));
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

TEST_F(SpotWeldTest, FailuresEndTheChainWithEveryOutputOff) {
    struct Case {
        const char* port;
        int id;
        const char* offArg;
    };
    for (const Case& c : {Case{"DO_GAS", 1002201, "Switch off: gas"},
                          Case{"DO_EN", 1002101, "Switch off: laser enable"}}) {
        SCOPED_TRACE(c.port);
        // Both cases share one fixture, so state, reports, task calls and faults are reset
        // together. A fault left from the first case would make the gas fail again before the
        // laser enable is reached.
        resetCore();
        userlog::clear();
        task::clear();
        board::clearFaults();
        board::injectFault(board::Operation::Set, c.port);
        ASSERT_EQ(control->laserOn_StartWithInPlaceWait(50), 0);
        // The refused switch-on, then the error stop's refused switch-off of the same port.
        const std::string offKey = std::to_string(c.id) + ".DisEnable";
        // Waits for the final counts rather than the first report, because the switch-off report
        // follows the switch-on one.
        ASSERT_TRUE(waitUntil([&] { return reportCount(c.id) == 2 && reportCount(1000001) == 1; }));
        EXPECT_TRUE(reported(c.id, offKey, c.offArg));
        ASSERT_TRUE(waitUntil([&] { return !Access::inPlacePhase(*control); }));
        // The error stop leaves the phase inside the failing step; the next case starts after it.
        drainLoop();
        EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
        // The enable may never have been written, which leaves no last value. Comparing with "not
        // 1" accepts that as well as a written 0.
        EXPECT_NE(lastValue("DO_EN"), std::optional<double>(1.0));
    }
}

// A new after-wait sequence replaces a callback still stored from before, and the old one must not
// be called, not even with a failure.
TEST_F(SpotWeldTest, AStoredCallbackOfAnEarlierChainIsDroppedUncalled) {
    std::atomic<int> oldCalls{0};
    std::atomic<int> newCalls{0};
    Access::setDoneCb(*control, [&](bool) { ++oldCalls; });
    // A failure adds 100, so a final value of exactly 1 means one call and that it reported
    // success.
    control->laserOff_StartAfterInplaceWait("LsData1", [&](bool ok) { newCalls += ok ? 1 : 100; });
    ASSERT_TRUE(waitUntil([&] { return newCalls.load() != 0; }));
    EXPECT_EQ(newCalls, 1);
    EXPECT_EQ(oldCalls, 0);
}

TEST_F(SpotWeldTest, AnEndWireAlreadyClosedIsNotClosedAgain) {
    Access::wireClosed(*control) = true;
    // Retraction is asked for, so the empty write log shows that the closed flag stops the whole
    // wire close and not only the feed output.
    recipe([](laserweld::LsParam& p) { p.wire_retraction_end = true; });
    control->laserOff_InplaceEndWireClose("LsData1");
    EXPECT_TRUE(writes().empty());
}
