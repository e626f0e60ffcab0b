// Programs as a user writes them, at the edges of what the checker lets through: each is either
// refused before anything moves, with the entry that says why, or welds what it says.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Writes `name`.mod with `body` between PROC and ENDPROC, and its points.
std::string writeProgram(const TempDir& dir, const std::string& name, const std::string& body) {
    // Writes a program whose first move goes to pStart, followed by the body. Each body line has
    // to end in a newline, because ENDPROC is appended directly after it. The points file shares
    // the base name, so runs need no --points option.
    const std::string base = dir.path() + "/" + name;
    std::ofstream(base + ".mod") << "PROC main()\n"
                                    "  MoveL(pStart, v200, fine, tool0, wobj0);\n"
                                 << body << "ENDPROC\n";
    // The four points are the corners of a 10 mm square at one height, so consecutive points are
    // always a real move apart.
    std::ofstream(base + ".json") << R"({"points": {
        "pStart": {"trans": [20, 0, 480]},
        "p2": {"trans": [30, 0, 480]},
        "p3": {"trans": [30, 10, 480]},
        "p4": {"trans": [20, 10, 480]}}})";
    return base + ".mod";
}

// A program body and the user-log entry it must be refused with; id, key and arg are compared
// exactly, not as substrings.
struct RefusedCase {
    const char* name;
    const char* body;
    int id;
    const char* key;
    const char* arg;
};

