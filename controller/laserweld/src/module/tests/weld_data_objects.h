#pragma once
// Test stand-in for the data module's start-up, until that module exists.

#include <memory>
#include <string>
#include <vector>

#include "kemra/data_object.h"

namespace laserweld::test {

// Creates the six weld data objects with their defaults, registers them with the data manager,
// loads each from its JSON file and rewrites that file whenever the object raises
// EVENT_VALUE_CHANGED. Removes the objects it registered when destroyed.
class WeldDataObjects {
  public:
    WeldDataObjects();
    ~WeldDataObjects();
    WeldDataObjects(const WeldDataObjects&) = delete;
    WeldDataObjects& operator=(const WeldDataObjects&) = delete;

    // Where the object's JSON file lives under the current module root.
    static std::string filePath(const std::string& object);

  private:
    template <typename T>
    void create(const char* name);

    std::vector<std::shared_ptr<kemra::DataObject>> m_objects;
};

// A fresh module root folder for the life of the object; the previous root comes back after.
class TempModuleRoot {
  public:
    TempModuleRoot();
    ~TempModuleRoot();
    TempModuleRoot(const TempModuleRoot&) = delete;
    TempModuleRoot& operator=(const TempModuleRoot&) = delete;

    const std::string& path() const { return m_path; }

  private:
    std::string m_previous;
    std::string m_path;
};

}  // namespace laserweld::test
