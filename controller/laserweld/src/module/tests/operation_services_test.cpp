// The operation services: virtual welding, red light, manual gas and wire, the monitor switch,
// and what they refuse while the robot program runs.

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "control/laser_weld_control.h"
#include "json_text.h"
#include "kc/json_file.h"
#include "module/laser_weld_interface.h"
#include "services_fixture.h"
#include "tarnel_api/io.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

// The seam between the IO assignment's test of the cell and its store.
class LaserWeldControlTestAccess {
  public:
    // The seam is kept in the singleton, so it outlives the test that set it until it is replaced.
    // A caller whose seam captures locals by reference must pass nullptr, which leaves it empty,
    // before those locals go out of scope.
    static void onCellChange(std::function<void()> seam) {
        LaserWeldControl::GetInstance()->m_cellChangeSeam = std::move(seam);
    }
};

namespace laserweld::test {
namespace {

namespace board = tarnel_api::io::sim;
namespace user_log = tarnel_api::user_log::sim;

constexpr char GAS_PORT[] = "DO_2";
constexpr char RED_LIGHT_PORT[] = "DO_3";
constexpr char FEED_PORT[] = "DO_5";
constexpr char RETRACT_PORT[] = "DO_6";

class OperationServicesTest : public ServicesTest {
  protected:
    // Welding switched on with a wire feeder, the red light and the manual wire signals wired.
    static void connectCell() {
        change<LaserWeldIOConfig>(WELD_IO_CONFIG, [](LaserWeldIOConfig& io) {
            io.gas_protect_port = GAS_PORT;
            io.red_light_enabled = true;
            io.red_light_port = RED_LIGHT_PORT;
            io.manual_wire_feed_enabled = true;
            io.manual_wire_feed_port = FEED_PORT;
            io.manual_retract_enabled = true;
            io.manual_retract_port = RETRACT_PORT;
        });
        change<LaserWeldSettingConfig>(WELD_SETTING_CONFIG, [](LaserWeldSettingConfig& s) {
            s.feeder_enable = true;
            s.manual_gas_time = 20;
        });
        switchWeldingOn();
        // A failed ASSERT in a helper returns from the helper only. The calling test goes on, and
        // its later expectations then fail for want of a welder.
        ASSERT_TRUE(welderConnected());
    }

    // A port the board has no value for reads as -1.0, so it matches neither the 0.0 of an output
    // switched off nor the 1.0 of one switched on.
    static double output(const char* port) {
        return board::value(board::Kind::DO, port).value_or(-1.0);
    }

    // Keeps the order of the reports and any repeats, so a comparison also catches a report sent
    // twice. Tests clear the user log first when earlier calls may have reported.
    static std::vector<std::string> reportKeys() {
        std::vector<std::string> keys;
        for (const auto& report : user_log::reports())
            keys.push_back(report.key);
        return keys;
    }
};

TEST_F(OperationServicesTest, VirtualWeldingIsReadAndSwitched) {
    EXPECT_EQ(service("get_virtual_welding", Json::Value()), parseJson(R"({"return": false})"));
    EXPECT_EQ(service("set_virtual_welding", true), parseJson(R"({"return": 0})"));
    EXPECT_EQ(service("get_virtual_welding", Json::Value()), parseJson(R"({"return": true})"));
    EXPECT_EQ(kc::readJson(filePath(VIRTUAL_WELDING_STATUS)), Json::Value(true));
    EXPECT_TRUE(log.contains("LaserWeldDataModule set_virtual_welding is true"));
    EXPECT_TRUE(log.contains("LaserWeldDataModule get_virtual_welding is true"));
    // Only the answer of the read is logged; the line with the received request must not appear
    // for it.
    EXPECT_FALSE(log.contains("receive:{\"get_virtual_welding\""));

    EXPECT_EQ(returnOf("set_virtual_welding", Json::Value()), 0);  // no payload: real welding
    EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS));
    // A number is taken as a switch too: 1 stores true, just as the boolean does.
    EXPECT_EQ(returnOf("set_virtual_welding", 1), 0);
    EXPECT_TRUE(value<bool>(VIRTUAL_WELDING_STATUS));
}

