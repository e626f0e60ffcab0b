// The configuration services: what each stores, its codes, the register checks of the IO
// assignment, the main switch and the curve fit.

#include <chrono>
#include <cmath>

#include "json_text.h"
#include "kc/file_text.h"
#include "kc/json_file.h"
#include "services_fixture.h"
#include "tarnel_api/io.h"
#include "tarnel_api/service.h"
#include "tarnel_api/user_log.h"

namespace laserweld::test {
namespace {

namespace board = tarnel_api::io::sim;
namespace user_log = tarnel_api::user_log::sim;

// Whether `text` is a string anywhere in `value`.
bool holdsText(const Json::Value& value, const std::string& text) {
    // A string is a leaf and is compared whole, so a string that merely contains `text` does not
    // count. For an object the loop walks the member values, not their names, so a name stored as
    // a key is not found. Numbers, booleans and null have no members and fall through to false.
    if (value.isString())
        return value.asString() == text;
    for (const Json::Value& member : value) {
        if (holdsText(member, text))
            return true;
    }
    return false;
}

// Adds two static helpers to the shared fixture and keeps no state of its own: one builds an IO
// payload, the other reads the simulated user log. What a report list holds therefore depends on
// when the test last cleared that log.
class ConfigServicesTest : public ServicesTest {
  protected:
    // The IO assignment that the machines accept on the laser-cell board, with changes.
    static Json::Value ioConfig(const Json::Value& changes = Json::Value(Json::objectValue)) {
        // Starts from a default-constructed assignment and replaces top-level members one by one.
        // A change to null stores a null member and does not remove it, which the refusal of
        // {"power_bias": null} relies on. A name that the assignment lacks would be added.
        Json::Value io = LaserWeldIOConfig{}.serialize();
        for (const std::string& key : changes.getMemberNames())
            io[key] = changes[key];
        return io;
    }

