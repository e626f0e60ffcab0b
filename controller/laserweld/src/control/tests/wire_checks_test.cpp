// The start-up checks of gas, wire and light feedback, and the wire-stick check.

#include <atomic>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log_trigger.h"
#include "wire_fixture.h"

namespace wiretest {
namespace {

// Base of the tests for the gas, wire, laser and stick checks. A check reports its end through one
// log line, so the tests start it on the loop, wait for that line and then compare its reason, the
// alarms, the step and the input readings.
class CheckTest : public WireTest {
  protected:
    // Starts a check on the event loop, as the laser-on flows do.
    void start(void (LaserWeldControl::*check)()) {
        // Tests read the log straight after start() for checks that end at once, so onLoop has to
        // return only after the check's first step ran. The raw pointer is taken because a member
        // pointer is applied to it.
        onLoop([&] { (control.get()->*check)(); });
    }
    // Matches the end line with whatever reason. A check that ends wrongly is thus noticed at
    // once, and the separate reason comparison shows what happened, instead of the wait running
    // out.
    bool ended(const std::string& kind) const {
        return log.contains("LASERCHECK::Phase1/" + kind + "/END reason=");
    }
};

// ---- gas and wire checks ----

struct InputRow {
    const char* name;
    bool gas;            // else the wire check
    int setting_ms;      // detection_delay or wire_feedback_detection
    bool wired;          // the feedback input is enabled
    bool on;             // the feedback is there from the start
    bool read_fault;     // reading the input fails
    const char* reason;  // the end line's reason
    const char* key;     // the user-log key, or null for none
    size_t reads;        // readings of the input
};

// GoogleTest calls this to show the parameter of a failing case. Without it the struct would be
// printed as raw bytes.
void PrintTo(const InputRow& row, std::ostream* out) {
    *out << row.name;
}

class InputCheckTest : public CheckTest, public ::testing::WithParamInterface<InputRow> {};

// Runs the gas and the wire check through the same table, as both read one input repeatedly until
// it is on, cannot be read, or the time is used up.
TEST_P(InputCheckTest, EndsAsTheFeedbackSays) {
    const InputRow& row = GetParam();
    const std::string kind = row.gas ? "Gas" : "Wire";
    const std::string input = row.gas ? "DI_GAS" : "DI_WFEED";
    io([&](laserweld::LaserWeldIOConfig& c) {
        // Only the input of the check under test can be enabled, so the reading count and the
        // alarms come from that check alone.
        c.shield_gas_feedback_enabled = row.gas && row.wired;
        c.wire_feed_feedback_enabled = !row.gas && row.wired;
    });
    // The conditional picks the setting to assign to, detection_delay for gas or
    // wire_feedback_detection for wire.
    settings([&](laserweld::LaserWeldSettingConfig& s) {
        (row.gas ? s.detection_delay : s.wire_feedback_detection) = row.setting_ms;
    });
    setInput(input, row.on);
    if (row.read_fault) {
        board::injectFault(board::Operation::Get, input);
    }
    // This step is what a gas success moves on from, and it also gives the phase text expected in
    // the reports.
    Access::setStep(*control, LASER_ON_GAS_OPEN);
    // The readings are counted from the board log, so it is emptied right before the check starts.
    board::clearLog();

    const Clock::time_point begin = Clock::now();
    start(row.gas ? &LaserWeldControl::sigCheck_StartGas : &LaserWeldControl::sigCheck_StartWire);
    ASSERT_TRUE(waitUntil([&] { return ended(kind); }));
    // The end line can appear before the loop step that wrote it has finished. Draining makes sure
    // that its alarms and step change are in place.
    drainLoop();

    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/" + kind + "/END reason=" + row.reason));
    // The first reading is taken at the start and the others 5 ms apart: 20 ms gives 20 / 5 + 1 =
    // 5 readings, and 3 ms gives only the first. The comparison is exact, so the result may not
    // vary with late timers.
    EXPECT_EQ(readsOf(input), row.reads);
    if (row.key == nullptr) {
        EXPECT_TRUE(userlog::reports().empty());
        // Only a gas success moves the step. A wire success and an input that is not wired leave
        // it where it was.
        EXPECT_EQ(Access::step(*control),
                  row.gas && row.on && row.wired ? LASER_ON_GAS_TIME_OK : LASER_ON_GAS_OPEN);
        return;
    }
    const int id = row.gas ? 1002202 : 1002304;
    // The reports name the step in which the check failed, not the one the error stop goes on to.
    EXPECT_TRUE(reported(id, row.key, "Phase:LASER_ON_GAS_OPEN"));
    EXPECT_TRUE(reported(1000001, "1000001.StopWithError", "Phase:LASER_ON_GAS_OPEN"));
    // The error stop must pause the program exactly once.
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 1u);
    // A failed read reports at the first reading, so there are no intervals to measure. For five
    // readings the bound is 5 * 4 = 20 ms.
    if (!row.read_fault) {
        // Every reading but the last re-arms the next one 5 ms later.
        const auto reports = userlog::reports();
        EXPECT_GE(msBetween(begin, reports.front().time), 5.0 * (row.reads - 1));
    }
}

// The rows without an alarm key are the successes and the inputs not wired. The latter end without
// a single reading, so a machine without the sensor can still weld.
INSTANTIATE_TEST_SUITE_P(
    Checks, InputCheckTest,
    ::testing::Values(InputRow{"GasThere", true, 100, true, true, false, "success", nullptr, 1},
                      InputRow{"GasNeverComes", true, 20, true, false, false, "timeout",
                               "1002202.FeedbackFailed", 5},
                      InputRow{"GasShortDelayTimesOutAtOnce", true, 3, true, false, false,
                               "timeout", "1002202.FeedbackFailed", 1},
                      InputRow{"GasReadFails", true, 100, true, false, true, "error_getfeedback",
                               "1002202.GetFeedback", 1},
                      InputRow{"GasInputNotWired", true, 100, false, false, false,
                               "feedback_disabled", nullptr, 0},
                      InputRow{"WireThere", false, 100, true, true, false, "success", nullptr, 1},
                      InputRow{"WireNeverComes", false, 20, true, false, false, "timeout",
                               "1002304.CheckFailed", 5},
                      InputRow{"WireReadFails", false, 100, true, false, true, "error_getfeedback",
                               "1002304.CheckFailed", 1},
                      InputRow{"WireInputNotWired", false, 100, false, false, false,
                               "feedback_disabled", nullptr, 0}),
    [](const ::testing::TestParamInfo<InputRow>& info) { return std::string(info.param.name); });

TEST_F(CheckTest, FeedbackThatComesLateStillPasses) {
    io([](laserweld::LaserWeldIOConfig& c) { c.shield_gas_feedback_enabled = true; });
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_delay = 1000; });
    Access::setStep(*control, LASER_ON_GAS_OPEN);
    board::clearLog();
    start(&LaserWeldControl::sigCheck_StartGas);
    // Three readings have found the input off before it is switched on, so success cannot come
    // from the first reading. The 1000 ms setting leaves ample time for the change.
    ASSERT_TRUE(waitUntil([] { return readsOf("DI_GAS") >= 3; }));
    setInput("DI_GAS", true);
    ASSERT_TRUE(waitUntil([&] { return ended("Gas"); }));
    drainLoop();
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Gas/END reason=success"));
    EXPECT_EQ(Access::step(*control), LASER_ON_GAS_TIME_OK);
    EXPECT_TRUE(userlog::reports().empty());
}

