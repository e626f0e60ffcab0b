// Faults the safety sequences found, each pinned down on its own: the wire of a weld without
// end-wire handling stops with the laser, an error stop in the laser-off delay leaves the
// LaserOff for the restart to wake, an arc-end ramp tick that outlives the laser step writes
// nothing after it, a spot weld queued behind an error stop opens no gas, a spot weld that an
// error stop ends is redone by the restart, which then wakes its task, and a pause or stop
// leaves nothing on that a step running on the loop at that moment wrote; a spot weld's task
// goes on only once its end-wire fill is over, a stop that ends a restart keeps its pause
// flag, an arc-end ramp that starts on the loop writes nothing into the laser advance close
// that the trigger runs at once on its own thread, an error stop during a restart leaves the
// weld off, an arc-end start armed before an error stop writes no end values, and an error
// stop that drops a spot weld while it enters its phase still has the restart redo it, and
// the restart returns only once the redone spot weld has woken its task; a speed-matching
// tick in flight at the laser-off writes nothing after it; a spot weld keeps the cell active,
// so that no IO assignment changes under its outputs, until its chain is over; welding
// switched off while a step of the weld runs leaves nothing on; so does a stop until its
// delayed gas close has run.

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "flow_fixture.h"
#include "loop_gate.h"

using namespace flowtest;
using namespace std::chrono_literals;

namespace {

class SafetyFaultTest : public FlowTest {
  protected:
    // Wire from the start of the weld, no end-wire handling.
    void wireWithoutEnd() {
        recipe([](laserweld::LsParam& p) {
            p.wire_feed_enable_start = true;
            p.wire_mode_start = 0;
            p.wire_feed_enable_end = false;
        });
    }
};

TEST_F(SafetyFaultTest, PathWeldWithoutEndWireStopsTheWireWithTheLaser) {
    wireWithoutEnd();
    weldUntilWelding();
    ASSERT_EQ(lastValue("DO_FEED"), 1.0);
    const Clock::time_point start = Clock::now();
    laserOffUntilOver();
    const auto wireOff = firstWrite("DO_FEED", 0.0, start);
    const auto laserOff = firstWrite("DO_EN", 0.0, start);
    ASSERT_TRUE(wireOff && laserOff);
    EXPECT_LE(wireOff->time, laserOff->time);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_TRUE(log.contains("laserOff_DelayStop wire feed closed (fallback)"));
}

// Its outputs go off through the assignment that switched them on; a save taken meanwhile
// left the laser enable and the gas on for good.
TEST_F(SafetyFaultTest, ASpotWeldKeepsTheCellActiveUntilItsChainIsOver) {
    ASSERT_FALSE(control->cell_IsActive());
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(300), 0);
    ASSERT_TRUE(waitUntil([] { return lastValue("DO_EN") == 1.0; }));
    EXPECT_TRUE(control->cell_IsActive());
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));
    ASSERT_TRUE(waitUntil([this] { return !control->cell_IsActive(); }));
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
}

// The stop closes the gas 200 ms later through the assignment of that moment: a save taken
// meanwhile moved the close to another port and left the gas on.
TEST_F(SafetyFaultTest, AStopKeepsTheCellActiveUntilItsDelayedGasCloseHasRun) {
    weldUntilWelding();
    laserOffUntilOver();
    ASSERT_TRUE(waitUntil([this] { return !control->cell_IsActive(); }));
    const Clock::time_point stop = Clock::now();
    control->forceLaserStopNow();
    EXPECT_TRUE(control->cell_IsActive());
    ASSERT_TRUE(waitUntil([this] { return !control->cell_IsActive(); }));
    EXPECT_GE(Clock::now() - stop, 200ms);
}

