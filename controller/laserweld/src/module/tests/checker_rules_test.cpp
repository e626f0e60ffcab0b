// The program checker's rules over whole routines, its parsing of command hashes, the location
// text of its reports and its name tests.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "checker_fixture.h"
#include "module/laser_weld_checker.h"

namespace {

using checker_test::Cmd;
using checker_test::MotionModuleTest;
using laserweld::LASER_CMD_DATA;

// ---- command hash ----

TEST(CheckerParse, CommandHashes) {
    struct Case {
        const char* hash;
        bool parsed;
        const char* file;  // after the call
        int line;
        // The command is all the text after the underscore that ends the line number, in lower
        // case. MAIN.MOD_1_A_B therefore gives a_b, and MAIN.MOD_5_ parses with an empty command.
        const char* command;
    };
    // The record starts as {file "old.mod", line 7, command "old"}.
    const Case cases[] = {
        {"MAIN.MOD_12_LaserOn", true, "main.mod", 12, "laseron"},
        {"Sub1.MOD_3_LsMoveCF", true, "sub1.mod", 3, "lsmovecf"},
        {"MAIN.MOD_1_A_B", true, "main.mod", 1, "a_b"},
        {"MAIN.MOD_5_", true, "main.mod", 5, ""},
        {"MAIN.MOD_ -7x_MoveL", true, "main.mod", -7, "movel"},
        {"MAIN.MOD_+8_MoveJ", true, "main.mod", 8, "movej"},
        // The character right after ".MOD" is skipped whatever it is.
        {"MAIN.MODX3_Y", true, "main.mod", 3, "y"},
        {"main.mod_12_LaserOn", false, "old.mod", 7, "old"},
        {"MAIN.MOD", false, "old.mod", 7, "old"},
        {"MAIN.MOD_12", false, "old.mod", 7, "old"},
        {"", false, "old.mod", 7, "old"},
        // The line is unreadable: only the program file is taken.
        {"MAIN.MOD_ab_LaserOn", false, "main.mod", 7, "old"},
        {"MAIN.MOD__LaserOn", false, "main.mod", 7, "old"},
        {"MAIN.MOD_99999999999_LaserOn", false, "main.mod", 7, "old"},
    };
    // The record is filled again for each case, so a field the parser leaves alone still shows its
    // old value and cannot be confused with one set by the case before.
    for (const Case& c : cases) {
        LASER_CMD_DATA record;
        record.cmd_hash = "old hash";
        record.cmd_file = "old.mod";
        record.line = 7;
        record.command = "old";
        EXPECT_EQ(ParseModFileLine(c.hash, record), c.parsed) << c.hash;
        EXPECT_EQ(record.cmd_file, c.file) << c.hash;
        EXPECT_EQ(record.line, c.line) << c.hash;
        EXPECT_EQ(record.command, c.command) << c.hash;
        // The hash is stored on success alone. Even when the file name has already been replaced,
        // as with MAIN.MOD__LaserOn, the record must keep its old hash.
        EXPECT_EQ(record.cmd_hash, c.parsed ? c.hash : "old hash") << c.hash;
    }
}

TEST(CheckerParse, LocationTextShowsTheLineBefore) {
    struct Case {
        const char* file;
        int line;
        const char* text;
    };
    // INT_MIN is -2147483648, and one less no longer fits a 32-bit int. The expected -2147483649
    // holds only if the subtraction is done in a wider type.
    const Case cases[] = {
        {"main.mod", 12, "程序main.mod，第11行"},
        {"main.mod", 1, "程序main.mod，第0行"},
        {"", 0, "程序，第-1行"},
        // The lowest line a hash can carry does not overflow.
        {"p.mod", INT_MIN, "程序p.mod，第-2147483649行"},
    };
    for (const Case& c : cases) {
        LASER_CMD_DATA record;
        record.cmd_file = c.file;
        record.line = c.line;
        EXPECT_EQ(FormatProgramLineText(record), c.text) << c.line;
    }
    // The same lowest line now comes through the parser instead of being set by hand, which shows
    // that a hash can really deliver it and that reading it does not count as out of range. The
    // file name is lowered on the way, from P.MOD to p.mod.
    LASER_CMD_DATA parsed;
    ASSERT_TRUE(ParseModFileLine("P.MOD_-2147483648_X", parsed));
    EXPECT_EQ(FormatProgramLineText(parsed), "程序p.mod，第-2147483649行");
}

// The weld move test ignores case but compares the whole name. LsMoveLx begins with a valid name
// and is still rejected, and LsParaSet shows that the Ls prefix alone is not enough.
TEST(CheckerParse, NameTests) {
    struct Case {
        const char* name;
        bool weldMove;
    };
    const Case cases[] = {{"LsMoveCF", true},  {"lsmovel", true}, {"LSMOVEC", true},
                          {"movel", false},    {"", false},       {"LsMoveLx", false},
                          {"LsParaSet", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(cmdcheck_isWeldMotionCmd(c.name), c.weldMove) << c.name;
    }
    // Lowering touches the ASCII letters and leaves the bytes of Ä as they are. Changing single
    // bytes of a multi-byte character would damage the name, so B becomes b while Ä stays a
    // capital.
    EXPECT_EQ(ToLowerCopy("LsMoveL_ÄB1"), "lsmovel_Äb1");
}

// The range for the angle is closed at both ends, -359 to 3600, and fractions inside it count as
// valid. This tests the number alone; how the angle's text is read is covered by the LsMoveCF test
// further down.
TEST(CheckerParse, MoveCFAngleBoundsAreInclusive) {
    struct Case {
        double angle;
        bool valid;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // nextafter yields the closest double outside each bound, so a comparison with even a tiny
    // tolerance would fail here. NaN needs care when the check is rewritten: both angle < -359 and
    // angle > 3600 are false for it, so a test that looks for values outside the range would let
    // it pass.
    const Case cases[] = {
        {-359.0, true},
        {3600.0, true},
        {0.0, true},
        {-0.0, true},
        {90.5, true},
        {std::nextafter(-359.0, -inf), false},
        {std::nextafter(3600.0, inf), false},
        {-360.0, false},
        {3601.0, false},
        {std::numeric_limits<double>::max(), false},
        {inf, false},
        {-inf, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cmdcheck_isMoveCFAngleValid(c.angle), c.valid) << c.angle;
    }
}

// ---- the rules over whole routines ----

struct ProgramCase {
    // The name also becomes the test's name once its spaces and punctuation are turned into
    // underscores, so two names that differ just in such characters would clash.
    const char* name;
    std::vector<Cmd> commands;  // line 1 is PROC
    int refusedLine;            // 0: the routine is accepted
    // The id shows which rule answered when a line breaks more than one. A wait of 6000 inside a
    // path weld is refused as 1004118 for its length, not as 1004116 for being a spot weld there,
    // and LsParaMatchOff outside a weld gets the pairing id 1004114. Changing the order of the
    // rules changes these expectations.
    int id;
    // Several rules can share one id, as LaserCheck1 and LaserCheck3 share 1004104, so the key is
    // compared as well to tell them apart.
    const char* key;
    // The argument's form depends on the rule: a location, a lower-case command name, the command
    // hash, or a value followed by the location in brackets. For LaserOff refused because of what
    // precedes it, the name is that of the preceding command, such as laseron, not of LaserOff.
    std::string argument;
};

// Takes the line as the checker counts it, with PROC on 1, and applies the shift of the location
// text: at(4) gives 程序main.mod，第3行. The text is spelled out here instead of being fetched from
// FormatProgramLineText, so a change to the checker's wording makes the cases fail.
std::string at(int line) {
    return "程序main.mod，第" + std::to_string(line - 1) + "行";
}

// The commands from here on are the building blocks of the routines below. Their arguments are
// chosen to be valid by themselves, so a refusal in a routine comes from where the command stands
// or from the one argument a case replaces.
const Cmd kProc{"PROC", {"main"}};
// ENDPROC is refused while a path weld is open, and the report then carries the location of
// ENDPROC itself, not that of the LaserOn that opened the weld.
const Cmd kEndproc{"ENDPROC", {}};
// Without a wait LaserOn opens a path weld. From then on weld moves are accepted, plain moves and
// wire instructions are refused, and a LaserOff is needed before ENDPROC.
const Cmd kOn{"LaserOn", {"\"LsData1\""}};
// A wait of 0 or more makes a spot weld, which is complete in itself: it leaves no weld open and
// takes no LaserOff. A path weld may not follow it directly, so routines that use both place a
// move between them.
const Cmd kSpot{"LaserOn", {"\"LsData1\"", "500"}};
// LaserOff looks at the command recorded just before it as well as at the open weld. Directly
// after LaserOn, LsParaMatch or LsParaSet it is refused as 1004106; with no weld open it is
// refused as 1004107.
const Cmd kOff{"LaserOff", {}};
const Cmd kWeldL{"LsMoveL", {"p1", "v100", "z0", "tool0", "wobj0"}};
const Cmd kWeldC{"LsMoveC", {"p1", "p2", "v100", "z0", "tool0", "wobj0"}};
const Cmd kMoveL{"MoveL", {"p1", "v100", "z0", "tool0"}};
// LsParaMatch may be repeated before it is switched off, and a single LsParaMatchOff or the
// closing LaserOff settles all of the repeats. It needs an open path weld.
const Cmd kMatch{"LsParaMatch", {"\"PowerData1\""}};
const Cmd kMatchOff{"LsParaMatchOff", {}};
// A Time ramp must carry its duration, from 0 to 1000 ms when written as a number, so 300 is
// accepted. A variable or an expression in that place is not judged by the checker.
const Cmd kParaSet{"LsParaSet", {"\"LsData2\"", "\"Time\"", "300"}};
// Two arguments do not make a spot weld by themselves. With a wait below 0 this LaserOn is treated
// like kOn: it opens a path weld, and it is refused inside another one or right after a spot weld.
const Cmd kNegative{"LaserOn", {"\"LsData1\"", "-1"}};
// The angle is the third argument, after the two points, and 360 lies within -359 to 3600.
const Cmd kWeldCF{"LsMoveCF", {"p1", "p2", "360", "\"RotAxis\"", "v100", "z0", "tool0", "wobj0"}};
const Cmd kPosSet{"LsParaSet", {"\"LsData2\"", "\"Pos\""}};
// The first argument is the speed, accepted from 0 to 100, and the second the time, accepted up to
// 10000 ms. The speed is judged first: with 0101 and 99999999999 the report names 101. Both wire
// instructions are refused inside a weld.
const Cmd kWireFwd{"LsWireFwd", {"50", "1000"}};
const Cmd kWireBwd{"LsWireBwd", {"50", "1000"}};

// The table is built on the first call and kept until the process ends, so the reference stays
// valid for the tests that use it. Many refused routines stop at the refused line because
// checkProgram goes no further; where commands follow it, they are not checked. To add a case,
// count the lines from PROC as 1 and pass that same number to at().
const std::vector<ProgramCase>& programCases() {
    static const std::vector<ProgramCase> cases = {
        {"path weld", {kProc, kMoveL, kOn, kWeldL, kWeldC, kOff, kMoveL, kEndproc}, 0, 0, "", ""},
        {"spot welds",
         {kProc,
          kSpot,
          kMoveL,
          {"LaserOn", {"\"LsData2\"", "-0"}},
          kMoveL,
          {"LaserOn", {"\"LsData2\"", "+20"}},
          kEndproc},
         0,
         0,
         "",
         ""},
        {"spot weld then path weld with a command between",
         {kProc, kSpot, kMoveL, kOn, kWeldL, kOff, kEndproc},
         0,
         0,
         "",
         ""},
        {"speed matching paired inside a weld",
         {kProc, kOn, kMatch, kWeldL, kMatch, kWeldL, kMatchOff, kWeldL, kOff, kEndproc},
         0,
         0,
         "",
         ""},
        {"LaserOff closes open speed matching",
         {kProc, kOn, kMatch, kWeldL, kOff, kEndproc},
         0,
         0,
         "",
         ""},
        {"own wire instructions outside a weld and LsParaSet inside one",
         {kProc,
          kWireFwd,
          kWireBwd,
          kOn,
          kWeldL,
          kParaSet,
          kWeldL,
          {"LsParaSet", {"\"LsData1\"", "\"Pos\""}},
          kWeldL,
          kOff,
          kWireFwd,
          kEndproc},
         0,
         0,
         "",
         ""},
        {"negative wait opens a path weld that LaserOff closes",
         {kProc, kMoveL, kNegative, kWeldL, kMatch, kWeldC, kOff, kMoveL, kSpot, kEndproc},
         0,
         0,
         "",
         ""},
        {"MoveL inside a negative-wait weld",
         {kProc, kNegative, kMoveL},
         3,
         1004104,
         "1004104.LaserCheck3",
         "movel"},
        {"negative-wait weld left open",
         {kProc, kNegative, kWeldL, kEndproc},
         4,
         1004104,
         "1004104.LaserCheck1",
         at(4)},
        {"negative wait inside a path weld",
         {kProc, kOn, kWeldL, kNegative},
         4,
         1004104,
         "1004104.LaserCheck1",
         at(4)},
        {"spot weld inside a negative-wait weld",
         {kProc, kNegative, kWeldL, kSpot},
         4,
         1004116,
         "1004116.LaserCheck12",
         at(4)},
        {"negative wait right after a spot weld",
         {kProc, kSpot, kNegative},
         3,
         1004117,
         "1004117.LaserCheck13",
         "MAIN.MOD_3_LaserOn"},
        {"switch along each weld move",
         {kProc,
          kOn,
          kWeldL,
          kPosSet,
          kWeldL,
          kPosSet,
          kWeldC,
          kPosSet,
          // A point function inside the move's line is checked first and not recorded.
          {"Offs", {"p1", "0", "0", "10"}},
          kWeldCF,
          kPosSet,
          {"lsmovel", {"p1", "v100", "z0", "tool0", "wobj0"}},
          kOff,
          kEndproc},
         0,
         0,
         "",
         ""},
        {"switch type held in a variable is left to the run",
         {kProc,
          kOn,
          kWeldL,
          {"LsParaSet", {"\"LsData2\"", "rampType", "300"}},
          kMatch,
          kWeldL,
          kOff,
          kEndproc},
         0,
         0,
         "",
         ""},
        {"switch along the next move followed by LsParaMatch",
         {kProc, kOn, kWeldL, kPosSet, kMatch, kWeldL, kOff, kEndproc},
         5,
         1004112,
         "1004112.ArgError.Post.NextError",
         at(4)},
        {"switch along the next move followed by LsParaMatchOff",
         {kProc, kOn, kMatch, kWeldL, kPosSet, kMatchOff, kWeldL, kOff, kEndproc},
         6,
         1004112,
         "1004112.ArgError.Post.NextError",
         at(5)},
        {"switch along the next move followed by another switch",
         {kProc, kOn, kWeldL, kPosSet, kParaSet, kWeldL, kOff, kEndproc},
         5,
         1004112,
         "1004112.ArgError.Post.NextError",
         at(4)},
        {"switch along the next move followed by another command",
         {kProc, kOn, kWeldL, kPosSet, {"WaitTime", {"1"}}, kWeldL, kOff, kEndproc},
         5,
         1004112,
         "1004112.ArgError.Post.NextError",
         at(4)},
        {"switch along the next move with a duration",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "100"}}, kMatch},
         4,
         1004112,
         "1004112.ArgError.Pos.ExtraArg",
         at(4)},
        {"switch along the next move with a duration of 0 before a weld move",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "0"}}, kWeldL},
         4,
         1004112,
         "1004112.ArgError.Pos.ExtraArg",
         at(4)},
        {"ramp values the instruction takes",
         {kProc,
          kOn,
          kWeldL,
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "0"}},
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "1000"}},
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "+01000"}},
          // Below 0 is "no value" to the instruction.
          {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "-1"}},
          kWeldL,
          {"LsParaSet", {"\"LsData2\"", "\"\"", "5000"}},
          {"LsParaSet", {"\"LsData2\"", "\"__LW_RAMP_UNSET__\"", "5000"}},
          kWeldL,
          kOff,
          kEndproc},
         0,
         0,
         "",
         ""},
        {"ramp values held in variables are left to the run",
         {kProc,
          kOn,
          kWeldL,
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "rampTime"}},
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "2 * rampTime"}},
          {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "rampTime"}},
          kWeldL,
          {"LsParaSet", {"\"LsData2\"", "rampType", "5000"}},
          kWeldL,
          kOff,
          kEndproc},
         0,
         0,
         "",
         ""},
        {"time ramp without a duration",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Time\""}}, kWeldL},
         4,
         1004112,
         "1004112.ArgError.Time.MissingRequired",
         at(4)},
        {"time ramp with a negative duration",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Time\"", "-1"}}, kWeldL},
         4,
         1004112,
         "1004112.ArgError.Time.MissingRequired",
         at(4)},
        {"time ramp of 1001 ms",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Time\"", "1001"}}, kWeldL},
         4,
         1004112,
         "1004112.ArgError.Time.OutOfRange",
         at(4)},
        {"time ramp longer than any integer",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Time\"", "99999999999999999999"}}},
         4,
         1004112,
         "1004112.ArgError.Time.OutOfRange",
         at(4)},
        {"ramp type in lower case",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"time\"", "10"}}, kWeldL},
         4,
         1004112,
         "1004112.ArgError.UnknowRampType",
         "time (" + at(4) + ")"},
        {"unknown ramp type before a weld move",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Position\""}}, kWeldL},
         4,
         1004112,
         "1004112.ArgError.UnknowRampType",
         "Position (" + at(4) + ")"},
        {"unknown ramp type whatever its value",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\" Pos\"", "rampTime"}}},
         4,
         1004112,
         "1004112.ArgError.UnknowRampType",
         " Pos (" + at(4) + ")"},
        {"spot weld wait of 5001 ms",
         {kProc, kMoveL, {"LaserOn", {"\"LsData1\"", "5001"}}, kMoveL, kEndproc},
         3,
         1004118,
         "1004118.ArgError.LaserOnWait",
         "5001 (" + at(3) + ")"},
        {"spot weld wait too long inside a path weld",
         {kProc, kOn, kWeldL, {"LaserOn", {"\"LsData1\"", "+006000"}}},
         4,
         1004118,
         "1004118.ArgError.LaserOnWait",
         "6000 (" + at(4) + ")"},
        // Numbers are read as the run reads them, hexadecimal and binary exponents included.
        {"numbers in the forms the run reads",
         {kProc,
          {"LaserOn", {"\"LsData1\"", "0x1388"}},
          kMoveL,
          {"LaserOn", {"\"LsData1\"", "0x1p-1"}},
          kMoveL,
          {"LaserOn", {"\"LsData1\"", "-0x1"}},
          kWeldL,
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "0x200"}},
          {"LsParaSet", {"\"LsData2\"", "\"Time\"", "0x1p3"}},
          {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "-0x1"}},
          kWeldL,
          kOff,
          {"LsWireFwd", {"+100", "010000"}},
          {"LsWireBwd", {"0x64", "-0"}},
          {"LsWireFwd", {"0x1p-1", "0x2710"}},
          {"LsWireBwd", {"wireSpeed", "wireTime"}},
          kEndproc},
         0,
         0,
         "",
         ""},
        {"spot weld wait in hexadecimal",
         {kProc, kMoveL, {"LaserOn", {"\"LsData1\"", "0x1389"}}},
         3,
         1004118,
         "1004118.ArgError.LaserOnWait",
         "5001 (" + at(3) + ")"},
        {"time ramp in hexadecimal",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Time\"", "0x400"}}},
         4,
         1004112,
         "1004112.ArgError.Time.OutOfRange",
         at(4)},
        {"switch along the next move with a hexadecimal duration",
         {kProc, kOn, kWeldL, {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "0x0"}}},
         4,
         1004112,
         "1004112.ArgError.Pos.ExtraArg",
         at(4)},
        {"wire speed of 101",
         {kProc, {"LsWireFwd", {"101", "500"}}},
         2,
         1004111,
         "1004111.LaserCheck9",
         "101 (" + at(2) + ")"},
        {"negative wire speed",
         {kProc, kMoveL, {"LsWireBwd", {"-1", "50"}}},
         3,
         1004111,
         "1004111.LaserCheck9",
         "-1 (" + at(3) + ")"},
        {"wire speed and time both too large: the speed is named",
         {kProc, {"LsWireBwd", {"0101", "99999999999"}}},
         2,
         1004111,
         "1004111.LaserCheck9",
         "101 (" + at(2) + ")"},
        {"wire time past 10000 ms in hexadecimal",
         {kProc, {"LsWireFwd", {"wireSpeed", "0x2711"}}},
         2,
         1004111,
         "1004111.LaserCheck9",
         "10001 (" + at(2) + ")"},
        {"switch along the next move followed by MoveL",
         {kProc, kOn, kWeldL, kPosSet, kMoveL},
         5,
         1004104,
         "1004104.LaserCheck3",
         "movel"},
        {"switch along the next move followed by LaserOff",
         {kProc, kOn, kWeldL, kPosSet, kOff},
         5,
         1004106,
         "1004106.LaserCheck5",
         "lsparaset"},
        {"LaserOff without a weld", {kProc, kOff}, 2, 1004107, "1004107.LaserCheck6", at(2)},
        {"LaserOn without arguments",
         {kProc, {"LaserOn", {}}},
         2,
         1004118,
         "1004118.ArgError.LaserOnArgCount",
         at(2)},
        {"LaserOn with three arguments",
         {kProc, kMoveL, {"LaserOn", {"\"A\"", "1", "2"}}},
         3,
         1004118,
         "1004118.ArgError.LaserOnArgCount",
         at(3)},
        {"LaserOn with an unquoted name",
         {kProc, {"LaserOn", {"LsData1"}}},
         2,
         1004118,
         "1004118.ArgError.LaserOnArgType",
         at(2)},
        {"LaserOn with a lone quote",
         {kProc, {"LaserOn", {"\""}}},
         2,
         1004118,
         "1004118.ArgError.LaserOnArgType",
         at(2)},
        {"LaserOn with a wait of 5x",
         {kProc, {"LaserOn", {"\"LsData1\"", "5x"}}},
         2,
         1004118,
         "1004118.ArgError.LaserOnArgType",
         at(2)},
        {"LaserOn with a bare sign",
         {kProc, {"LaserOn", {"\"LsData1\"", "-"}}},
         2,
         1004118,
         "1004118.ArgError.LaserOnArgType",
         at(2)},
        {"second path weld opened",
         {kProc, kOn, kWeldL, kOn},
         4,
         1004104,
         "1004104.LaserCheck1",
         at(4)},
        {"MoveL inside a weld",
         {kProc, kOn, kWeldL, kMoveL},
         4,
         1004104,
         "1004104.LaserCheck3",
         "movel"},
        {"MoveC inside a weld",
         {kProc, kOn, {"MoveC", {"p1", "p2"}}},
         3,
         1004104,
         "1004104.LaserCheck3",
         "movec"},
        {"MoveJ inside a weld",
         {kProc, kOn, {"movej", {"p1"}}},
         3,
         1004104,
         "1004104.LaserCheck3",
         "movej"},
        {"WireFwd inside a weld",
         {kProc, kOn, {"WireFwd", {}}},
         3,
         1004104,
         "1004104.LaserCheck3",
         "wirefwd"},
        {"WireBwd inside a weld",
         {kProc, kOn, kWeldL, {"WIREBWD", {}}},
         4,
         1004104,
         "1004104.LaserCheck3",
         "wirebwd"},
        {"LsWireFwd inside a weld",
         {kProc, kOn, kWireFwd},
         3,
         1004104,
         "1004104.LaserCheck3",
         "lswirefwd"},
        {"LsWireBwd inside a weld",
         {kProc, kOn, kWeldL, kWireBwd},
         4,
         1004104,
         "1004104.LaserCheck3",
         "lswirebwd"},
        {"spot weld inside a path weld",
         {kProc, kOn, kWeldL, kSpot},
         4,
         1004116,
         "1004116.LaserCheck12",
         at(4)},
        {"path weld right after a spot weld",
         {kProc, kSpot, kOn},
         3,
         1004117,
         "1004117.LaserCheck13",
         "MAIN.MOD_3_LaserOn"},
        {"LaserOff after LsParaMatch",
         {kProc, kOn, kWeldL, kMatch, kOff},
         5,
         1004106,
         "1004106.LaserCheck5",
         "lsparamatch"},
        {"LaserOff right after LaserOn",
         {kProc, kOn, kOff},
         3,
         1004106,
         "1004106.LaserCheck5",
         "laseron"},
        {"LsMoveL outside a weld", {kProc, kWeldL}, 2, 1004110, "1004110.LaserCheck8", at(2)},
        {"LsMoveCF outside a weld",
         {kProc, kMoveL, {"LsMoveCF", {"p1", "p2", "90", "0"}}},
         3,
         1004110,
         "1004110.LaserCheck8",
         at(3)},
        {"LsMoveC after the weld closed",
         {kProc, kOn, kWeldL, kOff, kWeldC},
         5,
         1004110,
         "1004110.LaserCheck8",
         at(5)},
        {"ParaSet outside a weld",
         {kProc, {"ParaSet", {}}},
         2,
         1004110,
         "1004110.LaserCheck8",
         at(2)},
        {"LsParaSet before the weld",
         {kProc, kMoveL, {"LsParaSet", {"\"LsData2\""}}, kOn},
         3,
         1004110,
         "1004110.LaserCheck8",
         at(3)},
        {"LsParaSet after the weld closed",
         {kProc, kOn, kWeldL, kOff, kParaSet},
         5,
         1004110,
         "1004110.LaserCheck8",
         at(5)},
        {"LsParaSet beside a spot weld",
         {kProc, kSpot, kParaSet},
         3,
         1004110,
         "1004110.LaserCheck8",
         at(3)},
        {"LsParaMatchOff without LsParaMatch",
         {kProc, kOn, kWeldL, kMatchOff},
         4,
         1004114,
         "1004114.LaserCheck10",
         at(4)},
        {"LsParaMatchOff outside a weld fails pairing first",
         {kProc, kMatchOff},
         2,
         1004114,
         "1004114.LaserCheck10",
         at(2)},
        {"LsParaMatch outside a weld",
         {kProc, kMatch},
         2,
         1004115,
         "1004115.LaserCheck11",
         "lsparamatch"},
        {"ENDPROC with a weld open",
         {kProc, kOn, kWeldL, kEndproc},
         4,
         1004104,
         "1004104.LaserCheck1",
         at(4)},
    };
    return cases;
}