// Zero and negative settings both switch a check off. That is logged as a warning, since the weld
// then runs unchecked.
TEST_F(CheckTest, SettingBelowOneSkipsTheCheck) {
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.detection_delay = 0;
        s.wire_feedback_detection = -5;
    });
    start(&LaserWeldControl::sigCheck_StartGas);
    start(&LaserWeldControl::sigCheck_StartWire);
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Gas/END reason=skip_disabled detection_delay_ms=0",
                             g3::WARN.value));
    EXPECT_TRUE(log.contains(
        "LASERCHECK::Phase1/Wire/END reason=skip_disabled wire_feedback_detection_ms=-5",
        g3::WARN.value));
    // Skipping comes before the first input reading, so the board must not have been accessed at
    // all.
    EXPECT_TRUE(board::accesses().empty());
}

// ---- laser check ----

// The light feedback becomes `on` at the first reading at or after `at_ms` from the check's
// start, once a reading has met the value before it: every change is seen, and a late reading
// meets the value planned for its time.
struct Flip {
    int at_ms;
    bool on;
};

// A case of the laser check, which passes once the light has been on without a break for longer
// than check_out, and fails when the window ends first.
struct LaserRow {
    const char* name;
    int feedback_delay;
    int check_out;
    bool on;  // at the start
    std::vector<Flip> flips;
    const char* reason;
    // The larger of the two settings, as a window shorter than the required run could never pass:
    // 30 with a check-out of 80 gives 80.
    int window;  // the window the start line shows
};