    // Keeps the order of the reports and their repeats, so comparing the result with a list checks
    // the number of entries and their sequence as well as their keys. Reports under other ids are
    // left out.
    static std::vector<std::string> reportKeys(int id) {
        std::vector<std::string> keys;
        for (const auto& report : user_log::reports()) {
            if (report.id == id)
                keys.push_back(report.key);
        }
        return keys;
    }
};

// ---- settings ----

TEST_F(ConfigServicesTest, SettingsReplaceEveryFieldFromTheirPayload) {
    // The same payload is the yardstick for the object in memory and for the file, so a field that
    // the service drops, converts or saves differently shows up in one of the comparisons.
    const Json::Value settings = wholeSettings(parseJson(R"({"laser_power": 2800,
        "pre_gas_time": 120, "manual_gas_time": 1000, "feeder_enable": true,
        "retraction_distance": 7})"));
    // Comparing the whole answer also pins its JSON type: the number 0 and the text "0" are
    // different values, and some services answer the one, some the other.
    EXPECT_EQ(service("set_weld_setting_config", settings), parseJson(R"({"return": 0})"));
    const LaserWeldSettingConfig stored = value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    EXPECT_EQ(stored.serialize(), settings);
    EXPECT_EQ(kc::readJson(filePath(WELD_SETTING_CONFIG)), settings);
    EXPECT_TRUE(log.contains("receive:{\"set_weld_setting_config\":{"));
}

// The pendant sends all 18 settings; one that is missing would read as 0 (no laser power,
// no pre-gas, the feeder off).
TEST_F(ConfigServicesTest, SettingsWithoutEveryFieldChangeNothing) {
    const Snapshot before = snapshot();
    // The three payloads are an empty object, no object at all, and one with two good fields. The
    // service and the SDK command must give the same -101, so that neither entry lets a partial
    // payload through.
    for (const char* payload : {"{}", "null", R"({"laser_power": 2800, "feeder_enable": true})"}) {
        EXPECT_EQ(returnOf("set_weld_setting_config", parseJson(payload)), -101) << payload;
        EXPECT_EQ(command("set_setting", parseJson(payload)).result.code(), -101) << payload;
    }
    // Here one member is absent from an otherwise complete payload, so the refusal comes from that
    // member, which the log line must name.
    Json::Value noPower = wholeSettings();
    noPower.removeMember("laser_power");
    EXPECT_EQ(returnOf("set_weld_setting_config", noPower), -101);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(log.contains("weld_setting_config laser_power refused: missing"));
}

// The main switch changes only through set_weld_enable, which checks the curves and
// connects the welder; a settings payload can neither switch it on nor off.
TEST_F(ConfigServicesTest, SettingsKeepTheStoredMainSwitch) {
    // The switch in the payload is passed over, not refused: the answer is 0 although true was
    // sent, and the value, the file and the connection stay off.
    EXPECT_EQ(returnOf("set_weld_setting_config",
                       wholeSettings(parseJson(R"({"laser_main_enable": true})"))),
              0);
    EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    EXPECT_FALSE(kc::readJson(filePath(WELD_SETTING_CONFIG))["laser_main_enable"].asBool());
    EXPECT_FALSE(welderConnected());

    // The opposite direction, with the switch stored as on: the false is ignored while laser_power
    // from the same payload is taken over as 2000. Keeping the switch must therefore not be done
    // by dropping the payload.
    switchWeldingOn();
    ASSERT_TRUE(welderConnected());
    EXPECT_EQ(
        returnOf("set_weld_setting_config", wholeSettings(parseJson(R"({"laser_main_enable": false,
                                                   "laser_power": 2000})"))),
        0);
    EXPECT_TRUE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_power, 2000);
    EXPECT_TRUE(welderConnected());
}

// Both the service and the SDK command refuse a wire feeder without a driver and say why in
// the user log, also for a type beyond the range of the field.
TEST_F(ConfigServicesTest, SettingsRefuseAnUnsupportedWireFeederWithItsEntry) {
    struct Case {
        int commType;
        const char* key;
        const char* arg;
    };
    // Types 1 and 2 have a key each and an empty argument. The other two values share the key
    // without a number and pass "other" as the argument, so 7 and -1 give the same report.
    const Case cases[] = {
        {1, "1002302.Unsupported.CommType.1", ""},
        {2, "1002302.Unsupported.CommType.2", ""},
        {7, "1002302.Unsupported.CommType", "other"},
        {-1, "1002302.Unsupported.CommType", "other"},
    };
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        Json::Value settings = wholeSettings(parseJson(R"({"feeder_enable": true})"));
        settings["wire_feeder_comm_type"] = c.commType;
        for (const bool sdk : {false, true}) {
            // Cleared before each call, because the check for exactly one report would otherwise
            // count those of earlier rounds. Four types through two entries make eight calls.
            user_log::clear();
            const int code = sdk ? command("set_setting", settings).result.code()
                                 : returnOf("set_weld_setting_config", settings).asInt();
            EXPECT_EQ(code, -101) << c.commType << (sdk ? " sdk" : " service");
            // Stops the test when the number is wrong, since the next lines index the first
            // report.
            ASSERT_EQ(user_log::reports().size(), 1u) << c.commType << (sdk ? " sdk" : "");
            EXPECT_EQ(user_log::reports()[0].id, 1002302);
            EXPECT_EQ(user_log::reports()[0].key, c.key);
            EXPECT_EQ(user_log::reports()[0].arg, c.arg);
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(log.contains("LaserWeldDataModule deserialize error"));

    // With the feeder off the type is not used, but it is still checked against its range.
    user_log::clear();
    // The code is -101 as with the feeder on, but the user log stays empty: its entry belongs to
    // an enabled feeder, not to a type out of range.
    Json::Value off = wholeSettings();
    off["wire_feeder_comm_type"] = 7;
    EXPECT_EQ(returnOf("set_weld_setting_config", off), -101);
    EXPECT_TRUE(user_log::reports().empty());
    EXPECT_EQ(snapshot(), before);
}

// ---- IO assignment ----

TEST_F(ConfigServicesTest, IoWithoutRegistersIsStoredAfterOneSecond) {
    // Drops the accesses made so far, so that the loop at the end judges those made from here on.
    board::clearLog();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(returnOf("set_weld_io_config",
                       ioConfig(parseJson(R"({"power_enabled": true, "power_type": 1,
                                              "power_port": "GO_1"})"))),
              0);
    // Just a lower bound, so a slow machine cannot fail it, and the steady clock does not move
    // with a change of the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).power_port, "GO_1");
    EXPECT_EQ(kc::readJson(filePath(WELD_IO_CONFIG)),
              value<LaserWeldIOConfig>(WELD_IO_CONFIG).serialize());
    // rfind with position 0 looks for the word at the very start and returns 0 when it is there;
    // operations that begin otherwise give npos. The loop thus states that no register was
    // accessed, as the assignment names none.
    for (const auto& access : board::accesses())
        EXPECT_NE(access.operation.rfind("Register", 0), 0u) << access.operation;
}

// A channel in use on a port the board lacks, or a member of the wrong JSON type, is refused
// when it is sent, not when welding is switched on.
TEST_F(ConfigServicesTest, IoNamingWhatTheBoardLacksIsRefusedAtOnce) {
    struct Case {
        const char* changes;
        const char* reportedPort;  // null: no user-log entry
    };
    // A port has to suit the type of its channel: power type 1 accepts GO_1 in the test above but
    // not AO_1. Rows that set an enabled member to true do so because a port not in use is not
    // looked up. The last four rows have a wrong JSON type and are refused without a user-log
    // entry.
    const Case cases[] = {
        {R"({"laser_enable_port": "x"})", "x"},
        {R"({"power_enabled": true, "power_port": "DO_1"})", "DO_1"},
        {R"({"power_enabled": true, "power_type": 1, "power_port": "AO_1"})", "AO_1"},
        {R"({"power_feedback_enabled": true, "power_feedback_type": 1,
             "power_feedback_port": "AI_1"})",
         "AI_1"},
        {R"({"light_feedback_enabled": true, "light_feedback_port": "DO_1"})", "DO_1"},
        {R"({"swing_job_enabled": true, "swing_job_port": "GO_9"})", "GO_9"},
        {R"({"laser_enable_port": 1e308})", nullptr},
        {R"({"red_light_enabled": 1})", nullptr},
        {R"({"wire_feed_enabled": "true"})", nullptr},
        {R"({"power_bias": null})", nullptr},
    };
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        user_log::clear();
        EXPECT_EQ(returnOf("set_weld_io_config", ioConfig(parseJson(c.changes))), -101)
            << c.changes;
        // One refused port gives exactly one report and a type error gives none, so an extra entry
        // fails as well as a missing one.
        const std::vector<std::string> expected =
            c.reportedPort ? std::vector<std::string>{"1003101.Port"} : std::vector<std::string>{};
        EXPECT_EQ(reportKeys(1003101), expected) << c.changes;
        // The second condition keeps a missing report from being indexed; the comparison above has
        // already recorded that failure.
        if (c.reportedPort && !user_log::reports().empty()) {
            EXPECT_EQ(user_log::reports()[0].arg, c.reportedPort) << c.changes;
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(log.contains("set_weld_io_config laser_enable port x is not on the board"));
}

// Three channels are wrong at once, and the check goes on past the first, so one attempt reports
// all three. R_NOPE is not reported, because red_light_enabled is false. Bad register channels
// answer -103, unlike the -101 for the ports in the test above.
TEST_F(ConfigServicesTest, EveryBadRegisterChannelIsReportedAndNothingIsStored) {
    const Snapshot before = snapshot();
    const Json::Value io = ioConfig(parseJson(R"({
        "laser_enable_type": 2, "laser_enable_port": "R_MISSING",
        "power_enabled": true, "power_type": 2, "power_port": "R_FLAGS",
        "gas_protect_type": 2, "gas_protect_port": "",
        "red_light_enabled": false, "red_light_type": 2, "red_light_port": "R_NOPE"})"));
    EXPECT_EQ(returnOf("set_weld_io_config", io), -103);
    EXPECT_EQ(snapshot(), before);
    // The sequence is part of the check: both port failures come before the type mismatch,
    // although the payload text names power ahead of gas protection.
    EXPECT_EQ(reportKeys(1003101),
              (std::vector<std::string>{"1003101.Port", "1003101.Port", "1003101.RegType"}));
    std::vector<std::string> ports;
    // Lines up with the keys above by index: R_MISSING and the empty port go with Port, and
    // R_FLAGS, a bool where AO is expected, goes with RegType.
    for (const auto& report : user_log::reports())
        ports.push_back(report.arg);
    EXPECT_EQ(ports, (std::vector<std::string>{"R_MISSING", "", "R_FLAGS"}));
    EXPECT_TRUE(
        log.contains("set_weld_io_config register type mismatch, port=R_FLAGS, "
                     "expect_io_type=AO, actual=bool"));
    EXPECT_TRUE(log.contains("register permission/type validate failed"));
}

// A register that fits but cannot be written serves inputs only.
TEST_F(ConfigServicesTest, ReadOnlyRegisterIsRefusedOnAnOutputOnly) {
    // R_RO lists both AO and AI, so its type suits either use and writability is what is left to
    // tell them apart. The test loads a board of its own for this.
    Json::Value description = parseJson(R"({"signals": {"DO": {"DO_1": false}}, "registers": {
        "R_RO": {"type": "float", "size": 2, "writable": false, "io": ["AO", "AI"]}}})");
    std::string error;
    ASSERT_TRUE(board::loadBoard(description, &error)) << error;
    const Json::Value output = ioConfig(parseJson(
        R"({"power_enabled": true, "power_type": 2, "power_port": "R_RO", "power_bias": 1})"));
    const Json::Value input = ioConfig(parseJson(R"({"power_feedback_enabled": true,
        "power_feedback_type": 2, "power_feedback_port": "R_RO", "power_feedback_bias": 1})"));

