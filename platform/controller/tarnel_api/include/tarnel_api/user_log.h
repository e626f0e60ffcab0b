#pragma once
// The controller's user log: numbered entries for the operator, texts from catalogues.

#include <json/json.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarnel_api::user_log {

int ReportUserLogAPI(int id, const std::string& key, const std::string& arg);
int ConfigReportLogAPI(const Json::Value& document);         // Chinese catalogue document
int ConfigEnglishReportLogAPI(const Json::Value& document);  // English catalogue document
int RegisterReportLogAPI();

// Observation side of the stand-in: every call in order, and the installed catalogues.
namespace sim {

enum class Call { Report, ConfigChinese, ConfigEnglish, Register };

struct Entry {
    Call call;
    int id = 0;           // Report only
    std::string key;      // Report only
    std::string arg;      // Report only
    Json::Value document; // ConfigChinese / ConfigEnglish only
    std::chrono::steady_clock::time_point time;
};

std::vector<Entry> calls();
std::vector<Entry> reports();
void clear();  // forgets calls and catalogues

// Called on the reporting thread after each report.
using Listener = std::function<void(const Entry&)>;
void setListener(Listener listener);

// The text of a record's detail key in the active English catalogue with "$arg" filled in;
// empty when the catalogues are not active or hold no such key.
std::string englishText(int id, const std::string& key, const std::string& arg);

}  // namespace sim
}  // namespace tarnel_api::user_log
