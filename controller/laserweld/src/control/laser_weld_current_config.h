#pragma once
// The weld configuration as it stands at the moment a control step reads it, and the number
// format of the control core's trace lines; shared by its source files.

#include <cstdio>
#include <string>

#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"

namespace laserweld::current {

inline LaserWeldSettingConfig settingsNow() {
    auto object = kemra::dataObject<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    return object ? object->get() : LaserWeldSettingConfig();
}

// The recipe of `id`; an id that is not in the table reads as the recipe defaults.
inline LsParam recipeOf(const std::string& id) {
    auto object = kemra::dataObject<LaserWeldParameters>(WELD_PARAM_CONFIG);
    if (!object) {
        return LsParam();
    }
    return object->modify([&](const LaserWeldParameters& table) {
        auto it = table.ls_data.find(id);
        return it == table.ls_data.end() ? LsParam() : it->second.params;
    });
}

inline std::string sixDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace laserweld::current
