// Ends of chains that the restart waits must not miss, spot welds after a stop, per-weld state
// that must not leak into the next weld, a late gas check, and delayed closes that must spare
// the next weld.

#include <atomic>
#include <future>
#include <vector>

#include "flow_fixture.h"
#include "log_trigger.h"

using namespace flowtest;
using namespace std::chrono_literals;
namespace hooks = tarnel_api::hooks;

namespace {

// What ends a chain from outside while a restart waits for it.
struct Ending {
    const char* name;
    std::function<void(LaserWeldControl&)> run;
};

const Ending kEndings[] = {
    {"Reset", [](LaserWeldControl& c) { c.Reset(); }},
    {"Stop", [](LaserWeldControl&) { hooks::sim::fire(hooks::HOOK_STOP_RUN); }},
    {"ErrorStop", [](LaserWeldControl& c) { c.StopWithError(); }},
};

}  // namespace

class ChainEndTest : public FlowTest, public ::testing::WithParamInterface<Ending> {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        control->regHooks_StopRun();
        settings([](laserweld::LaserWeldSettingConfig& s) { s.pre_gas_time = 400; });
        Access::welding(*control) = true;
    }
};

TEST_P(ChainEndTest, ReleasesTheRestartWaitAndSwitchesNothingOnAfterwards) {
    auto hook = std::async(std::launch::async, [this] {
        control->restartHook_BlockUntilSingleParamChain([this] { control->laserOn_ReStart(); });
    });
    ASSERT_TRUE(waitForWrite("DO_GAS", 1.0));
    const Clock::time_point ended = Clock::now();
    GetParam().run(*control);
    ASSERT_EQ(hook.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(Access::restartMode(*control), 0);
    std::this_thread::sleep_for(500ms);  // past the pre-gas wait of the ended chain
    drainLoop();
    EXPECT_FALSE(firstWrite("DO_EN", 1.0, ended).has_value());
    EXPECT_FALSE(firstWrite("AO_D", 100.0, ended).has_value());
}

TEST_P(ChainEndTest, ReleasesThePreSequenceWait) {
    auto pre = std::async(std::launch::async,
                          [this] { return control->laserOn_ExecutePreSequence("LsData1"); });
    ASSERT_TRUE(waitForWrite("DO_GAS", 1.0));
    GetParam().run(*control);
    ASSERT_EQ(pre.wait_for(3s), std::future_status::ready);
    EXPECT_FALSE(pre.get());
}

INSTANTIATE_TEST_SUITE_P(Endings, ChainEndTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

using FlowFaultTest = FlowTest;

TEST_F(FlowFaultTest, AStopOrResetInASpotWeldDoesNotRefuseTheNextOne) {
    control->regHooks_StopRun();
    control->regHooks_ReStart();
    for (const char* ending : {"Reset", "Stop"}) {
        SCOPED_TRACE(ending);
        ASSERT_EQ(control->laserOn_StartWithInPlaceWait(400), 0);
        ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
        if (std::string(ending) == "Reset") {
            resetCore();
        } else {
            hooks::sim::fire(hooks::HOOK_STOP_RUN);
            hooks::sim::fire(hooks::HOOK_START_RUN);  // the program is started again
        }
        EXPECT_FALSE(Access::inPlacePhase(*control));
        const size_t woken = task::count(task::Op::AlarmTLTask);
        ASSERT_EQ(control->laserOn_StartWithInPlaceWait(20), 0);
        ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, woken + 1, 5s));
        EXPECT_EQ(Access::step(*control), LASER_OVER);
        board::clearLog();
    }
    EXPECT_FALSE(log.contains("already in inplace laser phase"));
}

TEST_F(FlowFaultTest, APathWeldStartsWithoutTheEndStateOfThePreviousWeld) {
    Access::wireClosed(*control) = true;
    Access::advanceClosed(*control) = true;
    Access::inOffDelay(*control) = true;
    Access::offReleased(*control) = true;
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    EXPECT_FALSE(Access::wireClosed(*control));
    EXPECT_FALSE(Access::advanceClosed(*control));
    EXPECT_FALSE(Access::inOffDelay(*control));
    EXPECT_FALSE(Access::offReleased(*control));
}

TEST_F(FlowFaultTest, ASecondWeldClosesItsWireLikeTheFirst) {
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.wire_feed_enable_end = true;
        p.wire_mode_end = 0;
    });
    for (int weld = 1; weld <= 2; ++weld) {
        SCOPED_TRACE(weld);
        weldUntilWelding();
        ASSERT_EQ(lastValue("DO_FEED"), 1.0);
        laserOffUntilOver();
        EXPECT_EQ(lastValue("DO_FEED"), 0.0);
        EXPECT_EQ(lastValue("AO_W"), 0.0);
    }
    EXPECT_EQ(log.count("laserOff_DelayStop wire feed closed (fallback)"), 2u);
    EXPECT_FALSE(log.contains("laserOff_DelayStop keep wire speed 0"));
}

