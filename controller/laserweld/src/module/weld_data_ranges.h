#pragma once
// The ranges of the weld configuration's fields, as the pendant's editors take them: a payload
// of a service or an SDK command is refused whole when a field it holds is not a finite
// number in its field's range, or when a curve or a speed-matching table cannot be used.
// Absent (or null) fields are not checked: they read as their value type says. Each refusal
// is logged with the field's name; nothing is clamped.

#include <string>

#include "kemra/json.h"
#include "module/lumvex_data_def.h"

namespace laserweld::ranges {

// The device settings object.
bool settingsInRange(const kemra::JsonRef& settings);
// The IO assignment object: channel types and register indices; the group type (1) only on the
// analogue channels, the others take it as native.
bool ioConfigInRange(const kemra::JsonRef& io);
// A table object of process data sets ({"LsData1": {...}, ...}).
bool processSetsInRange(const kemra::JsonRef& sets);
// The payload of one curve service (`service` names the kind): 2 to 10 nodes, the first node
// count points in range with command and physical values strictly increasing, each command
// value in hundredths.
bool curveInRange(const char* service, const kemra::JsonRef& curve);
// An object of speed-matching tables: four rows each, in range, the speed strictly increasing
// and every enabled output too.
bool matchTablesInRange(const kemra::JsonRef& tables);

// The same ranges over the stored form of the data object `object`, as start-up reads its file:
// a curve whose node count is 0 is not set up yet. A group type on a channel without a group
// form and a command value finer than a hundredth, which the services refuse, are used as
// stored. The process data sets are not checked here but one by one below. The first field out
// of range with the reason, or empty when all are in range or the object has no ranges.
std::string storedOutOfRange(const std::string& object, const kemra::JsonRef& stored);

// One process data set `name` as it is used: the first field out of range with the reason
// ("LsData1 welding_speed outside 1..200"), or empty when the set may be welded with.
std::string processSetOutOfRange(const std::string& name, const LsParam& set);

}  // namespace laserweld::ranges
