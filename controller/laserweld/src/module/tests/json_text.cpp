/*
 * Wraps the jsoncpp reader and writer for tests, with the strict part being that bad text throws
 * instead of yielding a null value.
 */
#include "json_text.h"

#include <memory>
#include <stdexcept>

namespace laserweld::test {

Json::Value parseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        // Carries the parser's errors and the text itself.
        throw std::invalid_argument("bad test JSON: " + errors + " in " + text);
    }
    return value;
}

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace laserweld::test