// The main switch drops the machines: a step that wrote between its switch-off and the drop
// left the laser enable on with nothing to switch it off.
TEST_F(SafetyFaultTest, WeldingSwitchedOffUnderARunningStepLeavesNothingOn) {
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(400), 0);
    ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
    LoopGate gate(*control, [this](const std::function<void()>& hold) {
        // A step holds the machine it writes to while it runs.
        const auto welder = control->welder();
        hold();
        welder->setLaserEnable(true);
    });
    std::atomic<bool> switchedOff{false};
    std::thread off([&] {
        control->updateMainEnable(false);
        switchedOff = true;
    });
    // The switch-off waits for the step now; before, it went ahead of it.
    waitUntil([&] { return switchedOff.load(); }, 300ms);
    gate.release();
    off.join();
    drainLoop();
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
    EXPECT_TRUE(WeldingMachineManager::instance()->getWelder()->isEmpty());
}

TEST_F(SafetyFaultTest, SpotWeldWithoutEndWireStopsTheWireWithTheLaser) {
    wireWithoutEnd();
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));
    const auto wireOff = firstWrite("DO_FEED", 0.0);
    const auto laserOff = firstWrite("DO_EN", 0.0);
    ASSERT_TRUE(wireOff && laserOff);
    EXPECT_LE(wireOff->time, laserOff->time);
    EXPECT_EQ(lastValue("DO_FEED"), 0.0);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_TRUE(log.contains("inplace wire stopped with the laser"));
}

TEST_F(SafetyFaultTest, AnErrorStopInTheLaserOffDelayLeavesTheLaserOffToTheRestart) {
    control->regHooks_ReStart();
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 1;
        p.delay_time_end = 400;
    });
    weldUntilWelding();
    control->weldState_Exit();
    ASSERT_EQ(control->laserOff_Start(), 0);
    ASSERT_TRUE(waitForStep(LASER_OFF_STOP_LASER));
    control->StopWithError();
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, 5s));
    ASSERT_TRUE(waitForStep(LASER_OVER));
    const size_t woken = task::count(task::Op::AlarmTLTask);

    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), woken + 1);
    EXPECT_TRUE(
        log.contains("Restart recover interrupted laserOff_Start IGNORE, AlarmTLTask task=T_ROB1"));
}

TEST_F(SafetyFaultTest, AnArcEndRampThatOutlivesTheLaserStepWritesNothingAfterIt) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 1;
        p.delay_time_end = 0;
        p.ramp_value_end = 20;
    });
    weldUntilWelding();
    // A trigger whose ramp-down starts later than the LaserOff's wait runs out.
    int down = 150;
    int wire = 0;
    int laser = 0;
    int trigger = 150;
    control->laserOffPrep_Before(down, wire, laser, trigger);
    laserOffUntilOver();
    const Clock::time_point over = Clock::now();
    // The delayed start runs its channels' first ticks in the same step as its last line.
    ASSERT_TRUE(waitUntil([&] { return log.contains("Start weldRamp_StartFreqDown"); }));
    drainLoop();
    EXPECT_EQ(log.count("End, laser-off phase over"), 3u);
    for (const char* output : {"AO_P", "AO_F", "AO_D"}) {
        for (const Out& w : writes(output)) {
            if (w.time >= over) {
                EXPECT_EQ(w.value, 0.0) << output;
            }
        }
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
}

