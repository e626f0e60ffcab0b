/*
 * Loads a configuration file at start-up, or moves it out of the way when it cannot be used.
 * loadOrSetAside first sorts out missing files, then readDocument yields either a document or a
 * reason, and the caller's apply has the last word. A reason from either stage leads to setAside,
 * which renames the file, logs and reports it. An empty reason string means success throughout.
 */
#include "module/weld_data_files.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "g3log/g3log.h"
#include "kc/file_text.h"
#include "kc/json_file.h"
#include "tarnel_api/user_log.h"

namespace laserweld::files {
namespace {

namespace fs = std::filesystem;

constexpr int USER_LOG_CONFIGURATION_FAILED = 1003001;
// Must match the number of characters the writer puts after ".tmp", or leftovers are not
// recognized.
constexpr size_t TEMP_SUFFIX_LENGTH = 6;  // the XXXXXX of the write's temporary

// A bare number, string or boolean is not empty; it goes on to apply, which can refuse it.
bool emptyDocument(const Json::Value& document) {
    return document.isNull() || ((document.isObject() || document.isArray()) && document.empty());
}

std::string timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // The re-entrant form fills a local struct instead of a buffer shared between threads.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return text;
}

// A name beside `path` that is not taken yet.
std::string asideName(const std::string& path) {
    const std::string base = path + ".bad-" + timestamp();
    std::string name = base;
    std::error_code ec;
    // rename replaces an existing target, so a taken name would lose an earlier aside file. A
    // second one within the same second gets "-1", the next "-2". symlink_status makes a dangling
    // link count as taken.
    for (int n = 1; fs::exists(fs::symlink_status(name, ec)); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

void setAside(const std::string& path, const std::string& why) {
    const std::string aside = asideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        LOG(ERROR) << "LaserWeldDataModule " << path << " does not read whole (" << why
                   << ") and cannot be moved aside: " << ec.message() << "; defaults used";
    } else {
        LOG(WARN) << "LaserWeldDataModule " << path << " does not read whole (" << why
                  << "), moved aside as " << aside << "; defaults used";
    }
    // Reported whether or not the rename worked, since defaults are used in both cases.
    tarnel_api::user_log::ReportUserLogAPI(USER_LOG_CONFIGURATION_FAILED, "1003001.Set",
                                           path + " (" + why + ")");
}

// Why the file at `path` gives no usable document, or empty when it gives one (which may
// still be empty).
std::string readDocument(const std::string& path, const fs::file_status& status,
                         Json::Value& document) {
    // The status passed in follows links, so a link to a regular file is accepted, while a
    // directory or a dangling link is not.
    if (!fs::is_regular_file(status))
        return "not a regular file";
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return ec.message();
    if (size == 0)
        return "empty file";
    // Checked before reading, so that the reason can give the size.
    if (size > kc::MAX_FILE_BYTES) {
        return "too large: " + std::to_string(size) + " bytes, more than " +
               std::to_string(kc::MAX_FILE_BYTES >> 20) + " MiB";
    }
    try {
        document = kc::readJson(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    if (!document.isNull())
        return std::string();
    // The reader answers null both for a file that holds null and for one it refuses.
    std::string text;
    std::string error;
    // The text is read a second time to tell the two apart and to get an error message for the
    // refusal.
    if (kc::readFileText(path, text, error) != kc::FileRead::Read)
        return error.empty() ? "gone while read" : error;
    // Parsing succeeds for a file that really holds null; the caller then treats it as empty.
    if (!kc::parseJsonText(text, document, error))
        return "not valid JSON: " + error;
    return std::string();
}

}  // namespace

std::string outOfRange(const std::string& field) {
    return "a value out of range: " + field;
}

Loaded loadOrSetAside(const std::string& path, const Apply& apply) {
    std::error_code ec;
    // Does not follow links, so a dangling link counts as present and is set aside rather than
    // taken for a missing file.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return Loaded::Absent;
    Json::Value document;
    const std::string unreadable = readDocument(path, fs::status(path, ec), document);
    if (!unreadable.empty()) {
        setAside(path, unreadable);
        return Loaded::SetAside;
    }
    // An empty document never reaches apply, and its file stays where it is.
    if (emptyDocument(document))
        return Loaded::Absent;
    const std::string refused = apply(document);
    if (!refused.empty()) {
        setAside(path, refused);
        return Loaded::SetAside;
    }
    return Loaded::Whole;
}

// Call this before writers start: the temporary of a write still running has the same form of name
// and would be removed. A folder that cannot be listed ends the loop without an error.
void removeWriteLeftovers(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Length and prefix must both fit: for "a.json", "a.json.tmpAb12Cd" is removed, while
        // "a.json.tmp" and "a.json.tmpAb12Cd7" stay.
        if (name.size() != prefix.size() + TEMP_SUFFIX_LENGTH || name.rfind(prefix, 0) != 0)
            continue;
        std::error_code removed;
        if (fs::remove(it->path(), removed)) {
            LOG(WARN) << "LaserWeldDataModule removed " << it->path().string()
                      << ", left by a write cut short";
        }
    }
}

}  // namespace laserweld::files
