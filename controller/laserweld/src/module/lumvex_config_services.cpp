// The configuration services: device settings, IO assignment, curves, process data sets,
// speed-matching tables, the main switch and the curve fit of the pendant's curve page.

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "g3log/g3log.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "module/lumvex_data_def.h"
#include "module/lumvex_data_module.h"
#include "module/lumvex_data_services.h"
#include "module/weld_data_access.h"
#include "module/weld_data_ranges.h"
#include "module/weld_payload_shapes.h"
#include "tarnel_api/io.h"
#include "tarnel_api/user_log.h"

namespace laserweld::services {
namespace {

using tarnel_api::user_log::ReportUserLogAPI;

constexpr int USER_LOG_BAD_REGISTER = 1003101;
constexpr int USER_LOG_WIRE_FEEDER_UNSUPPORTED = 1002302;
constexpr int USER_LOG_CURVES_INCOMPLETE = 1005101;
// The type value that makes a channel's port a register, with its bias as the index.
// LaserWeldIOConfig::normaliseBiases compares with the same 2 and zeroes the bias under other
// types, so the two have to change together.
constexpr int REGISTER_TYPE = 2;

kemra::JsonRef payloadOf(const Json::Value& request, const char* service) {
    return kemra::JsonRef(request).at(service);
}

// The object a service writes, or null after the log line.
template <typename T>
std::shared_ptr<kemra::TDataObject<T>> objectToWrite(const char* name) {
    auto object = kemra::dataObject<T>(name);
    if (!object) {
        LOG(INFO) << "LaserWeldDataModule " << name << " is null";
    }
    return object;
}

void logDeserializeError(const char* service) {
    LOG(INFO) << "LaserWeldDataModule " << service << " deserialize error";
}

// ---- IO registers ----

using IoConfig = LaserWeldIOConfig;

// One row ties a channel's name to its fields in the IO configuration through member pointers, so
// a single loop can test the channels of any IoConfig. A new channel needs a row in the table
// below to take part in the register, board and duplicate-output checks.
struct RegisterCheck {
    const char* name;
    int IoConfig::*type;
    std::string IoConfig::*port;
    int IoConfig::*bias;
    bool IoConfig::*enabled;  // null: always checked
    const char* kind;
    bool writable;  // the outputs
};

// clang-format off
#define LW_REGISTER_CHECK(ch, kind, writable)                                                 \
    {#ch, &IoConfig::ch##_type, &IoConfig::ch##_port, &IoConfig::ch##_bias,                  \
     &IoConfig::ch##_enabled, kind, writable}
// clang-format on

// In the order they are checked.
const RegisterCheck REGISTER_CHECKS[] = {
    {"laser_enable", &IoConfig::laser_enable_type, &IoConfig::laser_enable_port,
     &IoConfig::laser_enable_bias, nullptr, "DO", true},
    LW_REGISTER_CHECK(red_light, "DO", true),
    {"gas_protect", &IoConfig::gas_protect_type, &IoConfig::gas_protect_port,
     &IoConfig::gas_protect_bias, nullptr, "DO", true},
    LW_REGISTER_CHECK(wire_feed, "DO", true),
    LW_REGISTER_CHECK(retract_direction, "DO", true),
    LW_REGISTER_CHECK(manual_wire_feed, "DO", true),
    LW_REGISTER_CHECK(manual_retract, "DO", true),
    LW_REGISTER_CHECK(adhesion_detection_en, "DO", true),
    LW_REGISTER_CHECK(descent_signal, "DO", true),
    LW_REGISTER_CHECK(swing_job, "GO", true),
    LW_REGISTER_CHECK(process_job, "GO", true),
    LW_REGISTER_CHECK(power, "AO", true),
    LW_REGISTER_CHECK(frequency, "AO", true),
    LW_REGISTER_CHECK(duty_cycle, "AO", true),
    LW_REGISTER_CHECK(wire_speed, "AO", true),
    LW_REGISTER_CHECK(light_feedback, "DI", false),
    LW_REGISTER_CHECK(laser_alarm, "DI", false),
    LW_REGISTER_CHECK(shield_gas_feedback, "DI", false),
    LW_REGISTER_CHECK(wire_feed_feedback, "DI", false),
    LW_REGISTER_CHECK(wire_feeder_alarm, "DI", false),
    LW_REGISTER_CHECK(adhesion_detection_feedback, "DI", false),
    LW_REGISTER_CHECK(external_alarm, "DI", false),
    LW_REGISTER_CHECK(power_feedback, "AI", false),
    LW_REGISTER_CHECK(wire_speed_feedback, "AI", false),
};

#undef LW_REGISTER_CHECK

// Every channel is checked, also after a failure, so that each bad one is reported.
bool registersValid(const IoConfig& io) {
    bool valid = true;
    for (const RegisterCheck& check : REGISTER_CHECKS) {
        if (check.enabled && !(io.*check.enabled))
            continue;
        // The call stands left of && so that it runs even when valid is already false; with the
        // operands swapped, the first bad channel would keep the later ones from being checked.
        valid = validateRegisterPortForIoConfig(io.*check.port, io.*check.type, check.kind,
                                                check.writable) &&
                valid;
    }
    return valid;
}

// Channels without a flag, laser_enable and gas_protect, count as used in every configuration; the
// others follow their own flag.
bool channelUsed(const IoConfig& io, const RegisterCheck& channel) {
    return !channel.enabled || io.*channel.enabled;
}

// A signal serves one output only: the same port and type (and, for a register, the same
// index) on two used outputs would drive both. Every used output needs a port.
bool outputsApart(const IoConfig& io) {
    std::map<std::string, const char*> taken;
    for (const RegisterCheck& output : REGISTER_CHECKS) {
        // Inputs are passed over, as the rule concerns signals that get driven. An output switched
        // off claims nothing, so another one may use its port.
        if (!output.writable || !channelUsed(io, output))
            continue;
        const std::string& port = io.*output.port;
        std::string why;
        if (port.empty()) {
            why = std::string(output.name) + " has no port";
        } else {
            const int type = io.*output.type;
            // Port "R7" with type 0 gives the key "R7_0". With type 2 and bias 3 the key is
            // "R7_2_3", so index 4 of the same register, "R7_2_4", still counts as a separate
            // signal.
            std::string key = port + "_" + std::to_string(type);
            if (type == REGISTER_TYPE)
                key += "_" + std::to_string(io.*output.bias);
            const auto [it, added] = taken.emplace(key, output.name);
            if (!added)
                why = "port " + port + " serves " + it->second + " and " + output.name;
        }
        // The first missing port or clash ends the check, unlike registersValid, which goes
        // through the whole table.
        if (!why.empty()) {
            LOG(WARN) << "LaserWeldDataModule weld_io_config " << why;
            ReportUserLogAPI(USER_LOG_CONFIGURATION_FAILED, "1003001.Set",
                             "weld_io_config: " + why);
            return false;
        }
    }
    return true;
}

tarnel_api::io::Analog& registerAccess() {
    static tarnel_api::io::Analog analog;
    return analog;
}

constexpr int GROUP_TYPE = 1;

// The signal a channel of this kind drives or reads, as the machines pick it by type.
bool signalOnBoard(const std::string& port, const std::string& kind, int type) {
    // An analogue channel can go out over a group signal: kind "AO" with type 1 is looked up as a
    // group output and with another type as an analogue output. Kinds "DO" and "DI" ignore the
    // type. What reaches the last line is "GO", the kind of swing_job and process_job.
    tarnel_api::io::Analog& io = registerAccess();
    if (kind == "AO")
        return type == GROUP_TYPE ? io.IsGoExist(port) : io.IsAoExist(port);
    if (kind == "AI")
        return type == GROUP_TYPE ? io.IsGiExist(port) : io.IsAiExist(port);
    if (kind == "DO")
        return io.IsDoExist(port);
    if (kind == "DI")
        return io.IsDiExist(port);
    return io.IsGoExist(port);
}

// A channel in use on a signal the board lacks would only fail when welding is switched on.
// An empty name leaves a channel unassigned; registers get the register check below.
bool signalsOnBoard(const IoConfig& io) {
    for (const RegisterCheck& channel : REGISTER_CHECKS) {
        const std::string& port = io.*channel.port;
        const int type = io.*channel.type;
        // The tests before signalOnBoard have to come first, since they sort out channels for
        // which a lookup by name has no meaning. An empty port gets through here and can be
        // stored, but outputsApart refuses it for a used output when the main switch is turned on.
        if (!channelUsed(io, channel) || port.empty() || type == REGISTER_TYPE ||
            signalOnBoard(port, channel.kind, type)) {
            continue;
        }
        LOG(WARN) << "set_weld_io_config " << channel.name << " port " << port
                  << " is not on the board";
        ReportUserLogAPI(USER_LOG_BAD_REGISTER, "1003101.Port", port);
        return false;
    }
    return true;
}

// ---- curves ----

using CurveUpdate = bool (LaserWeldCurve::*)(const kemra::JsonRef&);

// Shared path of the four curve services: `update` picks the LaserWeldCurve method and with it the
// curve that changes. Values out of range are refused before the object is touched. `success` is
// passed in because the services do not all reply with the same JSON type.
Json::Value updateCurve(const Json::Value& request, const char* service, CurveUpdate update,
                        const Json::Value& success) {
    logReceive(request);
    auto object = objectToWrite<LaserWeldCurve>(WELD_CURVE_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    if (!ranges::curveInRange(service, payloadOf(request, service)))
        return answer(RET_UNREADABLE);
    const kemra::JsonRef in(request);
    const LaserWeldCurve before = object->get();
    // The update method receives the whole request and not the payload, because it looks up the
    // member with its own command name itself.
    if (!data::replaceIfRead(*object, [&](LaserWeldCurve& curve) { return (curve.*update)(in); })) {
        logDeserializeError(service);
        return answer(RET_UNREADABLE);
    }
    if (!data::saveOrRestore(*object, before))
        return answer(RET_NOT_SAVED);
    return answer(success);
}

// ---- main switch ----

// Only IO-driven wire feeders have a driver.
bool wireFeederAllowsWelding(const LaserWeldSettingConfig& settings) {
    // With the feeder off its communication type is not looked at, so type 1 with feeder_enable
    // false does not stop welding. With the feeder on, LASER_COMM_TYPE_ANALOG passes and other
    // values are refused with a user-log entry. LaserWeldSettingConfig::deserialize applies the
    // same rule when settings are read, so a newly supported type has to be added in both places.
    if (!settings.feeder_enable)
        return true;
    switch (settings.wire_feeder_comm_type) {
        case LASER_COMM_TYPE_ANALOG:
            return true;
        case 1:
            ReportUserLogAPI(USER_LOG_WIRE_FEEDER_UNSUPPORTED, "1002302.Unsupported.CommType.1",
                             "");
            return false;
        case 2:
            ReportUserLogAPI(USER_LOG_WIRE_FEEDER_UNSUPPORTED, "1002302.Unsupported.CommType.2",
                             "");
            return false;
        default:
            ReportUserLogAPI(USER_LOG_WIRE_FEEDER_UNSUPPORTED, "1002302.Unsupported.CommType",
                             "other");
            return false;
    }
}

}  // namespace

Json::Value setWeldSettingConfig(const Json::Value& request) {
    logReceive(request);
    const kemra::JsonRef payload = payloadOf(request, "set_weld_setting_config");
    // The payload is read into a local object, so a refused request leaves the stored settings
    // alone even though deserialize may have filled part of the fields before it gave up.
    LaserWeldSettingConfig settings;
    // The reader refuses an unsupported wire feeder with its own user-log entry, so it reads
    // before the ranges refuse the same value.
    if (!shapes::settingsWhole(payload) || !settings.deserialize(payload) ||
        !ranges::settingsInRange(payload)) {
        LOG(INFO) << "LaserWeldDataModule deserialize error";
        return answer(RET_UNREADABLE);
    }
    auto object = objectToWrite<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    const LaserWeldSettingConfig before = object->get();
    // The payload's laser_main_enable was read too; a plain set(settings) here would let a request
    // turn the main switch on past the checks in mainSwitchMayGoOn.
    data::storeSettingsKeepingMainSwitch(*object, settings);
    if (!data::saveOrRestore(*object, before))
        return answer(RET_NOT_SAVED);
    return answer(RET_OK);
}

// Works in two stages: what can be judged from the payload and the board comes first, then the
// register checks and the store run inside the idle-cell callback. A successful store costs the
// caller another second of waiting, while refusals return without that wait.
Json::Value setWeldIoConfig(const Json::Value& request) {
    logReceive(request);
    const kemra::JsonRef payload = payloadOf(request, "set_weld_io_config");
    IoConfig io;
    if (!shapes::ioConfigWhole(payload) || !ranges::ioConfigInRange(payload) ||
        !io.deserialize(payload) || !signalsOnBoard(io)) {
        logDeserializeError("set_weld_io_config");
        return answer(RET_UNREADABLE);
    }
    auto object = objectToWrite<IoConfig>(WELD_IO_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    // The outputs now on are switched off through the assignment they were switched on by; a
    // weld that starts meanwhile waits for the store and switches on through the new one.
    int ret = RET_OK;
    // The lambda reports through `ret`, because the bool returned here tells whether the change
    // was let in, not how the store went. That is why busy is answered first and `ret` is looked
    // at afterwards.
    const bool idle = Iface_ChangeWhileCellIdle([&] {
        if (!registersValid(io)) {
            LOG(INFO) << "LaserWeldDataModule set_weld_io_config register permission/type "
                         "validate failed";
            ret = RET_BAD_REGISTER;
            return;
        }
        const IoConfig before = object->get();
        object->set(io);
        if (!data::saveOrRestore(*object, before))
            ret = RET_NOT_SAVED;
    });
    if (!idle) {
        LOG(WARN) << "LaserWeldDataModule set_weld_io_config refused, the cell is active";
        ReportUserLogAPI(USER_LOG_BUSY, "1000002.SetWeldIoConfig", "set_weld_io_config");
        return answer(RET_BUSY);
    }
    if (ret != RET_OK)
        return answer(ret);
    // The machines pick the new assignment up before the pendant goes on.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return answer(RET_OK);
}

bool validateRegisterPortForIoConfig(const std::string& port, int type,
                                     const std::string& expectIoType, bool needWritable) {
    // Types other than register return true at once. For a register, existence, type and, for
    // outputs, write access are tested in that order; the first failure is reported under its own
    // key and ends the check, so the later tests can count on an existing register.
    if (type != REGISTER_TYPE)
        return true;
    if (port.empty()) {
        reportInvalidRegisterConfig(port, "1003101.Port");
        return false;
    }
    tarnel_api::io::Analog& analog = registerAccess();
    std::string actual;
    if (!analog.RegisterType(port, actual)) {
        reportInvalidRegisterConfig(port, "1003101.Port");
        return false;
    }
    if (!analog.CheckRegisterCanUsedAsIO(port, expectIoType)) {
        LOG(WARN) << "set_weld_io_config register type mismatch, port=" << port
                  << ", expect_io_type=" << expectIoType << ", actual=" << actual;
        reportInvalidRegisterConfig(port, "1003101.RegType");
        return false;
    }
    bool writable = false;
    // Inputs skip this query. For outputs a failed query counts like a read-only register, which
    // is why the result and `writable` are both tested.
    if (needWritable && (!analog.RegisterWriteable(port, writable) || !writable)) {
        reportInvalidRegisterConfig(port, "1003101.RegWritable");
        return false;
    }
    return true;
}

void reportInvalidRegisterConfig(const std::string& port, const std::string& key) {
    LOG(WARN) << "set_weld_io_config invalid register port: " << port << ", paras_key: " << key;
    ReportUserLogAPI(USER_LOG_BAD_REGISTER, key, port);
}

Json::Value setWeldCurvePowerConfig(const Json::Value& request) {
    // This service replies with RET_OK as a number, while the other three curve services reply
    // with the string "0". Making them alike would change what clients receive.
    return updateCurve(request, "set_weld_curve_power_config", &LaserWeldCurve::PowerUpdate,
                       Json::Value(RET_OK));
}

Json::Value setWeldCurveFeedConfig(const Json::Value& request) {
    return updateCurve(request, "set_weld_curve_feed_config", &LaserWeldCurve::FeedUpdate,
                       Json::Value("0"));
}

Json::Value setWeldCurveDutycycleConfig(const Json::Value& request) {
    return updateCurve(request, "set_weld_curve_dutycycle_config", &LaserWeldCurve::DutycycleUpdate,
                       Json::Value("0"));
}

Json::Value setWeldCurveFrequencyConfig(const Json::Value& request) {
    return updateCurve(request, "set_weld_curve_frequency_config", &LaserWeldCurve::FrequencyUpdate,
                       Json::Value("0"));
}

Json::Value setWeldParamListConfig(const Json::Value& request) {
    logReceive(request);
    auto object = objectToWrite<LaserWeldParameters>(WELD_PARAM_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    const kemra::JsonRef in(request);
    const kemra::JsonRef sets = in.at("set_weld_param_list_config");
    if (!shapes::processSetsWellTyped(sets, true) || !ranges::processSetsInRange(sets))
        return answer(RET_UNREADABLE);
    const LaserWeldParameters before = object->get();
    if (!data::replaceIfRead(*object,
                             [&](LaserWeldParameters& sets) { return sets.fromCommand(in); })) {
        logDeserializeError("set_weld_param_list_config");
        return answer(RET_UNREADABLE);
    }
    if (!data::saveOrRestore(*object, before))
        return answer(RET_NOT_SAVED);
    return answer("0");
}

Json::Value setWeldParamMatchConfig(const Json::Value& request) {
    logReceive(request);
    const kemra::JsonRef payload = payloadOf(request, "set_weld_param_match_config");
    auto object = objectToWrite<LaserWeldParamMatch>(WELD_PARAM_MATCH);
    if (!object)
        return answer(RET_NO_OBJECT);
    if (!shapes::matchTablesWhole(payload) || !ranges::matchTablesInRange(payload))
        return answer(RET_UNREADABLE);
    const LaserWeldParamMatch before = object->get();
    if (!data::replaceIfRead(
            *object, [&](LaserWeldParamMatch& tables) { return tables.deserialize(payload); })) {
        logDeserializeError("set_weld_param_match_config");
        return answer(RET_UNREADABLE);
    }
    if (!data::saveOrRestore(*object, before))
        return answer(RET_NOT_SAVED);
    return answer(RET_OK);
}

Json::Value setWeldEnable(const Json::Value& request) {
    logReceive(request);
    return answer(LaserWeldDataModule::setMainEnable(request));
}

Json::Value computeCurveConfig(const Json::Value& request) {
    logReceive(request);
    // Nothing is stored here: the points come from the request and the fit goes back as a plain
    // object instead of through answer(). Count, slope and intercept start at zero, so the reply
    // has defined numbers even if a helper leaves them unwritten.
    int count = 0;
    std::map<double, int> points;
    double slope = 0.0;
    double intercept = 0.0;
    ParseWeldCurveJson(payloadOf(request, "compute_curve_config"), &count, &points);
    linearRegression(points, &slope, &intercept);
    Json::Value fit(Json::objectValue);
    fit["Node"] = count;
    fit["slope"] = slope;
    fit["intercept"] = intercept;
    return fit;
}

}  // namespace laserweld::services

bool LaserWeldDataModule::setMainEnable(const Json::Value& request) {
    using laserweld::services::wireFeederAllowsWelding;
    LOG(INFO) << "LASERWELD::" << __FILE__ << ":" << __LINE__
              << " LaserWeldDataModule setMainEnable";
    // The type test comes first because jsoncpp's operator[] with a key throws on a value that is
    // neither object nor null. A missing member gives null and thus an empty text.
    const Json::Value& payload = request.isObject() ? request["set_weld_enable"] : Json::Value();
    const std::string text = payload.isString() ? payload.asString() : std::string();
    // The comparison is exact: "TRUE" switches on, while "true", "FALSE", a JSON boolean and a
    // missing member switch off.
    const bool enable = text == "TRUE";
    // Switching the function off is always allowed: the checks guard only switching it on.
    if (enable && !mainSwitchMayGoOn())
        return false;
    // When switching on, mainSwitchMayGoOn has already looked for this object, but a switch-off
    // skips that method and needs the test here.
    if (!kemra::d(laserweld::WELD_SETTING_CONFIG)) {
        LOG(INFO) << "LaserWeldDataModule " << laserweld::WELD_SETTING_CONFIG << " is null";
        return false;
    }
    LOG(INFO) << "LASERWELD::" << __FILE__ << ":" << __LINE__
              << " LaserWeldDataModule setMainEnable strEnable = " << text;
    // Has to come before the update, so that savedSinceReset speaks about the save of this call
    // and not about an earlier one.
    laserweld::data::resetSaveOutcome();
    // The outcomes of the update and of the save are kept apart: a saved update can still return
    // false through `done`, and an unsaved one returns false whatever `done` says.
    const bool done = Iface_updateMainEnable(enable) != 0;
    if (!laserweld::data::savedSinceReset()) {
        LOG(ERROR) << "LaserWeldDataModule setMainEnable " << text << " not saved";
        // The file still holds the switch off: welding stays off with it. A switch-off that
        // cannot be saved stays off all the same.
        if (enable)
            Iface_updateMainEnable(false);
        return false;
    }
    return done;
}

bool LaserWeldDataModule::mainSwitchMayGoOn() {
    using namespace laserweld;
    // The conditions go from the curves to the data objects, the feeder, the registers and the
    // outputs, and the first that fails ends the check. Switching on thus brings up one kind of
    // problem at a time, although registersValid lists all bad registers at once.
    if (!CheckWeldCurveSave()) {
        LOG(INFO) << "LASERWELD::" << __FILE__ << ":" << __LINE__
                  << " LaserWeldDataModule WeldCurve was Not Save Config ";
        LOG(WARN) << "LASERWELD:: " << __FILE__ << ":" << __LINE__ << "Report user log :"
                  << "1005101.NotConfig";
        tarnel_api::user_log::ReportUserLogAPI(services::USER_LOG_CURVES_INCOMPLETE,
                                               "1005101.NotConfig", "");
        return false;
    }
    auto settings = kemra::dataObject<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    auto io = kemra::dataObject<LaserWeldIOConfig>(WELD_IO_CONFIG);
    if (!settings || !io) {
        LOG(INFO) << "LaserWeldDataModule " << (settings ? WELD_IO_CONFIG : WELD_SETTING_CONFIG)
                  << " is null";
        return false;
    }
    // One copy for both checks, so that they judge the same assignment even if a new one is stored
    // in between.
    const LaserWeldIOConfig assignment = io->get();
    return services::wireFeederAllowsWelding(settings->get()) &&
           services::registersValid(assignment) && services::outputsApart(assignment);
}
