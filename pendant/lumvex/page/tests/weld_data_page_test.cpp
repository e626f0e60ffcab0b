// The weld data page's process data sets: overview, loading, new sets, the switch cascade,
// visibility, saving, reply handling and editability by operator level.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "page/weldparamset.h"
#include "page/weldsettingpage.h"
#include "welddata_test_support.h"

namespace welddatatest {
namespace {

// The service data key the sets are read from; kCommand below is the command that sends a changed
// set back.
const QString kParams = QStringLiteral("weld_param_config");
const QString kCommand = QStringLiteral("set_weld_param_list_config");

class WeldDataSetTest : public WeldDataPageTest {
  protected:
    // Passes the whole object under one key, so a set left out of it is no longer held by the
    // controller.
    void storeSets(const QJsonObject& sets) { setServiceData(kParams, sets); }
    void storeSet(const QString& name, const QJsonObject& set) { storeSets({{name, set}}); }
    // Index 0 is the overview, index 1 the set editor.
    int stackPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    // Opens set number (from 1), saves it and returns the set sent.
    QJsonObject openAndSave(int number) {
        // openConfig counts rows from 0 while set names count from 1, so number 5 opens row 4,
        // which is "LsData5".
        page->openConfig(number - 1);
        clickSave();
        return lastSent(kCommand, weldparam::setName(number));
    }
};

TEST_F(WeldDataSetTest, StoredSetRoundTripsUnchanged) {
    const QJsonObject stored = storedSet("LsData5");
    storeSet("LsData5", stored);
    answerSaved();
    // Opening fills the widgets and saving reads them back, so equality shows that no member is
    // lost, added or altered on the way.
    const QJsonObject saved = openAndSave(5);
    EXPECT_EQ(saved, stored) << QJsonDocument(saved).toJson().toStdString();
    ASSERT_EQ(sent().size(), 1);
    // The command carries the edited set alone, not the whole list.
    EXPECT_EQ(sent().first().payload.toObject().keys(), QStringList{"LsData5"});
    EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
    EXPECT_EQ(child<QLabel>("label_ID")->text(), "LsData5");
    EXPECT_EQ(child<QLineEdit>("lineEdit")->text(), "root pass");
}

TEST_F(WeldDataSetTest, MissingSetShowsAndSendsTheNewSetValues) {
    storeSet("LsData1", storedSet("LsData1"));
    answerSaved();
    // Only LsData1 is held, so set 7 has nothing to load and the editor falls back to the values
    // for a new set.
    const QJsonObject saved = openAndSave(7);
    // The loop below walks only the field table; the count also catches a member that is in
    // neither the table nor the two checks that follow.
    ASSERT_EQ(saved.size(), 39);
    EXPECT_EQ(saved.value("LsDataID"), "LsData7");
    EXPECT_EQ(saved.value("Tips"), "");
    for (const weldparam::ParamField& field : weldparam::paramFields()) {
        SCOPED_TRACE(field.key);
        const QJsonValue value = saved.value(QLatin1String(field.key));
        // Switches travel as JSON booleans. A newSet of 1 is expected as true, and a plain 1 would
        // not compare equal.
        if (field.kind == weldparam::FieldKind::Switch) {
            EXPECT_EQ(value, QJsonValue(field.newSet != 0));
        } else {
            EXPECT_EQ(value, QJsonValue(field.newSet));
        }
    }
}

TEST_F(WeldDataSetTest, WithoutTheControllerEverySetOpensWithNewSetValues) {
    storeSet("LsData2", storedSet("LsData2"));
    // Opened once with the link up, so the editor holds the stored values. The second opening must
    // replace them: the power goes from the stored 1500 to 1200, and the comment becomes empty.
    page->openConfig(1);
    setLinkUp(false);
    page->openConfig(1);
    EXPECT_EQ(spinValue("doubleSpinBox_laser_power_weld_3"), 1200);
    EXPECT_EQ(child<QLineEdit>("lineEdit")->text(), "");
    // Falling back to new values is silent; no operator message is raised.
    EXPECT_TRUE(messageTexts().isEmpty());
}

// Opened while the controller is not linked, a set shows a new set's values, not the
// controller's: Save stays off until the set is read, which it is when the link comes back.
TEST_F(WeldDataSetTest, SetOpenedWithoutTheControllerIsSavedOnlyOnceRead) {
    storeSet("LsData2", storedSet("LsData2"));
    answerSaved();
    page->openConfig(0);
    // The control: set 1 is not held either, but the link is up, so Save stays on. A set known to
    // be absent is different from one that could not be read.
    EXPECT_TRUE(child<QPushButton>("pushButton_save")->isEnabled());
    setLinkUp(false);
    page->openConfig(1);
    EXPECT_FALSE(child<QPushButton>("pushButton_save")->isEnabled());
    EXPECT_EQ(setuptest::readStates(page.get()), QStringList{setuptest::kNotRead});
    // Save is off, so the click must send nothing; otherwise the values of a new set would
    // overwrite the stored ones.
    clickSave();
    EXPECT_TRUE(sent().isEmpty());
    // The set is still open and unedited, so it is read in place, without being opened again.
    linkComesBack();
    EXPECT_EQ(child<QLineEdit>("lineEdit")->text(), "root pass");
    EXPECT_TRUE(setuptest::readStates(page.get()).isEmpty());
    clickSave();
    EXPECT_EQ(lastSent(kCommand, "LsData2"), storedSet("LsData2"));
}

TEST_F(WeldDataSetTest, LinkBackKeepsAnEditedSetAndReadsTheOverview) {
    storeSet("LsData2", storedSet("LsData2"));
    page->openConfig(1);
    // An edit not yet saved, which the reading after the link's return must not overwrite.
    child<QLineEdit>("lineEdit")->setText("edited");
    linkComesBack();
    EXPECT_EQ(child<QLineEdit>("lineEdit")->text(), "edited");
    EXPECT_EQ(setuptest::readStates(page.get()), QStringList{setuptest::kUncompared});
    // Save stays available beside the notice: the operator may send the edits although they were
    // not compared.
    EXPECT_TRUE(child<QPushButton>("pushButton_save")->isEnabled());
    // Back on the overview, which was not read while unlinked, the link brings the sets in.
    setLinkUp(false);
    child<QPushButton>("pushButton_back")->click();
    EXPECT_EQ(stackPage(), 0);
    // The notice belongs to the edited set, so it goes when the editor is left.
    EXPECT_TRUE(setuptest::readStates(page.get()).isEmpty());
    linkComesBack();
    // Row 1 is LsData2 and column 4 its comment. The cell is asserted to exist before its text is
    // read, as a row that was not filled has no item there.
    const QTableWidgetItem* tips = child<QTableWidget>("tableWidget")->item(1, 4);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->text(), "root pass");
}

struct LoadCase {
    const char* what;
    const char* overrides;  // members replacing those of the stored set
    const char* key;        // what the save sends for it
    QJsonValue sent;
};

TEST_F(WeldDataSetTest, StoredValuesFollowTheReadRules) {
    // Whole numbers out of range go to the nearest limit: 12000 becomes 9999, 150 becomes 99 and
    // -3 becomes 0. A fractional speed of 12.5 is sent as 1, not 12, and the text "700" as 0.
    // Selectors do not clamp: an unknown work mode gives 0, an unknown wire mode -1. A stored end
    // feed switch that is off also turns off retraction, stick and fill, and the start feed switch
    // takes the value of the end one.
    const LoadCase cases[] = {
        {"off mode absent", R"({"laser_off_mode": null})", "laser_off_mode", 1},
        {"off mode 5", R"({"laser_off_mode": 5})", "laser_off_mode", 1},
        {"work mode 2", R"({"work_mode": 2})", "work_mode", 0},
        {"swing job -3", R"({"swing_job": -3})", "swing_job", 0},
        {"process job 150", R"({"process_job": 150})", "process_job", 99},
        {"power above range", R"({"laser_power_weld": 12000})", "laser_power_weld", 9999},
        {"frequency 0", R"({"frequency_start": 0})", "frequency_start", 1},
        {"fractional speed", R"({"welding_speed": 12.5})", "welding_speed", 1},
        {"wire mode 3", R"({"wire_mode_start": 3})", "wire_mode_start", -1},
        {"ramp mode 1", R"({"ramp_mode_start": 1})", "ramp_mode_start", 2},
        {"feed off keeps no retraction", R"({"wire_feed_enable_end": false})",
         "wire_retraction_end", false},
        {"feed off, stick", R"({"wire_feed_enable_end": false})", "wire_stick_enable_end", false},
        {"feed off, fill", R"({"wire_feed_enable_end": false})", "wire_fill_com_end", false},
        {"end switch rules the start switch", R"({"wire_feed_enable_start": false})",
         "wire_feed_enable_start", true},
        {"numeric comment", R"({"Tips": 12})", "Tips", ""},
        {"text number", R"({"laser_power_start": "700"})", "laser_power_start", 0},
    };
    answerSaved();
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh stored set, so the overrides do not add up.
        QJsonObject set = storedSet("LsData3");
        const QJsonObject overrides = QJsonDocument::fromJson(c.overrides).object();
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            // A null in the case table means that the member is missing; JSON null itself is not
            // tried as a value.
            if (it.value().isNull()) {
                set.remove(it.key());
            } else {
                set.insert(it.key(), it.value());
            }
        }
        storeSet("LsData3", set);
        // The value passes through the widgets and back, so this checks what the editor made of
        // it. The most recently sent set is taken, so saves from earlier cases do not interfere.
        EXPECT_EQ(openAndSave(3).value(QLatin1String(c.key)), c.sent);
    }
}

