#include <gtest/gtest.h>

#include <thread>

#include "tarnel_api/user_log.h"
#include "tarnel_api/utils.h"

namespace ul = tarnel_api::user_log;

namespace {

class UserLogTest : public ::testing::Test {
protected:
    void SetUp() override { ul::sim::clear(); }
    void TearDown() override { ul::sim::clear(); }
};

TEST_F(UserLogTest, KeepsEveryCallInOrder) {
    Json::Value doc;
    tarnel_api::utils::LoadFromStringAPI(R"({"user_record_t": []})", doc);
    ul::ConfigReportLogAPI(doc);
    ul::ConfigEnglishReportLogAPI(doc);
    ul::RegisterReportLogAPI();
    ul::ReportUserLogAPI(1002101, "1002101.Enable", "");
    const auto calls = ul::sim::calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, ul::sim::Call::ConfigChinese);
    EXPECT_EQ(calls[1].call, ul::sim::Call::ConfigEnglish);
    EXPECT_EQ(calls[2].call, ul::sim::Call::Register);
    EXPECT_EQ(calls[3].key, "1002101.Enable");
    EXPECT_EQ(calls[1].document, doc);
}

TEST_F(UserLogTest, ConcurrentReportsAreAllKept) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The id is captured by value, since the loop changes t while the threads are running.
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) ul::ReportUserLogAPI(t, "k", std::to_string(i));
        });
    }
    for (auto& th : threads) th.join();
    const auto reports = ul::sim::reports();
    ASSERT_EQ(reports.size(), 2000u);
    // Each thread's reports keep their order.
    std::vector<int> next(4, 0);
    // next holds the argument expected from each thread: the first report with id 2 must carry
    // "0", its next one "1", however the threads interleave.
    for (const auto& r : reports) EXPECT_EQ(r.arg, std::to_string(next[r.id]++));
}

TEST_F(UserLogTest, EnglishTextFillsTheArgumentOnceActive) {
    Json::Value doc;
    ASSERT_TRUE(tarnel_api::utils::LoadFromStringAPI(
        R"J({"user_record_t": [{"id": 1003101, "content": "PORT: $arg",
            "paras": {"1003101.Port": "Port $arg missing ($arg)"}}]})J",
        doc));
    ul::ConfigEnglishReportLogAPI(doc);
    // The document is configured but not yet registered, so the text is still empty.
    EXPECT_EQ(ul::sim::englishText(1003101, "1003101.Port", "DO1"), "");
    ul::RegisterReportLogAPI();
    EXPECT_EQ(ul::sim::englishText(1003101, "1003101.Port", "DO1"), "Port DO1 missing (DO1)");
    // A key missing from "paras" falls back to the entry's "content", so "PORT: $arg" becomes
    // "PORT: x".
    EXPECT_EQ(ul::sim::englishText(1003101, "1003101.Other", "x"), "PORT: x");
    EXPECT_EQ(ul::sim::englishText(42, "", ""), "");
}

TEST(Utils, LoadFromStringRejectsBadText) {
    // Starting from 5 shows that a failed load resets the value to null instead of leaving it
    // alone.
    Json::Value v(5);
    EXPECT_FALSE(tarnel_api::utils::LoadFromStringAPI("{nope", v));
    EXPECT_TRUE(v.isNull());
    v = 5;
    // Extreme nesting must come back as an ordinary false, not as an exception or a stack
    // overflow.
    EXPECT_FALSE(tarnel_api::utils::LoadFromStringAPI(std::string(100000, '['), v));
    EXPECT_TRUE(v.isNull());
    v = 5;
    // The object itself is complete, but the trailing "x)" makes the whole text invalid.
    EXPECT_FALSE(tarnel_api::utils::LoadFromStringAPI(R"({"user_record_t": []} x)", v));
    EXPECT_TRUE(v.isNull());
}

}  // namespace
