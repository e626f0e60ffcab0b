// The operator's buttons: manual gas with its timer, manual wire feed and retract, red light.

#include <future>

#include "hardware/machine_defs.h"
#include "laser_fixture.h"
#include "loop_gate.h"

class ButtonTest : public LaserTest {
  protected:
    void setGasTime(int ms) {
        settings([ms](Settings& s) { s.manual_gas_time = ms; });
    }
    bool manualGasRunning() { return Access::manualGas(*control).load(); }
};

// ---- manual gas ----

TEST_F(ButtonTest, ManualGasOpensAndClosesAfterItsTime) {
    connect();
    setGasTime(60);
    const auto before = std::chrono::steady_clock::now();
    {
        // The close runs on the loop: held there, the period cannot have ended, however long
        // a loaded machine keeps this thread from the check.
        LoopGate gate(*control);
        EXPECT_TRUE(control->phybtn_StartGas());
        EXPECT_TRUE(manualGasRunning());
    }
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    const auto on = firstWrite("DO_GAS", 1.0);
    const auto off = firstWrite("DO_GAS", 0.0);
    ASSERT_TRUE(on && off);
    EXPECT_GE(msBetween(before, off->time), 60.0);
    EXPECT_LT(on->time, off->time);
    EXPECT_TRUE(waitUntil([&] { return !manualGasRunning(); }));
    EXPECT_TRUE(log.contains(" open gas start"));
    EXPECT_TRUE(log.contains(" open gas over"));
    EXPECT_TRUE(ul::sim::reports().empty());
}

TEST_F(ButtonTest, ManualGasOfZeroTimeClosesOnTheLoopAtOnce) {
    connect();
    setGasTime(0);
    EXPECT_TRUE(control->phybtn_StartGas());
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    EXPECT_TRUE(waitUntil([&] { return !manualGasRunning(); }));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_F(ButtonTest, SecondRequestDuringThePeriodIsBusyAndDoesNotExtendIt) {
    connect();
    setGasTime(1000);
    const auto before = std::chrono::steady_clock::now();
    {
        // Held on the loop, the period cannot end before the second request.
        LoopGate gate(*control);
        ASSERT_TRUE(control->phybtn_StartGas());
        EXPECT_FALSE(control->phybtn_StartGas());
    }
    const auto busy = reportsOf(1002203);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].key, "1002203.Busy.phybtn");
    EXPECT_EQ(busy[0].arg, "");
    EXPECT_TRUE(log.contains(" busy ,m_phybtn_gas =1"));
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    EXPECT_EQ(writesTo("DO_GAS").size(), 2u);
    // Closed by the first request's timer, not 1000 ms after the second.
    EXPECT_GE(msBetween(before, firstWrite("DO_GAS", 0.0)->time), 1000.0);
    EXPECT_TRUE(waitUntil([&] { return !manualGasRunning(); }));
    EXPECT_TRUE(control->phybtn_StartGas());
}

TEST_F(ButtonTest, ConcurrentRequestsOpenOnePeriodOnly) {
    connect();
    setGasTime(5000);
    std::vector<std::future<bool>> results;
    for (int i = 0; i < 8; ++i) {
        results.push_back(
            std::async(std::launch::async, [&] { return control->phybtn_StartGas(); }));
    }
    int opened = 0;
    for (auto& result : results) {
        opened += result.get() ? 1 : 0;
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(writesTo("DO_GAS").size(), 1u);
    EXPECT_EQ(reportsOf(1002203).size(), 7u);
}

TEST_F(ButtonTest, GasFailsWithoutAWelderAndTheFlagIsCleared) {
    // Main switch off: the empty machine answers 0x11111110, which is a failure here.
    EXPECT_FALSE(control->phybtn_StartGas());
    EXPECT_FALSE(control->phybtn_StartGas());
    const auto reports = reportsOf(1002201);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].key, "1002201.Enable");
    EXPECT_EQ(reports[0].arg, "");
    EXPECT_TRUE(reportsOf(1002203).empty());
    EXPECT_FALSE(manualGasRunning());
    EXPECT_TRUE(log.contains(" open gas failed"));
}

