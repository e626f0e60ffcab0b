// The laser_weld_sdk commands other than lsmovel: registration, inputs, codes, reports.

#include "control/laser_weld_control.h"
#include "json_text.h"
#include "kc/json_file.h"
#include "kemra/plain_data_object.h"
#include "module/laser_weld_interface.h"
#include "sdk/laser_weld_sdk_interface.h"
#include "services_fixture.h"
#include "tarnel_api/io.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace laserweld::test {
namespace {

namespace board = tarnel_api::io::sim;
namespace user_log = tarnel_api::user_log::sim;

// A flat copy of one operator log entry, so a test can write the expected entries as literals.
// Lists of them compare element by element, which makes the order and the number of reports part
// of each expectation.
struct Report {
    int id;
    std::string key;
    std::string arg;
    bool operator==(const Report& o) const { return id == o.id && key == o.key && arg == o.arg; }
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Report. The quotes keep an empty arg visible in a failure message.
void PrintTo(const Report& r, std::ostream* os) {
    *os << r.id << " " << r.key << " '" << r.arg << "'";
}

class SdkCommandsTest : public ServicesTest {
  protected:
    // Without an input the command gets a JSON null. A bool or a C string converts to a JSON value
    // as it stands, so JSON written as text has to go through parseJson first; otherwise the
    // command receives one string.
    static int code(const std::string& name, const Json::Value& input = Json::Value()) {
        return command(name, input).result.code();
    }
    // Returns what the simulated log holds now, so a test that checks a single step calls
    // user_log::clear() just before it.
    static std::vector<Report> reports() {
        std::vector<Report> out;
        for (const auto& r : user_log::reports())
            out.push_back({r.id, r.key, r.arg});
        return out;
    }
    // The JSON a query command answers.
    static Json::Value dataOf(const kx::sdk::sim::Call& call) {
        // The cast gives null when the answer carries no data or data of another type. The
        // placeholder text then fails the comparison in the test instead of a null pointer being
        // read.
        auto data = std::dynamic_pointer_cast<kemra::TDataObject<Json::Value>>(call.result.data());
        return data ? data->get() : Json::Value("<no data>");
    }
    // Stores LsData1 and LsData2 through the command itself. LsData9, which the tests below use as
    // the unknown set, must stay out of here. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    static void addRecipes() {
        Json::Value sets;
        sets["LsData1"] = sparseSet(parseJson(R"({"LsDataID": "LsData1", "welding_speed": 20})"));
        sets["LsData2"] = sparseSet(parseJson(R"({"LsDataID": "LsData2"})"));
        ASSERT_EQ(code("set_process_param", sets), 0);
    }
    // Writes the switch straight into the configuration object, because set_setting keeps the
    // stored laser_main_enable whatever its payload says.
    static void setWelding(bool on) {
        change<LaserWeldSettingConfig>(
            WELD_SETTING_CONFIG, [on](LaserWeldSettingConfig& s) { s.laser_main_enable = on; });
    }
    static std::string step() { return LaserWeldControl::GetInstance()->step_Name(); }
};

TEST_F(SdkCommandsTest, RegistersTheFourteenCommandsInOrder) {
    std::vector<std::string> expected;
    for (const char* name : {"set_process_param", "set_setting", "get_status",
                             "set_virtual_welding", "get_virtual_welding", "set_red_light",
                             "set_feed_wire", "set_retract_wire", "set_manual_gas", "laser_on",
                             "laser_off", "ls_para_match", "ls_para_match_off", "lsmovel"}) {
        expected.push_back(std::string("laser_weld_sdk.") + name);
    }
    // Comparing the whole list catches a missing, an additional and a reordered command alike.
    EXPECT_EQ(kx::sdk::sim::commands(), expected);
    EXPECT_TRUE(log.contains("LaserWeldSdkModule init"));
    EXPECT_TRUE(log.contains("LaserWeldSdkModule idle — register SDK commands"));
    EXPECT_TRUE(
        log.contains("laser_weld_sdk commands registered (set_*/get_status/laser_on/"
                     "laser_off/ls_para_match*/lsmovel via MotionCmdAPI)"));

    // The list is emptied first, so that finding it empty afterwards shows that the call with a
    // null module registered nothing.
    kx::sdk::sim::clear();
    sdk::RegisterCommands(nullptr);
    EXPECT_TRUE(kx::sdk::sim::commands().empty());
    EXPECT_TRUE(log.contains("laser_weld_sdk RegisterCommands: module is null", g3::ERROR.value));
}

// The rows fix the order of reading: "enable" decides when it is present, then the legacy key if
// the caller names one, and a bare true or false counts as the flag itself. Input with none of
// these reads as off. A member that is present but cannot be read as a switch makes the call fail.
TEST_F(SdkCommandsTest, EnableFlagRules) {
    struct Case {
        const char* input;
        const char* legacy;
        bool readable;
        bool on;
    };
    // A number is treated differently by place: {"enable": 1} switches on, while a bare 1 is no
    // flag and reads as off.
    const Case cases[] = {
        {R"({"enable": true})", "set_weld_red_light", true, true},
        {R"({"set_weld_red_light": true})", "set_weld_red_light", true, true},
        {R"({"set_weld_red_light": true})", nullptr, true, false},
        {R"({"enable": false, "set_weld_red_light": true})", "set_weld_red_light", true, false},
        {"true", "set_weld_red_light", true, true},
        {"false", nullptr, true, false},
        {"{}", "set_weld_red_light", true, false},
        {"null", nullptr, true, false},
        {"1", nullptr, true, false},
        {R"({"enable": 1})", nullptr, true, true},
        {R"({"enable": "yes"})", nullptr, false, false},
        {R"({"set_weld_red_light": [true]})", "set_weld_red_light", false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that reports success without
        // writing the flag fails the check below.
        bool on = !c.on;
        const Json::Value input = parseJson(c.input);
        EXPECT_EQ(sdk::readEnableFlag(kemra::JsonRef(input), c.legacy, &on), c.readable) << c.input;
        // For unreadable input the flag's value is left unchecked, so callers should use it only
        // after a true return.
        if (c.readable) {
            EXPECT_EQ(on, c.on) << c.input;
        }
    }
}

TEST_F(SdkCommandsTest, ProcessParamsBareOrWrappedHaveTheSameEffect) {
    Json::Value sets = wholeSet("LsData4", parseJson(R"({"welding_speed": 9})"));
    // An empty set is accepted with code 0 but not stored: the size check further down finds one
    // set, LsData4, although two were sent.
    sets["LsData40"] = Json::objectValue;
    EXPECT_EQ(code("set_process_param", sets), 0);
    const Json::Value bare = value<LaserWeldParameters>(WELD_PARAM_CONFIG).serialize();
    restart();
    Json::Value wrapped;
    wrapped["set_weld_param_list_config"] = sets;
    EXPECT_EQ(code("set_process_param", wrapped), 0);
    EXPECT_EQ(value<LaserWeldParameters>(WELD_PARAM_CONFIG).serialize(), bare);
    // The file has to match the object in memory, so the command is shown to save as well as to
    // apply.
    EXPECT_EQ(kc::readJson(filePath(WELD_PARAM_CONFIG)), bare);
    EXPECT_EQ(value<LaserWeldParameters>(WELD_PARAM_CONFIG).ls_data.size(), 1u);
    EXPECT_TRUE(log.contains("laser_weld_sdk.set_process_param receive:{\"set_weld_param_list"));

    // One unreadable set refuses the whole payload. LsData4 is valid here, yet its speed stays 9
    // and does not become 1, because nothing is applied before everything has been read.
    const Snapshot before = snapshot();
    EXPECT_EQ(code("set_process_param", parseJson(R"({"LsData4": {"welding_speed": 1},
                                                       "LsData5": {"welding_speed": "x"}})")),
              -101);
    EXPECT_EQ(snapshot(), before);
}

// A client may name only some members of a set; the others read as 0, so a set that leaves
// out a member whose range has no 0 would be stored out of range and is refused.
TEST_F(SdkCommandsTest, ProcessParamsMayNameSomeMembersOfASet) {
    const Snapshot before = snapshot();
    EXPECT_EQ(code("set_process_param", parseJson(R"({"LsData3": {"welding_speed": 5}})")), -101);
    EXPECT_EQ(snapshot(), before);
    Json::Value partial;
    // sparseSet fills in what a bare {"welding_speed": 5} lacks, which is why the same speed is
    // refused above and accepted here.
    partial["LsData3"] = sparseSet(parseJson(R"({"welding_speed": 5})"));
    EXPECT_EQ(code("set_process_param", partial), 0);
    const LsParam stored =
        value<LaserWeldParameters>(WELD_PARAM_CONFIG).ls_data.at("LsData3").params;
    // The named member keeps its 5, and the two left-out members checked below are stored as 0.
    EXPECT_EQ(stored.welding_speed, 5);
    EXPECT_EQ(stored.laser_power_weld, 0);
    EXPECT_EQ(stored.delay_time_end, 0);
}

// A client can change the laser power but cannot switch welding on through the settings:
// laser_main_enable is sent as true, the stored value stays false and no welder gets connected.
// The wrapped payload leaves the switch at the helper's value and must still end in the same
// configuration.
TEST_F(SdkCommandsTest, SettingsBareOrWrappedKeepingTheMainSwitch) {
    EXPECT_EQ(code("set_setting",
                   wholeSettings(parseJson(R"({"laser_power": 2222, "laser_main_enable": true})"))),
              0);
    const Json::Value bare = value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize();
    EXPECT_FALSE(bare["laser_main_enable"].asBool());
    EXPECT_EQ(bare["laser_power"], 2222);
    EXPECT_FALSE(welderConnected());
    Json::Value wrapped;
    wrapped["set_weld_setting_config"] = wholeSettings(parseJson(R"({"laser_power": 2222})"));
    EXPECT_EQ(code("set_setting", wrapped), 0);
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize(), bare);
    EXPECT_EQ(kc::readJson(filePath(WELD_SETTING_CONFIG)), bare);

    const Snapshot before = snapshot();
    EXPECT_EQ(code("set_setting", wholeSettings(parseJson(R"({"feeder_enable": true,
                                                              "wire_feeder_comm_type": 1})"))),
              -101);
    // Settings have to come whole. One member alone is refused, unlike a parameter set, which may
    // leave out members that can be 0.
    EXPECT_EQ(code("set_setting", parseJson(R"({"laser_power": 2222})")), -101);
    EXPECT_EQ(snapshot(), before);
    // Two refusals but one report: the unsupported feeder type is told to the operator, while the
    // incomplete payload is answered by its code alone.
    EXPECT_EQ(reports(), (std::vector<Report>{{1002302, "1002302.Unsupported.CommType.1", ""}}));
}

TEST_F(SdkCommandsTest, StatusReportsStateSwitchesAndMonitorValues) {
    change<LaserWeldMonitorData>(WELD_MONITOR_DATA, [](LaserWeldMonitorData& m) {
        // The first three values are answered as integers, cut towards zero and limited to the int
        // range: 1234.9 becomes 1234, -2.7 becomes -2 and 1e12 becomes 2147483647. The two speeds
        // keep their fractions.
        m.laser_power = 1234.9;
        m.laser_frequency = -2.7;
        m.laser_dutycycle = 1e12;
        m.laser_wirespeed = 3.25;
        m.laser_weldspeed = 0.5;
    });
    ASSERT_EQ(returnOf("set_weld_red_light", true), 0);
    tarnel_api::tl_task::sim::setTaskRunning(true);

    const kx::sdk::sim::Call call = command("get_status", Json::Value());
    EXPECT_EQ(call.result.code(), 0);
    EXPECT_TRUE(call.result.ok());
    EXPECT_EQ(call.result.data()->name(), "");
    EXPECT_EQ(dataOf(call), parseJson(R"({"state": "welding", "laser_on": true,
        "virtual_welding": false, "red_light": true, "laser_power": 1234, "frequency": -2,
        "duty_cycle": 2147483647, "wire_speed": 3.25, "weld_speed": 0.5})"));

    tarnel_api::tl_task::sim::setTaskRunning(false);
    // Without monitor data the five measured members are left out of the answer, not sent as 0, so
    // a client must expect them to be absent. The red light has no such gap: without its status
    // object it reads as false.
    kemra::data::mgr().remove(WELD_MONITOR_DATA);
    kemra::data::mgr().remove(WELD_REDLIGHT_STATUS);
    EXPECT_EQ(dataOf(command("get_status", Json::Value())),
              parseJson(R"({"state": "idle", "laser_on": false, "virtual_welding": false,
                            "red_light": false})"));
}

TEST_F(SdkCommandsTest, VirtualWeldingIsSwitchedAndRead) {
    // Uses the legacy key, which for this command is its own name. The switch below is checked in
    // the object, in the file and through the query command.
    EXPECT_EQ(code("set_virtual_welding", parseJson(R"({"set_virtual_welding": true})")), 0);
    EXPECT_TRUE(value<bool>(VIRTUAL_WELDING_STATUS));
    EXPECT_EQ(kc::readJson(filePath(VIRTUAL_WELDING_STATUS)), Json::Value(true));
    const kx::sdk::sim::Call get = command("get_virtual_welding", Json::Value());
    EXPECT_EQ(get.result.code(), 0);
    EXPECT_EQ(dataOf(get), parseJson(R"({"virtual_welding": true})"));
    // A null input reads as off, so calling this command without arguments ends virtual welding.
    EXPECT_EQ(code("set_virtual_welding", Json::Value()), 0);
    EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS));
}

