// Bad command lines and files: a clear message and exit status 2, nothing run.

#include <gtest/gtest.h>

#include <fstream>

#include "sim_fixture.h"

namespace simtest {
namespace {

struct BadInput {
    const char* name;
    std::vector<std::string> args;  // "DATA" and "FILE" stand for a data folder and a plain file
    const char* message;
};

void PrintTo(const BadInput& input, std::ostream* out) {
    *out << input.name;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

std::string writeFile(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

TEST_P(BadInputTest, ExitsWithTwoAndSaysWhy) {
    TempDir dir;
    const std::string file = writeFile(dir, "not-json.json", "{ not json");
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        args.push_back(arg == "DATA" ? dir.path() + "/cell" : arg == "FILE" ? file : arg);
    }
    const SimRun run = runSim(args);
    EXPECT_EQ(run.exitCode, 2) << run.text();
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.text();
    EXPECT_TRUE(run.out.empty()) << run.text();
}

const BadInput BAD_INPUTS[] = {
    {"NoProgram", {}, "no program given"},
    {"MissingProgram",
     {"--data", "DATA", "/no/such/program.mod"},
     "cannot read the program /no/such/program.mod"},
    {"MissingPoints",
     {"--points", "/no/such.json", LUMVARA_EXAMPLES "/seam_weld.mod"},
     "cannot read the points file"},
    {"MissingSetup", {"--setup", "/no/such/setup.json"}, "cannot read the setup file"},
    {"MissingBoard",
     {"--board", "/no/board.json", "call", "laser_weld_sdk.get_status"},
     "cannot read the board file"},
    {"UnknownOption", {"--fast", "x.mod"}, "unknown option --fast"},
    {"OptionWithoutValue", {"--data"}, "--data needs a value"},
    {"BadTime", {"--pause-at", "soon", "x.mod"}, "--pause-at needs a time in ms"},
    {"NegativeTime", {"--stop-at", "-5", "x.mod"}, "--stop-at needs a time in ms"},
    {"TwoPrograms", {"a.mod", "b.mod"}, "one program at a time"},
    {"CallWithoutName", {"call"}, "call needs a name"},
    {"RunOptionOnACall", {"--virtual", "call", "laser_weld_sdk.get_status"}, "need a program"},
    {"SetupNotJson", {"--setup", "FILE"}, "not valid JSON"},
    {"BoardNotJson",
     {"--data", "DATA", "--board", "FILE", "call", "laser_weld_sdk.get_status"},
     "not-json.json"},
    {"DataIsAFile", {"--data", "FILE", "call", "laser_weld_sdk.get_status"}, "not a folder"},
    {"PayloadNotJson",
     {"--data", "DATA", "call", "Lumvara.set_weld_enable", "{TRUE"},
     "is not valid JSON"},
    {"UnknownService",
     {"--data", "DATA", "call", "Lumvara.no_such_service", "1"},
     "no service or SDK command named \"Lumvara.no_such_service\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(BAD_INPUTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadSetup, AStepWithoutACallNameIsRefusedBeforeAnythingRuns) {
    TempDir dir;
    const std::string setup = writeFile(dir, "setup.json", R"([{"payload": 1}])");
    const SimRun run = runSim({"--data", dir.path() + "/cell", "--setup", setup});
    EXPECT_EQ(run.exitCode, 2) << run.text();
    EXPECT_NE(run.err.find("step 1 has no \"call\" name"), std::string::npos) << run.text();
}

}  // namespace
}  // namespace simtest
