// Each SDK command judged beside its twin: the service the pendant calls, the instruction a
// program runs and the checker that reads the program first. The same value gets the same
// verdict on both routes; a refused call changes no file and switches no output, and an
// accepted one does what the twin does with it.

#include <string>
#include <vector>

#include "checker_fixture.h"
#include "cmd/laser_weld_cmd.h"
#include "control/laser_weld_control.h"
#include "json_text.h"
#include "kc/json_file.h"
#include "module/laser_weld_checker.h"
#include "module/laser_weld_interface.h"
#include "module/lumvex_data_services.h"
#include "module/weld_data_ranges.h"
#include "sdk/laser_weld_sdk_interface.h"
#include "services_fixture.h"
#include "tarnel_api/io.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/user_log.h"

namespace laserweld::test {
namespace {

namespace board = tarnel_api::io::sim;
namespace user_log = tarnel_api::user_log::sim;
namespace motion = tarnel_api::motion_cmd;
using tarnel_api::tl_cmd::CMD_PROCESS_DONE;
using tarnel_api::tl_cmd::CMD_PROCESS_WAIT;
using tarnel_api::tl_cmd::SymbolVarBaseAPI;
using tarnel_api::tl_cmd::SymbolVarList;

constexpr const char* ABSENT = "<absent>";

// A field's value as a case writes it: JSON text, or ABSENT.
Json::Value withField(Json::Value object, const char* key, const char* text) {
    if (std::string(text) != ABSENT)
        object[key] = parseJson(text);
    return object;
}

bool serviceAccepted(const Json::Value& answer) {
    return answer.asString() == "0";
}

std::vector<std::string> userLogKeys() {
    std::vector<std::string> keys;
    for (const auto& r : user_log::reports())
        keys.push_back(r.key);
    return keys;
}

std::shared_ptr<SymbolVarBaseAPI> textValue(const std::string& text) {
    auto value = std::make_shared<SymbolVarBaseAPI>();
    value->ResetString(text);
    return value;
}

std::shared_ptr<SymbolVarBaseAPI> intValue(int number) {
    auto value = std::make_shared<SymbolVarBaseAPI>();
    value->ResetInt(number);
    return value;
}

// A field with its limits, as the pendant's editors take it.
struct Limits {
    const char* key;
    int min;
    int max;
};

// The values a field is tried with: each limit and one past it, a fraction, text, null.
std::vector<std::pair<std::string, bool>> triedValues(const Limits& f) {
    const auto n = [](double v) { return Json::Value(v).toStyledString(); };
    return {{std::to_string(f.min), true},
            {std::to_string(f.max), true},
            {std::to_string(f.min - 1), false},
            {std::to_string(f.max + 1), false},
            {n(f.min + 0.5), false},
            {"\"1\"", false},
            {"null", false},
            {"true", false}};
}

// The outputs written with a value other than 0 since the board's log was cleared.
std::string outputsSwitchedOn() {
    std::string on;
    for (const auto& write : board::writes()) {
        if (write.value != 0.0)
            on += write.name + "=" + std::to_string(write.value) + " ";
    }
    return on;
}

std::string stepName() {
    return LaserWeldControl::GetInstance()->step_Name();
}

class SdkCrossCheckTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        checker_test::motionModule();
        // A stop left by an earlier test holds every weld until the program pointer moves.
        LaserWeldControl::GetInstance()->ppHook_Body();
    }
    static int code(const std::string& name, const Json::Value& input) {
        return command(name, input).result.code();
    }
    // Nothing stored, no file touched, no output switched on since the board's log was
    // cleared. (A machine that connected just before may still be writing its outputs off.)
    static void expectNothingChanged(const Snapshot& before,
                                     const std::map<std::string, std::string>& files,
                                     const std::string& what) {
        EXPECT_EQ(snapshot(), before) << what;
        EXPECT_EQ(folderDigest(), files) << what;
        EXPECT_EQ(outputsSwitchedOn(), "") << what;
    }
    // A path weld ends with laser_off; a short spot weld ends by itself, its phase last (the
    // log then counts more than `phasesBefore` cleared phases).
    void expectWeldEnds(bool pathWeld, size_t phasesBefore, const std::string& what) {
        if (pathWeld) {
            EXPECT_TRUE(waitUntil([] { return stepName() == "LASER_WELDING"; }))
                << what << " " << stepName();
            EXPECT_EQ(board::value(board::Kind::DO, "DO_1"), 1.0) << what;
            EXPECT_EQ(sdk::handleLaserOff(Json::Value()), 0) << what;
        }
        EXPECT_TRUE(waitUntil([] {
            return switchedOnThenOff("DO_1") && stepName() == "LASER_OVER";
        })) << what
            << " " << stepName();
        if (!pathWeld) {
            EXPECT_TRUE(waitUntil([&] {
                return log.count("inplaceLaser_ClearPhase") > phasesBefore;
            })) << what;
        }
    }
    size_t phasesCleared() const { return log.count("inplaceLaser_ClearPhase"); }