// The seam resumed after a pause or a step must weld as it began.
TEST_F(SdkCommandsTest, VirtualWeldingStaysWhileTheProgramIsPausedOrStepped) {
    for (const auto state : {tarnel_api::states::RS_PAUSED, tarnel_api::states::RS_STEP}) {
        // The task flag is not set in this test, so the refusal has to come from the running state
        // alone.
        tarnel_api::states::sim::setRunningState(state);
        // Cleared in each pass, because the check below expects exactly one report per state.
        user_log::clear();
        EXPECT_EQ(code("set_virtual_welding", true), -201) << state;
        EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS)) << state;
        EXPECT_EQ(reports(), (std::vector<Report>{{1000002, "1000002.phtybtn.SetVirtualWeld", ""}}))
            << state;
    }
}

// Every call here asks for a start, the case in which a running program has precedence. Each
// refusal answers -201 and leaves one report with the key of its own button, listed in call order.
TEST_F(SdkCommandsTest, WhileTheProgramRunsManualStartsAreRefused) {
    switchWeldingOn();
    const Snapshot before = snapshot();
    // Drops the writes made while welding was switched on, so the empty list at the end speaks for
    // the refused commands only.
    board::clearLog();
    tarnel_api::tl_task::sim::setTaskRunning(true);
    EXPECT_EQ(code("set_virtual_welding", true), -201);
    EXPECT_EQ(code("set_red_light", true), -201);
    EXPECT_EQ(code("set_feed_wire", true), -201);
    EXPECT_EQ(code("set_retract_wire", parseJson(R"({"enable": true})")), -201);
    EXPECT_EQ(code("set_manual_gas"), -201);
    EXPECT_EQ(reports(), (std::vector<Report>{{1000002, "1000002.phtybtn.SetVirtualWeld", ""},
                                              {1000002, "1000002.phtybtn.RedLight", ""},
                                              {1000002, "1000002.phtybtn.FeedWire", ""},
                                              {1000002, "1000002.phtybtn.RetractWire", ""},
                                              {1000002, "1000002.phtybtn.StartGas", ""}}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(board::writes().empty());
}

// A feed or retract started before the program must stay stoppable while it runs.
TEST_F(SdkCommandsTest, ReleasingTheWireIsNeverRefused) {
    switchManualCellOn();
    for (const auto& [name, port] : {std::pair<const char*, const char*>{"set_feed_wire", "DO_5"},
                                     {"set_retract_wire", "DO_6"}}) {
        // The pass before left the task running, and a start would then be refused with -201, so
        // the task is stopped before the wire is started again.
        tarnel_api::tl_task::sim::setTaskRunning(false);
        ASSERT_EQ(code(name, true), 0) << name;
        EXPECT_EQ(board::value(board::Kind::DO, port), 1.0) << name;
        tarnel_api::tl_task::sim::setTaskRunning(true);
        user_log::clear();
        // The release is accepted while the task runs and the output falls to 0. No report may
        // appear, since nothing was refused.
        EXPECT_EQ(code(name, parseJson(R"({"enable": false})")), 0) << name;
        EXPECT_EQ(board::value(board::Kind::DO, port), 0.0) << name;
        EXPECT_TRUE(reports().empty()) << name;
    }
}

// No program runs here, so the calls get past the -201 check and fail because the equipment is not
// there. That answers -1, and the operator still gets a report for each call.
TEST_F(SdkCommandsTest, ManualActionsTheControlCoreCannotDoAnswerMinusOne) {
    EXPECT_EQ(code("set_feed_wire", true), -1);  // no wire feeder
    EXPECT_EQ(code("set_retract_wire", true), -1);
    EXPECT_EQ(code("set_manual_gas", "input is not read"), -1);  // no welder
    EXPECT_EQ(reports(), (std::vector<Report>{{1002301, "1002301.Enable", "IO"},
                                              {1002301, "1002301.Enable", "IO"},
                                              {1002201, "1002201.Enable", ""}}));
}

TEST_F(SdkCommandsTest, RedLightEnableWinsAndMissingStatusChangesNothing) {
    change<LaserWeldIOConfig>(WELD_IO_CONFIG, [](LaserWeldIOConfig& io) {
        io.red_light_enabled = true;
        io.red_light_port = "DO_3";
    });
    switchWeldingOn();
    EXPECT_EQ(code("set_red_light", parseJson(R"({"set_weld_red_light": true})")), 0);
    EXPECT_EQ(board::value(board::Kind::DO, "DO_3"), 1.0);
    // Both keys are present and disagree. "enable": false decides, so the output set to 1 by the
    // legacy key above goes back to 0, and the status object and its file follow.
    EXPECT_EQ(code("set_red_light", parseJson(R"({"enable": false, "set_weld_red_light": true})")),
              0);
    EXPECT_EQ(board::value(board::Kind::DO, "DO_3"), 0.0);
    EXPECT_FALSE(value<bool>(WELD_REDLIGHT_STATUS));
    EXPECT_EQ(kc::readJson(filePath(WELD_REDLIGHT_STATUS)), Json::Value(false));

    // With the status objects gone both commands answer -102. The empty write list shows that the
    // object is looked up before an output is touched, so the lamp cannot change without its
    // status being recorded.
    kemra::data::mgr().remove(WELD_REDLIGHT_STATUS);
    kemra::data::mgr().remove(VIRTUAL_WELDING_STATUS);
    board::clearLog();
    EXPECT_EQ(code("set_red_light", true), -102);
    EXPECT_EQ(code("set_virtual_welding", true), -102);
    EXPECT_TRUE(board::writes().empty());
}

TEST_F(SdkCommandsTest, MissingConfigurationObjectsAnswerMinusOneOhTwo) {
    for (const auto& [name, object] :
         {std::pair<const char*, const char*>{"set_process_param", WELD_PARAM_CONFIG},
          {"set_setting", WELD_SETTING_CONFIG}}) {
        // Holds on to the object while it is out of the manager, so that the same one can be put
        // back before the next pass.
        auto kept = kemra::d(object);
        kemra::data::mgr().remove(object);
        EXPECT_EQ(code(name, parseJson("{}")), -102) << name;
        kemra::data::mgr().add(kept);
        // No file may appear either: a command that has no object to change must not save one.
        EXPECT_EQ(fileText(object), "<none>") << name;
    }
}

// ---- laser on and off ----

TEST_F(SdkCommandsTest, LaserOnChecksInTheInstructionsOrder) {
    // Both sets are needed below: LsData2 is started by name, and LsData1 is what laser_on takes
    // when no name is given.
    addRecipes();
    struct Case {
        const char* what;
        const char* input;
        bool stepping;
        bool virtualWelding;
        bool mainSwitch;
        int code;
        std::vector<Report> reports;
    };
    // Rows with several faults show which check comes first. "stepped" also has an unknown set and
    // the main switch off, yet answers only for the program state. "virtual" answers 0 with the
    // main switch off, so virtual welding is decided before that switch. Arguments that cannot be
    // read answer -101 without a report.
    const std::vector<Case> cases = {
        {"stepped",
         R"({"process_name": "LsData9"})",
         true,
         false,
         false,
         -201,
         {{1000002, "1000002.sdk.LaserOn", ""}}},
        {"unknown set",
         R"({"process_name": "LsData9"})",
         false,
         false,
         true,
         -103,
         {{1004108, "1004108.LaserCheck7", "LsData9"}}},
        {"virtual", "{}", false, true, false, 0, {}},
        {"switched off",
         "{}",
         false,
         false,
         false,
         -201,
         {{1004102, "1004102.FuncNotEnable", "LaserOn"}}},
        {"wait too long",
         R"({"in_place_wait_ms": 5001})",
         false,
         false,
         true,
         -103,
         {{1004118, "1004118.ArgError.LaserOnWait", "5001"}}},
        {"wait unreadable", R"({"in_place_wait_ms": "long"})", false, false, true, -101, {}},
        {"name unreadable", R"({"process_name": {"a": 1}})", false, false, true, -101, {}},
    };
    for (const Case& c : cases) {
        // Each case sets the program state, virtual welding and the main switch anew, so the rows
        // do not depend on one another.
        tarnel_api::states::sim::setRunningState(c.stepping ? tarnel_api::states::RS_STEP
                                                            : tarnel_api::states::RS_STOPPED);
        change<bool>(VIRTUAL_WELDING_STATUS, [&c](bool& v) { v = c.virtualWelding; });
        setWelding(c.mainSwitch);
        user_log::clear();
        EXPECT_EQ(code("laser_on", parseJson(c.input)), c.code) << c.what;
        EXPECT_EQ(reports(), c.reports) << c.what;
        // Holds for the accepted virtual case as well: it answers 0 but starts no weld chain.
        EXPECT_EQ(step(), "LASER_OVER") << c.what;
    }
    // An accepted start makes its set current, in virtual welding too.
    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STOPPED);
    change<bool>(VIRTUAL_WELDING_STATUS, [](bool& v) { v = true; });
    EXPECT_EQ(code("laser_on", parseJson(R"({"process_name": "LsData2"})")), 0);
    EXPECT_EQ(Iface_getLaserDataID(), "LsData2");
    // Without a name the default LsData1 becomes current and replaces LsData2, so the set of the
    // previous call is not remembered.
    EXPECT_EQ(code("laser_on", Json::Value()), 0);
    EXPECT_EQ(Iface_getLaserDataID(), "LsData1");
}

// Whatever refuses laser_on leaves the set the program or the client made current.
TEST_F(SdkCommandsTest, RefusedLaserOnLeavesTheCurrentSetAlone) {
    addRecipes();
    // LsData2 differs both from the names requested below and from the default LsData1, so any
    // change of the current set would show.
    SetLaserWeldID("LsData2");
    struct Case {
        const char* what;
        const char* input;
        bool mainSwitch;
        int code;
    };
    // The last case names a known set and fails only on its wait of 5001, so the set may be made
    // current only after all arguments have been checked.
    for (const Case& c :
         {Case{"unknown set", R"({"process_name": "LsData9"})", true, -103},
          Case{"switched off", R"({"process_name": "LsData1"})", false, -201},
          Case{"wait too long", R"({"process_name": "LsData1", "in_place_wait_ms": 5001})", true,
               -103}}) {
        setWelding(c.mainSwitch);
        EXPECT_EQ(code("laser_on", parseJson(c.input)), c.code) << c.what;
        EXPECT_EQ(Iface_getLaserDataID(), "LsData2") << c.what;
        EXPECT_EQ(step(), "LASER_OVER") << c.what;
    }
}

// While the program is under way (running, paused or stepped) its weld, set and matching are
// its own: what would start or change a weld is refused and changes nothing.
TEST_F(SdkCommandsTest, WhileTheProgramIsUnderWayWeldCommandsAreRefused) {
    addRecipes();
    switchQuickWeldsOn();
    // Gives the program a current set, a power table and active matching, each with a value that
    // the refused commands would change if they got through.
    SetLaserWeldID("LsData2");
    setPowerDataID("PowerData1");
    // The program's own matching: an outside client neither switches nor ends it.
    Iface_lsParamMatch_On();
    struct State {
        const char* what;
        bool taskRunning;
        tarnel_api::states::RunningStateAPI state;
    };
    // Only the first case sets the task flag. Paused and stepped have no running task, so a check
    // of that flag alone would let a client weld into a halted program.
    for (const State& p : {State{"running", true, tarnel_api::states::RS_RUNNING},
                           State{"paused", false, tarnel_api::states::RS_PAUSED},
                           State{"stepped", false, tarnel_api::states::RS_STEP}}) {
        tarnel_api::tl_task::sim::setTaskRunning(p.taskRunning);
        tarnel_api::states::sim::setRunningState(p.state);
        board::clearLog();
        user_log::clear();
        EXPECT_EQ(code("laser_on", parseJson(R"({"process_name": "LsData1"})")), -201) << p.what;
        EXPECT_EQ(code("laser_on", parseJson(R"({"in_place_wait_ms": 1000})")), -201) << p.what;
        EXPECT_EQ(code("ls_para_match", parseJson(R"({"process_name": "LsData1"})")), -201)
            << p.what;
        EXPECT_EQ(code("ls_para_match_off", Json::Value()), -201) << p.what;
        EXPECT_EQ(code("lsmovel", parseJson(R"({"process_name": "LsData1", "trans": [0, 0, 0],
                                                 "traj": {"speed": 0.02}})")),
                  -201)
            << p.what;
        // Five calls give five reports in call order. Switching matching on and off share one key.
        EXPECT_EQ(reports(), (std::vector<Report>{{1000002, "1000002.sdk.LaserOn", ""},
                                                  {1000002, "1000002.sdk.LaserOn", ""},
                                                  {1000002, "1000002.sdk.LsParaMatch", ""},
                                                  {1000002, "1000002.sdk.LsParaMatch", ""},
                                                  {1000002, "1000002.sdk.LsMoveL", ""}}))
            << p.what;
        EXPECT_EQ(Iface_getLaserDataID(), "LsData2") << p.what;
        EXPECT_EQ(Iface_powerMatch_GetDataID(), "PowerData1") << p.what;
        EXPECT_TRUE(Iface_lsParamMatch_IsOn()) << p.what;
        EXPECT_FALSE(Iface_weldState_IsWelding()) << p.what;
        EXPECT_TRUE(tarnel_api::motion_cmd::sim::sent().empty()) << p.what;
        EXPECT_TRUE(board::writes().empty()) << p.what;
    }
}

// A second chain would switch the running one's outputs off in the middle of its weld.
TEST_F(SdkCommandsTest, LaserOnIsRefusedWhileAWeldChainIsActive) {
    addRecipes();
    switchQuickWeldsOn();
    // Covers both kinds of weld: a spot weld held for 3000 ms and a path weld that stays on until
    // laser_off.
    for (const char* first : {R"({"in_place_wait_ms": 3000})", "{}"}) {
        ASSERT_EQ(code("laser_on", parseJson(first)), 0) << first;
        // laser_on returns before the outputs have switched. Waiting for DO_1 makes sure the first
        // chain is at work when the second start is tried.
        ASSERT_TRUE(waitUntil([] { return board::value(board::Kind::DO, "DO_1") == 1.0; }))
            << first;
        user_log::clear();
        EXPECT_EQ(code("laser_on", Json::Value()), -201) << first;
        EXPECT_EQ(code("laser_on", parseJson(R"({"in_place_wait_ms": 0})")), -201) << first;
        EXPECT_EQ(reports(), (std::vector<Report>{{1000002, "1000002.sdk.LaserOn", ""},
                                                  {1000002, "1000002.sdk.LaserOn", ""}}))
            << first;
        EXPECT_EQ(board::value(board::Kind::DO, "DO_1"), 1.0) << first;
        EXPECT_EQ(board::value(board::Kind::DO, "DO_2"), 1.0) << first;
        ASSERT_EQ(code("laser_off"), 0) << first;
        // The chain has to be finished completely before the next pass, or its laser_on would be
        // refused like the ones above.
        ASSERT_TRUE(waitUntil([] {
            return step() == "LASER_OVER" && !Iface_weld_IsActive() &&
                   board::value(board::Kind::DO, "DO_2") == 0.0;
        })) << first;
    }
    // Once the weld has ended a new one starts.
    EXPECT_EQ(code("laser_on", parseJson(R"({"in_place_wait_ms": 0})")), 0);
    // Ended here, not after the machines are gone, where its switch-off would fail as an error
    // stop that outlives the test.
    EXPECT_TRUE(waitUntil([] { return step() == "LASER_OVER" && !Iface_weld_IsActive(); }))
        << step();
}

// Takes laser_off through four situations without a weld: program stepped, program stopped with
// welding switched off, set unknown, and virtual welding. They differ in the code, in the report
// and in whether matching is ended.
TEST_F(SdkCommandsTest, LaserOffLeavesTheProgramsStateAlone) {
    addRecipes();
    ASSERT_EQ(code("ls_para_match_off"), 0);
    setPowerDataID("PowerData1");
    Iface_lsParamMatch_On();
    // A program being stepped switches nothing; its weld state and matching stay its own.
    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STEP);
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(Iface_lsParamMatch_IsOn());
    EXPECT_EQ(Iface_powerMatch_GetDataID(), "PowerData1");
    EXPECT_TRUE(reports().empty());

    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STOPPED);
    // The refusal is not free of effect: with the program stopped, matching is ended and the table
    // name cleared even though the answer is -201.
    EXPECT_EQ(code("laser_off"), -201);
    EXPECT_FALSE(Iface_lsParamMatch_IsOn());
    EXPECT_EQ(Iface_powerMatch_GetDataID(), "");
    EXPECT_EQ(reports(), (std::vector<Report>{{1004102, "1004102.FuncNotEnable", "LaserOff"}}));

    setWelding(true);
    // An unknown set with no weld under way is no failure. The command answers 0 and leaves only a
    // warning in the log.
    SetLaserWeldID("LsData9");
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(
        log.contains("laser_weld_sdk.laser_off CheckLaserWeldID miss, skip", g3::WARN.value));

    change<bool>(VIRTUAL_WELDING_STATUS, [](bool& v) { v = true; });
    user_log::clear();
    // Virtual welding outranks the main switch here as it does for laser_on: the switch is off,
    // yet the answer is 0 and nothing is reported.
    setWelding(false);
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(reports().empty());
}

