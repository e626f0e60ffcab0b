// The main switch and the welder connection, and the recipe speed of a weld move.

#include <functional>

#include "laser_fixture.h"

// Counts how often the settings object changes while the main switch is worked, and asks the
// machine manager directly what is connected, so a wrong return value and a wrong connection show
// up separately.
class WelderTest : public LaserTest {
  protected:
    void SetUp() override {
        LaserTest::SetUp();
        // The callback captures this fixture and is registered under its address, which is the key
        // TearDown uses to remove it.
        kemra::d(laserweld::WELD_SETTING_CONFIG)
            ->connect(kemra::EVENT_VALUE_CHANGED, this,
                      [this](kemra::Object&, int) { ++settingsSaved; });
    }
    void TearDown() override {
        // Removed before the base class tears down, so no later settings change calls into a
        // fixture that is going away.
        kemra::d(laserweld::WELD_SETTING_CONFIG)->disconnect(this);
        LaserTest::TearDown();
    }

    static WeldingMachineManager* manager() { return WeldingMachineManager::instance(); }
    // A missing connection shows as an empty machine, not as a null pointer, so the manager's
    // answer is used without a null check.
    static bool welderConnected() { return !manager()->getWelder()->isEmpty(); }
    static bool wireConnected() { return !manager()->getWirer()->isEmpty(); }
    bool mainEnabled() { return control->isWeldEnable(); }

    // Atomic, so the count holds even if a change is announced on another thread than the test's.
    std::atomic<int> settingsSaved{0};
};