TEST_F(FlowFaultTest, TheGasTimeNeverOverwritesALaterPhase) {
    struct Case {
        uint16_t before;
        uint16_t after;
    };
    const Case cases[] = {
        {LASER_ON_GAS_OPEN, LASER_ON_GAS_TIME_OK},
        {LASER_OVER, LASER_ON_GAS_TIME_OK},  // spot welds set no step of their own
        {LASER_ON, LASER_ON},
        {LASER_ON_RETRY_LASER, LASER_ON_RETRY_LASER},
        {0x3003, 0x3003},
        {LASER_WELDING, LASER_WELDING},
        {LASER_OFF_STOP_GAS, LASER_OFF_STOP_GAS},
    };
    for (const Case& c : cases) {
        Access::setStep(*control, c.before);
        control->laserFlow_StepGasTimeOk();
        EXPECT_EQ(Access::step(*control), c.after) << std::hex << c.before;
    }
}

TEST_F(FlowFaultTest, AGasCheckThatSucceedsDuringTheRampsStillLetsTheWeldReachWelding) {
    io([](laserweld::LaserWeldIOConfig& i) { i.shield_gas_feedback_enabled = true; });
    settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_delay = 3000; });
    recipe([](laserweld::LsParam& p) { p.ramp_value_start = 300; });
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitUntil([&] {
        const uint16_t step = Access::step(*control);
        return step >= LASER_ON_LASER_RAMP_START && step < LASER_ON_LASER_RAMP_OK;
    }));
    ASSERT_TRUE(board::setValue(board::Kind::DI, "DI_GAS", 1.0));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Phase1/Gas/END reason=success"); }));
    EXPECT_TRUE(waitForStep(LASER_WELDING)) << std::hex << Access::step(*control);
    EXPECT_TRUE(log.contains("gas time ok kept out"));
    EXPECT_TRUE(userlog::reports().empty());
}

TEST_F(FlowFaultTest, TheGasCloseOfAFinishedWeldSparesTheNextWeld) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.delay_off_time = 200; });
    weldUntilWelding();
    std::atomic<int> started{-1};
    {
        // E.g. an SDK laser_on during the gas delay: queued by the laser step that arms the
        // gas close, it runs on the loop before that close is due.
        OnLogLine secondWeld("STEP_UPDATE = LASER_OFF_STOP_LASER_OK", [&] {
            control->queueInLoop([&] {
                control->weldState_Enter();
                started = control->laserOn_Start();
            });
        });
        control->weldState_Exit();
        ASSERT_EQ(control->laserOff_Start(), 0);
        ASSERT_TRUE(waitUntil(
            [&] { return log.contains("laserOff_DelayStopGas skip, a new weld owns the gas"); }));
    }
    EXPECT_EQ(started, 0);
    // Opened by each weld, never closed in between.
    std::vector<double> gas;
    for (const Out& w : writes("DO_GAS")) {
        gas.push_back(w.value);
    }
    EXPECT_EQ(gas, (std::vector<double>{1.0, 1.0}));
}

TEST_F(FlowFaultTest, TheForcedStopsDelayedGasCloseSparesTheNextWeld) {
    control->regHooks_StopRun();
    weldUntilWelding();
    hooks::sim::fire(hooks::HOOK_STOP_RUN);
    resetCore();
    control->weldState_Enter();
    const Clock::time_point second = Clock::now();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_GAS", 1.0, second).has_value(); }));
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    // The stop's delayed gas closes, from the hook and again from the loop, 200 ms after each.
    ASSERT_TRUE(waitUntil([&] { return log.count("CLOSE GAS!!!") >= 2; }));
    EXPECT_EQ(lastValue("DO_GAS"), 1.0);
    EXPECT_EQ(lastValue("DO_EN"), 1.0);
}

// The forced stop's delayed gas close holds the output generation from its test to its write:
// a weld that starts in between opens its gas after the close, and the gas stays on.
TEST_F(FlowFaultTest, AWeldStartingAsTheStopsGasCloseWritesKeepsItsGas) {
    weldUntilWelding();
    // Left as a program-pointer move leaves it, ready for the next weld before the close is due.
    resetCore();
    std::atomic<bool> started{false};
    Clock::time_point second;
    // Set before the stop starts the close's thread.
    Access::onOutputGenWrite(*control, [&] {
        if (started.exchange(true)) {
            return;
        }
        second = Clock::now();
        control->weldState_Enter();
        EXPECT_EQ(control->laserOn_Start(), 0);
        // A weld that the close does not hold back opens its gas well within this.
        waitUntil([&] { return firstWrite("DO_GAS", 1.0, second).has_value(); }, Ms(200));
    });
    control->forceLaserStopNow();
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    ASSERT_TRUE(waitForStep(LASER_WELDING)) << std::hex << Access::step(*control);
    Access::onOutputGenWrite(*control, nullptr);
    const std::optional<Out> closed = firstWrite("DO_GAS", 0.0, second);
    const std::optional<Out> opened = firstWrite("DO_GAS", 1.0, second);
    ASSERT_TRUE(closed && opened);
    EXPECT_LE(closed->time, opened->time);
    EXPECT_EQ(lastValue("DO_GAS"), 1.0);
}

