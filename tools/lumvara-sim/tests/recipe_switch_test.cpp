// LsParaSet on the simulated controller: the switch over the next move follows that move, and
// a switch right after LaserOn, while the arc-start ramps run, leaves the weld on the new
// recipe in each of its forms.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace simtest {
namespace {

const double OLD_WELD = powerCommand(1200);  // LsData1
const double NEW_WELD = powerCommand(1800);  // LsData2

// Power writes from `from` (inclusive) up to `until` (exclusive).
std::vector<double> powerWrites(const std::vector<Json::Value>& events, int from, int until) {
    std::vector<double> out;
    for (int i = from; i < until; ++i) {
        if (events[i]["kind"].asString() == "io" && events[i]["signal"].asString() == POWER) {
            out.push_back(events[i]["value"].asDouble());
        }
    }
    return out;
}

using RecipeSwitch = SimTest;

TEST_F(RecipeSwitch, TheExampleRampsBackToTheFirstRecipeAlongTheLastMove) {
    const SimRun run = runExample("recipe_switch.mod");
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int second = findWrite(events, POWER, NEW_WELD);
    const int offRamp = findStep(events, "LASER_OFF_RAMP_START");
    ASSERT_GE(second, 0) << run.text();
    ASSERT_GT(offRamp, second) << run.text();
    // From the second recipe down towards the first, step by step with the path, until the
    // end ramp takes over shortly before the end point.
    const std::vector<double> back = powerWrites(events, second, offRamp);
    int between = 0;
    for (size_t i = 1; i < back.size(); ++i) {
        EXPECT_LE(back[i], back[i - 1]) << "write " << i << "\n" << run.text();
        EXPECT_GE(back[i], OLD_WELD - 1e-9) << "write " << i;
        between += back[i] > OLD_WELD && back[i] < NEW_WELD ? 1 : 0;
    }
    EXPECT_GE(between, 5) << "a ramp along the move\n" << run.text();
    ASSERT_FALSE(back.empty());
    EXPECT_LT(back.back(), NEW_WELD - 0.25 * (NEW_WELD - OLD_WELD)) << run.text();
}

struct ArcStartCase {
    const char* name;
    const char* paraSet;
};

class SwitchAfterLaserOn : public SimTest, public ::testing::WithParamInterface<ArcStartCase> {
  protected:
    // A program that switches to LsData2 right after LaserOn and welds two moves.
    std::string program() {
        const std::string base = m_dir.path() + "/" + GetParam().name;
        std::ofstream(base + ".mod") << "PROC main()\n"
                                        "  MoveL(pStart, v200, fine, tool0, wobj0);\n"
                                        "  LaserOn(\"LsData1\");\n"
                                     << "  " << GetParam().paraSet << "\n"
                                     << "  LsMoveL(p2, NULL, fine, tool0, wobj0);\n"
                                        "  LsMoveL(p3, NULL, fine, tool0, wobj0);\n"
                                        "  LaserOff();\n"
                                        "ENDPROC\n";
        std::ofstream(base + ".json") << R"({"points": {
            "pStart": {"trans": [20, 0, 480]},
            "p2": {"trans": [30, 0, 480]},
            "p3": {"trans": [40, 0, 480]}}})";
        return base + ".mod";
    }

  private:
    TempDir m_dir;
};

TEST_P(SwitchAfterLaserOn, TheWeldRunsOnTheNewRecipe) {
    const SimRun run = runSim({"--json", "--data", data(), program()});
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int welding = findStep(events, "LASER_WELDING");
    const int offRamp = findStep(events, "LASER_OFF_RAMP_START");
    ASSERT_GE(welding, 0) << run.text();
    ASSERT_GT(offRamp, welding) << run.text();
    const std::vector<double> weld = powerWrites(events, 0, offRamp);
    ASSERT_FALSE(weld.empty()) << run.text();
    EXPECT_EQ(weld.back(), NEW_WELD) << run.text();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SwitchAfterLaserOn,
    ::testing::Values(ArcStartCase{"at_once", "LsParaSet(\"LsData2\");"},
                      ArcStartCase{"over_time", "LsParaSet(\"LsData2\", \"Time\", 100);"},
                      ArcStartCase{"over_the_next_move", "LsParaSet(\"LsData2\", \"Pos\");"}),
    [](const ::testing::TestParamInfo<ArcStartCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace simtest