    // The reports are read between the two calls, so the single RegWritable entry belongs to the
    // output. The second call then succeeds with the same register and the same bias on an input,
    // and is stored despite the refusal before it.
    EXPECT_EQ(returnOf("set_weld_io_config", output), -103);
    EXPECT_EQ(reportKeys(1003101), std::vector<std::string>{"1003101.RegWritable"});
    EXPECT_EQ(returnOf("set_weld_io_config", input), 0);
    EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).power_feedback_bias, 1);
}

// ---- curves ----

TEST_F(ConfigServicesTest, CurveServicesStoreTheirKindOnlyAndAnswerTheirOwnSuccess) {
    struct Case {
        const char* service;
        const char* payload;
        Json::Value success;
    };
    // The power curve answers the number 0, the other three the text "0". The expected answer is a
    // JSON value so that both can be written down, and making the services alike would change the
    // reply a caller sees.
    const Case cases[] = {
        {"set_weld_curve_power_config",
         R"({"laser_power_node": 2, "power_nodes_data": [[2, 700], [4, 2100]]})", 0},
        {"set_weld_curve_feed_config",
         R"({"laser_feed_node": 2, "feed_nodes_data": [[10, 1], [20, 2]]})", "0"},
        {"set_weld_curve_dutycycle_config",
         R"({"laser_dutycycle_node": 2, "dutycycle_nodes_data": [[1, 10], [2, 20]]})", "0"},
        {"set_weld_curve_frequency_config",
         R"({"laser_frequency_node": 2, "frequency_nodes_data": [[5, 50], [6, 60]]})", "0"},
    };
    for (const Case& c : cases) {
        const Json::Value answer = service(c.service, parseJson(c.payload));
        EXPECT_EQ(answer["return"], c.success) << c.service;
        EXPECT_EQ(answer["return"].type(), c.success.type()) << c.service;
    }
    // The four curves live in one object and one file, and each call brings the count and the
    // points of one curve. Finding all four afterwards shows that no call reset what an earlier
    // one had stored; power, written first, has been through three later writes.
    const LaserWeldCurve curve = value<LaserWeldCurve>(WELD_CURVE_CONFIG);
    EXPECT_EQ(curve.power_nodes_data, (LaserWeldCurve::Points{{2.0, 700}, {4.0, 2100}}));
    EXPECT_EQ(curve.feed_nodes_data, (LaserWeldCurve::Points{{10.0, 1}, {20.0, 2}}));
    EXPECT_EQ(curve.dutycycle_nodes_data, (LaserWeldCurve::Points{{1.0, 10}, {2.0, 20}}));
    EXPECT_EQ(curve.frequency_nodes_data, (LaserWeldCurve::Points{{5.0, 50}, {6.0, 60}}));
    EXPECT_EQ(kc::readJson(filePath(WELD_CURVE_CONFIG)), curve.serialize());
}

// A node count above the points held, or below zero, never makes a later write read past
// the points: the file holds the points there are. The services refuse such counts, and so
// does the next start: the file goes aside and the curves start from their defaults.
TEST_F(ConfigServicesTest, NodeCountsBeyondThePointsAreHarmless) {
    // Writes to the stored object directly, since the service would refuse these counts. The three
    // curves cover a count above the points, one below zero, and the largest 32-bit int, which
    // would overflow if one were added to it.
    change<LaserWeldCurve>(WELD_CURVE_CONFIG, [](LaserWeldCurve& curve) {
        curve.laser_power_node = 9;
        curve.power_nodes_data = {{1.0, 100}, {2.0, 200}};
        curve.laser_feed_node = -4;
        curve.feed_nodes_data = {{1.0, 1}, {2.0, 2}};
        curve.laser_dutycycle_node = 2147483647;
        curve.dutycycle_nodes_data = {{1.0, 1}};
        return true;
    });
    // Storing the frequency curve writes the whole curve file, and that is what takes the three
    // bad counts to the writer.
    EXPECT_EQ(returnOf("set_weld_curve_frequency_config", parseJson(R"({"laser_frequency_node": 2,
                                     "frequency_nodes_data": [[1, 10], [2, 20]]})")),
              "0");
    // The counts go into the file as they are, while the points are limited to the smaller of the
    // count and the points held, and to none below zero: 9 with two points writes two, -4 with two
    // writes an empty list, and 2147483647 with one writes one.
    const Json::Value file = kc::readJson(filePath(WELD_CURVE_CONFIG));
    EXPECT_EQ(file["laser_power_node"], 9);
    EXPECT_EQ(file["power_nodes_data"], parseJson("[[1.0, 100], [2.0, 200]]"));
    EXPECT_EQ(file["laser_feed_node"], -4);
    EXPECT_EQ(file["feed_nodes_data"], parseJson("[]"));
    EXPECT_EQ(file["dutycycle_nodes_data"], parseJson("[[1.0, 1]]"));

    // The log names the power curve for its points and not for its count: 9 nodes are announced,
    // but two points stand beside them.
    restart();
    EXPECT_EQ(fileText(WELD_CURVE_CONFIG), "<none>");
    EXPECT_EQ(value<LaserWeldCurve>(WELD_CURVE_CONFIG).serialize(), LaserWeldCurve{}.serialize());
    EXPECT_TRUE(
        log.contains("(a value out of range: weld_curve_config power_nodes_data fewer "
                     "points than laser_power_node)"));
}

TEST_F(ConfigServicesTest, CurveThatCannotBeReadLeavesTheStoredCurves) {
    // Stores a good curve first, so that a payload taken in part would show. The first bad payload
    // begins with the readable pair [1, 5]: if its pairs replaced the curve as they were read, the
    // stored point at 2 would be lost.
    ASSERT_EQ(
        returnOf("set_weld_curve_power_config",
                 parseJson(R"({"laser_power_node": 2, "power_nodes_data": [[1, 5], [2, 6]]})")),
        0);
    const Snapshot before = snapshot();
    for (const char* payload : {R"({"laser_power_node": 2, "power_nodes_data": [[1, 5], "x"]})",
                                R"({"laser_power_node": 2, "power_nodes_data": {"a": 1}})",
                                R"({"laser_power_node": "two"})", R"("curve")", "null"}) {
        EXPECT_EQ(returnOf("set_weld_curve_power_config", parseJson(payload)), -101) << payload;
        EXPECT_EQ(snapshot(), before) << payload;
    }
    // The index in the message counts from 0, so [1] is the "x" in second place.
    EXPECT_TRUE(
        log.contains("set_weld_curve_power_config power_nodes_data[1] refused: not a pair"));
    EXPECT_TRUE(log.contains("set_weld_curve_power_config laser_power_node refused: not a number"));
}