// The pause's own zeros are tried again when the IO refuses them: the power goes off once the
// IO takes it, not only with the laser close that waits for the robot.
TEST_F(FlowFaultTest, APausesRefusedPowerZeroIsTriedAgainWhileTheLaserCloseWaits) {
    control->regHooks_Pause();
    weldUntilWelding();
    tarnel_api::plugin_motion::sim::setRobotIdle(false);
    board::injectFault(board::Operation::Set, "AO_P");
    const Clock::time_point paused = Clock::now();
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    drainLoop();
    board::clearFaults();
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_EN", 0.0, paused).has_value(); }));
    const std::optional<Out> powerOff = firstWrite("AO_P", 0.0, paused);
    ASSERT_TRUE(powerOff.has_value());
    EXPECT_LT(powerOff->time, firstWrite("DO_EN", 0.0, paused)->time);
    EXPECT_EQ(lastValue("AO_P"), 0.0);
}

// A settings save that switches the wire feeder off while a weld feeds wire: the weld's end
// stops the wire it started all the same.
struct FeederOffCase {
    const char* name;
    bool spotWeld;
    bool endWire;
    int endWireMode;
};

void PrintTo(const FeederOffCase& c, std::ostream* out) {
    *out << c.name;
}

class FeederSwitchedOffTest : public FlowTest,
                              public ::testing::WithParamInterface<FeederOffCase> {};

TEST_P(FeederSwitchedOffTest, TheEndOfTheWeldStopsTheWireItStarted) {
    const FeederOffCase& c = GetParam();
    recipe([&](laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.feeding_speed_run = 30;
        p.wire_feed_enable_end = c.endWire;
        p.wire_mode_end = c.endWireMode;
        p.wire_feed_time_end = 30;
    });
    const size_t woken = task::count(task::Op::AlarmTLTask);
    if (c.spotWeld) {
        ASSERT_EQ(control->laserOn_StartWithInPlaceWait(150), 0);
        ASSERT_TRUE(waitForWrite("DO_FEED", 1.0));
    } else {
        weldUntilWelding();
    }
    ASSERT_EQ(lastValue("DO_FEED"), 1.0);
    settings([](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = false; });
    if (c.spotWeld) {
        ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, woken + 1, 5s));
    } else {
        laserOffUntilOver();
    }
    drainLoop();
    EXPECT_EQ(lastValue("DO_FEED"), 0.0);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Welds, FeederSwitchedOffTest,
                         ::testing::Values(FeederOffCase{"PathWeldWithoutEndWire", false, false, 0},
                                           FeederOffCase{"PathWeldEndWireInItsOwnStep", false, true,
                                                         1},
                                           FeederOffCase{"PathWeldEarlyEndWire", false, true, 0},
                                           FeederOffCase{"SpotWeldWithoutEndWire", true, false, 0},
                                           FeederOffCase{"SpotWeldEarlyEndWire", true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Manual gas pressed while a stop waits for the robot before it closes the laser: the gas is
// the operator's, the laser close still belongs to the stop.
TEST_F(FlowFaultTest, ManualGasDuringAStopsWaitLeavesTheLaserCloseToTheStop) {
    weldUntilWelding();
    tarnel_api::plugin_motion::sim::setRobotIdle(false);
    const Clock::time_point stopped = Clock::now();
    control->forceLaserStopWaitIdle();
    ASSERT_TRUE(control->phybtn_StartGas());
    tarnel_api::plugin_motion::sim::setRobotIdle(true);
    // The close writes the enable, then the power.
    ASSERT_TRUE(waitUntil([&] { return firstWrite("AO_P", 0.0, stopped).has_value(); }));
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    EXPECT_EQ(lastValue("AO_P"), 0.0);
}

// The same with the stop's laser close refused for a while: the operator's gas does not stand
// the retry down.
TEST_F(FlowFaultTest, ManualGasDoesNotCancelARefusedLaserClose) {
    weldUntilWelding();
    board::injectFault(board::Operation::Set, "DO_EN");
    const Clock::time_point stopped = Clock::now();
    control->forceLaserStopNow();
    ASSERT_TRUE(control->phybtn_StartGas());
    board::clearFaults();
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_EN", 0.0, stopped).has_value(); }));
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
}

// Manual gas pressed while a weld's end waits to close the laser: the laser still goes off,
// the weld's end runs to LASER_OVER, and the gas stays on for the operator's period.
TEST_F(FlowFaultTest, ManualGasDuringAWeldsEndLeavesTheLaserCloseToTheWeld) {
    recipe([](laserweld::LsParam& p) { p.delay_time_end = 200; });
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.delay_off_time = 20;
        s.manual_gas_time = 60000;
    });
    weldUntilWelding();
    const Clock::time_point ending = Clock::now();
    control->weldState_Exit();
    ASSERT_EQ(control->laserOff_Start(), 0);
    ASSERT_TRUE(control->phybtn_StartGas());
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_EN", 0.0, ending).has_value(); }));
    ASSERT_TRUE(waitForStep(LASER_OVER)) << std::hex << Access::step(*control);
    EXPECT_EQ(lastValue("DO_EN"), 0.0);
    EXPECT_EQ(lastValue("DO_GAS"), 1.0);
    control->Reset();
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
}
