/*
 * Loads small programs and points files into a runner::ProgramRunner and checks which are refused,
 * with which diagnostics, and what the accepted ones do when run. A text goes in through loadText
 * with ready-made program data, a file through load, which finds the points file itself. Arguments
 * are bound while loading, so an unknown name or a point out of range is reported before any
 * start. A started program has to be awaited with waitSettled before the shared fake log is read.
 * Two tests go below the runner and call Binder::bind and readPoint directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_instructions.h"
#include "kemra/data_object.h"
#include "runner/program_runner.h"
#include "tarnel_api/tl_cmd.h"

namespace {

// The keys of the serialized object are the recipe names a program may use: LsData1 is known here,
// while LsData9 in the refusal cases is not.
struct Recipes {
    Json::Value serialize() const {
        Json::Value value;
        value["LsData1"] = Json::objectValue;
        return value;
    }
    // Accepts any input and keeps none of it, so the set of recipe names stays fixed.
    bool deserialize(const kemra::JsonRef&) { return true; }
};

// Adds p1 at (0, 0, 500) and p2 at (100, 0, 500) to the built-in data. The document holds points
// alone, so names such as v100 and tool0 have to come from builtIn().
runner::ProgramData testData() {
    runner::ProgramData data = runner::ProgramData::builtIn();
    Json::Value doc;
    doc["points"]["p1"]["trans"] = Json::arrayValue;
    for (double v : {0.0, 0.0, 500.0})
        doc["points"]["p1"]["trans"].append(v);
    doc["points"]["p2"]["trans"] = Json::arrayValue;
    for (double v : {100.0, 0.0, 500.0})
        doc["points"]["p2"]["trans"].append(v);
    std::string error;
    EXPECT_TRUE(runner::readProgramData(doc, data, error)) << error;
    return data;
}

class ProgramLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::registerInstructions();
        fake::clearLog();
        // m_runner is already constructed when SetUp runs and was given only this object's name,
        // so the name here must match the one in its options.
        kemra::data::mgr().add(
            std::make_shared<kemra::StandardDataObject<Recipes>>("runner_test_recipes"));
    }

    // Declared before m_runner, whose initializer uses it: members are built in declaration order
    // and destroyed in reverse.
    runner::MotionSimulator m_motion;
    // The argument index in the recipe entry counts from 0, whereas diagnostics count from 1:
    // index 0 is reported as "argument 1 of Recipe".
    runner::ProgramRunner m_runner{
        m_motion, runner::RunnerOptions{
                      "task1", "no_motion_module", {{"Recipe", 0, "runner_test_recipes"}}, 1}};
};

struct BadProgram {
    const char* text;
    const char* diagnostic;  // the first diagnostic, whole
};

TEST_F(ProgramLoading, RefusesBadProgramsNamingFileAndLine) {
    const BadProgram cases[] = {
        {"PROC main()\n  Nope(1);\nENDPROC\n", "prog.mod:2: unknown instruction Nope"},
        {"PROC main()\n  Mark(\"a\", \"b\");\nENDPROC\n",
         "prog.mod:2: Mark takes 1 argument, not 2"},
        {"PROC main()\n  Opt();\nENDPROC\n", "prog.mod:2: Opt takes 1 to 2 arguments, not 0"},
        {"PROC main()\n  Mark(5);\nENDPROC\n",
         "prog.mod:2: argument 1 of Mark: must be a text in double quotes, not 5"},
        {"PROC main()\n  Opt(\"a\", 1.5);\nENDPROC\n",
         "prog.mod:2: argument 2 of Opt: must be an integer, not 1.5"},
        {"PROC main()\n\n  FakeMove(p9, v100, z0, tool0, wobj0);\nENDPROC\n",
         "prog.mod:3: argument 1 of FakeMove: unknown point p9"},
        {"PROC main()\n  FakeMove(p1, v123, z0, tool0, wobj0);\nENDPROC\n",
         "prog.mod:2: argument 2 of FakeMove: unknown speed v123"},
        {"PROC main()\n  FakeMove(p1, v100, z0, tool9, wobj0);\nENDPROC\n",
         "prog.mod:2: argument 4 of FakeMove: unknown tool tool9"},
        {"PROC main()\n  FakeMove(Offs(p1, 1, 2), v100, z0, tool0, wobj0);\nENDPROC\n",
         "prog.mod:2: argument 1 of FakeMove: Offs takes a point and 3 numbers"},
        {"PROC main()\n  Place(p1, NULL, \"x\");\nENDPROC\n",
         "prog.mod:2: argument 3 of Place: must be a number or an integer, not \"x\""},
        {"PROC main()\n  Recipe(\"LsData9\");\nENDPROC\n",
         "prog.mod:2: argument 1 of Recipe: unknown recipe \"LsData9\" (not in "
         "runner_test_recipes)"},
        {"PROC main()\n  Mark(\"a\");\n",
         "prog.mod:1: routine main is not terminated (ENDPROC "
         "missing before line 3)"},
        {"PROC main()\n  Mark(\"a\")\nENDPROC\n",
         "prog.mod:2: expected ';' after Mark: Mark(\"a\")"},
        {"PROC main()\n  Mark(\"a);\nENDPROC\n", "prog.mod:2: unterminated text: Mark(\"a);"},
        {"PROC main()\n  Mark(\"a\",);\nENDPROC\n", "prog.mod:2: unexpected ')': Mark(\"a\",);"},
        {"PROC main()\n  Mark(\"a\"); x\nENDPROC\n",
         "prog.mod:2: unexpected text after ';': Mark(\"a\"); x"},
        {"Mark(\"a\");\nPROC main()\nENDPROC\n", "prog.mod:1: Mark outside a routine"},
        {"PROC main()\nENDPROC\nENDPROC\n", "prog.mod:3: ENDPROC without PROC"},
        {"PROC main()\nPROC other()\nENDPROC\n",
         "prog.mod:2: PROC other inside routine main (ENDPROC missing)"},
        {"// nothing\n", "prog.mod:0: no routine"},
        {"PROC other()\n  Mark(\"a\");\nENDPROC\n",
         "prog.mod:0: no routine main (PROC main), where a run starts"},
        {"PROC main()\n  Place(Offs(p1, 1e300, 0, 0), NULL, 1);\nENDPROC\n",
         "prog.mod:2: argument 1 of Place: Offs(p1, 1e300, 0, 0) lies beyond \u00b1100000 mm"},
    };
    for (const BadProgram& c : cases) {
        EXPECT_FALSE(m_runner.loadText("prog.mod", c.text, testData())) << c.text;
        const auto diagnostics = m_runner.diagnostics();
        ASSERT_FALSE(diagnostics.empty()) << c.text;
        // Only the first diagnostic is compared, so a case may produce others after it.
        EXPECT_EQ(diagnostics.front().text(), c.diagnostic);
        EXPECT_EQ(m_runner.state(), runner::RunState::Empty);
        // A refused text leaves nothing to run, so start must return false as well.
        EXPECT_FALSE(m_runner.start());
    }
    // Nothing was prepared, run or moved.
    EXPECT_TRUE(fake::log().empty());
    EXPECT_TRUE(m_motion.events().empty());
}

// `depth` calls of `name` around `inner`, each with `tail` after it.
std::string nested(int depth, const std::string& name, const std::string& inner,
                   const std::string& tail) {
    // Builds from the inside out: nested(2, "Offs", "p1", ", 0, 0, 1") gives Offs(Offs(p1, 0, 0,
    // 1), 0, 0, 1). A depth of 0 returns inner unchanged.
    std::string text = inner;
    for (int i = 0; i < depth; ++i)
        text = name + "(" + text + tail + ")";
    return text;
}

TEST_F(ProgramLoading, NestingIsReadUpToTheLimitAndRefusedBeyondIt) {
    const int limit = runner::MAX_EXPRESSION_DEPTH;
    // The surrounding Place is not counted: exactly `limit` calls of Offs inside it are still
    // accepted.
    const std::string place = "  Place(" + nested(limit, "Offs", "p1", ", 0, 0, 1") + ", NULL, 2);";
    ASSERT_TRUE(m_runner.loadText("prog.mod", "PROC main()\n" + place + "\nENDPROC\n", testData()))
        << m_runner.diagnostics().front().text();
    ASSERT_TRUE(m_runner.start());
    ASSERT_TRUE(m_runner.waitSettled(std::chrono::seconds(10)));
    // Each Offs adds 1 to z, so 64 levels turn 500 into 564. A level dropped on the way would show
    // in the number.
    EXPECT_TRUE(fake::logged("Place 0,0," + std::to_string(500 + limit) + " NULL 2"));

    // One case is a single level too deep, the other thousands of levels, which must end in the
    // same plain diagnostic and not exhaust the stack.
    const std::string cases[] = {
        "  Place(" + nested(limit + 1, "Offs", "p1", ", 0, 0, 1") + ", NULL, 2);",
        "  LaserOff(" + nested(8000, "f", "x", "") + ");",
    };
    for (const std::string& line : cases) {
        EXPECT_FALSE(
            m_runner.loadText("prog.mod", "PROC main()\n\n" + line + "\nENDPROC\n", testData()));
        const auto diagnostics = m_runner.diagnostics();
        // Exactly one diagnostic: the unknown f and x inside the deep call must not be reported on
        // top of the depth.
        ASSERT_EQ(diagnostics.size(), 1u);
        // substr(2) drops the two spaces of indentation, because the diagnostic quotes the
        // statement without them.
        EXPECT_EQ(diagnostics.front().text(),
                  "prog.mod:3: calls nested deeper than 64 levels: " + line.substr(2));
    }
}

// Makes a tree node without going through the parser. The node is marked integral whatever the
// number, so callers pass whole numbers only.
runner::Expression expression(runner::Expression::Kind kind, const std::string& name,
                              double number = 0.0) {
    runner::Expression e;
    e.kind = kind;
    e.source = name;
    e.name = name;
    e.number = number;
    e.integral = true;
    return e;
}

// Point expressions built by hand are held to the same limit.
TEST_F(ProgramLoading, BinderRefusesPointsNestedBeyondTheLimit) {
    using Kind = runner::Expression::Kind;
    // SetUp has registered Place. The lookup is checked for null because bind is given *place
    // below.
    const auto place = tarnel_api::tl_cmd::sim::find("Place");
    ASSERT_NE(place, nullptr);
    const runner::ProgramData data = testData();
    const runner::Binder binder(data, {});
    // The limit itself must bind and one level more must not. No parser is involved, so the
    // refusal comes from the binder's own count, which also words its message differently.
    for (int depth : {runner::MAX_EXPRESSION_DEPTH, runner::MAX_EXPRESSION_DEPTH + 1}) {
        runner::Expression point = expression(Kind::Name, "p1");
        // Each turn makes the point so far the first argument of a new Offs, so the finished tree
        // is `depth` calls deep with p1 at the bottom.
        for (int i = 0; i < depth; ++i) {
            runner::Expression offs = expression(Kind::Call, "Offs");
            offs.args = {point, expression(Kind::Number, "0", 0.0),
                         expression(Kind::Number, "0", 0.0), expression(Kind::Number, "1", 1.0)};
            point = offs;
        }
        runner::Statement statement;
        statement.line = 2;
        statement.name = "Place";
        statement.args = {point, expression(Kind::Name, "NULL"), expression(Kind::Number, "2", 2)};
        tarnel_api::tl_cmd::SymbolVarList values;
        std::string error;
        const bool bound = binder.bind(statement, *place, values, error);
        EXPECT_EQ(bound, depth == runner::MAX_EXPRESSION_DEPTH) << depth;
        EXPECT_EQ(error, bound ? "" : "argument 1 of Place: points nested deeper than 64 levels");
    }
}

// The three bytes EF BB BF are the UTF-8 byte order mark. Were they kept, the first line would not
// begin with PROC. The escape \xBF ends before the P, which is no hex digit.
TEST_F(ProgramLoading, ByteOrderMarkIsSkipped) {
    ASSERT_TRUE(m_runner.loadText("prog.mod", "\xEF\xBB\xBFPROC main()\n  Mark(\"a\");\nENDPROC\n",
                                  testData()))
        << m_runner.diagnostics().front().text();
}

// What lies where a program or its points file should be.
struct FileCase {
    // Also names the case's folder, so it must be unique and valid as a directory name.
    const char* name;
    const char* program;                   // "FIFO", text, or nullptr for none
    const char* points;                    // as `program`
    const char* dataPath;                  // given to load; "" for the file beside the program
    std::vector<std::string> diagnostics;  // "DIR" stands for the case's folder
};

// Creates nothing for nullptr, which is how a case leaves a file missing. The ASSERT needs a void
// function and on failure leaves only this helper, not the calling test.
void place(const std::string& path, const char* content) {
    if (!content)
        return;
    // Nothing ever writes to the FIFO, so a plain blocking open for reading would hang. The loader
    // has to find out the file's type first.
    if (std::string(content) == "FIFO")
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    else
        std::ofstream(path) << content;
}

// Replaces the first DIR only. A text without one, such as the /dev/zero diagnostic, comes back
// unchanged.
std::string inFolder(std::string text, const std::string& dir) {
    const size_t at = text.find("DIR");
    return at == std::string::npos ? text : text.replace(at, 3, dir);
}

TEST_F(ProgramLoading, LoadReadsOnlyRegularFilesAndNamesAMissingPointsFile) {
    const char* usesP1 = "PROC main()\n  Place(p1, NULL, 1);\nENDPROC\n";
    // The opening {"points": with its space takes 11 columns and the brace is level 1, so bracket
    // n stands in column 11 + n at level n + 1. Bracket 256 is the first beyond 256 levels, hence
    // column 267 in the expected text. The brackets are never closed, but the depth is reported
    // first.
    const std::string deep = "{\"points\": " + std::string(300, '[') + "}";
    // PointsTooDeep keeps a pointer into `deep`, which must therefore outlive this table. The last
    // two cases differ in whether a point is used: a missing points file is reported beside the
    // unknown point, but a program that needs no points loads without any diagnostic.
    const FileCase cases[] = {
        {"ProgramIsAFifo",
         "FIFO",
         nullptr,
         "",
         {"DIR/prog.mod:0: cannot read the program file: not a regular file"}},
        {"NoProgram",
         nullptr,
         nullptr,
         "",
         {"DIR/prog.mod:0: cannot read the program file: no such file"}},
        {"PointsAreAFifo",
         usesP1,
         "FIFO",
         "",
         {"DIR/prog.json:0: cannot read the data file: not a regular file"}},
        {"PointsAreADevice",
         usesP1,
         nullptr,
         "/dev/zero",
         {"/dev/zero:0: cannot read the data file: not a regular file"}},
        {"PointsTooDeep",
         usesP1,
         deep.c_str(),
         "",
         {"DIR/prog.json:0: not valid JSON: Line 1, Column 267: nested deeper than 256 levels"}},
        {"NoPointsFile",
         usesP1,
         nullptr,
         "",
         {"DIR/prog.json:0: no points file (no such file)",
          "DIR/prog.mod:2: argument 1 of Place: unknown point p1"}},
        {"NoPointsFileNoPoints", "PROC main()\n  Mark(\"a\");\nENDPROC\n", nullptr, "", {}},
    };
    // The process id keeps test processes running at the same time out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("runner_files_" + std::to_string(::getpid()));
    for (const FileCase& c : cases) {
        const std::string dir = (root / c.name).string();
        std::filesystem::create_directories(dir);
        place(dir + "/prog.mod", c.program);
        place(dir + "/prog.json", c.points);
        const bool loaded = m_runner.load(dir + "/prog.mod", c.dataPath);
        // An empty list of diagnostics means that the load must succeed.
        EXPECT_EQ(loaded, c.diagnostics.empty()) << c.name;
        std::vector<std::string> expected;
        for (const std::string& d : c.diagnostics)
            expected.push_back(inFolder(d, dir));
        std::vector<std::string> got;
        for (const runner::Diagnostic& d : m_runner.diagnostics())
            got.push_back(d.text());
        // Here the whole list counts, in order: the missing points file has to come before the
        // unknown point it explains.
        EXPECT_EQ(got, expected) << c.name;
    }
    // The loop itself has no fatal assertion, so a failed case still reaches this cleanup.
    std::filesystem::remove_all(root);
}

struct BadPoint {
    const char* json;
    const char* error;
};

TEST(ProgramData, RefusesPointsItCannotHold) {
    // The values lie just outside what is accepted: -100001 is one past the coordinate limit,
    // -2147483649 one below the smallest 32-bit integer, and nine conf entries are one too many.
    const BadPoint cases[] = {
        {R"({"trans": [0, 0, 1e300]})", "\"trans\" lies beyond \u00b1100000 mm"},
        {R"({"trans": [-100001, 0, 0]})", "\"trans\" lies beyond \u00b1100000 mm"},
        {R"({"trans": [0, 0, 0], "conf": [1e10]})", "\"conf\" must hold up to 8 integers"},
        {R"({"trans": [0, 0, 0], "conf": [0, -2147483649]})",
         "\"conf\" must hold up to 8 integers"},
        {R"({"trans": [0, 0, 0], "conf": [1.5]})", "\"conf\" must hold up to 8 integers"},
        {R"({"trans": [0, 0, 0], "conf": [0, 0, 0, 0, 0, 0, 0, 0, 0]})",
         "\"conf\" must hold up to 8 integers"},
    };
    for (const BadPoint& c : cases) {
        Json::Value value;
        ASSERT_TRUE(Json::Reader().parse(c.json, value)) << c.json;
        tarnel_api::const_data::pose::PointAPI point;
        std::string error;
        EXPECT_FALSE(runner::readPoint(value, point, error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
    // The limits themselves are accepted: 100000 and -100000 as coordinates and 2147483647 in
    // conf.
    Json::Value value;
    ASSERT_TRUE(Json::Reader().parse(
        R"({"trans": [100000, -100000, 0], "conf": [-1, 2147483647, 3]})", value));
    tarnel_api::const_data::pose::PointAPI point;
    std::string error;
    ASSERT_TRUE(runner::readPoint(value, point, error)) << error;
    // Three conf entries were given, and the other five read as 0.
    EXPECT_EQ(point.confdata, (std::array<int, 8>{-1, 2147483647, 3, 0, 0, 0, 0, 0}));
}

TEST_F(ProgramLoading, BindsLiteralsNamesAndPointExpressions) {
    // A // inside quotes belongs to the text, so "b // c" arrives whole, while a // after the
    // statement starts a comment.
    const char* text =
        "// a program\n"
        "PROC main()\n"
        "  Opt(\"a\");      // the default is left out\n"
        "  Opt(\"b // c\", -7);\n"
        "\n"
        "  Place(Offs(p1, 1, 2, 3), NULL, 2);\n"
        "  Place(RelTool(p2, 0, 0, 10), v100, 1.5);\n"
        "  Recipe(\"LsData1\");\n"
        "ENDPROC\n";
    ASSERT_TRUE(m_runner.loadText("prog.mod", text, testData()));
    ASSERT_TRUE(m_runner.start());
    ASSERT_TRUE(m_runner.waitSettled(std::chrono::seconds(10)));
    EXPECT_EQ(m_runner.lastEnd(), runner::RunEnd::Finished) << m_runner.lastError();
    // Offs adds to p1: (0+1, 0+2, 500+3) gives 1,2,503. RelTool moves p2 by 10 along its own z,
    // which ends at 510 because p2 is not rotated. Opt without its second argument logs no value
    // for it.
    const std::vector<std::string> expected = {"Opt a", "Opt b // c -7", "Place 1,2,503 NULL 2",
                                               "Place 100,0,510 0.100000 1.5", "Recipe LsData1"};
    std::vector<std::string> run;
    for (const auto& entry : fake::log()) {
        // rfind from position 0 tests for a prefix. The "prepare" entries are left out because the
        // check is about the order in which instructions ran.
        if (entry.rfind("prepare", 0) != 0)
            run.push_back(entry);
    }
    EXPECT_EQ(run, expected);
}

}  // namespace
