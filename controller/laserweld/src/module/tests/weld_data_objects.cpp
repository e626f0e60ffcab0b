/*
 * Sets up weld data objects backed by JSON files, and a throwaway folder for those files. Each
 * object is registered, loaded from its file, and only then connected to a handler that writes it
 * back on EVENT_VALUE_CHANGED. File paths are fixed at creation, so a TempModuleRoot must exist
 * before the WeldDataObjects that use it.
 */
#include "weld_data_objects.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "kc/json_file.h"
#include "module/lumvex_data_def.h"

namespace laserweld::test {

WeldDataObjects::WeldDataObjects() {
    create<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    create<LaserWeldIOConfig>(WELD_IO_CONFIG);
    create<LaserWeldCurve>(WELD_CURVE_CONFIG);
    create<LaserWeldParameters>(WELD_PARAM_CONFIG);
    create<LaserWeldParamMatch>(WELD_PARAM_MATCH);
    create<LaserWeldMonitorData>(WELD_MONITOR_DATA);
}

WeldDataObjects::~WeldDataObjects() {
    for (const auto& object : m_objects) {
        // The handler holds a raw pointer to the object and must be gone before the object is
        // released.
        object->disconnect(this);
        kemra::data::mgr().remove(object->name());
    }
}

std::string WeldDataObjects::filePath(const std::string& object) {
    return kc::pathOf(LASER_WELD_DATA_MODULE, object, "json", "./module");
}

template <typename T>
void WeldDataObjects::create(const char* name) {
    auto object = std::make_shared<kemra::CustomDataObject<T>>(
        name, T{}, [](const T& value) { return value.serialize(); },
        [](const kemra::JsonRef& in, T& value) { return value.deserialize(in); });
    // A refused object is not kept, so the destructor cannot remove an entry registered by someone
    // else.
    if (!kemra::data::mgr().add(object))
        return;
    m_objects.push_back(object);

    const std::string path = filePath(name);
    const Json::Value stored = kc::readJson(path);
    // Loading happens before the handler is connected, so it cannot rewrite the file.
    if (!stored.empty())
        object->deserialize(kemra::JsonRef(stored));

    // One writer at a time per file, each writing the value current when it runs, so the
    // file ends with the last value even when writers race.
    auto writeMutex = std::make_shared<std::mutex>();
    // A shared pointer captured in the object's own handler would keep the object alive forever.
    kemra::CustomDataObject<T>* raw = object.get();
    object->connect(kemra::EVENT_VALUE_CHANGED, this, [raw, path, writeMutex](kemra::Object&, int) {
        std::lock_guard<std::mutex> lock(*writeMutex);
        kc::writeJson(path, raw->serialize());
    });
}

TempModuleRoot::TempModuleRoot() : m_previous(kc::moduleRoot()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumvara-data-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern then holds the real folder name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    kc::setModuleRoot(m_path);
}

TempModuleRoot::~TempModuleRoot() {
    kc::setModuleRoot(m_previous);
    // The error code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace laserweld::test
