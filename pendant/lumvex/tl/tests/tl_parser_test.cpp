// The program-line splitter and the prefix/suffix stripper shared by the instruction editors.

#include <gtest/gtest.h>

#include <climits>

#include "tl/tllaserwelduilt.h"
#include "tl_test_support.h"

namespace {

// A line with the result, name and arguments expected from the splitter. Rows with ok false expect
// an empty name and an empty list, so a failed split has to clear its outputs. Both table tests
// use it.
struct SplitCase {
    const char* line;
    bool ok;
    const char* name;
    QStringList parameters;
};

// The arguments run from the first opening parenthesis to the last closing one, so F(a)(b) has the
// single argument a)(b. Commas inside open parentheses do not split, but those inside quotes do,
// and empty arguments are dropped. Blanks may follow the semicolon but not precede it, and a
// trailing comment makes the line fail, so the comment has to be split off first.
const SplitCase kSplitCases[] = {
    SplitCase{R"(LaserOn("LsData1");)", true, "LaserOn", {R"("LsData1")"}},
    SplitCase{R"(LaserOn("LsData1", 500);)", true, "LaserOn", {R"("LsData1")", "500"}},
    SplitCase{"LsMoveL(Offs(p3,1,2,3), NULL, z50, tool0, wobj0);",
              true,
              "LsMoveL",
              {"Offs(p3,1,2,3)", "NULL", "z50", "tool0", "wobj0"}},
    SplitCase{"RelTool(Offs(p1,0,0,5),0,0,0,0,0,90)",
              true,
              "RelTool",
              {"Offs(p1,0,0,5)", "0", "0", "0", "0", "0", "90"}},
    SplitCase{"LaserOff();", true, "LaserOff", {}},
    SplitCase{"LaserOff()", true, "LaserOff", {}},
    SplitCase{"F( )", true, "F", {}},
    SplitCase{"F(,)", true, "F", {}},
    SplitCase{"F(a,,b)", true, "F", {"a", "b"}},
    SplitCase{R"(F("a,b"))", true, "F", {R"("a)", R"(b")"}},
    SplitCase{"F(a(b,c)", true, "F", {"a(b,c"}},
    SplitCase{"F(a)(b)", true, "F", {"a)(b"}},
    SplitCase{"F(a)),b)", true, "F", {"a))", "b"}},
    SplitCase{"  F (x)", true, "F", {"x"}},
    SplitCase{"F(x);  ", true, "F", {"x"}},
    SplitCase{"LaserOff;", false, "", {}},
    SplitCase{"F(x) ;", false, "", {}},
    SplitCase{"F(x);;", false, "", {}},
    SplitCase{"F(x); // c", false, "", {}},
    SplitCase{"y = F(x);", false, "", {}},
    SplitCase{"F(a,\nb);", false, "", {}},
    SplitCase{"", false, "", {}},
    SplitCase{"Fö(x)", false, "", {}}};

TEST(LineSplitTest, GivesNameAndArguments) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.line);
        // Both outputs start with a leftover value. A splitter that returned false without
        // clearing them, or appended to the list, would fail the comparisons below.
        QString name = "stale";
        QStringList parameters{"stale"};
        EXPECT_EQ(
            lumva::util::extractFunctionAndParameters(QString::fromUtf8(c.line), name, parameters),
            c.ok);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(parameters, c.parameters);
    }
}

