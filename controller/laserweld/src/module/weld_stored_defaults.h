#pragma once
// Files written by older versions may lack members added since. At start-up a member that a
// stored file lacks (or holds as null) takes its default instead of the 0 that the value types
// read for an absent key, so that such a file keeps working; members it holds are read as
// they stand.

#include <json/json.h>

#include <string>

namespace laserweld::stored {

// The stored document of the data object `object` with the members it lacks filled in: the
// device settings and each process data set; any other document as it is.
Json::Value withDefaults(const std::string& object, const Json::Value& document);

}  // namespace laserweld::stored