// Without its set the weld cannot ramp down; it is cut at once rather than left on.
TEST_F(SdkCommandsTest, LaserOffWithoutAKnownSetStillSwitchesTheWeldOff) {
    addRecipes();
    switchQuickWeldsOn();
    ASSERT_EQ(code("laser_on", Json::Value()), 0);
    ASSERT_TRUE(waitUntil([] { return step() == "LASER_WELDING"; })) << step();
    // Made current only after the weld has begun, since laser_on would refuse an unknown set.
    // laser_off then finds no stored values to end the weld with.
    SetLaserWeldID("LsData9");
    user_log::clear();
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(waitUntil([] {
        return board::value(board::Kind::DO, "DO_1") == 0.0 &&
               board::value(board::Kind::DO, "DO_2") == 0.0 && step() == "LASER_OVER";
    })) << step();
    const std::vector<Report> got = reports();
    ASSERT_FALSE(got.empty());
    // Only the first report is pinned, so further reports from cutting the weld do not fail the
    // test.
    EXPECT_EQ(got.front(), (Report{1004108, "1004108.LaserCheck7", "LsData9"}));
}

// A spot weld ends with the set it started with, whatever was made current meanwhile.
TEST_F(SdkCommandsTest, SpotWeldEndsWithItsOwnSet) {
    addRecipes();
    switchQuickWeldsOn();
    ASSERT_EQ(code("laser_on", parseJson(R"({"in_place_wait_ms": 300})")), 0);
    ASSERT_TRUE(waitUntil([] { return board::value(board::Kind::DO, "DO_1") == 1.0; }));
    // No laser_off follows; the 300 ms wait ends the weld. A chain that looked up the current set
    // only at its end would find the unknown LsData9 instead of the LsData1 it started with.
    SetLaserWeldID("LsData9");
    EXPECT_TRUE(waitUntil([] {
        return switchedOnThenOff("DO_1") && switchedOnThenOff("DO_2") && !Iface_weld_IsActive();
    })) << step();
}

