#pragma once
// The shape of a configuration payload before it is read: the value types read a missing or
// null member as 0 and convert a member of another JSON type (a number where a port name
// belongs becomes its text, a number where a flag belongs becomes true), so such a payload
// would be stored as something the sender never meant. A payload passes when it is a
// non-empty object whose members named by the value type are present (where the sender
// always sends them all), not null and of the JSON type the value type writes, with text (and
// table names) in UTF-8, as the files keep it. Each refusal is logged with the member's name.
// Ranges are weld_data_ranges' work.

#include "kemra/json.h"

namespace laserweld::shapes {

// The device settings: all 18 members.
bool settingsWhole(const kemra::JsonRef& settings);
// The IO assignment: all 94 members.
bool ioConfigWhole(const kemra::JsonRef& io);
// A table of process data sets; `whole`: every member of each named set is present.
bool processSetsWellTyped(const kemra::JsonRef& sets, bool whole);
// A table of speed-matching tables, each with all its members.
bool matchTablesWhole(const kemra::JsonRef& tables);

}  // namespace laserweld::shapes
