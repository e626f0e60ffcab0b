// lumvara-sim's own log lines go where LUMVARA_LOG_LEVEL and LUMVARA_LOG_FILE say, while the
// timeline still gets its steps from the step lines; damaged data files are reported, not
// waited on.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr char STEP_LINE[] = "INFO [LASERWELD::step_Update";

class LogLines : public SimTest {
  protected:
    // The spot weld with `env`; it must finish as it does without logging.
    SimRun spotWeld(const std::vector<std::string>& env) {
        const SimRun run = runSim({"--json", "--data", data(), example("spot_weld.mod")}, env);
        expectCleanFinish(run);
        EXPECT_GE(findStep(timeline(run), "LASER_OVER"), 0) << run.text();
        return run;
    }
};

struct LevelCase {
    const char* level;
    bool stepLines;  // INFO lines reach stderr
    bool warnings;
};

TEST_F(LogLines, ReachStderrFromTheLevelSet) {
    const LevelCase cases[] = {{"300", true, true}, {"500", false, true}, {"1000", false, false}};
    for (const LevelCase& c : cases) {
        const SimRun run =
            spotWeld({std::string("LUMVARA_LOG_LEVEL=") + c.level, "LUMVARA_LOG_FILE="});
        EXPECT_EQ(run.err.find(STEP_LINE) != std::string::npos, c.stepLines) << c.level;
        EXPECT_EQ(run.err.find("WARNING ") != std::string::npos, c.warnings) << c.level;
    }
}

TEST_F(LogLines, GoToTheNamedFileInstead) {
    const std::string file = data() + "/../sim.log";
    const SimRun run = spotWeld({"LUMVARA_LOG_LEVEL=300", "LUMVARA_LOG_FILE=" + file});
    EXPECT_EQ(run.err, "");
    std::stringstream logged;
    logged << std::ifstream(file).rdbuf();
    EXPECT_NE(logged.str().find(STEP_LINE), std::string::npos) << logged.str();
    EXPECT_NE(logged.str().find("WARNING "), std::string::npos) << logged.str();
}

TEST_F(LogLines, DamagedOrBlockingDataFilesAreReportedAndTheStartGoesOn) {
    const std::string damaged = data() + "/laser_weld_data/weld_io_config.json";
    const std::string fifo = data() + "/laser_weld_data/weld_param_config.json";
    std::ofstream(damaged) << "{ damaged";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const SimRun run = runSim({"--json", "--data", data(), "call", "laser_weld_sdk.get_status"},
                              {"LUMVARA_LOG_LEVEL=500", "LUMVARA_LOG_FILE="});
    EXPECT_EQ(run.exitCode, 0) << run.text();
    EXPECT_NE(run.err.find("WARNING kc::readJson " + damaged + " is not valid JSON: Line 1"),
              std::string::npos)
        << run.text();
    // The data module looks at the file's type before it reads, and moves the FIFO aside.
    EXPECT_NE(run.err.find("WARNING LaserWeldDataModule " + fifo +
                           " does not read whole (not a regular file), moved aside"),
              std::string::npos)
        << run.text();
}

}  // namespace
}  // namespace simtest