// The program's weld cut by a client is an error stop: the operator is told, the program
// pauses, and its weld state stays for the restart to weld the rest of the seam.
TEST_F(SdkCommandsTest, LaserOffDuringTheProgramsWeldStopsItWithAnError) {
    addRecipes();
    switchQuickWeldsOn();
    // The weld starts while no program runs, because laser_on is refused otherwise. Setting the
    // task and the running state afterwards makes it count as the program's weld.
    ASSERT_EQ(code("laser_on", Json::Value()), 0);
    ASSERT_TRUE(waitUntil([] { return step() == "LASER_WELDING"; })) << step();
    tarnel_api::tl_task::sim::setTaskRunning(true);
    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_RUNNING);
    user_log::clear();
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(waitUntil([] {
        return board::value(board::Kind::DO, "DO_1") == 0.0 &&
               board::value(board::Kind::DO, "DO_2") == 0.0;
    }));
    // The pause is requested outside the laser_off call, so the test waits up to five seconds for
    // it instead of checking at once.
    EXPECT_TRUE(tarnel_api::tl_task::sim::waitForCalls(
        tarnel_api::tl_task::sim::Op::PauseRunAndWaitIdle, 1, std::chrono::seconds(5)));
    const std::vector<Report> got = reports();
    // The first two reports are fixed in order: the cause, a client's laser_off, and then the stop
    // that follows. Later ones are allowed.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], (Report{1000001, "1000001.SdkLaserOff", "Phase:LASER_WELDING"}));
    EXPECT_EQ(got[1], (Report{1000001, "1000001.StopWithError", "Phase:LASER_WELDING"}));
    EXPECT_TRUE(Iface_weldState_IsWelding());

    // Without a weld it changes nothing of the program's.
    ASSERT_TRUE(waitUntil([] { return step() == "LASER_OVER"; })) << step();
    // The error stop leaves the weld state set, as checked above, so it has to be ended by hand to
    // get a program without a weld.
    Iface_weldState_Exit();
    setPowerDataID("PowerData1");
    Iface_lsParamMatch_On();
    user_log::clear();
    // With the program running, matching stays on. The same command with the program stopped would
    // end it.
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(Iface_lsParamMatch_IsOn());
    EXPECT_TRUE(reports().empty());
}