// Holds the first thread that logs a line with `text` until another thread logs a line with
// `awaited`, or `limit` has passed: one interleaving of two threads, made every time.
class LogGate {
  public:
    LogGate(const std::string& text, const std::string& awaited, Ms limit)
        : m_forward(g3::setSink({})) {
        auto state = m_state;
        g3::Sink forward = m_forward;
        g3::setSink([state, forward, text, awaited, limit](int level, const std::string& line) {
            if (forward) {
                forward(level, line);
            }
            if (state->held && std::this_thread::get_id() != state->gated &&
                line.find(awaited) != std::string::npos) {
                state->seen = true;
            }
            if (line.find(text) == std::string::npos) {
                return;
            }
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->held) {
                    return;
                }
                state->gated = std::this_thread::get_id();
                state->held = true;
            }
            waitUntil([&] { return state->seen.load(); }, limit);
        });
    }
    ~LogGate() { g3::setSink(m_forward); }
    LogGate(const LogGate&) = delete;
    LogGate& operator=(const LogGate&) = delete;

    bool held() const { return m_state->held; }

  private:
    struct State {
        std::mutex mutex;
        std::thread::id gated;  // under mutex until held is set
        std::atomic<bool> held{false};
        std::atomic<bool> seen{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    g3::Sink m_forward;
};

TEST_F(SafetyFaultTest, ADelayedArcEndStartWritesNothingInTheTriggersAdvanceClose) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 0;
        p.delay_time_end = 30;
        p.ramp_value_end = 0;
        p.laser_power_end = 300;
        p.duty_cycle_end = 40;
        p.frequency_end = 200;
        p.wire_feed_enable_end = false;
    });
    weldUntilWelding();
    {
        // The close runs at once on this thread; the ramp-down starts 30 ms later on the loop.
        // The close is held after its zeros until that start has run (or could not run).
        LogGate gate("STEP_UPDATE = LASER_OFF_RAMP_POWER_OK", "weldRamp_StartPowerDown", Ms(500));
        int down = 30;
        int wire = 30;
        int laser = 0;
        int trigger = 30;
        control->laserOffPrep_Before(down, wire, laser, trigger);
        EXPECT_TRUE(gate.held());
    }
    ASSERT_TRUE(waitUntil([&] { return log.contains("weldRamp_StartFreqDown"); }));
    drainLoop();
    EXPECT_TRUE(log.contains("skip power ramp, already advance-closed"));
    for (const char* output : {"AO_P", "AO_F", "AO_D"}) {
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    laserOffUntilOver();
    for (const char* output : {"AO_P", "AO_F", "AO_D"}) {
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
}

// The weld end arms the task's wake and the gas close, then its wire step, due before both. A
// loop held before it arms the wire step (a thread preempted under load) lets the other two
// fall due first: the wake still waits for the wire step and its retract, so the program never
// goes on with the wire moving.
TEST_F(SafetyFaultTest, TheTaskWakeWaitsForAWireStepArmedLate) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 1;
        p.delay_time_end = 0;
        p.wire_feed_enable_start = true;
        p.wire_mode_start = 0;
        p.wire_feed_enable_end = true;
        p.wire_mode_end = 1;
        p.wire_feed_time_end = 20;
        p.wire_retraction_end = true;
        p.wire_retract_end = 30;
        p.wire_retract_time_end = 20;
        p.wire_stick_enable_end = false;
    });
    settings([](laserweld::LaserWeldSettingConfig& s) { s.delay_off_time = 10; });
    weldUntilWelding();
    const size_t woken = task::count(task::Op::AlarmTLTask);
    const Clock::time_point start = Clock::now();
    {
        // Logged just before the wire step is armed; held past the wake's time, as nothing
        // logs the awaited text.
        LogGate gate(" wire_feed_time_end = ", "no such line", Ms(300));
        control->weldState_Exit();
        ASSERT_EQ(control->laserOff_Start(), 0);
        ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, woken + 1, 5s));
        EXPECT_TRUE(gate.held());
    }
    Clock::time_point wake;
    for (const task::Call& call : task::calls()) {
        if (call.op == task::Op::AlarmTLTask) {
            wake = call.time;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_RETRACT", 0.0, start).has_value(); }));
    EXPECT_LE(firstWrite("DO_FEED", 0.0, start)->time, wake);
    ASSERT_TRUE(firstWrite("DO_RETRACT", 1.0, start).has_value());
    for (const char* output : {"AO_W", "DO_RETRACT", "DO_FEED"}) {
        for (const Out& w : writes(output)) {
            EXPECT_FALSE(w.time > wake && w.value != 0.0) << output << " = " << w.value;
        }
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
}

// A stop held up on its way (a thread preempted on a loaded machine) is not overtaken by its
// own delayed gas close: the close starts once the stop's writes and step are done.
TEST_F(SafetyFaultTest, AStopHeldUpOnItsWayIsNotOvertakenByItsGasClose) {
    weldUntilWelding();
    const Clock::time_point stop = Clock::now();
    {
        // Logged by the stop's wire-feed switch-off, midway through its writes; held past the
        // gas close's time, as nothing logs the awaited text.
        LogGate gate("SetWireFeedEnable  benable= 0", "no such line", Ms(300));
        control->forceLaserStopNow();
        EXPECT_TRUE(gate.held());
    }
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_GAS", 0.0, stop).has_value(); }));
    const Clock::time_point gasOff = firstWrite("DO_GAS", 0.0, stop)->time;
    for (const Out& w : writes()) {
        if (w.time >= stop && w.name != "DO_GAS") {
            EXPECT_LE(w.time, gasOff) << w.name;
        }
    }
    // The stop's own step comes before the close.
    const auto lines = log.lines();
    const auto after = [&](size_t from, const std::string& text) {
        while (from < lines.size() && lines[from].second.find(text) == std::string::npos) {
            ++from;
        }
        return from;
    };
    const size_t over = after(after(0, "quick laser off"), "STEP_UPDATE = LASER_OVER");
    ASSERT_LT(over, lines.size());
    EXPECT_LT(after(over, "CLOSE GAS!!!"), lines.size());
    EXPECT_EQ(after(0, "CLOSE GAS!!!"), after(over, "CLOSE GAS!!!"));
}

TEST_F(SafetyFaultTest, AnErrorStopDuringTheRestartLeavesTheWeldOff) {
    control->regHooks_Pause();
    control->regHooks_ReStart();
    control->regHooks_StopRun();
    weldUntilWelding();
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(waitUntil([] { return lastValue("DO_GAS") == 0.0 && lastValue("DO_EN") == 0.0; }));
    drainLoop();
    const size_t pauses = task::count(task::Op::PauseRunAndWaitIdle);
    const Clock::time_point restart = Clock::now();
    {
        // The hook has cleared the pause flag; a step finds a failure before the relight.
        LogGate gate("ReStart after pause clear", "release restart waits, reason=error_stop",
                     Ms(2000));
        std::future<void> hook = std::async(std::launch::async, [] {
            tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN);
        });
        ASSERT_TRUE(waitUntil([&] { return gate.held(); }));
        control->StopWithError();
        ASSERT_EQ(hook.wait_for(10s), std::future_status::ready);
    }
    ASSERT_EQ(task::count(task::Op::PauseRunAndWaitIdle), pauses + 1);
    drainLoop();
    // The runtime answers the error stop's pause request.
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    drainLoop();
    EXPECT_TRUE(Access::pause(*control).load());
    EXPECT_FALSE(firstWrite("DO_EN", 1.0, restart).has_value());
    EXPECT_FALSE(firstWrite("DO_GAS", 1.0, restart).has_value());
    for (const char* output : {"DO_EN", "DO_GAS", "AO_P", "AO_F", "AO_D"}) {
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
}

TEST_F(SafetyFaultTest, AnArcEndStartArmedBeforeAnErrorStopWritesNoEndValues) {
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 1;
        p.ramp_value_end = 0;
        p.wire_feed_enable_start = true;
        p.wire_mode_start = 0;
        p.wire_feed_enable_end = true;
        p.wire_mode_end = 1;
        p.wire_speed_end = 20;
    });
    weldUntilWelding();
    // The trigger arms the ramp-down 60 ms ahead; a step fails before it starts.
    int down = 60;
    int wire = 60;
    int laser = 60;
    int trigger = 60;
    control->laserOffPrep_Before(down, wire, laser, trigger);
    control->StopWithError();
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, 5s));
    ASSERT_TRUE(waitUntil([&] { return log.contains("weldRamp_StartWireSpeedDown"); }));
    drainLoop();
    for (const char* output : {"AO_P", "AO_F", "AO_D", "AO_W"}) {
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
}

