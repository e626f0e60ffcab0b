#pragma once
// The runtime's JSON reader and the interface of values that read and write themselves as JSON.

#include <json/json.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kemra {

class JsonRef;

// Values that convert to and from JSON. Not deleted through this interface.
class JsonInterface {
public:
    virtual Json::Value serialize() const = 0;
    virtual bool deserialize(const JsonRef& in) = 0;

protected:
    JsonInterface() = default;
    JsonInterface(const JsonInterface&) = default;
    JsonInterface& operator=(const JsonInterface&) = default;
    ~JsonInterface() = default;
};

// A read-only view of a JSON value, or of nothing (an absent key or index).
// Absent and null values give the fallback of a conversion; a present value of an
// incompatible type throws Json::LogicError, as jsoncpp's own conversions do.
class JsonRef {
public:
    JsonRef();
    JsonRef(const Json::Value& value);  // NOLINT: views the caller's value
    JsonRef(Json::Value&& value);       // NOLINT: owns the value
    explicit JsonRef(std::shared_ptr<const Json::Value> value);

    bool exists() const { return m_value != nullptr; }
    bool isNull() const { return !m_value || m_value->isNull(); }
    bool isObject() const { return m_value && m_value->isObject(); }
    bool isArray() const { return m_value && m_value->isArray(); }

    bool has(const std::string& key) const;
    // The member `key`; absent when missing or when this is not an object. With `required`
    // a missing member throws. `found` (when given) tells whether the member exists.
    JsonRef at(const std::string& key, bool required = false, bool* found = nullptr) const;
    JsonRef at(int index, bool required = false, bool* found = nullptr) const;
    JsonRef operator[](const std::string& key) const { return at(key); }

    int arraySize() const;  // 0 unless an array
    int size() const;       // members of an object or elements of an array
    std::vector<std::string> objectKeys() const;

    // `ok` (when given) is true only when a present, non-null value was converted.
    int toInt(int fallback = 0, bool* ok = nullptr) const;
    unsigned toUInt(unsigned fallback = 0, bool* ok = nullptr) const;
    bool toBool(bool fallback = false, bool* ok = nullptr) const;
    double toDouble(double fallback = 0.0, bool* ok = nullptr) const;
    std::string toString(const std::string& fallback = "", bool* ok = nullptr) const;

    // The viewed value; a null value when absent.
    const Json::Value& value() const;

private:
    JsonRef(std::shared_ptr<const Json::Value> owner, const Json::Value* value);

    std::shared_ptr<const Json::Value> m_owner;  // keeps an owned document alive
    const Json::Value* m_value = nullptr;
};

// Compact one-line JSON, for log lines; "<absent>" when absent.
std::ostream& operator<<(std::ostream& os, const JsonRef& ref);

}  // namespace kemra
