#pragma once
// The JSON files of the weld configuration at start-up: a file is used only when it reads
// whole; one that does not is moved aside for the user and reported, never rewritten.

#include <json/json.h>

#include <functional>
#include <string>

namespace laserweld::files {

enum class Loaded {
    Absent,    // no file, or an empty document: the object keeps its defaults
    Whole,     // the document was taken
    SetAside,  // the file did not read whole: renamed aside, the object keeps its defaults
};

// Why a document is not taken: a value of the wrong type, or one out of its field's range.
inline constexpr char WRONG_TYPE[] = "a value of the wrong type";
std::string outOfRange(const std::string& field);

// Answers why it did not take the document (storing nothing then), or empty when it took it.
using Apply = std::function<std::string(const Json::Value&)>;

// Takes the document of `path` through `apply`. A file that exists but gives no document
// (too large, not JSON, no regular file), or that `apply` refuses, is renamed to
// `path` + ".bad-<time>", logged and reported to the user log with the reason.
Loaded loadOrSetAside(const std::string& path, const Apply& apply);

// Removes the temporaries ("<file>.tmpXXXXXX") that a write cut short left beside `path`.
void removeWriteLeftovers(const std::string& path);

}  // namespace laserweld::files