// ---- process data sets and speed-matching tables ----

TEST_F(ConfigServicesTest, ProcessDataSetsMergeByNameAndAnswerTheTextZero) {
    // LsData31 and Other are passed over without an error, while LsData30 is taken further down,
    // so the numbers end at 30. That neither was stored is checked by the size of 2 below.
    EXPECT_EQ(service("set_weld_param_list_config",
                      wholePayload("set_weld_param_list_config",
                                   parseJson(R"({"LsData1": {"welding_speed": 12},
                                                 "LsData31": {}, "Other": {}})"))),
              parseJson(R"({"return": "0"})"));
    // The second call brings LsData2 alone and must leave LsData1 in place with its speed of 12,
    // because the payload is merged by name and does not replace the list.
    EXPECT_EQ(returnOf("set_weld_param_list_config", wholeSet("LsData2")), "0");
    const LaserWeldParameters sets = value<LaserWeldParameters>(WELD_PARAM_CONFIG);
    ASSERT_EQ(sets.ls_data.size(), 2u);
    EXPECT_EQ(sets.ls_data.at("LsData1").params.welding_speed, 12);
    EXPECT_EQ(kc::readJson(filePath(WELD_PARAM_CONFIG)), sets.serialize());
}

// A payload with one unreadable set stores none of its sets.
TEST_F(ConfigServicesTest, ProcessDataPayloadIsStoredWholeOrNotAtAll) {
    ASSERT_EQ(returnOf("set_weld_param_list_config", wholeSet("LsData1")), "0");
    const Snapshot before = snapshot();
    // LsData1 is readable and comes before the faulty LsData2, so saving set by set would leave a
    // speed of 99 behind. The whole payload has to be read before the stored sets are touched.
    EXPECT_EQ(returnOf("set_weld_param_list_config",
                       wholePayload("set_weld_param_list_config",
                                    parseJson(R"({"LsData1": {"welding_speed": 99},
                                                  "LsData2": {"welding_speed": "fast"},
                                                  "LsData3": {}})"))),
              -101);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(
        log.contains("LaserWeldDataModule LsData2 welding_speed refused: of the wrong type"));
}

// These tables answer the number 0 where the process data sets answer the text "0". In the second
// payload a row holds text in place of a number; the refusal covers the whole payload, and
// PowerData1 remains the single table stored.
TEST_F(ConfigServicesTest, SpeedMatchingTablesMergeByNameWholeOrNotAtAll) {
    EXPECT_EQ(service("set_weld_param_match_config",
                      wholePayload("set_weld_param_match_config",
                                   parseJson(R"({"PowerData1": {"power_data": [[5, 1, 20, 3],
                                       [6, 1, 20, 3], [7, 1, 20, 3], [8, 1, 20, 3]]}})"))),
              parseJson(R"({"return": 0})"));
    const Snapshot before = snapshot();
    EXPECT_EQ(
        returnOf("set_weld_param_match_config", parseJson(R"({"PowerData0": {"power_data": []},
                                     "PowerData2": {"power_data": [[1, "x"]]}})")),
        -101);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(value<LaserWeldParamMatch>(WELD_PARAM_MATCH).param_match.size(), 1u);
}

// ---- main switch ----

TEST_F(ConfigServicesTest, MainSwitchConnectsAndDropsTheWelder) {
    change<LaserWeldIOConfig>(WELD_IO_CONFIG,
                              [](LaserWeldIOConfig& io) { io.gas_protect_port = "DO_2"; });
    // The boolean true says that the request was carried out, not that welding is on: switching
    // off answers true as well.
    EXPECT_EQ(service("set_weld_enable", "TRUE"), parseJson(R"({"return": true})"));
    EXPECT_TRUE(welderConnected());
    EXPECT_TRUE(kc::readJson(filePath(WELD_SETTING_CONFIG))["laser_main_enable"].asBool());
    EXPECT_TRUE(log.contains("LaserWeldDataModule setMainEnable strEnable = TRUE"));

    // The text "TRUE" in capitals is what switches on. Lower case, the JSON value true and null
    // count as off, so a caller that sends a real boolean drops the welder. Each round switches on
    // first to have a connection to lose.
    for (const Json::Value& off :
         {Json::Value("true"), Json::Value("FALSE"), Json::Value(true), Json::Value()}) {
        switchWeldingOn();
        EXPECT_EQ(returnOf("set_weld_enable", off), true) << off;
        EXPECT_FALSE(welderConnected()) << off;
        EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    }
}

// The power curve is needed here because power_enabled is set, and its single point is one short
// of the two that the service asks for. The refusal leaves the stored switch off and reports
// NotConfig; once two points are stored, the switch goes on.
TEST_F(ConfigServicesTest, MainSwitchWaitsForCompleteCurves) {
    change<LaserWeldIOConfig>(WELD_IO_CONFIG,
                              [](LaserWeldIOConfig& io) { io.power_enabled = true; });
    // The service takes no such curve any more; a file of an earlier version may hold one.
    change<LaserWeldCurve>(WELD_CURVE_CONFIG, [](LaserWeldCurve& curves) {
        curves.laser_power_node = 1;
        curves.power_nodes_data = {{1.0, 5}};
    });
    const Snapshot before = snapshot();
    user_log::clear();
    EXPECT_EQ(returnOf("set_weld_enable", "TRUE"), false);
    EXPECT_EQ(reportKeys(1005101), std::vector<std::string>{"1005101.NotConfig"});
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(welderConnected());
    EXPECT_TRUE(log.contains("LaserWeldDataModule WeldCurve was Not Save Config "));

    ASSERT_EQ(
        returnOf("set_weld_curve_power_config",
                 parseJson(R"({"laser_power_node": 2, "power_nodes_data": [[1, 5], [2, 9]]})")),
        0);
    switchWeldingOn();
    EXPECT_TRUE(welderConnected());
}

// An incomplete curve or an unsupported feeder stops the function from being switched on,
// never from being switched off.
TEST_F(ConfigServicesTest, MainSwitchOffIsNeverRefused) {
    // Switches on while the configuration is still good, since the changes that follow would make
    // switching on fail.
    switchWeldingOn();
    change<LaserWeldIOConfig>(WELD_IO_CONFIG,
                              [](LaserWeldIOConfig& io) { io.power_enabled = true; });
    // The service takes no such curve any more; a file of an earlier version may hold one.
    change<LaserWeldCurve>(WELD_CURVE_CONFIG, [](LaserWeldCurve& curves) {
        curves.laser_power_node = 1;
        curves.power_nodes_data = {{1.0, 5}};
    });
    change<LaserWeldSettingConfig>(WELD_SETTING_CONFIG, [](LaserWeldSettingConfig& s) {
        s.feeder_enable = true;
        s.wire_feeder_comm_type = 2;
    });
    user_log::clear();
    EXPECT_EQ(returnOf("set_weld_enable", "FALSE"), true);
    // The faults of the curve and the feeder are not even reported when switching off.
    EXPECT_TRUE(user_log::reports().empty());
    EXPECT_FALSE(welderConnected());
    EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
}

// The reports match those of the settings service for the same types, but the answer is false in
// place of -101.
TEST_F(ConfigServicesTest, MainSwitchRefusesAnUnsupportedWireFeeder) {
    struct Case {
        int commType;
        const char* key;
        const char* arg;
    };
    const Case cases[] = {{1, "1002302.Unsupported.CommType.1", ""},
                          {2, "1002302.Unsupported.CommType.2", ""},
                          {7, "1002302.Unsupported.CommType", "other"}};
    for (const Case& c : cases) {
        // The feeder is put into the stored settings directly, because set_weld_setting_config
        // refuses it and could not bring about this state.
        change<LaserWeldSettingConfig>(WELD_SETTING_CONFIG, [&c](LaserWeldSettingConfig& s) {
            s.feeder_enable = true;
            s.wire_feeder_comm_type = c.commType;
        });
        user_log::clear();
        EXPECT_EQ(returnOf("set_weld_enable", "TRUE"), false) << c.commType;
        ASSERT_EQ(user_log::reports().size(), 1u);
        EXPECT_EQ(user_log::reports()[0].key, c.key);
        EXPECT_EQ(user_log::reports()[0].arg, c.arg);
        EXPECT_FALSE(welderConnected());
    }
}

// Sends the request as a list of objects that lead from plugin name to service name to payload.
// The reply repeats that nesting with the answer in place of the payload, and the text "0" comes
// through without turning into a number.
TEST_F(ConfigServicesTest, PendantGetsTheControllerReplyShape) {
    const Json::Value reply = tarnel_api::service::sim::execPluginCommand(
        parseJson(R"([{"Lumvara": {"set_weld_curve_feed_config":
                        {"laser_feed_node": 2, "feed_nodes_data": [[1, 1], [2, 2]]}}}])"));
    EXPECT_EQ(reply,
              parseJson(R"([{"Lumvara": {"set_weld_curve_feed_config": {"return": "0"}}}])"));
}

