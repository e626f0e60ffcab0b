// The restart hook: what it resumes, the retract, its user-log reports, and that every end of
// the chain it waits for lets it return.

#include <algorithm>
#include <climits>
#include <fstream>
#include <future>

#include "control_fixture.h"

using namespace std::chrono_literals;
namespace hooks = tarnel_api::hooks;
namespace motion = tarnel_api::plugin_motion;
namespace task = tarnel_api::tl_task;
namespace userlog = tarnel_api::user_log;

class RestartTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        control->regHooks_ReStart();
        control->regHooks_Pause();
        control->regHooks_StopRun();
        // Tests start with a valid recipe; with an empty id the hook logs a laser id error and
        // resumes nothing.
        control->setLaserDataID("LsData1");
    }

    // A path weld interrupted by a pause: welding, paused, a recorded move.
    void pausedInAWeld(const std::string& hash = "MAIN.MOD_12_LSMOVEL", uint16_t moveType = 2) {
        // Welding and pause together make the hook see an interrupted path weld. An empty hash
        // stands for no recorded move, and the result 3 for moves still to run; with 0 the retract
        // is skipped. A test that wants another motion result must set it after this call.
        Access::welding(*control) = true;
        Access::pause(*control) = true;
        Access::setRestartHash(*control, hash, moveType);
        motion::sim::setResult(motion::sim::Op::GetToBeRunNum, 3);
    }

    // Runs the restart hook on a runtime thread of its own.
    std::future<void> restartAsync() {
        // The async policy forces a real thread. Keep the returned future: its destructor waits
        // for the hook to return, so a discarded one would turn this into a blocking call.
        return std::async(std::launch::async, [] { hooks::sim::fire(hooks::HOOK_START_RUN); });
    }

    static bool returnsSoon(std::future<void>& hook) {
        // The 10 s are a limit and not a delay, as wait_for returns as soon as the hook does. The
        // future is never deferred, so ready is the one status that means the hook has returned.
        return hook.wait_for(10s) == std::future_status::ready;
    }

    static bool reported(int id, const std::string& key, const std::string& arg) {
        for (const auto& entry : userlog::sim::reports()) {
            // Id, key and argument must match within one entry; matches spread over several
            // entries do not count.
            if (entry.id == id && entry.key == key && entry.arg == arg) {
                return true;
            }
        }
        return false;
    }
    static int reportIndex(int id) {
        // Works on one copy of the reports and gives the first match, so indexes of different ids
        // can be compared to check their order. No match gives -1.
        const auto reports = userlog::sim::reports();
        for (size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(RestartTest, PlainStartWithoutRecipeTouchesNothing) {
    // Takes away the recipe that SetUp chose. The start must still run through its port checks,
    // which are skipped for machines that do not exist, and must neither move the robot nor pause
    // the program.
    control->setLaserDataID("");
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_TRUE(log.contains("Restart CheckLaserID error"));
    EXPECT_TRUE(log.contains("ReStart welder is empty, skip port check"));
    EXPECT_TRUE(log.contains("ReStart wirer is empty, skip port check"));
    EXPECT_TRUE(motion::sim::calls().empty());
    EXPECT_EQ(task::sim::count(task::sim::Op::PauseRun), 0u);
}

TEST_F(RestartTest, PlainStartWithRecipeExitsAtOnce) {
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_TRUE(log.contains("ReStart machine ports check pass"));
    EXPECT_TRUE(log.contains("B_START_RUN exit"));
    // Nothing was welding or paused, so a valid recipe alone must not cause a motion call.
    EXPECT_TRUE(motion::sim::calls().empty());
    EXPECT_FALSE(log.contains("quick laser off"));
}

TEST_F(RestartTest, VirtualWeldingAndTrackingResumeNothing) {
    for (int variant = 0; variant < 2; ++variant) {
        pausedInAWeld();
        if (variant == 0) {
            // The first pass blocks the resume by virtual welding. The second turns that off again
            // and adds the tracking status, so that tracking alone is the reason. The status
            // object is added in the second pass only and stays until TearDown.
            change<bool>(laserweld::VIRTUAL_WELDING_STATUS, [](bool& v) { v = true; });
        } else {
            change<bool>(laserweld::VIRTUAL_WELDING_STATUS, [](bool& v) { v = false; });
            addObject<bool>("laser_track.laser_tracking_status", true);
        }
        hooks::sim::fire(hooks::HOOK_START_RUN);
        // The pause flag is cleared although no weld is resumed; otherwise the core would stay
        // paused while the program runs on.
        EXPECT_FALSE(Access::pause(*control)) << variant;
        EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u) << variant;
    }
}

TEST_F(RestartTest, RetractThenLaserRestartBeforeTheProgramGoesOn) {
    pausedInAWeld();
    // One external joint selects the branch that updates the first trajectory and does not reset
    // the motion. The linear-move test below leaves this result unset and expects the opposite.
    motion::sim::setResult(motion::sim::Op::GetRobotExternalJointNum, 1);
    hooks::sim::fire(hooks::HOOK_START_RUN);
    ASSERT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 1u);
    const auto calls = motion::sim::calls();
    for (const auto& call : calls) {
        if (call.op == motion::sim::Op::QuickMove) {
            // No setting is changed in this test, so 5.0 and 20 are the distance and speed the
            // core uses with the default settings object of the fixture.
            EXPECT_DOUBLE_EQ(call.distance, 5.0);
            EXPECT_EQ(call.speed, 20);
            EXPECT_TRUE(call.motion.motionFlag);
        }
    }
    EXPECT_EQ(motion::sim::count(motion::sim::Op::MotionReset), 0u);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::UpdateFirstTrajectory), 1u);
    EXPECT_TRUE(log.contains("ReStart retract+laser chain finish, unblock B_START_RUN"));
    EXPECT_TRUE(log.contains("B_START_RUN exit"));
    // Cleared for the relit chain; an error stop of that chain sets it again, and it stays.
    const auto reports = userlog::sim::reports();
    const bool errorStop =
        std::any_of(reports.begin(), reports.end(), [](const auto& r) { return r.id == 1000001; });
    EXPECT_EQ(Access::pause(*control).load(), errorStop);
    EXPECT_EQ(Access::restartMode(*control), 0);
}

