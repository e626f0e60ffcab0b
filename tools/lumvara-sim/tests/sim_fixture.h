#pragma once
// A configured data folder per test and the checks every good weld passes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim_process.h"

namespace simtest {

// Signals of the example setup on the shipped board.
inline constexpr char LASER[] = "DO_1";
inline constexpr char GAS[] = "DO_2";
inline constexpr char WIRE_FEED[] = "DO_4";
inline constexpr char WIRE_RETRACT[] = "DO_5";
inline constexpr char POWER[] = "AO_1";
inline constexpr char WIRE_SPEED[] = "AO";

// Power commands through the example curve (1 = 600 W, 5 = 3000 W).
inline double powerCommand(double watts) {
    return 1.0 + (watts - 600.0) / 600.0;
}

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = std::make_unique<TempDir>();
        m_data = configuredDataFolder(*m_dir);
    }

    // An example program run with --json in this test's data folder.
    SimRun runExample(const std::string& program, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--json", "--data", m_data, example(program)};
        args.insert(args.end(), extra.begin(), extra.end());
        return runSim(args);
    }

    const std::string& data() const { return m_data; }

  private:
    std::unique_ptr<TempDir> m_dir;
    std::string m_data;
};

// Exit 0, "finished", no user-log entry, laser and gas off at the end.
inline void expectCleanFinish(const SimRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.text();
    const Json::Value summary = run.summary();
    EXPECT_EQ(summary["end"].asString(), "finished") << run.text();
    EXPECT_TRUE(summary["ok"].asBool()) << run.text();
    EXPECT_TRUE(run.ofKind("log").empty()) << run.text();
    const std::vector<Json::Value> events = timeline(run);
    EXPECT_NE(lastValue(events, LASER), 1.0) << run.text();
    EXPECT_NE(lastValue(events, GAS), 1.0) << run.text();
}

}  // namespace simtest