// ---- curve fit ----

TEST_F(ConfigServicesTest, CurveFitOfThePayload) {
    struct Case {
        const char* payload;
        int node;
        double slope;
        double intercept;
    };
    // The slope is the difference in output over the difference in input: (3000 - 600) / (5 - 1) =
    // 600, and the intercept is 600 - 600 * 1 = 0. Where a payload holds two curves, power goes
    // before feed, and frequency before duty cycle, whose points would give a slope of 100. Equal
    // inputs, as 3 and 3, or fewer than two nodes give 0 for both, while Node still repeats the
    // count sent, or is 0 without one.
    const Case cases[] = {
        {R"({"laser_power_node": 2, "power_nodes_data": [[1, 600], [5, 3000]]})", 2, 600.0, 0.0},
        {R"({"laser_feed_node": 2, "feed_nodes_data": [[0, 0], [1, 1]],
             "laser_power_node": 2, "power_nodes_data": [[1, 600], [5, 3000]]})",
         2, 600.0, 0.0},
        {R"({"laser_frequency_node": 2, "frequency_nodes_data": [[0, 10], [2, 30]],
             "laser_dutycycle_node": 2, "dutycycle_nodes_data": [[0, 0], [1, 100]]})",
         2, 10.0, 10.0},
        {R"({"laser_power_node": 2, "power_nodes_data": [[3, 1], [3, 2]]})", 2, 0.0, 0.0},
        {R"({"laser_power_node": 1, "power_nodes_data": [[1, 600], [5, 3000]]})", 1, 0.0, 0.0},
        {R"({"laser_power_node": 0})", 0, 0.0, 0.0},
        {R"({})", 0, 0.0, 0.0},
        {R"("curve")", 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const Json::Value fit = service("compute_curve_config", parseJson(c.payload));
        EXPECT_EQ(fit["Node"], c.node) << c.payload;
        EXPECT_DOUBLE_EQ(fit["slope"].asDouble(), c.slope) << c.payload;
        EXPECT_DOUBLE_EQ(fit["intercept"].asDouble(), c.intercept) << c.payload;
        // The reply has no return code, even for the payload that is a plain string; the zeros are
        // the answer then.
        EXPECT_FALSE(fit.isMember("return"));
    }
    // The fit works on the payload alone: the stored power curve is still the default one.
    EXPECT_EQ(value<LaserWeldCurve>(WELD_CURVE_CONFIG).power_nodes_data,
              LaserWeldCurve{}.power_nodes_data);
}

// ---- ranges ----