TEST_F(OperationServicesTest, WhileTheProgramRunsManualStartsAreRefused) {
    // With the cell connected, the wire and gas starts below would otherwise succeed. Without a
    // welder they would answer -1, and the test could not tell that refusal from the -201 of a
    // running program.
    connectCell();
    ASSERT_EQ(returnOf("set_virtual_welding", true), 0);
    // Taken after the setup, and followed by clearing the board's and the user log's records, so
    // whatever differs at the end was done by the calls under test.
    const Snapshot before = snapshot();
    board::clearLog();
    user_log::clear();
    tarnel_api::tl_task::sim::setTaskRunning(true);

    // The stored status is true, so asking for false would show up in the snapshot if it were let
    // through. This service answers -1 where the other four answer -201.
    EXPECT_EQ(returnOf("set_virtual_welding", false), -1);
    EXPECT_EQ(returnOf("set_weld_red_light", true), -201);
    EXPECT_EQ(returnOf("set_weld_manual_gas", Json::Value()), -201);
    EXPECT_EQ(returnOf("set_weld_feed_wire", true), -201);
    EXPECT_EQ(returnOf("set_weld_retract_wire", true), -201);
    EXPECT_EQ(returnOf("get_virtual_welding", Json::Value()), true);

    // Five refused calls give five reports in the order of the calls; the read of the virtual
    // welding status adds none.
    EXPECT_EQ(reportKeys(), (std::vector<std::string>{
                                "1000002.phtybtn.SetVirtualWeld", "1000002.phtybtn.RedLight",
                                "1000002.phtybtn.StartGas", "1000002.phtybtn.FeedWire",
                                "1000002.phtybtn.RetractWire"}));
    for (const auto& report : user_log::reports()) {
        EXPECT_EQ(report.id, 1000002);
        EXPECT_EQ(report.arg, "");
    }
    EXPECT_TRUE(log.contains("Report user log :1000002.phtybtn.SetVirtualWeldset virtual weld",
                             g3::WARN.value));
    EXPECT_TRUE(log.contains("Report user log :1000002.phtybtn.FeedWire", g3::WARN.value));
    EXPECT_EQ(snapshot(), before);
    // The board's record also shows an output that was switched on and off again, which a look at
    // the final values would miss.
    EXPECT_TRUE(board::writes().empty());
}

// A program paused or stepped mid-run has not ended: its resumed seam must weld as it began.
TEST_F(OperationServicesTest, VirtualWeldingStaysWhileTheProgramIsPausedOrStepped) {
    ASSERT_EQ(returnOf("set_virtual_welding", true), 0);
    for (const auto state : {tarnel_api::states::RS_PAUSED, tarnel_api::states::RS_STEP}) {
        // Only the running state is set here, not the task flag the other tests use, so the
        // refusal must come from the state itself.
        tarnel_api::states::sim::setRunningState(state);
        user_log::clear();
        EXPECT_EQ(returnOf("set_virtual_welding", false), -1) << state;
        EXPECT_TRUE(value<bool>(VIRTUAL_WELDING_STATUS)) << state;
        EXPECT_EQ(reportKeys(), (std::vector<std::string>{"1000002.phtybtn.SetVirtualWeld"}))
            << state;
    }
    // The same request is accepted once the state is stopped, which shows that nothing but the
    // paused or stepped state held it back.
    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STOPPED);
    EXPECT_EQ(returnOf("set_virtual_welding", false), 0);
    EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS));
}