void PrintTo(const LaserRow& row, std::ostream* out) {
    *out << row.name;
}

// The light changes from inside the check's own readings, not from a timer, so a slow machine
// cannot make the check miss a planned break. The mutex guards the times and the position in the
// list, which the test thread and the reading thread share.
class LaserCheckTest : public CheckTest, public ::testing::WithParamInterface<LaserRow> {
  protected:
    // Starts the check on the loop with the flips played at its readings.
    void startWithFlips(const std::vector<Flip>& flips) {
        // The hook holds its own copy of the flips, because it is called long after this function
        // has returned.
        board::setReadHook("DI_LIGHT", [this, flips] { onReading(flips); });
        // The start time is taken on the loop just before the check begins, so time spent in the
        // queue does not count. The inner block releases the mutex first: a reading made inside
        // sigCheck_StartLaser calls onReading, which takes the same mutex and would deadlock.
        control->queueInLoop([this] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_begin = Clock::now();
            }
            control->sigCheck_StartLaser();
        });
    }
    // From the last flip played (the start when none was) to `to`.
    double sinceLastFlipMs(Clock::time_point to) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return msBetween(m_lastFlip ? *m_lastFlip : m_begin, to);
    }

  private:
    // Plays at most one flip per reading, even when several are due. With flips at 20 ms (off) and
    // 25 ms (on), a reading at 60 ms sees off and the next one sees on, so the break still
    // happens.
    void onReading(const std::vector<Flip>& flips) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        // Checks the end of the list before indexing it. The first reading never flips, because
        // m_met is still false then, so the starting value is always seen once.
        if (m_next < flips.size() && m_met && now >= m_begin + Ms(flips[m_next].at_ms)) {
            board::setValue(board::Kind::DI, "DI_LIGHT", flips[m_next].on ? 1.0 : 0.0);
            // Records when the flip was really played, not when it was planned, since the run that
            // follows can only be measured from here.
            m_lastFlip = now;
            ++m_next;
        }
        m_met = true;
    }

    std::mutex m_mutex;
    Clock::time_point m_begin;
    std::optional<Clock::time_point> m_lastFlip;
    size_t m_next = 0;
    bool m_met = false;  // a reading has met the present value
};

// Two rows show the effect of a break. With a check-out of 60 and a window of 400, a break around
// 20 ms leaves time for a new run. With a check-out of 130 and a window of 150, light back at 50
// ms leaves only 100 ms, and the check times out.
TEST_P(LaserCheckTest, NeedsAnUnbrokenRunInsideTheWindow) {
    const LaserRow& row = GetParam();
    io([](laserweld::LaserWeldIOConfig& c) { c.light_feedback_enabled = true; });
    settings([&](laserweld::LaserWeldSettingConfig& s) {
        s.feedback_delay = row.feedback_delay;
        s.laser_check_out_time = row.check_out;
    });
    setInput("DI_LIGHT", row.on);
    Access::setStep(*control, LASER_ON_RETRY_LASER);
    board::clearLog();

    // Written by the thread that logs the end line and read by the test thread, hence atomic. It
    // holds a plain tick count and is turned back into a time point below.
    std::atomic<Clock::rep> endedAt{0};
    {
        // Takes the time as the end line is logged. Waiting for the line and reading the clock
        // afterwards would add the polling delay and make the limit on the run too loose. The
        // block ends the trigger's life before the results are compared.
        OnLogLine end("Phase1/Laser/END",
                      [&] { endedAt = Clock::now().time_since_epoch().count(); });
        startWithFlips(row.flips);
        ASSERT_TRUE(waitUntil([&] { return ended("Laser"); }));
    }
    drainLoop();

    EXPECT_TRUE(log.contains(
        "LASERCHECK::Phase1/Laser/START feedback_delay_ms=" + std::to_string(row.window) +
        " check_out_ms=" + std::to_string(row.check_out)));
    const std::string end = std::string("LASERCHECK::Phase1/Laser/END reason=") + row.reason;
    ASSERT_TRUE(log.contains(end));
    // Both durations are taken from the end line itself, so the check's own measurements are
    // compared with the settings.
    const long long elapsed = fieldOf(end, "elapsed_ms=");
    const long long run = fieldOf(end, "true_streak_ms=");
    if (std::string(row.reason) == "success") {
        // Strictly longer: with a check-out of 40, a run of exactly 40 ms does not pass yet.
        EXPECT_GT(run, row.check_out);
        // The run that passed began after the last flip, not before a break.
        EXPECT_LE(static_cast<double>(run),
                  sinceLastFlipMs(Clock::time_point(Clock::duration(endedAt.load()))) + 1.0);
        EXPECT_TRUE(userlog::reports().empty());
        // The laser check reports success without moving the step, which is left to the weld
        // sequence.
        EXPECT_EQ(Access::step(*control), LASER_ON_RETRY_LASER);
        return;
    }
    // A timeout may not come before the window is over, and the run it reports must be too short
    // to have passed.
    EXPECT_GE(elapsed, row.window);
    EXPECT_LE(run, row.check_out);
    const std::string arg = "Phase:LASER_ON_CHECK_LASER_ERROR";
    EXPECT_TRUE(reported(1002102, "1002102.FeedbackFailed", arg));
    EXPECT_TRUE(reported(1000001, "1000001.StopWithError", arg));
    // The error stop goes on to further steps, so the two error steps are looked up in the trace
    // and not in the current step.
    EXPECT_NE(control->step_Trace().find("LASER_ON_CHECK_LASER_ERROR"), std::string::npos);
    EXPECT_NE(control->step_Trace().find("LASER_ERROR"), std::string::npos);
}