    static void addRecipe(const char* name) {
        ASSERT_EQ(code("set_process_param", wholeSet(name, parseJson(R"({"welding_speed": 20})"))),
                  0);
    }
    static void addMatchTable(const char* name) {
        ASSERT_EQ(returnOf("set_weld_param_match_config",
                           wholePayload("set_weld_param_match_config",
                                        parseJson(std::string("{\"") + name + R"(": {"power_data":
                                            [[1, 2, 30, 4], [2, 2, 30, 4], [3, 2, 30, 4],
                                             [4, 2, 30, 4]]}})"))),
                  0);
    }
    // The file of `object` as the next start reads it: no field out of range.
    static std::string storedRefusal(const char* object) {
        return ranges::storedOutOfRange(object, kemra::JsonRef(kc::readJson(filePath(object))));
    }
};

// ---- configuration: set_process_param and set_setting beside their services ----

// "extension_delay", the older name of "delay_time_start", is read only without it.
const Limits PROCESS_FIELDS[] = {
    {"laser_power_start", 0, 9999},
    {"frequency_start", 1, 9999},
    {"duty_cycle_start", 1, 100},
    {"ramp_mode_start", 0, 2},
    {"ramp_value_start", 0, 1000},
    {"delay_time_start", 0, 2000},
    {"welding_speed", 1, 200},
    {"laser_power_weld", 0, 9999},
    {"frequency_weld", 1, 9999},
    {"duty_cycle_weld", 1, 100},
    {"laser_power_end", 0, 9999},
    {"frequency_end", 1, 9999},
    {"duty_cycle_end", 1, 100},
    {"ramp_mode_end", 0, 2},
    {"ramp_value_end", 0, 1000},
    {"delay_time_end", 0, 2000},
    {"laser_off_mode", 0, 1},
    {"feeding_speed_start", 0, 500},
    {"wire_mode_start", 0, 1},
    {"wire_feed_time_start", 0, 1000},
    {"feeding_speed_run", 0, 500},
    {"wire_speed_end", 0, 500},
    {"wire_mode_end", 0, 1},
    {"wire_feed_time_end", 0, 1000},
    {"wire_retract_end", 0, 200},
    {"wire_retract_time_end", 0, 1000},
    {"fill_delay_time_end", 0, 1000},
    {"fill_wire_speed_end", 0, 200},
    {"fill_wire_time_end", 0, 1000},
    {"work_mode", 0, 1},
    {"swing_job", 0, 99},
    {"process_job", 0, 99},
};

TEST_F(SdkCrossCheckTest, ProcessSetsAgreeWithTheServiceAtEveryLimit) {
    for (const Limits& field : PROCESS_FIELDS) {
        for (const auto& [text, inRange] : triedValues(field)) {
            const std::string what = std::string(field.key) + " = " + text;
            const Json::Value payload = wholeSet(
                "LsData5", withField(Json::Value(Json::objectValue), field.key, text.c_str()));
            const Snapshot before = snapshot();
            const auto files = folderDigest();
            board::clearLog();
            const int sdk = code("set_process_param", payload);
            if (sdk != 0)
                expectNothingChanged(before, files, what);
            const Snapshot bySdk = snapshot();
            const bool service = serviceAccepted(returnOf("set_weld_param_list_config", payload));
            EXPECT_EQ(sdk == 0, inRange) << what << ": " << sdk;
            EXPECT_EQ(service, inRange) << what;
            EXPECT_EQ(snapshot(), bySdk) << what;  // the same set, stored alike
            if (sdk == 0) {
                EXPECT_EQ(
                    value<LaserWeldParameters>(WELD_PARAM_CONFIG).serialize()["LsData5"][field.key],
                    parseJson(text))
                    << what;
                EXPECT_EQ(storedRefusal(WELD_PARAM_CONFIG), "") << what;
            } else {
                EXPECT_EQ(sdk, sdk::SDK_UNREADABLE) << what;
            }
        }
    }
    // What was stored last is what the next start uses.
    const Json::Value stored = value<LaserWeldParameters>(WELD_PARAM_CONFIG).serialize();
    restart();
    EXPECT_EQ(value<LaserWeldParameters>(WELD_PARAM_CONFIG).serialize(), stored);
}

// The table around the sets: names, ids and the kind of each level.
TEST_F(SdkCrossCheckTest, ProcessSetNamesAgreeWithTheService) {
    const auto set = [](const char* name, const char* id) {
        Json::Value table = wholeSet("LsData3");
        Json::Value one = table["LsData3"];
        one["LsDataID"] = parseJson(id);
        Json::Value out(Json::objectValue);
        out[name] = one;
        return out;
    };
    struct Case {
        Json::Value payload;
        const char* what;
        bool accepted;
    };
    // Names other than LsData1 to LsData30 are passed over on both routes, as documented.
    const Case cases[] = {
        {set("LsData3", R"("LsData3")"), "matching id", true},
        {set("LsData30", R"("LsData30")"), "last name", true},
        {set("LsData31", R"("LsData31")"), "one past the last name", true},
        {set("LsData0", R"("LsData0")"), "one before the first name", true},
        {set("LsData3", R"("LsData4")"), "id of another set", true},
        {set("LsData3", "3"), "id of a number", false},
        {set("LsData3", "null"), "id null", false},
        {parseJson(R"({"LsData3": null})"), "set null", false},
        {parseJson(R"({"LsData3": []})"), "set an array", false},
        {parseJson("{}"), "no set", false},
        {parseJson("[]"), "an array of sets", false},
    };
    for (const auto& [payload, what, accepted] : cases) {
        const Snapshot before = snapshot();
        const auto files = folderDigest();
        const int sdk = code("set_process_param", payload);
        EXPECT_EQ(sdk == 0, accepted) << what << ": " << sdk;
        if (sdk != 0)
            expectNothingChanged(before, files, what);
        const Snapshot bySdk = snapshot();
        const bool service = serviceAccepted(returnOf("set_weld_param_list_config", payload));
        EXPECT_EQ(sdk == 0, service) << what << ": " << sdk;
        EXPECT_EQ(snapshot(), bySdk) << what;
        if (sdk == 0) {
            EXPECT_EQ(storedRefusal(WELD_PARAM_CONFIG), "") << what;
        }
    }
}

// The SDK's own documented rule: a client may name only some members of a set (the others
// read as 0); the service takes whole sets only. A member left out whose range has no 0 is
// refused by both.
TEST_F(SdkCrossCheckTest, ProcessSetsMissingMembersAreTheSdksOwnRule) {
    const Json::Value sparse = parseJson(R"({"LsData6": {"frequency_start": 1,
        "frequency_weld": 1, "frequency_end": 1, "duty_cycle_start": 1, "duty_cycle_weld": 1,
        "duty_cycle_end": 1, "welding_speed": 7}})");
    EXPECT_FALSE(serviceAccepted(returnOf("set_weld_param_list_config", sparse)));
    EXPECT_EQ(code("set_process_param", sparse), 0);
    EXPECT_EQ(storedRefusal(WELD_PARAM_CONFIG), "");
    Json::Value noSpeed = sparse;
    noSpeed["LsData6"].removeMember("welding_speed");
    const Snapshot before = snapshot();
    EXPECT_EQ(code("set_process_param", noSpeed), -101);
    EXPECT_EQ(snapshot(), before);
}

