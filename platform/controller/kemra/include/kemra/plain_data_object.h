#pragma once
// Standard data objects of plain values, whose JSON form is the value itself: a flag is a JSON
// boolean, a JSON value is itself.

#include <json/json.h>

#include <type_traits>

#include "kemra/data_object.h"

namespace kemra {

template <typename T>
class PlainDataObject : public TDataObject<T>, public JsonInterface {
  public:
    using TDataObject<T>::TDataObject;
    bool hasJsonInterface() const override { return true; }
    Json::Value serialize() const override { return Json::Value(this->get()); }
    // False, value unchanged, for a JSON value of another kind.
    bool deserialize(const JsonRef& in) override {
        if constexpr (std::is_same_v<T, bool>) {
            if (!in.value().isBool())
                return false;
            this->set(in.value().asBool());
        } else {
            this->set(in.value());
        }
        return true;
    }
};

template <>
class StandardDataObject<bool> : public PlainDataObject<bool> {
  public:
    using PlainDataObject<bool>::PlainDataObject;
};

template <>
class StandardDataObject<Json::Value> : public PlainDataObject<Json::Value> {
  public:
    using PlainDataObject<Json::Value>::PlainDataObject;
};

}  // namespace kemra