// A field the pendant's editors would not take refuses the whole payload with -101, names
// the field in the log and changes nothing; nothing is clamped into range.
TEST_F(ConfigServicesTest, PayloadsOutsideTheEditorsRangesAreRefusedByField) {
    // `field` is the name as the log gives it, with indexes or a column where needed:
    // power_nodes_data[1][0] is the first number of the second pair.
    struct Case {
        const char* service;
        Json::Value payload;
        const char* field;
    };
    // JSON text has no way to write NaN, so it is put in after parsing. NaN compares false with
    // both ends of a range, so a check that looks just for too small or too large would let it
    // pass.
    Json::Value notANumber = parseJson(R"({"laser_power_node": 2,
                                           "power_nodes_data": [[1, 5], [2, 9]]})");
    notANumber["power_nodes_data"][1][0] = std::nan("");
    // Several rows sit one step outside a value that the next test accepts: power 10000 against
    // 9999, manual gas time 999 against 1000, 11 nodes against 10. Others depend on a second
    // field: a check-out time of 101 is too long for a feedback delay of 100, and falling power in
    // a table counts when power_enable is true. A pair out of order is blamed on the later one, so
    // [[2, 5], [1, 9]] names index 1.
    const Case cases[] = {
        {"set_weld_setting_config", parseJson(R"({"laser_power": 10000})"), "laser_power"},
        {"set_weld_setting_config", parseJson(R"({"laser_power": 1e308})"), "laser_power"},
        {"set_weld_setting_config", parseJson(R"({"manual_gas_time": 999})"), "manual_gas_time"},
        {"set_weld_setting_config", parseJson(R"({"feedback_delay": 1.5})"), "feedback_delay"},
        {"set_weld_setting_config",
         parseJson(R"({"feedback_delay": 100, "laser_check_out_time": 101})"),
         "laser_check_out_time"},
        {"set_weld_io_config", parseJson(R"({"power_type": 3})"), "power_type"},
        // The group type only where a group signal can drive the channel.
        {"set_weld_io_config", parseJson(R"({"red_light_type": 1})"), "red_light_type"},
        {"set_weld_io_config", parseJson(R"({"swing_job_type": 1})"), "swing_job_type"},
        {"set_weld_io_config", parseJson(R"({"laser_alarm_type": 1})"), "laser_alarm_type"},
        {"set_weld_io_config", parseJson(R"({"red_light_type": 2, "red_light_bias": -3})"),
         "red_light_bias"},
        {"set_weld_param_list_config", parseJson(R"({"LsData1": {"welding_speed": 0}})"),
         "welding_speed"},
        {"set_weld_param_list_config", parseJson(R"({"LsData1": {"frequency_start": 0}})"),
         "frequency_start"},
        {"set_weld_param_list_config", parseJson(R"({"LsData2": {"laser_power_weld": 1e308}})"),
         "laser_power_weld"},
        {"set_weld_param_list_config", parseJson(R"({"LsData3": {"delay_time_start": 1e308}})"),
         "delay_time_start"},
        {"set_weld_param_list_config", parseJson(R"({"LsData4": {"laser_power_start": -1}})"),
         "laser_power_start"},
        {"set_weld_param_list_config", parseJson(R"({"LsData5": {"swing_job": 150}})"),
         "swing_job"},
        {"set_weld_param_list_config", parseJson(R"({"LsData6": {"laser_off_mode": 5}})"),
         "laser_off_mode"},
        {"set_weld_curve_power_config",
         parseJson(R"({"laser_power_node": 1, "power_nodes_data": [[1, 5]]})"), "laser_power_node"},
        {"set_weld_curve_power_config", parseJson(R"({"power_nodes_data": [[1, 5], [2, 9]]})"),
         "laser_power_node"},
        {"set_weld_curve_power_config", parseJson(R"({"laser_power_node": 11})"),
         "laser_power_node"},
        {"set_weld_curve_power_config",
         parseJson(R"({"laser_power_node": 2, "power_nodes_data": [[2, 5], [1, 9]]})"),
         "power_nodes_data[1]"},
        {"set_weld_curve_power_config",
         parseJson(R"({"laser_power_node": 2, "power_nodes_data": [[1, 5], [2, 6001]]})"),
         "power_nodes_data[1][1]"},
        {"set_weld_curve_power_config", notANumber, "power_nodes_data[1][0]"},
        // Command values in hundredths, as the curve page shows them.
        {"set_weld_curve_power_config",
         parseJson(R"({"laser_power_node": 2, "power_nodes_data": [[1.005, 5], [2, 9]]})"),
         "power_nodes_data[0][0]"},
        {"set_weld_curve_feed_config",
         parseJson(R"({"laser_feed_node": 2, "feed_nodes_data": [[1, 5], [65535.985, 9]]})"),
         "feed_nodes_data[1][0]"},
        {"set_weld_curve_dutycycle_config",
         parseJson(R"({"laser_dutycycle_node": 2, "dutycycle_nodes_data": [[1, 0], [2, 9]]})"),
         "dutycycle_nodes_data[0][1]"},
        {"set_weld_curve_feed_config",
         parseJson(R"({"laser_feed_node": 3, "feed_nodes_data": [[1, 5], [2, 9]]})"),
         "feed_nodes_data"},
        {"set_weld_param_match_config",
         parseJson(R"({"PowerData1": {"power_data": [[1, 1, 10, 1], [2, 2, 20, 2],
                                                     [3, 3, 30, 3]]}})"),
         "power_data"},
        {"set_weld_param_match_config",
         parseJson(R"({"PowerData1": {"power_data": [[1, 1, 10, 1], [1, 2, 20, 2],
                                                     [3, 3, 30, 3], [4, 4, 40, 4]]}})"),
         "power_data[1] speed"},
        {"set_weld_param_match_config", parseJson(R"({"PowerData2": {"power_enable": true,
                       "power_data": [[1, 4, 10, 1], [2, 3, 20, 2], [3, 2, 30, 3],
                                      [4, 1, 40, 4]]}})"),
         "power_data[1] power"},
        {"set_weld_param_match_config",
         parseJson(R"({"PowerData3": {"power_data": [[1, 1, 5, 1], [2, 2, 20, 2],
                                                     [3, 3, 30, 3], [4, 4, 40, 4]]}})"),
         "power_data[0] frequency"},
    };
    for (const Case& c : cases) {
        // The space in front and the words behind delimit the name, so that power_nodes_data does
        // not match a refusal of power_nodes_data[1].
        const std::string refusal = std::string(" ") + c.field + " refused: ";
        // The log is not cleared between rows, and some rows refuse the same field,
        // laser_power_node three times among them. Counting before and after shows that this call
        // added exactly one refusal.
        const size_t refusalsBefore = log.count(refusal);
        const Snapshot before = snapshot();
        // The rows hold little more than the field under test; wholePayload supplies the rest,
        // since a missing field would be a reason to refuse of its own.
        EXPECT_EQ(returnOf(c.service, wholePayload(c.service, c.payload)), -101)
            << c.service << " " << c.field;
        EXPECT_EQ(snapshot(), before) << c.service << " " << c.field;
        EXPECT_EQ(log.count(refusal), refusalsBefore + 1) << c.service << " " << c.field;
    }
}