const Limits SETTING_FIELDS[] = {
    {"laser_comm_type", 0, 1},
    {"laser_power", 0, 9999},
    {"feedback_delay", 0, 2000},
    {"pre_gas_time", 0, 2000},
    {"delay_off_time", 0, 2000},
    {"detection_delay", 0, 2000},
    {"manual_gas_time", 1000, 10000},
    {"retraction_distance", 0, 50},
    {"retraction_speed", 0, 100},
    {"detection_time", 100, 1000},
    {"wire_feeder_comm_type", 0, 2},
    {"max_feed_speed", 0, 1000},
    {"manual_feed_speed", 0, 500},
    {"manual_retract_speed", 0, 500},
    {"wire_feedback_detection", 0, 2000},
    {"laser_check_out_time", 0, 500},
};

TEST_F(SdkCrossCheckTest, SettingsAgreeWithTheServiceAtEveryLimit) {
    for (const Limits& field : SETTING_FIELDS) {
        std::vector<std::pair<std::string, bool>> values = triedValues(field);
        values.push_back({ABSENT, false});  // both take the whole object only
        for (const auto& [text, inRange] : values) {
            const std::string what = std::string(field.key) + " = " + text;
            // The laser check time may not exceed the feedback delay: each limit of either
            // is tried with the other out of its way.
            Json::Value payload =
                wholeSettings(parseJson(R"({"laser_check_out_time": 0, "feedback_delay": 2000})"));
            payload.removeMember(field.key);
            payload = withField(payload, field.key, text.c_str());
            const Snapshot before = snapshot();
            const auto files = folderDigest();
            board::clearLog();
            user_log::clear();
            const int sdk = code("set_setting", payload);
            const std::vector<std::string> sdkReports = userLogKeys();
            if (sdk != 0)
                expectNothingChanged(before, files, what);
            const Snapshot bySdk = snapshot();
            user_log::clear();
            const bool service = serviceAccepted(returnOf("set_weld_setting_config", payload));
            EXPECT_EQ(sdk == 0, inRange) << what << ": " << sdk;
            EXPECT_EQ(service, inRange) << what;
            EXPECT_EQ(userLogKeys(), sdkReports) << what;
            EXPECT_EQ(snapshot(), bySdk) << what;
            if (sdk == 0) {
                EXPECT_EQ(storedRefusal(WELD_SETTING_CONFIG), "") << what;
            }
        }
    }
}

