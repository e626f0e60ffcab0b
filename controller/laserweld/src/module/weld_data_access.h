#pragma once
// Writing the weld configuration from outside input: the pendant's services and the SDK
// commands apply a payload whole or not at all, and neither switches welding on by the way.

#include <exception>
#include <utility>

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

// An on/off payload: absent or null is off, a boolean is itself, a number is on unless 0.
// False (flag untouched) for any other kind of value.
bool readFlag(const kemra::JsonRef& in, bool* on);

}  // namespace laserweld::data