TEST_F(RestartTest, LinearMoveWithoutExternalAxesResetsTheMotionFirst) {
    pausedInAWeld();
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::MotionReset), 1u);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 1u);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::UpdateFirstTrajectory), 0u);
    const auto calls = motion::sim::calls();
    // Both start at -1, so a missing reset would still pass the comparison below. The counts of
    // exactly one call each, checked above, are what rule that out.
    int reset = -1;
    int quick = -1;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == motion::sim::Op::MotionReset)
            reset = static_cast<int>(i);
        if (calls[i].op == motion::sim::Op::QuickMove)
            quick = static_cast<int>(i);
    }
    EXPECT_LT(reset, quick);
}

TEST_F(RestartTest, NoRetractDistanceRestartsTheLaserWhereTheRobotStands) {
    // With a distance of 0 there is no quick move to wait for; the hook relights the laser
    // directly and blocks on that shorter chain instead.
    change<laserweld::LaserWeldSettingConfig>(
        laserweld::WELD_SETTING_CONFIG,
        [](laserweld::LaserWeldSettingConfig& s) { s.retraction_distance = 0; });
    pausedInAWeld();
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u);
    EXPECT_TRUE(log.contains("restartHook_BlockUntilSingleParamChain done"));
    EXPECT_TRUE(log.contains("B_START_RUN exit"));
}

TEST_F(RestartTest, NothingLeftToRunSkipsTheRetract) {
    pausedInAWeld();
    // Set after pausedInAWeld, which sets this result to 3; in the other order the helper would
    // overwrite the 0.
    motion::sim::setResult(motion::sim::Op::GetToBeRunNum, 0);
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_TRUE(log.contains("Restart::GetToBeRunNum ==0 ,SKIP quickmove"));
    EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u);
}

TEST_F(RestartTest, NoRecordedMoveCompletesOnTheHookThread) {
    pausedInAWeld("");
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u);
    // Without a recorded move there is nothing to retract along, yet the pause point is still
    // updated and the chain still signals its end, so the hook does not wait for a motion that
    // never started.
    EXPECT_EQ(motion::sim::count(motion::sim::Op::UpdateJntPausePoint), 1u);
    EXPECT_TRUE(log.contains("ReStart retract+laser chain finish, unblock B_START_RUN"));
}

