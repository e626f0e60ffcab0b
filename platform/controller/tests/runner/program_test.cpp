#include <gtest/gtest.h>

#include "fake_instructions.h"
#include "kemra/data_object.h"
#include "runner/program_runner.h"

namespace {

struct Recipes {
    Json::Value serialize() const {
        Json::Value value;
        value["LsData1"] = Json::objectValue;
        return value;
    }
    bool deserialize(const kemra::JsonRef&) { return true; }
};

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
        kemra::data::mgr().add(
            std::make_shared<kemra::StandardDataObject<Recipes>>("runner_test_recipes"));
    }

    runner::MotionSimulator m_motion;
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
    };
    for (const BadProgram& c : cases) {
        EXPECT_FALSE(m_runner.loadText("prog.mod", c.text, testData())) << c.text;
        const auto diagnostics = m_runner.diagnostics();
        ASSERT_FALSE(diagnostics.empty()) << c.text;
        EXPECT_EQ(diagnostics.front().text(), c.diagnostic);
        EXPECT_EQ(m_runner.state(), runner::RunState::Empty);
        EXPECT_FALSE(m_runner.start());
    }
    // Nothing was prepared, run or moved.
    EXPECT_TRUE(fake::log().empty());
    EXPECT_TRUE(m_motion.events().empty());
}

TEST_F(ProgramLoading, BindsLiteralsNamesAndPointExpressions) {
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
    const std::vector<std::string> expected = {"Opt a", "Opt b // c -7", "Place 1,2,503 NULL 2",
                                               "Place 100,0,510 0.100000 1.5", "Recipe LsData1"};
    std::vector<std::string> run;
    for (const auto& entry : fake::log()) {
        if (entry.rfind("prepare", 0) != 0)
            run.push_back(entry);
    }
    EXPECT_EQ(run, expected);
}

}  // namespace
