#include "module/lumvex_data_module.h"

#include <mutex>
#include <string>
#include <type_traits>

#include "g3log/g3log.h"
#include "kc/json_file.h"
#include "kemra/plain_data_object.h"
#include "module/laser_weld_interface.h"
#include "module/lumvex_data_def.h"
#include "module/lumvex_data_services.h"
#include "module/weld_data_access.h"
#include "module/weld_data_files.h"
#include "module/weld_data_ranges.h"
#include "module/weld_stored_defaults.h"
#include "tarnel_api/service.h"
#include "tarnel_api/user_log.h"

namespace laserweld::services {

const Service SERVICES[SERVICE_COUNT] = {
    {"set_weld_setting_config", &setWeldSettingConfig},
    {"set_weld_io_config", &setWeldIoConfig},
    {"set_weld_curve_power_config", &setWeldCurvePowerConfig},
    {"set_weld_curve_feed_config", &setWeldCurveFeedConfig},
    {"set_weld_curve_dutycycle_config", &setWeldCurveDutycycleConfig},
    {"set_weld_curve_frequency_config", &setWeldCurveFrequencyConfig},
    {"set_weld_param_list_config", &setWeldParamListConfig},
    {"set_weld_param_match_config", &setWeldParamMatchConfig},
    {"set_weld_enable", &setWeldEnable},
    {"compute_curve_config", &computeCurveConfig},
    {"get_virtual_welding", &getVirtualWelding},
    {"set_virtual_welding", &setVirtualWelding},
    {"start_laserweld_monitor", &startLaserweldMonitor},
    {"set_weld_manual_gas", &setWeldManualGas},
    {"set_weld_retract_wire", &setWeldRetractWire},
    {"set_weld_feed_wire", &setWeldFeedWire},
    {"set_weld_red_light", &setWeldRedLight},
};

Json::Value answer(const Json::Value& code) {
    Json::Value reply(Json::objectValue);
    reply["return"] = code;
    return reply;
}

void logReceive(const Json::Value& request) {
    LOG(INFO) << "receive:" << kemra::JsonRef(request);
}

}  // namespace laserweld::services

LaserWeldDataModule::LaserWeldDataModule() {
    LOG(INFO) << "new LaserWeldDataModule";
}

void LaserWeldDataModule::init() {
    using namespace laserweld;
    LOG(INFO) << "LaserWeldDataModule init";
    createValue<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    createValue<LaserWeldIOConfig>(WELD_IO_CONFIG);
    createValue<LaserWeldCurve>(WELD_CURVE_CONFIG);
    createValue<LaserWeldParameters>(WELD_PARAM_CONFIG);
    createValue<LaserWeldParamMatch>(WELD_PARAM_MATCH);
    createValue<LaserWeldMonitorData>(WELD_MONITOR_DATA);
    createStatus("virtual_welding_status");
    createStatus("weld_redlight_status");
}

void LaserWeldDataModule::idle() {
    using namespace laserweld::services;
    LOG(INFO) << "LaserWeldDataModule idle";
    for (const Service& service : SERVICES)
        tarnel_api::service::RegServiceAPI(SERVICE_GROUP, service.name, service.handler);
    applySavedMainSwitch();
}

// Each value starts from its type's defaults; an object whose name is taken stays unbound.
template <typename T>
void LaserWeldDataModule::createValue(const char* name) {
    auto object = std::make_shared<kemra::CustomDataObject<T>>(
        name, T{}, [](const T& value) { return value.serialize(); },
        [](const kemra::JsonRef& in, T& value) { return value.deserialize(in); });
    if (!kemra::data::mgr().add(object)) {
        LOG(WARN) << "LaserWeldDataModule " << name << " exists already, not bound";
        return;
    }
    // A value out of the ranges the services keep is no more used than one of a wrong type.
    bindAndPersist(object, [&object, name](const Json::Value& stored) {
        const Json::Value document = laserweld::stored::withDefaults(name, stored);
        T fresh;
        if (!fresh.deserialize(kemra::JsonRef(document)))
            return std::string(laserweld::files::WRONG_TYPE);
        const std::string outside = laserweld::ranges::storedOutOfRange(name, document);
        if (!outside.empty())
            return laserweld::files::outOfRange(outside);
        if constexpr (std::is_same_v<T, laserweld::LaserWeldParameters>)
            reportSetsOutOfRange(fresh);
        object->set(fresh);
        return std::string();
    });
}

// A process data set out of range stays stored, for the pendant to show and mend, while the
// other sets stay usable; no weld runs on it (the control core refuses it by name and field).
void LaserWeldDataModule::reportSetsOutOfRange(const laserweld::LaserWeldParameters& sets) {
    for (const auto& [name, set] : sets.ls_data) {
        const std::string outside = laserweld::ranges::processSetOutOfRange(name, set.params);
        if (outside.empty())
            continue;
        LOG(WARN) << "LaserWeldDataModule " << laserweld::WELD_PARAM_CONFIG << " " << outside
                  << ": not welded with until it is set anew";
        tarnel_api::user_log::ReportUserLogAPI(
            laserweld::services::USER_LOG_CONFIGURATION_FAILED, "1003001.Set",
            std::string(laserweld::WELD_PARAM_CONFIG) + " " + outside);
    }
}

void LaserWeldDataModule::createStatus(const char* local) {
    auto object = std::make_shared<kemra::StandardDataObject<bool>>(name(local), false);
    if (!kemra::data::mgr().add(object)) {
        LOG(WARN) << "LaserWeldDataModule " << object->name() << " exists already, not bound";
        return;
    }
    bindAndPersist(object, [&object](const Json::Value& document) {
        if (!document.isBool())
            return std::string(laserweld::files::WRONG_TYPE);
        object->set(document.asBool());
        return std::string();
    });
}

void LaserWeldDataModule::bindAndPersist(const std::shared_ptr<kemra::DataObject>& object,
                                         const laserweld::files::Apply& apply) {
    bindData(object, false, false);
    const std::string path = kc::pathOf(name(), object->name(), "json", "./module");
    laserweld::files::removeWriteLeftovers(path);
    laserweld::files::loadOrSetAside(path, apply);
    auto writing = std::make_shared<std::mutex>();
    object->connect(kemra::EVENT_VALUE_CHANGED, this, [path, writing](kemra::Object& sender, int) {
        auto* json = dynamic_cast<kemra::JsonInterface*>(&sender);
        if (!json)
            return;
        // One write at a time, each of the value current when it runs, so that racing writers
        // leave the file with the latest value.
        std::lock_guard<std::mutex> lock(*writing);
        laserweld::data::noteSaved(kc::writeJson(path, json->serialize()));
    });
}

// With the switch off nothing is connected yet, so nothing is applied and no file is written.
// A saved switch that fails the checks of switching on is not applied: it is stored off.
void LaserWeldDataModule::applySavedMainSwitch() {
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    if (!settings || !settings->get().laser_main_enable)
        return;
    if (!mainSwitchMayGoOn()) {
        LOG(WARN) << "LaserWeldDataModule the saved main switch stays off";
        Iface_updateMainEnable(false);
        return;
    }
    Iface_updateMainEnable(true);
}

kemra::Module* createLaserWeldDataModule() {
    return new LaserWeldDataModule();
}

int laserWeldDataModuleVersion() {
    return 1;
}