// An in-place weld of the shortest kind, from laser_on to the end of its chain.
TEST_F(SdkCommandsTest, LaserOnInPlaceRunsItsChain) {
    addRecipes();
    switchQuickWeldsOn();
    board::clearLog();
    EXPECT_EQ(code("laser_on", parseJson(R"({"in_place_wait_ms": 0})")), 0);
    // The step is LASER_OVER before the weld as well as after it, so that condition alone would
    // pass at once. Asking for both outputs to have gone on and off proves that the chain ran.
    EXPECT_TRUE(waitUntil(
        [] {
            return switchedOnThenOff("DO_1") && switchedOnThenOff("DO_2") && step() == "LASER_OVER";
        },
        std::chrono::seconds(10)));
}

// A path weld: laser_on leaves the laser on until laser_off ends the chain.
TEST_F(SdkCommandsTest, LaserOnAndOffOfAPathWeld) {
    addRecipes();
    switchQuickWeldsOn();
    board::clearLog();
    EXPECT_EQ(code("laser_on", parseJson(R"({"process_name": "LsData2"})")), 0);
    EXPECT_TRUE(waitUntil([] { return step() == "LASER_WELDING"; })) << step();
    // The output is checked while the step is LASER_WELDING and before laser_off is sent, which
    // shows that a start without a wait does not end by itself straight away.
    EXPECT_EQ(board::value(board::Kind::DO, "DO_1"), 1.0);
    EXPECT_EQ(code("laser_off"), 0);
    EXPECT_TRUE(waitUntil([] {
        return switchedOnThenOff("DO_1") && switchedOnThenOff("DO_2") && step() == "LASER_OVER";
    })) << step();
}