// The same lines with every argument kept in its place, empty ones included.
TEST(LineSplitTest, KeepingPositionsKeepsEmptyArguments) {
    // Blanks alone between the parentheses mean no argument, but one comma means two empty ones:
    // F( ) gives an empty list and F(,) a list of two. An empty argument inside a nested call
    // stays part of that call's text, as in Offs(p1,,1,2).
    const SplitCase cases[] = {
        SplitCase{"LsMoveL(p1, v100, , torch, table);",
                  true,
                  "LsMoveL",
                  {"p1", "v100", "", "torch", "table"}},
        SplitCase{"F(a,,b)", true, "F", {"a", "", "b"}},
        SplitCase{"F(,)", true, "F", {"", ""}},
        SplitCase{"F(a, )", true, "F", {"a", ""}},
        SplitCase{"F( , a)", true, "F", {"", "a"}},
        SplitCase{"F(Offs(p1,,1,2), x)", true, "F", {"Offs(p1,,1,2)", "x"}},
        SplitCase{"F( )", true, "F", {}},
        SplitCase{"LaserOff();", true, "LaserOff", {}},
        SplitCase{"LaserOff;", false, "", {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        QString name = "stale";
        // Filled beforehand for the same reason as in the test above: the old entry must not
        // survive.
        QStringList arguments{"stale"};
        EXPECT_EQ(
            lumva::util::extractFunctionAndArguments(QString::fromUtf8(c.line), name, arguments),
            c.ok);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(arguments, c.parameters);
    }
}

TEST(LineSplitLogTest, MismatchIsAnErrorLineWithTheInput) {
    tl_test::LogCapture log;
    QString name;
    QStringList parameters;
    // The log is worth comparing only if the split did fail, so this assertion ends the test
    // otherwise.
    ASSERT_FALSE(lumva::util::extractFunctionAndParameters("LaserOff;", name, parameters));
    EXPECT_EQ(log.count({"[E|", "extractFunctionAndParameters",
                         "Parsing failed: Input string does not match function call format. "
                         "input:LaserOff;"}),
              1);
}

TEST(LineSplitLogTest, EmptyArgumentTextIsReportedOnlyWhenReallyEmpty) {
    tl_test::LogCapture log;
    QString name;
    QStringList parameters;
    ASSERT_TRUE(lumva::util::extractFunctionAndParameters("LaserOff();", name, parameters));
    // The call succeeds and still writes a line at the error level, besides the usual debug line
    // with an empty list.
    EXPECT_EQ(log.count({"[E|", "LASER::extractFunctionAndParameters",
                         "Extracted Parameter List: (Empty)"}),
              1);
    EXPECT_EQ(log.count({"[D|", "LASER::extractFunctionAndParameters",
                         "functionName:LaserOff,parameterList:()"}),
              1);

    ASSERT_TRUE(lumva::util::extractFunctionAndParameters("F(,)", name, parameters));
    // The capture is still the same one, so the count stays at 1 from the first call. F(,) also
    // ends with an empty list, but its argument text is a comma and not empty, so it adds no such
    // line.
    EXPECT_EQ(log.count({"Extracted Parameter List: (Empty)"}), 1);
}

// The nested call b(1,2) stays one argument, and a normal split writes nothing at the error level.
TEST(LineSplitLogTest, SuccessWritesTheArgumentListAsADebugLine) {
    tl_test::LogCapture log;
    QString name;
    QStringList parameters;
    ASSERT_TRUE(lumva::util::extractFunctionAndParameters("F(a, b(1,2))", name, parameters));
    EXPECT_EQ(log.count({"[D|", "LASER::extractFunctionAndParameters",
                         "functionName:F,parameterList:(a, b(1,2))"}),
              1);
    EXPECT_EQ(log.count({"[E|"}), 0);
}

struct StripCase {
    const char* text;
    const char* expected;
};

// Both ends must match or the text comes back unchanged, so "RotAxis without its closing quote
// keeps the opening one. Only the outer pair goes when there are two.
TEST(StripTest, RemovesBothQuotesOrNothing) {
    const StripCase cases[] = {{R"(")", R"(")"},
                               {R"("")", ""},
                               {"RotAxis", "RotAxis"},
                               {R"("RotAxis")", "RotAxis"},
                               {R"("RotAxis)", R"("RotAxis)"},
                               {R"(""x"")", R"("x")"}};
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lumva::util::removePrefixAndSuffix(c.text, "\"", "\""), QString(c.expected));
    }
}