// ---- the on/off commands beside the operation services ----

struct Switch {
    const char* command;
    const char* service;
    const char* port;  // the output it drives; null: a stored status only
    const char* status;
};

TEST_F(SdkCrossCheckTest, SwitchesReadTheFlagAsTheirServicesDo) {
    switchManualCellOn();
    const Switch switches[] = {
        {"set_red_light", "set_weld_red_light", "DO_3", WELD_REDLIGHT_STATUS},
        {"set_virtual_welding", "set_virtual_welding", nullptr, VIRTUAL_WELDING_STATUS},
        {"set_feed_wire", "set_weld_feed_wire", "DO_5", nullptr},
        {"set_retract_wire", "set_weld_retract_wire", "DO_6", nullptr},
    };
    const char* values[] = {"true", "false", "1", "0", "2.5", "null", "\"yes\"", "[true]", "{}"};
    for (const Switch& s : switches) {
        const auto state = [&s] {
            return std::make_pair(s.port ? board::value(board::Kind::DO, s.port) : -1.0,
                                  s.status ? kemra::dataObject<bool>(s.status)->get() : false);
        };
        for (const char* text : values) {
            for (const char* key : {"enable", s.service}) {
                const std::string what = std::string(s.command) + " " + key + " = " + text;
                ASSERT_TRUE(serviceAccepted(returnOf(s.service, false))) << what;
                const Snapshot before = snapshot();
                const auto files = folderDigest();
                board::clearLog();
                const int sdk =
                    code(s.command, withField(Json::Value(Json::objectValue), key, text));
                if (sdk != 0)
                    expectNothingChanged(before, files, what);
                const auto bySdk = state();
                ASSERT_TRUE(serviceAccepted(returnOf(s.service, false))) << what;
                const bool service = serviceAccepted(returnOf(s.service, parseJson(text)));
                EXPECT_EQ(sdk == 0, service) << what << ": " << sdk;
                EXPECT_EQ(state(), bySdk) << what;
            }
        }
        ASSERT_TRUE(serviceAccepted(returnOf(s.service, false))) << s.command;
    }
}

