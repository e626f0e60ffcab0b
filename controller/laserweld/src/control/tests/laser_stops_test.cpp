// The error stop, the output reset and the quick laser off with its delayed closes.

#include <functional>
#include <future>
#include <string>
#include <thread>

#include "hardware/machine_defs.h"
#include "laser_fixture.h"
#include "loop_gate.h"

using namespace std::chrono_literals;
namespace motion = tarnel_api::plugin_motion;
namespace task = tarnel_api::tl_task;

namespace {

std::vector<std::string> namesOf(const std::vector<board::Write>& writes) {
    std::vector<std::string> names;
    for (const auto& w : writes) {
        if (w.name != "DO_GAS") {
            names.push_back(w.name);
        }
    }
    return names;
}

}  // namespace

class StopTest : public LaserTest {
  protected:
    void SetUp() override {
        LaserTest::SetUp();
        connect();
        Access::setStep(*control, LASER_WELDING);
    }
};

// ---- StopWithError ----

TEST_F(StopTest, ErrorStopOnTheLoopIsDoneWhenItReturns) {
    std::promise<std::pair<uint16_t, bool>> seen;
    control->queueInLoop([&] {
        control->StopWithError();
        seen.set_value({Access::step(*control), Access::pause(*control).load()});
    });
    const auto [step, paused] = seen.get_future().get();
    EXPECT_EQ(step, LASER_OVER);
    EXPECT_TRUE(paused);
    const auto reports = reportsOf(1000001);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].key, "1000001.StopWithError");
    EXPECT_EQ(reports[0].arg, "Phase:LASER_WELDING");
    const auto pauses = task::sim::calls();
    ASSERT_EQ(task::sim::count(task::sim::Op::PauseRunAndWaitIdle), 1u);
    for (const auto& call : pauses) {
        if (call.op == task::sim::Op::PauseRunAndWaitIdle) {
            EXPECT_EQ(call.waitMs, 2000);
        }
    }
    EXPECT_TRUE(log.contains(" StopWithError = LASER_WELDING"));
    EXPECT_NE(control->step_Trace().find("LASER_ERROR"), std::string::npos);
    // The quick laser off switched the laser off at once.
    EXPECT_TRUE(firstWrite("DO_EN", 0.0).has_value());
}

TEST_F(StopTest, ErrorStopFromAnotherThreadRunsWhenTheLoopGetsToIt) {
    LoopGate gate(*control);
    control->StopWithError();
    EXPECT_EQ(reportsOf(1000001).size(), 1u);
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_TRUE(board::writes().empty());
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return Access::step(*control) == LASER_OVER; }));
    EXPECT_TRUE(Access::pause(*control));
    const std::string trace = control->step_Trace();
    EXPECT_LT(trace.find("LASER_ERROR"), trace.rfind("LASER_OVER"));
}

TEST_F(StopTest, ErrorStopNamesTheStepOrNothing) {
    Access::setStep(*control, 0x3003);  // combined ramp bits have no name
    control->StopWithError();
    control->StopWithError();
    ASSERT_TRUE(
        waitUntil([] { return task::sim::count(task::sim::Op::PauseRunAndWaitIdle) == 2; }));
    const auto reports = reportsOf(1000001);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].arg, "Phase:");
}

TEST_F(StopTest, ErrorStopReleasesARestartWaitingForItsChain) {
    Access::restartDone(*control) = false;
    Access::preSeqDone(*control) = false;
    control->StopWithError();
    EXPECT_TRUE(waitUntil([&] { return Access::restartDone(*control).load(); }));
    EXPECT_TRUE(Access::preSeqDone(*control));
}

// ---- ForceResetLaserOff ----

TEST_F(StopTest, ResetSwitchesEverythingOffAtOnce) {
    EXPECT_TRUE(control->ForceResetLaserOff());
    EXPECT_EQ(namesOf(board::writes()),
              (std::vector<std::string>{"DO_EN", "AO_P", "AO_D", "AO_F", "DO_FEED", "DO_RETRACT",
                                        "AO_W", "DO_MFEED", "DO_MRETRACT", "DO_RED"}));
    EXPECT_TRUE(firstWrite("DO_GAS", 0.0).has_value());
    for (const auto& w : board::writes()) {
        EXPECT_EQ(w.value, 0.0) << w.name;
    }
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_FALSE(log.contains("ForceResetLaserOff error ret = "));
    EXPECT_TRUE(log.contains("ForceResetLaserOff Finish"));
}

