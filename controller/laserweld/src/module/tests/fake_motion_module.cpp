/*
 * Answers the motion module's entry points from a small scripted state, so the facade can be
 * linked and tested alone. Tests fill the state through the fake_motion functions; the facade then
 * reads it back through the entries, either by file and line or by visiting the records in order.
 * One mutex guards all of that state, because tests call in from several threads. Entries the
 * tests don't script always answer "not found" or an empty string.
 */
#include "fake_motion_module.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <utility>

#include "module/laser_weld_interface.h"
#include "module/laser_weld_motion_records.h"

namespace {

std::mutex g_mutex;
std::vector<laserweld::LASER_CMD_DATA> g_records;
std::optional<laserweld::LASER_CMD_DATA> g_previous;
int g_previousSearches = 0;

std::string lower(std::string text) {
    // Takes unsigned char because std::tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Ignores the case of the file name, as the records hold it in lower case. The first match wins,
// and a copy is returned so that nothing refers to the list once the lock is released.
std::optional<laserweld::LASER_CMD_DATA> recordAt(const std::string& file, int line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& record : g_records) {
        if (record.cmd_file == lower(file) && record.line == line) {
            return record;
        }
    }
    return std::nullopt;
}

}  // namespace

namespace fake_motion {

void setRecords(std::vector<laserweld::LASER_CMD_DATA> records) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_records = std::move(records);
}

void setPreviousLaserData(std::optional<laserweld::LASER_CMD_DATA> record) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_previous = std::move(record);
}

int previousLaserDataSearches() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_previousSearches;
}

void clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_records.clear();
    g_previous.reset();
    g_previousSearches = 0;
}

laserweld::LASER_CMD_DATA record(const std::string& file, int line, const std::string& name,
                                 std::vector<std::string> args) {
    laserweld::LASER_CMD_DATA data;
    // The facade's own key function builds the hash, so the records match keys a test makes with
    // MakeCmdKey.
    data.cmd_hash = MakeCmdKey(file, line, name);
    data.command = lower(name);
    data.cmd_file = lower(file);
    data.line = line;
    data.args = std::move(args);
    return data;
}

}  // namespace fake_motion

// ---- the entries ----

bool IsPrevCmd_Entry(const std::string&, int, const std::string&, bool) {
    return false;
}

bool CheckNextCmd_Entry(const std::string&, int, const std::string&) {
    return false;
}

bool cmdcheck_getNextCmd(const std::string&, int, const std::string&, laserweld::LASER_CMD_DATA&) {
    return false;
}

bool LookupCmd_Entry(const std::string& file, int line, laserweld::LASER_CMD_DATA& record) {
    const auto found = recordAt(file, line);
    if (found) {
        record = *found;
    }
    return found.has_value();
}

// The index reported is simply the line number. A null index asks only whether the position is
// cached.
bool FindCmdLine_Entry(const std::string& file, int line, int* index) {
    const bool found = recordAt(file, line).has_value();
    if (found && index) {
        *index = line;
    }
    return found;
}

std::string GetLaserOnAfter_Entry(const std::string&) {
    return std::string();
}

bool FindPrevLaserDataCmd_Entry(const std::string&, int, const std::vector<std::string>&,
                                laserweld::LASER_CMD_DATA& found) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Counted before the answer is known, so searches that find nothing are included. The
    // arguments are ignored.
    ++g_previousSearches;
    if (!g_previous) {
        return false;
    }
    found = *g_previous;
    return true;
}

void ClearCommandCheckCache_Entry() {
    {
        // The inner block releases the mutex before the registry is cleared, so the facade is
        // never called with it held.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_records.clear();
    }
    ClearTriggerIdMap();
}

void GetLaserWeldMotionModule(std::function<void(const laserweld::LASER_CMD_DATA&)> visit) {
    // Held during the whole walk: the visitor must not call back into an entry that locks, since
    // std::mutex can't be locked twice by one thread.
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& record : g_records) {
        visit(record);
    }
}