// ---- the commands without arguments: whatever they are sent, they do what their twin does ----

TEST_F(SdkCrossCheckTest, CommandsWithoutArgumentsIgnoreTheirInput) {
    const char* inputs[] = {"null", "{}", "\"x\"", "[1]", R"({"enable": true})"};
    for (const char* text : inputs) {
        const Json::Value input = parseJson(text);
        // No welder: the manual gas cannot open on either route, and says so alike.
        user_log::clear();
        EXPECT_EQ(code("set_manual_gas", input), sdk::SDK_NOT_DONE) << text;
        const std::vector<std::string> bySdk = userLogKeys();
        user_log::clear();
        EXPECT_EQ(returnOf("set_weld_manual_gas", input), services::RET_REFUSED) << text;
        EXPECT_EQ(userLogKeys(), bySdk) << text;

        change<bool>(VIRTUAL_WELDING_STATUS, [](bool& v) { v = true; });
        const kx::sdk::sim::Call get = command("get_virtual_welding", input);
        const auto status =
            std::dynamic_pointer_cast<kemra::TDataObject<Json::Value>>(get.result.data());
        ASSERT_TRUE(status) << text;
        EXPECT_EQ(status->get()["virtual_welding"], returnOf("get_virtual_welding", input)) << text;
        change<bool>(VIRTUAL_WELDING_STATUS, [](bool& v) { v = false; });

        // The main switch off: LaserOff is refused alike, and speed matching ends on both.
        setPowerDataID("PowerData1");
        Iface_lsParamMatch_On();
        user_log::clear();
        board::clearLog();
        EXPECT_EQ(code("laser_off", input), sdk::SDK_REFUSED) << text;
        EXPECT_FALSE(Iface_lsParamMatch_IsOn()) << text;
        const std::vector<std::string> offBySdk = userLogKeys();
        setPowerDataID("PowerData1");
        Iface_lsParamMatch_On();
        user_log::clear();
        EXPECT_EQ(LaserOff_Executor(nullptr, {})(), tarnel_api::tl_cmd::CMD_PROCESS_FATAL) << text;
        EXPECT_FALSE(Iface_lsParamMatch_IsOn()) << text;
        EXPECT_EQ(userLogKeys(), offBySdk) << text;
        EXPECT_EQ(outputsSwitchedOn(), "") << text;

        Iface_lsParamMatch_On();
        EXPECT_EQ(code("ls_para_match_off", input), 0) << text;
        EXPECT_FALSE(Iface_lsParamMatch_IsOn()) << text;
        EXPECT_EQ(Iface_powerMatch_GetDataID(), "") << text;
    }
}

// ---- laser_on beside the LaserOn instruction and the checker ----

struct WaitCase {
    const char* wait;     // JSON of "in_place_wait_ms", or ABSENT
    const char* written;  // the same wait as a program line writes it; null: no line can
    int sdk;              // the SDK's code
    bool pathWeld;        // accepted: a path weld (the weld state entered) or a spot weld
};

const WaitCase WAIT_CASES[] = {
    {ABSENT, nullptr, 0, true},    {"-1", "-1", 0, true},
    {"-5000", "-5000", 0, true},   {"0", "0", 0, false},
    {"5001", "5001", -103, false}, {"10000000000", "10000000000", -103, false},
    {"2.5", "2.5", -101, false},   {"-0.5", "-0.5", -101, false},
    {"true", "TRUE", -101, false}, {"\"500\"", "\"500\"", -101, false},
    {"null", "", -101, false},     {"[1]", "[1]", -101, false},
    {"5000", "5000", 0, false},  // last: its weld is stopped, not waited for
};

