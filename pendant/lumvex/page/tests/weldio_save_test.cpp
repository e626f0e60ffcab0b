// The weld IO page's Save and Cancel: the checks before sending, the exact configuration sent,
// the controller's reply and the read-back.

#include <gtest/gtest.h>

#include <QPushButton>
#include <functional>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "weldio_test_support.h"

namespace weldiotest {
namespace {

// Each expected text has the form messageTexts() returns: the kind of message, a colon, then the
// wording shown to the operator. A comparison with these constants therefore fails when the
// wording is right but a warning turns into an error.
const char* const kEmptyPort = "error:There is an empty port. Please check and reconfigure!";
const char* const kNotAllowed = "warning:Current status does not allow saving I/O configuration.";
const char* const kSaved = "info:Saved successfully";
const char* const kRefused = "error:Save failed. Please check the parameter configuration.";
const char* const kNoResponse = "error:Save failed. No response from controller.";

class WeldioSaveTest : public WeldioTest {
  protected:
    // The base fixture runs first because it creates the page. The handler installed afterwards
    // applies to all tests here that do not set their own with answerWith() or replyWith().
    void SetUp() override {
        WeldioTest::SetUp();
        // The controller stores what it is sent and answers 0, as the service does.
        answerWith([](const QString& command, const QJsonValue& payload) -> QJsonValue {
            // The page reads the configuration back after a save. Storing the payload makes that
            // read return what was just sent; without it the read-back would bring the values from
            // before the save.
            if (command == "set_weld_io_config")
                setServiceData("weld_io_config", payload);
            return 0;
        });
    }