const RefusedCase REFUSED[] = {
    {"negative_wait_through_plain_moves",
     "  LaserOn(\"LsData1\", -1);\n"
     "  MoveL(p2, v100, fine, tool0, wobj0);\n"
     "  MoveL(p3, v100, fine, tool0, wobj0);\n"
     "  MoveL(p4, v100, fine, tool0, wobj0);\n",
     1004104, "1004104.LaserCheck3", "movel"},
    {"huge_circle_angle",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveCF(p2, p3, 1e308, \"RotAxis\", v40, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004110, "1004110.LaserCheck8",
     "程序main.mod，第3行 LsMoveCF angle 1e308 not in [-359, 3600]"},
    {"circle_angle_just_past_3600",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveCF(p2, p3, 3600.001, \"RotAxis\", v40, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004110, "1004110.LaserCheck8",
     "程序main.mod，第3行 LsMoveCF angle 3600.001 not in [-359, 3600]"},
    {"wire_speed_past_100", "  LsWireFwd(101, 500);\n  MoveL(p2, v100, fine, tool0, wobj0);\n",
     1004111, "1004111.LaserCheck9", "101 (程序main.mod，第2行)"},
    {"wire_time_past_10000_in_hexadecimal", "  LsWireBwd(50, 0x2711);\n", 1004111,
     "1004111.LaserCheck9", "10001 (程序main.mod，第2行)"},
    {"circle_angle_past_the_editor",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveCF(p2, p3, 5000, \"RotAxis\", v40, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004110, "1004110.LaserCheck8", "程序main.mod，第3行 LsMoveCF angle 5000 not in [-359, 3600]"},
    {"switch_along_a_move_that_does_not_follow",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveL(p2, v100, fine, tool0, wobj0);\n"
     "  LsParaSet(\"LsData2\", \"Pos\");\n"
     "  LsParaMatch(\"PowerData1\");\n"
     "  LsMoveL(p3, v100, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004112, "1004112.ArgError.Post.NextError", "程序main.mod，第4行"},
    {"spot_weld_wait_past_5000", "  LaserOn(\"LsData1\", 5001);\n", 1004118,
     "1004118.ArgError.LaserOnWait", "5001 (程序main.mod，第2行)"},
    {"switch_along_the_next_move_with_a_duration",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveL(p2, v100, fine, tool0, wobj0);\n"
     "  LsParaSet(\"LsData2\", \"Pos\", 0);\n"
     "  LsMoveL(p3, v100, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004112, "1004112.ArgError.Pos.ExtraArg", "程序main.mod，第4行"},
    {"time_ramp_past_1000",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveL(p2, v100, fine, tool0, wobj0);\n"
     "  LsParaSet(\"LsData2\", \"Time\", 1001);\n"
     "  LsMoveL(p3, v100, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004112, "1004112.ArgError.Time.OutOfRange", "程序main.mod，第4行"},
    {"time_ramp_past_1000_in_hexadecimal",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveL(p2, v100, fine, tool0, wobj0);\n"
     "  LsParaSet(\"LsData2\", \"Time\", 0x400);\n"
     "  LsMoveL(p3, v100, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004112, "1004112.ArgError.Time.OutOfRange", "程序main.mod，第4行"},
    {"time_ramp_without_a_duration",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveL(p2, v100, fine, tool0, wobj0);\n"
     "  LsParaSet(\"LsData2\", \"Time\");\n"
     "  LsMoveL(p3, v100, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004112, "1004112.ArgError.Time.MissingRequired", "程序main.mod，第4行"},
    {"unknown_ramp_type",
     "  LaserOn(\"LsData1\");\n"
     "  LsMoveL(p2, v100, fine, tool0, wobj0);\n"
     "  LsParaSet(\"LsData2\", \"time\", 100);\n"
     "  LsMoveL(p3, v100, fine, tool0, wobj0);\n"
     "  LaserOff();\n",
     1004112, "1004112.ArgError.UnknowRampType", "time (程序main.mod，第4行)"},
};

// WithParamInterface adds just the parameter. SimTest already brings the GoogleTest base class,
// and TestWithParam would bring in a second one.
class RefusedProgram : public SimTest, public ::testing::WithParamInterface<RefusedCase> {
  protected:
    TempDir m_dir;
};

// Checks that a refusal leaves exactly one user-log entry and no IO write. The program must be
// written as "main", because the expected texts contain main.mod.
TEST_P(RefusedProgram, IsRefusedBeforeAnythingMoves) {
    const RefusedCase& c = GetParam();
    // Should the program run after all, the stop ends it in bounded time.
    const SimRun run = runSim(
        {"--json", "--data", data(), writeProgram(m_dir, "main", c.body), "--stop-at", "20000"});
    EXPECT_EQ(run.exitCode, 1) << run.text();
    EXPECT_EQ(run.summary()["end"].asString(), "refused") << run.text();
    const std::vector<Json::Value> logs = run.ofKind("log");
    // Stops the test unless there is exactly one entry, as the lines below read logs[0].
    ASSERT_EQ(logs.size(), 1u) << run.text();
    EXPECT_EQ(logs[0]["id"].asInt(), c.id);
    EXPECT_EQ(logs[0]["key"].asString(), c.key);
    EXPECT_EQ(logs[0]["arg"].asString(), c.arg);
    EXPECT_FALSE(logs[0]["text"].asString().empty()) << "the catalogue holds the key";
    EXPECT_TRUE(run.ofKind("io").empty()) << run.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedProgram, ::testing::ValuesIn(REFUSED),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             // Case names contain underscores, which GoogleTest accepts in a
                             // parameter name; spaces or dashes would be rejected.
                             return std::string(info.param.name);
                         });

using CheckedProgram = SimTest;

// A negative wait is a path weld: it welds along the weld move until LaserOff.
TEST_F(CheckedProgram, NegativeWaitWeldsAlongTheMoveUntilLaserOff) {
    // The counterpart of the first refused case: the same LaserOn with -1, but followed by a weld
    // move instead of plain moves, which makes it valid.
    TempDir dir;
    const SimRun run = runSim({"--json", "--data", data(),
                               writeProgram(dir, "main",
                                            "  LaserOn(\"LsData1\", -1);\n"
                                            "  LsMoveL(p2, NULL, fine, tool0, wobj0);\n"
                                            "  LaserOff();\n")});
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    // Both searches give a position in the timeline, or -1 when the step never came, so comparing
    // positions compares order.
    const int welding = findStep(events, "LASER_WELDING");
    const int offRamp = findStep(events, "LASER_OFF_RAMP_START");
    ASSERT_GE(findWrite(events, LASER, 1), 0) << run.text();
    ASSERT_GE(welding, 0) << run.text();
    // With welding known to be 0 or more, this also proves that the off ramp was found, since -1
    // could not be greater.
    EXPECT_GT(offRamp, welding) << run.text();
}

}  // namespace
}  // namespace simtest
