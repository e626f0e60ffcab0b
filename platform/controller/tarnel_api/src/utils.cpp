/*
 * Parses a text as exactly one JSON value and reports failure by returning false instead of
 * throwing jsoncpp exceptions.
 */
#include "tarnel_api/utils.h"

#include <memory>

namespace tarnel_api::utils {

bool LoadFromStringAPI(const std::string& text, Json::Value& value) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (const Json::Exception&) {  // e.g. nesting deeper than the reader allows
    }
    if (!parsed) {
        // A failed parse may leave a partly filled value, so it is reset to null.
        value = Json::Value();
    }
    return parsed;
}

}  // namespace tarnel_api::utils