    // Presses the real button and tells whether a command went out. Earlier messages are dropped
    // first, so messageTexts() afterwards holds this save's messages alone. A false result covers
    // both a refusing check and a disabled button, on which Qt ignores click(); the message tells
    // the two apart.
    bool pressSave() {
        tarnel::ManagerHelper::instance()->reset();
        // Counted after the reset, so the comparison below holds whatever the reset does to the
        // recorded commands.
        const int before = sent().size();
        page->findChild<QPushButton*>("pushButton_Save")->click();
        return sent().size() > before;
    }
};

// One row of the table of save checks. The stored configuration is loaded through a normal show,
// then edit changes the surroundings, and the save has to judge the state as it is at that moment.
struct RefusalCase {
    const char* name;
    QJsonObject stored;
    std::function<void()> edit;  // after the page is shown
    const char* message;         // empty: the save goes out
};

TEST_F(WeldioSaveTest, RefusesWhatTheChecksFindAndSendsEverythingElse) {
    // Built from the default list of six by taking both R_INT registers out, which leaves four,
    // and adding one of them back in another form.
    const QJsonArray fewerRegisters = [] {
        QJsonArray registers;
        for (const QJsonValue& entry : defaultRegisters()) {
            const QString name = entry.toObject().value("name").toString();
            if (name != "R_INT_W" && name != "R_INT_R")
                registers.append(entry);
        }
        // R_INT_W exists again but can only be read, while R_INT_R is gone for good. The two
        // register cases thus cover both halves of the message: wrong permission for the output,
        // unknown name for the input.
        registers.append(QJsonObject{{"name", "R_INT_W"}, {"type", "int32"}, {"rw", "r"}});
        return registers;
    }();
    // Runs as an edit, so the page has already loaded its rows with the full list. The refusal
    // proves that the save looks at the current registers and not at those present when the page
    // was shown.
    auto dropRegisters = [fewerRegisters] { setRegisters(fewerRegisters); };
    auto nothing = [] {};
    const QString registerMessage =
        "error:Signal %1: register \"%2\" is invalid or has wrong read/write permission, "
        "expected %3.";
    // The table keeps bare character pointers, so these two strings must be named locals that
    // outlive it; c_str() of a temporary would dangle.
    const std::string outputRegister =
        registerMessage.arg("Power", "R_INT_W", "writable register").toStdString();
    const std::string inputRegister =
        registerMessage.arg("Laser power", "R_INT_R", "readable register").toStdString();

    // validConfig() puts laser_enable on DO_1 and gas_protect on DO_2, so each case differs from a
    // valid save by the members it lists. A port counts as used twice only between active rows:
    // red_light on DO_1 passes while its switch is off. For registers the element belongs to the
    // comparison: R_INT_W with bias 1 and 2 passes, with bias 1 twice it is refused. An output
    // register is checked even when its row is off. Where a bad register and an empty port occur
    // together, the register message wins.
    const RefusalCase cases[] = {
        {"all switches off", validConfig(), nothing, ""},
        {"laser on without port", with(validConfig(), {{"laser_enable_port", ""}}), nothing,
         kEmptyPort},
        {"assist gas without port", with(validConfig(), {{"gas_protect_port", ""}}), nothing,
         kEmptyPort},
        {"switched-on row without port", with(validConfig(), {{"red_light_enabled", true}}),
         nothing, kEmptyPort},
        {"switched-on input row without port", with(validConfig(), {{"laser_alarm_enabled", true}}),
         nothing, kEmptyPort},
        {"fixed rows on one port", with(validConfig(), {{"gas_protect_port", "DO_1"}}), nothing,
         "error:Port DO_1 is already in use, save failed!"},
        {"active input rows on one port",
         with(validConfig(), {{"light_feedback_port", "DI_2"},
                              {"light_feedback_enabled", true},
                              {"laser_alarm_port", "DI_2"},
                              {"laser_alarm_enabled", true}}),
         nothing, "error:Port DI_2 is already in use, save failed!"},
        {"switched-off row on a used port",
         with(validConfig(), {{"red_light_port", "DO_1"}, {"red_light_enabled", false}}), nothing,
         ""},
        {"one register, two elements",
         with(validConfig(), {{"power_type", 2},
                              {"power_port", "R_INT_W"},
                              {"power_bias", 1},
                              {"power_enabled", true},
                              {"frequency_type", 2},
                              {"frequency_port", "R_INT_W"},
                              {"frequency_bias", 2},
                              {"frequency_enabled", true}}),
         nothing, ""},
        {"one register element twice",
         with(validConfig(), {{"power_type", 2},
                              {"power_port", "R_INT_W"},
                              {"power_bias", 1},
                              {"power_enabled", true},
                              {"frequency_type", 2},
                              {"frequency_port", "R_INT_W"},
                              {"frequency_bias", 1},
                              {"frequency_enabled", true}}),
         nothing, "error:Port R_INT_W is already in use, save failed!"},
        {"output register gone, switch off",
         with(validConfig(), {{"power_type", 2}, {"power_port", "R_INT_W"}}), dropRegisters,
         outputRegister.c_str()},
        {"input register gone",
         with(validConfig(), {{"power_feedback_type", 2},
                              {"power_feedback_port", "R_INT_R"},
                              {"power_feedback_enabled", true}}),
         dropRegisters, inputRegister.c_str()},
        {"register check before the empty-port rule",
         with(validConfig(),
              {{"power_type", 2}, {"power_port", "R_INT_W"}, {"laser_enable_port", ""}}),
         dropRegisters, outputRegister.c_str()},
        {"main switch on", validConfig(), [this] { setMainSwitch(true); }, kNotAllowed},
    };
    // All cases share one page and one set of controller data, so each pass first undoes what an
    // earlier edit may have changed.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        setMainSwitch(false);
        // Must come before showWith(), so that a row stored with R_INT_W or R_INT_R is loaded
        // while these registers still exist.
        setRegisters(defaultRegisters());
        showWith(c.stored);
        c.edit();
        const bool wentOut = pressSave();
        // An empty message stands for a save that goes out, and the operator then sees the success
        // text and nothing else.
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(wentOut);
            EXPECT_EQ(messageTexts(), QStringList{kSaved});
        } else {
            EXPECT_FALSE(wentOut);
            EXPECT_EQ(messageTexts(), QStringList{c.message});
        }
    }
}

