#pragma once
// A scriptable stand-in for the motion module's entries, for tests that run without the
// module: a list of cached command records and the answer of the search for the laser data
// command before a line. Process-wide; clear() between tests.

#include <optional>
#include <vector>

#include "control/laser_weld_records.h"

namespace fake_motion {

// The cached records, program after program; found by file and line.
void setRecords(std::vector<laserweld::LASER_CMD_DATA> records);
// What FindPrevLaserDataCmd_Entry answers; none: not found.
void setPreviousLaserData(std::optional<laserweld::LASER_CMD_DATA> record);
int previousLaserDataSearches();
// Empties the records and forgets the scripted answer and the call count.
void clear();

// A record at `line` of `file` with the hash FILE_line_NAME.
laserweld::LASER_CMD_DATA record(const std::string& file, int line, const std::string& name,
                                 std::vector<std::string> args = {});

}  // namespace fake_motion
