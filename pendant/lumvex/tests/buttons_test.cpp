/*
 * Presses and releases the plugin's physical buttons and checks the commands sent, the messages
 * shown and the lines logged. A test first prepares the operator level, the link, the service data
 * and the controller's reply, then calls press, then compares the records. Three parameterised
 * suites cover the level gate, the work mode switch and the reporting of answers; single tests
 * cover registration and sequences of several presses.
 */
#include <gtest/gtest.h>

#include <QIcon>

#include "kemrax/corvane.h"
#include "plugin_test_support.h"
#include "tarnel/physicalbutton.h"
#include "venkit/venkit.h"

namespace shelltest {
namespace {

// Keeps the list's order, so a comparison also fixes the order in which the buttons are
// registered.
QStringList names(const QList<tarnel::PhysicalButton>& buttons) {
    QStringList labels;
    for (const tarnel::PhysicalButton& button : buttons) {
        labels.append(button.name);
    }
    return labels;
}

// The whole object a button is expected to send. It is compared as a unit, so an extra key or a
// number in place of the bool fails the test.
QJsonObject command(const QString& service, bool value) {
    return QJsonObject{{"Lumvara", QJsonObject{{service, value}}}};
}

// Shared by all suites here. The parameterised ones add WithParamInterface to it, because
// TestWithParam would bring in a second testing::Test base.
class PhysicalButtonTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        // Cleared after the base setup, so that the log checks see only the lines the test itself
        // causes.
        clearConsole();
    }
    // A true result does not mean that the command succeeded: refused commands, and releases that
    // send nothing, are expected to return true as well.
    static bool press(const char* name, bool pressed = true) {
        return tarnel::pressPhysicalButton("Lumvara", name, pressed);
    }
    // Error lines of the plugin log, without their tag and time.
    static QStringList errorLines() {
        QStringList lines;
        for (const QString& line : consoleLines("[E|")) {
            // Cuts through the first ']'. Without one, indexOf gives -1 and mid(0) keeps the whole
            // line.
            lines.append(line.mid(line.indexOf(']') + 1));
        }
        return lines;
    }
    static int debugCount(const QString& text) { return consoleLines(text).size(); }
};

TEST_F(PhysicalButtonTest, FiveButtonsInTwoListsAreRegisteredAndEnabled) {
    const tarnel::PhysicalButtonPage* buttons = tarnel::physicalButtonPage("Lumvara");
    // Must stop the test here, since the checks that follow dereference the page.
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->owner, module());
    EXPECT_EQ(names(buttons->first), QStringList({"Work mode", "Wiring", "Red Light"}));
    EXPECT_EQ(names(buttons->second), QStringList({"ProtectGas", "Retract Wire"}));
    EXPECT_EQ(buttons->list, QStringList({QString()}));
    EXPECT_TRUE(buttons->enabled);
    for (const auto& list : {buttons->first, buttons->second}) {
        for (const tarnel::PhysicalButton& button : list) {
            EXPECT_FALSE(button.pressedIcon.isNull()) << button.name.toStdString();
            EXPECT_FALSE(button.unpressedIcon.isNull()) << button.name.toStdString();
            EXPECT_TRUE(button.callback);
        }
    }
    // Only the latest enable call is checked, so earlier ones for other pages do not matter. The
    // list must not be empty before last() is called.
    const auto enables = tarnel::physicalButtonEnables();
    ASSERT_FALSE(enables.isEmpty());
    EXPECT_EQ(enables.last().pageName, "Lumvara");
    EXPECT_TRUE(enables.last().enabled);
}

// One press or release at too low a level, with the number of warnings and the stop command it
// should cause.
struct GateCase {
    const char* button;
    bool pressed;
    int warnings;
    const char* stopService;  // the stop a release sends whatever the level; nullptr: none
};

class OperatorLevelTest : public PhysicalButtonTest,
                          public ::testing::WithParamInterface<GateCase> {};

// Below level 3 a press is warned and sends nothing; the release of a wire button still sends
// its stop, since the level may have dropped while the wire was running.
TEST_P(OperatorLevelTest, LevelTwoIsWarnedAndOnlyAStopIsSent) {
    setLevel(2);
    // An empty reply carries no code, so the stop sent by a release adds no message of its own and
    // only the permission warnings remain to be counted.
    replyWith(QJsonArray{});
    ASSERT_TRUE(press(GetParam().button, GetParam().pressed));
    const QJsonArray expectedSent =
        GetParam().stopService ? QJsonArray{command(GetParam().stopService, false)} : QJsonArray();
    EXPECT_EQ(sent(), expectedSent);
    QStringList expected;
    // Turns the count into a full list: 1 gives one warning text, 0 an empty list, so any further
    // message fails the comparison.
    for (int i = 0; i < GetParam().warnings; ++i) {
        expected.append("warning:Insufficient user permissions!");
    }
    EXPECT_EQ(messages(), expected);
}