// The 94 members come from 24 channels with type, port and bias, which makes 72, plus 22 switches,
// as laser_enable and gas_protect have none.
TEST_F(WeldioSaveTest, SendsTheNinetyFourMembersOfTheIoConfiguration) {
    // The rows mix the type codes 0, 1 and 2, inputs and outputs, switched on and off. The
    // register indexes all differ, so a value taken from the wrong row shows up. Three of them are
    // the last element of their register: 3 of 4 in R_BOOL_W, 7 of 8 in R_INT_W and 1 of 2 in
    // R_BOOL_R. An index sent 1-based would not match.
    const QJsonObject changes = {{"laser_enable_port", "DO_10"},
                                 {"gas_protect_type", 2},
                                 {"gas_protect_port", "R_BOOL_W"},
                                 {"gas_protect_bias", 3},
                                 {"power_type", 2},
                                 {"power_port", "R_INT_W"},
                                 {"power_bias", 5},
                                 {"power_enabled", true},
                                 {"frequency_type", 1},
                                 {"frequency_port", "GO_2"},
                                 {"swing_job_type", 2},
                                 {"swing_job_port", "R_INT_W"},
                                 {"swing_job_bias", 7},
                                 {"adhesion_detection_enabled", true},
                                 {"adhesion_detection_en_port", "DO_3"},
                                 {"power_feedback_type", 1},
                                 {"power_feedback_port", "GI_1"},
                                 {"power_feedback_enabled", true},
                                 {"external_alarm_type", 2},
                                 {"external_alarm_port", "R_BOOL_R"},
                                 {"external_alarm_bias", 1}};
    showWith(with(validConfig(), changes));
    ASSERT_TRUE(pressSave());
    // One press gives one command with the whole configuration, not one command for each row.
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().command, "set_weld_io_config");
    const QJsonObject config = lastSentConfig();
    EXPECT_EQ(config.size(), 94);
    // Switched-off rows go out in full; a register index is sent 0-based.
    EXPECT_EQ(config, with(validConfig(), changes));
    // Pins the JSON types as well: an index must go out as a number, a switch as a bool and a port
    // as text, not as "5" or 1.
    EXPECT_TRUE(config.value("power_bias").isDouble());
    EXPECT_TRUE(config.value("power_enabled").isBool());
    EXPECT_TRUE(config.value("power_port").isString());
    // These names would result from adding "_enabled" to every channel key. The first two rows
    // have no switch, and the third one's switch is sent as adhesion_detection_enabled.
    EXPECT_FALSE(config.contains("laser_enable_enabled"));
    EXPECT_FALSE(config.contains("gas_protect_enabled"));
    EXPECT_FALSE(config.contains("adhesion_detection_en_enabled"));
}

// The position in the type list is not the code that is sent: the second entry of this row, index
// 1, goes out as type 2.
TEST_F(WeldioSaveTest, SendsTheOperatorsEditsWithRegisterCodeTwo) {
    showWith(validConfig());
    combo("red_light", "type")->setCurrentIndex(1);
    combo("red_light", "port")->setCurrentText("R_BOOL_W");
    combo("red_light", "bias")->setCurrentIndex(2);
    // The row starts switched off, so one click turns it on. Qt lets code set a combo box even
    // while it is disabled, which is why the click can come last.
    click(switchOf("red_light"));
    ASSERT_TRUE(pressSave());
    const QJsonObject config = lastSentConfig();
    EXPECT_EQ(config.value("red_light_type"), QJsonValue(2));
    EXPECT_EQ(config.value("red_light_port"), QJsonValue("R_BOOL_W"));
    // Index 2 of the list is sent unchanged, meaning the third of the four elements of R_BOOL_W.
    EXPECT_EQ(config.value("red_light_bias"), QJsonValue(2));
    EXPECT_EQ(config.value("red_light_enabled"), QJsonValue(true));
}

// Three different ports are in play for laser_enable: DO_1 was loaded, DO_10 is the edit and DO_3
// is what the controller keeps. Seeing DO_3 afterwards can therefore come from nothing but the
// read-back.
TEST_F(WeldioSaveTest, ReadsTheStoredConfigurationBackAfterAnswerZero) {
    showWith(validConfig());
    // The controller stores something else than it was sent.
    answerWith([](const QString&, const QJsonValue&) -> QJsonValue {
        setServiceData("weld_io_config", with(validConfig(), {{"laser_enable_port", "DO_3"},
                                                              {"red_light_port", "DO_10"},
                                                              {"red_light_enabled", true}}));
        // The answer is given as text here, which counts as success just like the number 0.
        return "0";
    });
    combo("laser_enable", "port")->setCurrentText("DO_10");
    ASSERT_TRUE(pressSave());
    EXPECT_EQ(messageTexts(), QStringList{kSaved});
    EXPECT_EQ(combo("laser_enable", "port")->currentText(), "DO_3");
    EXPECT_EQ(combo("red_light", "port")->currentText(), "DO_10");
    EXPECT_TRUE(switchOf("red_light")->getIsEnabled());
    // The enabled states are applied again.
    EXPECT_TRUE(combo("red_light", "port")->isEnabled());
}

