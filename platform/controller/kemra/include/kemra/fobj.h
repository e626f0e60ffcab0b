#pragma once
// Function objects: callables that a module publishes under a full name for the runtime and
// other modules to call.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kemra/object.h"

namespace kemra {

class Module;

class FuncObjectBase : public Object {
  public:
    using Object::Object;
};

// F is the std::function type of the callable.
template <typename F>
class FuncObject : public FuncObjectBase {
  public:
    FuncObject(std::string name, std::shared_ptr<F> function)
        : FuncObjectBase(std::move(name)), m_function(std::move(function)) {}
    std::shared_ptr<F> function() const { return m_function; }

  private:
    std::shared_ptr<F> m_function;
};

// Publishes `object` under `name` for `module`. A taken name keeps its object unless
// `replace`; false when nothing was published (also for a null object).
bool registerFobj(Module* module, const std::string& name, std::shared_ptr<FuncObjectBase> object,
                  bool replace);

std::shared_ptr<FuncObjectBase> findFobj(const std::string& name);
std::vector<std::string> fobjNames();
// Forgets every function object published by `module`.
void unregisterFobjs(const Module* module);

// The callable published under `name` with exactly the type F, or null.
template <typename F>
std::shared_ptr<F> fobj(const std::string& name) {
    auto object = std::dynamic_pointer_cast<FuncObject<F>>(findFobj(name));
    return object ? object->function() : nullptr;
}

}  // namespace kemra
