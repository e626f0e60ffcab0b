#pragma once
// Modules whose data objects live in JSON files under the module folder.

#include <memory>

#include "kemra/data_object.h"
#include "kemra/module.h"

namespace kx {

class Module : public kemra::Module {
  public:
    // Adopts the object. With `load`, a non-empty file kc::pathOf(name(), object name, "json")
    // is read into the object through its JSON interface; with `save`, every change event
    // rewrites the file with the object's whole value. False when loading or saving is asked
    // of an object without a JSON interface (the object is adopted all the same).
    bool bindData(std::shared_ptr<kemra::DataObject> object, bool load, bool save);
};

}  // namespace kx