TEST_F(SafetyFaultTest, ASpotWeldQueuedBehindAnErrorStopOpensNoGas) {
    // The error stop runs on the loop first; the spot weld's first step then finds the pause.
    control->queueInLoop([this] { control->StopWithError(); });
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
    drainLoop();
    EXPECT_FALSE(firstWrite("DO_GAS", 1.0).has_value());
    EXPECT_TRUE(Access::resumePending(*control));
}

TEST_F(SafetyFaultTest, AnErrorStopThatDropsASpotWeldAsItEntersStillMarksItsResume) {
    control->regHooks_ReStart();
    std::future<int> start;
    {
        // The spot weld has owned the process and not yet entered its phase when the error stop
        // drops it; the entry then comes in the middle of that drop.
        LogGate entry(
            "laserOn_ExecuteInPlaceWaitSequence wait_ms=", "threadMgr_ClearTimer:", Ms(2000));
        LogGate drop("threadMgr_ClearTimer:", "inplaceLaser_EnterPhase chain_id=", Ms(300));
        start = std::async(std::launch::async,
                           [this] { return control->laserOn_StartWithInPlaceWait(20); });
        ASSERT_TRUE(waitUntil([&] { return entry.held(); }));
        control->StopWithError();
        ASSERT_EQ(start.wait_for(10s), std::future_status::ready);
    }
    ASSERT_EQ(start.get(), 0);
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, 5s));
    drainLoop();
    EXPECT_FALSE(firstWrite("DO_GAS", 1.0).has_value());
    ASSERT_TRUE(Access::resumePending(*control));

    // Blocks until the redone spot weld has ended; its task goes on.
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    EXPECT_FALSE(Access::resumePending(*control));
    EXPECT_FALSE(Access::inPlaceActive(*control));
}