// One controller reply and what must follow from it: the return value of the save, the operator's
// message and the line in the log.
struct ReplyCase {
    const char* name;
    QJsonValue reply;  // the data array; undefined: no data at all
    bool saved;
    const char* message;
    const char* logLine;  // empty: none
};

QJsonObject element(const char* command, const QJsonValue& result) {
    return setuptest::answerElement(command, result);
}

TEST_F(WeldioSaveTest, JudgesTheRepliesAndKeepsTheEditsWhenNotSaved) {
    // An answer to another command, although with return 0, must not be taken for this save's
    // result.
    const QJsonObject other{
        {"Lumvara", QJsonObject{{"set_weld_setting_config", QJsonObject{{"return", 0}}}}}};
    // The right command but without a "return" member. It is passed over: alone it counts as no
    // response, and followed by a proper answer the save succeeds.
    const QJsonObject noReturn{
        {"Lumvara", QJsonObject{{"set_weld_io_config", QJsonObject{{"code", 0}}}}}};
    // A reply is read as an integer where it holds one: "0" and false give 0 and mean saved,
    // "-103" gives -103 and true gives 1, both refused. 0.7 must not be cut down to 0, as that
    // would report a failed save as a good one, so fractions and plain text count as no answer.
    // 1e300 is still an answer, and a refusing one; its expected log line ends at the colon, which
    // leaves the printed figure open.
    const ReplyCase cases[] = {
        {"integer 0", QJsonArray{element("set_weld_io_config", 0)}, true, kSaved, ""},
        {"string 0", QJsonArray{element("set_weld_io_config", "0")}, true, kSaved, ""},
        {"bool false", QJsonArray{element("set_weld_io_config", false)}, true, kSaved, ""},
        {"after another command", QJsonArray{other, element("set_weld_io_config", 0)}, true, kSaved,
         ""},
        {"after an answer without return", QJsonArray{noReturn, element("set_weld_io_config", 0)},
         true, kSaved, ""},
        {"register check failed as text", QJsonArray{element("set_weld_io_config", "-103")}, false,
         kRefused, "WeldioPage::checkSaveResult failed. set_weld_io_config Result:-103"},
        {"bool true", QJsonArray{element("set_weld_io_config", true)}, false, kRefused,
         "WeldioPage::checkSaveResult failed. set_weld_io_config Result:1"},
        // What holds no integer is no answer: a fraction below one is not a 0.
        {"fraction below one", QJsonArray{element("set_weld_io_config", 0.7)}, false, kNoResponse,
         "WeldioPage::checkSaveResult failed. not found set_weld_io_config Result"},
        {"fraction", QJsonArray{element("set_weld_io_config", 2.7)}, false, kNoResponse,
         "WeldioPage::checkSaveResult failed. not found set_weld_io_config Result"},
        {"text", QJsonArray{element("set_weld_io_config", "fail")}, false, kNoResponse,
         "WeldioPage::checkSaveResult failed. not found set_weld_io_config Result"},
        {"huge number", QJsonArray{element("set_weld_io_config", 1e300)}, false, kRefused,
         "WeldioPage::checkSaveResult failed. set_weld_io_config Result:"},
        {"missing data", QJsonValue(QJsonValue::Undefined), false, kNoResponse,
         "WeldioPage::checkSaveResult failed. empty response for set_weld_io_config"},
        {"only other answers", QJsonArray{other, noReturn}, false, kNoResponse,
         "WeldioPage::checkSaveResult failed. not found set_weld_io_config Result"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonValue reply = c.reply;
        // This reply takes the place of the storing handler from SetUp(), so the controller keeps
        // validConfig() whatever is sent. That makes DO_1 the sign of a read-back and DO_3 the
        // sign of a kept edit.
        replyWith([reply](const QString&) { return reply; });
        showWith(validConfig());
        combo("laser_enable", "port")->setCurrentText("DO_3");
        // Cleared after the show and the edit, so the lines counted below come from the save
        // alone.
        clearLogs();
        // Called directly, because a button press would not give access to the return value.
        EXPECT_EQ(page->saveWeldIoConfig(), c.saved);
        EXPECT_EQ(messageTexts(), QStringList{c.message});
        if (QString(c.logLine).isEmpty()) {
            EXPECT_TRUE(logLines("checkSaveResult").isEmpty());
        } else {
            EXPECT_EQ(logLines(c.logLine).size(), 1);
        }
        // Saved: the stored DO_1 is read back; not saved: the edit stays.
        EXPECT_EQ(combo("laser_enable", "port")->currentText(), c.saved ? "DO_1" : "DO_3");
        // The direct call bypasses pressSave() and its reset, so the messages have to be dropped
        // here before the next case.
        tarnel::ManagerHelper::instance()->reset();
    }
}

// The page was shown with a sufficient level, so Save is still enabled and the click reaches the
// check. The warning proves this, since a disabled button would give no message.
TEST_F(WeldioSaveTest, AnOperatorLevelThatDroppedSinceTheShowSendsNothing) {
    showWith(validConfig());
    setLevel(2);
    EXPECT_FALSE(pressSave());
    EXPECT_EQ(messageTexts(), QStringList{kNotAllowed});
    // Without a new show the same page saves again, so the level is looked up at each save and not
    // remembered from the show.
    setLevel(3);
    EXPECT_TRUE(pressSave());
}

// Here the level is too low before the show. The save is called directly, as a click on a disabled
// button would never get to the check being tested.
TEST_F(WeldioSaveTest, ADisabledPageSendsNothing) {
    setLevel(2);
    showWith(validConfig());
    tarnel::ManagerHelper::instance()->reset();
    EXPECT_FALSE(page->saveWeldIoConfig());
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messageTexts(), QStringList{kNotAllowed});
}