TEST_F(RestartTest, QuickMoveFailuresReportAndStopOrContinue) {
    // One row for each way a quick-move result is handled: whether the restart goes on, and which
    // entries the user log gets.
    struct Case {
        int ret;
        bool continues;
        int firstId;  // 0: no entry under the code itself
        const char* key;
        const char* arg;
    };
    // 55001 and 50518 count as a retract that was made; the others stop the weld. 7 has no entry
    // of its own and goes out as the argument of the general key, while -1 has its own key. -20000
    // is first reported under its own code, then with its magnitude 20000. INT_MIN guards that
    // step: its magnitude 2147483648 does not fit an int, so it must be formed in a wider type.
    const Case cases[] = {
        {55001, true, 55001, "1001102.QuickMove.55001", ""},
        {50518, true, 50518, nullptr, nullptr},
        {7, false, 0, "1001102.QuickMove", "7"},
        {-1, false, 0, "1001102.QuickMove.-1", ""},
        {-20000, false, -20000, "1001102.QuickMove", "20000"},
        {INT_MIN, false, INT_MIN, "1001102.QuickMove", "2147483648"},
    };
    for (const Case& c : cases) {
        // Reports and motion calls are emptied for each case, so that index 0 and the counts refer
        // to this case alone. It is done before results are set, so that the clearing cannot wipe
        // them.
        userlog::sim::clear();
        motion::sim::clear();
        Access::restartDone(*control) = false;
        pausedInAWeld();
        motion::sim::setResult(motion::sim::Op::QuickMove, c.ret);
        hooks::sim::fire(hooks::HOOK_START_RUN);
        EXPECT_EQ(Access::restartMode(*control), 0) << c.ret;
        if (c.firstId != 0) {
            // The entry under the code itself carries no key or argument and must be the very
            // first one, ahead of the 1001102 entry.
            EXPECT_TRUE(reported(c.firstId, "", "")) << c.ret;
            EXPECT_EQ(reportIndex(c.firstId), 0) << c.ret;
        }
        // The row for 50518 has a null key because it gets no 1001102 entry. The guard is also
        // needed because a std::string must not be built from a null pointer.
        if (c.key) {
            EXPECT_TRUE(reported(1001102, c.key, c.arg)) << c.ret;
        }
        // A retract that counts as made goes on to the pause-point update and the laser.
        EXPECT_EQ(motion::sim::count(motion::sim::Op::UpdateJntPausePoint), c.continues ? 1u : 0u)
            << c.ret;
        // For 7 the 1001102 entry is directly followed by the error stop 1000001. For -20000 the
        // code's own entry holds index 0, and the same pair comes after it.
        if (!c.continues) {
            // The hook itself stops the weld right after its report.
            EXPECT_EQ(reportIndex(1000001), reportIndex(1001102) + 1) << c.ret;
        }
        // Lets the work queued by this case finish, so that it cannot change flags or add reports
        // in the next one.
        drainLoop();
    }
}

TEST_F(RestartTest, FailedPausePointUpdateStopsAndEndsTheWait) {
    pausedInAWeld();
    // A nonzero result makes the update fail after the retract was made. The hook must report it,
    // stop the weld and still return, with the restart mode back at 0.
    motion::sim::setResult(motion::sim::Op::UpdateJntPausePoint, 3);
    auto hook = restartAsync();
    ASSERT_TRUE(returnsSoon(hook));
    EXPECT_TRUE(reported(1001101, "1001101.UpdateJntPausePoint", "Phase:LASER_OVER"));
    EXPECT_GE(reportIndex(1000001), 0);
    EXPECT_EQ(Access::restartMode(*control), 0);
}

// The runtime pauses a program only once its start hook has returned: an error stop that comes
// while the hook decides must not be undone by the weld the hook would relight.
TEST_F(RestartTest, ErrorStopDuringTheStartIsNotUndoneByTheResume) {
    // The first pass has a path weld to resume, the second a spot weld as well. The hook must give
    // way to the error stop in both.
    for (const bool spot : {false, true}) {
        pausedInAWeld();
        Access::resumePending(*control) = spot;
        // Runs on the hook's thread, between its checks and its decision to resume. Draining here
        // is possible because that is not the loop's thread, and it ensures that the stop has
        // taken full effect before the hook goes on.
        Access::onRestart(*control, [this] {
            control->StopWithError();
            drainLoop();
        });
        auto hook = restartAsync();
        ASSERT_TRUE(returnsSoon(hook)) << spot;

        EXPECT_TRUE(Access::pause(*control)) << spot;
        EXPECT_TRUE(log.contains("ReStart resumes nothing, an error stop came during the start"));
        EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u) << spot;
        EXPECT_FALSE(log.contains("laserOn_ReStart over")) << spot;
        EXPECT_FALSE(log.contains("laserOn_ExecuteInPlaceRestartSequence")) << spot;
        // A spot weld stays owed to the next start.
        EXPECT_EQ(Access::resumePending(*control).load(), spot);
        // The task calls are not cleared between passes, so the count adds up: one for the first
        // error stop, two after the second.
        EXPECT_EQ(task::sim::count(task::sim::Op::PauseRunAndWaitIdle), spot ? 2u : 1u);
        drainLoop();
    }
}