TEST_F(WeldDataSetTest, SelectorsShowTheReadRules) {
    QJsonObject set = storedSet("LsData3");
    set.insert("work_mode", 2);
    set.insert("laser_off_mode", 0);
    set.insert("wire_mode_start", 3);
    storeSet("LsData3", set);
    page->openConfig(2);
    EXPECT_EQ(child<QComboBox>("comboBox_work_mode")->currentText(), "Continuous");
    EXPECT_EQ(child<QComboBox>("comboBox_laser_off_mode")->currentText(), "Advance");
    // An unknown wire mode leaves the selector without a selection instead of showing a mode that
    // was not stored.
    EXPECT_EQ(child<QComboBox>("comboBox_wire_mode_start")->currentIndex(), -1);
    // isHidden looks at the widget's own flag, so it can be checked on a page that was not shown.
    // Work mode 2 counts as Continuous, which has no process job.
    EXPECT_TRUE(child<QWidget>("spinBox_process_job")->isHidden());
    EXPECT_FALSE(child<QWidget>("spinBox_swing_job")->isHidden());
    EXPECT_FALSE(child<QWidget>("spinBox_ramp_value_start")->isHidden());
    EXPECT_FALSE(child<QWidget>("spinBox_ramp_value_end")->isHidden());
    EXPECT_TRUE(child<QWidget>("comboBox_ramp_mode_start")->isHidden());
}

