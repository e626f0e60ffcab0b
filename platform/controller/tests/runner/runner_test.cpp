/*
 * Runs short programs on a runner::Runtime with simulated motion and checks the run's states, its
 * hook events and the order of what the fake instructions log. The run and the robot go on beside
 * the test thread, so each test starts a run, waits for a log entry or for the run to settle, and
 * only then looks. Pause, stop and alarm come partly through the runner and partly through
 * TLTaskAPI, as an instruction or plugin would send them. Hooks, the log and registered function
 * objects are shared by the whole process, so they are reset between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <thread>

#include "fake_instructions.h"
#include "kemra/fobj.h"
#include "runner/runtime.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/tl_task.h"

namespace {

using namespace std::chrono_literals;
namespace hooks = tarnel_api::hooks;

// p1 is the pose where the simulated robot starts, so a move to it covers no distance. p2 lies 60
// along x, and far lies 1000 away, long enough to interrupt the move.
const char* const kData =
    R"({"points": {"p1": {"trans": [0, 0, 500]}, "p2": {"trans": [60, 0, 500]},
                   "far": {"trans": [1000, 0, 500]}}})";

class Running : public ::testing::Test {
  protected:
    // Earlier hooks are dropped first, or events would also reach those left by another test.
    void SetUp() override {
        fake::registerInstructions();
        fake::clearLog();
        hooks::sim::unregisterAll();
        for (auto event : {hooks::HOOK_PP_TO_MAIN, hooks::HOOK_START_RUN, hooks::HOOK_PAUSE_RUN,
                           hooks::HOOK_STOP_RUN}) {
            hooks::HookDataAPI data;
            data.SetEvent(event);
            // Hooks may be called on a thread other than the test's, so each call is recorded
            // under the mutex together with its thread id.
            data.SetHook([this, event](std::shared_ptr<const hooks::HookArgsBaseAPI>) {
                std::lock_guard<std::mutex> lock(m_hookMutex);
                m_hooks.push_back({event, std::this_thread::get_id()});
            });
            hooks::RegisterHooksAPI(data);
        }
    }
    // The hooks capture this fixture, and m_hooks and m_hookMutex are destroyed before m_runtime.
    // Unregistering here keeps a late event of the runtime from reaching members that are gone.
    void TearDown() override { hooks::sim::unregisterAll(); }

    bool load(const std::string& body) {
        Json::Value doc;
        Json::Reader().parse(kData, doc);
        runner::ProgramData data = runner::ProgramData::builtIn();
        std::string error;
        EXPECT_TRUE(runner::readProgramData(doc, data, error)) << error;
        return runner().loadText("prog.mod", "PROC main()\n" + body + "ENDPROC\n", data);
    }
    runner::ProgramRunner& runner() { return m_runtime.runner(); }
    bool settle() { return runner().waitSettled(10s); }
    // Returns a copy of the event codes in order of arrival. In the runs below, 5 comes on start
    // and restart, 6 on pause and 7 when the run ends.
    std::vector<int> hookEvents() {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        std::vector<int> events;
        for (const auto& h : m_hooks)
            events.push_back(h.first);
        return events;
    }
    // Also true when no hook was called at all, so the tests check hookEvents() beside it.
    bool hooksOffTestThread() {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        return std::none_of(m_hooks.begin(), m_hooks.end(),
                            [](const auto& h) { return h.second == std::this_thread::get_id(); });
    }
    // Position of the first equal entry. An entry that was not logged gives the log's size and so
    // counts as later than those that were.
    static size_t at(const std::string& entry) {
        const auto log = fake::log();
        return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    }

    runner::Runtime m_runtime{runner::RuntimeOptions{
        runner::MotionOptions{20000.0, 2ms, {{0.0, 0.0, 500.0}, {1.0, 0.0, 0.0, 0.0}}}, {}}};
    std::mutex m_hookMutex;
    std::vector<std::pair<int, std::thread::id>> m_hooks;
};

TEST_F(Running, HoldWaitsForTheAlarmWhileTheNextLineIsPrepared) {
    ASSERT_TRUE(load("  Mark(\"a\");\n  Hold(\"h\");\n  Mark(\"b\");\n"));
    ASSERT_TRUE(runner().start());
    // The line after Hold is prepared while Hold still waits. logged compares whole entries:
    // "prepare Mark b" is there while "Mark b" is not.
    ASSERT_TRUE(fake::eventually([] { return fake::logged("prepare Mark b"); }));
    EXPECT_FALSE(fake::logged("Mark b"));
    EXPECT_EQ(runner().state(), runner::RunState::Running);

    // An alarm is addressed to a task by name. The run belongs to task1, so the alarm that ends
    // the Hold is the second one.
    tarnel_api::tl_task::TLTaskAPI().AlarmTLTask("another_task");
    tarnel_api::tl_task::TLTaskAPI().AlarmTLTask("task1");
    ASSERT_TRUE(settle());
    EXPECT_EQ(runner().lastEnd(), runner::RunEnd::Finished) << runner().lastError();
    EXPECT_LT(at("Hold h"), at("Mark b"));
    EXPECT_EQ(hookEvents(), (std::vector<int>{5, 7}));
    EXPECT_TRUE(hooksOffTestThread());
}

TEST_F(Running, ErrorResultsEndTheRun) {
    for (int result : {1, 2, 9}) {
        fake::clearLog();
        ASSERT_TRUE(load("  Result(" + std::to_string(result) + ");\n  Mark(\"after\");\n"));
        ASSERT_TRUE(runner().start());
        ASSERT_TRUE(settle());
        EXPECT_EQ(runner().lastEnd(), runner::RunEnd::Failed);
        // Only the start of the message is compared; whatever follows the result number is left
        // open.
        EXPECT_EQ(
            runner().lastError().rfind("prog.mod:2: Result returned " + std::to_string(result), 0),
            0u)
            << runner().lastError();
        EXPECT_FALSE(fake::logged("Mark after"));
        // A failed run keeps its program: the state goes back to Ready, not Empty.
        EXPECT_EQ(runner().state(), runner::RunState::Ready);
    }
    // m_hooks is not cleared between rounds, so the three runs add up to three pairs.
    EXPECT_EQ(hookEvents(), (std::vector<int>{5, 7, 5, 7, 5, 7}));
}

TEST_F(Running, PauseReleasesAHoldAndRestartGoesOn) {
    ASSERT_TRUE(load("  Hold(\"h\");\n  Mark(\"b\");\n"));
    ASSERT_TRUE(runner().start());
    ASSERT_TRUE(fake::eventually([] { return fake::logged("Hold h"); }));
    tarnel_api::tl_task::TLTaskAPI().PauseRunAndWaitIdle(100);
    ASSERT_TRUE(settle());
    EXPECT_EQ(runner().state(), runner::RunState::Paused);
    EXPECT_EQ(runner().programPointer(), 3);
    EXPECT_FALSE(fake::logged("Mark b"));

    ASSERT_TRUE(runner().restart());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fake::logged("Mark b"));
    EXPECT_EQ(runner().lastEnd(), runner::RunEnd::Finished);
    // The restart reports a start of its own, hence the second 5.
    EXPECT_EQ(hookEvents(), (std::vector<int>{5, 6, 5, 7}));
    EXPECT_TRUE(hooksOffTestThread());
}

TEST_F(Running, PauseHaltsTheRobotAndStopAbandonsTheMove) {
    ASSERT_TRUE(load("  FakeMove(far, v100, z0, tool0, wobj0);\n  Mark(\"after\");\n"));
    ASSERT_TRUE(runner().start());
    // Waits until the move has really begun, so that the pause meets a robot in motion.
    ASSERT_TRUE(fake::eventually([] { return fake::logged("start 2"); }));
    ASSERT_TRUE(runner().pause());
    ASSERT_TRUE(settle());
    // The run can settle as paused while the robot is still slowing down, so rest is waited for
    // separately.
    ASSERT_TRUE(fake::eventually([this] { return m_runtime.motion().atRest(); }));
    EXPECT_EQ(runner().state(), runner::RunState::Paused);

    tarnel_api::tl_task::TLTaskAPI().StopRun();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(m_runtime.motion().waitIdle(10s));
    // The abandoned move has to be reported as failed, and never as finished, to whoever waits for
    // its end.
    EXPECT_TRUE(fake::logged("failed 2"));
    EXPECT_FALSE(fake::logged("finish 2"));
    EXPECT_EQ(runner().lastEnd(), runner::RunEnd::Stopped);
    EXPECT_EQ(hookEvents(), (std::vector<int>{5, 6, 7}));
    EXPECT_TRUE(hooksOffTestThread());
}

TEST_F(Running, LookAheadZeroWaitsForTheRobotOthersDoNot) {
    // Sync and State take no arguments and are written without parentheses.
    ASSERT_TRUE(
        load("  FakeMove(p2, v1000, z0, tool0, wobj0);\n  Mark(\"during\");\n"
             "  Sync;\n"));
    ASSERT_TRUE(runner().start());
    ASSERT_TRUE(settle());
    // Mark ran while the robot was still moving, whereas Sync had to wait for the end of the move
    // and then found no moves queued.
    EXPECT_LT(at("Mark during"), at("finish 2"));
    EXPECT_LT(at("finish 2"), at("Sync queued 0"));
    EXPECT_EQ(runner().lastEnd(), runner::RunEnd::Finished);
}

TEST_F(Running, StepModeRunsOneLineAtATimeAndStepsBackOverMoves) {
    ASSERT_TRUE(load("  State;\n  MoveL(p2, v1000, z0, tool0, wobj0);\n  Mark(\"c\");\n"));
    ASSERT_TRUE(runner().step());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fake::logged("State 3"));
    EXPECT_EQ(runner().state(), runner::RunState::Stepped);
    EXPECT_EQ(runner().programPointer(), 3);

    ASSERT_TRUE(runner().step());
    ASSERT_TRUE(settle());
    // Checked without waiting: a step over a move settles only when the motion has ended.
    EXPECT_TRUE(m_runtime.motion().idle());
    EXPECT_NEAR(m_runtime.motion().position().position[0], 60.0, 1e-6);
    EXPECT_FALSE(fake::logged("Mark c"));

    ASSERT_TRUE(runner().stepBack());
    ASSERT_TRUE(settle());
    EXPECT_NEAR(m_runtime.motion().position().position[0], 0.0, 1e-6);
    EXPECT_EQ(runner().programPointer(), 3);

    ASSERT_TRUE(runner().stop());
    ASSERT_TRUE(settle());
    EXPECT_EQ(runner().state(), runner::RunState::Ready);
    // Single steps, forward or back, report no start or pause. Only the stop is seen by the hooks.
    EXPECT_EQ(hookEvents(), (std::vector<int>{7}));
}

TEST_F(Running, CheckerSeesEveryCommandBeforeTheRunAndCanRefuse) {
    struct Check {
        std::string hash, command, task;
        std::vector<std::string> args;
    };
    // Shared with the lambda, because the registry keeps the function beyond this scope's control
    // until it is unregistered.
    auto checks = std::make_shared<std::vector<Check>>();
    auto fn = std::make_shared<tarnel_api::motion_cmd::CommandCheckFn>(
        [checks](const std::string& hash, const std::string& command,
                 const std::vector<std::string>& args, const std::string& task, int,
                 std::string& err) {
            checks->push_back({hash, command, task, args});
            // Set on accepted commands too, so the return value alone must decide. Text arguments
            // arrive with their quotes, hence the comparison with "\"bad\"".
            err = "tl_quiet_exit_on_error";
            return args.empty() || args[0] != "\"bad\"";
        });
    kemra::registerFobj(nullptr, "laser_weld_move.command_check",
                        std::make_shared<kemra::FuncObject<tarnel_api::motion_cmd::CommandCheckFn>>(
                            "laser_weld_move.command_check", fn),
                        true);

    ASSERT_TRUE(load("  FakeMove(Offs(p1, 0, 0, 1), v100, z0, tool0, wobj0);\n"));
    const std::vector<std::string> hashes = {"PROG.MOD_0_pptomain", "PROG.MOD_1_PROC",
                                             "PROG.MOD_2_Offs", "PROG.MOD_2_FakeMove",
                                             "PROG.MOD_3_ENDPROC"};
    ASSERT_EQ(checks->size(), hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ((*checks)[i].hash, hashes[i]);
    // The nested call reaches FakeMove's check as one argument, in its source text.
    EXPECT_EQ((*checks)[3].args,
              (std::vector<std::string>{"Offs(p1, 0, 0, 1)", "v100", "z0", "tool0", "wobj0"}));
    EXPECT_EQ((*checks)[3].task, "task1");

    EXPECT_FALSE(load("  Mark(\"ok\");\n  Mark(\"bad\");\n  Mark(\"never\");\n"));
    EXPECT_EQ(runner().diagnostics().front().text(),
              "prog.mod:3: the program checker refused Mark");
    EXPECT_EQ(checks->back().hash, "PROG.MOD_3_Mark");
    EXPECT_TRUE(fake::log().empty() ||
                std::none_of(fake::log().begin(), fake::log().end(),
                             [](const std::string& e) { return e.find("ok") != e.npos; }));
    kemra::unregisterFobjs(nullptr);
}

TEST_F(Running, PlainMoveBeforeLaserOnCallsTheTriggerCallback) {
    auto keys = std::make_shared<std::vector<std::string>>();
    auto fn = std::make_shared<tarnel_api::motion_cmd::TriggerCallbackFn>(
        [keys](const std::string& key, double value) {
            keys->push_back(key + "=" + std::to_string(static_cast<int>(value)));
            // Clearing the log makes the order visible: had LaserOn run before the callback, its
            // entry would be gone at the end.
            fake::clearLog();
        });
    kemra::registerFobj(
        nullptr, "laser_weld_move.trigger_callback",
        std::make_shared<kemra::FuncObject<tarnel_api::motion_cmd::TriggerCallbackFn>>(
            "laser_weld_move.trigger_callback", fn),
        true);
    ASSERT_TRUE(load("  MoveL(p2, v1000, z0, tool0, wobj0);\n  LaserOn(\"LsData1\");\n"));
    ASSERT_TRUE(runner().start());
    ASSERT_TRUE(settle());
    EXPECT_EQ(*keys, (std::vector<std::string>{"PROG.MOD_2_MoveL=0"}));
    // The callback ran before LaserOn did.
    EXPECT_TRUE(fake::logged("LaserOn LsData1"));
    kemra::unregisterFobjs(nullptr);
}

// Each move looks up whether a LaserOn follows it. Scanning the routine for that made a run
// quadratic in the program's length: here 2,000 moves in a routine of 300,000 lines took over
// 10 s, where the moves alone take about 2 s.
TEST_F(Running, AMoveFindsItsLaserOnTriggerWithoutScanningTheRoutine) {
    auto keys = std::make_shared<std::vector<std::string>>();
    auto fn = std::make_shared<tarnel_api::motion_cmd::TriggerCallbackFn>(
        [keys](const std::string& key, double) { keys->push_back(key); });
    kemra::registerFobj(
        nullptr, "laser_weld_move.trigger_callback",
        std::make_shared<kemra::FuncObject<tarnel_api::motion_cmd::TriggerCallbackFn>>(
            "laser_weld_move.trigger_callback", fn),
        true);
    const int moves = 2000;
    std::string body;
    for (int i = 0; i < moves; ++i)
        body += "  MoveL(p1, v1000, z0, tool0, wobj0);\n";
    // The run ends before the rest of the routine, which only makes it long.
    body += "  LaserOn(\"LsData1\");\n  Result(1);\n";
    for (int i = 0; i < 300000; ++i)
        body += "  Sync;\n";
    ASSERT_TRUE(load(body));

    // The moves wait on the simulated motion, the scan would burn CPU: CPU time tells them
    // apart, also on a machine too loaded for wall time to mean anything.
    const std::clock_t started = std::clock();
    // Loading came before the clock was read, so parsing 300,000 lines does not count against the
    // limit. The 120 s only bound a run that hangs.
    ASSERT_TRUE(runner().start());
    ASSERT_TRUE(runner().waitSettled(120s));
    const double cpuSeconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuSeconds, 4.0);
    EXPECT_EQ(runner().lastEnd(), runner::RunEnd::Failed);
    // Shows that the long tail was never run: Result(1) had ended the run before it.
    EXPECT_FALSE(fake::logged("Sync queued 0"));
    // Only the last move is followed by LaserOn (line 1 is PROC).
    EXPECT_EQ(*keys,
              (std::vector<std::string>{"PROG.MOD_" + std::to_string(moves + 1) + "_MoveL"}));
    kemra::unregisterFobjs(nullptr);
    // The runtime's distances of 2,000 lines would stay for the tests after this one.
    ASSERT_TRUE(m_runtime.motion().waitIdle(10s));
    // Comes after waitIdle, so no move of this test is still under way when the distances are
    // cleared.
    tarnel_api::plugin_motion::sim::clear();
}

}  // namespace