// Prefix and suffix may not share characters: ab and ba need four, so aba with three is left
// alone, while abba is used up and gives an empty text. The comparison minds letter case, so r
// does not match the R of Rot.
TEST(StripTest, OverlappingPrefixAndSuffixLeaveTheText) {
    EXPECT_EQ(lumva::util::removePrefixAndSuffix("aba", "ab", "ba"), "aba");
    EXPECT_EQ(lumva::util::removePrefixAndSuffix("abba", "ab", "ba"), "");
    EXPECT_EQ(lumva::util::removePrefixAndSuffix("Rot", "r", "t"), "Rot");
}

}  // namespace

namespace {

// The comment as the controller finds it: a "//" inside a quoted text starts none.
TEST(CommentTest, SplitsOffTheTrailingCommentOnly) {
    // Code and comment joined give the line back unchanged. The blanks before the slashes go with
    // the comment, which lets an editor append it to a rebuilt line with its spacing. In the last
    // row the quote is never closed, so the slashes count as quoted text and there is no comment.
    const struct {
        const char* line;
        const char* code;
        const char* comment;
    } cases[] = {
        {"LaserOff(); // end", "LaserOff();", " // end"},
        {"LaserOff();// end // more", "LaserOff();", "// end // more"},
        {R"(F("a//b"); // c)", R"(F("a//b");)", " // c"},
        {R"(F("a//b");)", R"(F("a//b");)", ""},
        {"F(x);", "F(x);", ""},
        {"// only", "", "// only"},
        {R"(F("open // c)", R"(F("open // c)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QString code;
        EXPECT_EQ(lumva::util::splitTrailingComment(c.line, code), c.comment);
        EXPECT_EQ(code, c.code);
    }
}

// Numbers as the controller reads them, and the ones it takes for an int argument.
TEST(NumberTest, ReadsTheControllersForms) {
    // The two readers differ on purpose-built rows. Texts with a point or the letter e are numbers
    // but no integers, even when the value is whole: 1e3, and also 0x1e, where e is a digit. The
    // form with p is taken and cut to a whole number, so 0x1p-1 is 0.5 and gives 0. 2147483647 is
    // the last value that fits an int; one more is still a number. 1e999 is too large for a double
    // and is refused by both.
    const struct {
        const char* text;
        bool number;
        double value;
        bool integer;
        int intValue;
    } cases[] = {
        {"500", true, 500, true, 500},
        {"+0500", true, 500, true, 500},
        {"-0", true, 0, true, 0},
        {"0x1F4", true, 500, true, 500},
        {"-0X10", true, -16, true, -16},
        {"0x1e", true, 30, false, 0},
        {"0x1p4", true, 16, true, 16},
        {"0x1p-1", true, 0.5, true, 0},
        {"0x1.8p1", true, 3, false, 0},
        {"12.5", true, 12.5, false, 0},
        {"1.", true, 1, false, 0},
        {".5", true, 0.5, false, 0},
        {"1e3", true, 1000, false, 0},
        {"2147483647", true, 2147483647, true, 2147483647},
        {"-2147483648", true, -2147483648.0, true, INT_MIN},
        {"2147483648", true, 2147483648.0, false, 0},
        {"1e999", false, 0, false, 0},
        {"1e", false, 0, false, 0},
        {"0x", false, 0, false, 0},
        {"+ 5", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"abc", false, 0, false, 0},
        {"", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -1, so a reader that returned true without storing a value would be
        // noticed.
        double value = -1;
        ASSERT_EQ(lumva::util::readNumber(c.text, value), c.number);
        // In refused rows the value column is only a filler and is not compared; the same goes for
        // intValue below.
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
        int integer = -1;
        // Read from the text again and not from value, since the form of the text decides as well
        // as its size: 1000 would pass where 1e3 does not.
        ASSERT_EQ(lumva::util::readInteger(c.text, integer), c.integer);
        if (c.integer) {
            EXPECT_EQ(integer, c.intValue);
        }
    }
}

}  // namespace
