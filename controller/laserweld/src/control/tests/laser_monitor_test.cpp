// The feedback monitor while welding: lost feedback, alarms and failed reads stop the weld;
// a step that leaves the weld ends the monitor.

#include <functional>
#include <future>

#include "laser_fixture.h"

using namespace std::chrono_literals;

// Changing the step to LASER_WELDING starts the monitor, and its later ticks come from timers on
// the control's loop. Tests therefore wait on the log, the reports or the access counts instead of
// calling the monitor themselves. A fault arranged before startWelding is seen from the first tick
// on.
class MonitorTest : public LaserTest {
  protected:
    void SetUp() override {
        LaserTest::SetUp();
        // With a feeder, as the wire feed, ready and feeder alarm inputs are monitored in that
        // case and left out without one.
        connect(true);
    }

    // Enters the weld and the welding step, which runs the first tick here.
    void startWelding() {
        control->weldState_Enter();
        // Taken before the step change, because the first tick runs inside it; taken later, the
        // measured span could fall short of the limit.
        started = std::chrono::steady_clock::now();
        control->step_Update(LASER_WELDING);
    }
    // Waits for `n` more ticks, counted by the reads of the laser alarm.
    void waitTicks(size_t n) {
        const size_t target = accessCount("DI_ALARM") + n;
        ASSERT_TRUE(waitUntil([&] { return accessCount("DI_ALARM") >= target; }));
    }
    bool ended(const std::string& reason) {
        // The log keeps the lines of earlier welds in the same test, so this suits a reason that
        // has not occurred yet.
        return waitUntil([&] { return log.contains("Phase2/END reason=" + reason); });
    }

    std::chrono::steady_clock::time_point started;
};

// ---- faults ----

struct FaultCase {
    const char* name;
    std::function<void()> arrange;
    int id;
    const char* key;
    // True if the report's argument names the weld phase; the two feeder alarm faults leave it
    // empty.
    bool phaseArg;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
    return os << c.name;
}

void setInput(const char* name, bool value) {
    ASSERT_TRUE(board::setValue(board::Kind::DI, name, value ? 1.0 : 0.0));
}

// Makes the read itself fail, where setInput changes the level read. The table below has both
// forms for every input but the laser alarm, whose failed read is no fault.
void failRead(const char* name) {
    board::injectFault(board::Operation::Get, name);
}

class MonitorFaultTest : public MonitorTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(MonitorFaultTest, FaultReportsStopsTheWeldAndEndsTheMonitor) {
    const FaultCase& c = GetParam();
    c.arrange();
    startWelding();
    ASSERT_TRUE(waitForReport(c.id));
    const auto report = reportsOf(c.id).front();
    EXPECT_EQ(report.key, c.key);
    EXPECT_EQ(report.arg, c.phaseArg ? "Phase:LASER_WELDING" : "");
    EXPECT_TRUE(log.contains(std::string("Report user log :") + c.key));
    EXPECT_TRUE(ended(c.reason));
    // The stop follows the fault with a report of its own, which names the phase even where the
    // fault's report does not.
    ASSERT_TRUE(waitForReport(1000001));
    EXPECT_EQ(reportsOf(1000001).front().arg, "Phase:LASER_WELDING");
    EXPECT_TRUE(waitUntil([&] { return Access::step(*control) == LASER_OVER; }));
    EXPECT_TRUE(Access::pause(*control));
    EXPECT_TRUE(waitForWrite("DO_EN", 0.0));
    // One fault, one report: the monitor armed no further tick.
    EXPECT_TRUE(waitUntil([&] { return control->threadMgr_TimerCount() == 0; }));
    // Counted after the last timer is gone, so a late tick cannot add a second report unseen.
    EXPECT_EQ(reportsOf(c.id).size(), 1u);
}