TEST_F(WeldDataSetTest, WorkModeShowsProcessJobOnlyForJob) {
    page->openConfig(0);
    auto* mode = child<QComboBox>("comboBox_work_mode");
    // Index 1 is the job mode. Switching back to 0 must hide the number and its label again, while
    // the swing job stays in both modes.
    mode->setCurrentIndex(1);
    EXPECT_FALSE(child<QWidget>("spinBox_process_job")->isHidden());
    EXPECT_FALSE(child<QWidget>("label_process_job")->isHidden());
    mode->setCurrentIndex(0);
    EXPECT_TRUE(child<QWidget>("spinBox_process_job")->isHidden());
    EXPECT_FALSE(child<QWidget>("spinBox_swing_job")->isHidden());
}

TEST_F(WeldDataSetTest, OverviewShowsStoredValuesAndKeepsRowsNotHeld) {
    QJsonObject first = storedSet("LsData1");
    first.insert("laser_power_weld", 12000);
    first.insert("welding_speed", 12.5);
    // The sets are far apart on purpose: LsData30 must land in row 29, not in the next free row.
    storeSets({{"LsData1", first}, {"LsData30", storedSet("LsData30")}});
    show();
    auto* table = child<QTableWidget>("tableWidget");
    EXPECT_EQ(table->item(0, 1)->text(), "0");
    // The overview shows the stored number as it is, while the editor would limit it to 9999.
    EXPECT_EQ(table->item(0, 2)->text(), "12000");
    EXPECT_EQ(table->item(0, 3)->text(), "16");
    EXPECT_EQ(table->item(0, 4)->text(), "root pass");
    EXPECT_EQ(table->item(29, 2)->text(), "1500");
    EXPECT_EQ(table->item(1, 0)->text(), "2");
    // A row without a stored set keeps its number in column 0 but has no item in the value
    // columns.
    EXPECT_EQ(table->item(1, 1), nullptr);

    storeSets({{"LsData30", storedSet("LsData30")}});
    // LsData1 is no longer held now. Filling the table writes only the rows of held sets, so row 0
    // keeps its earlier text.
    page->InitTableProecessData();
    EXPECT_EQ(table->item(0, 2)->text(), "12000");
}