// MotionModuleTest is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base. The inherited SetUp empties the cache and the
// reports, which lets all cases use the program name main.
class CheckerProgramTest : public MotionModuleTest,
                           public ::testing::WithParamInterface<ProgramCase> {};

// Each routine passes through the runtime's entry one command at a time, so the rules meet the
// state built up by the lines before. Both halves of the result are checked: which line is
// refused, and what the user is told about it.
TEST_P(CheckerProgramTest, RefusesTheFaultyLineWithOneReport) {
    const ProgramCase& c = GetParam();
    EXPECT_EQ(checker_test::checkProgram("main", c.commands), c.refusedLine);
    const auto logged = reports();
    // An accepted routine must also be silent: a report without a refusal would count as a
    // failure.
    if (c.refusedLine == 0) {
        EXPECT_TRUE(logged.empty());
        return;
    }
    // This has to be an ASSERT, because the lines below read the first report and must not run
    // when there is none.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].id, c.id);
    EXPECT_EQ(logged[0].key, c.key);
    EXPECT_EQ(logged[0].arg, c.argument);
    EXPECT_TRUE(log.contains(
        "commandChecker rejected command, cmd_hash=" +
            checker_test::hashOf("main", c.refusedLine, c.commands[c.refusedLine - 1].command),
        g3::WARN.value));

    // The error flag now refuses every new command of the routine, without a report.
    EXPECT_FALSE(checker_test::check("main", c.refusedLine + 1, kMoveL));
    EXPECT_TRUE(log.contains("LASERWELD:: commandChecker g_curFuncErrorFlag =true, return false",
                             g3::ERROR.value));
    // The count stays at 1, so one mistake gives the user one message, not another for each line
    // after it.
    EXPECT_EQ(reports().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rules, CheckerProgramTest, ::testing::ValuesIn(programCases()),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             // The parameter is const, so a copy is changed. gtest takes letters,
                             // digits and underscores in these names, and each other character
                             // becomes one underscore: the colon and space in "too large: the
                             // speed" give two in a row.
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char outside ASCII can have.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// The cache is not cleared between the two routines. The first leaves its refusal behind, and the
// second, started again from PROC under the same program name, must still be accepted to its end.
TEST_F(MotionModuleTest, FailedRuleIsNamedInTheLog) {
    EXPECT_EQ(checker_test::checkProgram("main", {kProc, kOn, kOn}), 3);
    EXPECT_TRUE(log.contains(
        "rule check failed: R7_GlobalClosed, cmd_hash=MAIN.MOD_3_LaserOn, command=laseron",
        g3::WARN.value));
    EXPECT_EQ(checker_test::checkProgram("main", {kProc, kOn, kWeldL, kOff, kEndproc}), 0);
    // The name after func= is the lower-cased file taken from the hash, main.mod, not the routine
    // name main that PROC carries as its argument.
    EXPECT_TRUE(log.contains("endproc check passed, cmd_hash=MAIN.MOD_5_ENDPROC, func=main.mod",
                             g3::INFO.value));
}

// The wait decides as the instruction does: below 0 a path weld, 0 or more a spot weld.
TEST_F(MotionModuleTest, LaserOnWaitDecidesBetweenPathAndSpotWeld) {
    // The sign of the value decides, not the minus character: -0 and -000 are zero and give spot
    // welds, while -00001 gives a path weld. A value below the 32-bit range, -99999999999, still
    // counts as negative.
    struct Case {
        const char* wait;
        bool pathWeld;
    };
    const Case cases[] = {
        {"-1", true},           {"-5000", true}, {"-00001", true}, {"-2147483648", true},
        {"-99999999999", true}, {"0", false},    {"-0", false},    {"-000", false},
        {"+0", false},          {"5000", false}, {"+20", false},
    };
    for (const Case& c : cases) {
        const Cmd on{"LaserOn", {"\"LsData1\"", c.wait}};
        // Weld moves need a path weld and its LaserOff ...
        ClearCommandCheckCache_Entry();
        EXPECT_EQ(checker_test::checkProgram("main", {kProc, on, kWeldL, kOff, kEndproc}),
                  c.pathWeld ? 0 : 3)
            << c.wait;
        // ... and a plain move may follow only a spot weld.
        ClearCommandCheckCache_Entry();
        EXPECT_EQ(checker_test::checkProgram("main", {kProc, on, kMoveL, kEndproc}),
                  c.pathWeld ? 3 : 0)
            << c.wait;
    }
}

// A written wait above 5000 ms is refused before anything moves, as the instruction would
// refuse it when it runs; the report shows the wait as the instruction prints it.
TEST_F(MotionModuleTest, SpotWeldWaitMustNotExceed5000) {
    struct Case {
        const char* wait;
        const char* shown;  // null: accepted
    };
    const Case cases[] = {
        {"5000", nullptr},
        {"+5000", nullptr},
        {"005000", nullptr},
        {"0", nullptr},
        {"5001", "5001"},
        {"+5001", "5001"},
        {"0005001", "5001"},
        {"2147483647", "2147483647"},
        {"99999999999", "99999999999"},
    };
    for (const Case& c : cases) {
        ClearCommandCheckCache_Entry();
        tarnel_api::user_log::sim::clear();
        const Cmd on{"LaserOn", {"\"LsData1\"", c.wait}};
        // MoveL stands on both sides of LaserOn, so nothing but the wait can be refused: a spot
        // weld leaves no weld open for the second MoveL or for ENDPROC.
        const int refused =
            checker_test::checkProgram("main", {kProc, kMoveL, on, kMoveL, kEndproc});
        const auto logged = reports();
        if (!c.shown) {
            EXPECT_EQ(refused, 0) << c.wait;
            EXPECT_TRUE(logged.empty()) << c.wait;
            continue;
        }
        EXPECT_EQ(refused, 3) << c.wait;
        ASSERT_EQ(logged.size(), 1u) << c.wait;
        EXPECT_EQ(logged[0].id, 1004118);
        EXPECT_EQ(logged[0].key, "1004118.ArgError.LaserOnWait");
        // The report prints the number, not the written text, so +5001 and 0005001 both appear as
        // 5001. A value past 32 bits, 99999999999, must appear in full, neither wrapped nor cut to
        // a limit.
        EXPECT_EQ(logged[0].arg, std::string(c.shown) + " (" + at(3) + ")");
        EXPECT_TRUE(log.contains("rule check failed: R14_LaserOnWaitInRange", g3::WARN.value));
    }
}

// The whole path from argument text to report is tested here. Where the text is a number it is
// judged before the run; runAngle is not one, so it passes. The words inf, -INF and nan are read
// as numbers and refused, not taken for variable names.
TEST_F(MotionModuleTest, LsMoveCFAngleMustLieInTheEditorsRange) {
    struct Case {
        const char* text;
        const char* shown;  // null: accepted
    };
    // 0xE10 is 3600 and passes, 0xE11 is 3601 and does not. 0x1C21p-1 is 7201 / 2 = 3600.5,
    // accepted because it is cut to 3600, whereas the decimal text 3600.001 keeps its fraction and
    // is refused. 1e999 is too large for a double and is refused as well.
    const Case cases[] = {
        {"-359", nullptr},
        {"3600", nullptr},
        {"-359.0", nullptr},
        {"3600.00", nullptr},
        {"3.6e3", nullptr},
        {"0", nullptr},
        {"90.5", nullptr},
        {" 720 ", nullptr},
        // Held in a variable: the instruction judges it when it runs.
        {"runAngle", nullptr},
        // Read as the run reads them: hexadecimal, and an integral text cut toward zero.
        {"0xE10", nullptr},
        {"0x1C21p-1", nullptr},
        // Refused, named as the line writes them.
        {"-359.01", "-359.01"},
        {"-360", "-360"},
        {"3600.01", "3600.01"},
        {"3600.001", "3600.001"},
        {"3601", "3601"},
        {"+03601", "+03601"},
        {" 3601.0 ", "3601.0"},
        {"0xE11", "0xE11"},
        {"5000", "5000"},
        {"1e308", "1e308"},
        {"1e999", "1e999"},
        {"inf", "inf"},
        {"-INF", "-INF"},
        {"nan", "nan"},
    };
    for (const Case& c : cases) {
        ClearCommandCheckCache_Entry();
        tarnel_api::user_log::sim::clear();
        const Cmd move{"LsMoveCF",
                       {"p1", "p2", c.text, "\"RotAxis\"", "v40", "fine", "tool0", "wobj0"}};
        const int refused = checker_test::checkProgram("main", {kProc, kOn, move, kOff, kEndproc});
        const auto logged = reports();
        if (!c.shown) {
            EXPECT_EQ(refused, 0) << c.text;
            EXPECT_TRUE(logged.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(refused, 3) << c.text;
        ASSERT_EQ(logged.size(), 1u) << c.text;
        EXPECT_EQ(logged[0].id, 1004110);
        EXPECT_EQ(logged[0].key, "1004110.LaserCheck8");
        // Only this text separates a wrong angle from a missing weld. The angle keeps its written
        // form apart from the outer spaces: +03601 stays +03601, and 3601.0 loses the spaces
        // around it. This differs from the LaserOn wait, which is printed as a number.
        EXPECT_EQ(logged[0].arg, at(3) + " LsMoveCF angle " + c.shown + " not in [-359, 3600]");
    }
}

// ---- rules and state updates on a given working state ----

class CheckerStateTest : public ::testing::Test {
  protected:
    // These tests call rules and state updates directly on the checker's global variables, so they
    // need neither the module nor the cache. Reports are collected globally too and have to be
    // emptied first.
    void SetUp() override { tarnel_api::user_log::sim::clear(); }
    // The globals outlive the test. An error flag or an open weld left here could change the
    // result of later tests in the same process.
    void TearDown() override { reset(); }

    // The records, both counts and the error flag make up one working state and are reset
    // together; a flag left set would spoil the checks on it in the next case.
    static void reset() {
        CheckerRecords.clear();
        CheckerOpenWeldCount = 0;
        CheckerParaMatchCount = 0;
        g_curFuncErrorFlag = false;
    }
    // The working state of a check: `commands` recorded, the last one being checked.
    static void load(const std::vector<Cmd>& commands, int openWelds, int paraMatch) {
        // The counts are given by the caller and not worked out from the commands, so a test can
        // set up states such as a match count of -1 without finding a routine that leads there.
        // Starting from reset also clears the flag that a failed rule set before.
        reset();
        int line = 1;
        for (const Cmd& cmd : commands) {
            LASER_CMD_DATA record;
            record.command = ToLowerCopy(cmd.command);
            record.args = cmd.args;
            // Parsing the built hash fills in the file, line and hash that reports are made from.
            // The arguments are not part of a hash and have to be copied separately.
            ParseModFileLine(checker_test::hashOf("main", line++, cmd.command), record);
            CheckerRecords.push_back(record);
        }
        CheckerOpenWeldCount = openWelds;
        CheckerParaMatchCount = paraMatch;
    }
};

// Each rule judges its own count: R7 passes with two matches open, and R9 refuses any count other
// than 0, so an LsParaMatchOff too many (-1) fails just as an unclosed LsParaMatch does.
TEST_F(CheckerStateTest, EndprocRulesNeedEverythingClosed) {
    struct Case {
        int openWelds;
        int paraMatch;
        bool (*rule)();
        bool passes;
        const char* key;
    };
    const Case cases[] = {
        {0, 0, R7_EndprocClosed, true, ""},
        {1, 0, R7_EndprocClosed, false, "1004104.LaserCheck1"},
        {0, 2, R7_EndprocClosed, true, ""},
        {0, 0, R9_EndprocParaMatchClosed, true, ""},
        {0, 1, R9_EndprocParaMatchClosed, false, "1004114.LaserCheck10"},
        {0, -1, R9_EndprocParaMatchClosed, false, "1004114.LaserCheck10"},
    };
    for (const Case& c : cases) {
        // The number of reports is compared for each case, so those of the case before must go
        // first. load resets the working state but not the reports.
        tarnel_api::user_log::sim::clear();
        load({kProc, kEndproc}, c.openWelds, c.paraMatch);
        EXPECT_EQ(c.rule(), c.passes) << c.openWelds << " " << c.paraMatch;
        EXPECT_EQ(g_curFuncErrorFlag, !c.passes);
        const auto logged = tarnel_api::user_log::sim::reports();
        ASSERT_EQ(logged.size(), c.passes ? 0u : 1u);
        if (!c.passes) {
            EXPECT_EQ(logged[0].key, c.key);
            EXPECT_EQ(logged[0].arg, "程序main.mod，第1行");
        }
    }
    // Only ENDPROC is concerned.
    load({kProc, kWeldL}, 1, 1);
    // Both counts are 1, which would fail at ENDPROC, but the last record is a weld move and so
    // both rules must pass. Without this limit every command inside a weld would be refused.
    EXPECT_TRUE(R7_EndprocClosed());
    EXPECT_TRUE(R9_EndprocParaMatchClosed());
}

// The updates just count; judging is left to the rules. That is why LaserOn on top of an open weld
// raises the count to 2 and still returns true, with no flag set and no report.
TEST_F(CheckerStateTest, StateUpdatesCountWeldsAndSpeedMatching) {
    struct Case {
        Cmd command;
        int openBefore, matchBefore;
        int openAfter, matchAfter;
    };
    // A positive match count drops to 0 at once on LsParaMatchOff, so 3 becomes 0, while 0 becomes
    // -1 and -1 becomes -2, which keeps the missing partner visible to R9. LaserOff clears a
    // positive count as well but leaves -1 alone, so closing the weld does not hide that error. A
    // spot weld changes neither count.
    const Case cases[] = {
        {kOn, 0, 0, 1, 0},        {kOn, 1, 0, 2, 0},         {kSpot, 0, 0, 0, 0},
        {kOff, 1, 0, 0, 0},       {kOff, 1, 3, 0, 0},        {kOff, 1, -1, 0, -1},
        {kMatch, 1, 0, 1, 1},     {kMatch, 1, 2, 1, 3},      {kMatchOff, 1, 3, 1, 0},
        {kMatchOff, 1, 0, 1, -1}, {kMatchOff, 1, -1, 1, -2}, {{"lsparamatchOFF", {}}, 1, 1, 1, 0},
        {kWeldL, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        load({kProc, c.command}, c.openBefore, c.matchBefore);
        // Both updates run for each command, because LaserOff affects the weld count and the match
        // count alike.
        EXPECT_TRUE(UpdateLaserState());
        EXPECT_TRUE(UpdateParaMatchState());
        EXPECT_EQ(CheckerOpenWeldCount, c.openAfter) << c.command.command;
        EXPECT_EQ(CheckerParaMatchCount, c.matchAfter) << c.command.command;
        EXPECT_FALSE(g_curFuncErrorFlag);
    }
    EXPECT_TRUE(tarnel_api::user_log::sim::reports().empty());
}

// R5 judges the record directly before LaserOff. In the first routine that is the point function,
// so LaserOff passes although LaserOn stands just ahead of it; without the function in between it
// would be refused.
TEST_F(CheckerStateTest, LaserOffAfterAPointFunctionIsAccepted) {
    for (const char* function : {"Offs", "RelTool"}) {
        load({kProc, kOn, {function, {"p1", "0", "0", "10"}}, kOff}, 1, 0);
        EXPECT_TRUE(R5_OffPrevValid()) << function;
        load({kProc, kOn, kWeldL, {function, {"p1", "0", "0", "10"}}, kOff}, 1, 0);
        EXPECT_TRUE(R5_OffPrevValid()) << function;
    }
    // LaserOff as the first record has no previous command to judge.
    load({kOff}, 1, 0);
    EXPECT_TRUE(R5_OffPrevValid());
    EXPECT_FALSE(g_curFuncErrorFlag);
}

}  // namespace
