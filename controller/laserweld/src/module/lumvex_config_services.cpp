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
#include "tarnel_api/io.h"
#include "tarnel_api/user_log.h"

namespace laserweld::services {
namespace {

using tarnel_api::user_log::ReportUserLogAPI;

constexpr int USER_LOG_BAD_REGISTER = 1003101;
constexpr int USER_LOG_BUSY = 1000002;
constexpr int USER_LOG_WIRE_FEEDER_UNSUPPORTED = 1002302;
constexpr int USER_LOG_CURVES_INCOMPLETE = 1005101;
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

struct RegisterCheck {
    int IoConfig::*type;
    std::string IoConfig::*port;
    bool IoConfig::*enabled;  // null: always checked
    const char* kind;
    bool writable;
};

#define LW_REGISTER_CHECK(ch, kind, writable) \
    { &IoConfig::ch##_type, &IoConfig::ch##_port, &IoConfig::ch##_enabled, kind, writable }

// In the order they are checked.
const RegisterCheck REGISTER_CHECKS[] = {
    {&IoConfig::laser_enable_type, &IoConfig::laser_enable_port, nullptr, "DO", true},
    LW_REGISTER_CHECK(red_light, "DO", true),
    {&IoConfig::gas_protect_type, &IoConfig::gas_protect_port, nullptr, "DO", true},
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
        valid = validateRegisterPortForIoConfig(io.*check.port, io.*check.type, check.kind,
                                                check.writable) &&
                valid;
    }
    return valid;
}

tarnel_api::io::Analog& registerAccess() {
    static tarnel_api::io::Analog analog;
    return analog;
}

// ---- curves ----

using CurveUpdate = bool (LaserWeldCurve::*)(const kemra::JsonRef&);

Json::Value updateCurve(const Json::Value& request, const char* service, CurveUpdate update,
                        const Json::Value& success) {
    logReceive(request);
    auto object = objectToWrite<LaserWeldCurve>(WELD_CURVE_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    const kemra::JsonRef in(request);
    if (!data::replaceIfRead(*object, [&](LaserWeldCurve& curve) { return (curve.*update)(in); })) {
        logDeserializeError(service);
        return answer(RET_UNREADABLE);
    }
    object->trigger(kemra::EVENT_VALUE_CHANGED);
    return answer(success);
}

// ---- main switch ----

// Only IO-driven wire feeders have a driver.
bool wireFeederAllowsWelding(const LaserWeldSettingConfig& settings) {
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
    LaserWeldSettingConfig settings;
    if (!settings.deserialize(payloadOf(request, "set_weld_setting_config"))) {
        LOG(INFO) << "LaserWeldDataModule deserialize error";
        return answer(RET_UNREADABLE);
    }
    auto object = objectToWrite<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    data::storeSettingsKeepingMainSwitch(*object, settings);
    object->trigger(kemra::EVENT_VALUE_CHANGED);
    return answer(RET_OK);
}

Json::Value setWeldIoConfig(const Json::Value& request) {
    logReceive(request);
    IoConfig io;
    if (!io.deserialize(payloadOf(request, "set_weld_io_config"))) {
        logDeserializeError("set_weld_io_config");
        return answer(RET_UNREADABLE);
    }
    auto object = objectToWrite<IoConfig>(WELD_IO_CONFIG);
    if (!object)
        return answer(RET_NO_OBJECT);
    // The outputs now on are switched off through the assignment they were switched on by.
    if (Iface_IsCellActive()) {
        LOG(WARN) << "LaserWeldDataModule set_weld_io_config refused, the cell is active";
        ReportUserLogAPI(USER_LOG_BUSY, "1000002.SetWeldIoConfig", "set_weld_io_config");
        return answer(RET_BUSY);
    }
    if (!registersValid(io)) {
        LOG(INFO) << "LaserWeldDataModule set_weld_io_config register permission/type validate "
                     "failed";
        return answer(RET_BAD_REGISTER);
    }
    object->set(io);
    object->trigger(kemra::EVENT_VALUE_CHANGED);
    // The machines pick the new assignment up before the pendant goes on.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return answer(RET_OK);
}

bool validateRegisterPortForIoConfig(const std::string& port, int type,
                                     const std::string& expectIoType, bool needWritable) {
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
    if (!data::replaceIfRead(*object,
                             [&](LaserWeldParameters& sets) { return sets.fromCommand(in); })) {
        logDeserializeError("set_weld_param_list_config");
        return answer(RET_UNREADABLE);
    }
    object->trigger(kemra::EVENT_VALUE_CHANGED);
    return answer("0");
}

Json::Value setWeldParamMatchConfig(const Json::Value& request) {
    logReceive(request);
    const kemra::JsonRef payload = payloadOf(request, "set_weld_param_match_config");
    auto object = objectToWrite<LaserWeldParamMatch>(WELD_PARAM_MATCH);
    if (!object)
        return answer(RET_NO_OBJECT);
    if (!data::replaceIfRead(
            *object, [&](LaserWeldParamMatch& tables) { return tables.deserialize(payload); })) {
        logDeserializeError("set_weld_param_match_config");
        return answer(RET_UNREADABLE);
    }
    object->trigger(kemra::EVENT_VALUE_CHANGED);
    return answer(RET_OK);
}

Json::Value setWeldEnable(const Json::Value& request) {
    logReceive(request);
    return answer(LaserWeldDataModule::setMainEnable(request));
}

Json::Value computeCurveConfig(const Json::Value& request) {
    logReceive(request);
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
    const Json::Value& payload = request.isObject() ? request["set_weld_enable"] : Json::Value();
    const std::string text = payload.isString() ? payload.asString() : std::string();
    const bool enable = text == "TRUE";
    // Switching the function off is always allowed: the checks guard only switching it on.
    if (enable && !CheckWeldCurveSave()) {
        LOG(INFO) << "LASERWELD::" << __FILE__ << ":" << __LINE__
                  << " LaserWeldDataModule WeldCurve was Not Save Config ";
        LOG(WARN) << "LASERWELD:: " << __FILE__ << ":" << __LINE__ << "Report user log :"
                  << "1005101.NotConfig";
        tarnel_api::user_log::ReportUserLogAPI(laserweld::services::USER_LOG_CURVES_INCOMPLETE,
                                               "1005101.NotConfig", "");
        return false;
    }
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    if (!settings) {
        LOG(INFO) << "LaserWeldDataModule " << laserweld::WELD_SETTING_CONFIG << " is null";
        return false;
    }
    if (enable && !wireFeederAllowsWelding(settings->get()))
        return false;
    LOG(INFO) << "LASERWELD::" << __FILE__ << ":" << __LINE__
              << " LaserWeldDataModule setMainEnable strEnable = " << text;
    return Iface_updateMainEnable(enable) != 0;
}