// Each button appears once pressed and once released. Every press is warned once; of the releases,
// just the two wire buttons name a stop, and none is warned.
INSTANTIATE_TEST_SUITE_P(
    Buttons, OperatorLevelTest,
    ::testing::Values(
        GateCase{"Work mode", true, 1, nullptr}, GateCase{"Work mode", false, 0, nullptr},
        GateCase{"Wiring", true, 1, nullptr}, GateCase{"Wiring", false, 0, "set_weld_feed_wire"},
        GateCase{"Red Light", true, 1, nullptr}, GateCase{"Red Light", false, 0, nullptr},
        GateCase{"ProtectGas", true, 1, nullptr}, GateCase{"ProtectGas", false, 0, nullptr},
        GateCase{"Retract Wire", true, 1, nullptr},
        GateCase{"Retract Wire", false, 0, "set_weld_retract_wire"}),
    [](const ::testing::TestParamInfo<GateCase>& info) {
        // Test names may not hold spaces, and the bool is written as a digit: "Work mode" pressed
        // becomes "Workmode_1".
        QString name = QString("%1_%2").arg(info.param.button).arg(info.param.pressed);
        return name.remove(' ').toStdString();
    });

// The level drops between press and release: the wire must still stop.
TEST_F(PhysicalButtonTest, WireStopsWhenTheLevelDropsWhileItRuns) {
    for (const char* button : {"Wiring", "Retract Wire"}) {
        SCOPED_TRACE(button);
        // Both buttons share one test, so the first one's commands must be dropped before the
        // second one's pair is compared.
        Corvane::instance()->clearCalls();
        const QString service =
            QString(button) == "Wiring" ? "set_weld_feed_wire" : "set_weld_retract_wire";
        replyWith(QJsonArray{answerElement(service, 0)});
        // Level 3 lets the press through and starts the wire; the later drop to 1 would block a
        // new press but must not block the stop.
        setLevel(3);
        ASSERT_TRUE(press(button, true));
        setLevel(1);
        ASSERT_TRUE(press(button, false));
        EXPECT_EQ(sent(), QJsonArray({command(service, true), command(service, false)}));
    }
}

// One press of the work mode button. The sent value is the opposite of the status: false asks for
// virtual welding with true. shownVirtual counts only in rows whose message begins with "info".
struct WorkModeCase {
    const char* name;
    QJsonValue status;  // undefined: the controller link is down
    QJsonValue reply;   // undefined: no data at all
    bool sentValue;
    QString message;
    bool shownVirtual;
};

class WorkModeTest : public PhysicalButtonTest,
                     public ::testing::WithParamInterface<WorkModeCase> {};

// Only an answer of 0 switches; no answer, text or a fraction that is not 0 is a failure.
TEST_P(WorkModeTest, PressSwitchesToTheOtherModeWhenTheControllerAgrees) {
    const WorkModeCase& c = GetParam();
    // With the link down no status is set, and the button is expected to act as if real welding
    // were on, so it asks for virtual.
    if (c.status.isUndefined()) {
        setLinkUp(false);
    } else {
        setServiceData("laser_weld_data.virtual_welding_status", c.status);
    }
    replyWith(c.reply);
    // Taken before the press, because a failed switch must leave the indicator as it was.
    const bool shownBefore = showsVirtual();
    ASSERT_TRUE(press("Work mode"));
    EXPECT_EQ(sent(), QJsonArray({command("set_virtual_welding", c.sentValue)}));
    EXPECT_EQ(messages(), QStringList({c.message}));
    EXPECT_EQ(showsVirtual(), c.message.startsWith("info") ? c.shownVirtual : shownBefore);
    // A failed switch is told to the operator but writes no error line, unlike a failed wire or
    // gas command.
    EXPECT_EQ(errorLines(), QStringList());
}

QJsonArray answer(const QJsonValue& result) {
    return QJsonArray{answerElement("set_virtual_welding", result)};
}

// Compared whole with the recorded message, including the kind in front of the colon, which also
// tells the test whether the switch succeeded.
const QString kToVirtual = "info:Switch to VirtualWelding";
const QString kToReal = "info:Switch to RealWdlding";
const QString kFailed = "error:Switch work mode failed";