TEST_F(WeldDataSetTest, FeedSwitchesMirrorEachOtherOnce) {
    page->openConfig(0);
    auto* start = child<EnableButton>("pushButton_wire_feed_enable_start");
    auto* end = child<EnableButton>("pushButton_wire_feed_enable_end");
    int startSignals = 0;
    int endSignals = 0;
    // Connected after openConfig, so signals raised while the set is loaded are not counted.
    QObject::connect(start, &EnableButton::enabled, [&](bool) { ++startSignals; });
    QObject::connect(end, &EnableButton::enabled, [&](bool) { ++endSignals; });
    click(start);
    EXPECT_TRUE(end->getIsEnabled());
    EXPECT_TRUE(child<QWidget>("doubleSpinBox_wire_speed_end")->isEnabled());
    click(end);
    EXPECT_FALSE(start->getIsEnabled());
    // Two clicks were made, one on each switch, and each switch signalled once. A mirrored change
    // must not signal: doing so would make it two each and could send the change back and forth.
    EXPECT_EQ(startSignals, 1);
    EXPECT_EQ(endSignals, 1);
    EXPECT_FALSE(child<QWidget>("doubleSpinBox_feeding_speed_start")->isEnabled());
}

TEST_F(WeldDataSetTest, FeedOffSwitchesRetractStickAndFillOff) {
    storeSet("LsData1", storedSet("LsData1"));
    page->openConfig(0);
    // The stored set has to start with these on, or the checks for off below would prove nothing.
    ASSERT_TRUE(switchOn("pushButton_wire_retraction_end"));
    ASSERT_TRUE(child<QWidget>("spinBox_fill_delay_time_end")->isEnabled());
    click(child<EnableButton>("pushButton_wire_feed_enable_end"));
    EXPECT_FALSE(switchOn("pushButton_wire_retraction_end"));
    EXPECT_FALSE(switchOn("pushButton_wire_stick_enable_end"));
    EXPECT_FALSE(switchOn("pushButton_wire_fill_com_end"));
    EXPECT_FALSE(child<QWidget>("frame_19")->isEnabled());
    EXPECT_FALSE(child<QWidget>("frame_20")->isEnabled());

    // Feed on again makes the panels usable but does not bring the earlier choices back:
    // retraction, stick and fill stay off until the operator switches them on.
    click(child<EnableButton>("pushButton_wire_feed_enable_end"));
    EXPECT_TRUE(child<QWidget>("frame_19")->isEnabled());
    EXPECT_TRUE(child<QWidget>("pushButton_wire_stick_enable_end")->isEnabled());
    EXPECT_FALSE(switchOn("pushButton_wire_retraction_end"));
    EXPECT_FALSE(switchOn("pushButton_wire_stick_enable_end"));
    EXPECT_FALSE(switchOn("pushButton_wire_fill_com_end"));
    // Follows its own switch: the panel is usable again, but retraction is still off.
    EXPECT_FALSE(child<QWidget>("doubleSpinBox_wire_retract_end")->isEnabled());
}