// ---- speed matching ----

TEST_F(SdkCommandsTest, SpeedMatchingNeedsAKnownTable) {
    // No name is given, so LsData1 is looked up, and this test has stored no sets. The refusal
    // must leave matching off and the table name empty.
    EXPECT_EQ(code("ls_para_match"), -103);
    EXPECT_EQ(reports(), (std::vector<Report>{{1004108, "1004108.LaserCheck7", "LsData1"}}));
    EXPECT_EQ(Iface_powerMatch_GetDataID(), "");
    EXPECT_FALSE(Iface_lsParamMatch_IsOn());

    // Stores a match table under PowerData3, so the next call finds the name that it asks for.
    ASSERT_EQ(returnOf("set_weld_param_match_config",
                       wholePayload("set_weld_param_match_config",
                                    parseJson(R"({"PowerData3": {"power_data": [[1, 2, 30, 4],
                                        [2, 2, 30, 4], [3, 2, 30, 4], [4, 2, 30, 4]]}})"))),
              0);
    EXPECT_EQ(code("ls_para_match", parseJson(R"({"process_name": "PowerData3"})")), 0);
    EXPECT_TRUE(Iface_lsParamMatch_IsOn());
    // The input of the off command is not read, so a plain text is accepted. Besides ending
    // matching, the command clears the table name.
    EXPECT_EQ(code("ls_para_match_off", "ignored"), 0);
    EXPECT_FALSE(Iface_lsParamMatch_IsOn());
    EXPECT_EQ(Iface_powerMatch_GetDataID(), "");
    EXPECT_TRUE(log.contains("laser_weld_sdk.ls_para_match_off"));
}

}  // namespace
}  // namespace laserweld::test