// A feed or retract started before the program must stay stoppable while it runs.
TEST_F(OperationServicesTest, ReleasingTheWireIsNeverRefused) {
    connectCell();
    struct Case {
        const char* service;
        const char* port;
    };
    for (const Case& c :
         {Case{"set_weld_feed_wire", FEED_PORT}, Case{"set_weld_retract_wire", RETRACT_PORT}}) {
        // The first case leaves the task running. Without this reset the second case would have
        // its start refused with -201 before it reached the release.
        tarnel_api::tl_task::sim::setTaskRunning(false);
        ASSERT_EQ(returnOf(c.service, true), 0) << c.service;
        EXPECT_EQ(output(c.port), 1.0) << c.service;

        tarnel_api::tl_task::sim::setTaskRunning(true);
        user_log::clear();
        // Only the payload differs from the start: false must answer 0, switch the port off and
        // leave no report, even with the task running.
        EXPECT_EQ(returnOf(c.service, false), 0) << c.service;
        EXPECT_EQ(output(c.port), 0.0) << c.service;
        EXPECT_TRUE(user_log::reports().empty()) << c.service;
    }
}

// What is on was switched on through the stored assignment and goes off through it.
TEST_F(OperationServicesTest, TheIoAssignmentStaysWhileAnOutputIsHeldOn) {
    connectCell();
    // A complete assignment with two ports moved, so the one input would pull the port away from
    // whichever of the two outputs is held on.
    Json::Value moved = value<LaserWeldIOConfig>(WELD_IO_CONFIG).serialize();
    moved["red_light_port"] = "DO_8";
    moved["manual_wire_feed_port"] = "DO_7";
    for (const char* held : {"set_weld_red_light", "set_weld_feed_wire"}) {
        ASSERT_EQ(returnOf(held, true), 0) << held;
        user_log::clear();
        EXPECT_EQ(returnOf("set_weld_io_config", moved), -201) << held;
        EXPECT_EQ(reportKeys(), std::vector<std::string>{"1000002.SetWeldIoConfig"}) << held;
        // The refusal covers the whole assignment. While only the red light is on, the wire feed
        // port must not move either.
        EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).red_light_port, RED_LIGHT_PORT);
        EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).manual_wire_feed_port, FEED_PORT);
        // The release has to reach the port that was switched on. Had the red light moved to DO_8
        // meanwhile, the 0 would go there and DO_3 would stay at 1.
        EXPECT_EQ(returnOf(held, false), 0) << held;
        EXPECT_EQ(output(RED_LIGHT_PORT), 0.0) << held;
        EXPECT_EQ(output(FEED_PORT), 0.0) << held;
    }
    // With both outputs off, the very input that was refused twice is accepted.
    EXPECT_EQ(returnOf("set_weld_io_config", moved), 0);
    EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).red_light_port, "DO_8");
}

TEST_F(OperationServicesTest, WireWithoutAFeederIsNotDone) {
    // The cell is not connected in this test, so the answer is -1 with the feeder's own report
    // key, not the -201 that stands for a running program.
    for (const char* name : {"set_weld_feed_wire", "set_weld_retract_wire"}) {
        user_log::clear();
        EXPECT_EQ(returnOf(name, true), -1) << name;
        EXPECT_EQ(reportKeys(), std::vector<std::string>{"1002301.Enable"}) << name;
    }
}

TEST_F(OperationServicesTest, RedLightFollowsTheStoredStatus) {
    connectCell();
    EXPECT_EQ(service("set_weld_red_light", true), parseJson(R"({"return": 0})"));
    // The status is checked in memory, in its file and at the output, since each could lag behind
    // the others.
    EXPECT_TRUE(value<bool>(WELD_REDLIGHT_STATUS));
    EXPECT_EQ(kc::readJson(filePath(WELD_REDLIGHT_STATUS)), Json::Value(true));
    EXPECT_EQ(output(RED_LIGHT_PORT), 1.0);
    EXPECT_TRUE(log.contains("LaserWeldDataModule weld_redlight_status is true"));
    EXPECT_EQ(returnOf("set_weld_red_light", false), 0);
    EXPECT_EQ(output(RED_LIGHT_PORT), 0.0);
}