// The light of the last row goes off again when its window ends: a late reading then meets
// the light off rather than a run that reaches past the window.
INSTANTIATE_TEST_SUITE_P(
    Window, LaserCheckTest,
    ::testing::Values(
        LaserRow{"OnFromTheStart", 300, 40, true, {}, "success", 300},
        LaserRow{"OnAfterAWhile", 400, 40, false, {{20, true}}, "success", 400},
        LaserRow{"NeverOn", 60, 20, false, {}, "timeout", 60},
        LaserRow{"WindowWidensToTheCheckOut", 30, 80, false, {}, "timeout", 80},
        LaserRow{"BreakRestartsTheRun", 400, 60, true, {{20, false}, {25, true}}, "success", 400},
        LaserRow{"BreakLeavesTooLittleWindow",
                 150,
                 130,
                 true,
                 {{30, false}, {50, true}, {150, false}},
                 "timeout",
                 150}),
    [](const ::testing::TestParamInfo<LaserRow>& info) { return std::string(info.param.name); });

TEST_F(CheckTest, LaserCheckOffWhenASettingIsBelowOne) {
    // Either setting at 0 is enough to skip the check, even when the other one is valid.
    for (const auto& values : {std::make_pair(0, 200), std::make_pair(1000, 0)}) {
        settings([&](laserweld::LaserWeldSettingConfig& s) {
            s.feedback_delay = values.first;
            s.laser_check_out_time = values.second;
        });
        start(&LaserWeldControl::sigCheck_StartLaser);
        EXPECT_TRUE(log.contains(
            "LASERCHECK::Phase1/Laser/END reason=skip_disabled "
            "feedback_delay_ms=" +
                std::to_string(values.first) + " check_out_ms=" + std::to_string(values.second),
            g3::WARN.value));
    }
    EXPECT_TRUE(board::accesses().empty());
}

// The light feedback is left disabled here. The check then ends by itself and raises no alarm, so
// it cannot stop a machine without this input.
TEST_F(CheckTest, LaserInputNotWiredNeverStopsTheWeld) {
    start(&LaserWeldControl::sigCheck_StartLaser);
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Laser/END reason=feedback_disabled elapsed_ms="));
    EXPECT_TRUE(userlog::reports().empty());
}

TEST_F(CheckTest, LaserReadErrorStopsTheWeld) {
    io([](laserweld::LaserWeldIOConfig& c) { c.light_feedback_enabled = true; });
    board::injectFault(board::Operation::Get, "DI_LIGHT");
    // The first reading is made within the start itself, so the failure is already logged and
    // reported when this returns and needs no waiting.
    start(&LaserWeldControl::sigCheck_StartLaser);
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Laser/END reason=error_getfeedback"));
    EXPECT_TRUE(log.contains("sigCheck_LaserStep GetFeedback failed elapsed_ms="));
    EXPECT_TRUE(reported(1002102, "1002102.GetFeedback", "Phase:LASER_ON_CHECK_LASER_ERROR"));
    EXPECT_EQ(reportCount(1000001), 1u);
}