TEST_F(SafetyFaultTest, ASpotWeldWakesItsTaskOnlyAfterTheEndWireFill) {
    // Wire closed at the end of the wait, then retract 20 ms, fill after 10 ms for 80 ms: the
    // fill outlasts the gas (laser delay 20 ms + gas delay 30 ms).
    recipe([](laserweld::LsParam& p) {
        p.laser_off_mode = 1;
        p.delay_time_end = 20;
        p.wire_feed_enable_end = true;
        p.wire_mode_end = 0;
        p.wire_retraction_end = true;
        p.wire_retract_time_end = 20;
        p.wire_fill_com_end = true;
        p.fill_delay_time_end = 10;
        p.fill_wire_time_end = 80;
        p.fill_wire_speed_end = 34;
        p.wire_stick_enable_end = false;
    });
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));
    const auto calls = task::calls();
    const auto wake = std::find_if(calls.begin(), calls.end(), [](const task::Call& call) {
        return call.op == task::Op::AlarmTLTask;
    });
    ASSERT_NE(wake, calls.end());
    const auto gasOff = firstWrite("DO_GAS", 0.0);
    const auto fillOn = firstWrite("AO_W", 34.0);
    ASSERT_TRUE(gasOff && fillOn);
    const auto fillOff = firstWrite("DO_FEED", 0.0, fillOn->time);
    ASSERT_TRUE(fillOff.has_value()) << "the fill feed had not ended at the wake";
    EXPECT_LE(gasOff->time, wake->time);
    EXPECT_LE(fillOff->time, wake->time);
    EXPECT_EQ(lastValue("DO_FEED"), 0.0);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
    EXPECT_TRUE(log.contains("inplace end waits for the end wire, rest_ms="));
}

TEST_F(SafetyFaultTest, AStopThatEndsTheRestartKeepsItsPauseFlag) {
    control->regHooks_Pause();
    control->regHooks_ReStart();
    control->regHooks_StopRun();
    recipe([](laserweld::LsParam& p) { p.delay_time_start = 400; });
    weldUntilWelding();
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(waitUntil([] { return lastValue("DO_GAS") == 0.0; }));
    const Clock::time_point restart = Clock::now();
    std::thread hook([] { tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN); });
    // The restart relights the weld and waits for its chain; the program is stopped meanwhile.
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_GAS", 1.0, restart).has_value(); }));
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_STOP_RUN);
    hook.join();
    EXPECT_TRUE(Access::pause(*control).load());
    drainLoop();
    EXPECT_TRUE(Access::pause(*control).load());
    EXPECT_TRUE(waitUntil([] { return lastValue("DO_GAS") == 0.0; }));
    EXPECT_NE(lastValue("DO_EN"), std::optional<double>(1.0));
}

