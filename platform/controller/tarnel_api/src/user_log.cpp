/*
 * Keeps an in-memory log of the calls made to the user log API, so that a caller can read back
 * what was reported and look up the English text of an entry. The four API functions each append
 * an entry to one shared state and return 0, while the sim functions read, reset or observe that
 * state. Text lookup answers only after RegisterReportLogAPI has run, and it searches the English
 * documents in the order they were given.
 */
#include "tarnel_api/user_log.h"

#include <mutex>

namespace tarnel_api::user_log {
namespace {

// The mutex guards all other fields, so they are read and changed only while it is held.
struct State {
    std::mutex mutex;
    std::vector<sim::Entry> calls;
    std::vector<Json::Value> english;
    bool active = false;
    sim::Listener listener;
};

// The local static is built on first use and its construction is thread-safe, so the order of
// static initialization does not matter.
State& state() {
    static State s;
    return s;
}

sim::Entry record(sim::Call call) {
    sim::Entry e;
    e.call = call;
    e.time = std::chrono::steady_clock::now();
    return e;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // pattern is not expanded again. The pattern must not be empty, as it would match at each
    // position without end.
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// The detail text of the key, else the record content.
std::string findDetail(const Json::Value& doc, int id, const std::string& key) {
    const Json::Value& records = doc["user_record_t"];
    if (!records.isArray()) return {};
    for (const auto& rec : records) {
        // The type checks come first because asInt throws on a value that does not convert. A
        // matching record without usable text does not end the search.
        if (!rec.isObject() || !rec["id"].isIntegral() || rec["id"].asInt() != id) continue;
        const Json::Value& detail = rec["paras"];
        if (detail.isObject() && detail[key].isString()) return detail[key].asString();
        if (rec["content"].isString()) return rec["content"].asString();
    }
    return {};
}

}  // namespace

int ReportUserLogAPI(int id, const std::string& key, const std::string& arg) {
    sim::Entry e = record(sim::Call::Report);
    e.id = id;
    e.key = key;
    e.arg = arg;
    sim::Listener listener;
    {
        // The listener is copied under the lock but called after its release, so it may call back
        // into this API without blocking on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(state().mutex);
        state().calls.push_back(e);
        listener = state().listener;
    }
    if (listener) listener(e);
    return 0;
}

int ConfigReportLogAPI(const Json::Value& document) {
    sim::Entry e = record(sim::Call::ConfigChinese);
    e.document = document;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.push_back(std::move(e));
    return 0;
}

int ConfigEnglishReportLogAPI(const Json::Value& document) {
    sim::Entry e = record(sim::Call::ConfigEnglish);
    e.document = document;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().english.push_back(document);
    state().calls.push_back(std::move(e));
    return 0;
}

int RegisterReportLogAPI() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().active = true;
    state().calls.push_back(record(sim::Call::Register));
    return 0;
}

namespace sim {

std::vector<Entry> calls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

std::vector<Entry> reports() {
    std::lock_guard<std::mutex> lock(state().mutex);
    std::vector<Entry> result;
    for (const auto& e : state().calls) {
        if (e.call == Call::Report) result.push_back(e);
    }
    return result;
}

// The listener stays set; only the log, the English documents and the active flag are reset.
void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.clear();
    state().english.clear();
    state().active = false;
}

void setListener(Listener listener) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().listener = std::move(listener);
}

std::string englishText(int id, const std::string& key, const std::string& arg) {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().active) return {};
    for (const auto& doc : state().english) {
        std::string text = findDetail(doc, id, key);
        // An empty text counts as not found, so a later document can still supply one.
        if (!text.empty()) {
            replaceAll(text, "$arg", arg);
            return text;
        }
    }
    return {};
}

}  // namespace sim
}  // namespace tarnel_api::user_log