TEST_F(WelderTest, SwitchOnConnectsWhatTheSettingsCallFor) {
    // One switch-on per row. The result and the two connections are separate columns because they
    // can differ: with a feeder that fails, the call returns false and yet the welder stays
    // connected.
    struct Case {
        const char* name;
        std::function<void(Settings&)> setting;
        std::function<void(IOConfig&)> wiring;
        bool result;
        bool welder;
        bool wire;
        const char* line;
        int userLog;  // 0: none
    };
    // A null setting or wiring leaves the defaults of the loop below. Both failures come in two
    // kinds: a missing port is only logged, while an unsupported type is also reported to the user
    // under its own number.
    const Case cases[] = {
        {"welder only", [](Settings& s) { s.feeder_enable = false; }, nullptr, true, true, false,
         "Wire feeder function not activated, feeder_enable=0", 0},
        {"welder and feeder", [](Settings& s) { s.feeder_enable = true; }, nullptr, true, true,
         true, "Connect to welder success", 0},
        {"welder port missing", nullptr, [](IOConfig& c) { c.laser_enable_port = "DO_NONE"; },
         false, false, false, "Create WeldMachine failed", 0},
        {"welder type unsupported", [](Settings& s) { s.laser_comm_type = 1; }, nullptr, false,
         false, false, "Create WeldMachine failed", 1002104},
        {"feeder port missing", [](Settings& s) { s.feeder_enable = true; },
         [](IOConfig& c) { c.descent_signal_port = "DO_NONE"; }, false, true, false,
         "Create WireMachine failed", 0},
        {"feeder type unsupported",
         [](Settings& s) {
             s.feeder_enable = true;
             s.wire_feeder_comm_type = 2;
         },
         nullptr, false, true, false, "Create WireMachine failed", 1002302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switching off first drops the machines of the row before. They would otherwise be kept,
        // and the row would not connect anything anew.
        control->updateMainEnable(false);
        settings([](Settings& s) { s = Settings(); });
        io([](IOConfig& config) { config = wiredIOConfig(); });
        if (c.setting)
            settings(c.setting);
        if (c.wiring)
            io(c.wiring);
        // Cleared only after the edits above, because each settings edit fires the same change
        // event that is counted here.
        ul::sim::clear();
        settingsSaved = 0;
        // The log keeps the lines of earlier rows and two pairs of rows expect the same text, so a
        // row has to add to the count, not just find the line.
        const size_t linesBefore = log.count(c.line);

        EXPECT_EQ(control->updateMainEnable(true), c.result);
        EXPECT_EQ(welderConnected(), c.welder);
        EXPECT_EQ(wireConnected(), c.wire);
        // The switch follows the result: a failed connection leaves it off although the call asked
        // for on.
        EXPECT_EQ(mainEnabled(), c.result);
        // Saved once for the switch and once more when a failure turns it off again.
        EXPECT_EQ(settingsSaved.load(), c.result ? 1 : 2);
        EXPECT_GT(log.count(c.line), linesBefore);
        if (c.userLog != 0) {
            EXPECT_EQ(reportsOf(c.userLog).size(), 1u);
        }
    }
}

TEST_F(WelderTest, SwitchOnWhileConnectedKeepsTheMachines) {
    settings([](Settings& s) { s.feeder_enable = true; });
    ASSERT_TRUE(control->updateMainEnable(true));
    // Holding both pointers keeps the machines alive, so the equality below proves they are the
    // same objects and not new ones at a reused address.
    const auto welder = manager()->getWelder();
    const auto wire = manager()->getWirer();
    EXPECT_EQ(log.count("Connect to welder success"), 1u);
    // Even a changed communication type waits for the switch to go off and on again.
    settings([](Settings& s) { s.laser_comm_type = 1; });
    // A new connection with type 1 is refused, as the table above shows, so success here means
    // none was tried.
    EXPECT_TRUE(control->updateMainEnable(true));
    EXPECT_EQ(manager()->getWelder(), welder);
    EXPECT_EQ(manager()->getWirer(), wire);
    EXPECT_EQ(log.count("Connect to welder success"), 1u);
}

TEST_F(WelderTest, FeederEnabledLaterIsConnectedOnTheNextSwitchOn) {
    ASSERT_TRUE(control->updateMainEnable(true));
    const auto welder = manager()->getWelder();
    // Makes sure that the feeder is off by default; otherwise the second switch-on would prove
    // nothing.
    ASSERT_FALSE(wireConnected());
    settings([](Settings& s) { s.feeder_enable = true; });
    EXPECT_TRUE(control->updateMainEnable(true));
    EXPECT_TRUE(wireConnected());
    // Only the feeder is added. The welder must be the same object as before, not one connected
    // again.
    EXPECT_EQ(manager()->getWelder(), welder);
}

TEST_F(WelderTest, FeederThatCannotConnectLaterIsNoSuccess) {
    ASSERT_TRUE(control->updateMainEnable(true));
    settings([](Settings& s) { s.feeder_enable = true; });
    // Changed after the welder is connected, so the failure can only come from the feeder's own
    // connection.
    io([](IOConfig& c) { c.external_alarm_port = "DI_NONE"; });
    EXPECT_FALSE(control->updateMainEnable(true));
    EXPECT_FALSE(wireConnected());
    // The failure turns the main switch off but does not take back the welder that was connected
    // earlier.
    EXPECT_TRUE(welderConnected());
    EXPECT_FALSE(mainEnabled());
}

TEST_F(WelderTest, SwitchOffReleasesBothMachines) {
    settings([](Settings& s) { s.feeder_enable = true; });
    ASSERT_TRUE(control->updateMainEnable(true));
    // Reset after the switch-on, which saves the settings too, so that the single save expected
    // below belongs to the switch-off.
    settingsSaved = 0;
    EXPECT_TRUE(control->updateMainEnable(false));
    EXPECT_FALSE(welderConnected());
    EXPECT_FALSE(wireConnected());
    EXPECT_FALSE(mainEnabled());
    EXPECT_EQ(settingsSaved.load(), 1);
    ASSERT_TRUE(control->updateMainEnable(true));
    // Despite its name this call releases the wire feeder as well, just as switching off does.
    EXPECT_TRUE(control->disconnectWelder());
    EXPECT_FALSE(welderConnected());
    EXPECT_FALSE(wireConnected());
}

// Dropping the welder hands the outputs to the empty machines, which can no longer switch
// them off: whatever was on is switched off first.
TEST_F(WelderTest, SwitchOffWhileOutputsAreOnSwitchesThemOff) {
    connect();
    auto welder = manager()->getWelder();
    auto wirer = manager()->getWirer();
    ASSERT_EQ(welder->setLaserEnable(true), 0);
    ASSERT_EQ(welder->setLaserGasEnable(true), 0);
    ASSERT_EQ(wirer->SetWireFeedEnable(true), 0);
    ASSERT_EQ(control->setLaserPower(500.0), 0);
    // The test lets go of its own references, so the switch-off meets the machines as in normal
    // use, with no extra owner keeping them alive.
    welder.reset();
    wirer.reset();

    EXPECT_TRUE(control->updateMainEnable(false));
    EXPECT_FALSE(welderConnected());
    for (const char* port : {"DO_EN", "DO_GAS", "DO_FEED", "AO_P"}) {
        ASSERT_FALSE(writesTo(port).empty()) << port;
        // The last write counts, since each port was first switched on above. The check for an
        // empty list comes first because back() needs at least one element.
        EXPECT_EQ(writesTo(port).back().value, 0.0) << port;
    }
}

TEST_F(WelderTest, ConnectWithTheSwitchOffReleasesTheMachines) {
    ASSERT_TRUE(control->updateMainEnable(true));
    // Turns the switch off in the settings alone, without updateMainEnable, so the release has to
    // come from connect2Welder reading them. It returns true, as a wanted disconnect is no
    // failure.
    settings([](Settings& s) { s.laser_main_enable = false; });
    EXPECT_TRUE(control->connect2Welder());
    EXPECT_FALSE(welderConnected());
    EXPECT_TRUE(log.contains("LaserWeldDataModule Disconnect weld machine, delete WeldMachine"));
}

// ---- recipe speed ----

class WeldSpeedTest : public LaserTest {
  protected:
    // The two recipes get different speeds, so the number returned tells which one was used: 35
    // for LsData2, 45 for LsData3.
    void SetUp() override {
        LaserTest::SetUp();
        change<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG,
                                               [](laserweld::LaserWeldParameters& p) {
                                                   p.ls_data["LsData2"].params.welding_speed = 35;
                                                   p.ls_data["LsData3"].params.welding_speed = 45;
                                               });
    }
    // The weld move whose speed is asked for. It stands at 12 in main.mod, behind the LaserOn
    // records the tests place at 10.
    std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame =
        std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("T_ROB1", "main.mod", 12);
};

