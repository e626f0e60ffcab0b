#pragma once
// Data objects: named objects that hold one value. Each object has its own lock and every
// copy of the value in or out goes through it, so no reader sees a half-written value.

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>

#include "kemra/json.h"
#include "kemra/object.h"

namespace kemra {

class DataObject : public Object {
public:
    using Object::Object;
    virtual std::string valueTypeName() const = 0;
};

template <typename T>
class TemplateInterface {
public:
    virtual ~TemplateInterface() = default;
    virtual T get() const = 0;
    virtual void set(const T& value) = 0;
};

std::string demangle(const char* mangled);

template <typename T>
class TDataObject : public DataObject, public TemplateInterface<T> {
public:
    explicit TDataObject(std::string name, T value = T{})
        : DataObject(std::move(name)), m_value(std::move(value)) {}

    std::string valueTypeName() const override { return demangle(typeid(T).name()); }

    // A copy of the whole value.
    T get() const override {
        std::lock_guard<std::mutex> lock(m_valueMutex);
        return m_value;
    }
    // Replaces the whole value; the writer raises EVENT_VALUE_CHANGED after.
    void set(const T& value) override {
        std::lock_guard<std::mutex> lock(m_valueMutex);
        m_value = value;
    }
    // Changes the value in place under the lock; returns what `change` returns.
    template <typename F>
    auto modify(F&& change) {
        std::lock_guard<std::mutex> lock(m_valueMutex);
        return change(m_value);
    }

private:
    mutable std::mutex m_valueMutex;
    T m_value;
};

template <typename T>
class StandardDataObject : public TDataObject<T>, public JsonInterface {
public:
    using TDataObject<T>::TDataObject;
    bool hasJsonInterface() const override { return true; }
    Json::Value serialize() const override { return this->get().serialize(); }
    bool deserialize(const JsonRef& in) override {
        return this->modify([&](T& value) { return value.deserialize(in); });
    }
};

template <typename T>
class CustomDataObject : public StandardDataObject<T> {
public:
    using Serializer = std::function<Json::Value(const T&)>;
    using Deserializer = std::function<bool(const JsonRef&, T&)>;

    CustomDataObject(std::string name, T value, Serializer serializer, Deserializer deserializer)
        : StandardDataObject<T>(std::move(name), std::move(value)),
          m_serializer(std::move(serializer)),
          m_deserializer(std::move(deserializer)) {}

    // Throws std::bad_function_call without a serializer.
    Json::Value serialize() const override { return m_serializer(this->get()); }
    // False, value unchanged, without a deserializer.
    bool deserialize(const JsonRef& in) override {
        if (!m_deserializer) return false;
        return this->modify([&](T& value) { return m_deserializer(in, value); });
    }

private:
    Serializer m_serializer;
    Deserializer m_deserializer;
};

// The data object of that name holding a T, or null when there is none or it holds another type.
template <typename T>
std::shared_ptr<TDataObject<T>> dataObject(const std::string& name) {
    return std::dynamic_pointer_cast<TDataObject<T>>(d(name));
}

}  // namespace kemra
