// The weld setup page: loading on show and Cancel, edit rights, saving and the main switch.

#include <QCoreApplication>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTranslator>
#include <memory>

#include "enablebutton.h"
#include "kemrax/corvane.h"
#include "page/weldsettingpage.h"
#include "setup_test_support.h"

// The plugin's translation, linked in here rather than loaded with its library.
static void initTranslation() {
    // The macro declares an external function and so cannot be used inside a namespace, which is
    // why this helper stands before setuptest opens.
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace setuptest {
namespace {

const QString kSettingKey = QStringLiteral("weld_setting_config");
const QString kSave = QStringLiteral("set_weld_setting_config");
const QString kEnable = QStringLiteral("set_weld_enable");

// Sixteen of the eighteen settings: manual_gas_time and detection_time are left out, which shows
// what a missing one reads as. Some values are awkward: laser_power, pre_gas_time and
// retraction_distance are fractions and detection_delay is text. laser_comm_type is 1, so a save
// that merely echoes it can be told from one that sends the fixed 0.
QJsonObject storedSettings() {
    return QJsonObject{
        {"laser_main_enable", false},     {"laser_comm_type", 1},
        {"laser_power", 1500.7},          {"feedback_delay", 800},
        {"pre_gas_time", 300.5},          {"delay_off_time", 250},
        {"detection_delay", "400"},       {"retraction_distance", 7.9},
        {"retraction_speed", 30},         {"feeder_enable", true},
        {"wire_feeder_comm_type", 0},     {"max_feed_speed", 150},
        {"manual_feed_speed", 12},        {"manual_retract_speed", 14},
        {"wire_feedback_detection", 900}, {"laser_check_out_time", 150},
    };
}

class WeldSettingPageTest : public PageTest {
  protected:
    // The settings are in place before the page exists, but a test still has to show the page to
    // get them into the fields.
    void SetUp() override {
        PageTest::SetUp();
        setServiceData(kSettingKey, storedSettings());
        page = std::make_unique<WeldSettingPage>();
    }
    void TearDown() override {
        page.reset();
        PageTest::TearDown();
    }

    template <typename T>
    T* child(const char* name) const {
        // A wrong name fails the test but still returns null, and the helpers below go through the
        // pointer, so a renamed widget ends in a crash right after the message.
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    int value(const char* spin) const { return child<QSpinBox>(spin)->value(); }
    void setValue(const char* spin, int v) { child<QSpinBox>(spin)->setValue(v); }
    // False too when a parent is disabled, the page itself included; the rights test uses
    // isEnabledTo to tell the two apart.
    bool enabled(const char* name) const { return child<QWidget>(name)->isEnabled(); }
    EnableButton* mainSwitch() const { return child<EnableButton>("pushButton_main_enable"); }

    // An operator's click: the switch toggles and emits.
    void click(EnableButton* button) {
        // The press alone toggles the switch; no release is sent. sendEvent delivers it at once,
        // so the page has dealt with the answer by the time this returns.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
    }
    void clickButton(const char* name) { child<QPushButton>(name)->click(); }
    void showPage() {
        // Showing a visible widget again gives no show event, so it is hidden first; each call
        // then makes the page load.
        page->hide();
        page->show();
    }
    QJsonObject lastSaved() const {
        // Takes the last command of either kind: after a switch-off that is the enable command,
        // whose text payload gives an empty object.
        const QVector<SentCommand> commands = sent();
        return commands.isEmpty() ? QJsonObject() : commands.last().payload.toObject();
    }

    std::unique_ptr<WeldSettingPage> page;
};

TEST_F(WeldSettingPageTest, ShowLoadsTheStoredSettingsAsEachFieldReadsThem) {
    showPage();
    // Fields do not share one reading rule: laser_power 1500.7 loses its fraction and gives 1500,
    // while pre_gas_time 300.5 counts as unusable and gives 0.
    EXPECT_EQ(value("spinBox_laser_power"), 1500);
    EXPECT_EQ(value("spinBox_feedback_delay"), 800);
    EXPECT_EQ(value("spinBox_pre_gas_time"), 0);        // a fraction is no integer
    EXPECT_EQ(value("spinBox_detection_delay"), 0);     // nor is a text
    EXPECT_EQ(value("spinBox_manual_gas_time"), 1000);  // missing: 0, clamped to the range
    EXPECT_EQ(value("spinBox_detection_time"), 100);
    // 7.9 is cut to 7, not rounded.
    EXPECT_EQ(value("doubleSpinBox_retraction_distance"), 7);
    EXPECT_EQ(value("spinBox_wire_feedback_detection"), 900);
    EXPECT_FALSE(page->getMainBtnStatus());
    EXPECT_TRUE(child<EnableButton>("pushButton_Feeder")->getIsEnabled());
    EXPECT_TRUE(enabled("doubleSpinBox_max_feed_speed"));
    EXPECT_TRUE(enabled("doubleSpinBox_retraction_speed"));
    EXPECT_TRUE(enabled("pushButton_save"));
}

TEST_F(WeldSettingPageTest, ShowWithoutControllerKeepsTheFields) {
    setLinkUp(false);
    // Differs from the stored 1500, so a read that slipped through would show.
    setValue("spinBox_laser_power", 4321);
    showPage();
    EXPECT_EQ(value("spinBox_laser_power"), 4321);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(WeldSettingPageTest, EditingNeedsLevelThreeAndTheMainSwitchOff) {
    struct Case {
        int level;
        bool mainOn;
        bool pageEnabled;
        bool panelsEnabled;
    };
    // Two independent locks: a level below 3 disables the whole page, and the main switch being on
    // disables the panels and the two buttons. Levels 2 and 3 mark the edge, and the last case has
    // both locks at once.
    const Case cases[] = {
        {0, false, false, true}, {2, false, false, true}, {3, false, true, true},
        {5, false, true, true},  {3, true, true, false},  {2, true, false, false},
    };
    for (const Case& c : cases) {
        setLevel(c.level);
        QJsonObject settings = storedSettings();
        settings["laser_main_enable"] = c.mainOn;
        setServiceData(kSettingKey, settings);
        showPage();
        EXPECT_EQ(page->isEnabled(), c.pageEnabled) << c.level << c.mainOn;
        for (const char* name : {"frame", "frame_2", "frame_3", "frame_4", "frame_WireSticking",
                                 "pushButton_save", "pushButton_cancel"}) {
            // Asks for the widget's state relative to the page. With isEnabled the cases below
            // level 3 would read false for each panel, whatever the main switch did.
            EXPECT_EQ(child<QWidget>(name)->isEnabledTo(page.get()), c.panelsEnabled)
                << name << " " << c.level << c.mainOn;
        }
        EXPECT_TRUE(child<QWidget>("frame_5")->isEnabledTo(page.get()));
        EXPECT_EQ(page->getMainBtnStatus(), c.mainOn);
    }
}

TEST_F(WeldSettingPageTest, SaveSendsAllEighteenKeysWithFixedCommunicationTypes) {
    showPage();
    setValue("spinBox_laser_power", 2500);
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(0); });
    clickButton("pushButton_save");
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().command, kSave);
    const QJsonObject saved = lastSaved();
    // The object is built from the page's fields, not by editing what was stored: sixteen keys
    // were read and eighteen go out, manual_gas_time with the 1000 it was clamped to.
    EXPECT_EQ(saved.size(), 18);
    EXPECT_EQ(saved.value("laser_comm_type"), QJsonValue(0));
    EXPECT_EQ(saved.value("wire_feeder_comm_type"), QJsonValue(0));
    EXPECT_EQ(saved.value("laser_power"), QJsonValue(2500));
    EXPECT_EQ(saved.value("manual_gas_time"), QJsonValue(1000));
    EXPECT_EQ(saved.value("laser_main_enable"), QJsonValue(false));
    EXPECT_EQ(saved.value("feeder_enable"), QJsonValue(true));
    EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
}

TEST_F(WeldSettingPageTest, SaveTellsTheControllersVerdict) {
    struct Case {
        QJsonValue result;
        QStringList messages;
        int failureLines;
    };
    // 0 is success and -101 a refusal, which is also logged with its code. The rest hold no usable
    // code and share one message; "-101.0" is among them because the decimal point keeps it from
    // being read as an integer.
    const Case cases[] = {
        {QJsonValue(0), {"info:Saved successfully"}, 0},
        {QJsonValue(-101), {"error:Save failed. Please check the parameter configuration."}, 1},
        // No answer is no success: the operator is told.
        {QJsonValue(QJsonValue::Undefined), {"error:Save failed. No response from controller."}, 0},
        // Nor is an answer that holds no integer code.
        {QJsonValue("fail"), {"error:Save failed. No response from controller."}, 0},
        {QJsonValue("-101.0"), {"error:Save failed. No response from controller."}, 0},
        {QJsonValue(""), {"error:Save failed. No response from controller."}, 0},
        {QJsonValue(QJsonValue::Null), {"error:Save failed. No response from controller."}, 0},
    };
    showPage();
    for (const Case& c : cases) {
        tarnel::ManagerHelper::instance()->reset();
        clearLogs();
        // The handler keeps its own copy, so it does not depend on the loop's variable.
        const QJsonValue result = c.result;
        answerWith([result](const QString&, const QJsonValue&) { return result; });
        clickButton("pushButton_save");
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_EQ(logLines("WeldSettingPage::checkSaveResult failed. set_weld_setting_config "
                           "Result:-101")
                      .size(),
                  c.failureLines);
        EXPECT_EQ(logLines("WeldSettingPage::checkSaveResult failed. not found").size(),
                  c.messages.first().contains("No response") ? 1 : 0);
    }
    // The page keeps the values as edited; it does not reload after saving.
    EXPECT_EQ(corvane()->calls("get").size(), 1);
}

// In Chinese every outcome of a save shows in Chinese, the missing answer included.
TEST_F(WeldSettingPageTest, SaveOutcomesShowInChinese) {
    initTranslation();
    QTranslator chinese;
    // Needs the resource registered by initTranslation; without it the load fails and the test
    // stops before comparing texts.
    ASSERT_TRUE(chinese.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")));
    QCoreApplication::installTranslator(&chinese);
    const struct {
        QJsonValue result;
        QString shown;
    } cases[] = {
        {QJsonValue(0), QStringLiteral("info:保存成功")},
        {QJsonValue(-101), QStringLiteral("error:保存失败，请检查参数配置。")},
        {QJsonValue(QJsonValue::Undefined), QStringLiteral("error:保存失败。控制器无响应。")},
    };
    showPage();
    for (const auto& c : cases) {
        tarnel::ManagerHelper::instance()->reset();
        const QJsonValue result = c.result;
        answerWith([result](const QString&, const QJsonValue&) { return result; });
        clickButton("pushButton_save");
        EXPECT_EQ(messageTexts(), QStringList{c.shown});
    }
    // The other tests expect English texts, so the translator must not stay installed.
    QCoreApplication::removeTranslator(&chinese);
}

TEST_F(WeldSettingPageTest, CheckOutTimeAboveDetectTimeIsNotSaved) {
    showPage();
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(0); });
    // A check-out time equal to the feedback delay is still accepted: 300 against 300 is sent. At
    // 301 the page refuses before sending, so the count of commands stays at 1 and the last
    // message is the error.
    setValue("spinBox_feedback_delay", 300);
    setValue("spinBox_laser_check_out_time", 300);
    clickButton("pushButton_save");
    EXPECT_EQ(sent().size(), 1);
    setValue("spinBox_laser_check_out_time", 301);
    clickButton("pushButton_save");
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(messageTexts().last(),
              "error:The detected time of the light output is later than the light output "
              "inspection time; saving failed!");
}

TEST_F(WeldSettingPageTest, CancelRestoresTheControllersValues) {
    showPage();
    setValue("spinBox_laser_power", 999);
    // The edits are of two kinds, a number and a switch, and Cancel must bring back both.
    click(child<EnableButton>("pushButton_Feeder"));
    EXPECT_FALSE(enabled("doubleSpinBox_max_feed_speed"));
    clickButton("pushButton_cancel");
    EXPECT_EQ(value("spinBox_laser_power"), 1500);
    EXPECT_TRUE(child<EnableButton>("pushButton_Feeder")->getIsEnabled());
    // Cancel does not re-apply the panel switches; the next show does.
    EXPECT_FALSE(enabled("doubleSpinBox_max_feed_speed"));
    EXPECT_EQ(messageTexts(), QStringList{"info:Cancel successful"});
    showPage();
    EXPECT_TRUE(enabled("doubleSpinBox_max_feed_speed"));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(WeldSettingPageTest, CancelWithoutControllerSaysSoAndKeepsTheEdits) {
    showPage();
    setValue("spinBox_laser_power", 999);
    // The page has already read its settings, yet Cancel reads them anew: without the link it must
    // not fall back on older values or claim success.
    setLinkUp(false);
    clickButton("pushButton_cancel");
    EXPECT_EQ(value("spinBox_laser_power"), 999);
    EXPECT_EQ(messageTexts(), QStringList{"error:Cancel failed. No response from controller."});
}

TEST_F(WeldSettingPageTest, SwitchOnAcceptedLocksThePanelsAndStoresTheSettings) {
    showPage();
    // The two commands are confirmed differently: the enable command with a JSON true, the
    // settings with the code 0.
    answerWith([](const QString& command, const QJsonValue&) {
        return command == "set_weld_enable" ? QJsonValue(true) : QJsonValue(0);
    });
    click(mainSwitch());
    // The order matters: the controller has to accept the enable before the settings with
    // laser_main_enable true are stored, so a refused switch-on leaves the stored settings alone.
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent().at(0).command, kEnable);
    EXPECT_EQ(sent().at(0).payload, QJsonValue("TRUE"));
    EXPECT_EQ(sent().at(1).command, kSave);
    EXPECT_EQ(sent().at(1).payload.toObject().value("laser_main_enable"), QJsonValue(true));
    EXPECT_TRUE(page->getMainBtnStatus());
    EXPECT_FALSE(enabled("pushButton_save"));
    EXPECT_FALSE(enabled("frame_2"));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(WeldSettingPageTest, SwitchOnNotConfirmedTurnsTheSwitchBackOff) {
    // Only the boolean true confirms. The number 1 and the text "true" count as refusals, just
    // like false and no answer.
    const QJsonValue refusals[] = {QJsonValue(false), QJsonValue(1), QJsonValue("true"),
                                   QJsonValue(QJsonValue::Undefined)};
    showPage();
    for (const QJsonValue& refusal : refusals) {
        tarnel::ManagerHelper::instance()->reset();
        // The count of one command below is per round; each round starts from a switch that the
        // refusal before it turned off again.
        corvane()->clearCalls();
        answerWith([refusal](const QString&, const QJsonValue&) { return refusal; });
        click(mainSwitch());
        EXPECT_FALSE(page->getMainBtnStatus());
        EXPECT_TRUE(enabled("pushButton_save"));
        EXPECT_EQ(sent().size(), 1);
        EXPECT_EQ(messageTexts(), QStringList{"error:Laser weld startup faild!"});
    }
}

TEST_F(WeldSettingPageTest, SwitchOnWithCheckOutTimeAboveDetectTimeSendsNothing) {
    showPage();
    // Breaks the same limit as in Save, 101 against 100. It is checked before the enable command
    // goes out, so nothing has to be taken back at the controller.
    setValue("spinBox_feedback_delay", 100);
    setValue("spinBox_laser_check_out_time", 101);
    click(mainSwitch());
    EXPECT_FALSE(page->getMainBtnStatus());
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messages().size(), 1);
}

// Switching on is refused while the robot is powered; switching off never is.
TEST_F(WeldSettingPageTest, SwitchOnIsRefusedWhileTheRobotIsPowered) {
    showPage();
    // Powered only after the load, so that the refusal comes from the click itself.
    setPowered(true);
    click(mainSwitch());
    EXPECT_FALSE(page->getMainBtnStatus());
    EXPECT_TRUE(enabled("pushButton_save"));
    EXPECT_EQ(messageTexts(), QStringList{"error:Do not modify while powered on!"});
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(WeldSettingPageTest, SwitchOffIsSentWhileTheRobotIsPowered) {
    QJsonObject settings = storedSettings();
    settings["laser_main_enable"] = true;
    setServiceData(kSettingKey, settings);
    showPage();
    setPowered(true);
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(true); });
    click(mainSwitch());
    // A confirmed switch-off sends one command: unlike switching on, it does not store the
    // settings afterwards.
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().command, kEnable);
    EXPECT_EQ(sent().first().payload, QJsonValue("FALSE"));
    EXPECT_FALSE(page->getMainBtnStatus());
    EXPECT_TRUE(enabled("pushButton_save"));
    EXPECT_TRUE(messages().isEmpty());
}

