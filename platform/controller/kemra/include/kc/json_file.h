#pragma once
// JSON files of the runtime's modules.

#include <json/json.h>

#include <string>

namespace kc {

// The folder that stands for the base "./module"; tests and the simulator point it elsewhere.
// Defaults to LUMVARA_MODULE_DIR when set, else "./module".
void setModuleRoot(const std::string& root);
std::string moduleRoot();

// base/module/object.ext, with the base "./module" replaced by moduleRoot().
std::string pathOf(const std::string& module, const std::string& object, const std::string& ext,
                   const std::string& base = "./module");

// The parsed file; a null value when it is missing, empty or not valid JSON, or is no regular
// file of at most MAX_FILE_BYTES (kc/file_text.h); all but a missing file are logged.
Json::Value readJson(const std::string& path);

// Replaces the file atomically (temporary file in the same folder, flushed, then renamed),
// creating missing folders; a failure is logged as an error and answers false. A value whose
// text readJson would refuse (too large, say) is not written and answers false.
bool writeJson(const std::string& path, const Json::Value& value);

// Styled JSON text, as written to the files; text other than ASCII stays UTF-8.
std::string jsonSerialize(const Json::Value& value);

}  // namespace kc
