#include "tarnel_api/utils.h"

#include <memory>

namespace tarnel_api::utils {

bool LoadFromStringAPI(const std::string& text, Json::Value& value) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        value = Json::Value();
        return false;
    }
    return true;
}

}  // namespace tarnel_api::utils