TEST_F(SdkCrossCheckTest, LaserOnWaitAgreesWithTheCheckerAndTheInstruction) {
    addRecipe("LsData1");
    switchQuickWeldsOn();
    int program = 0;
    for (const WaitCase& c : WAIT_CASES) {
        const std::string what = std::string("wait ") + c.wait;
        if (c.written) {
            const std::string name = "cross" + std::to_string(++program);
            ASSERT_TRUE(checker_test::check(name, 1, {"PROC", {"main"}})) << what;
            EXPECT_EQ(checker_test::check(name, 2, {"LaserOn", {"\"LsData1\"", c.written}}),
                      c.sdk == 0)
                << what;
        }
        const Snapshot before = snapshot();
        const auto files = folderDigest();
        board::clearLog();
        user_log::clear();
        const size_t phases = phasesCleared();
        const int sdk =
            code("laser_on", withField(Json::Value(Json::objectValue), "in_place_wait_ms", c.wait));
        EXPECT_EQ(sdk, c.sdk) << what;
        if (sdk != 0) {
            expectNothingChanged(before, files, what);
            EXPECT_FALSE(Iface_weldState_IsWelding()) << what;
            EXPECT_EQ(userLogKeys(), (c.sdk == -103 ? std::vector<std::string>{kLaserOnWaitLogKey}
                                                    : std::vector<std::string>{}))
                << what;
            continue;
        }
        EXPECT_EQ(Iface_weldState_IsWelding(), c.pathWeld) << what;
        if (std::string(c.wait) == "5000") {
            EXPECT_TRUE(waitUntil([] { return board::value(board::Kind::DO, "DO_1") == 1.0; }))
                << what;
            LaserWeldControl::GetInstance()->stopHook_Body();
            EXPECT_TRUE(waitUntil([] { return board::value(board::Kind::DO, "DO_1") == 0.0; }));
            LaserWeldControl::GetInstance()->ppHook_Body();
            continue;
        }
        expectWeldEnds(c.pathWeld, phases, what);
        // The instruction with the same whole number starts the same kind of weld.
        if (c.written) {
            board::clearLog();
            const size_t phasesBefore = phasesCleared();
            const auto body = LaserOn_Executor(
                nullptr, {textValue("LsData1"), intValue(parseJson(c.wait).asInt())});
            EXPECT_EQ(body(), CMD_PROCESS_WAIT) << what;
            EXPECT_EQ(Iface_weldState_IsWelding(), c.pathWeld) << what;
            expectWeldEnds(c.pathWeld, phasesBefore, what + " (instruction)");
        }
    }
}

// The name as a program line holds it: a text. Anything else would weld with the default set.
TEST_F(SdkCrossCheckTest, LaserOnNameMustBeAText) {
    addRecipe("LsData1");
    switchWeldingOn();
    for (const char* input :
         {R"({"process_name": null})", R"({"process_name": 1})", R"({"process_name": true})",
          R"({"process_name": ["LsData1"]})", R"("LsData1")", "[]", "7"}) {
        const Snapshot before = snapshot();
        const auto files = folderDigest();
        board::clearLog();
        user_log::clear();
        EXPECT_EQ(code("laser_on", parseJson(input)), -101) << input;
        expectNothingChanged(before, files, input);
        EXPECT_TRUE(user_log::reports().empty()) << input;
    }
    // A name the instruction refuses is refused alike, with the same entry.
    for (const char* name : {"", "LsData31", "lsdata1"}) {
        user_log::clear();
        Json::Value input(Json::objectValue);
        input["process_name"] = name;
        EXPECT_EQ(code("laser_on", input), -103) << name;
        const std::vector<std::string> bySdk = userLogKeys();
        user_log::clear();
        EXPECT_EQ(LaserOn_Executor(nullptr, {textValue(name)})(),
                  tarnel_api::tl_cmd::CMD_PROCESS_FATAL)
            << name;
        EXPECT_EQ(userLogKeys(), bySdk) << name;
    }
}

// ---- ls_para_match beside LsParaMatch and the table service ----