// A switch-off switches its output off even when its status cannot be saved, and then
// answers the failed save; the status in memory says what the output is.
TEST_F(OperationServicesTest, SwitchOffsSwitchWhenTheirStatusCannotBeSaved) {
    using Press = std::function<Json::Value(bool on)>;
    // An SDK command gets the flag in an object under "enable" and answers with a result code,
    // while the pendant service takes the bare boolean.
    const auto sdk = [](const char* name) -> Press {
        return [name](bool on) {
            Json::Value input(Json::objectValue);
            input["enable"] = on;
            return Json::Value(command(name, input).result.code());
        };
    };
    const auto pendant = [](const char* name) -> Press {
        return [name](bool on) { return returnOf(name, on); };
    };
    struct Row {
        const char* name;
        Press press;
        const char* object;  // whose file the switch-off writes, or would
        std::vector<const char*> ports;
        // What the switch-off answers while its file cannot be written. The same failed red light
        // save is -1 from the pendant and -102 from the SDK. The wire rows expect 0, so releasing
        // the wire does not depend on a save.
        Json::Value failedSave;
    };
    const Row rows[] = {
        {"set_weld_red_light",
         pendant("set_weld_red_light"),
         WELD_REDLIGHT_STATUS,
         {RED_LIGHT_PORT},
         -1},
        {"sdk set_red_light", sdk("set_red_light"), WELD_REDLIGHT_STATUS, {RED_LIGHT_PORT}, -102},
        {"set_weld_feed_wire", pendant("set_weld_feed_wire"), WELD_SETTING_CONFIG, {FEED_PORT}, 0},
        {"set_weld_retract_wire",
         pendant("set_weld_retract_wire"),
         WELD_SETTING_CONFIG,
         {RETRACT_PORT},
         0},
        {"sdk set_feed_wire", sdk("set_feed_wire"), WELD_SETTING_CONFIG, {FEED_PORT}, 0},
        {"sdk set_retract_wire", sdk("set_retract_wire"), WELD_SETTING_CONFIG, {RETRACT_PORT}, 0},
        {"set_weld_enable",
         [](bool on) {
             // Here "on" does not enable welding, which the loop has already done. It switches on
             // the red light and the wire feed, so that disabling welding has two outputs to
             // switch off.
             if (!on)
                 return returnOf("set_weld_enable", "FALSE");
             EXPECT_EQ(returnOf("set_weld_red_light", true), 0);
             return returnOf("set_weld_feed_wire", true);
         },
         WELD_SETTING_CONFIG,
         {RED_LIGHT_PORT, FEED_PORT},
         false},
    };
    for (Break how : {Break::FileIsFolder, Break::FolderIsFile}) {
        for (const Row& row : rows) {
            // The last row disables welding, so the second kind of break needs the cell connected
            // again, as does the very first row.
            if (!welderConnected())
                connectCell();
            ASSERT_EQ(row.press(true), 0) << row.name;
            for (const char* port : row.ports)
                ASSERT_EQ(output(port), 1.0) << row.name << " " << port;
            // Broken only after the switch-on has succeeded. A red light switch-on saves its
            // status as well and would otherwise fail first, leaving no output to switch off.
            breakFile(how, filePath(row.object));
            EXPECT_EQ(row.press(false), row.failedSave) << row.name;
            for (const char* port : row.ports)
                EXPECT_EQ(output(port), 0.0) << row.name << " " << port;
            EXPECT_FALSE(value<bool>(WELD_REDLIGHT_STATUS)) << row.name;
            // Mended before the next row, because rows share these two files and the next
            // switch-on must be able to save.
            mendFile(how, filePath(row.object));
        }
    }
}

TEST_F(OperationServicesTest, RedLightWithoutWelderStillStoresItsStatus) {
    // No output is wired here, yet the answer is 0 and the status is kept, unlike manual gas,
    // which answers -1 without a welder.
    EXPECT_EQ(returnOf("set_weld_red_light", true), 0);
    EXPECT_TRUE(value<bool>(WELD_REDLIGHT_STATUS));
}