TEST_F(WeldDataSetTest, RetractionOffSwitchesCompensationOffAndGreysItsPanel) {
    storeSet("LsData1", storedSet("LsData1"));
    page->openConfig(0);
    auto* retraction = child<EnableButton>("pushButton_wire_retraction_end");
    // Feed stays on here, so the change comes from retraction alone: it takes the compensation
    // switch and panel with it.
    click(retraction);
    EXPECT_FALSE(switchOn("pushButton_wire_fill_com_end"));
    EXPECT_FALSE(child<QWidget>("frame_20")->isEnabled());
    EXPECT_FALSE(child<QWidget>("spinBox_wire_retract_time_end")->isEnabled());
    click(retraction);
    EXPECT_TRUE(child<QWidget>("frame_20")->isEnabled());
    EXPECT_FALSE(switchOn("pushButton_wire_fill_com_end"));
    // Two conditions control this field, the panel and the compensation switch. After retraction
    // is back only the first is met; the click below meets the second.
    EXPECT_FALSE(child<QWidget>("spinBox_fill_wire_time_end")->isEnabled());
    click(child<EnableButton>("pushButton_wire_fill_com_end"));
    EXPECT_TRUE(child<QWidget>("spinBox_fill_wire_time_end")->isEnabled());
}

TEST_F(WeldDataSetTest, ShowingTheEditorAgainReloadsIt) {
    storeSet("LsData4", storedSet("LsData4"));
    show();
    page->openConfig(3);
    // Not saved, so showing the page again has to discard it and return to the stored 1500. The
    // editor stays open meanwhile.
    child<QSpinBox>("doubleSpinBox_laser_power_weld_3")->setValue(2000);
    page->hide();
    show();
    EXPECT_EQ(spinValue("doubleSpinBox_laser_power_weld_3"), 1500);
    EXPECT_EQ(stackPage(), 1);
}

TEST_F(WeldDataSetTest, DetailedOpensTheSelectedRowOrWarns) {
    show();
    // No row is selected at first, so the click must only warn and stay on the overview.
    child<QPushButton>("pushButton_Config")->click();
    EXPECT_EQ(messageTexts(),
              QStringList{"warning:Please select a row of data in the table first"});
    EXPECT_EQ(stackPage(), 0);
    // Row 4 is the fifth set, hence LsData5.
    child<QTableWidget>("tableWidget")->setCurrentCell(4, 0);
    child<QPushButton>("pushButton_Config")->click();
    EXPECT_EQ(stackPage(), 1);
    EXPECT_EQ(child<QLabel>("label_ID")->text(), "LsData5");
    // The buttons change with the page: Detailed belongs to the overview, Save to the editor.
    EXPECT_TRUE(child<QWidget>("pushButton_Config")->isHidden());
    EXPECT_FALSE(child<QWidget>("pushButton_save")->isHidden());
    child<QPushButton>("pushButton_back")->click();
    EXPECT_EQ(stackPage(), 0);
    EXPECT_TRUE(child<QWidget>("pushButton_save")->isHidden());
}

TEST_F(WeldDataSetTest, BackReloadsTheOverview) {
    show();
    page->openConfig(0);
    // Stored only after the overview was filled, so the power in row 0 can come only from reading
    // it again on the way back.
    storeSet("LsData1", storedSet("LsData1"));
    child<QPushButton>("pushButton_back")->click();
    EXPECT_EQ(child<QTableWidget>("tableWidget")->item(0, 2)->text(), "1500");
}