struct SpotFailCase {
    const char* name;
    const char* port;
    bool afterLaserOn;  // the write fails only once the laser is on
    std::function<void(laserweld::LsParam&)> recipe;
};

void PrintTo(const SpotFailCase& c, std::ostream* out) {
    *out << c.name;
}

class SpotWeldErrorStopTest : public SafetyFaultTest,
                              public ::testing::WithParamInterface<SpotFailCase> {};

TEST_P(SpotWeldErrorStopTest, TheRestartRedoesTheSpotWeldAndWakesItsTask) {
    const SpotFailCase& c = GetParam();
    control->regHooks_ReStart();
    recipe(c.recipe);
    if (!c.afterLaserOn) {
        board::injectFault(board::Operation::Set, c.port);
    }
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
    if (c.afterLaserOn) {
        ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
        board::injectFault(board::Operation::Set, c.port);
    }
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, 5s));
    drainLoop();
    ASSERT_EQ(task::count(task::Op::AlarmTLTask), 0u);
    EXPECT_FALSE(Access::inPlacePhase(*control));
    board::clearFaults();

    // Blocks until the redone spot weld has ended.
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    EXPECT_TRUE(log.contains("ReStart resume inplace laser, wait_ms=20"));
    EXPECT_FALSE(Access::resumePending(*control));
    EXPECT_FALSE(Access::inPlaceActive(*control));
    for (const char* output : {"DO_EN", "DO_GAS", "DO_FEED", "AO_W", "AO_P"}) {
        EXPECT_NE(lastValue(output), std::optional<double>(1.0)) << output;
        EXPECT_TRUE(!lastValue(output) || *lastValue(output) == 0.0) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SpotWeldErrorStopTest,
    ::testing::Values(SpotFailCase{"WireSpeed", "AO_W", false,
                                   [](laserweld::LsParam& p) {
                                       p.wire_feed_enable_start = true;
                                       p.wire_mode_start = 0;
                                   }},
                      SpotFailCase{"LaserEnable", "DO_EN", false, [](laserweld::LsParam&) {}},
                      SpotFailCase{"EndWireRetract", "DO_RETRACT", false,
                                   [](laserweld::LsParam& p) {
                                       // Closed in parallel: the gas step after it finds the error
                                       // stop.
                                       p.laser_off_mode = 1;
                                       p.delay_time_end = 0;
                                       p.wire_feed_enable_end = true;
                                       p.wire_mode_end = 1;
                                       p.wire_feed_time_end = 10;
                                       p.wire_retraction_end = true;
                                   }},
                      SpotFailCase{"GasOff", "DO_GAS", true, [](laserweld::LsParam&) {}}),
    [](const ::testing::TestParamInfo<SpotFailCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(SafetyFaultTest, TheRestartReturnsOnlyOnceTheRedoneSpotWeldHasWokenItsTask) {
    control->regHooks_ReStart();
    board::injectFault(board::Operation::Set, "DO_EN");
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, 5s));
    drainLoop();
    ASSERT_TRUE(Access::resumePending(*control));
    board::clearFaults();
    {
        // The end of the redone spot weld is held where it lets the restart go, until the
        // restart has returned.
        LogGate gate("restartHook_NotifyDone: release B_START_RUN block kind=2",
                     "B_START_RUN exit (inplace resume)", Ms(1000));
        tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_START_RUN);
        EXPECT_TRUE(gate.held());
        EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    }
    drainLoop();
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    EXPECT_FALSE(Access::inPlaceActive(*control));
}

// Holds the speed-matching tables under their lock until released, or until it goes.
class TablesHold {
  public:
    explicit TablesHold(std::shared_ptr<kemra::TDataObject<laserweld::LaserWeldParamMatch>> tables)
        : m_open(m_release.get_future().share()) {
        m_holder = std::thread([this, tables] {
            tables->modify([this](laserweld::LaserWeldParamMatch&) {
                m_holding = true;
                m_open.wait();
            });
        });
    }
    ~TablesHold() {
        release();
        m_holder.join();
    }
    TablesHold(const TablesHold&) = delete;
    TablesHold& operator=(const TablesHold&) = delete;