TEST_F(WeldSpeedTest, CurrentRecipeNeedsNoProgramSearch) {
    // With a recipe already set in the core, its speed is taken directly and the search counter
    // stays at 0.
    control->setLaserDataID("LsData2");
    EXPECT_EQ(control->getWeldSpeed(frame), 35);
    EXPECT_EQ(fake_motion::previousLaserDataSearches(), 0);
}

TEST_F(WeldSpeedTest, RecipeOfTheLaserOnBeforeTheMove) {
    // The argument still carries the quotes of the program text. They have to be stripped before
    // the lookup, or LsData3 would not be found and the speed would not be 45.
    fake_motion::setPreviousLaserData(
        fake_motion::record("main.mod", 10, "LaserOn", {"\"LsData3\""}));
    EXPECT_EQ(control->getWeldSpeed(frame), 45);
    EXPECT_EQ(fake_motion::previousLaserDataSearches(), 1);
    EXPECT_TRUE(ul::sim::reports().empty());
}

TEST_F(WeldSpeedTest, MissingOrDeletedRecipeGivesZero) {
    // Two different failures give the same 0. First no LaserOn is found at all, then one is found
    // that names a recipe missing from the table; the key of the report tells them apart.
    EXPECT_EQ(control->getWeldSpeed(frame), 0);
    fake_motion::setPreviousLaserData(fake_motion::record("main.mod", 10, "LaserOn", {"LsData9"}));
    EXPECT_EQ(control->getWeldSpeed(frame), 0);
    const auto reports = reportsOf(1004109);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].key, "1004109.NotFound");
    EXPECT_EQ(reports[0].arg, "");
    EXPECT_EQ(reports[1].key, "1004109.NotExit");
    EXPECT_TRUE(
        log.contains("findPreviousLaserDataID Failed, Not Found LaserOn/LsParaSet Command"));
    EXPECT_TRUE(log.contains("laserDataID is not exist, LaserDataID:LsData9"));
}