TEST_F(RestartTest, PauseWhileTheRetractRunsEndsTheWait) {
    pausedInAWeld();
    // A held quick move does not complete by itself, so the chain cannot end normally and the
    // hook's return must come from the interruption.
    motion::sim::holdQuickMoves(true);
    auto hook = restartAsync();
    // Waits until the retract has been issued. A pause fired earlier could hit the hook before its
    // chain had started and would test something else.
    ASSERT_TRUE(motion::sim::waitForCalls(motion::sim::Op::QuickMove, 1, 5s));
    const auto paused = std::chrono::steady_clock::now();
    // Fires the pause callback registered with the start hook, not the separate pause event. It
    // marks the restart as done, which is what the blocked hook waits for.
    hooks::sim::firePause(hooks::HOOK_START_RUN);
    ASSERT_TRUE(returnsSoon(hook));
    EXPECT_LT(std::chrono::steady_clock::now() - paused, 5s);
    EXPECT_TRUE(log.contains("ReStart retract+laser chain finish, unblock B_START_RUN"));
    EXPECT_TRUE(log.contains("B_START_RUN exit"));
}

TEST_F(RestartTest, StopWhileTheRetractRunsEndsTheWait) {
    pausedInAWeld();
    motion::sim::holdQuickMoves(true);
    auto hook = restartAsync();
    ASSERT_TRUE(motion::sim::waitForCalls(motion::sim::Op::QuickMove, 1, 5s));
    // The stop arrives on the test's thread while the start hook is blocked on its own, so the
    // stop must not depend on that hook having returned.
    hooks::sim::fire(hooks::HOOK_STOP_RUN);
    EXPECT_TRUE(returnsSoon(hook));
}

TEST_F(RestartTest, ResetWhileTheRetractRunsEndsTheWait) {
    pausedInAWeld();
    motion::sim::holdQuickMoves(true);
    auto hook = restartAsync();
    ASSERT_TRUE(motion::sim::waitForCalls(motion::sim::Op::QuickMove, 1, 5s));
    // Called directly, without a hook: a reset has to release the waiting start hook too, or the
    // hook would wait for a chain that the reset has discarded.
    control->Reset();
    EXPECT_TRUE(returnsSoon(hook));
}

TEST_F(RestartTest, PauseInsideTheLaserOffWakesTheInterruptedLaserOff) {
    // Welding is not set, so there is no path weld to resume; the interrupted laser-off is the
    // only thing owed. The hook wakes its task and makes no quick move.
    Access::pause(*control) = true;
    Access::offInterrupted(*control) = true;
    Access::setTaskName(*control, "T_ROB1");
    hooks::sim::fire(hooks::HOOK_START_RUN);
    // Asserted rather than expected, because back() below is undefined on an empty list.
    ASSERT_EQ(task::sim::count(task::sim::Op::AlarmTLTask), 1u);
    EXPECT_EQ(task::sim::calls().back().task, "T_ROB1");
    EXPECT_FALSE(Access::offInterrupted(*control));
    EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u);
}

TEST_F(RestartTest, LaserOffAlreadyReleasedByThePauseIsNotWokenTwice) {
    Access::pause(*control) = true;
    Access::offInterrupted(*control) = true;
    // The pause has already woken the task. The restart must not wake it again, but has to clear
    // both flags, or the next interrupted laser-off would be taken for one already released.
    Access::offReleased(*control) = true;
    Access::setTaskName(*control, "T_ROB1");
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_EQ(task::sim::count(task::sim::Op::AlarmTLTask), 0u);
    EXPECT_TRUE(
        log.contains("Restart skip AlarmTLTask, LaserOff IGNORE already released on pause"));
    EXPECT_FALSE(Access::offReleased(*control));
    EXPECT_FALSE(Access::offInterrupted(*control));
}