TEST_F(ButtonTest, RefusedGasWriteFailsTheRequest) {
    connect();
    board::injectFault(board::Operation::Set, "DO_GAS");
    EXPECT_FALSE(control->phybtn_StartGas());
    EXPECT_EQ(reportsOf(1002201).size(), 1u);
    EXPECT_FALSE(manualGasRunning());
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_F(ButtonTest, FailedCloseStillEndsThePeriod) {
    connect();
    setGasTime(40);
    {
        // The close cannot run before the fault is in place.
        LoopGate gate(*control);
        ASSERT_TRUE(control->phybtn_StartGas());
        board::injectFault(board::Operation::Set, "DO_GAS");
    }
    ASSERT_TRUE(waitForReport(1002201));
    EXPECT_EQ(reportsOf(1002201)[0].key, "1002201.DisEnable");
    EXPECT_EQ(reportsOf(1002201)[0].arg, "");
    EXPECT_TRUE(waitUntil([&] { return !manualGasRunning(); }));
    board::clearFaults();
    EXPECT_TRUE(control->phybtn_StartGas());
}

TEST_F(ButtonTest, CloseLeavesTheGasOfAWeldStartedMeanwhile) {
    connect();
    // Long enough that the weld starts during the period on a loaded machine too.
    setGasTime(1000);
    ASSERT_TRUE(control->phybtn_StartGas());
    // A laser chain takes the outputs over and keeps the gas on.
    control->outputGen_Next();
    EXPECT_TRUE(waitUntil([&] { return !manualGasRunning(); }));
    EXPECT_TRUE(log.contains("manual gas close leaves the gas to the weld started meanwhile"));
    EXPECT_FALSE(firstWrite("DO_GAS", 0.0).has_value());
}

TEST_F(ButtonTest, ResetClosesAManualGasRunAndTheNextIsAccepted) {
    connect();
    setGasTime(60000);
    ASSERT_TRUE(control->phybtn_StartGas());
    control->Reset();
    EXPECT_FALSE(manualGasRunning());
    EXPECT_TRUE(firstWrite("DO_GAS", 0.0).has_value());
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_TRUE(control->phybtn_StartGas());
}

// A stop cancels the weld's pending steps; the period still ends at its time, whether its gas
// is still the operator's or a weld took it over meanwhile, so the next request and a change
// of the IO assignment are accepted again without a reset.
TEST_F(ButtonTest, StopDuringThePeriodStillEndsItAtItsTime) {
    const struct {
        const char* name;
        bool weldTakesTheGas;
    } kCases[] = {{"operator's gas", false}, {"gas taken by a weld", true}};
    connect();
    setGasTime(150);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(control->phybtn_StartGas());
        if (c.weldTakesTheGas) {
            control->outputGen_Next();
        }
        control->stopHook_Body();
        ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
        EXPECT_TRUE(waitUntil([&] { return !manualGasRunning(); }));
        EXPECT_GE(msBetween(before, std::chrono::steady_clock::now()), 150.0);
        EXPECT_TRUE(waitUntil([&] { return control->cell_ChangeWhileIdle([] {}); }));
        EXPECT_TRUE(control->phybtn_StartGas());
        control->Reset();
        board::clearLog();
    }
}

// ---- manual wire ----

struct WireButton {
    const char* name;
    bool (LaserWeldControl::*press)(const bool&);
    void (*speed)(laserweld::LaserWeldSettingConfig&, int);
    const char* signal;
    int failureId;
    const char* failureKey;
    const char* belowZeroLog;
};

const WireButton kWireButtons[] = {
    {"feed", &LaserWeldControl::phybtn_FeedWire,
     [](laserweld::LaserWeldSettingConfig& s, int v) { s.manual_feed_speed = v; }, "DO_MFEED",
     1002301, "1002301.Enable", "manual_feed_speed < 0"},
    {"retract", &LaserWeldControl::phybtn_RetractWire,
     [](laserweld::LaserWeldSettingConfig& s, int v) { s.manual_retract_speed = v; }, "DO_MRETRACT",
     1002304, "1002304.Enable", "manual_retract_speed < 0"},
};

class WireButtonTest : public ButtonTest {
  protected:
    void SetUp() override {
        ButtonTest::SetUp();
        // A feed curve of slope 1: the command written is the speed itself.
        curves([](Curves& c) { c.feed_nodes_data = {{0.0, 0}, {500.0, 500}}; });
    }
};