TEST_F(StopTest, ResetWithoutMachinesLogsTheErrorAndStillEnds) {
    control->updateMainEnable(false);
    EXPECT_TRUE(control->ForceResetLaserOff());
    EXPECT_TRUE(log.contains("ForceResetLaserOff error ret = "));
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

// ---- quick laser off ----

TEST_F(StopTest, QuickOffNowSwitchesAtOnceAndTheGasAfter200ms) {
    Access::stickChecking(*control) = true;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(control->forceLaserStopNow());
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_FALSE(Access::stickChecking(*control));
    EXPECT_TRUE(log.contains("quick laser off, wait_robot_idle=0"));
    EXPECT_EQ(
        namesOf(board::writes()),
        (std::vector<std::string>{"DO_EN", "AO_P", "AO_D", "AO_F", "AO_W", "DO_FEED", "DO_RETRACT",
                                  "DO_MFEED", "DO_MRETRACT", "DO_RED", "DO_DESCENT"}));
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    EXPECT_GE(msBetween(before, firstWrite("DO_GAS", 0.0)->time), 200.0);
    EXPECT_TRUE(waitUntil([&] { return log.contains("CLOSE GAS!!!"); }));
    EXPECT_FALSE(log.contains("quick laser off error ret"));
}

TEST_F(StopTest, QuickOffWaitsForTheRobotAtMost500ms) {
    motion::sim::setRobotIdle(false);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(control->forceLaserStopWaitIdle());
    // Everything but the laser enable and the power is off before the call returns.
    const auto early = namesOf(board::writes());
    EXPECT_EQ(std::count(early.begin(), early.end(), "DO_EN"), 0);
    EXPECT_EQ(std::count(early.begin(), early.end(), "AO_P"), 0);
    EXPECT_TRUE(firstWrite("AO_D", 0.0) && firstWrite("AO_F", 0.0) && firstWrite("AO_W", 0.0));
    ASSERT_TRUE(waitForWrite("AO_P", 0.0));
    const auto laserOff = firstWrite("DO_EN", 0.0);
    ASSERT_TRUE(laserOff.has_value());
    EXPECT_GE(msBetween(before, laserOff->time), 500.0);
    EXPECT_LE(laserOff->time, firstWrite("AO_P", 0.0)->time);
    EXPECT_TRUE(log.contains("CLOSE LASER elapsed = 490"));
    EXPECT_TRUE(log.contains("CLOSE LASER elapsed over = 500"));
    EXPECT_TRUE(waitUntil([&] { return log.contains("Close laser SetPower ret = 0"); }));
}

TEST_F(StopTest, QuickOffSwitchesTheLaserWhenTheRobotStandsStill) {
    motion::sim::setRobotIdle(false);
    control->forceLaserStopWaitIdle();
    ASSERT_TRUE(motion::sim::waitForCalls(motion::sim::Op::IsRobotIdle, 3, 5s));
    const auto idleAt = std::chrono::steady_clock::now();
    motion::sim::setRobotIdle(true);
    ASSERT_TRUE(waitForWrite("AO_P", 0.0));
    EXPECT_GE(firstWrite("DO_EN", 0.0)->time, idleAt);
    EXPECT_FALSE(log.contains("CLOSE LASER elapsed over"));
}

TEST_F(StopTest, QuickOffSwitchesThePowerOffWhenTheLaserEnableIsRefused) {
    // As the pause hook does: with its flag set, the refusal starts no error stop of its own.
    Access::pause(*control) = true;
    board::injectFault(board::Operation::Set, "DO_EN");
    control->forceLaserStopWaitIdle();
    ASSERT_TRUE(waitForWrite("AO_P", 0.0));
    // Logged once both writes are answered.
    EXPECT_TRUE(waitUntil([&] { return log.contains("Close laser failed setLaserEnable = "); }));
    EXPECT_FALSE(firstWrite("DO_EN", 0.0).has_value());
}

// A loaded machine starts the closes' threads late: they are still due at their times from
// the stop, not that long after their threads began.
struct LateCloseRow {
    const char* name;
    bool waitIdle;
    const char* output;
    double dueMs;
};

void PrintTo(const LateCloseRow& row, std::ostream* out) {
    *out << row.name;
}

class LateCloseTest : public StopTest, public ::testing::WithParamInterface<LateCloseRow> {};

TEST_P(LateCloseTest, ClosesAreDueFromTheStopNotFromTheirThreadsStart) {
    const LateCloseRow& row = GetParam();
    motion::sim::setRobotIdle(!row.waitIdle);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Access::onWorkerStart(*control, [released] { released.wait(); });
    const auto stopAt = std::chrono::steady_clock::now();
    if (row.waitIdle) {
        control->forceLaserStopWaitIdle();
    } else {
        control->forceLaserStopNow();
    }
    // The threads start only once the close is overdue.
    std::this_thread::sleep_until(stopAt +
                                  std::chrono::milliseconds(static_cast<int>(row.dueMs) + 100));
    const auto releasedAt = std::chrono::steady_clock::now();
    release.set_value();
    ASSERT_TRUE(waitForWrite(row.output, 0.0));

    const auto closed = firstWrite(row.output, 0.0)->time;
    EXPECT_GE(msBetween(stopAt, closed), row.dueMs);
    // Started that late, a close timed from its thread's start comes a full delay later.
    EXPECT_LT(msBetween(releasedAt, closed), row.dueMs) << row.output;
}

INSTANTIATE_TEST_SUITE_P(Late, LateCloseTest,
                         ::testing::Values(LateCloseRow{"Gas", false, "DO_GAS", 200.0},
                                           LateCloseRow{"LaserAfterTheIdleWait", true, "DO_EN",
                                                        500.0}),
                         [](const ::testing::TestParamInfo<LateCloseRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StopTest, DelayedClosesLeaveTheOutputsOfTheNextWeldAlone) {
    motion::sim::setRobotIdle(false);
    control->forceLaserStopWaitIdle();
    // A new laser chain switches the outputs on before the closes are due.
    control->outputGen_Next();
    ASSERT_TRUE(waitUntil([&] { return log.contains("CLOSE LASER skipped"); }));
    EXPECT_TRUE(waitUntil([&] { return log.contains("CLOSE GAS skipped"); }));
    EXPECT_FALSE(firstWrite("DO_GAS", 0.0).has_value());
    EXPECT_FALSE(firstWrite("DO_EN", 0.0).has_value());
    EXPECT_FALSE(firstWrite("AO_P", 0.0).has_value());
}

TEST_F(StopTest, SecondStopOfTheNextWeldClosesItsGas) {
    control->forceLaserStopNow();
    control->outputGen_Next();
    const auto before = std::chrono::steady_clock::now();
    control->forceLaserStopNow();
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    EXPECT_GE(msBetween(before, firstWrite("DO_GAS", 0.0)->time), 200.0);
    EXPECT_TRUE(waitUntil([&] { return log.count("CLOSE GAS!!!") == 2; }));
    EXPECT_EQ(writesTo("DO_GAS").size(), 1u);
}

// Under load a finished worker's thread may take long to exit, and the next stop joins it
// before it starts its own closes; the closes already waiting must wake on time meanwhile.
TEST_F(StopTest, AWorkerSlowToExitHoldsNoDelayedCloseUp) {
    std::promise<void> exitHeld;
    std::promise<void> letExit;
    std::shared_future<void> exitAllowed = letExit.get_future().share();
    std::atomic<bool> holdOne{true};
    Access::onWorkerEnd(*control, [&, exitAllowed] {
        if (holdOne.exchange(false)) {
            exitHeld.set_value();
            exitAllowed.wait();
        }
    });
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(control->forceLaserStopNow());
    // Ends at once, then stays in its thread's exit.
    control->workerThread_Start([] {});
    exitHeld.get_future().wait();
    // The next stop reaps the ended worker first.
    std::thread nextStop([&] { control->workerThread_Start([] {}); });
    const bool closed = waitForWrite("DO_GAS", 0.0);
    letExit.set_value();
    nextStop.join();
    ASSERT_TRUE(closed);
    EXPECT_GE(msBetween(before, firstWrite("DO_GAS", 0.0)->time), 200.0);
}

TEST_F(StopTest, DestroyingTheCoreClosesAtOnceWithoutWaiting) {
    motion::sim::setRobotIdle(false);
    control->forceLaserStopWaitIdle();
    // The destructor wakes the waiting closes; they act at once and end before it returns.
    control.reset();
    EXPECT_TRUE(firstWrite("DO_GAS", 0.0).has_value());
    EXPECT_TRUE(firstWrite("DO_EN", 0.0).has_value());
    EXPECT_TRUE(firstWrite("AO_P", 0.0).has_value());
}

TEST_F(StopTest, QuickOffWithoutAWireFeederLogsTheRampDownSignal) {
    control->updateMainEnable(false);
    EXPECT_TRUE(control->forceLaserStopNow());
    EXPECT_TRUE(log.contains("quick laser off error ret = 286331152"));
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

TEST_F(StopTest, FailedGasCloseIsLogged) {
    board::injectFault(board::Operation::Set, "DO_GAS");
    control->forceLaserStopNow();
    EXPECT_TRUE(waitUntil([&] { return log.contains("Close gas failed setLaserGasEnable = "); }));
}

// The operator presses manual feed and the red light right after a program stop, before the
// loop runs the stop again: the repeat leaves what the operator took since the hook alone.
TEST_F(StopTest, TheStopsRepeatOnTheLoopLeavesAPressMadeAfterTheHook) {
    control->regHooks_StopRun();
    settings([](Settings& s) { s.manual_feed_speed = 50; });
    LoopGate gate(*control);
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_STOP_RUN);
    ASSERT_TRUE(control->phybtn_FeedWire(true));
    change<bool>(laserweld::WELD_REDLIGHT_STATUS, [](bool& on) { on = true; });
    ASSERT_TRUE(control->phybtn_RedLight());
    gate.release();
    drainLoop();
    EXPECT_TRUE(log.count("quick laser off, wait_robot_idle=0") == 2);
    for (const char* held : {"DO_MFEED", "DO_RED"}) {
        EXPECT_EQ(writesTo(held).back().value, 1.0) << held;
    }
    EXPECT_GT(writesTo("AO_W").back().value, 0.0);
    // The operator's release still switches them off.
    ASSERT_TRUE(control->phybtn_FeedWire(false));
    EXPECT_EQ(writesTo("DO_MFEED").back().value, 0.0);
    EXPECT_EQ(writesTo("AO_W").back().value, 0.0);
}

// The operator opens the gas by hand right after a stop, before the stop's delayed gas close
// is armed: the close leaves the operator's gas on for its full period.
struct GasAfterStopRow {
    const char* name;
    std::function<void(LaserWeldControl&, const std::function<void()>& press)> stop;
};

void PrintTo(const GasAfterStopRow& row, std::ostream* out) {
    *out << row.name;
}

class GasAfterStopTest : public StopTest, public ::testing::WithParamInterface<GasAfterStopRow> {};

TEST_P(GasAfterStopTest, TheStopsGasCloseLeavesTheOperatorsGas) {
    settings([](Settings& s) { s.manual_gas_time = 60000; });
    bool opened = false;
    GetParam().stop(*control, [&] { opened = control->phybtn_StartGas(); });
    ASSERT_TRUE(opened);
    // The loop has run the stop; its delayed closes have all been due and run.
    drainLoop();
    ASSERT_TRUE(waitUntil([&] { return Access::workersRunning(*control) == 0; }));
    EXPECT_TRUE(log.contains("CLOSE GAS skipped"));
    EXPECT_FALSE(firstWrite("DO_GAS", 0.0).has_value());
    EXPECT_EQ(writesTo("DO_GAS").back().value, 1.0);
    EXPECT_TRUE(Access::manualGas(*control));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, GasAfterStopTest,
    ::testing::Values(
        // Pressed after the hook, before the loop runs the stop again.
        GasAfterStopRow{"ProgramStop",
                        [](LaserWeldControl& control, const std::function<void()>& press) {
                            control.regHooks_StopRun();
                            LoopGate gate(control);
                            tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_STOP_RUN);
                            press();
                        }},
        GasAfterStopRow{"ProgramPause",
                        [](LaserWeldControl& control, const std::function<void()>& press) {
                            control.regHooks_Pause();
                            LoopGate gate(control);
                            tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
                            press();
                        }},
        // Pressed once the error stop has paused the program, before it switches off.
        GasAfterStopRow{"ErrorStop",
                        [](LaserWeldControl& control, const std::function<void()>& press) {
                            task::sim::setListener([press](const task::sim::Call& call) {
                                if (call.op == task::sim::Op::PauseRunAndWaitIdle) {
                                    press();
                                }
                            });
                            control.StopWithError();
                            ASSERT_TRUE(
                                waitUntil([&] { return Access::step(control) == LASER_OVER; }));
                        }}),
    [](const ::testing::TestParamInfo<GasAfterStopRow>& info) {
        return std::string(info.param.name);
    });
