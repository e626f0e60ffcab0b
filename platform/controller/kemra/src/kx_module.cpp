/*
 * Keeps a data object in step with a JSON file whose path is made from the module's and the
 * object's names: loading fills the object once, saving rewrites the file at each value-changed
 * event.
 */
#include "kx/module.h"

#include "kc/json_file.h"

namespace kx {
namespace {

bool emptyDocument(const Json::Value& document) {
    return document.isNull() || ((document.isObject() || document.isArray()) && document.empty());
}

}  // namespace

bool Module::bindData(std::shared_ptr<kemra::DataObject> object, bool load, bool save) {
    if (!object)
        return false;
    adoptObj(object);
    if (!load && !save)
        return true;
    auto* json = dynamic_cast<kemra::JsonInterface*>(object.get());
    if (!json)
        return false;

    const std::string path = kc::pathOf(name(), object->name(), "json");
    if (load) {
        Json::Value document = kc::readJson(path);
        if (!emptyDocument(document))
            json->deserialize(kemra::JsonRef(document));
    }
    if (save) {
        // The sender is the object itself, so the handler holds no reference to it.
        const kemra::Module* receiver = this;
        // disconnect matches receivers by address and kemra::Module::deinit passes its own this,
        // hence the conversion to that base. Connecting after the load keeps deserialize from
        // triggering a write.
        object->connect(kemra::EVENT_VALUE_CHANGED, receiver, [path](kemra::Object& sender, int) {
            if (auto* value = dynamic_cast<kemra::JsonInterface*>(&sender)) {
                kc::writeJson(path, value->serialize());
            }
        });
    }
    return true;
}

}  // namespace kx