TEST_F(WeldioSaveTest, CancelBringsTheStoredValuesBackAndKeepsTheEnabledStates) {
    showWith(with(validConfig(), {{"red_light_port", "DO_3"}, {"red_light_enabled", true}}));
    combo("laser_enable", "port")->setCurrentText("DO_10");
    // Switches the stored, active row off, which disables its port list at once. The cancel below
    // has to bring back the switch but leaves this disabled state alone.
    click(switchOf("red_light"));
    EXPECT_FALSE(combo("red_light", "port")->isEnabled());
    tarnel::ManagerHelper::instance()->reset();
    page->findChild<QPushButton*>("pushButton_Cancel")->click();
    EXPECT_EQ(messageTexts(), QStringList{"info:Cancel successful"});
    // A cancel reads from the controller and must not write anything to it.
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(combo("laser_enable", "port")->currentText(), "DO_1");
    EXPECT_TRUE(switchOf("red_light")->getIsEnabled());
    // The reloaded switch does not re-enable its row until the next show or click.
    EXPECT_FALSE(combo("red_light", "port")->isEnabled());
    reshow();
    EXPECT_TRUE(combo("red_light", "port")->isEnabled());
}

// As on the weld setup and curve pages: nothing was restored, so the cancel did not work.
TEST_F(WeldioSaveTest, CancelWithoutControllerLinkSaysSoAndKeepsTheEdits) {
    showWith(validConfig());
    combo("laser_enable", "port")->setCurrentText("DO_10");
    // The link drops after the page was loaded and edited, so there is something to lose if the
    // cancel cleared the page before finding out that it cannot read.
    setLinkUp(false);
    tarnel::ManagerHelper::instance()->reset();
    page->findChild<QPushButton*>("pushButton_Cancel")->click();
    EXPECT_EQ(messageTexts(), QStringList{"error:Cancel failed. No response from controller."});
    EXPECT_EQ(combo("laser_enable", "port")->currentText(), "DO_10");
}