TEST_F(WireButtonTest, OnWritesTheLimitedSpeedThenTheSignalOffWritesZeroFirst) {
    for (const WireButton& button : kWireButtons) {
        SCOPED_TRACE(button.name);
        connect();
        settings([&](Settings& s) {
            button.speed(s, 50);
            s.max_feed_speed = 20;
        });
        EXPECT_TRUE(((*control).*button.press)(true));
        EXPECT_TRUE(((*control).*button.press)(false));
        const auto writes = board::writes();
        ASSERT_EQ(writes.size(), 4u);
        EXPECT_EQ(writes[0].name, "AO_W");
        EXPECT_EQ(writes[0].value, 20.0);
        EXPECT_EQ(writes[1].name, button.signal);
        EXPECT_EQ(writes[1].value, 1.0);
        EXPECT_EQ(writes[2].name, "AO_W");
        EXPECT_EQ(writes[2].value, 0.0);
        EXPECT_EQ(writes[3].name, button.signal);
        EXPECT_EQ(writes[3].value, 0.0);
        EXPECT_TRUE(ul::sim::reports().empty());
    }
}

TEST_F(WireButtonTest, RefusalsAndFailures) {
    for (const WireButton& button : kWireButtons) {
        SCOPED_TRACE(button.name);
        // Feeder not enabled: refused before any output is touched.
        connect(false);
        EXPECT_FALSE(((*control).*button.press)(true));
        ASSERT_EQ(reportsOf(1002301).size(), 1u);
        EXPECT_EQ(reportsOf(1002301)[0].key, "1002301.Enable");
        EXPECT_EQ(reportsOf(1002301)[0].arg, "IO");
        EXPECT_TRUE(board::writes().empty());
        EXPECT_TRUE(log.contains("wire feeder unable!"));

        // A negative speed setting: refused without a report.
        connect(true);
        settings([&](Settings& s) { button.speed(s, -1); });
        EXPECT_FALSE(((*control).*button.press)(true));
        EXPECT_TRUE(ul::sim::reports().empty());
        EXPECT_TRUE(board::writes().empty());
        EXPECT_TRUE(log.contains(button.belowZeroLog));

        // The signal write refused by the board.
        settings([&](Settings& s) { button.speed(s, 10); });
        board::injectFault(board::Operation::Set, button.signal);
        EXPECT_FALSE(((*control).*button.press)(true));
        ASSERT_EQ(reportsOf(button.failureId).size(), 1u);
        EXPECT_EQ(reportsOf(button.failureId)[0].key, button.failureKey);
        EXPECT_EQ(reportsOf(button.failureId)[0].arg, "IO");
        board::clearFaults();
        control->updateMainEnable(false);
    }
}

TEST_F(WireButtonTest, FeederEnabledButNoWireMachineFailsOnTheSignal) {
    for (const WireButton& button : kWireButtons) {
        SCOPED_TRACE(button.name);
        ul::sim::clear();
        // Main switch off: the empty wire machine answers 0x11111110 to the signal.
        settings([](Settings& s) { s.feeder_enable = true; });
        EXPECT_FALSE(((*control).*button.press)(true));
        ASSERT_EQ(ul::sim::reports().size(), 1u);
        EXPECT_EQ(ul::sim::reports()[0].id, button.failureId);
        EXPECT_TRUE(log.contains("iRet = " + std::to_string(MACHINE_RET_DISABLED)));
    }
}

// ---- red light ----

TEST_F(ButtonTest, RedLightFollowsTheRequestedState) {
    connect();
    change<bool>(laserweld::WELD_REDLIGHT_STATUS, [](bool& on) { on = true; });
    EXPECT_TRUE(control->phybtn_RedLight());
    change<bool>(laserweld::WELD_REDLIGHT_STATUS, [](bool& on) { on = false; });
    EXPECT_TRUE(control->phybtn_RedLight());
    const auto writes = writesTo("DO_RED");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value, 1.0);
    EXPECT_EQ(writes[1].value, 0.0);

    // Not in use counts as done; a refused write does not.
    io([](IOConfig& c) { c.red_light_enabled = false; });
    EXPECT_TRUE(control->phybtn_RedLight());
    io([](IOConfig& c) { c.red_light_enabled = true; });
    board::injectFault(board::Operation::Set, "DO_RED");
    EXPECT_FALSE(control->phybtn_RedLight());
    EXPECT_TRUE(ul::sim::reports().empty());
}

TEST_F(ButtonTest, RedLightWithoutAWelderIsDone) {
    EXPECT_TRUE(control->phybtn_RedLight());
}

TEST_F(ButtonTest, MonitorSwitchOnlyLogs) {
    connect();
    control->phybtn_StartMonitor(true);
    EXPECT_TRUE(log.contains("phybtn_StartMonitor ignored, RTT laser monitor removed, bEnable=1"));
    EXPECT_TRUE(board::writes().empty());
}
