#include "module/weld_stored_defaults.h"

#include "module/lumvex_data_def.h"

namespace laserweld::stored {
namespace {

// `document` with the members of `defaults` that it lacks; anything but an object as it is.
Json::Value overDefaults(const Json::Value& document, const Json::Value& defaults) {
    if (!document.isObject())
        return document;
    Json::Value filled = document;
    for (const std::string& key : defaults.getMemberNames()) {
        if (!filled.isMember(key) || filled[key].isNull())
            filled[key] = defaults[key];
    }
    return filled;
}

const Json::Value& settingsDefaults() {
    static const Json::Value defaults = LaserWeldSettingConfig().serialize();
    return defaults;
}

Json::Value processSetDefaults(const Json::Value& set) {
    Json::Value defaults = serializeLsParam(LsParam());
    // The older form of a set names its start delay "extension_delay", which the reader takes
    // when "delay_time_start" is absent.
    if (set.isObject() && set.isMember("extension_delay"))
        defaults.removeMember("delay_time_start");
    return defaults;
}

}  // namespace

Json::Value withDefaults(const std::string& object, const Json::Value& document) {
    if (object == WELD_SETTING_CONFIG)
        return overDefaults(document, settingsDefaults());
    if (object != WELD_PARAM_CONFIG || !document.isObject())
        return document;
    Json::Value filled = document;
    for (const std::string& name : document.getMemberNames())
        filled[name] = overDefaults(document[name], processSetDefaults(document[name]));
    return filled;
}

}  // namespace laserweld::stored