// The level is read again at Save: it may have dropped since the page was shown.
TEST_F(WeldSettingPageTest, SaveRechecksTheOperatorLevel) {
    showPage();
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(0); });
    // The page was shown at a level that allowed editing, so its Save button is still enabled and
    // the click gets through; the check in the save itself has to stop it.
    setLevel(2);
    clickButton("pushButton_save");
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messageTexts(), QStringList{"warning:Insufficient user permissions!"});
    tarnel::ManagerHelper::instance()->reset();
    setLevel(3);
    clickButton("pushButton_save");
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().command, kSave);
}

TEST_F(WeldSettingPageTest, SwitchOffConfirmedUnlocksThePanels) {
    QJsonObject settings = storedSettings();
    settings["laser_main_enable"] = true;
    setServiceData(kSettingKey, settings);
    showPage();
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(true); });
    click(mainSwitch());
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().payload, QJsonValue("FALSE"));
    EXPECT_FALSE(page->getMainBtnStatus());
    EXPECT_TRUE(enabled("pushButton_save"));
    EXPECT_TRUE(messages().isEmpty());
}

// Welding stays enabled on the controller when it refuses; the page must not show it off.
TEST_F(WeldSettingPageTest, SwitchOffRefusedKeepsTheSwitchOnAndThePanelsLocked) {
    QJsonObject settings = storedSettings();
    settings["laser_main_enable"] = true;
    setServiceData(kSettingKey, settings);
    showPage();
    // The refusal puts the switch back on, so the second round is again a switch-off. No answer is
    // treated like a plain false.
    for (const QJsonValue& refusal : {QJsonValue(false), QJsonValue(QJsonValue::Undefined)}) {
        tarnel::ManagerHelper::instance()->reset();
        answerWith([refusal](const QString&, const QJsonValue&) { return refusal; });
        click(mainSwitch());
        EXPECT_TRUE(page->getMainBtnStatus());
        EXPECT_FALSE(enabled("pushButton_save"));
        EXPECT_FALSE(enabled("frame"));
        EXPECT_EQ(messageTexts(), QStringList{"error:Laser weld shutdown failed!"});
    }
}

