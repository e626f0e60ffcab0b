/*
 * Reads the JSON catalogues embedded in the binary and passes them to the runtime's user log, one
 * language after the other. Init supplies the documents and Idle then registers them, so Init has
 * to come first. Both the loading and the consistency check get their documents from GetJsonFiles,
 * which parses them anew on each call and keeps none.
 */
#include "config/config.h"

#include <cstring>
#include <exception>
#include <set>

#include "config/embedded_fs.h"
#include "g3log/g3log.h"
#include "tarnel_api/user_log.h"

namespace config {
namespace {

const char* const kConfDataDir = "cmrc_config/conf_data/";

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The plugin's hardware-side log prefix: "LASERWELD::", source file and line.
#define HW_LOG(level) LOG(level) << "LASERWELD::" << baseName(__FILE__) << ":" << __LINE__

// Record id -> member names, over every record of every document of `documents`.
using RecordShapes = std::map<int, std::set<std::string>>;

// Records from all documents are merged by id. If an id occurs twice, the later record's member
// names replace the earlier ones, and a document without "user_record_t" adds nothing.
RecordShapes recordShapes(const std::map<std::string, Json::Value>& documents) {
    RecordShapes shapes;
    for (const auto& [name, document] : documents) {
        for (const Json::Value& record : document["user_record_t"]) {
            const auto members = record.getMemberNames();
            shapes[record["id"].asInt()] = std::set<std::string>(members.begin(), members.end());
        }
    }
    return shapes;
}

// Ids of `from` that `other` lacks or holds with other member names.
void collectMismatches(const RecordShapes& from, const RecordShapes& other, std::set<int>& ids) {
    for (const auto& [id, members] : from) {
        const auto it = other.find(id);
        if (it == other.end() || it->second != members)
            ids.insert(id);
    }
}

}  // namespace

void Config::Init() {
    HW_LOG(WARN) << " Config::Init()";
    for (const auto& [name, document] : GetJsonFiles("user_log/")) {
        tarnel_api::user_log::ConfigReportLogAPI(document);
    }
    for (const auto& [name, document] : GetJsonFiles("user_log_en/")) {
        tarnel_api::user_log::ConfigEnglishReportLogAPI(document);
    }
}

void Config::Idle() {
    HW_LOG(WARN) << " Config::Idle()";
    tarnel_api::user_log::RegisterReportLogAPI();
}

std::map<std::string, Json::Value> Config::GetJsonFiles(const std::string& dir) {
    std::map<std::string, Json::Value> documents;
    try {
        const EmbeddedFs& fs = cmrc_config::filesystem_instance();
        const std::string path = kConfDataDir + dir;
        // Listing returns bare names, so the directory is put in front again for opening, and
        // `dir` must end in "/" for the joined path to be right.
        for (const DirEntry& entry : fs.list(path)) {
            const std::string_view bytes = fs.open(path + entry.name);
            Json::Value document;
            tarnel_api::utils::LoadFromStringAPI(std::string(bytes), document);
            documents[dir + entry.name] = std::move(document);
            HW_LOG(WARN) << " entry.filename() =" << entry.name;
        }
    } catch (const std::exception& e) {
        LOG(WARN) << dir << " exception:" << e.what();
    }
    return documents;
}

bool Config::CheckUserLog() {
    const RecordShapes chinese = recordShapes(GetJsonFiles("user_log/"));
    const RecordShapes english = recordShapes(GetJsonFiles("user_log_en/"));
    if (chinese == english)
        return true;
    // An id whose member names differ is found in both passes; the set makes it appear once in the
    // log, in ascending order.
    std::set<int> mismatched;
    collectMismatches(chinese, english, mismatched);
    collectMismatches(english, chinese, mismatched);
    for (int id : mismatched) {
        LOG(ERROR) << "user_log id and user_log_en id not match:" << id;
    }
    return false;
}

}  // namespace config