// Read and loss faults of the wire feed share id and key, as do the two faults of the feeder
// alarm; the end reason is what tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Signals, MonitorFaultTest,
    testing::Values(FaultCase{"laser_alarm", [] { setInput("DI_ALARM", true); }, 1002103,
                              "1002103.LaserAlarm", true, "laser_alarm"},
                    FaultCase{"light_read", [] { failRead("DI_LIGHT"); }, 1002102,
                              "1002102.GetFeedback", true, "laser_getfeedback_error"},
                    FaultCase{"light_lost", [] { setInput("DI_LIGHT", false); }, 1002102,
                              "1002102.FeedbackFailed", true, "laser_lose"},
                    FaultCase{"gas_read", [] { failRead("DI_GAS"); }, 1002202,
                              "1002202.GetFeedback", true, "gas_getfeedback_error"},
                    FaultCase{"gas_lost", [] { setInput("DI_GAS", false); }, 1002202,
                              "1002202.FeedbackFailed", true, "gas_lose"},
                    FaultCase{"wire_read", [] { failRead("DI_WFEED"); }, 1002304,
                              "1002304.CheckFailed", true, "wire_getfeedback_error"},
                    FaultCase{"wire_lost", [] { setInput("DI_WFEED", false); }, 1002304,
                              "1002304.CheckFailed", true, "wire_lose"},
                    FaultCase{"ready_read", [] { failRead("DI_READY"); }, 1002105,
                              "1002105.GetReadyFailed", true, "ready_getfeedback_error"},
                    FaultCase{"ready_lost", [] { setInput("DI_READY", false); }, 1002105,
                              "1002105.GetReadyError", true, "ready_lose"},
                    FaultCase{"wire_alarm_read", [] { failRead("DI_WALARM"); }, 1002306,
                              "1002306.WireAlarm", false, "wire_alarm_getfeedback_error"},
                    FaultCase{"wire_alarm", [] { setInput("DI_WALARM", true); }, 1002306,
                              "1002306.WireAlarm", false, "wire_alarm"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- loss counting ----

TEST_F(MonitorTest, LightLostOnTheFiftyFirstTickAfterAtLeast200ms) {
    setInput("DI_LIGHT", false);
    startWelding();
    ASSERT_TRUE(waitForReport(1002102));
    // There are 50 intervals between 51 ticks. At 4 ms each that is 200 ms of real time, while the
    // monitor counts 51 * 4 = 204, the first multiple of 4 above the limit of 200.
    EXPECT_GE(msBetween(started, reportsOf(1002102).front().time), 200.0);
    EXPECT_TRUE(log.contains("LaserOnCheckSignal phase2 laser lose lose_ms=204 limit_ms=200"));
}

TEST_F(MonitorTest, PresentSampleStartsTheCountAgain) {
    setInput("DI_LIGHT", false);
    startWelding();
    waitTicks(25);
    setInput("DI_LIGHT", true);
    // Two ticks, because the first alarm read counted may belong to a tick that had already
    // sampled the light. The second makes sure one full tick saw it present.
    waitTicks(2);
    const auto lostAgain = std::chrono::steady_clock::now();
    setInput("DI_LIGHT", false);
    ASSERT_TRUE(waitForReport(1002102));
    // The 25 or so lost ticks before stood for about 100 ms. Had they been kept, some 26 more
    // would reach 204 and the report would come about 100 ms after the light went out again.
    EXPECT_GE(msBetween(lostAgain, reportsOf(1002102).front().time), 200.0);
}

TEST_F(MonitorTest, SecondStartLeavesOneMonitorCounting) {
    setInput("DI_LIGHT", false);
    startWelding();
    waitTicks(20);
    // The next weld enters before the last tick of this one has fired.
    control->weldState_Exit();
    control->weldState_Enter();
    control->step_Update(LASER_OVER);
    const auto restarted = std::chrono::steady_clock::now();
    control->step_Update(LASER_WELDING);
    ASSERT_TRUE(waitForReport(1002102));
    // A count carried over from the first weld, about 20 ticks or 80 ms, would report after about
    // 120 ms; two monitors adding to one count would be early too.
    EXPECT_GE(msBetween(restarted, reportsOf(1002102).front().time), 200.0);
    EXPECT_EQ(reportsOf(1002102).size(), 1u);
}

TEST_F(MonitorTest, EndingTickOfOneWeldNeverStopsTheNextWeldsMonitor) {
    setInput("DI_LIGHT", false);
    std::atomic<bool> inEndingTick{false};
    std::atomic<bool> nextStarted{false};
    Access::onMonitorEnd(*control, [&] {
        inEndingTick = true;
        // Holds the ending tick while the next weld tries to start; that start has to wait
        // for this tick, so the wait ends on its bound.
        waitUntil([&] { return nextStarted.load(); }, 300ms);
    });
    startWelding();
    waitTicks(20);
    control->step_Update(LASER_OVER);
    // From here the old tick is known to be inside its ending, so the next weld's start meets it
    // there.
    ASSERT_TRUE(waitUntil([&] { return inEndingTick.load(); }));
    control->weldState_Exit();
    control->weldState_Enter();
    const auto restarted = std::chrono::steady_clock::now();
    control->step_Update(LASER_WELDING);
    nextStarted = true;
    // If the old tick ended the new monitor, no report would come and this wait would time out.
    ASSERT_TRUE(waitForReport(1002102));
    EXPECT_GE(msBetween(restarted, reportsOf(1002102).front().time), 200.0);
    EXPECT_EQ(reportsOf(1002102).size(), 1u);
}

TEST_F(MonitorTest, ChecksOffBySettingsOrUnusedInputsAreSkipped) {
    struct Case {
        const char* name;
        std::function<void(LaserTest::Settings&)> setting;
        std::function<void(LaserTest::IOConfig&)> wiring;
    };
    const Case cases[] = {
        {"no check-out time", [](Settings& s) { s.laser_check_out_time = 0; }, nullptr},
        {"no feedback delay", [](Settings& s) { s.feedback_delay = 0; }, nullptr},
        {"light not wired", nullptr, [](IOConfig& c) { c.light_feedback_enabled = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->Reset();
        if (c.setting)
            settings(c.setting);
        if (c.wiring)
            io(c.wiring);
        setInput("DI_LIGHT", false);
        startWelding();
        // 60 ticks of 4 ms are 240 ms, past the 200 ms limit, so a check still active would have
        // reported.
        waitTicks(60);
        EXPECT_TRUE(ul::sim::reports().empty());
        control->weldState_Exit();
        // Puts the switched-off values back so that the next case has one thing off, not two.
        settings([](Settings& s) {
            s.laser_check_out_time = 200;
            s.feedback_delay = 1000;
        });
        io([](IOConfig& c) { c.light_feedback_enabled = true; });
        setInput("DI_LIGHT", true);
    }
}

TEST_F(MonitorTest, GasAndWireChecksFollowTheirSettings) {
    settings([](Settings& s) {
        s.detection_delay = 0;
        s.wire_feedback_detection = 0;
    });
    setInput("DI_GAS", false);
    setInput("DI_WFEED", false);
    startWelding();
    waitTicks(60);
    EXPECT_TRUE(ul::sim::reports().empty());
    // The switched-off checks do not even read their inputs.
    EXPECT_EQ(accessCount("DI_GAS"), 0u);
    EXPECT_EQ(accessCount("DI_WFEED"), 0u);
}

TEST_F(MonitorTest, WithoutAWireFeederTheWireInputsAreNotMonitored) {
    // SetUp has connected with a feeder, so the switch goes off first and on again without one.
    control->updateMainEnable(false);
    connect(false);
    setInput("DI_WFEED", false);
    setInput("DI_READY", false);
    setInput("DI_WALARM", true);
    startWelding();
    waitTicks(60);
    EXPECT_TRUE(ul::sim::reports().empty());
}

TEST_F(MonitorTest, FailedAlarmReadWithoutAlarmPasses) {
    failRead("DI_ALARM");
    startWelding();
    // Counts gas reads in place of waitTicks, which relies on the alarm read that fails here.
    const size_t target = accessCount("DI_GAS") + 60;
    ASSERT_TRUE(waitUntil([&] { return accessCount("DI_GAS") >= target; }));
    EXPECT_TRUE(ul::sim::reports().empty());
}

// ---- end by step ----

TEST_F(MonitorTest, LeavingTheWeldingStepEndsTheMonitor) {
    struct Case {
        LaserWeldStep step;
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {LASER_OFF_RAMP_START, "LaserOnCheckSignal exit step=4000", "step_exit"},
        {LASER_ERROR, "LaserOnCheckSignal LASER_ERROR return", "step_laser_error"},
        {LASER_OFF, "LaserOnCheckSignal LASER_OFF return", "step_laser_off"},
        {LASER_OVER, "LaserOnCheckSignal LASER_OVER return", "step_laser_over"},
        {LASER_OFF_STOP_GAS_ERROR, "LaserOnCheckSignal LASER_OVER return", "step_laser_over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        control->step_Update(LASER_OVER);
        startWelding();
        waitTicks(2);
        // Compared by count, since the last two cases share a reason and the line of the former
        // would already satisfy a plain search.
        const size_t before = log.count(std::string("Phase2/END reason=") + c.reason);
        control->step_Update(c.step);
        ASSERT_TRUE(waitUntil(
            [&] { return log.count(std::string("Phase2/END reason=") + c.reason) > before; }));
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(waitUntil([&] { return control->threadMgr_TimerCount() == 0; }));
    }
    EXPECT_TRUE(ul::sim::reports().empty());
}

TEST_F(MonitorTest, FaultOnTheTickThatFindsTheWeldEndingIsStillReported) {
    startWelding();
    waitTicks(2);
    std::promise<void> done;
    // Both changes run in one loop task, so no tick on the loop can fall between them and report
    // the alarm while the step is still LASER_WELDING.
    control->queueInLoop([&] {
        setInput("DI_ALARM", true);
        control->step_Update(LASER_OFF_RAMP_START);
        done.set_value();
    });
    done.get_future().wait();
    ASSERT_TRUE(waitForReport(1002103));
    // The phase is the step at the time of the report. The alarm is checked before the step, or
    // the tick would have ended with step_exit and no report.
    EXPECT_EQ(reportsOf(1002103).front().arg, "Phase:LASER_OFF_RAMP_START");
    EXPECT_TRUE(ended("laser_alarm"));
}
