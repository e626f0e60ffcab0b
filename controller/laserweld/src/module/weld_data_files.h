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

// Takes the document of `path` through `apply`, which answers whether it read the document
// whole (and stored nothing otherwise). A file that exists but gives no document, or that
// `apply` refuses, is renamed to `path` + ".bad-<time>", logged and reported to the user log.
Loaded loadOrSetAside(const std::string& path,
                      const std::function<bool(const Json::Value&)>& apply);

// Removes the temporaries ("<file>.tmpXXXXXX") that a write cut short left beside `path`.
void removeWriteLeftovers(const std::string& path);

}  // namespace laserweld::files