    bool holding() const { return m_holding; }
    void release() {
        if (!m_released.exchange(true)) {
            m_release.set_value();
        }
    }

  private:
    std::promise<void> m_release;
    std::shared_future<void> m_open;
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_released{false};
    std::thread m_holder;
};

TEST_F(SafetyFaultTest, ASpeedMatchingTickInFlightWritesNothingAfterTheLaserOff) {
    auto tables = kemra::dataObject<laserweld::LaserWeldParamMatch>(laserweld::WELD_PARAM_MATCH);
    ASSERT_TRUE(tables);
    tables->modify([](laserweld::LaserWeldParamMatch& match) {
        laserweld::PowerData table;
        table.power_enable = true;
        table.frequency_enable = true;
        table.dutycycle_enable = true;
        table.power_data[0] = {0, 800, 300, 40};
        table.power_data[1] = {50, 2400, 1500, 90};
        match.param_match["PowerData1"] = table;
    });
    tarnel_api::plugin_motion::sim::setTcpSpeed(25.0);
    weldUntilWelding();
    control->powerMatch_SetDataID("PowerData1");
    control->lsParamMatch_On();
    ASSERT_TRUE(tarnel_api::plugin_motion::sim::waitForCalls(
        tarnel_api::plugin_motion::sim::Op::GetTcpSpeedVel, 2, 5s));
    std::mutex& ticking = Access::paramMatchMutex(*control);
    auto tickInside = [&ticking] {
        if (ticking.try_lock()) {
            ticking.unlock();
            return false;
        }
        return true;
    };
    {
        TablesHold hold(tables);
        ASSERT_TRUE(waitUntil([&] { return hold.holding(); }));
        // A tick stops at the held tables with its tests passed (one already past them would
        // end on its own, before the laser-off).
        ASSERT_TRUE(waitUntil(tickInside));
        control->weldState_Exit();
        ASSERT_EQ(control->laserOff_Start(), 0);
        // Time for a laser-off that does not wait for the tick to run to its end.
        (void)waitForStep(LASER_OVER, Ms(300));
        hold.release();
    }
    ASSERT_TRUE(waitForStep(LASER_OVER));
    drainLoop();
    for (const char* output : {"AO_P", "AO_F", "AO_D", "DO_EN"}) {
        EXPECT_EQ(lastValue(output), 0.0) << output;
    }
}

struct HookCase {
    const char* name;
    tarnel_api::hooks::HookEventAPI event;
};

void PrintTo(const HookCase& c, std::ostream* out) {
    *out << c.name;
}

class HookRaceTest : public SafetyFaultTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(HookRaceTest, NothingStaysOnThatAStepRunningAtTheStopWrote) {
    control->regHooks_Pause();
    control->regHooks_StopRun();
    // A spot weld: no weld state, so the pause queues no zeroing of its own on the loop.
    ASSERT_EQ(control->laserOn_StartWithInPlaceWait(400), 0);
    ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
    LoopGate gate(*control, [this](const std::function<void()>& hold) {
        hold();
        // A step that passed its guards just before the hook writes after the hook's zeros.
        control->setLaserPower(900.0);
        control->wireFeed_SetSpeed(34);
    });
    tarnel_api::hooks::sim::fire(GetParam().event);
    gate.release();
    drainLoop();
    // The pause's laser close writes the power zero from its worker once the robot stands.
    EXPECT_TRUE(waitUntil([] { return lastValue("AO_P") == 0.0; }));
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_TRUE(waitUntil([] { return lastValue("DO_EN") == 0.0 && lastValue("DO_GAS") == 0.0; }));
    drainLoop();
    EXPECT_EQ(lastValue("AO_P"), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookRaceTest,
                         ::testing::Values(HookCase{"Pause", tarnel_api::hooks::HOOK_PAUSE_RUN},
                                           HookCase{"Stop", tarnel_api::hooks::HOOK_STOP_RUN}),
                         [](const ::testing::TestParamInfo<HookCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
