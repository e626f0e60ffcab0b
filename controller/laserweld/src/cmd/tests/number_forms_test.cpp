// Every numeric argument of the welding instructions written in the forms the runtime reads:
// the program checker refuses at load exactly the values that the instruction would refuse
// when it runs, with the same user-log entry.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fake_facade.h"
#include "module/laser_weld_checker.h"
#include "program_line.h"
#include "runner/program.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace {

// What becomes of a line: it runs, the checker and the instruction refuse it, or the runtime
// cannot bind it (a text it does not read as a value of the parameter's type).
enum class Verdict { Runs, Refused, Unbound };

// The text replaces the "#" of the argument's line unchanged, and the verdict is expected of both
// the checker and the instruction, so one entry covers both sides.
struct Form {
    const char* text;
    Verdict verdict;
};

struct Argument {
    const char* name;
    std::vector<std::string> before;  // lines of the routine before the line
    std::string line;                 // "#" stands for the number
    std::vector<Form> forms;
};

// googletest finds this by argument-dependent lookup when it prints a parameter; without it, it
// would dump the raw bytes of the struct.
void PrintTo(const Argument& argument, std::ostream* out) {
    *out << argument.name;
}

struct Report {
    int id;
    std::string key;
};

// Reading also empties the log, so the next call sees only what was reported in between. More than
// one report fails the test, yet the first is still returned so that the comparison can go on.
std::optional<Report> onlyReport() {
    const auto reports = tarnel_api::user_log::sim::reports();
    tarnel_api::user_log::sim::clear();
    EXPECT_LE(reports.size(), 1u);
    if (reports.empty()) {
        return std::nullopt;
    }
    return Report{reports[0].id, reports[0].key};
}

// The line must contain a "#": without one, find gives npos and replace throws std::out_of_range.
// Only the first "#" is replaced.
std::string withNumber(const std::string& line, const std::string& number) {
    std::string text = line;
    return text.replace(text.find('#'), 1, number);
}

// The checker over a routine of `lines`, as the runtime hands the commands over: names and
// argument texts. The report that refused the last line, or nothing; earlier lines must pass.
std::optional<Report> checkerVerdict(const std::vector<std::string>& lines) {
    std::string text = "PROC main()\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    runner::Program program;
    std::vector<runner::Diagnostic> diagnostics;
    if (!runner::parseProgramText("main.mod", text + "ENDPROC\n", program, diagnostics)) {
        ADD_FAILURE() << diagnostics.front().text();
        return std::nullopt;
    }
    // The checker keeps its state in globals, and one test calls this function for many forms
    // without passing through SetUp again. Without the reset, records and open welds of the
    // previous form would affect the next one.
    CheckerRecords.clear();
    CheckerOpenWeldCount = 0;
    CheckerParaMatchCount = 0;
    g_curFuncErrorFlag = false;
    const auto& statements = program.routines.at(0).statements;
    for (const runner::Statement& statement : statements) {
        laserweld::LASER_CMD_DATA record;
        for (const runner::Expression& arg : statement.args) {
            // The checker gets the argument as source text, not as a bound value, so "0x1388"
            // reaches it unconverted and it has to arrive at 5000 by itself.
            record.args.push_back(arg.source);
        }
        ParseModFileLine("MAIN.MOD_" + std::to_string(statement.line) + "_" + statement.name,
                         record);
        CheckerRecords.push_back(record);
        // The rules run after each added record, over the routine as far as it has been built. A
        // refusal is thereby tied to the line just added: a line from `before` that fails is an
        // error here, while the outcome of the last line is judged from its report.
        const char* failed = cmdcheck_firstFailingRule();
        if (&statement != &statements.back()) {
            EXPECT_EQ(failed, nullptr) << statement.source;
        }
    }
    return onlyReport();
}

// The instruction's verdict on `line` when it runs in a configured cell: its result and report.
std::pair<int, std::optional<Report>> runVerdict(const std::string& line, std::string& error) {
    // The facade and the motion simulation are reset before the line is prepared, so what
    // startedSomething later finds comes from this run alone. An empty body, meaning the line
    // could not be prepared, yields -1 and no report; the unbound forms rely on that value.
    fake_facade::Script script;
    laserweld::LASER_CMD_DATA next;
    next.command = "lsmovel";
    script.nextCmd = next;  // a weld move follows, for a ramp along it
    fake_facade::reset(script);
    tarnel_api::motion_cmd::sim::clear();
    const tarnel_api::tl_cmd::CommandBody body = program_line::tryPrepare(line, error);
    if (!body) {
        return {-1, std::nullopt};
    }
    const int result = static_cast<int>(body());
    return {result, onlyReport()};
}

