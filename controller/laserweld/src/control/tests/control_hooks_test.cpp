// Registration of the runtime hooks, the program-pointer hooks, pause and stop.

#include <vector>

#include "control_fixture.h"

using namespace std::chrono_literals;
namespace hooks = tarnel_api::hooks;
namespace task = tarnel_api::tl_task;

class HooksTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        control->regHooks_PP2Main();
        control->regHooks_PP2Line();
        control->regHooks_PP2Func();
        control->regHooks_ReStart();
        control->regHooks_Pause();
        control->regHooks_StopRun();
    }

    // Index of the first captured line that contains `text`, or -1.
    int lineOf(const std::string& text) const {
        const auto lines = log.lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].second.find(text) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(HooksTest, RegistrationLogsEachHookIdInOrder) {
    const char* texts[] = {"pp2Mian hook id = 1",     "pp2Line hook id = 2",
                           "pp2Func hook id = 3",     "B_START_RUN hook id = 4",
                           "B_PAUSE_RUN hook id = 5", "E_STOP_RUN hook id = 6"};
    // lineOf gives -1 for a missing text, so the strict comparison fails for an absent line as
    // well as for one out of order. A missing first text gives -1 > -1, which is false.
    int previous = -1;
    for (const char* text : texts) {
        const int at = lineOf(text);
        EXPECT_GT(at, previous) << text;
        previous = at;
    }
    std::vector<hooks::sim::Call> registrations;
    for (const auto& call : hooks::sim::calls()) {
        if (call.op == hooks::sim::Op::Register) {
            registrations.push_back(call);
        }
    }
    ASSERT_EQ(registrations.size(), 6u);
    for (const auto& call : registrations) {
        // The start hook alone is registered with a run type and a pause callback, so one flag
        // gives the expected value for both.
        const bool restart = call.event == hooks::HOOK_START_RUN;
        EXPECT_EQ(call.runTypeSet, restart) << call.event;
        EXPECT_EQ(call.hasPause, restart) << call.event;
        EXPECT_TRUE(call.hasHook);
    }
}

TEST_F(HooksTest, ProgramPointerMovesResetTheCore) {
    for (hooks::HookEventAPI event :
         {hooks::HOOK_PP_TO_MAIN, hooks::HOOK_PP_TO_LINE, hooks::HOOK_PP_TO_FUNC}) {
        std::atomic<bool> ran{false};
        control->setLaserDataID("LsData1");
        control->step_Update(LASER_ON_GAS_OPEN);
        // Due after 200 ms, unless the hook cancels it. The second timer starts after the hook and
        // takes 250 ms, so once that one has run, this one would have been due at least 50 ms
        // earlier.
        control->RunAfter([&] { ran = true; }, 200.0);
        EXPECT_EQ(hooks::sim::fire(event), 1u);
        EXPECT_EQ(Access::step(*control), LASER_OVER) << event;
        EXPECT_EQ(control->getLaserDataID(), "") << event;
        EXPECT_EQ(control->threadMgr_TimerCount(), 0u) << event;
        std::atomic<bool> later{false};
        control->RunAfter([&] { later = true; }, 250.0);
        ASSERT_TRUE(waitUntil([&] { return later.load(); }));
        EXPECT_FALSE(ran) << event;
    }
    EXPECT_EQ(log.count("callback Inter"), 3u);
}