TEST_F(SdkCrossCheckTest, SpeedMatchingTableAgreesWithTheInstruction) {
    addMatchTable("PowerData3");
    struct Case {
        const char* input;
        const char* name;  // the instruction's argument; null: no line holds this value
        int sdk;
    };
    const Case cases[] = {
        {R"({"process_name": "PowerData3"})", "PowerData3", 0},
        {R"({"process_name": "PowerData4"})", "PowerData4", -103},
        {R"({"process_name": ""})", "", -103},
        {R"({"process_name": "powerdata3"})", "powerdata3", -103},
        {R"({"process_name": 3})", nullptr, -101},
        {R"({"process_name": null})", nullptr, -101},
        {R"("PowerData3")", nullptr, -101},
    };
    for (const Case& c : cases) {
        Iface_lsParamMatch_Off();
        const Snapshot before = snapshot();
        const auto files = folderDigest();
        user_log::clear();
        EXPECT_EQ(code("ls_para_match", parseJson(c.input)), c.sdk) << c.input;
        EXPECT_EQ(Iface_lsParamMatch_IsOn(), c.sdk == 0) << c.input;
        EXPECT_EQ(snapshot(), before) << c.input;
        EXPECT_EQ(folderDigest(), files) << c.input;
        const std::vector<std::string> bySdk = userLogKeys();
        if (!c.name)
            continue;
        Iface_lsParamMatch_Off();
        user_log::clear();
        const auto result = LsParaMatch_Executor(nullptr, {textValue(c.name)})();
        EXPECT_EQ(result == CMD_PROCESS_DONE, c.sdk == 0) << c.input;
        EXPECT_EQ(Iface_lsParamMatch_IsOn(), c.sdk == 0) << c.input;
        EXPECT_EQ(userLogKeys(), bySdk) << c.input;
    }
    Iface_lsParamMatch_Off();
}

// ---- lsmovel beside LsMoveL ----

TEST_F(SdkCrossCheckTest, LsMoveLRefusesWhatTheInstructionPathRefuses) {
    addRecipe("LsData2");
    struct Case {
        const char* what;
        const char* input;
        int code;
        const char* report;  // the user-log key, or null
    };
    const Case cases[] = {
        {"known set", R"({"trans": [0, 0, 0], "process_name": "LsData2"})", 1, nullptr},
        {"known set, own speed",
         R"({"trans": [0, 0, 0], "process_name": "LsData2", "traj": {"speed": 0.05}})", 1, nullptr},
        {"zone 0", R"({"trans": [0, 0, 0], "traj": {"speed": 0.05, "zone": 0}})", 1, nullptr},
        {"unknown set",
         R"({"trans": [0, 0, 0], "process_name": "LsData9", "traj": {"speed": 0.05}})", -103,
         "1004108.LaserCheck7"},
        {"unknown set later in the path", R"({"path": [
            {"trans": [0, 0, 0], "process_name": "LsData2"},
            {"trans": [1, 0, 0], "process_name": "LsData31", "traj": {"speed": 0.05}}]})",
         -103, "1004108.LaserCheck7"},
        {"name of a number", R"({"trans": [0, 0, 0], "process_name": 2, "traj": {"speed": 1}})",
         -101, nullptr},
        {"name null", R"({"trans": [0, 0, 0], "process_name": null, "traj": {"speed": 1}})", -101,
         nullptr},
        {"negative zone", R"({"trans": [0, 0, 0], "traj": {"speed": 0.05, "zone": -1}})", -103,
         nullptr},
        {"speed 0", R"({"trans": [0, 0, 0], "traj": {"speed": 0}})", -103, nullptr},
        {"negative speed", R"({"trans": [0, 0, 0], "traj": {"speed": -0.05}})", -103, nullptr},
    };
    for (const Case& c : cases) {
        motion::sim::clear();
        SetLaserWeldID("LsData2");
        const Snapshot before = snapshot();
        board::clearLog();
        user_log::clear();
        EXPECT_EQ(command("lsmovel", parseJson(c.input)).result.code(), c.code) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
        EXPECT_EQ(outputsSwitchedOn(), "") << c.what;
        EXPECT_EQ(userLogKeys(),
                  c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{})
            << c.what;
        if (c.code != 1) {
            EXPECT_TRUE(motion::sim::sent().empty()) << c.what;
            EXPECT_EQ(Iface_getLaserDataID(), "LsData2") << c.what;
        }
    }
    // The recipe speed of a known set is the instruction's NULL speed of the same set.
    motion::sim::clear();
    ASSERT_EQ(command("lsmovel", parseJson(R"({"trans": [0, 0, 0], "process_name": "LsData2"})"))
                  .result.code(),
              1);
    ASSERT_EQ(motion::sim::sent().size(), 1u);
    EXPECT_DOUBLE_EQ(motion::sim::sent()[0].args.speed().tcp, 20 / 1000.0);
}

}  // namespace
}  // namespace laserweld::test