// ---- abandoning ----

TEST_F(CheckTest, ATokenChangeAbandonsEveryRunningCheck) {
    io([](laserweld::LaserWeldIOConfig& c) {
        c.light_feedback_enabled = c.shield_gas_feedback_enabled = c.wire_feed_feedback_enabled =
            true;
    });
    board::clearLog();
    start(&LaserWeldControl::sigCheck_StartGas);
    start(&LaserWeldControl::sigCheck_StartWire);
    start(&LaserWeldControl::sigCheck_StartLaser);
    // Waits until readings have been repeated, so the token changes while the checks are really
    // under way.
    ASSERT_TRUE(waitUntil([] { return readsOf("DI_LIGHT") >= 3 && readsOf("DI_GAS") >= 3; }));

    control->laserFlow_AbandonPhase1SigCheck();  // a runtime thread, as LaserOff's exit
    ASSERT_TRUE(waitUntil([&] { return ended("Gas") && ended("Wire") && ended("Laser"); }));
    for (const char* kind : {"Gas", "Wire", "Laser"}) {
        EXPECT_TRUE(log.contains(std::string("LASERCHECK::Phase1/") + kind +
                                 "/END reason=abandoned phase1_token="))
            << kind;
    }
    // An abandoned check may neither read again nor arm another timer. Equal counts across the
    // drain and a timer count of 0 show both.
    const size_t reads = board::accesses().size();
    drainLoop();
    EXPECT_EQ(board::accesses().size(), reads);
    EXPECT_TRUE(userlog::reports().empty());
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

// An error stop ends the other checks quietly: their inputs are off now, and a second alarm
// or a late gas success would only misreport the stopped weld.
TEST_F(CheckTest, AnErrorStopEndsTheOtherChecksWithoutASecondAlarm) {
    io([](laserweld::LaserWeldIOConfig& c) {
        c.shield_gas_feedback_enabled = c.wire_feed_feedback_enabled = true;
    });
    settings([](laserweld::LaserWeldSettingConfig& s) {
        // The wire check gives up after 20 ms, long before the gas check's 1000 ms, so it is the
        // wire timeout that stops the weld while the gas check still waits.
        s.wire_feedback_detection = 20;
        s.detection_delay = 1000;
    });
    start(&LaserWeldControl::sigCheck_StartGas);
    start(&LaserWeldControl::sigCheck_StartWire);
    ASSERT_TRUE(waitUntil([&] { return ended("Wire") && ended("Gas"); }));
    drainLoop();

    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Wire/END reason=timeout"));
    EXPECT_TRUE(
        log.contains("LASERCHECK::Phase1/Gas/END reason=motion_paused skip, motion paused"));
    // One wire alarm, no gas alarm and one stop report: the gas check saw the stop and ended
    // quietly.
    EXPECT_EQ(reportCount(1002304), 1u);
    EXPECT_EQ(reportCount(1002202), 0u);
    EXPECT_EQ(reportCount(1000001), 1u);
    EXPECT_EQ(Access::step(*control), LASER_OVER);
}

// ---- late gas success ----

TEST_F(CheckTest, LateGasSuccessKeepsTheStepOfALaterPhase) {
    io([](laserweld::LaserWeldIOConfig& c) { c.shield_gas_feedback_enabled = true; });
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_delay = 1000; });
    Access::setStep(*control, LASER_ON_GAS_OPEN);
    start(&LaserWeldControl::sigCheck_StartGas);
    // The weld moves on while the gas check still waits.
    onLoop([&] {
        control->step_Update(LASER_ON_LASER_RAMP_START);
        control->step_Update(LASER_ON_LASER_RAMP_POWER_OK);
    });
    setInput("DI_GAS", true);
    ASSERT_TRUE(waitUntil([&] { return ended("Gas"); }));
    drainLoop();
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Gas/END reason=success"));
    EXPECT_EQ(Access::step(*control), LASER_ON_LASER_RAMP_POWER_OK);

    // Welding is reached only when power, frequency, duty and feed speed have all been reported.
    // The power step came before the gas success, so getting there proves that it was kept.
    onLoop([&] {
        control->step_Update(LASER_ON_LASER_RAMP_FREQUENCY_OK);
        control->step_Update(LASER_ON_LASER_RAMP_DUTYCYCLE_OK);
        control->step_Update(LASER_ON_LASER_RAMP_FEEDSPEED_OK);
    });
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
}

