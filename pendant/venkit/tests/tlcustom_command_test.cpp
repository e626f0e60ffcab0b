/*
 * Exercises everything derived from one command description: the editor skeleton, the patterns
 * that recognise a line, the parser that reads a line into values and the builder that writes
 * values back as a line. Most groups run a table of rows through one parameterised test body. The
 * round-trip tests then chain the steps, so a built line has to match the command's own pattern
 * and parse back to its values. The registry tests at the end use a process-wide singleton that is
 * not cleared, so they depend on command names used nowhere else here.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "venkit/tlcustomcommand.h"

using venkit::ArgRuleTypeAPI;
using venkit::TlCustomCommandBuilder;
using venkit::TlCustomCommandRegistry;
using venkit::TlCustomCommandSpec;
using venkit::TlCustomCommandValues;
using venkit::TlCustomField;
using venkit::TlCustomFieldKind;

namespace {

constexpr ArgRuleTypeAPI kReq = ArgRuleTypeAPI::Required;
constexpr ArgRuleTypeAPI kOpt = ArgRuleTypeAPI::Optional;

// allowAssign says whether the command may stand on the right of an assignment, as in r1 = Cmd(4,
// 2.5). Members not set here keep their defaults, so usage stays empty.
TlCustomCommandSpec makeDescription(const QString& name, QList<TlCustomField> fields,
                                    bool allowAssign = true) {
    TlCustomCommandSpec description;
    description.name = name;
    description.allowAssign = allowAssign;
    description.fields = std::move(fields);
    return description;
}

// Lets the tables give kinds as numbers, including one such as 42 that the kinds don't cover, to
// reach the fallback.
TlCustomFieldKind kindOf(int code) {
    return static_cast<TlCustomFieldKind>(code);
}

// One row per kind: what the editor gets and which argument texts the parser accepts.
struct KindCase {
    int kind;
    const char* token;
    // The part of the pattern that is expected inside the field's capture group.
    const char* fragment;
    QStringList accepted;
    QStringList rejected;
};

class TlCustomKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TlCustomKindTest, SkeletonPatternAndCheckFollowTheKind) {
    const KindCase& c = GetParam();
    TlCustomField field(QStringLiteral("a"), kindOf(c.kind), kReq);
    // The range only reaches the skeleton. The integer row expects 1,20 in its token, yet the
    // parser accepts 0 and 999999.
    field.min = 1;
    field.max = 20;
    const TlCustomCommandSpec description = makeDescription(QStringLiteral("Cmd"), {field}, false);

    EXPECT_EQ(TlCustomCommandBuilder::buildSkeleton(description),
              QStringLiteral("Cmd(%1);").arg(QLatin1String(c.token)));
    // With one required field and no assignment, the pattern is a fixed frame around the kind's
    // fragment. The frame allows blanks between the parts and a trailing comment.
    EXPECT_EQ(TlCustomCommandBuilder::buildPattern(description),
              QStringLiteral(R"(^Cmd\s*\(\s*\s*(%1)\s*\s*\)\s*;\s*(?://.*)?$)")
                  .arg(QLatin1String(c.fragment)));

    for (const QString& value : c.accepted) {
        TlCustomCommandValues values;
        EXPECT_TRUE(TlCustomCommandBuilder::parseLine(description, "Cmd(" + value + ");", values))
            << value.toStdString();
        EXPECT_EQ(values.values.value("a"), value.trimmed());
    }
    for (const QString& value : c.rejected) {
        TlCustomCommandValues values;
        EXPECT_FALSE(TlCustomCommandBuilder::parseLine(description, "Cmd(" + value + ");", values))
            << value.toStdString();
    }
}

// Kinds 3 to 8 share this fragment: letters, digits and underscores, followed by at most three
// numeric indices. A name may start with a digit, so 0x is accepted, while a fourth index, an
// empty one or one that is not a number is refused.
const char* const kPointFragment = R"([A-Za-z0-9_]+(?:\[\d+\]){0,3})";
const QStringList kPointAccepted{"p1", "P_10[2]", "j[1][2][3]", "v1000", "Z50", "0x"};
const QStringList kPointRejected{"p1[1][2][3][4]", "p-1", "p1[]", "p1[a]", "a b"};

// The first number of each row is the kind code. Pattern and parser don't always accept the same
// spellings: the On/Off fragment varies only the first letter, while the parser also takes ON and
// oFf. The text row has nothing to reject, since any text passes the check of that kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TlCustomKindTest,
    ::testing::Values(
        KindCase{0, "$a#spn#1,20#true$", R"(\d+)", {"0", "42", "999999"}, {"-1", "1.5", "+3", "x"}},
        KindCase{1,
                 "$a#dspn##true$",
                 R"([+-]?\d+(?:\.\d+)?)",
                 {"3", "-1.5", "+0.25"},
                 {"1.", ".5", "1e3", "abc"}},
        KindCase{2, "$a#edt##true$", R"re((?:"[^"]*"|[^,\)"]+?))re", {"hello world", "x", "-1"}, {}},
        KindCase{3, "$a#robtarget##true$", kPointFragment, kPointAccepted, kPointRejected},
        KindCase{4, "$a#jointtarget##true$", kPointFragment, kPointAccepted, kPointRejected},
        KindCase{5, "$a#cmb#SPEED#true$", kPointFragment, kPointAccepted, kPointRejected},
        KindCase{6, "$a#cmb#ZONE#true$", kPointFragment, kPointAccepted, kPointRejected},
        KindCase{7, "$a#cmb#TOOL#true$", kPointFragment, kPointAccepted, kPointRejected},
        KindCase{8, "$a#cmb#WOBJ#true$", kPointFragment, kPointAccepted, kPointRejected},
        KindCase{
            9, "$a#cmb#On/Off#true$", "[Oo]n|[Oo]ff", {"On", "off", "ON", "oFf"}, {"onn", "1"}},
        // Unknown kinds take the integer token and pattern but accept any text.
        KindCase{42, "$a#spn#1,20#true$", R"(\d+)", {"anything", "-1"}, {}}));

TEST(TlCustomSkeleton, JoinsTokensAndKeepsFieldRange) {
    // A command without fields still gets its brackets.
    EXPECT_EQ(TlCustomCommandBuilder::buildSkeleton(makeDescription("Home", {})), "Home();");

    TlCustomCommandSpec description =
        makeDescription("LsMoveL", {TlCustomField("Pos", TlCustomFieldKind::RobTarget, kReq),
                                    TlCustomField("speed", TlCustomFieldKind::Speed, kReq),
                                    TlCustomField("zone", TlCustomFieldKind::Zone, kReq),
                                    TlCustomField("tool", TlCustomFieldKind::Tool, kReq),
                                    TlCustomField("wobj", TlCustomFieldKind::Wobj, kReq),
                                    TlCustomField("n", TlCustomFieldKind::Int, kOpt, "3")});
    // The optional last field gets the same form of token as the required ones, and its default of
    // 3 does not appear. No range was set, so the token shows the defaults 0 and 999.
    EXPECT_EQ(TlCustomCommandBuilder::buildSkeleton(description),
              "LsMoveL($Pos#robtarget##true$,$speed#cmb#SPEED#true$,$zone#cmb#ZONE#true$,"
              "$tool#cmb#TOOL#true$,$wobj#cmb#WOBJ#true$,$n#spn#0,999#true$);");
}

TEST(TlCustomField, ConstructorsAndRule) {
    const TlCustomField plain;
    EXPECT_TRUE(plain.name.isEmpty());
    EXPECT_EQ(plain.kind, TlCustomFieldKind::Int);
    EXPECT_EQ(plain.rule, kReq);
    EXPECT_EQ(plain.min, 0);
    EXPECT_EQ(plain.max, 999);
    EXPECT_FALSE(plain.isDefaultArg());

    const TlCustomField optional("b", TlCustomFieldKind::Double, kOpt, "1.0");
    EXPECT_EQ(optional.defaultValue, "1.0");
    EXPECT_TRUE(optional.isDefaultArg());
    // This constructor has no parameters for the range, which stays at its default until min and
    // max are assigned.
    EXPECT_EQ(optional.max, 999);
    // Only rule 1 makes an argument optional.
    EXPECT_FALSE(
        TlCustomField("c", TlCustomFieldKind::Int, static_cast<ArgRuleTypeAPI>(7)).isDefaultArg());

    const TlCustomCommandSpec description;
    // Assignment is allowed unless it is switched off, so a command that returns nothing has to
    // clear this flag explicitly.
    EXPECT_TRUE(description.allowAssign);
    EXPECT_TRUE(description.fields.isEmpty());
}

struct PatternCase {
    // Becomes part of the test name, so it has to be unique within its table and may hold only
    // letters, digits and underscores.
    const char* title;
    TlCustomCommandSpec description;
    const char* pattern;
};

class TlCustomPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(TlCustomPatternTest, BuildsTheEditorPattern) {
    EXPECT_EQ(TlCustomCommandBuilder::buildPattern(GetParam().description),
              QString::fromLatin1(GetParam().pattern));
}

const TlCustomField kIntReq("A", TlCustomFieldKind::Int, kReq);
const TlCustomField kIntOpt("B", TlCustomFieldKind::Int, kOpt);
const TlCustomField kIntReqC("C", TlCustomFieldKind::Int, kReq);
const TlCustomField kSwitchOpt("S", TlCustomFieldKind::OnOff, kOpt, "Off");

// A later optional field carries its comma inside its own group, so leaving it out drops both:
// Cmd(1, 3) fits the first, optional, third layout. After a leading optional field the comma may
// be missing, because nothing needs to stand before the required value. The assignment prefix
// appears only if the command allows it and has fields, which is why Home has none although its
// flag is true.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, TlCustomPatternTest,
    ::testing::Values(
        PatternCase{"NoFieldsHasNoAssignPrefix", makeDescription("Home", {}),
                    R"(^\s*Home\s*\(\s*\)\s*;\s*(?://.*)?$)"},
        PatternCase{"RequiredOptionalRequired",
                    makeDescription("Cmd", {kIntReq, kIntOpt, kIntReqC}),
                    R"(^(?:\s*(?:[A-Za-z_][A-Za-z0-9_]*(?:\[\d+\]){0,3})\s*=\s*)?Cmd\s*\(\s*)"
                    R"(\s*(\d+)\s*(\s*,\s*\d+)?\s*,\s*(\d+)\s*\)\s*;\s*(?://.*)?$)"},
        PatternCase{"OptionalThenRequired",
                    makeDescription("Cmd",
                                    {TlCustomField("A", TlCustomFieldKind::Int, kOpt),
                                     TlCustomField("B", TlCustomFieldKind::Int, kReq)},
                                    false),
                    R"(^Cmd\s*\(\s*(\s*\d+)?(?:\s*,\s*|\s*)(\d+)\s*\)\s*;\s*(?://.*)?$)"},
        PatternCase{"LaterOptionalAlternationIsOneUnit",
                    makeDescription("Cmd", {kIntReq, kSwitchOpt}, false),
                    R"(^Cmd\s*\(\s*\s*(\d+)\s*(\s*,\s*(?:[Oo]n|[Oo]ff))?\s*\)\s*;\s*(?://.*)?$)"}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return info.param.title; });

TEST(TlCustomPattern, EditorPatternMatchesWhatTheParserReads) {
    const QRegularExpression pattern(
        TlCustomCommandBuilder::buildPattern(makeDescription("Cmd", {kIntReq, kSwitchOpt})));
    ASSERT_TRUE(pattern.isValid());
    EXPECT_TRUE(pattern.match("Cmd(1);").hasMatch());
    // Puts the loose parts into one line: leading blanks, an indexed target, blanks around the
    // arguments, a lower-case choice and a comment. In the pattern the leading blanks belong to
    // the assignment prefix.
    EXPECT_TRUE(pattern.match("  r[2] = Cmd( 1 , off ) ; // tail").hasMatch());
    EXPECT_TRUE(pattern.match("Cmd(1, On);").hasMatch());
    // The comma binds to both choices: a bare "off" glued to the number is no argument.
    EXPECT_FALSE(pattern.match("Cmd(1off);").hasMatch());
    EXPECT_FALSE(pattern.match("Cmd(1, maybe);").hasMatch());
}

// This pattern has no room for a target or a comment, even if the command allows assignment. A
// single greedy group takes the whole argument text, commas included, so splitting it is a
// separate step.
TEST(TlCustomPattern, StatementPatternCapturesTheArguments) {
    EXPECT_EQ(TlCustomCommandBuilder::buildStatementPattern(makeDescription("Home", {})),
              R"(^Home\s*\(\s*\)\s*;\s*$)");
    EXPECT_EQ(TlCustomCommandBuilder::buildStatementPattern(makeDescription("Cmd", {kIntReq})),
              R"(^Cmd\s*\(\s*(.*)\s*\)\s*;\s*$)");
}

// The expected target and values count for refused lines too, because the parser leaves behind
// what it had read before it gave up. With r = Other(1, 2); the target r is kept although the
// instruction doesn't match.
struct ParseCase {
    const char* title;
    TlCustomCommandSpec description;
    const char* line;
    bool ok;
    const char* target;
    QHash<QString, QString> values;
};

class TlCustomParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TlCustomParseTest, ReadsValuesBack) {
    const ParseCase& c = GetParam();
    TlCustomCommandValues values;
    // Filled in advance to show that the parser clears both parts first, even for a line it then
    // refuses.
    values.assignTarget = "stale";
    values.values.insert("stale", "x");
    EXPECT_EQ(TlCustomCommandBuilder::parseLine(c.description, QString::fromUtf8(c.line), values),
              c.ok);
    EXPECT_EQ(values.assignTarget, QString::fromUtf8(c.target));
    EXPECT_EQ(values.values, c.values);
}

const TlCustomField kDoubleReq("B", TlCustomFieldKind::Double, kReq);
// Objects at this level are initialised from top to bottom, so these descriptions must stay below
// the fields they copy.
const TlCustomCommandSpec kTwo = makeDescription("Cmd", {kIntReq, kDoubleReq});
const TlCustomCommandSpec kTwoNoAssign = makeDescription("Cmd", {kIntReq, kDoubleReq}, false);
// An optional field before a required one makes the parser choose: a single argument has to go to
// B, not to A.
const TlCustomCommandSpec kOptFirst =
    makeDescription("Cmd", {TlCustomField("A", TlCustomFieldKind::Int, kOpt),
                            TlCustomField("B", TlCustomFieldKind::Int, kReq)});
// The number after the text reveals a wrong split, since a stray piece of text would land in N.
// Comments are cut before quotes are looked at, so "x // y" loses the rest of its statement and
// the line is refused.
const TlCustomCommandSpec kText =
    makeDescription("Cmd", {TlCustomField("T", TlCustomFieldKind::Text, kReq),
                            TlCustomField("N", TlCustomFieldKind::Int, kReq)});
const TlCustomCommandSpec kMiddleOpt = makeDescription("Cmd", {kIntReq, kIntOpt, kIntReqC});

using Values = QHash<QString, QString>;

// With optional A and required B, Cmd(5); leaves A empty and gives 5 to B, while Cmd(4, 5); fills
// both. A skipped optional field is stored with an empty value, not omitted, so callers find the
// key either way. A refused line keeps the fields read so far: Cmd(4); leaves A with 4 because B
// is missing, Cmd(4, 2.5, 6); leaves both fields, and Cmd(-4, 2.5); fails on the first field and
// leaves none.
INSTANTIATE_TEST_SUITE_P(
    Lines, TlCustomParseTest,
    ::testing::Values(
        ParseCase{"AssignAndComment", kTwo, "r1 = Cmd(4, 2.5); // note", true, "r1",
                  Values{{"A", "4"}, {"B", "2.5"}}},
        ParseCase{"AssignRefusedWithoutAllowAssign", kTwoNoAssign, "r1 = Cmd(4, 2.5); // note",
                  false, "", Values{}},
        ParseCase{"AnyCaseAndBlanks", kTwo, "  cMD ( 4 ,  +2.5 )  ;  ", true, "",
                  Values{{"A", "4"}, {"B", "+2.5"}}},
        ParseCase{"IndexedTarget", kTwo, "x[1][2][3]=Cmd(1,2);", true, "x[1][2][3]",
                  Values{{"A", "1"}, {"B", "2"}}},
        ParseCase{"FourIndicesAreNoTarget", kTwo, "x[1][2][3][4] = Cmd(1,2);", false, "", Values{}},
        ParseCase{"TargetKeptWhenStatementFails", kTwo, "r = Other(1, 2);", false, "r", Values{}},
        ParseCase{"MissingRequired", kTwo, "Cmd(4);", false, "", Values{{"A", "4"}}},
        ParseCase{"TooManyArguments", kTwo, "Cmd(4, 2.5, 6);", false, "",
                  Values{{"A", "4"}, {"B", "2.5"}}},
        ParseCase{"NegativeInt", kTwo, "Cmd(-4, 2.5);", false, "", Values{}},
        ParseCase{"TrailingComma", kTwo, "Cmd(4, 2.5,);", false, "",
                  Values{{"A", "4"}, {"B", "2.5"}}},
        ParseCase{"NoSemicolon", kTwo, "Cmd(4, 2.5)", false, "", Values{}},
        ParseCase{"OtherInstruction", kTwo, "CmdX(4, 2.5);", false, "", Values{}},
        ParseCase{"EmptyLine", kTwo, "", false, "", Values{}},
        ParseCase{"QuotedCommaStaysInside", kText, R"(Cmd("a, b", 3);)", true, "",
                  Values{{"T", "a, b"}, {"N", "3"}}},
        ParseCase{"CommentCutEvenInQuotes", kText, R"(Cmd("x // y", 3);)", false, "", Values{}},
        ParseCase{"OptionalLeftOut", kOptFirst, "Cmd(5);", true, "", Values{{"A", ""}, {"B", "5"}}},
        ParseCase{"OptionalTaken", kOptFirst, "Cmd(4, 5);", true, "",
                  Values{{"A", "4"}, {"B", "5"}}},
        ParseCase{"NothingForRequired", kOptFirst, "Cmd();", false, "", Values{{"A", ""}}},
        ParseCase{"MiddleOptionalLeftOut", kMiddleOpt, "Cmd(1, 3);", true, "",
                  Values{{"A", "1"}, {"B", ""}, {"C", "3"}}},
        ParseCase{"MiddleOptionalTaken", kMiddleOpt, "Cmd(1, 2, 3);", true, "",
                  Values{{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        ParseCase{"NoFields", makeDescription("Home", {}), " home ( ) ; // back", true, "",
                  Values{}},
        ParseCase{"NoFieldsWithArgument", makeDescription("Home", {}), "Home(1);", false, "",
                  Values{}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.title; });

TEST(TlCustomTokenizer, SplitsOutsideQuotesOnly) {
    // Blank text means no arguments at all, not one empty argument.
    EXPECT_TRUE(TlCustomCommandBuilder::tokenizeCallArguments("   ").isEmpty());
    // Blanks around an argument go, and so does a closed pair of quotes, while a comma inside the
    // quotes doesn't split. The last quote is never closed, so it stays in the text.
    EXPECT_EQ(TlCustomCommandBuilder::tokenizeCallArguments(R"( a , "b,c" ,"" , "d)"),
              (QStringList{"a", "b,c", "", R"("d)"}));
    // A trailing comma adds an empty argument, which is why the parser refuses Cmd(4, 2.5,); as
    // having one too many.
    EXPECT_EQ(TlCustomCommandBuilder::tokenizeCallArguments("a,"), (QStringList{"a", ""}));
    EXPECT_EQ(TlCustomCommandBuilder::tokenizeCallArguments(","), (QStringList{"", ""}));
}

struct BuildCase {
    const char* title;
    const char* target;
    Values values;
    // The builder reports this case with a null string.
    const char* line;  // nullptr: no line can be composed
};

class TlCustomBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(TlCustomBuildTest, ComposesTheLine) {
    // A is the only required field. B and S have defaults, C has none, and assignment is switched
    // off to show what the builder does with a target anyway.
    const TlCustomCommandSpec description =
        makeDescription("Cmd",
                        {kIntReq, TlCustomField("B", TlCustomFieldKind::Int, kOpt, "10"),
                         TlCustomField("C", TlCustomFieldKind::Text, kOpt),
                         TlCustomField("S", TlCustomFieldKind::OnOff, kOpt, "Off")},
                        false);
    TlCustomCommandValues values;
    values.assignTarget = QString::fromUtf8(GetParam().target);
    values.values = GetParam().values;
    const QString line = TlCustomCommandBuilder::buildLine(description, values);
    if (GetParam().line == nullptr) {
        // Checks for null and not just for empty, because null is the sign that no line could be
        // composed.
        EXPECT_TRUE(line.isNull());
    } else {
        EXPECT_EQ(line, QString::fromUtf8(GetParam().line));
    }
}

// An optional value that is empty or equals its default is left out together with its comma: B as
// 10 gives Cmd(1); and B as 11 gives Cmd(1, 11);. The comparison is case-sensitive, so off is
// written although the default is Off. A blank required value gives no line. Text may hold a comma
// only inside one closed pair of quotes, and a further quote within that pair is refused. The
// target is written whatever allowAssign says, but it has to be an identifier.
INSTANTIATE_TEST_SUITE_P(
    Values, TlCustomBuildTest,
    ::testing::Values(
        BuildCase{"DefaultLeftOut", "", Values{{"A", "1"}, {"B", "10"}}, "Cmd(1);"},
        BuildCase{"OtherValueWritten", "", Values{{"A", "1"}, {"B", "11"}}, "Cmd(1, 11);"},
        BuildCase{"EmptyOptionalLeftOut", "", Values{{"A", " 1 "}, {"B", ""}, {"C", "x y"}},
                  "Cmd(1, x y);"},
        BuildCase{"DefaultComparedWithCase", "", Values{{"A", "1"}, {"S", "off"}}, "Cmd(1, off);"},
        BuildCase{"TargetWrittenEvenWithoutAllowAssign", "t", Values{{"A", "2"}, {"S", "Off"}},
                  "t = Cmd(2);"},
        BuildCase{"RequiredMissing", "t", Values{{"B", "5"}}, nullptr},
        BuildCase{"RequiredBlank", "", Values{{"A", "   "}}, nullptr},
        // A value that would change the argument list or end the statement composes no line.
        BuildCase{"TextWithSeparator", "", Values{{"A", "1"}, {"C", "a,b"}}, nullptr},
        BuildCase{"TextClosingTheCall", "", Values{{"A", "1"}, {"C", "x), 9; //"}}, nullptr},
        BuildCase{"TextWithSemicolon", "", Values{{"A", "1"}, {"C", "a;b"}}, nullptr},
        BuildCase{"TextWithBracket", "", Values{{"A", "1"}, {"C", "f(x"}}, nullptr},
        BuildCase{"TextWithIndexBracket", "", Values{{"A", "1"}, {"C", "a]"}}, nullptr},
        BuildCase{"TextWithComment", "", Values{{"A", "1"}, {"C", "a // b"}}, nullptr},
        BuildCase{"TextWithLineBreak", "", Values{{"A", "1"}, {"C", "a\nb"}}, nullptr},
        BuildCase{"TextWithCarriageReturn", "", Values{{"A", "1"}, {"C", "a\rb"}}, nullptr},
        BuildCase{"TextWithStrayQuote", "", Values{{"A", "1"}, {"C", "a\"b"}}, nullptr},
        BuildCase{"TextWithApostrophe", "", Values{{"A", "1"}, {"C", "it's"}}, nullptr},
        BuildCase{"QuotedTextWithInnerQuote", "", Values{{"A", "1"}, {"C", "\"a\"b\""}}, nullptr},
        BuildCase{"QuotedTextIsOneArgument", "", Values{{"A", "1"}, {"C", "\"a, b\""}},
                  "Cmd(1, \"a, b\");"},
        BuildCase{"IntWithSeparator", "", Values{{"A", "1, 2"}}, nullptr},
        BuildCase{"OnOffClosingTheCall", "", Values{{"A", "1"}, {"S", "On); x"}}, nullptr},
        BuildCase{"TargetNotAnIdentifier", "t; x", Values{{"A", "1"}}, nullptr},
        BuildCase{"TargetWithAssignment", "a = b", Values{{"A", "1"}}, nullptr}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return info.param.title; });

struct RoundTripCase {
    const char* title;
    int kind;
    const char* value;
};

class TlCustomRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TlCustomRoundTripTest, ComposedLineParsesBackToTheSameValues) {
    const RoundTripCase& c = GetParam();
    // The field under test stands between two others, so a wrong separator on either side shows
    // up.
    const TlCustomCommandSpec description =
        makeDescription("LsCmd", {TlCustomField("first", TlCustomFieldKind::RobTarget, kReq),
                                  TlCustomField("v", kindOf(c.kind), kReq),
                                  TlCustomField("last", TlCustomFieldKind::Zone, kOpt, "z0")});
    TlCustomCommandValues in;
    in.assignTarget = "res[1]";
    // The last value must differ from its default z0. Otherwise the builder would leave it out, it
    // would parse back as empty, and the final comparison would fail.
    in.values = {{"first", "p[3]"}, {"v", c.value}, {"last", "z10"}};
    const QString line = TlCustomCommandBuilder::buildLine(description, in);
    ASSERT_FALSE(line.isEmpty());
    EXPECT_TRUE(QRegularExpression(TlCustomCommandBuilder::buildPattern(description))
                    .match(line)
                    .hasMatch())
        << line.toStdString();

    TlCustomCommandValues out;
    // The comment is added only for the parser, which has to drop it without changing any value.
    ASSERT_TRUE(TlCustomCommandBuilder::parseLine(description, line + " // done", out))
        << line.toStdString();
    EXPECT_EQ(out.assignTarget, in.assignTarget);
    EXPECT_EQ(out.values, in.values);
}

// 2147483648 is one more than a signed 32-bit integer can hold, so that row passes only if values
// travel as text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TlCustomRoundTripTest,
    ::testing::Values(RoundTripCase{"IntZero", 0, "0"}, RoundTripCase{"IntLarge", 0, "2147483648"},
                      RoundTripCase{"DoubleNegative", 1, "-1.5"},
                      RoundTripCase{"DoublePlus", 1, "+0.25"},
                      RoundTripCase{"TextWithBlank", 2, "left side"},
                      RoundTripCase{"RobTargetIndexed", 3, "p1[1][2][3]"},
                      RoundTripCase{"JointTarget", 4, "jpos10"}, RoundTripCase{"Speed", 5, "v1000"},
                      RoundTripCase{"Zone", 6, "fine"}, RoundTripCase{"Tool", 7, "tool0"},
                      RoundTripCase{"Wobj", 8, "wobj_1"}, RoundTripCase{"On", 9, "On"},
                      RoundTripCase{"Off", 9, "off"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.title; });

// The quotes keep the comma inside one argument when the line is built, but parsing removes them.
// Input and output therefore differ, which rules this case out for the table above. Building again
// from the parsed value needs the quotes put back, as bare text with a comma composes no line.
TEST(TlCustomRoundTrip, QuotedTextLosesItsQuotes) {
    const TlCustomCommandSpec description =
        makeDescription("LsMoveCF", {TlCustomField("runDeg", TlCustomFieldKind::Double, kReq),
                                     TlCustomField("rotType", TlCustomFieldKind::Text, kReq)});
    TlCustomCommandValues in;
    in.values = {{"runDeg", "360"}, {"rotType", "\"Keep, Tool\""}};
    const QString line = TlCustomCommandBuilder::buildLine(description, in);
    EXPECT_EQ(line, R"(LsMoveCF(360, "Keep, Tool");)");
    TlCustomCommandValues out;
    ASSERT_TRUE(TlCustomCommandBuilder::parseLine(description, line, out));
    EXPECT_EQ(out.values.value("rotType"), "Keep, Tool");
}

// A quoted text holding what separates or closes arguments is one argument: the line built from
// it is recognised by the command's own pattern and reads back to the text.
TEST(TlCustomRoundTrip, QuotedTextsWithSeparatorsAreRecognised) {
    const TlCustomCommandSpec description =
        makeDescription("Foo", {TlCustomField("n", TlCustomFieldKind::Int, kReq),
                                TlCustomField("t", TlCustomFieldKind::Text, kReq),
                                TlCustomField("z", TlCustomFieldKind::Zone, kOpt, "z0")});
    const QRegularExpression pattern(TlCustomCommandBuilder::buildPattern(description));
    ASSERT_TRUE(pattern.isValid());
    // Each text holds a character that would split the arguments, close the call or end the
    // statement if it stood outside quotes.
    for (const char* text : {"a,b", "a)", "(x, y)", "a;b", " ,) "}) {
        SCOPED_TRACE(text);
        // With an empty zone the quoted text is the last argument, and with z10 another one
        // follows, so the pattern has to find the end of the text in both positions.
        for (const char* zone : {"", "z10"}) {
            TlCustomCommandValues in;
            in.values = {{"n", "1"}, {"t", "\"" + QString::fromUtf8(text) + "\""}, {"z", zone}};
            const QString line = TlCustomCommandBuilder::buildLine(description, in);
            ASSERT_FALSE(line.isEmpty());
            EXPECT_TRUE(pattern.match(line).hasMatch()) << line.toStdString();
            TlCustomCommandValues out;
            ASSERT_TRUE(TlCustomCommandBuilder::parseLine(description, line, out))
                << line.toStdString();
            EXPECT_EQ(out.values.value("t"), QString::fromUtf8(text));
            // A zone that was left out reads back as empty and not as its default z0.
            EXPECT_EQ(out.values.value("z"), QString::fromUtf8(zone));
        }
    }
    EXPECT_TRUE(pattern.match(R"(Foo(1, "a,b");)").hasMatch());
    // An unclosed quote can't pass as bare text, because the unquoted form excludes quotes. In the
    // next line a and b fill the text and the zone, which leaves c without a field.
    EXPECT_FALSE(pattern.match(R"(Foo(1, "a,b);)").hasMatch());
    EXPECT_FALSE(pattern.match(R"(Foo(1, a,b,c);)").hasMatch());
}

TEST(TlCustomRegistry, StoresReplacesAndServesSpecs) {
    TlCustomCommandRegistry& registry = TlCustomCommandRegistry::instance();
    EXPECT_EQ(&registry, &TlCustomCommandRegistry::instance());

    TlCustomCommandSpec first = makeDescription("RegCmd", {kIntReq, kDoubleReq});
    first.usage = "one";
    registry.registerSpec(first);
    ASSERT_TRUE(registry.hasSpec("RegCmd"));
    // Names are looked up with case, although the parser itself accepts the instruction in any
    // case.
    EXPECT_FALSE(registry.hasSpec("regcmd"));

    TlCustomCommandValues values;
    EXPECT_TRUE(registry.parseLine("RegCmd", "x = RegCmd(1, 2.0);", values));
    EXPECT_EQ(values.assignTarget, "x");

    TlCustomCommandSpec second =
        makeDescription("RegCmd", {TlCustomField("P", TlCustomFieldKind::RobTarget, kReq)}, false);
    // Registering the same name again replaces the whole description. Nothing is merged, so usage
    // falls back to empty.
    registry.registerSpec(second);
    const TlCustomCommandSpec stored = registry.specOf("RegCmd");
    EXPECT_TRUE(stored.usage.isEmpty());
    EXPECT_FALSE(stored.allowAssign);
    ASSERT_EQ(stored.fields.size(), 1);
    EXPECT_EQ(stored.fields.first().name, "P");
    // The first description accepted an assignment, so the refusal shows that parsing now uses the
    // second one.
    EXPECT_FALSE(registry.parseLine("RegCmd", "x = RegCmd(p1);", values));
    EXPECT_TRUE(registry.parseLine("RegCmd", "RegCmd(p1);", values));
    EXPECT_EQ(values.values.value("P"), "p1");
    // Builds from the values that the line above has just filled in.
    EXPECT_EQ(registry.buildLine("RegCmd", values), "RegCmd(p1);");
}

TEST(TlCustomRegistry, UnknownAndNamelessSpecs) {
    TlCustomCommandRegistry& registry = TlCustomCommandRegistry::instance();
    TlCustomCommandSpec nameless = makeDescription("", {kIntReq});
    registry.registerSpec(nameless);
    // A description without a name is dropped without an error, so a lookup by empty name finds
    // nothing.
    EXPECT_FALSE(registry.hasSpec(""));

    // An unknown name yields a default description that allows assignment and has no fields, so
    // callers need hasSpec or the empty name to recognise it.
    const TlCustomCommandSpec none = registry.specOf("NoSuchCmd");
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_TRUE(none.allowAssign);
    EXPECT_TRUE(none.fields.isEmpty());

    TlCustomCommandValues values;
    // Unlike a refused line of a known command, which clears old values, an unknown command must
    // leave them untouched.
    values.assignTarget = "keep";
    values.values.insert("A", "1");
    EXPECT_TRUE(registry.buildLine("NoSuchCmd", values).isNull());
    EXPECT_FALSE(registry.parseLine("NoSuchCmd", "NoSuchCmd();", values));
    EXPECT_EQ(values.assignTarget, "keep");
    EXPECT_EQ(values.values.value("A"), "1");
}

}  // namespace