// The edges of the ranges are taken, and a table column whose output is not matched need not
// increase.
TEST_F(ConfigServicesTest, PayloadsAtTheEdgesOfTheRangesAreStored) {
    // The check-out time equals the feedback delay here, 500 and 500, and is taken: the rule
    // refuses a longer one, not an equal one.
    EXPECT_EQ(returnOf("set_weld_setting_config",
                       wholeSettings(parseJson(R"({"laser_power": 9999, "manual_gas_time": 1000,
                                     "detection_time": 1000, "feedback_delay": 500,
                                     "laser_check_out_time": 500})"))),
              0);
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_power, 9999);
    EXPECT_EQ(returnOf("set_weld_param_list_config",
                       wholeSet("LsData30", parseJson(R"({"welding_speed": 200, "swing_job": 99,
                                                          "frequency_start": 9999})"))),
              "0");
    EXPECT_EQ(value<LaserWeldParameters>(WELD_PARAM_CONFIG).ls_data.at("LsData30").params.swing_job,
              99);
    Json::Value tenNodes = parseJson(R"({"laser_power_node": 10})");
    // The last node is 9 * 7000.5 = 63004.5 with an output of 9 * 666 = 5994, inside a limit that
    // refuses 6001. to_string writes six decimals, as in 7000.500000, which is still a value in
    // whole hundredths. The first node is 0 with output 0, so the power curve may start at zero.
    for (int i = 0; i < 10; ++i)
        tenNodes["power_nodes_data"].append(
            parseJson("[" + std::to_string(i * 7000.5) + ", " + std::to_string(i * 666) + "]"));
    EXPECT_EQ(returnOf("set_weld_curve_power_config", tenNodes), 0);
    EXPECT_EQ(value<LaserWeldCurve>(WELD_CURVE_CONFIG).power_nodes_data.size(), 10u);
    EXPECT_EQ(returnOf("set_weld_curve_power_config", parseJson(R"({"laser_power_node": 2,
                                     "power_nodes_data": [[0.01, 5], [65535.99, 9]]})")),
              0);
    // Looks up the exact double, so the stored input must be the parsed value itself, without
    // rounding or scaling.
    EXPECT_EQ(value<LaserWeldCurve>(WELD_CURVE_CONFIG).power_nodes_data.count(65535.99), 1u);
    EXPECT_EQ(returnOf("set_weld_io_config", wholeIo(parseJson(R"({"power_feedback_type": 1,
                                             "power_feedback_port": "GI_1"})"))),
              0);
    // The second column falls from 10000 to 0 with power_enable false; falling power is refused in
    // the previous test when it is true. The speeds still rise, 0, 1, 2, 1000, and the frequency
    // starts at 10, where 5 was refused.
    EXPECT_EQ(returnOf("set_weld_param_match_config",
                       wholePayload("set_weld_param_match_config",
                                    parseJson(R"({"PowerData10": {"power_enable": false,
                       "power_data": [[0, 10000, 10, 100], [1, 0, 10, 0], [2, 0, 10, 0],
                                      [1000, 0, 10000, 0]]}})"))),
              0);
    EXPECT_EQ(value<LaserWeldParamMatch>(WELD_PARAM_MATCH).param_match.count("PowerData10"), 1u);
}

// ---- saves that fail ----

TEST_F(ConfigServicesTest, AWriteThatDoesNotReachTheFileFailsAndKeepsTheValue) {
    struct Case {
        const char* service;
        const char* object;
        const char* payload;
        const char* reply;
    };
    // The configuration services answer -102 for a failed save, the two status switches -1. Both
    // differ from -101, which stands for a refused payload.
    const Case cases[] = {
        {"set_weld_setting_config", WELD_SETTING_CONFIG, R"({"laser_power": 1})",
         R"({"return": -102})"},
        {"set_weld_io_config", WELD_IO_CONFIG, R"({"gas_protect_port": "DO_2"})",
         R"({"return": -102})"},
        {"set_weld_curve_feed_config", WELD_CURVE_CONFIG,
         R"({"laser_feed_node": 2, "feed_nodes_data": [[1, 5], [2, 9]]})", R"({"return": -102})"},
        {"set_weld_param_list_config", WELD_PARAM_CONFIG,
         R"({"LsData1": {"welding_speed": 30, "frequency_start": 100, "frequency_weld": 100,
             "frequency_end": 100, "duty_cycle_start": 50, "duty_cycle_weld": 50,
             "duty_cycle_end": 50}})",
         R"({"return": -102})"},
        {"set_weld_param_match_config", WELD_PARAM_MATCH,
         R"({"PowerData1": {"power_data": [[1, 1, 10, 1], [2, 2, 20, 2], [3, 3, 30, 3],
             [4, 4, 40, 4]]}})",
         R"({"return": -102})"},
        {"set_virtual_welding", VIRTUAL_WELDING_STATUS, "true", R"({"return": -1})"},
        {"set_weld_red_light", WELD_REDLIGHT_STATUS, "true", R"({"return": -1})"},
    };
    for (Break how : {Break::FileIsFolder, Break::FolderIsFile}) {
        for (const Case& c : cases) {
            const std::string path = filePath(c.object);
            // Taken before the break and limited to the object in memory, since breakFile changes
            // what lies on the disk.
            const Json::Value before = snapshot().values.at(c.object);
            breakFile(how, path);
            EXPECT_EQ(service(c.service, wholePayload(c.service, parseJson(c.payload))),
                      parseJson(c.reply))
                << c.service;
            EXPECT_EQ(snapshot().values.at(c.object), before) << c.service;
            EXPECT_TRUE(log.contains("kc::writeJson " + path)) << c.service;
            EXPECT_TRUE(log.contains(std::string("LaserWeldDataModule ") + c.object +
                                     " not saved, the previous value is kept"));
            // Later rows and the second round need a working path to start from.
            mendFile(how, path);
        }
    }
}

// A long note is saved as the text it is: written as escapes, this one would make a file over
// the reader's limit, and the next start would lose every process data set with it.
TEST_F(ConfigServicesTest, ALongNoteIsSavedAsUtf8AndReadBackAfterARestart) {
    const std::string letter = "\xC3\xA9";  // é
    // Doubling keeps whole letters, so the note stays valid UTF-8. It grows from 2 bytes to
    // 2097152, which is 1048576 letters; at six characters for each escape that would be 6291456.
    std::string note = letter;
    while (note.size() < 1500000)  // 2 MB; 6 MB as escapes
        note += note;
    Json::Value sets;
    sets["LsData1"] = serializeLsData(LsData{});
    sets["LsData1"]["Tips"] = note;
    ASSERT_EQ(returnOf("set_weld_param_list_config", sets), "0");
    const std::string saved = fileText(WELD_PARAM_CONFIG);
    EXPECT_LT(saved.size(), kc::MAX_FILE_BYTES);
    // The first search wants the raw bytes of two letters straight after the opening quote, the
    // second wants no escape anywhere in the file. The spaces round the colon are the writer's
    // layout, so a change of layout fails here too.
    EXPECT_NE(saved.find("\"Tips\" : \"" + letter + letter), std::string::npos);
    EXPECT_EQ(saved.find("\\u"), std::string::npos);

    restart();
    EXPECT_EQ(value<LaserWeldParameters>(WELD_PARAM_CONFIG).ls_data.at("LsData1").Tips, note);
    // Reading the file at the start must neither rewrite it nor put it aside: the text is the same
    // byte for byte.
    EXPECT_EQ(fileText(WELD_PARAM_CONFIG), saved);
}

