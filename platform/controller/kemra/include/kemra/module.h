#pragma once
// Runtime modules: objects that the runtime creates by name from the creator table and drives
// through init, idle and deinit; and the tables that plugins fill while they are being loaded.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kemra/object.h"

namespace kemra {

class Module;

namespace entry {
Module* createModule(const std::string& name);
}  // namespace entry

class Module : public Object {
  public:
    Module();
    ~Module() override;

    // The name the runtime created the module under; empty before.
    std::string name() const override;
    // "<module name>.<local>": the full name of an object or command of this module.
    std::string name(const std::string& local) const;

    virtual void init() {}
    virtual void idle() {}
    // Drops the adopted objects and every connection the module made on them.
    virtual void deinit();

    // The module keeps the object alive until deinit.
    void adoptObj(std::shared_ptr<Object> object);
    std::vector<std::shared_ptr<Object>> adoptedObjects() const;

  private:
    friend Module* entry::createModule(const std::string& name);

    std::string m_moduleName;
    mutable std::mutex m_adoptedMutex;
    std::vector<std::shared_ptr<Object>> m_adopted;
};

using ModuleCreator = std::function<Module*()>;

// Filled while plugins load (single-threaded); an existing name keeps its entry.
std::map<std::string, ModuleCreator>& moduleCreator();
std::map<std::string, std::function<int()>>& ver();

namespace entry {

std::map<std::string, int>& modulePriority();

// The created module of that name, or null.
Module* module(const std::string& name);

// The runtime's side. Creates the module from its creator (which the runtime owns from then
// on) and names it; the existing one when it was created already; null without a creator or
// when the creator answers null.
Module* createModule(const std::string& name);
// Names in the order of creation.
std::vector<std::string> createdModules();
// Runs deinit and deletes every module, the last created first.
void destroyModules();

}  // namespace entry
}  // namespace kemra
