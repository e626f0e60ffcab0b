#pragma once
// Writing the weld configuration from outside input: the pendant's services and the SDK
// commands apply a payload whole or not at all, and neither switches welding on by the way.

#include <exception>
#include <utility>

#include "g3log/g3log.h"

#include "kemra/data_object.h"
#include "kemra/json.h"
#include "module/lumvex_data_def.h"

namespace laserweld::data {

// Runs `read` on a copy of the object's value and keeps the copy only when it answers true,
// all under the object's lock; a throwing reader counts as false. So a payload that fails part
// way leaves the stored value, and with it the file, as it was.
template <typename T, typename Read>
bool replaceIfRead(kemra::TDataObject<T>& object, Read&& read) {
    return object.modify([&read](T& value) {
        T copy = value;
        try {
            if (!read(copy))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        value = std::move(copy);
        return true;
    });
}

// Replaces the device settings but keeps the stored main switch: welding is switched on and
// off only through the main-switch update, which checks the curves and connects the welder.
void storeSettingsKeepingMainSwitch(kemra::TDataObject<LaserWeldSettingConfig>& object,
                                    const LaserWeldSettingConfig& settings);

// The save handler of the data module reports each file write here, on the thread that fired
// the change event; a writer asks for the outcome of the events it fired.
void noteSaved(bool written);
// Forgets the outcome of earlier writes on this thread.
void resetSaveOutcome();
// False when a file write on this thread failed since the last reset.
bool savedSinceReset();

// Fires the change event; true when the object's file took the value (or no file is bound).
bool fireAndSave(kemra::DataObject& object);

// Fires the change event; when the file did not take the value, `previous` is put back
// without an event, so the value in memory is what the file holds.
template <typename T>
bool saveOrRestore(kemra::TDataObject<T>& object, const T& previous) {
    if (fireAndSave(object))
        return true;
    object.set(previous);
    LOG(ERROR) << "LaserWeldDataModule " << object.name()
               << " not saved, the previous value is kept";
    return false;
}

// Fires the change event of a status switched off: the value stays off whatever the file
// takes, as the output follows it off and the status must say what the output is. True when
// the file took it.
bool saveSwitchOff(kemra::DataObject& object);

// An on/off payload: absent or null is off, a boolean is itself, a number is on unless 0.
// False (flag untouched) for any other kind of value.
bool readFlag(const kemra::JsonRef& in, bool* on);

}  // namespace laserweld::data
