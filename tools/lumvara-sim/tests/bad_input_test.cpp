// Bad command lines and files: a clear message and exit status 2, nothing run.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "sim_fixture.h"

namespace simtest {
namespace {

// One bad command line with the error it must produce. The name becomes part of the test's name,
// so it has to be unique in the table and made of letters, digits or underscores.
struct BadInput {
    const char* name;
    // "DATA", "FILE", "DEEP" and "FIFO" stand for a data folder, a file that is not JSON, one
    // nested deeper than JSON is read and a named pipe
    std::vector<std::string> args;
    // Looked for anywhere in stderr, so it can leave out the temporary folder's path, which
    // differs from run to run.
    const char* message;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of a dump of the
// struct's bytes.
void PrintTo(const BadInput& input, std::ostream* out) {
    *out << input.name;
}

// JSON nested 1,001 levels deep: refused where the 257th level opens.
const std::string TOO_DEEP = std::string(1001, '[') + std::string(1001, ']');
// Each level is one "[" on a single line, so level and column agree: column 257 is the first
// bracket past the limit of 256. The setup file, the board file and the call payload must all give
// this same text.
constexpr char TOO_DEEP_ERROR[] = "Line 1, Column 257: nested deeper than 256 levels";

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed to a run.
std::string writeFile(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait
// forever. The cases that use it therefore also show that the file's type is checked before it is
// read.
std::string fifo(const TempDir& dir) {
    const std::string path = dir.path() + "/fifo.json";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

TEST_P(BadInputTest, ExitsWithTwoAndSaysWhy) {
    TempDir dir;
    // The two files and the pipe are made for each case, used or not. DATA is just a path: nothing
    // here creates that folder.
    const std::map<std::string, std::string> placeholders = {
        {"DATA", dir.path() + "/cell"},
        {"FILE", writeFile(dir, "not-json.json", "{ not json")},
        {"DEEP", writeFile(dir, "deep.json", TOO_DEEP)},
        {"FIFO", fifo(dir)},
    };
    std::vector<std::string> args;
    // An argument is replaced when it equals a placeholder as a whole; a longer one that merely
    // contains "FILE" passes through unchanged, and so does the literal TOO_DEEP payload.
    for (const std::string& arg : GetParam().args) {
        const auto placeholder = placeholders.find(arg);
        args.push_back(placeholder == placeholders.end() ? arg : placeholder->second);
    }
    // The reason must be on stderr with stdout left empty, so a caller reading results from stdout
    // never mistakes an error for output.
    const SimRun run = runSim(args);
    EXPECT_EQ(run.exitCode, 2) << run.text();
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.text();
    EXPECT_TRUE(run.out.empty()) << run.text();
}

// TOO_DEEP is copied in here while the statics are initialised, so it must stay defined above this
// table in the same file. LUMVARA_EXAMPLES has to expand to a string literal, as it is joined to
// the file name by literal concatenation.
const BadInput BAD_INPUTS[] = {
    {"NoProgram", {}, "no program given"},
    {"MissingProgram",
     {"--data", "DATA", "/no/such/program.mod"},
     "cannot read the program /no/such/program.mod"},
    {"MissingPoints",
     {"--points", "/no/such.json", LUMVARA_EXAMPLES "/seam_weld.mod"},
     "cannot read the points file"},
    {"MissingSetup",
     {"--setup", "/no/such/setup.json"},
     "cannot read the setup file /no/such/setup.json: no such file"},
    {"SetupIsAFifo", {"--setup", "FIFO"}, "fifo.json: not a regular file"},
    {"PointsAreADevice",
     {"--points", "/dev/zero", LUMVARA_EXAMPLES "/seam_weld.mod"},
     "cannot read the points file /dev/zero: not a regular file"},
    {"ProgramIsAFifo", {"--data", "DATA", "FIFO"}, "fifo.json: not a regular file"},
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
    {"PayloadWithTextAfterIt",
     {"--data", "DATA", "call", "Lumvara.set_weld_setting_config", "{} x"},
     "is not valid JSON"},
    {"PayloadOfTwoValues",
     {"--data", "DATA", "call", "laser_weld_sdk.set_red_light", "true false"},
     "is not valid JSON"},
    {"SetupTooDeep", {"--data", "DATA", "--setup", "DEEP"}, TOO_DEEP_ERROR},
    {"BoardTooDeep",
     {"--data", "DATA", "--board", "DEEP", "call", "laser_weld_sdk.get_status"},
     TOO_DEEP_ERROR},
    {"PayloadTooDeep",
     {"--data", "DATA", "call", "laser_weld_sdk.get_status", TOO_DEEP},
     TOO_DEEP_ERROR},
    {"UnknownService",
     {"--data", "DATA", "call", "Lumvara.no_such_service", "1"},
     "no service or SDK command named \"Lumvara.no_such_service\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(BAD_INPUTS),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that cannot run: refused with file:line diagnostics and exit status 1.
struct BadProgram {
    const char* name;
    // A std::string, unlike the name, because the deeply nested case is put together at run time.
    std::string program;
    // The file's content, not its path; the test writes it out as prog.json.
    const char* points;                    // beside the program; nullptr: none
    std::vector<std::string> diagnostics;  // "DIR" stands for the program's folder
};

void PrintTo(const BadProgram& program, std::ostream* out) {
    *out << program.name;
}

class BadProgramTest : public ::testing::TestWithParam<BadProgram> {};

// Runs the program with --json and compares the complete list of diagnostics, so a missing, extra
// or reordered one fails the case as well as a changed text.
TEST_P(BadProgramTest, IsRefusedNamingFileAndLine) {
    TempDir dir;
    // Program and points share the base name "prog": no --points option is given, so the points
    // file is found beside the program.
    const std::string program = writeFile(dir, "prog.mod", GetParam().program);
    if (GetParam().points) {
        writeFile(dir, "prog.json", GetParam().points);
    }
    const SimRun run = runSim({"--json", "--data", dir.path() + "/cell", program});
    EXPECT_EQ(run.exitCode, 1) << run.text();
    EXPECT_EQ(run.summary()["end"].asString(), "refused") << run.text();
    std::vector<std::string> diagnostics;
    for (const Json::Value& line : run.ofKind("diagnostic")) {
        std::string text = line["text"].asString();
        // The temporary folder differs between runs, so a leading path becomes "DIR" to match the
        // fixed texts in the table. A path further along in the text is left as it is.
        if (text.rfind(dir.path(), 0) == 0) {
            text.replace(0, dir.path().size(), "DIR");
        }
        diagnostics.push_back(text);
    }
    EXPECT_EQ(diagnostics, GetParam().diagnostics) << run.text();
    EXPECT_TRUE(timeline(run).empty()) << run.text();
    EXPECT_TRUE(isUtf8(run.out)) << run.text();
}

// 8,000 nested calls in one line, about 24 KB.
std::string deepLine() {
    // Two rounds would give LaserOff(f(f(x))); and here 8,000 rounds at three characters each make
    // 24,000, plus 12 for the rest. The last bracket closes LaserOff itself.
    std::string calls;
    for (int i = 0; i < 8000; ++i) {
        calls += "f(";
    }
    return "LaserOff(" + calls + "x" + std::string(8000, ')') + ");";
}

// Must stay above BAD_PROGRAMS, which copies it during static initialisation, both into the
// program and into the expected diagnostic.
const std::string DEEP_LINE = deepLine();

// A valid point, so that the cases using it report their own fault and nothing about points.
const char* const POINT_P1 = R"({"points": {"p1": {"trans": [10, 0, 500]}}})";

const BadProgram BAD_PROGRAMS[] = {
    {"NoMain",
     "PROC other()\n  MoveL(p1, v100, fine, tool0, wobj0);\nENDPROC\n",
     POINT_P1,
     {"DIR/prog.mod:0: no routine main (PROC main), where a run starts"}},
    {"NoPointsFile",
     "PROC main()\n  MoveL(p1, v100, fine, tool0, wobj0);\nENDPROC\n",
     nullptr,
     {"DIR/prog.json:0: no points file (no such file)",
      "DIR/prog.mod:2: argument 1 of MoveL: unknown point p1"}},
    {"PointFarAway",
     "PROC main()\n  MoveL(p1, v100, fine, tool0, wobj0);\nENDPROC\n",
     R"({"points": {"p1": {"trans": [1e300, 0, 500]}}})",
     {"DIR/prog.json:0: points.p1: \"trans\" lies beyond \u00b1100000 mm"}},
    {"ConfBeyondInt",
     "PROC main()\n  MoveL(p1, v100, fine, tool0, wobj0);\nENDPROC\n",
     R"({"points": {"p1": {"trans": [0, 0, 500], "conf": [1e10]}}})",
     {"DIR/prog.json:0: points.p1: \"conf\" must hold up to 8 integers"}},
    {"SpeedNearZero",
     "PROC main()\n  MoveL(p1, vcrawl, fine, tool0, wobj0);\nENDPROC\n",
     R"({"points": {"p1": {"trans": [10, 0, 500]}}, "speeds": {"vcrawl": 1e-9}})",
     {"DIR/prog.json:0: speeds.vcrawl: needs a TCP speed of at least 1 mm/s"}},
    // Bytes that are no UTF-8 are shown as U+FFFD, so the line stays UTF-8 JSON.
    {"BytesThatAreNoUtf8",
     "PROC main()\n  LaserOn(\"Ls\xff\xc3\", 500);\nENDPROC\n",
     nullptr,
     {"DIR/prog.mod:2: argument 1 of LaserOn: unknown recipe \"Ls\xEF\xBF\xBD\xEF\xBF\xBD\" "
      "(not in weld_param_config)"}},
    {"NestedTooDeep",
     "PROC main()\n  " + DEEP_LINE + "\nENDPROC\n",
     POINT_P1,
     {"DIR/prog.mod:2: calls nested deeper than 64 levels: " + DEEP_LINE}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadProgramTest, ::testing::ValuesIn(BAD_PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

// A recipe name that is no UTF-8 reaches the user log as it came; the printed line shows its
// bad bytes as U+FFFD.
TEST(BadCall, PrintedLinesAreUtf8WhateverBytesTheyEcho) {
    // Three bad bytes become two replacement characters: \xff can start no sequence and gives one,
    // while \xe2\x82 is the beginning of a three-byte character cut short and gives one together.
    TempDir dir;
    const SimRun run =
        runSim({"--json", "--data", configuredDataFolder(dir), "call", "laser_weld_sdk.laser_on",
                "{\"process_name\": \"Ls\xff\xe2\x82\"}"});
    EXPECT_TRUE(isUtf8(run.out)) << run.text();
    const std::vector<Json::Value> logs = run.ofKind("log");
    // An ASSERT, since logs[0] is read next and must exist.
    ASSERT_EQ(logs.size(), 1u) << run.text();
    EXPECT_EQ(logs[0]["arg"].asString(), "Ls\xEF\xBF\xBD\xEF\xBF\xBD") << run.text();
    EXPECT_EQ(run.ofKind("call").size(), 1u) << run.text();
}

TEST(BadSetup, AStepWithoutACallNameIsRefusedBeforeAnythingRuns) {
    TempDir dir;
    // The one step has a payload but no "call". Steps are counted from 1 in the message, so the
    // first array element is step 1.
    const std::string setup = writeFile(dir, "setup.json", R"([{"payload": 1}])");
    const SimRun run = runSim({"--data", dir.path() + "/cell", "--setup", setup});
    EXPECT_EQ(run.exitCode, 2) << run.text();
    EXPECT_NE(run.err.find("step 1 has no \"call\" name"), std::string::npos) << run.text();
}

}  // namespace
}  // namespace simtest