// A pause as the LaserOff's motion wake comes due: the pause flag is set first, then the wake
// step and the rest of the pause hook run in either order. The LaserOff's task is woken
// exactly once, by the pause or by the restart.
TEST_F(RestartTest, PauseAtTheMotionWakeWakesTheLaserOffOnce) {
    struct Case {
        const char* name;
        bool wakeStepFirst;
    };
    for (const Case c : {Case{"wake step before the pause hook looks", true},
                         Case{"pause hook releases before the wake step", false}}) {
        SCOPED_TRACE(c.name);
        // Brings the core back to its idle state and empties the task calls, so that the second
        // order starts like the first and its wake is counted alone.
        control->Reset();
        task::sim::clear();
        control->setLaserDataID("LsData1");
        Access::setTaskName(*control, "T_ROB1");
        Access::setStep(*control, LASER_OFF_STOP_LASER);
        Access::pause(*control) = true;  // the hook's first act
        // Runs the wake step on the loop and waits for it, so that the two orders below are
        // definite and do not depend on thread timing.
        auto wakeStep = [&] {
            control->queueInLoop([&] { control->motionWake_Start(); });
            drainLoop();
        };
        if (c.wakeStepFirst) {
            wakeStep();
            Access::pauseAfterFlag(*control);
        } else {
            Access::pauseAfterFlag(*control);
            wakeStep();
        }
        drainLoop();
        // The restart runs before the count is taken, so the count covers both possible wakers.
        // Two would mean that pause and restart each woke the task, and none that each left it to
        // the other.
        hooks::sim::fire(hooks::HOOK_START_RUN);
        EXPECT_EQ(task::sim::count(task::sim::Op::AlarmTLTask), 1u);
        EXPECT_FALSE(Access::offInterrupted(*control));
        EXPECT_FALSE(Access::offReleased(*control));
    }
}

TEST_F(RestartTest, InterruptedLaserOffWithoutTaskNameIsOnlyLogged) {
    // The task name is left unset, so there is no task to wake. The hook must log this and return
    // instead of waiting.
    Access::pause(*control) = true;
    Access::offInterrupted(*control) = true;
    hooks::sim::fire(hooks::HOOK_START_RUN);
    EXPECT_EQ(task::sim::count(task::sim::Op::AlarmTLTask), 0u);
    EXPECT_TRUE(log.contains("IGNORE failed, task name is empty"));
}

TEST_F(RestartTest, PausedSpotWeldIsResumedInPlace) {
    Access::pause(*control) = true;
    Access::resumePending(*control) = true;
    Access::inPlaceActive(*control) = true;
    change<bool>(laserweld::VIRTUAL_WELDING_STATUS, [](bool&) {});
    auto hook = restartAsync();
    // Mode 2 is the in-place chain. The hook may already have returned and set the mode back to 0
    // before the poll sees it, so a finished hook ends the poll as well.
    ASSERT_TRUE(waitUntil([&] { return Access::restartMode(*control) == 2 || returnsSoon(hook); }));
    // The in-place chain runs on the loop; a stop ends it and with it the wait.
    hooks::sim::fire(hooks::HOOK_STOP_RUN);
    ASSERT_TRUE(returnsSoon(hook));
    EXPECT_TRUE(log.contains("laserOn_ExecuteInPlaceRestartSequence wait_ms="));
    EXPECT_TRUE(log.contains("B_START_RUN exit (inplace resume)"));
    EXPECT_EQ(Access::restartMode(*control), 0);
}

TEST_F(RestartTest, MissingPortsPauseTheProgramAgain) {
    // Has to come before the port is removed, because it loads the complete board file and would
    // bring the port back.
    installIoWelder();
    std::string error;
    // The board loses the port of the laser enable (shared by gas and red light).
    std::ifstream file(LASER_CELL_BOARD);
    Json::Value board;
    file >> board;
    // Changes only the copy in memory; the board file stays as it is, and TearDown loads an empty
    // board afterwards.
    board["signals"]["DO"].removeMember("DO_1");
    ASSERT_TRUE(tarnel_api::io::sim::loadBoard(board, &error)) << error;
    pausedInAWeld();
    // The helper set the flag, so it is cleared here; the true checked below then comes from the
    // failed port check and not from the setup.
    Access::pause(*control) = false;

    hooks::sim::fire(hooks::HOOK_START_RUN);

    // No wire machine was created, so its check is skipped and DO_1 is the only port named. A
    // missing port pauses the program once and no retract is started.
    EXPECT_TRUE(log.contains("ReStart missing ports = DO_1"));
    EXPECT_TRUE(log.contains("ReStart wirer is empty, skip port check"));
    EXPECT_TRUE(Access::pause(*control));
    EXPECT_EQ(task::sim::count(task::sim::Op::PauseRun), 1u);
    EXPECT_EQ(motion::sim::count(motion::sim::Op::QuickMove), 0u);
}
