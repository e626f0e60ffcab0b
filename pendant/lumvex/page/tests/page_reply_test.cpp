// Judging the controller's answers to the pages' save and switch commands.

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

#include "page/pagereply.h"
#include "replycode.h"
#include "setup_test_support.h"

namespace setuptest {
namespace {

const QString kSetting = QStringLiteral("set_weld_setting_config");

QJsonArray replyOf(const QJsonValue& result, const QString& command = kSetting) {
    return QJsonArray{answerElement(command, result)};
}

// Refused means the controller answered with a nonzero code; Unread means an answer came but no
// code could be taken from it, which the pages treat like no answer at all.
enum class Verdict { Saved, Refused, Unread };

struct CodeCase {
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits and underscores.
    const char* name;
    QJsonValue result;
    Verdict verdict;
    int loggedCode;  // a refusal's code in the log line
};

// Googletest finds this overload through the argument's namespace and prints the case by name in
// its output.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Each TEST_P below runs once per row of kCodeCases: three bodies and 16 rows make 48 tests. A new
// row therefore has to hold for both save judges and for the buttons' reader.
class ReplyCodeTest : public PageTest, public ::testing::WithParamInterface<CodeCase> {};

// The pages read the code as the physical buttons do: integers, texts holding a decimal integer
// and bools. What holds no integer (a fraction, "fail", "-101.0", "", null) is no answer, so a
// refusal the controller could not phrase as a code never passes for a success.
const CodeCase kCodeCases[] = {
    {"integer_zero", QJsonValue(0), Verdict::Saved, 0},
    {"integer_refused", QJsonValue(-101), Verdict::Refused, -101},
    {"integral_double", QJsonValue(-101.0), Verdict::Refused, -101},
    {"text_zero", QJsonValue("0"), Verdict::Saved, 0},
    {"text_refused", QJsonValue("-101"), Verdict::Refused, -101},
    {"text_no_number", QJsonValue("ok"), Verdict::Unread, 0},
    {"text_fail", QJsonValue("fail"), Verdict::Unread, 0},
    {"text_fraction", QJsonValue("-101.0"), Verdict::Unread, 0},
    {"text_empty", QJsonValue(""), Verdict::Unread, 0},
    {"bool_true", QJsonValue(true), Verdict::Refused, 1},
    {"bool_false", QJsonValue(false), Verdict::Saved, 0},
    {"fraction", QJsonValue(2.7), Verdict::Unread, 0},
    {"negative_fraction", QJsonValue(-0.5), Verdict::Unread, 0},
    {"null", QJsonValue(QJsonValue::Null), Verdict::Unread, 0},
    {"object", QJsonObject{{"code", 0}}, Verdict::Unread, 0},
    {"beyond_int", QJsonValue(1e20), Verdict::Refused, 2147483647},
};

// The two texts are filled in by a single arg call, so a percent sequence inside one of them
// cannot be mistaken for a placeholder. Ending the pattern with the colour reset pins the number:
// without it, Result:1 would also match Result:10.
QString refusalLine(const char* pageName, const QString& command, int code) {
    // The reset colour ends the console line right after the code.
    return QStringLiteral("%1::checkSaveResult failed. %2 Result:%3\033[0m")
        .arg(QString::fromLatin1(pageName), command)
        .arg(code);
}

TEST_P(ReplyCodeTest, CodeScanJudgesTheCode) {
    const CodeCase& c = GetParam();
    // The return value is false for both Refused and Unread; only the messages and log lines
    // checked below tell the two apart.
    EXPECT_EQ(judgeSaveReply(replyOf(c.result), kSetting, "WeldSettingPage"),
              c.verdict == Verdict::Saved);
    switch (c.verdict) {
        case Verdict::Saved:
            EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
            // A success must leave no failure line of any kind, hence the search for the shared
            // part of the text.
            EXPECT_TRUE(logLines("checkSaveResult failed").isEmpty());
            break;
        case Verdict::Refused:
            EXPECT_EQ(messageTexts(),
                      QStringList{"error:Save failed. Please check the parameter configuration."});
            // The logged code is the converted one: bool_true ends in Result:1, and beyond_int,
            // whose 1e20 does not fit an int, in Result:2147483647.
            EXPECT_EQ(logLines(refusalLine("WeldSettingPage", kSetting, c.loggedCode)).size(), 1);
            break;
        case Verdict::Unread:
            // The page that called tells the operator (it asks hasSaveAnswer).
            EXPECT_TRUE(messages().isEmpty());
            EXPECT_FALSE(hasSaveAnswer(replyOf(c.result), kSetting));
            EXPECT_EQ(logLines("WeldSettingPage::checkSaveResult failed. not found "
                               "set_weld_setting_config Result")
                          .size(),
                      1);
            break;
    }
}

// Same table and same verdicts as the code scan, with one difference: for an unreadable code this
// judge tells the operator itself, where judgeSaveReply only logs and leaves the message to its
// caller.
TEST_P(ReplyCodeTest, IoPageJudgesTheCode) {
    const CodeCase& c = GetParam();
    const QString command = QStringLiteral("set_weld_io_config");
    EXPECT_EQ(judgeIoSaveReply(replyOf(c.result, command), command), c.verdict == Verdict::Saved);
    switch (c.verdict) {
        case Verdict::Saved:
            EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
            break;
        case Verdict::Refused:
            EXPECT_EQ(messageTexts(),
                      QStringList{"error:Save failed. Please check the parameter configuration."});
            EXPECT_EQ(logLines(refusalLine("WeldioPage", command, c.loggedCode)).size(), 1);
            break;
        case Verdict::Unread:
            EXPECT_EQ(messageTexts(),
                      QStringList{"error:Save failed. No response from controller."});
            break;
    }
}

// The buttons read the same reply the same way.
TEST_P(ReplyCodeTest, ButtonsReadTheSameCode) {
    const CodeCase& c = GetParam();
    // Empty exactly for the Unread rows. Of a code that is present only zero or nonzero is
    // compared, so the exact number is checked by the refusal log lines of the other two tests.
    const std::optional<int> code = findReturnCode(replyOf(c.result), kSetting);
    EXPECT_EQ(code.has_value(), c.verdict != Verdict::Unread);
    if (code) {
        EXPECT_EQ(*code == 0, c.verdict == Verdict::Saved);
    }
}

// Names each instance after its row, so a failure reads for example
// Results/ReplyCodeTest.IoPageJudgesTheCode/text_fail instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Results, ReplyCodeTest, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ReplyTest = PageTest;

TEST_F(ReplyTest, NoAnswerForTheCommandOnlyLogsInTheCodeScan) {
    // Four ways to have no answer: no element at all, an answer to another command, the right
    // command with an empty object, and elements or groups of the wrong JSON type.
    const QJsonArray replies[] = {
        QJsonArray(),
        QJsonArray{answerElement("set_weld_io_config", 0)},
        QJsonArray{QJsonObject{{"Lumvara", QJsonObject{{kSetting, QJsonObject{}}}}}},
        QJsonArray{QJsonValue("text"), QJsonObject{{"Lumvara", QJsonValue(3)}}},
    };
    for (const QJsonArray& reply : replies) {
        // Log lines add up within a test; without clearing, the second reply would already find
        // two lines where one is expected.
        clearLogs();
        judgeSaveReply(reply, kSetting, "CharacteristicsCurvePage");
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(logLines("CharacteristicsCurvePage::checkSaveResult failed. not found "
                           "set_weld_setting_config Result")
                      .size(),
                  1);
    }
}

TEST_F(ReplyTest, TheFirstElementCarryingTheResultIsJudged) {
    // The -5 belongs to another command and the second element carries no code, so both are passed
    // over. The third element's 0 decides, and the -101 after it has no effect.
    const QJsonArray reply{
        answerElement("set_weld_param_match_config", -5),
        QJsonObject{{"Lumvara", QJsonObject{{kSetting, QJsonObject{{"other", 1}}}}}},
        answerElement(kSetting, 0),
        answerElement(kSetting, -101),
    };
    judgeSaveReply(reply, kSetting, "WeldParameterPage");
    EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
    // The other judge follows the same rule. It runs after the message check because a save it
    // accepts adds a message of its own.
    EXPECT_TRUE(judgeIoSaveReply(reply, kSetting));
}

TEST_F(ReplyTest, IoPageReportsAMissingAnswerToTheOperator) {
    const QString command = QStringLiteral("set_weld_io_config");
    // An empty reply and a reply to some other command are logged with different texts, but the
    // operator sees the same message for both, hence two equal entries in the final check.
    EXPECT_FALSE(judgeIoSaveReply(QJsonArray(), command));
    EXPECT_EQ(logLines("WeldioPage::checkSaveResult failed. empty response for set_weld_io_config")
                  .size(),
              1);
    EXPECT_FALSE(judgeIoSaveReply(replyOf(0, kSetting), command));
    EXPECT_EQ(
        logLines("WeldioPage::checkSaveResult failed. not found set_weld_io_config Result").size(),
        1);
    EXPECT_EQ(messageTexts(), QStringList({"error:Save failed. No response from controller.",
                                           "error:Save failed. No response from controller."}));
}

// Stricter than reading a save code: nothing is converted, so the number 1 and the text "true" do
// not switch anything on.
TEST_F(ReplyTest, SwitchIsConfirmedOnlyByTheBoolTrueInTheFirstElement) {
    const QString enable = QStringLiteral("set_weld_enable");
    struct Case {
        QJsonArray reply;
        bool accepted;
    };
    // The two-element case is rejected although both elements hold true: the first belongs to
    // another command and the second is not consulted. In the case after it the bool stands
    // directly under the command, without the wrapping that answerElement adds, and is refused as
    // well.
    const Case cases[] = {
        {replyOf(true, enable), true},
        {replyOf(false, enable), false},
        {replyOf(1, enable), false},
        {replyOf("true", enable), false},
        {QJsonArray(), false},
        {QJsonArray{answerElement(kSetting, true), answerElement(enable, true)}, false},
        {QJsonArray{QJsonObject{{"Lumvara", QJsonObject{{enable, true}}}}}, false},
        {QJsonArray{QJsonValue(true)}, false},
    };
    for (const Case& c : cases) {
        // On failure the number of elements is printed: 0 and 2 each identify a single case, while
        // 1 is shared by the other six.
        EXPECT_EQ(parseJsonBool(c.reply), c.accepted) << QJsonValue(c.reply).toArray().size();
    }
    // Reading the switch answer shows the operator nothing, whether accepted or not; any message
    // is left to the caller.
    EXPECT_TRUE(messages().isEmpty());
}

}  // namespace
}  // namespace setuptest