// The same late success in a real path weld, with the steps made by the laser-on sequence and not
// set by the test.
TEST_F(CheckTest, PathWeldReachesWeldingWhenTheGasCheckPassesDuringTheRamps) {
    io([](laserweld::LaserWeldIOConfig& c) { c.shield_gas_feedback_enabled = true; });
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_delay = 3000; });
    recipe([](laserweld::LsParam& p) {
        p.delay_time_start = 10;
        // A 400 ms ramp leaves time to catch the weld between the start of the ramps and welding.
        // The 3000 ms gas setting keeps the gas check from timing out before that.
        p.ramp_value_start = 400;
    });
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    // The step is read once per poll, so both limits are compared with the same value even while
    // the loop changes it.
    ASSERT_TRUE(waitUntil([&] {
        const uint16_t step = Access::step(*control);
        return step >= LASER_ON_LASER_RAMP_START && step < LASER_WELDING;
    }));
    setInput("DI_GAS", true);
    ASSERT_TRUE(waitUntil([&] { return ended("Gas"); }));
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Gas/END reason=success"));
    EXPECT_TRUE(waitForStep(LASER_WELDING)) << std::hex << Access::step(*control);
    EXPECT_TRUE(userlog::reports().empty());
    control->weldState_Exit();
}

// ---- wire-stick check ----

struct StickRow {
    const char* name;
    bool enabled;      // wire_stick_enable_end of the recipe
    int detection_ms;  // detection_time
    bool wired;        // the stick feedback input is enabled
    int stuck_after;   // readings before the stick shows; -1 never
    bool read_fault;
    const char* reason;  // the end line's reason
    // Compared only when the stick never shows or the input is not wired. In the other rows the
    // number has no effect.
    size_t reads;
    bool detection_used;  // the detection output went on and off
};

void PrintTo(const StickRow& row, std::ostream* out) {
    *out << row.name;
}

class StickCheckTest : public CheckTest, public ::testing::WithParamInterface<StickRow> {};

// Covers the ways a stick check can end. Whatever the reason, the running flag must be cleared and
// the detection output must not stay on.
TEST_P(StickCheckTest, EndsAsTheStickFeedbackSays) {
    const StickRow& row = GetParam();
    recipe([&](laserweld::LsParam& p) { p.wire_stick_enable_end = row.enabled; });
    settings([&](laserweld::LaserWeldSettingConfig& s) { s.detection_time = row.detection_ms; });
    io([&](laserweld::LaserWeldIOConfig& c) { c.adhesion_detection_feedback_enabled = row.wired; });
    // With stuck_after at 0 the stick is there before the check starts. Larger values switch it on
    // below, while the check is running.
    setInput("DI_STICK", row.stuck_after == 0);
    if (row.read_fault) {
        board::injectFault(board::Operation::Get, "DI_STICK");
    }
    Access::setStep(*control, LASER_OFF_STOP_GAS_OK);
    board::clearLog();

    start(&LaserWeldControl::sigCheck_StartStick);
    if (row.stuck_after > 0) {
        ASSERT_TRUE(
            waitUntil([&] { return readsOf("DI_STICK") >= static_cast<size_t>(row.stuck_after); }));
        setInput("DI_STICK", true);
    }
    ASSERT_TRUE(waitUntil([&] { return ended("Stick"); }));
    drainLoop();

    EXPECT_TRUE(log.contains(std::string("LASERCHECK::Phase1/Stick/END reason=") + row.reason));
    EXPECT_FALSE(Access::stickChecking(*control).load());
    // When the stick shows up during the run, the test thread sets the input while readings go on,
    // so their number is not fixed.
    if (row.stuck_after < 0 || !row.wired) {
        EXPECT_EQ(readsOf("DI_STICK"), row.reads);
    }
    const std::vector<Out> detection = writes("DO_STICK");
    // A check switched off by the recipe or by a zero detection time ends before the detection
    // output is touched.
    if (!row.detection_used) {
        EXPECT_TRUE(detection.empty());
        EXPECT_TRUE(userlog::reports().empty());
        return;
    }
    // The output goes on once and off once, also when the read fails or the input is not wired.
    ASSERT_EQ(detection.size(), 2u);
    EXPECT_EQ(detection[0].value, 1.0);
    EXPECT_EQ(detection[1].value, 0.0);
    // A failed read counts as a stuck wire: it raises the same wire-stick alarm and stops with an
    // error, as the check cannot tell that the wire is free.
    const bool stopping = row.read_fault || row.stuck_after >= 0;
    if (!stopping) {
        EXPECT_TRUE(userlog::reports().empty());
        // Only a wired input makes the check use its whole detection time. Without one it ends at
        // once, so there is no minimum to compare.
        if (row.wired) {
            EXPECT_GE(msBetween(detection[0].time, detection[1].time), row.detection_ms);
        }
        return;
    }
    EXPECT_TRUE(reported(1002305, "1002305.WireStick", "Phase:LASER_OFF_STOP_GAS_OK"));
    EXPECT_TRUE(reported(1000001, "1000001.StopWithError", "Phase:LASER_OFF_STOP_GAS_OK"));
}

