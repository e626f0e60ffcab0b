// The operation services: virtual welding, red light, manual gas, manual wire feed and
// retract, and the monitor switch. While the robot program runs they refuse to start an action
// by hand.

#include "g3log/g3log.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "module/lumvex_data_def.h"
#include "module/lumvex_data_services.h"
#include "module/weld_data_access.h"
#include "tarnel_api/user_log.h"

namespace laserweld::services {
namespace {

const char* text(bool on) {
    return on ? "true" : "false";
}

// The service's on/off payload; false when it is of a kind that is no switch.
bool readSwitch(const Json::Value& request, const char* service, bool* on) {
    return data::readFlag(kemra::JsonRef(request).at(service), on);
}

void reportBusy(const char* key, const char* suffix = "") {
    LOG(WARN) << "LASERWELD:: " << __FILE__ << ":" << __LINE__ << "Report user log :" << key
              << suffix;
    tarnel_api::user_log::ReportUserLogAPI(USER_LOG_BUSY, key, "");
}

std::shared_ptr<kemra::TDataObject<bool>> statusToWrite(const char* name) {
    auto status = kemra::dataObject<bool>(name);
    if (!status) {
        LOG(INFO) << "LaserWeldDataModule " << name << " is null";
    }
    return status;
}

using WireAction = int (*)(const bool&);

Json::Value manualWire(const Json::Value& request, const char* service, const char* busyKey,
                       WireAction action) {
    logReceive(request);
    bool on = false;
    if (!readSwitch(request, service, &on))
        return answer(RET_UNREADABLE);
    // Only starting is refused: a feed started before the program must stay stoppable.
    if (on && Iface_step_IsLaserOn()) {
        reportBusy(busyKey);
        return answer(RET_BUSY);
    }
    return answer(action(on) ? RET_OK : RET_REFUSED);
}

}  // namespace

Json::Value getVirtualWelding(const Json::Value& /*request*/) {
    const bool status = Iface_IsVirtualWelding();
    LOG(INFO) << "LaserWeldDataModule get_virtual_welding is " << text(status);
    return answer(status);
}

Json::Value setVirtualWelding(const Json::Value& request) {
    logReceive(request);
    bool on = false;
    if (!readSwitch(request, "set_virtual_welding", &on))
        return answer(RET_UNREADABLE);
    // Also while paused mid-run: the resumed seam would be welded, or not, other than it
    // began.
    if (Iface_program_IsActive()) {
        reportBusy("1000002.phtybtn.SetVirtualWeld", "set virtual weld");
        return answer(RET_REFUSED);
    }
    auto status = statusToWrite(VIRTUAL_WELDING_STATUS);
    if (!status)
        return answer(RET_NO_OBJECT);
    LOG(INFO) << "LaserWeldDataModule set_virtual_welding is " << text(on);
    const bool before = status->get();
    status->set(on);
    return answer(data::saveOrRestore(*status, before) ? RET_OK : RET_REFUSED);
}

Json::Value startLaserweldMonitor(const Json::Value& request) {
    logReceive(request);
    bool on = false;
    if (!readSwitch(request, "start_laserweld_monitor", &on))
        return answer(RET_UNREADABLE);
    Iface_phybtn_StartMonitor(on);
    return answer(RET_OK);
}

Json::Value setWeldManualGas(const Json::Value& request) {
    logReceive(request);
    if (Iface_step_IsLaserOn()) {
        reportBusy("1000002.phtybtn.StartGas");
        return answer(RET_BUSY);
    }
    return answer(Iface_phybtn_StartGas() ? RET_OK : RET_REFUSED);
}

Json::Value setWeldRetractWire(const Json::Value& request) {
    return manualWire(request, "set_weld_retract_wire", "1000002.phtybtn.RetractWire",
                      &Iface_phybtn_RetractWire);
}

Json::Value setWeldFeedWire(const Json::Value& request) {
    return manualWire(request, "set_weld_feed_wire", "1000002.phtybtn.FeedWire",
                      &Iface_phybtn_FeedWire);
}

Json::Value setWeldRedLight(const Json::Value& request) {
    logReceive(request);
    bool on = false;
    if (!readSwitch(request, "set_weld_red_light", &on))
        return answer(RET_UNREADABLE);
    if (Iface_step_IsLaserOn()) {
        reportBusy("1000002.phtybtn.RedLight");
        return answer(RET_BUSY);
    }
    auto status = statusToWrite(WELD_REDLIGHT_STATUS);
    if (!status) {
        // Without a status the light reads as off: it can still be switched off.
        if (!on)
            Iface_phybtn_RedLight();
        return answer(RET_NO_OBJECT);
    }
    LOG(INFO) << "LaserWeldDataModule weld_redlight_status is " << text(on);
    const bool before = status->get();
    status->set(on);
    if (!on) {
        // A switch-off always switches; the answer says when its status was not saved.
        const bool saved = data::saveSwitchOff(*status);
        Iface_phybtn_RedLight();
        return answer(saved ? RET_OK : RET_REFUSED);
    }
    // A switch-on that the file did not take is not applied either.
    if (!data::saveOrRestore(*status, before))
        return answer(RET_REFUSED);
    // The output follows the stored status; failing to set it does not change the answer.
    Iface_phybtn_RedLight();
    return answer(RET_OK);
}

}  // namespace laserweld::services
