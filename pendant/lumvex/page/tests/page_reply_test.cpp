// Judging the controller's answers to the pages' save and switch commands.

#include <QJsonArray>
#include <QJsonObject>

#include "page/pagereply.h"
#include "setup_test_support.h"

namespace setuptest {
namespace {

const QString kSetting = QStringLiteral("set_weld_setting_config");

QJsonArray replyOf(const QJsonValue& result, const QString& command = kSetting) {
    return QJsonArray{answerElement(command, result)};
}

struct CodeCase {
    const char* name;
    QJsonValue result;
    bool savedByCodeScan;
    bool savedByIoPage;
    int loggedCode;  // the failure's code in the log line
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyCodeTest : public PageTest, public ::testing::WithParamInterface<CodeCase> {};

// The code is read from integers, fractions (cut toward zero) and texts holding a decimal code;
// a refused save answered as text or as a fraction is a failure, not a success.
const CodeCase kCodeCases[] = {
    {"integer_zero", QJsonValue(0), true, true, 0},
    {"integer_refused", QJsonValue(-101), false, false, -101},
    {"text_zero", QJsonValue("0"), true, true, 0},
    {"text_refused", QJsonValue("-101"), false, false, -101},
    {"text_no_number", QJsonValue("ok"), true, true, 0},
    {"bool_true", QJsonValue(true), true, false, 1},
    {"bool_false", QJsonValue(false), true, true, 0},
    {"fraction", QJsonValue(2.7), false, false, 2},
    {"negative_fraction", QJsonValue(-0.5), true, true, 0},
    {"null", QJsonValue(QJsonValue::Null), true, true, 0},
    {"beyond_int", QJsonValue(1e20), false, false, 2147483647},
};

TEST_P(ReplyCodeTest, CodeScanJudgesTheCode) {
    const CodeCase& c = GetParam();
    judgeSaveReply(replyOf(c.result), kSetting, "WeldSettingPage");
    ASSERT_EQ(messages().size(), 1);
    if (c.savedByCodeScan) {
        EXPECT_EQ(messageTexts().first(), "info:Saved successfully");
        EXPECT_TRUE(logLines("checkSaveResult failed").isEmpty());
    } else {
        EXPECT_EQ(messageTexts().first(),
                  "error:Save failed. Please check the parameter configuration.");
        // The reset colour ends the console line right after the code.
        EXPECT_EQ(logLines(QStringLiteral("WeldSettingPage::checkSaveResult failed. "
                                          "set_weld_setting_config Result:%1\033[0m")
                               .arg(c.loggedCode))
                      .size(),
                  1);
    }
}

TEST_P(ReplyCodeTest, IoPageJudgesTheCode) {
    const CodeCase& c = GetParam();
    const QString command = QStringLiteral("set_weld_io_config");
    EXPECT_EQ(judgeIoSaveReply(replyOf(c.result, command), command), c.savedByIoPage);
    ASSERT_EQ(messages().size(), 1);
    if (c.savedByIoPage) {
        EXPECT_EQ(messageTexts().first(), "info:Saved successfully");
    } else {
        EXPECT_EQ(messageTexts().first(),
                  "error:Save failed. Please check the parameter configuration.");
        EXPECT_EQ(logLines(QStringLiteral("WeldioPage::checkSaveResult failed. "
                                          "set_weld_io_config Result:%1\033[0m")
                               .arg(c.loggedCode))
                      .size(),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ReplyCodeTest, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ReplyTest = PageTest;

TEST_F(ReplyTest, NoAnswerForTheCommandOnlyLogsInTheCodeScan) {
    const QJsonArray replies[] = {
        QJsonArray(),
        QJsonArray{answerElement("set_weld_io_config", 0)},
        QJsonArray{QJsonObject{{"Lumvara", QJsonObject{{kSetting, QJsonObject{}}}}}},
        QJsonArray{QJsonValue("text"), QJsonObject{{"Lumvara", QJsonValue(3)}}},
    };
    for (const QJsonArray& reply : replies) {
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
    const QJsonArray reply{
        answerElement("set_weld_param_match_config", -5),
        QJsonObject{{"Lumvara", QJsonObject{{kSetting, QJsonObject{{"other", 1}}}}}},
        answerElement(kSetting, 0),
        answerElement(kSetting, -101),
    };
    judgeSaveReply(reply, kSetting, "WeldParameterPage");
    EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
    EXPECT_TRUE(judgeIoSaveReply(reply, kSetting));
}

TEST_F(ReplyTest, IoPageReportsAMissingAnswerToTheOperator) {
    const QString command = QStringLiteral("set_weld_io_config");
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

TEST_F(ReplyTest, SwitchIsConfirmedOnlyByTheBoolTrueInTheFirstElement) {
    const QString enable = QStringLiteral("set_weld_enable");
    struct Case {
        QJsonArray reply;
        bool accepted;
    };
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
        EXPECT_EQ(parseJsonBool(c.reply), c.accepted) << QJsonValue(c.reply).toArray().size();
    }
    EXPECT_TRUE(messages().isEmpty());
}

}  // namespace
}  // namespace setuptest