// The files keep text as UTF-8, and the reader hands a string's bytes on as they came (an
// escaped lone surrogate as the surrogate's bytes): text that is not UTF-8 is refused whole,
// whichever service or member brings it, and nothing is stored.
TEST_F(ConfigServicesTest, TextThatIsNotUtf8IsRefused) {
    struct Text {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    // The refused rows follow the UTF-8 rules: C3 needs a second byte, C0 AF and E0 80 AF are
    // longer forms of a slash, ED A0 80 is U+D800, F4 90 80 80 is U+110000, and the E9 of Latin-1
    // would open a three-byte sequence. The last row lets the parser turn an escape into bytes.
    const Text texts[] = {
        {"ascii", "seam 7", true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE4\xB8\xAD", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"cut short", "ab\xC3", false},
        {"lone continuation byte", "\x80", false},
        {"overlong", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"Latin-1", "caf\xE9", false},
        {"escaped lone surrogate", parseJson(R"("\udc00")").asString(), false},
    };
    // The payload is a plain function pointer, so the lambdas below capture nothing and get the
    // text as their argument. `accepted` is kept per row because the services differ between 0 and
    // "0".
    struct Member {
        const char* service;
        const char* object;
        Json::Value (*payload)(const std::string& text);
        Json::Value accepted;
    };
    const Member members[] = {
        {"set_weld_param_list_config", WELD_PARAM_CONFIG,
         [](const std::string& text) {
             Json::Value changes(Json::objectValue);
             changes["Tips"] = text;
             return wholeSet("LsData1", changes);
         },
         "0"},
        {"set_weld_param_list_config", WELD_PARAM_CONFIG,
         [](const std::string& text) {
             Json::Value changes(Json::objectValue);
             changes["LsDataID"] = text;
             return wholeSet("LsData2", changes);
         },
         "0"},
        {"set_weld_io_config", WELD_IO_CONFIG,
         [](const std::string& text) {
             Json::Value changes(Json::objectValue);
             changes["red_light_port"] = text;  // not in use, so not looked up on the board
             return wholeIo(changes);
         },
         0},
        {"set_weld_param_match_config", WELD_PARAM_MATCH,
         [](const std::string& text) {
             Json::Value tables = wholeMatchTable("PowerData1");
             tables["PowerData1"]["PowerDataID"] = text;
             return tables;
         },
         0},
    };
    for (const Member& m : members) {
        for (const Text& t : texts) {
            const std::string what = std::string(m.service) + ", " + t.what;
            // Taken anew for each text, because the accepted ones before it have changed the
            // stored value.
            const Snapshot before = snapshot();
            const Json::Value reply = returnOf(m.service, m.payload(t.bytes));
            if (t.utf8) {
                EXPECT_EQ(reply, m.accepted) << what;
                // An accepted text must also be found in the stored object with its bytes
                // unchanged.
                EXPECT_TRUE(holdsText(snapshot().values.at(m.object), t.bytes)) << what;
                continue;
            }
            EXPECT_EQ(reply, -101) << what;
            EXPECT_EQ(snapshot(), before) << what;
        }
    }
    // A table's name is stored as a key.
    const Snapshot before = snapshot();
    // The byte FF occurs nowhere in valid UTF-8, so the check has to cover member names as well as
    // member values.
    EXPECT_EQ(returnOf("set_weld_param_match_config", wholeMatchTable("Power\xFF")), -101);
    // The SDK's command stores through the same checks.
    Json::Value changes(Json::objectValue);
    changes["Tips"] = "caf\xE9";
    EXPECT_EQ(command("set_process_param", wholeSet("LsData3", changes)).result.code(), -101);
    EXPECT_EQ(snapshot(), before);
}

// Switching on is undone when its file write fails; switching off stays off.
TEST_F(ConfigServicesTest, AMainSwitchThatCannotBeSavedAnswersFalse) {
    const std::string path = filePath(WELD_SETTING_CONFIG);
    breakFile(Break::FileIsFolder, path);
    EXPECT_EQ(returnOf("set_weld_enable", "TRUE"), false);
    EXPECT_FALSE(welderConnected());
    EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    // Mended before the second half, since switching on needs a save that works.
    mendFile(Break::FileIsFolder, path);

    switchWeldingOn();
    breakFile(Break::FileIsFolder, path);
    // False means here that the save failed, not that the switch was refused: the welder is
    // dropped and the switch in memory is off all the same. Going back to the previous value, as
    // the configuration services do, would leave welding on after a request to turn it off.
    EXPECT_EQ(returnOf("set_weld_enable", "FALSE"), false);
    EXPECT_FALSE(welderConnected());
    EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    EXPECT_TRUE(log.contains("LaserWeldDataModule setMainEnable FALSE not saved"));
    mendFile(Break::FileIsFolder, path);
}

// ---- a missing data object ----

TEST_F(ConfigServicesTest, MissingObjectAnswersItsCodeAndChangesNothing) {
    struct Case {
        const char* service;
        const char* object;
        const char* payload;
    };
    const Case cases[] = {
        {"set_weld_setting_config", WELD_SETTING_CONFIG, R"({"laser_power": 1})"},
        {"set_weld_io_config", WELD_IO_CONFIG, "{}"},
        {"set_weld_curve_power_config", WELD_CURVE_CONFIG, R"({"laser_power_node": 0})"},
        {"set_weld_curve_feed_config", WELD_CURVE_CONFIG, R"({"laser_feed_node": 0})"},
        {"set_weld_curve_dutycycle_config", WELD_CURVE_CONFIG, R"({"laser_dutycycle_node": 0})"},
        {"set_weld_curve_frequency_config", WELD_CURVE_CONFIG, R"({"laser_frequency_node": 0})"},
        {"set_weld_param_list_config", WELD_PARAM_CONFIG, R"({"LsData1": {}})"},
        {"set_weld_param_match_config", WELD_PARAM_MATCH, R"({"PowerData1": {}})"},
    };
    for (const Case& c : cases) {
        const Snapshot before = snapshot();
        // Held here so that the same object, with the values it had, can be put back after the
        // call.
        auto object = kemra::d(c.object);
        // If the object were still there, the call would not meet the case under test, so the test
        // stops.
        ASSERT_TRUE(kemra::data::mgr().remove(c.object));
        // A missing object and a failed save share the code -102; the log line is what tells them
        // apart.
        EXPECT_EQ(returnOf(c.service, wholePayload(c.service, parseJson(c.payload))), -102)
            << c.service;
        // Has to come before the snapshot, which is compared with one taken while the object was
        // still present.
        kemra::data::mgr().add(object);
        EXPECT_EQ(snapshot(), before) << c.service;
        EXPECT_TRUE(log.contains(std::string("LaserWeldDataModule ") + c.object + " is null"));
    }

    auto settings = kemra::d(WELD_SETTING_CONFIG);
    kemra::data::mgr().remove(WELD_SETTING_CONFIG);
    // The main switch has no number for this case and answers false, as it does when a curve is
    // incomplete or a save fails.
    EXPECT_EQ(returnOf("set_weld_enable", "TRUE"), false);
    EXPECT_FALSE(welderConnected());
    kemra::data::mgr().add(settings);
}

}  // namespace
}  // namespace laserweld::test