// The text "0" reads as code 0 and switches. A bool true reads as 1 and counts as a refusal, while
// 2.5 and "done" give no code; both kinds end in the same failure message.
INSTANTIATE_TEST_SUITE_P(
    Replies, WorkModeTest,
    ::testing::Values(WorkModeCase{"real_to_virtual", false, answer(0), true, kToVirtual, true},
                      WorkModeCase{"virtual_to_real", true, answer(0), false, kToReal, false},
                      WorkModeCase{"link_down_reads_real", QJsonValue::Undefined, answer(0), true,
                                   kToVirtual, true},
                      WorkModeCase{"refused", false, answer(-1), true, kFailed, false},
                      WorkModeCase{"refused_as_text", false, answer("-1"), true, kFailed, false},
                      WorkModeCase{"zero_as_text", true, answer("0"), false, kToReal, false},
                      WorkModeCase{"bool_true", false, answer(true), true, kFailed, false},
                      WorkModeCase{"fraction", false, answer(2.5), true, kFailed, false},
                      WorkModeCase{"empty_reply", false, QJsonArray(), true, kFailed, false},
                      WorkModeCase{"no_data", false, QJsonValue::Undefined, true, kFailed, false},
                      WorkModeCase{"text_no_code", false, answer("done"), true, kFailed, false},
                      WorkModeCase{"answer_after_other_element", false,
                                   QJsonArray{QJsonObject{{"Other", 1}},
                                              answerElement("set_virtual_welding", 0)},
                                   true, kToVirtual, true}),
    [](const ::testing::TestParamInfo<WorkModeCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(PhysicalButtonTest, WorkModeReleaseOnlyReadsTheStatus) {
    // A success is prepared on purpose: if the release did send a command, the switch message
    // would appear.
    replyWith(answer(0));
    ASSERT_TRUE(press("Work mode", false));
    EXPECT_EQ(sent(), QJsonArray());
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(corvane()->calls("execPluginCommand").size(), 0);
}

TEST_F(PhysicalButtonTest, RedLightSendsTheOppositeOfItsStatusAndShowsNothing) {
    // The refusal is deliberate: this button's answer is not reported, so neither a message nor an
    // error line may follow.
    replyWith(QJsonArray{answerElement("set_weld_red_light", -201)});
    setServiceData("laser_weld_data.weld_redlight_status", QJsonValue(true));
    ASSERT_TRUE(press("Red Light"));
    setServiceData("laser_weld_data.weld_redlight_status", QJsonValue(false));
    ASSERT_TRUE(press("Red Light"));
    ASSERT_TRUE(press("Red Light", false));
    setLinkUp(false);
    ASSERT_TRUE(press("Red Light"));
    // Four presses and releases give three commands: status true sends false, status false sends
    // true, the release sends nothing, and the press with the link down sends true.
    EXPECT_EQ(sent(),
              QJsonArray({command("set_weld_red_light", false), command("set_weld_red_light", true),
                          command("set_weld_red_light", true)}));
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(errorLines(), QStringList());
}

// One press or release with a given answer, and everything it should leave behind: the message for
// the operator, the error line and the untagged debug output.
struct ResultCase {
    const char* name;
    const char* button;
    bool pressed;
    QString service;
    QJsonValue result;  // undefined: an empty reply
    QStringList messages;
    QStringList errorLines;
    QStringList debug;
};

class ResultButtonTest : public PhysicalButtonTest,
                         public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultButtonTest, ReportsTheControllersAnswer) {
    const ResultCase& c = GetParam();
    // An undefined result becomes an array without elements, which is a missing answer rather than
    // an answer with an unreadable "return".
    replyWith(c.result.isUndefined() ? QJsonArray()
                                     : QJsonArray{answerElement(c.service, c.result)});
    ASSERT_TRUE(press(c.button, c.pressed));
    // The command carries the button's own state: a press sends true, a release false.
    EXPECT_EQ(sent(), QJsonArray({command(c.service, c.pressed)}));
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(errorLines(), c.errorLines);
    QStringList debug;
    for (const QString& line : consoleLines()) {
        // Tagged log lines begin with '[', so what is left is plain debug output. simplified()
        // trims it and collapses runs of blanks, which keeps the expected texts independent of
        // spacing.
        if (!line.startsWith('[')) {
            debug.append(line.simplified());
        }
    }
    EXPECT_EQ(debug, c.debug);
}

const QString kFeedOk = "info:Feed wire successfully";
const QString kFeedFailed = "error:Feed wire failed. Please check logs.";
const QString kGasOk = "info:Open gas successfully";
const QString kGasFailed = "error:Open gas failed. Please check logs.";
const QString kRetractOk = "info:Retract wire successfully";
const QString kRetractFailed = "error:Retract wire failed. Please check logs.";
// Has to be Undefined: a default QJsonValue is null, which the test would wrap in an answer
// element instead of sending an empty reply.
const QJsonValue kNone = QJsonValue::Undefined;

// A readable code gives one message, plus an error line with the code when it is not 0. Without a
// code the operator sees nothing and the log says that the result was not found. The feed release
// is the exception: with no answer it leaves only debug lines, whereas the retract release also
// logs an error.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResultButtonTest,
    ::testing::Values(
        ResultCase{"feed_press_ok", "Wiring", true, "set_weld_feed_wire", 0, {kFeedOk}, {}, {}},
        ResultCase{"feed_release_ok",
                   "Wiring",
                   false,
                   "set_weld_feed_wire",
                   0,
                   {kFeedOk},
                   {},
                   {"is_pressed = false"}},
        ResultCase{"feed_press_refused",
                   "Wiring",
                   true,
                   "set_weld_feed_wire",
                   -201,
                   {kFeedFailed},
                   {"Phybtn:: feed_wire failed. set_weld_feed_wire Result:-201"},
                   {}},
        ResultCase{"feed_refused_as_text",
                   "Wiring",
                   true,
                   "set_weld_feed_wire",
                   "-1",
                   {kFeedFailed},
                   {"Phybtn:: feed_wire failed. set_weld_feed_wire Result:-1"},
                   {}},
        ResultCase{"feed_press_no_answer",
                   "Wiring",
                   true,
                   "set_weld_feed_wire",
                   kNone,
                   {},
                   {"Phybtn:: feed_wire failed. not found set_weld_feed_wire Result"},
                   {"is_pressed = true", "Welding"}},
        ResultCase{"feed_release_no_answer",
                   "Wiring",
                   false,
                   "set_weld_feed_wire",
                   kNone,
                   {},
                   {},
                   {"is_pressed = false", "Welding"}},
        ResultCase{"gas_ok", "ProtectGas", true, "set_weld_manual_gas", "0", {kGasOk}, {}, {}},
        ResultCase{"gas_refused",
                   "ProtectGas",
                   true,
                   "set_weld_manual_gas",
                   -1,
                   {kGasFailed},
                   {"Phybtn:: open gas failed. set_weld_manual_gas Result:-1"},
                   {}},
        ResultCase{"gas_no_answer",
                   "ProtectGas",
                   true,
                   "set_weld_manual_gas",
                   kNone,
                   {},
                   {"Phybtn:: open gas failed. not found set_weld_manual_gas Result"},
                   {"ProtectGas"}},
        ResultCase{"retract_press_ok",
                   "Retract Wire",
                   true,
                   "set_weld_retract_wire",
                   0,
                   {kRetractOk},
                   {},
                   {}},
        ResultCase{"retract_release_refused",
                   "Retract Wire",
                   false,
                   "set_weld_retract_wire",
                   2,
                   {kRetractFailed},
                   {"Phybtn:: retract_wire failed. set_weld_retract_wire Result:2"},
                   {}},
        // A fraction is no code: no answer, as the pages read it too.
        ResultCase{"retract_release_fraction",
                   "Retract Wire",
                   false,
                   "set_weld_retract_wire",
                   2.5,
                   {},
                   {"Phybtn:: retract_wire failed. not found set_weld_retract_wire Result"},
                   {"Retract Wire"}},
        ResultCase{"retract_release_no_answer",
                   "Retract Wire",
                   false,
                   "set_weld_retract_wire",
                   kNone,
                   {},
                   {"Phybtn:: retract_wire failed. not found set_weld_retract_wire Result"},
                   {"Retract Wire"}}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicalButtonTest, GasReleaseSendsNothing) {
    // A success stands ready, so a command sent by mistake would also show up as a message.
    replyWith(QJsonArray{answerElement("set_weld_manual_gas", 0)});
    ASSERT_TRUE(press("ProtectGas", false));
    EXPECT_EQ(sent(), QJsonArray());
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(PhysicalButtonTest, FeedPressAndReleaseEachReportSuccess) {
    replyWith(QJsonArray{answerElement("set_weld_feed_wire", 0)});
    ASSERT_TRUE(press("Wiring", true));
    ASSERT_TRUE(press("Wiring", false));
    EXPECT_EQ(sent(), QJsonArray({command("set_weld_feed_wire", true),
                                  command("set_weld_feed_wire", false)}));
    // The release reports its own answer with the same text as the press, so two equal messages
    // are expected rather than one.
    EXPECT_EQ(messages(), QStringList({kFeedOk, kFeedOk}));
}

}  // namespace
}  // namespace shelltest
