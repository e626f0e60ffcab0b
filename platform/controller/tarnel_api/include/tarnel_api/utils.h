#pragma once
// Small runtime utilities: text-to-JSON parsing and process-wide singletons.

#include <json/json.h>

#include <string>

namespace tarnel_api::utils {

// Parses `text` into `value`; false (value null) when the text is not valid JSON.
bool LoadFromStringAPI(const std::string& text, Json::Value& value);

// Base of a process-wide singleton made on first use and destroyed at unload.
template <typename T>
class SingletonBaseAPI {
public:
    static T& instance() {
        static T object;
        return object;
    }
    SingletonBaseAPI(const SingletonBaseAPI&) = delete;
    SingletonBaseAPI& operator=(const SingletonBaseAPI&) = delete;

protected:
    SingletonBaseAPI() = default;
    virtual ~SingletonBaseAPI() = default;
};

}  // namespace tarnel_api::utils