TEST_F(OperationServicesTest, ManualGasOpensForItsTimeOnly) {
    user_log::clear();
    EXPECT_EQ(returnOf("set_weld_manual_gas", Json::Value()), -1);  // no welder connected
    EXPECT_EQ(reportKeys(), std::vector<std::string>{"1002201.Enable"});

    connectCell();
    // Drops the writes made while connecting, so the count of two below covers the manual gas
    // alone.
    board::clearLog();
    EXPECT_EQ(returnOf("set_weld_manual_gas", "ignored"), 0);
    EXPECT_TRUE(waitUntil([] { return output(GAS_PORT) == 0.0; }));
    // Judged from the board's record, not the output's value now: a test thread held up on a
    // loaded machine may look only after the 20 ms have passed.
    std::vector<board::Write> gas;
    for (const auto& w : board::writes())
        if (w.name == GAS_PORT)
            gas.push_back(w);
    // Exactly one opening and one closing: a second opening, or a closing written twice, fails
    // here.
    ASSERT_EQ(gas.size(), 2u);
    EXPECT_EQ(gas[0].value, 1.0);
    EXPECT_EQ(gas[1].value, 0.0);
    // The 20 ms are the manual_gas_time set by connectCell. Only the lower bound is checked, as a
    // busy machine may close the gas later.
    EXPECT_GE(gas[1].time - gas[0].time, std::chrono::milliseconds(20));
}

// A program stop during the manual gas cancels the weld's steps; the gas period still ends,
// and with it the lock on the IO assignment.
TEST_F(OperationServicesTest, TheIoAssignmentIsTakenAgainOnceAManualGasCutByAStopHasEnded) {
    connectCell();
    // Raised from 20 to 150 ms so that the stop below comes while the gas is still open.
    change<LaserWeldSettingConfig>(WELD_SETTING_CONFIG,
                                   [](LaserWeldSettingConfig& s) { s.manual_gas_time = 150; });
    Json::Value moved = value<LaserWeldIOConfig>(WELD_IO_CONFIG).serialize();
    moved["red_light_port"] = "DO_8";
    ASSERT_EQ(returnOf("set_weld_manual_gas", Json::Value()), 0);
    LaserWeldControl::GetInstance()->stopHook_Body();
    // Each poll is a real request. It is refused while the gas holds the lock, and the first one
    // accepted stores the new assignment and ends the wait.
    EXPECT_TRUE(waitUntil([&] { return returnOf("set_weld_io_config", moved) == 0; }));
    EXPECT_EQ(output(GAS_PORT), 0.0);
    EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).red_light_port, "DO_8");
    // A second manual gas is accepted, so the one cut short has left nothing behind that counts as
    // still running.
    EXPECT_EQ(returnOf("set_weld_manual_gas", Json::Value()), 0);
}