// Opened while the controller was not linked, the page is blank: saving it would disable every
// channel the operator did not set. Save stays off until the controller's assignment is read,
// which the page does when the link comes back.
TEST_F(WeldioSaveTest, BlankPageSavesNothingAndReadsTheAssignmentWhenTheLinkIsBack) {
    // Three rows are switched on that a blank page would show as off. They reveal at the end
    // whether a save wiped assignments the operator never touched.
    const QJsonObject stored = with(validConfig(), {{"red_light_port", "DO_3"},
                                                    {"red_light_enabled", true},
                                                    {"power_type", 0},
                                                    {"power_port", "AO_1"},
                                                    {"power_enabled", true},
                                                    {"light_feedback_port", "DI_1"},
                                                    {"light_feedback_enabled", true}});
    setServiceData("weld_io_config", stored);
    // The link has to be down before the show; otherwise the page would read the stored data right
    // away.
    setLinkUp(false);
    page->show();
    QPushButton* save = page->findChild<QPushButton*>("pushButton_Save");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(setuptest::readStates(page.get()), QStringList{setuptest::kNotRead});
    // Both rows that need a port get one, so the empty-port check would pass and the refusal can
    // come only from the assignment not having been read.
    combo("laser_enable", "port")->setCurrentText("DO_1");
    combo("gas_protect", "port")->setCurrentText("DO_2");
    // Brings the link up without the notice that linkComesBack() gives the page, so nothing is
    // read yet. The save is still refused: what counts is that the assignment was read, not that
    // the controller can be reached.
    setLinkUp(true);
    tarnel::ManagerHelper::instance()->reset();
    EXPECT_FALSE(page->saveWeldIoConfig());
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messageTexts(), QStringList{"warning:" + setuptest::kNotRead});

    page->hide();
    setLinkUp(false);
    page->show();
    // This time the page is told about the link and reads the assignment by itself, including the
    // enabled states of the rows, without another show.
    linkComesBack();
    EXPECT_EQ(combo("red_light", "port")->currentText(), "DO_3");
    EXPECT_TRUE(combo("red_light", "port")->isEnabled());
    EXPECT_EQ(combo("light_feedback", "port")->currentText(), "DI_1");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(setuptest::readStates(page.get()).isEmpty());
    combo("laser_enable", "port")->setCurrentText("DO_10");
    ASSERT_TRUE(pressSave());
    // The stored configuration goes out with one member changed, so red_light on DO_3, power on
    // AO_1 and light_feedback on DI_1 survive the save.
    EXPECT_EQ(lastSentConfig(), with(stored, {{"laser_enable_port", "DO_10"}}));
}

// A returning link normally makes the page read, but here that would overwrite DO_10. The edit
// stays and the page is marked as not compared with the controller. Save remains possible in this
// state, and a successful save removes the mark.
TEST_F(WeldioSaveTest, LinkBackKeepsUnsavedEditsMarked) {
    showWith(validConfig());
    combo("laser_enable", "port")->setCurrentText("DO_10");
    linkComesBack();
    EXPECT_EQ(combo("laser_enable", "port")->currentText(), "DO_10");
    EXPECT_EQ(setuptest::readStates(page.get()), QStringList{setuptest::kUncompared});
    EXPECT_TRUE(page->findChild<QPushButton*>("pushButton_Save")->isEnabled());
    ASSERT_TRUE(pressSave());
    EXPECT_EQ(lastSentConfig().value("laser_enable_port"), "DO_10");
    EXPECT_TRUE(setuptest::readStates(page.get()).isEmpty());
}

// Shown again while unlinked, the page keeps the assignment it read: the port lists it cannot
// read do not blank it.
TEST_F(WeldioSaveTest, ShowWithoutLinkKeepsWhatWasRead) {
    showWith(with(validConfig(), {{"red_light_port", "DO_3"}, {"red_light_enabled", true}}));
    setLinkUp(false);
    // Empties the signal list the ports are taken from, so DO_3 and DO_1 can no longer be found
    // there when the page is shown again.
    kemra::m(QStringLiteral("kiremo.robot.io.signal_detail"))->clear(nullptr);
    reshow();
    EXPECT_EQ(combo("red_light", "port")->currentText(), "DO_3");
    EXPECT_EQ(combo("laser_enable", "port")->currentText(), "DO_1");
    EXPECT_TRUE(page->findChild<QPushButton*>("pushButton_Save")->isEnabled());
}

}  // namespace
}  // namespace weldiotest
