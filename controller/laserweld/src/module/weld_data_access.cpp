/*
 * Fires change events and learns whether the files took the values. The outcome travels through a
 * per-thread flag: fireAndSave resets it, triggers the event, and reads what noteSaved left, so
 * handlers must report on the firing thread.
 */
#include "module/weld_data_access.h"

#include "g3log/g3log.h"

namespace laserweld::data {
namespace {

// Initial-exec: the plugin is loaded with dlopen, and dynamic TLS trips the leak checker at exit.
thread_local bool t_saved __attribute__((tls_model("initial-exec"))) = true;

}  // namespace

void noteSaved(bool written) {
    // One failed write keeps the flag false until the next reset, even when later writes succeed.
    t_saved = t_saved && written;
}

void resetSaveOutcome() {
    t_saved = true;
}

bool savedSinceReset() {
    return t_saved;
}

bool fireAndSave(kemra::DataObject& object) {
    resetSaveOutcome();
    object.trigger(kemra::EVENT_VALUE_CHANGED);
    return savedSinceReset();
}

bool saveSwitchOff(kemra::DataObject& object) {
    if (fireAndSave(object))
        return true;
    LOG(ERROR) << "LaserWeldDataModule " << object.name()
               << " not saved, switched off all the same";
    return false;
}

void storeSettingsKeepingMainSwitch(kemra::TDataObject<LaserWeldSettingConfig>& object,
                                    const LaserWeldSettingConfig& settings) {
    const bool asked = settings.laser_main_enable;
    // Runs inside modify, so the switch cannot change between reading it and putting it back.
    const bool kept = object.modify([&settings](LaserWeldSettingConfig& value) {
        const bool mainEnable = value.laser_main_enable;
        value = settings;
        value.laser_main_enable = mainEnable;
        return mainEnable;
    });
    // Logged only when the payload asked for a different switch state.
    if (asked != kept) {
        LOG(INFO) << "LaserWeldDataModule laser_main_enable stays " << (kept ? "true" : "false")
                  << ", switched only by set_weld_enable";
    }
}

bool readFlag(const kemra::JsonRef& in, bool* on) {
    const Json::Value& value = in.value();
    if (value.isNull()) {
        *on = false;
    } else if (value.isBool()) {
        *on = value.asBool();
    } else if (value.isNumeric()) {
        *on = value.asDouble() != 0.0;
    } else {
        return false;
    }
    return true;
}

}  // namespace laserweld::data
