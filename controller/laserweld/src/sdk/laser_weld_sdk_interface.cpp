#include "sdk/laser_weld_sdk_interface.h"

#include <climits>
#include <cmath>
#include <string>

#include "control/laser_weld_control.h"
#include "g3log/g3log.h"
#include "kc/command.h"
#include "kemra/plain_data_object.h"
#include "kx/sdk.h"
#include "module/laser_weld_interface.h"
#include "module/lumvex_data_def.h"
#include "module/weld_data_access.h"
#include "module/weld_data_ranges.h"
#include "module/weld_payload_shapes.h"
#include "tarnel_api/user_log.h"

namespace laserweld::sdk {
namespace {

using tarnel_api::user_log::ReportUserLogAPI;

constexpr int USER_LOG_BUSY = 1000002;
constexpr int USER_LOG_FUNC_NOT_ENABLED = 1004102;
constexpr int USER_LOG_UNKNOWN_DATA = 1004108;
constexpr int USER_LOG_BAD_WAIT = 1004118;
constexpr int LONGEST_IN_PLACE_WAIT_MS = 5000;

struct Command {
    const char* name;
    kx::sdk::InputParser parser;
    kemra::CommandObject::Procedure procedure;
};

void logReceive(const char* command, const Json::Value& input) {
    LOG(INFO) << "laser_weld_sdk." << command << " receive:" << kemra::JsonRef(input);
}

void reportBusy(const char* key) {
    ReportUserLogAPI(USER_LOG_BUSY, key, "");
}

// The input the generic parser kept, or null.
Json::Value inputOf(kemra::CommandObject* command) {
    auto kept =
        std::dynamic_pointer_cast<kemra::TDataObject<Json::Value>>(command->data().get("_input"));
    return kept ? kept->get() : Json::Value();
}

// The JSON answer of a query command.
kemra::Result withData(Json::Value value) {
    return kemra::Result(SDK_OK,
                         std::make_shared<kemra::StandardDataObject<Json::Value>>("", value));
}

// Toward zero, saturating at the int range; NaN gives 0.
int truncated(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// The payload of a configuration command: under `key` when the input has it, else the input.
Json::Value wrappedPayload(const Json::Value& input, const char* key) {
    if (kemra::JsonRef(input).has(key))
        return input;
    Json::Value payload(Json::objectValue);
    payload[key] = input;
    return payload;
}

kemra::JsonRef bareOrUnder(const Json::Value& input, const char* key) {
    const kemra::JsonRef in(input);
    return in.has(key) ? in.at(key) : in;
}

// A set may name only some of its members; the others read as 0, which can lie outside the
// set's ranges, and such a set would be stored and then refused by the next start.
bool setsAsReadInRange(const kemra::JsonRef& payload) {
    LaserWeldParameters read;
    return read.fromCommand(payload) &&
           ranges::processSetsInRange(kemra::JsonRef(read.serialize()));
}

// A manual wire action; only starting one is refused while the program runs, so a feed
// started before the program can always be stopped.
int manualWire(const Json::Value& input, const char* command, const char* legacyKey,
               const char* busyKey, int (*action)(const bool&)) {
    logReceive(command, input);
    bool on = false;
    if (!readEnableFlag(kemra::JsonRef(input), legacyKey, &on))
        return SDK_UNREADABLE;
    if (on && Iface_step_IsLaserOn()) {
        reportBusy(busyKey);
        return SDK_REFUSED;
    }
    return action(on) ? SDK_OK : SDK_NOT_DONE;
}

// Arguments come in an object; no input at all takes every default. A bare value (a name
// sent without its key, say) would otherwise weld with the defaults instead.
bool argumentsReadable(const Json::Value& input) {
    return input.isNull() || input.isObject();
}

// A name as the instructions take it: a text; absent gives `fallback`. False for any other
// kind of value, null included, which no instruction line could hold.
bool readName(const Json::Value& input, const char* fallback, std::string* name) {
    if (!argumentsReadable(input))
        return false;
    if (!kemra::JsonRef(input).has("process_name")) {
        *name = fallback;
        return true;
    }
    const Json::Value& value = input["process_name"];
    if (!value.isString())
        return false;
    *name = value.asString();
    return true;
}

// The in-place wait of laser_on, as the LaserOn instruction and the program checker take it:
// a whole number (negative: a path weld), absent -1. Wider than int, it keeps its sign and
// its decimal text for the report.
struct LaserOnWait {
    long long ms = -1;
    std::string text = "-1";
};

bool readWait(const Json::Value& input, LaserOnWait* wait) {
    if (!kemra::JsonRef(input).has("in_place_wait_ms"))
        return true;
    const Json::Value& value = input["in_place_wait_ms"];
    if (value.isBool() || !value.isIntegral())
        return false;
    if (value.isInt64()) {
        wait->ms = value.asInt64();
        wait->text = std::to_string(wait->ms);
    } else {
        wait->ms = LLONG_MAX;
        wait->text = std::to_string(value.asUInt64());
    }
    return true;
}

int startLaser(const LaserOnWait& wait) {
    int started = 0;
    if (wait.ms < 0) {
        Iface_weldState_Enter();
        started = Iface_laserOn_Start();
    } else {
        started = Iface_laserOn_StartWithInPlaceWait(static_cast<unsigned>(wait.ms));
    }
    return started == 0 ? SDK_OK : SDK_REFUSED;
}

// A restart after this makes no retract move along an earlier weld move.
void clearRestartRecord() {
    LaserWeldControl::GetInstance()->restartRecord_ClearCmdHash();
}

void makeCurrent(const std::string& process) {
    clearRestartRecord();
    SetLaserWeldID(process);
}

// Besides the program's weld, a second chain would end a running one's outputs with its own.
bool laserOnRefused() {
    if (!Iface_program_IsActive() && !Iface_weld_IsActive())
        return false;
    reportBusy("1000002.sdk.LaserOn");
    return true;
}

bool matchTableExists(const std::string& table) {
    auto tables = kemra::dataObject<LaserWeldParamMatch>(WELD_PARAM_MATCH);
    return tables && tables->modify([&table](const LaserWeldParamMatch& value) {
        return value.param_match.count(table) > 0;
    });
}

kemra::Result byCode(int code) {
    return kemra::Result(code);
}

const Command* commands() {
    static const kx::sdk::InputParser json = kx::sdk::reg::cip<Json::Value>();
    static const Command table[] = {
        {"set_process_param", json, &cmd_SetProcessParam},
        {"set_setting", json, &cmd_SetSetting},
        {"get_status", json, &cmd_GetStatus},
        {"set_virtual_welding", json, &cmd_SetVirtualWelding},
        {"get_virtual_welding", json, &cmd_GetVirtualWelding},
        {"set_red_light", json, &cmd_SetRedLight},
        {"set_feed_wire", json, &cmd_SetFeedWire},
        {"set_retract_wire", json, &cmd_SetRetractWire},
        {"set_manual_gas", json, &cmd_SetManualGas},
        {"laser_on", json, &cmd_LaserOn},
        {"laser_off", json, &cmd_LaserOff},
        {"ls_para_match", json, &cmd_LsParaMatch},
        {"ls_para_match_off", json, &cmd_LsParaMatchOff},
        {"lsmovel", &lsMoveLInputParser, &handleLsMoveL},
        {nullptr, nullptr, nullptr},
    };
    return table;
}

}  // namespace

void RegisterCommands(kx::Module* module) {
    if (!module) {
        LOG(ERROR) << "laser_weld_sdk RegisterCommands: module is null";
        return;
    }
    for (const Command* command = commands(); command->name; ++command) {
        const std::string name = module->name(command->name);
        kx::sdk::registerCip(name, command->parser);
        kc::registerCommand(module, name, command->procedure);
    }
    LOG(INFO) << "laser_weld_sdk commands registered (set_*/get_status/laser_on/laser_off/"
                 "ls_para_match*/lsmovel via MotionCmdAPI)";
}

bool refusedWhileProgramRuns(const char* busyKey) {
    if (!Iface_program_IsActive())
        return false;
    reportBusy(busyKey);
    return true;
}

bool readEnableFlag(const kemra::JsonRef& input, const char* legacyKey, bool* on) {
    if (input.has("enable"))
        return data::readFlag(input.at("enable"), on);
    if (legacyKey && input.has(legacyKey))
        return data::readFlag(input.at(legacyKey), on);
    *on = input.value().isBool() && input.value().asBool();
    return true;
}

kemra::Result buildLaserWeldStatus() {
    const bool busy = Iface_step_IsLaserOn();
    Json::Value status(Json::objectValue);
    status["state"] = busy ? "welding" : "idle";
    status["laser_on"] = busy;
    status["virtual_welding"] = Iface_IsVirtualWelding();
    auto redLight = kemra::dataObject<bool>(WELD_REDLIGHT_STATUS);
    status["red_light"] = redLight && redLight->get();
    if (auto monitor = kemra::dataObject<LaserWeldMonitorData>(WELD_MONITOR_DATA)) {
        const LaserWeldMonitorData values = monitor->get();
        status["laser_power"] = truncated(values.laser_power);
        status["frequency"] = truncated(values.laser_frequency);
        status["duty_cycle"] = truncated(values.laser_dutycycle);
        status["wire_speed"] = values.laser_wirespeed;
        status["weld_speed"] = values.laser_weldspeed;
    }
    return withData(status);
}

int handleSetProcessParam(const Json::Value& input) {
    logReceive("set_process_param", input);
    auto object = kemra::dataObject<LaserWeldParameters>(WELD_PARAM_CONFIG);
    if (!object)
        return SDK_NO_OBJECT;
    const Json::Value payload = wrappedPayload(input, "set_weld_param_list_config");
    const kemra::JsonRef in(payload);
    const kemra::JsonRef sets = in.at("set_weld_param_list_config");
    if (!shapes::processSetsWellTyped(sets, false) || !ranges::processSetsInRange(sets) ||
        !setsAsReadInRange(in)) {
        return SDK_UNREADABLE;
    }
    const LaserWeldParameters before = object->get();
    if (!data::replaceIfRead(*object,
                             [&](LaserWeldParameters& sets) { return sets.fromCommand(in); })) {
        return SDK_UNREADABLE;
    }
    return data::saveOrRestore(*object, before) ? SDK_OK : SDK_NO_OBJECT;
}

int handleSetSetting(const Json::Value& input) {
    logReceive("set_setting", input);
    auto object = kemra::dataObject<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    if (!object)
        return SDK_NO_OBJECT;
    const kemra::JsonRef payload = bareOrUnder(input, "set_weld_setting_config");
    LaserWeldSettingConfig settings;
    // Whole, as the pendant sends it: a missing member would read as 0. The reader refuses an
    // unsupported wire feeder with its own user-log entry before the ranges refuse the value.
    if (!shapes::settingsWhole(payload) || !settings.deserialize(payload) ||
        !ranges::settingsInRange(payload)) {
        return SDK_UNREADABLE;
    }
    const LaserWeldSettingConfig before = object->get();
    data::storeSettingsKeepingMainSwitch(*object, settings);
    return data::saveOrRestore(*object, before) ? SDK_OK : SDK_NO_OBJECT;
}

int handleSetVirtualWelding(const Json::Value& input) {
    logReceive("set_virtual_welding", input);
    // Also while paused: the resumed seam would be welded, or not, other than it began.
    if (refusedWhileProgramRuns("1000002.phtybtn.SetVirtualWeld"))
        return SDK_REFUSED;
    bool on = false;
    if (!readEnableFlag(kemra::JsonRef(input), "set_virtual_welding", &on))
        return SDK_UNREADABLE;
    auto status = kemra::dataObject<bool>(VIRTUAL_WELDING_STATUS);
    if (!status)
        return SDK_NO_OBJECT;
    const bool before = status->get();
    status->set(on);
    return data::saveOrRestore(*status, before) ? SDK_OK : SDK_NO_OBJECT;
}

int handleSetRedLight(const Json::Value& input) {
    logReceive("set_red_light", input);
    if (Iface_step_IsLaserOn()) {
        reportBusy("1000002.phtybtn.RedLight");
        return SDK_REFUSED;
    }
    bool on = false;
    if (!readEnableFlag(kemra::JsonRef(input), "set_weld_red_light", &on))
        return SDK_UNREADABLE;
    // Without its status the light would be switched on from a value nobody can read back;
    // it reads as off, so it can still be switched off.
    auto status = kemra::dataObject<bool>(WELD_REDLIGHT_STATUS);
    if (!status) {
        if (!on)
            Iface_phybtn_RedLight();
        return SDK_NO_OBJECT;
    }
    const bool before = status->get();
    status->set(on);
    if (!on) {
        // A switch-off always switches; the answer says when its status was not saved.
        const bool saved = data::saveSwitchOff(*status);
        Iface_phybtn_RedLight();
        return saved ? SDK_OK : SDK_NO_OBJECT;
    }
    if (!data::saveOrRestore(*status, before))
        return SDK_NO_OBJECT;
    Iface_phybtn_RedLight();
    return SDK_OK;
}

int handleSetFeedWire(const Json::Value& input) {
    return manualWire(input, "set_feed_wire", "set_weld_feed_wire", "1000002.phtybtn.FeedWire",
                      &Iface_phybtn_FeedWire);
}

int handleSetRetractWire(const Json::Value& input) {
    return manualWire(input, "set_retract_wire", "set_weld_retract_wire",
                      "1000002.phtybtn.RetractWire", &Iface_phybtn_RetractWire);
}

int handleSetManualGas(const Json::Value& input) {
    logReceive("set_manual_gas", input);
    if (Iface_step_IsLaserOn()) {
        reportBusy("1000002.phtybtn.StartGas");
        return SDK_REFUSED;
    }
    return Iface_phybtn_StartGas() ? SDK_OK : SDK_NOT_DONE;
}

int handleLaserOn(const Json::Value& input) {
    logReceive("laser_on", input);
    std::string process;
    LaserOnWait wait;
    if (!readName(input, "LsData1", &process) || !readWait(input, &wait))
        return SDK_UNREADABLE;
    if (laserOnRefused())
        return SDK_REFUSED;
    // Checked before it is made current: a refused start leaves the current set alone.
    if (!Iface_checkLaserDataID2(process)) {
        ReportUserLogAPI(USER_LOG_UNKNOWN_DATA, "1004108.LaserCheck7", process);
        return SDK_BAD_ARGUMENT;
    }
    if (Iface_IsVirtualWelding()) {
        makeCurrent(process);
        return SDK_OK;
    }
    if (!Iface_IsFuncEnabled()) {
        ReportUserLogAPI(USER_LOG_FUNC_NOT_ENABLED, "1004102.FuncNotEnable", "LaserOn");
        return SDK_REFUSED;
    }
    if (wait.ms > LONGEST_IN_PLACE_WAIT_MS) {
        ReportUserLogAPI(USER_LOG_BAD_WAIT, "1004118.ArgError.LaserOnWait", wait.text);
        return SDK_BAD_ARGUMENT;
    }
    makeCurrent(process);
    return startLaser(wait);
}

int handleLaserOff(const Json::Value& input) {
    logReceive("laser_off", input);
    // Never refused. While the program is under way its weld state and matching are its own:
    // a weld on is cut as an error stop, so that the run does not finish as if its seam were
    // welded, and the restart welds the rest of it.
    if (Iface_program_IsActive()) {
        Iface_laserOff_CutByClient();
        return SDK_OK;
    }
    clearRestartRecord();
    Iface_weldState_Exit();
    if (Iface_lsParamMatch_IsOn()) {
        setPowerDataID("");
        Iface_lsParamMatch_Off();
    }
    if (Iface_IsVirtualWelding())
        return SDK_OK;
    if (!Iface_IsFuncEnabled()) {
        ReportUserLogAPI(USER_LOG_FUNC_NOT_ENABLED, "1004102.FuncNotEnable", "LaserOff");
        return SDK_REFUSED;
    }
    if (!Iface_checkLaserDataID()) {
        LOG(WARN) << "laser_weld_sdk.laser_off CheckLaserWeldID miss, skip";
        // Skipped only when nothing is on: a weld without its set is cut, never left on.
        Iface_laserOff_CutWithoutSet();
        return SDK_OK;
    }
    return Iface_laserOff_Start() == 0 ? SDK_OK : SDK_REFUSED;
}

int handleLsParaMatch(const Json::Value& input) {
    logReceive("ls_para_match", input);
    std::string table;
    if (!readName(input, "LsData1", &table))
        return SDK_UNREADABLE;
    if (refusedWhileProgramRuns("1000002.sdk.LsParaMatch"))
        return SDK_REFUSED;
    // Checked before it is made current: a refused table leaves the matching as it was.
    if (!matchTableExists(table)) {
        ReportUserLogAPI(USER_LOG_UNKNOWN_DATA, "1004108.LaserCheck7", table);
        return SDK_BAD_ARGUMENT;
    }
    setPowerDataID(table);
    Iface_lsParamMatch_On();
    return SDK_OK;
}

int handleLsParaMatchOff() {
    LOG(INFO) << "laser_weld_sdk.ls_para_match_off";
    // Ending a program's matching would change its weld's power mid-seam.
    if (refusedWhileProgramRuns("1000002.sdk.LsParaMatch"))
        return SDK_REFUSED;
    setPowerDataID("");
    Iface_lsParamMatch_Off();
    return SDK_OK;
}

kemra::Result cmd_SetProcessParam(kemra::CommandObject* command) {
    return byCode(handleSetProcessParam(inputOf(command)));
}

kemra::Result cmd_SetSetting(kemra::CommandObject* command) {
    return byCode(handleSetSetting(inputOf(command)));
}

kemra::Result cmd_GetStatus(kemra::CommandObject* /*command*/) {
    return buildLaserWeldStatus();
}

kemra::Result cmd_SetVirtualWelding(kemra::CommandObject* command) {
    return byCode(handleSetVirtualWelding(inputOf(command)));
}

kemra::Result cmd_GetVirtualWelding(kemra::CommandObject* /*command*/) {
    Json::Value answer(Json::objectValue);
    answer["virtual_welding"] = Iface_IsVirtualWelding();
    return withData(answer);
}

kemra::Result cmd_SetRedLight(kemra::CommandObject* command) {
    return byCode(handleSetRedLight(inputOf(command)));
}

kemra::Result cmd_SetFeedWire(kemra::CommandObject* command) {
    return byCode(handleSetFeedWire(inputOf(command)));
}

kemra::Result cmd_SetRetractWire(kemra::CommandObject* command) {
    return byCode(handleSetRetractWire(inputOf(command)));
}

kemra::Result cmd_SetManualGas(kemra::CommandObject* command) {
    return byCode(handleSetManualGas(inputOf(command)));
}

kemra::Result cmd_LaserOn(kemra::CommandObject* command) {
    return byCode(handleLaserOn(inputOf(command)));
}

kemra::Result cmd_LaserOff(kemra::CommandObject* command) {
    return byCode(handleLaserOff(inputOf(command)));
}

kemra::Result cmd_LsParaMatch(kemra::CommandObject* command) {
    return byCode(handleLsParaMatch(inputOf(command)));
}

kemra::Result cmd_LsParaMatchOff(kemra::CommandObject* /*command*/) {
    return byCode(handleLsParaMatchOff());
}

}  // namespace laserweld::sdk
