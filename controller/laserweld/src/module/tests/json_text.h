#pragma once
// JSON text for tests: payloads written inline and values compared as parsed JSON.

#include <json/json.h>

#include <string>

namespace laserweld::test {

// Parses `text` (comments allowed); fails the calling test through an exception when invalid.
Json::Value parseJson(const std::string& text);

// Compact text of a value, for messages.
std::string compact(const Json::Value& value);

}  // namespace laserweld::test