// Whether the run started anything that switches an output or moves the robot.
bool startedSomething() {
    // These are prefixes: rfind with position 0 matches only at the start of a journal entry, so
    // "Iface_wireFeed_" covers any call whose name begins that way, whatever follows it.
    static const char* const kStarts[] = {"Iface_laserOn_Start", "Iface_wireFeed_",
                                          "Iface_lsPara_SetRamp", "ReSetLaserWeldID",
                                          "Iface_weldState_Enter"};
    for (const std::string& call : fake_facade::journal()) {
        for (const char* start : kStarts) {
            if (call.rfind(start, 0) == 0) {
                return true;
            }
        }
    }
    return !tarnel_api::motion_cmd::sim::sent().empty();
}

// Either code counts as a refusal; the test does not distinguish between them and leaves the finer
// comparison to the report's id and key.
bool refusedResult(int result) {
    return result == tarnel_api::tl_cmd::CMD_PROCESS_ERROR ||
           result == tarnel_api::tl_cmd::CMD_PROCESS_FATAL;
}

// The rows probe both sides of a limit: a wait of 5000 runs and 5001 is refused, while negative
// waits run. An "LsParaSet" time must lie in 0 to 1000, a "Pos" value must be below zero, wire
// speed lies in 0 to 100, wire time in 0 to 10000 and the angle in -359 to 3600. The lines in
// `before` give the checker an open weld where the instruction needs one; only the checker sees
// them.
const std::vector<Argument>& arguments() {
    constexpr Verdict RUNS = Verdict::Runs;
    constexpr Verdict REFUSED = Verdict::Refused;
    constexpr Verdict UNBOUND = Verdict::Unbound;
    // For integer arguments a text with a dot or an exponent is unbound, and so is a hexadecimal
    // one with the digit E, such as "0x1E". Hexadecimal fractions are cut toward zero before the
    // limits apply: "-0x1p-1" is -0.5 and becomes 0, which runs as a wire speed but is refused for
    // "Pos". The angle also takes decimals, so "3600.001" is refused, yet "0x1C21p-1", which is
    // 7201 / 2 = 3600.5, runs because the hexadecimal form still loses its fraction.
    static const std::vector<Argument> all = {
        {"LaserOn wait",
         {},
         "LaserOn(\"LsData1\", #);",
         {{"5000", RUNS},
          {"+5000", RUNS},
          {"005000", RUNS},
          {"0", RUNS},
          {"-0", RUNS},
          {"-1", RUNS},
          {"-2147483648", RUNS},
          {"0x1388", RUNS},
          {"0X1388", RUNS},
          {"0x1p-1", RUNS},
          {"-0x10", RUNS},
          {"5001", REFUSED},
          {"+05001", REFUSED},
          {"0x1389", REFUSED},
          {"0x1p13", REFUSED},
          {"2147483647", REFUSED},
          {"5e3", UNBOUND},
          {"5000.0", UNBOUND},
          {".5", UNBOUND},
          {"0x1E", UNBOUND},
          {"2147483648", UNBOUND},
          {"-99999999999", UNBOUND},
          {"wait", UNBOUND},
          {"-inf", UNBOUND},
          {"0x", UNBOUND},
          {"1_000", UNBOUND}}},
        {"LsParaSet time",
         {"LaserOn(\"LsData1\");", "LsMoveL(p1, v100, z10, tool0, wobj0);"},
         "LsParaSet(\"LsData2\", \"Time\", #);",
         {{"1000", RUNS},
          {"+1000", RUNS},
          {"01000", RUNS},
          {"0", RUNS},
          {"-0", RUNS},
          {"0x200", RUNS},
          {"0x3d0p0", RUNS},
          {"0x1p3", RUNS},
          {"1001", REFUSED},
          {"0x400", REFUSED},
          {"0X3E9", UNBOUND},
          {"-1", REFUSED},
          {"-0x1", REFUSED},
          {"2147483647", REFUSED},
          {"1e3", UNBOUND},
          {"1000.5", UNBOUND},
          {"99999999999", UNBOUND}}},
        {"LsParaSet along the next move",
         {"LaserOn(\"LsData1\");", "LsMoveL(p1, v100, z10, tool0, wobj0);"},
         "LsParaSet(\"LsData2\", \"Pos\", #);",
         {{"-1", RUNS},
          {"-0x1", RUNS},
          {"-2147483648", RUNS},
          {"0", REFUSED},
          {"-0", REFUSED},
          {"0x0", REFUSED},
          {"-0x1p-1", REFUSED},
          {"+1", REFUSED},
          {"-1.0", UNBOUND}}},
        {"LsWireFwd speed",
         {},
         "LsWireFwd(#, 500);",
         {{"100", RUNS},
          {"+100", RUNS},
          {"0100", RUNS},
          {"0", RUNS},
          {"-0", RUNS},
          {"0x64", RUNS},
          {"0x1p-1", RUNS},
          {"-0x1p-1", RUNS},
          {"101", REFUSED},
          {"0x65", REFUSED},
          {"-1", REFUSED},
          {"-0x1", REFUSED},
          {"2147483647", REFUSED},
          {"-2147483648", REFUSED},
          {"1e2", UNBOUND},
          {"100.0", UNBOUND},
          {"0x6E", UNBOUND},
          {"2147483648", UNBOUND}}},
        {"LsWireBwd speed",
         {},
         "LsWireBwd(#, 500);",
         {{"100", RUNS}, {"0x64", RUNS}, {"101", REFUSED}, {"-1", REFUSED}}},
        {"LsWireFwd time",
         {},
         "LsWireFwd(50, #);",
         {{"10000", RUNS}, {"0x2710", RUNS}, {"10001", REFUSED}, {"-0x1", REFUSED}}},
        {"LsWireBwd time",
         {},
         "LsWireBwd(50, #);",
         {{"10000", RUNS},
          {"+10000", RUNS},
          {"010000", RUNS},
          {"0x2710", RUNS},
          {"0", RUNS},
          {"10001", REFUSED},
          {"0x2711", REFUSED},
          {"-1", REFUSED},
          {"1e4", UNBOUND},
          {"10000.0", UNBOUND}}},
        {"LsMoveCF angle",
         {"LaserOn(\"LsData1\");"},
         "LsMoveCF(p1, p2, #, \"RotAxis\", v100, z10, tool0, wobj0);",
         {{"3600", RUNS},        {"+3600", RUNS},     {"-359", RUNS},      {"03600", RUNS},
          {"3.6e3", RUNS},       {"3600.0", RUNS},    {"-359.0", RUNS},    {".5", RUNS},
          {"0xE10", RUNS},       {"0x1C21p-1", RUNS}, {"-0x167", RUNS},    {"3600.001", REFUSED},
          {"3601", REFUSED},     {"-359.5", REFUSED}, {"-360", REFUSED},   {"0xE11", REFUSED},
          {"3.6001e3", REFUSED}, {"1e308", REFUSED},  {"-1e308", REFUSED}, {"99999999999", REFUSED},
          {"1e999", UNBOUND},    {"angle", UNBOUND}}},
    };
    return all;
}