TEST_F(WeldSettingPageTest, FeederSwitchDrivesItsFieldsOnly) {
    showPage();
    EnableButton* feeder = child<EnableButton>("pushButton_Feeder");
    click(feeder);
    for (const char* name :
         {"doubleSpinBox_max_feed_speed", "doubleSpinBox_manual_feed_speed",
          "doubleSpinBox_manual_retract_speed", "spinBox_wire_feedback_detection"}) {
        EXPECT_FALSE(enabled(name)) << name;
    }
    EXPECT_TRUE(enabled("spinBox_detection_time"));
    click(feeder);
    EXPECT_TRUE(enabled("doubleSpinBox_max_feed_speed"));
    // The feeder switch is an ordinary setting: it reaches the controller with a save, not on the
    // click.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(WeldSettingPageTest, HiddenWidgetsStayHidden) {
    page->initStyle();
    showPage();
    for (const char* name :
         {"pushButton_Retraction", "pushButton_WireSticking", "comboBox_feedback_di",
          "comboBox_detection_do", "label_21", "label_25", "label_Method",
          "comboBox_laser_comm_type", "label_7", "comboBox_wire_feed_type", "label_6",
          "comboBox_wire_feeder_comm_type"}) {
        EXPECT_FALSE(child<QWidget>(name)->isVisible()) << name;
    }
    // isVisible is false for everything on a page that isn't shown, so one visible field proves
    // that the checks above mean something.
    EXPECT_TRUE(child<QWidget>("spinBox_laser_power")->isVisible());
    EXPECT_FALSE(child<QFrame>("frame")->styleSheet().isEmpty());
}