TEST_F(OperationServicesTest, MonitorSwitchOnlyLogs) {
    const Snapshot before = snapshot();
    for (bool on : {true, false}) {
        EXPECT_EQ(returnOf("start_laserweld_monitor", on), 0);
        // The captured log keeps growing, so the final 1 or 0 is what tells the two rounds apart.
        EXPECT_TRUE(log.contains(std::string("phybtn_StartMonitor ignored, RTT laser monitor "
                                             "removed, bEnable=") +
                                 (on ? "1" : "0")));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(OperationServicesTest, MissingStatusAnswersItsCodeAndSwitchesNothing) {
    connectCell();
    // Removed after connecting, so the welder is there and only the missing status can cause the
    // -102.
    for (const char* name : {VIRTUAL_WELDING_STATUS, WELD_REDLIGHT_STATUS})
        ASSERT_TRUE(kemra::data::mgr().remove(name));
    board::clearLog();
    EXPECT_EQ(returnOf("set_virtual_welding", true), -102);
    EXPECT_EQ(returnOf("set_weld_red_light", true), -102);
    EXPECT_TRUE(board::writes().empty());
    // A refused switch must not create the file of a status that does not exist.
    EXPECT_EQ(fileText(VIRTUAL_WELDING_STATUS), "<none>");
    EXPECT_EQ(fileText(WELD_REDLIGHT_STATUS), "<none>");
}

// Without its status the light reads as off: releasing it still switches it off.
TEST_F(OperationServicesTest, MissingStatusStillLetsTheRedLightGoOff) {
    connectCell();
    const std::function<Json::Value(bool)> presses[] = {
        [](bool on) { return returnOf("set_weld_red_light", on); },
        [](bool on) { return Json::Value(command("set_red_light", on).result.code()); },
    };
    // Held from before the removal so that the same status can be added back. Without it the
    // second press would get -102 when switching on.
    const auto status = kemra::d(WELD_REDLIGHT_STATUS);
    for (const auto& press : presses) {
        ASSERT_EQ(press(true), 0);
        ASSERT_EQ(output(RED_LIGHT_PORT), 1.0);
        ASSERT_TRUE(kemra::data::mgr().remove(WELD_REDLIGHT_STATUS));
        // The answer reports the missing status, but the output must already be off by then.
        EXPECT_EQ(press(false), -102);
        EXPECT_EQ(output(RED_LIGHT_PORT), 0.0);
        kemra::data::mgr().add(status);
    }
}

// A weld that starts while the IO assignment changes waits for the store: it never switches
// on through an assignment that is replaced under it.
TEST_F(OperationServicesTest, AWeldStartingDuringAnAssignmentChangeComesAfterTheStore) {
    connectCell();
    // A spot weld then starts no chain: only its start is under test.
    ASSERT_EQ(returnOf("set_virtual_welding", true), 0);
    ASSERT_EQ(returnOf("set_weld_param_list_config", wholeSet("LsData1")), "0");
    SetLaserWeldID("LsData1");
    struct Start {
        const char* name;
        std::function<void()> run;
        // Each start gets a port of its own. The rounds go from DO_2 to DO_7 and then to DO_8, so
        // both change the assignment, and a weld that read too early returns the previous port.
        const char* gasPort;
    };
    const Start starts[] = {
        {"path weld", [] { Iface_weldState_Enter(); }, "DO_7"},
        {"spot weld", [] { EXPECT_EQ(Iface_laserOn_StartWithInPlaceWait(0), 0); }, "DO_8"},
    };
    for (const Start& start : starts) {
        Json::Value moved = value<LaserWeldIOConfig>(WELD_IO_CONFIG).serialize();
        moved["gas_protect_port"] = start.gasPort;
        // Declared outside the seam on purpose. The destructor of a future from std::async waits
        // for its thread, so a future local to the seam would wait for the weld while the weld
        // waits for the store.
        std::future<std::string> weld;
        LaserWeldControlTestAccess::onCellChange([&] {
            // The async policy forces a thread of its own. A deferred call would run only in
            // get(), after the store, and the test would pass without any overlap.
            weld = std::async(std::launch::async, [&] {
                start.run();
                // Read straight after the start returns, this is the assignment in force when the
                // weld began.
                return value<LaserWeldIOConfig>(WELD_IO_CONFIG).gas_protect_port;
            });
            // The start waits for the store; one not held back is done well within this.
            weld.wait_for(std::chrono::milliseconds(200));
        });
        EXPECT_EQ(returnOf("set_weld_io_config", moved), 0) << start.name;
        // The seam refers to weld and start of this round, so it is removed before they are gone.
        LaserWeldControlTestAccess::onCellChange(nullptr);
        EXPECT_EQ(weld.get(), start.gasPort) << start.name;
        // The weld state is left before the next round asks for another assignment.
        Iface_weldState_Exit();
    }
}

}  // namespace
}  // namespace laserweld::test
