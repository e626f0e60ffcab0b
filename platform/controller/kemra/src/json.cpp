/*
 * Reads JSON through lightweight views that point at a value, or at nothing, and may share
 * ownership of the document around it. Looking up a member or element yields another view with the
 * same owner, so chained optional lookups tolerate a missing step and end in the caller's
 * fallback. The conversions share one helper that sorts out absent and null values before jsoncpp
 * converts the rest.
 */
#include "kemra/json.h"

#include <stdexcept>

namespace kemra {
namespace {

const Json::Value& nullValue() {
    // Static, so value() can return a reference to it when nothing is viewed.
    static const Json::Value null;
    return null;
}

template <typename T, typename Convert>
T convert(const Json::Value* v, T fallback, bool* ok, Convert conv) {
    // Cleared first, so it stays false when conv throws on an incompatible type.
    if (ok) *ok = false;
    if (!v || v->isNull()) return fallback;
    T result = conv(*v);
    if (ok) *ok = true;
    return result;
}

}  // namespace

JsonRef::JsonRef() = default;

// No owner is kept: the caller's value must outlive this view and those taken from it.
JsonRef::JsonRef(const Json::Value& value) : m_value(&value) {}

JsonRef::JsonRef(Json::Value&& value)
    : m_owner(std::make_shared<const Json::Value>(std::move(value))), m_value(m_owner.get()) {}

// m_value is read from m_owner, as `value` has been moved from; a null pointer gives an absent
// view.
JsonRef::JsonRef(std::shared_ptr<const Json::Value> value)
    : m_owner(std::move(value)), m_value(m_owner.get()) {}

JsonRef::JsonRef(std::shared_ptr<const Json::Value> owner, const Json::Value* value)
    : m_owner(std::move(owner)), m_value(value) {}

bool JsonRef::has(const std::string& key) const {
    return isObject() && m_value->isMember(key);
}

JsonRef JsonRef::at(const std::string& key, bool required, bool* found) const {
    const bool present = has(key);
    if (found) *found = present;
    if (!present) {
        if (required) throw Json::LogicError("missing member: " + key);
        return JsonRef(m_owner, nullptr);
    }
    // Shares the owner, so a member of an owned document stays valid after the parent view is
    // gone.
    return JsonRef(m_owner, &(*m_value)[key]);
}

JsonRef JsonRef::at(int index, bool required, bool* found) const {
    // With three elements, 0 to 2 are present; -1 and 3 are absent.
    const bool present = isArray() && index >= 0 && index < static_cast<int>(m_value->size());
    if (found) *found = present;
    if (!present) {
        if (required) throw Json::LogicError("missing element: " + std::to_string(index));
        return JsonRef(m_owner, nullptr);
    }
    return JsonRef(m_owner, &(*m_value)[static_cast<Json::ArrayIndex>(index)]);
}

int JsonRef::arraySize() const { return isArray() ? static_cast<int>(m_value->size()) : 0; }

int JsonRef::size() const {
    return (isArray() || isObject()) ? static_cast<int>(m_value->size()) : 0;
}

std::vector<std::string> JsonRef::objectKeys() const {
    return isObject() ? m_value->getMemberNames() : std::vector<std::string>{};
}

int JsonRef::toInt(int fallback, bool* ok) const {
    return convert(m_value, fallback, ok, [](const Json::Value& v) { return v.asInt(); });
}

unsigned JsonRef::toUInt(unsigned fallback, bool* ok) const {
    return convert(m_value, fallback, ok, [](const Json::Value& v) { return v.asUInt(); });
}

bool JsonRef::toBool(bool fallback, bool* ok) const {
    return convert(m_value, fallback, ok, [](const Json::Value& v) { return v.asBool(); });
}

double JsonRef::toDouble(double fallback, bool* ok) const {
    return convert(m_value, fallback, ok, [](const Json::Value& v) { return v.asDouble(); });
}

std::string JsonRef::toString(const std::string& fallback, bool* ok) const {
    return convert(m_value, fallback, ok, [](const Json::Value& v) { return v.asString(); });
}

const Json::Value& JsonRef::value() const { return m_value ? *m_value : nullValue(); }

std::ostream& operator<<(std::ostream& os, const JsonRef& ref) {
    if (!ref.exists()) return os << "<absent>";
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return os << Json::writeString(builder, ref.value());
}

}  // namespace kemra