// Shown while the controller was not linked, the page holds no settings of the controller's:
// neither Save nor the switch-on stores them over the controller's own.
TEST_F(WeldSettingPageTest, SettingsNeverReadAreNeverStored) {
    setLinkUp(false);
    showPage();
    EXPECT_FALSE(enabled("pushButton_save"));
    EXPECT_EQ(readStates(page.get()), QStringList{kNotRead});
    // Linked again without the page hearing of it: it still has read nothing.
    setLinkUp(true);
    answerWith([](const QString& command, const QJsonValue&) {
        return command == kEnable ? QJsonValue(true) : QJsonValue(0);
    });
    // Save is still disabled, and click does nothing on a disabled button.
    clickButton("pushButton_save");
    click(mainSwitch());
    // Switching on works without settings, but the step that would store them afterwards is left
    // out; it would otherwise overwrite the controller's values with fields that were never filled
    // from it.
    EXPECT_TRUE(page->getMainBtnStatus());
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().command, kEnable);
}

TEST_F(WeldSettingPageTest, LinkBackReadsTheSettingsWhenNothingIsEdited) {
    setLinkUp(false);
    showPage();
    // A link just back may not have the operator level yet: the level stays as the show found it.
    setLevel(0);
    linkComesBack();
    EXPECT_EQ(value("spinBox_laser_power"), 1500);
    // Still enabled although the level is now 0: the read at link back does not look at the level,
    // while a show and Save do.
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(enabled("pushButton_save"));
    EXPECT_TRUE(readStates(page.get()).isEmpty());
    // Read once, the page reads again at every link back while it holds no edits.
    QJsonObject changed = storedSettings();
    changed["laser_power"] = 1700;
    setServiceData(kSettingKey, changed);
    linkComesBack();
    EXPECT_EQ(value("spinBox_laser_power"), 1700);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(WeldSettingPageTest, LinkBackKeepsUnsavedEditsMarkedUntilSaved) {
    showPage();
    setValue("spinBox_laser_power", 999);
    // The page tells edits from loaded values: with 999 unsaved it does not read over it but marks
    // the fields as not compared with the controller.
    linkComesBack();
    EXPECT_EQ(value("spinBox_laser_power"), 999);
    EXPECT_TRUE(enabled("pushButton_save"));
    EXPECT_EQ(readStates(page.get()), QStringList{kUncompared});
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(-101); });
    clickButton("pushButton_save");
    // A refused save leaves the edits unsaved, so the mark stays; the accepted one below clears
    // it.
    EXPECT_EQ(readStates(page.get()), QStringList{kUncompared});
    answerWith([](const QString&, const QJsonValue&) { return QJsonValue(0); });
    clickButton("pushButton_save");
    EXPECT_EQ(lastSaved().value("laser_power"), QJsonValue(999));
    EXPECT_TRUE(readStates(page.get()).isEmpty());
    // Saved, they are the controller's: the next link back reads again.
    linkComesBack();
    // The test's stored settings still hold 1500, since sending a command does not change them;
    // seeing 1500 instead of 999 shows that the page read again.
    EXPECT_EQ(value("spinBox_laser_power"), 1500);
}

}  // namespace
}  // namespace setuptest
