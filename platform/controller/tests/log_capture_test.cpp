/*
 * Checks that a g3::CapturedLog keeps the lines logged during its lifetime from its threshold up,
 * and that it can end while another thread is logging.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "g3log/capture.h"

namespace {

TEST(CapturedLog, KeepsLinesAtOrAboveItsThreshold) {
    g3::CapturedLog log(g3::INFO.value);
    LOG(DEBUG) << "hidden";
    LOG(INFO) << "power " << 300;
    LOG(ERROR) << "failed";
    EXPECT_FALSE(log.contains("hidden"));
    EXPECT_TRUE(log.contains("power 300", g3::INFO.value));
    // The level passed to contains() filters too: the INFO line is not found from ERROR up.
    EXPECT_FALSE(log.contains("power 300", g3::ERROR.value));
    EXPECT_EQ(log.count("failed"), 1u);
}

// Another thread may still be delivering a line when a capture ends.
TEST(CapturedLog, EndingWhileAnotherThreadLogsIsSafe) {
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        while (!stop) LOG(WARN) << "busy";
    });
    for (int i = 0; i < 2000; ++i) {
        g3::CapturedLog log;
        LOG(WARN) << "mine";
        EXPECT_TRUE(log.contains("mine"));
    }
    stop = true;
    logger.join();
}

}  // namespace