// The count of 21 for 200 ms equals one reading at the start and one for each 10 ms: 200 / 10 + 1.
INSTANTIATE_TEST_SUITE_P(
    Stick, StickCheckTest,
    ::testing::Values(
        StickRow{"OffInTheRecipe", false, 200, true, -1, false, "skip_disabled", 0, false},
        StickRow{"NoWindow", true, 0, true, -1, false, "skip_delay_zero", 0, false},
        StickRow{"NoStickInTheDefaultWindow", true, 200, true, -1, false, "timeout_no_stick", 21,
                 true},
        StickRow{"StuckAtTheFirstReading", true, 200, true, 0, false, "alarm_wire_stick", 1, true},
        StickRow{"StuckLater", true, 1000, true, 3, false, "alarm_wire_stick", 0, true},
        StickRow{"InputNotWired", true, 200, false, -1, false, "feedback_disabled", 0, true},
        StickRow{"ReadFails", true, 200, true, -1, true, "error_getfeedback", 1, true}),
    [](const ::testing::TestParamInfo<StickRow>& info) { return std::string(info.param.name); });

// The check is enabled in the known recipe, then an ID without a recipe is selected. A failed
// lookup is treated as disabled, so the detection output is never switched on.
TEST_F(CheckTest, StickCheckRunsOnlyForAKnownRecipe) {
    recipe([](laserweld::LsParam& p) { p.wire_stick_enable_end = true; });
    control->setLaserDataID("LsData9");
    start(&LaserWeldControl::sigCheck_StartStick);
    EXPECT_TRUE(log.contains("LASERCHECK::Phase1/Stick/END reason=skip_disabled"));
    EXPECT_TRUE(board::writes().empty());
}

TEST_F(CheckTest, StickCheckFlagStaysSetWhileItRunsAndAPauseEndsItQuietly) {
    recipe([](laserweld::LsParam& p) { p.wire_stick_enable_end = true; });
    // A long detection time makes sure that the pause arrives while the check is still running.
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_time = 3000; });
    io([](laserweld::LaserWeldIOConfig& c) { c.adhesion_detection_feedback_enabled = true; });
    start(&LaserWeldControl::sigCheck_StartStick);
    ASSERT_TRUE(waitUntil([] { return readsOf("DI_STICK") >= 3; }));
    EXPECT_TRUE(Access::stickChecking(*control).load());

    // Only the flag is set, with no hook fired, so the check has to notice the pause by itself at
    // its next step.
    Access::pause(*control) = true;
    ASSERT_TRUE(waitForLog("sigCheck_StickStep skip, motion paused"));
    drainLoop();
    EXPECT_FALSE(Access::stickChecking(*control).load());
    // Ending quietly still has to switch the detection output off and clear the flag. Only the
    // alarm is left out.
    EXPECT_EQ(lastValue("DO_STICK"), 0.0);
    EXPECT_TRUE(userlog::reports().empty());
}

TEST_F(CheckTest, StickCheckDoesNotStartWhilePaused) {
    recipe([](laserweld::LsParam& p) { p.wire_stick_enable_end = true; });
    // The pause is set before the start, so the check must refuse before it sets its flag or
    // writes an output.
    Access::pause(*control) = true;
    start(&LaserWeldControl::sigCheck_StartStick);
    EXPECT_TRUE(log.contains("sigCheck_StartStick skip, motion paused"));
    EXPECT_TRUE(board::writes().empty());
    EXPECT_FALSE(Access::stickChecking(*control).load());
}

}  // namespace
}  // namespace wiretest