struct ReplyCase {
    const char* what;
    QJsonValue result;  // undefined: no answer at all
    QStringList messages;
    const char* logged;
};

TEST_F(WeldDataSetTest, ReplyIsJudged) {
    // A result counts by its value, whether it comes as a number or as text: "0" is a success, and
    // -101 and "-101" are refused alike. No answer at all has its own message and log line.
    const ReplyCase cases[] = {
        {"text zero", "0", {"info:Saved successfully"}, nullptr},
        {"refused",
         -101,
         {"error:Save failed. Please check the parameter configuration."},
         "WeldParameterPage::checkSaveResult failed. set_weld_param_list_config Result:-101"},
        {"refused as text",
         "-101",
         {"error:Save failed. Please check the parameter configuration."},
         "WeldParameterPage::checkSaveResult failed. set_weld_param_list_config Result:-101"},
        {"no answer",
         QJsonValue(QJsonValue::Undefined),
         {"error:Save failed. No response from controller."},
         "WeldParameterPage::checkSaveResult failed. not found set_weld_param_list_config "
         "Result"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and log lines pile up over the cases, so both are cleared to let each case see
        // only its own.
        tarnel::ManagerHelper::instance()->reset();
        clearLogs();
        const QJsonValue result = c.result;
        answerWith([result](const QString&, const QJsonValue&) { return result; });
        page->openConfig(0);
        clickSave();
        EXPECT_EQ(messageTexts(), c.messages);
        // A case without an expected line says nothing about the log; the others must find theirs
        // exactly once.
        if (c.logged) {
            EXPECT_EQ(logLines(c.logged).size(), 1);
        }
    }
}

TEST_F(WeldDataSetTest, EditableOnlyAboveLevelTwoReadAtEveryShow) {
    setLevel(2);
    show();
    EXPECT_FALSE(page->isEnabled());
    EXPECT_FALSE(child<QWidget>("pushButton_Config")->isEnabled());
    // The level is read when the page is shown, and calling show on a visible widget raises no new
    // show event. Hiding it first makes the second reading happen.
    page->hide();
    setLevel(3);
    show();
    EXPECT_TRUE(page->isEnabled());
}

// The level is read again at Save, on the set editor and on the table editor alike.
TEST_F(WeldDataSetTest, SaveRechecksTheOperatorLevel) {
    answerSaved();
    for (const bool table : {false, true}) {
        SCOPED_TRACE(table ? "table" : "set");
        setLevel(3);
        show();
        if (table) {
            page->openMatching(0);
        } else {
            page->openConfig(0);
        }
        // Lowered after the page was shown, so the page is still enabled and the click does reach
        // Save.
        setLevel(2);
        tarnel::ManagerHelper::instance()->reset();
        // Commands from the first pass are still on record in the second, so only the difference
        // is compared.
        const int before = sent().size();
        clickSave();
        EXPECT_EQ(sent().size(), before);
        EXPECT_EQ(messageTexts(), QStringList{"warning:Insufficient user permissions!"});
        // Raised again without showing the page anew: the save goes through, so the level is asked
        // at each click and the refusal leaves nothing locked.
        setLevel(3);
        clickSave();
        EXPECT_EQ(sent().size(), before + 1);
        // Makes the next pass start with a real show, which reads level 3.
        page->hide();
    }
}

TEST_F(WeldDataSetTest, SetupPageIsKeptButNeverAsked) {
    auto* setting = new WeldSettingPage(nullptr);
    WeldParameterPage withSetup(setting, nullptr);
    // Deleted before the page is used, so a call through the kept pointer would reach a destroyed
    // object. Showing the page and opening a set must both work without it.
    delete setting;
    withSetup.show();
    EXPECT_TRUE(withSetup.isEnabled());
    withSetup.openConfig(0);
    EXPECT_EQ(withSetup.findChild<QLabel*>("label_ID")->text(), "LsData1");
}

}  // namespace
}  // namespace welddatatest