class NumberFormsTest : public ::testing::TestWithParam<Argument> {
  protected:
    void SetUp() override {
        tarnel_api::user_log::sim::clear();
        tarnel_api::tl_task::sim::clear();
    }
    // The checker's globals outlive the fixture, so they are cleared here for whatever test runs
    // next in the same process.
    void TearDown() override {
        CheckerRecords.clear();
        CheckerOpenWeldCount = 0;
        CheckerParaMatchCount = 0;
        g_curFuncErrorFlag = false;
    }
};

TEST_P(NumberFormsTest, CheckerRefusesWhatTheInstructionRefuses) {
    const Argument& argument = GetParam();
    // The forms share one test case. A failed EXPECT lets the remaining forms run, whereas the
    // ASSERT below leaves the test body and skips them.
    for (const Form& form : argument.forms) {
        const std::string line = withNumber(argument.line, form.text);
        SCOPED_TRACE(line);
        std::string error;
        const auto [result, runReport] = runVerdict(line, error);
        // The checker is not consulted for an unbound form, because there is no instruction result
        // to compare it with.
        if (form.verdict == Verdict::Unbound) {
            EXPECT_EQ(result, -1) << "the runtime bound it";
            continue;
        }
        ASSERT_NE(result, -1) << error;
        std::vector<std::string> lines = argument.before;
        lines.push_back(line);
        // This must follow runVerdict, which has already emptied the log; otherwise the
        // instruction's report would be counted as the checker's.
        const std::optional<Report> checkReport = checkerVerdict(lines);

        const bool refused = form.verdict == Verdict::Refused;
        EXPECT_EQ(refusedResult(result), refused) << "result " << result;
        // A refused value leaves the gas, laser and wire off and the robot where it is.
        EXPECT_EQ(startedSomething(), !refused);
        EXPECT_EQ(runReport.has_value(), refused);
        EXPECT_EQ(checkReport.has_value(), refused);
        // A report missing on one side has already failed one of the two expectations above; the
        // guard only prevents dereferencing an empty optional.
        if (runReport && checkReport) {
            EXPECT_EQ(checkReport->id, runReport->id);
            EXPECT_EQ(checkReport->key, runReport->key);
        }
    }
}

// googletest accepts only letters, digits and underscores in these names, so "LaserOn wait"
// becomes "LaserOn_wait". Two arguments must not end up with the same name after the replacement.
INSTANTIATE_TEST_SUITE_P(Arguments, NumberFormsTest, ::testing::ValuesIn(arguments()),
                         [](const ::testing::TestParamInfo<Argument>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
