/*
 * Drives the shared Config object against a simulated user-log API and a captured log. The tests
 * cover the start-up sequence, the texts the API can then answer with, the loading of one
 * directory with its error path, and the consistency check between the languages. The simulation's
 * call list is cleared around each test, while the Config object is the same one throughout, so no
 * test may count on it being fresh. A CapturedLog is created before the call whose lines it is to
 * examine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "g3log/capture.h"
#include "tarnel_api/user_log.h"

namespace ul = tarnel_api::user_log;

namespace {

class ConfigTest : public ::testing::Test {
  protected:
    // Clearing before as well as after protects each test from calls recorded outside this
    // fixture, and leaves none behind for others.
    void SetUp() override { ul::sim::clear(); }
    void TearDown() override { ul::sim::clear(); }

    // A reference to the one instance, so every test, though it gets a new fixture object, works
    // on the same Config.
    config::Config& config = config::Config::instance();
};

std::vector<std::string> keysOf(const std::map<std::string, Json::Value>& documents) {
    std::vector<std::string> keys;
    for (const auto& entry : documents)
        keys.push_back(entry.first);
    return keys;
}

// First record's id and title: tells the run log (1000100) and the language apart.
std::pair<int, std::string> firstRecord(const Json::Value& document) {
    // A document without records yields id 0 and an empty title, so the comparison fails cleanly
    // instead of crashing.
    const Json::Value& record = document["user_record_t"][0];
    return {record["id"].asInt(), record["title"].asString()};
}

TEST_F(ConfigTest, StartHandsOverChineseThenEnglishThenActivates) {
    g3::CapturedLog log;
    config.Init();
    config.Idle();

    const auto calls = ul::sim::calls();
    // Four catalogues and the closing Register call. The assertion also keeps the fixed indices
    // below in range.
    ASSERT_EQ(calls.size(), 5u);
    using Call = ul::sim::Call;
    // Within each language the run log precedes the message log, the same order in which
    // GetJsonFiles keys them.
    const std::vector<std::pair<Call, std::pair<int, std::string>>> expected{
        {Call::ConfigChinese, {1000100, "插件运行日志"}},
        {Call::ConfigChinese, {1000001, "激光焊接"}},
        {Call::ConfigEnglish, {1000100, "plugin run log"}},
        {Call::ConfigEnglish, {1000001, "Laser Weld"}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i].call, expected[i].first) << i;
        EXPECT_EQ(firstRecord(calls[i].document), expected[i].second) << i;
    }
    // Registration has to be the final call, after both languages have been handed over.
    EXPECT_EQ(calls[4].call, Call::Register);
    EXPECT_EQ(calls[1].document["user_record_t"].size(), 40u);
    EXPECT_EQ(calls[3].document["user_record_t"].size(), 40u);

    EXPECT_TRUE(log.contains("LASERWELD::config.cpp:", g3::WARN.value));
    EXPECT_EQ(log.count(" Config::Init()"), 1u);
    EXPECT_EQ(log.count(" Config::Idle()"), 1u);
    // Two files in each of two language directories give four lines.
    EXPECT_EQ(log.count(" entry.filename() ="), 4u);
    EXPECT_FALSE(log.contains(" exception:"));
}

// Runs start-up itself and does not lean on an earlier test. The argument takes the place of $arg:
// "Port $arg does not exist" with "DO7" reads "Port DO7 does not exist".
TEST_F(ConfigTest, HandedOverCataloguesAnswerReports) {
    config.Init();
    config.Idle();
    EXPECT_EQ(ul::sim::englishText(1003101, "1003101.Port", "DO7"),
              "Port DO7 does not exist or was deleted. Check whether the weld IO port name is "
              "still valid.");
    EXPECT_EQ(ul::sim::englishText(1000001, "1000001.StopWithError", "Phase:LASER_WELDING"),
              "Phase:LASER_WELDING Stop with error.Stoped.");
}

TEST_F(ConfigTest, GetJsonFilesKeysDocumentsByDirectoryAndName) {
    g3::CapturedLog log;
    const auto documents = config.GetJsonFiles("user_log/");
    EXPECT_EQ(keysOf(documents),
              (std::vector<std::string>{"user_log/run_log.json", "user_log/user_log.json"}));
    EXPECT_EQ(keysOf(config.GetJsonFiles("user_log_en/")),
              (std::vector<std::string>{"user_log_en/run_log.json", "user_log_en/user_log.json"}));
    // The log line carries the bare file name, while the map key also has the directory in front.
    EXPECT_TRUE(log.contains(" entry.filename() =run_log.json", g3::WARN.value));
    EXPECT_TRUE(log.contains(" entry.filename() =user_log.json", g3::WARN.value));
    for (const auto& [line_level, text] : log.lines()) {
        if (text.find("entry.filename()") != std::string::npos) {
            EXPECT_EQ(text.rfind("LASERWELD::config.cpp:", 0), 0u) << text;
        }
    }
}

TEST_F(ConfigTest, GetJsonFilesOfAnUnreadableDirectoryLogsAndGivesNothing) {
    // For the first entry, joining directory and name without a slash gives
    // "user_logrun_log.json", which is not in the tree.
    const char* const dirs[] = {
        "user_log",               // listed, but the file paths run the names together
        "absent/",                // no such directory
        "user_log/run_log.json",  // a file, not a directory
        "",                       // conf_data itself: its entries are directories
    };
    for (const char* dir : dirs) {
        g3::CapturedLog log;
        EXPECT_TRUE(config.GetJsonFiles(dir).empty()) << dir;
        const std::string line = std::string(dir) + " exception:";
        // Exactly one line means that no file name was logged before the failure, and it makes
        // lines()[0] valid below.
        ASSERT_EQ(log.lines().size(), 1u) << dir;
        EXPECT_EQ(log.lines()[0].first, g3::WARN.value) << dir;
        // The line begins with the argument exactly as passed, so for the empty directory it
        // starts with " exception:".
        EXPECT_EQ(log.lines()[0].second.rfind(line, 0), 0u) << log.lines()[0].second;
    }
}

TEST_F(ConfigTest, CheckUserLogReportsOnlyTheRecordWithoutEnglishTitle) {
    g3::CapturedLog log;
    EXPECT_FALSE(config.CheckUserLog());
    const auto lines = log.lines();
    std::vector<std::string> errors;
    for (const auto& [level, text] : lines) {
        // Lines of other levels are ignored, since loading the catalogues logs warnings of its
        // own.
        if (level == g3::ERROR.value)
            errors.push_back(text);
    }
    // The full list is compared, so a second reported record fails too. The differing level of
    // 1004105 is therefore shown not to be reported.
    EXPECT_EQ(errors, std::vector<std::string>{"user_log id and user_log_en id not match:1000002"});
}

}  // namespace