TEST_F(HooksTest, NullArgumentIsHarmless) {
    EXPECT_EQ(hooks::sim::fire(hooks::HOOK_PP_TO_MAIN, nullptr), 1u);
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

TEST_F(HooksTest, RestartPauseCallbackOnlyMarksTheRestartDone) {
    // Set to false first, so that the true found afterwards can come only from the pause callback.
    Access::restartDone(*control) = false;
    EXPECT_EQ(hooks::sim::firePause(hooks::HOOK_START_RUN), 1u);
    EXPECT_TRUE(Access::restartDone(*control));
    EXPECT_TRUE(log.contains("B_START_RUN SetHookPause pause_func"));
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

TEST_F(HooksTest, PauseWhilePausedOnlyLogs) {
    // With the flag already set, the hook returns before it switches the laser off or touches the
    // flag again.
    Access::pause(*control) = true;
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    EXPECT_TRUE(log.contains("B_PAUSE_RUN callback Inter"));
    EXPECT_TRUE(log.contains("B_PAUSE_RUN has been pause"));
    EXPECT_FALSE(log.contains("quick laser off"));
}

TEST_F(HooksTest, IdlePauseRightAfterStartUpStaysIdle) {
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    // Without the drain, the checks for absent log lines could pass merely because the loop had
    // not yet reached the queued work.
    drainLoop();
    EXPECT_TRUE(Access::pause(*control));
    EXPECT_TRUE(log.contains("quick laser off, wait_robot_idle=1"));
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_FALSE(log.contains("B_PAUSE_RUN ramp zero"));
    EXPECT_FALSE(log.contains("pause release LaserOff"));
    EXPECT_EQ(task::sim::count(task::sim::Op::AlarmTLTask), 0u);
}

TEST_F(HooksTest, PauseDuringTheArcEndRampMarksTheLaserOffInterrupted) {
    Access::welding(*control) = true;
    // Welding with the wake not ready is the state of a ramp-down still under way. The pause then
    // cancels the timers and marks the laser-off as interrupted, but wakes no task; that is left
    // to the restart hook.
    Access::wakeReady(*control) = false;
    std::atomic<bool> ran{false};
    control->RunAfter([&] { ran = true; }, 200.0);
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(waitUntil(
        [&] { return log.contains("B_PAUSE_RUN ramp zero done (welding, rampdown pending)"); }));
    EXPECT_TRUE(Access::offInterrupted(*control));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_EQ(task::sim::count(task::sim::Op::AlarmTLTask), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(HooksTest, PauseWithTheRampFinishedDoesNotReleaseAnything) {
    // Differs from the ramp test in that wakeReady keeps the value the core starts with, which
    // takes the loop work down the other branch.
    Access::welding(*control) = true;
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(waitUntil([&] { return log.contains("B_PAUSE_RUN ramp zero on loop done"); }));
    EXPECT_FALSE(Access::offInterrupted(*control));
}

TEST_F(HooksTest, PauseInTheLaserOffDelayWakesTheWaitingTask) {
    Access::setTaskName(*control, "T_ROB1");
    // In this delay the pause itself wakes the task named above, and offReleased records it so
    // that a later restart does not wake it a second time.
    Access::inOffDelay(*control) = true;
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(task::sim::waitForCalls(task::sim::Op::AlarmTLTask, 1, 5s));
    EXPECT_EQ(task::sim::calls().back().task, "T_ROB1");
    // Polled, since the arrival of the wake call does not prove that the steps around it on the
    // loop are done.
    EXPECT_TRUE(waitUntil([&] { return Access::offReleased(*control).load(); }));
    EXPECT_TRUE(waitUntil([&] { return Access::step(*control) == LASER_OVER; }));
}

TEST_F(HooksTest, PauseDuringASpotWeldMarksItForResume) {
    Access::inPlacePhase(*control) = true;
    Access::inPlaceActive(*control) = true;
    std::atomic<bool> ran{false};
    control->RunAfter([&] { ran = true; }, 200.0);
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    // Read without draining the loop: the spot weld must be marked and its timers cancelled by the
    // time the hook returns.
    EXPECT_TRUE(Access::resumePending(*control));
    EXPECT_FALSE(Access::inPlacePhase(*control));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_F(HooksTest, StopForcesTheLaserOffAtOnceAndCancelsEverything) {
    std::atomic<bool> ran{false};
    control->RunAfter([&] { ran = true; }, 200.0);
    // A pause hook would return early on this flag; the stop must still do its full work. It also
    // forces the laser off with wait_robot_idle=0, where a pause logs 1.
    Access::pause(*control) = true;
    hooks::sim::fire(hooks::HOOK_STOP_RUN);
    EXPECT_TRUE(Access::pause(*control));
    EXPECT_TRUE(log.contains("E_STOP_RUN callback Inter "));
    EXPECT_TRUE(log.contains("quick laser off, wait_robot_idle=0"));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    std::atomic<bool> later{false};
    control->RunAfter([&] { later = true; }, 250.0);
    ASSERT_TRUE(waitUntil([&] { return later.load(); }));
    EXPECT_FALSE(ran);
}

TEST_F(HooksTest, StopInASpotWeldLetsTheNextSpotWeldStart) {
    control->setLaserDataID("LsData1");
    Access::inPlacePhase(*control) = true;
    Access::inPlaceActive(*control) = true;
    std::atomic<int> called{0};
    Access::setDoneCb(*control, [&](bool) { ++called; });
    hooks::sim::fire(hooks::HOOK_STOP_RUN);
    EXPECT_FALSE(Access::inPlacePhase(*control));
    EXPECT_FALSE(Access::resumePending(*control));
    // The callback is dropped, not called: the count stays 0. One left behind would belong to a
    // weld that no longer exists.
    EXPECT_FALSE(Access::hasDoneCb(*control));
    EXPECT_EQ(called, 0);
    // A stop leaves the pause flag set, so it is cleared here as a new run would need before the
    // next spot weld is accepted with 0.
    Access::pause(*control) = false;
    EXPECT_EQ(control->laserOn_StartWithInPlaceWait(100), 0);
}

TEST_F(HooksTest, PauseAndStopOnTwoThreadsAtOnceEndOverAndPaused) {
    for (int round = 0; round < 10; ++round) {
        // Both flags are set anew in each round, because the hooks leave pause set and a pause
        // hook that finds it set only logs.
        Access::pause(*control) = false;
        Access::welding(*control) = true;
        std::thread pause([] { hooks::sim::fire(hooks::HOOK_PAUSE_RUN); });
        std::thread stop([] { hooks::sim::fire(hooks::HOOK_STOP_RUN); });
        pause.join();
        stop.join();
        // Either hook may have left work on the loop. The end state must be the same whichever
        // thread came first, so it is read once that work has run.
        drainLoop();
        EXPECT_TRUE(Access::pause(*control));
        EXPECT_EQ(Access::step(*control), LASER_OVER);
    }
}
