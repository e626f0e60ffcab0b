#pragma once
// Files and JSON texts as the runtime takes them in: only regular files up to a size limit,
// and JSON nested no deeper than a limit, so that a pipe, a device or a hostile document can
// neither block a reader, nor exhaust the memory, nor overflow the stack.

#include <json/json.h>

#include <cstddef>
#include <string>

namespace kc {

// A data file larger than this is refused.
inline constexpr std::size_t MAX_FILE_BYTES = std::size_t{4} << 20;
// Arrays and objects nested deeper than this are refused.
inline constexpr int MAX_JSON_DEPTH = 256;

enum class FileRead { Read, Missing, Refused };

// The whole content of the regular file `path` of at most `limit` bytes. Missing when there is
// no such file; Refused with the reason in `error` when it is no regular file, is larger, or
// cannot be read.
FileRead readFileText(const std::string& path, std::string& text, std::string& error,
                      std::size_t limit = MAX_FILE_BYTES);

// JSON text (comments allowed); false with the reason on one line, which names the line and
// column ("Line 2, Column 5: ...").
bool parseJsonText(const std::string& text, Json::Value& value, std::string& error);

// Whether a file holding `text` would be read: at most MAX_FILE_BYTES of JSON text that
// parses; false with the reason otherwise.
bool readableJsonText(const std::string& text, std::string& error);

}  // namespace kc
