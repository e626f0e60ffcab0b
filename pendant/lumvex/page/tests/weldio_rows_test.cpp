// The weld IO page's rows: building, port lists by kind, loading the stored configuration,
// the operator's choices and the page's editability.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "weldio_test_support.h"

namespace weldiotest {
namespace {

using WeldioRowsTest = WeldioTest;

// Runs on the page as constructed, before any show or stored configuration, so rows, names and
// type lists have to exist by then.
TEST_F(WeldioRowsTest, BuildsFifteenOutputAndNineInputRowsWithTheirNamesAndSwitches) {
    auto* output = page->findChild<QTableWidget*>("tableWidget_output");
    auto* input = page->findChild<QTableWidget*>("tableWidget_input");
    ASSERT_NE(output, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(output->rowCount(), 15);
    EXPECT_EQ(input->rowCount(), 9);
    EXPECT_EQ(output->item(14, 0)->text(), "15");
    // An exact match: the number cell is enabled but neither selectable nor editable.
    EXPECT_EQ(output->item(14, 0)->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(nameOf("laser_enable")->text(), "Laser on");
    EXPECT_EQ(nameOf("adhesion_detection_en")->text(), "Adhesion Detection Enable");
    EXPECT_EQ(nameOf("external_alarm")->text(), "Welder Ready");
    for (const QString& key : channelKeys()) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_NE(combo(key, "type"), nullptr);
        ASSERT_NE(combo(key, "port"), nullptr);
        ASSERT_NE(combo(key, "bias"), nullptr);
        // A switch exists exactly for the rows that have a key to store its state under; later
        // tests rely on switchOf() being null for the others.
        EXPECT_EQ(switchOf(key) != nullptr, !enabledKeyOf(key).isEmpty());
    }
    // The register choice comes last, so its position depends on the row: index 2 where there are
    // three types, index 1 where there are two.
    EXPECT_EQ(items(combo("power", "type")), QStringList({"AO", "GO", "REG"}));
    EXPECT_EQ(items(combo("laser_enable", "type")), QStringList({"DO", "REG"}));
    EXPECT_EQ(items(combo("swing_job", "type")), QStringList({"GO", "REG"}));
    EXPECT_EQ(items(combo("power_feedback", "type")), QStringList({"AI", "GI", "REG"}));
    EXPECT_EQ(items(combo("laser_alarm", "type")), QStringList({"DI", "REG"}));
}

// The choice is an index in the type combo, not the stored type number: 1 means GO for power but
// REG for laser_enable.
struct PortListCase {
    const char* key;
    int choice;
    QStringList expected;  // after the empty entry
};

// Shows that a register list depends on the row as well as the choice: REG offers R_FLT_W and
// R_INT_W to power, only R_INT_W to swing_job and only R_BOOL_W to laser_enable. DO_10 is expected
// after DO_3, where plain text order would put it right after DO_1.
TEST_F(WeldioRowsTest, PortListsFollowTheRowKindAndTypeChoice) {
    const PortListCase cases[] = {
        {"power", 0, {"AO_1", "AO_2"}},
        {"power", 1, {"GO_1", "GO_2"}},
        {"power", 2, {"R_FLT_W", "R_INT_W"}},
        {"laser_enable", 0, {"DO_1", "DO_2", "DO_3", "DO_10"}},
        {"laser_enable", 1, {"R_BOOL_W"}},
        {"swing_job", 0, {"GO_1", "GO_2"}},
        {"swing_job", 1, {"R_INT_W"}},
        {"power_feedback", 0, {"AI_1"}},
        {"power_feedback", 1, {"GI_1"}},
        {"power_feedback", 2, {"R_FLT_R", "R_INT_R"}},
        {"light_feedback", 0, {"DI_1", "DI_2"}},
        {"light_feedback", 1, {"R_BOOL_R"}},
    };
    showWith(blankConfig());
    for (const PortListCase& c : cases) {
        SCOPED_TRACE(QString("%1 choice %2").arg(c.key).arg(c.choice).toStdString());
        QComboBox* type = combo(c.key, "type");
        // Selecting the current index again emits no change signal, so another entry is chosen
        // first. Choice 0 is reached by way of 1, and choices 1 and 2 by way of 0.
        type->setCurrentIndex(c.choice == 0 ? 1 : 0);
        type->setCurrentIndex(c.choice);
        EXPECT_EQ(items(combo(c.key, "port")), QStringList{""} + c.expected);
        EXPECT_EQ(combo(c.key, "port")->currentIndex(), 0);
    }
}

TEST_F(WeldioRowsTest, PortListsAreAskedAnewAtEveryShow) {
    showWith(blankConfig());
    EXPECT_EQ(items(combo("power", "port")), QStringList({"", "AO_1", "AO_2"}));
    // The signal is added while the page is already open; the show that follows has to pick it up
    // without the page being built again.
    kemra::m()
        ->regist(nullptr, "kiremo.robot.io.signal_detail.AO_3")
        ->importFromJson(nullptr, QJsonObject{{"signal_type", 6}});
    reshow();
    EXPECT_EQ(items(combo("power", "port")), QStringList({"", "AO_1", "AO_2", "AO_3"}));
}

// Each row covers another path of the loader. Stored indices count from 0 while the combo shows
// elements from 1, so index 3 reads as "4" where the register is long enough.
TEST_F(WeldioRowsTest, LoadsTypesPortsIndicesAndSwitchesFromTheServiceData) {
    showWith(with(validConfig(), {{"laser_enable_type", 2},
                                  {"laser_enable_port", "R_BOOL_W"},
                                  {"red_light_type", 1},
                                  {"red_light_port", "DO_3"},
                                  {"red_light_enabled", true},
                                  {"power_type", 1},
                                  {"power_port", "GO_2"},
                                  {"frequency_type", 2},
                                  {"frequency_port", "R_INT_W"},
                                  {"frequency_bias", 3},
                                  {"frequency_enabled", true},
                                  {"duty_cycle_type", 2},
                                  {"duty_cycle_port", "R_FLT_W"},
                                  {"duty_cycle_bias", 3},
                                  {"wire_feed_feedback_type", 2},
                                  {"wire_feed_feedback_port", "R_BOOL_R"},
                                  {"adhesion_detection_enabled", true}}));
    EXPECT_EQ(combo("laser_enable", "type")->currentText(), "REG");
    EXPECT_EQ(combo("laser_enable", "port")->currentText(), "R_BOOL_W");
    // On two-item rows only 2 stands for the register choice.
    EXPECT_EQ(combo("red_light", "type")->currentText(), "DO");
    EXPECT_EQ(combo("red_light", "port")->currentText(), "DO_3");
    EXPECT_TRUE(switchOf("red_light")->getIsEnabled());
    EXPECT_EQ(combo("power", "type")->currentText(), "GO");
    EXPECT_EQ(combo("power", "port")->currentText(), "GO_2");
    EXPECT_TRUE(combo("power", "bias")->isHidden());
    // Index 3 is element 4 of an 8-element register, and the last of a 2-element one.
    EXPECT_FALSE(combo("frequency", "bias")->isHidden());
    EXPECT_EQ(items(combo("frequency", "bias")).size(), 8);
    EXPECT_EQ(combo("frequency", "bias")->currentText(), "4");
    EXPECT_EQ(combo("duty_cycle", "bias")->currentText(), "2");
    // R_BOOL_R has length 2 but index 0.
    EXPECT_EQ(combo("wire_feed_feedback", "bias")->currentText(), "1");
    // The row's key ends in "_en" but its switch is stored under "adhesion_detection_enabled", so
    // the key cannot be formed by adding a suffix to the row's key.
    EXPECT_TRUE(switchOf("adhesion_detection_en")->getIsEnabled());
    EXPECT_FALSE(switchOf("power")->getIsEnabled());
}

TEST_F(WeldioRowsTest, RegisterLengthsComeFromTheListAtShowWithOneAsFallback) {
    QJsonArray registers = defaultRegisters();
    // This repeats a name from the default list, where R_INT_W has 8 elements. With the length now
    // counted as 1, the stored index 5 falls back to element 1.
    registers.append(QJsonObject{{"name", "R_INT_W"}, {"type", "int32"}, {"rw", "w"}, {"len", 0}});
    setRegisters(registers);
    showWith(with(validConfig(), {{"power_type", 2},
                                  {"power_port", "R_INT_W"},
                                  {"power_bias", 5},
                                  {"frequency_type", 2},
                                  {"frequency_port", "R_FLT_W"},
                                  {"frequency_bias", 1}}));
    // The later entry of a name wins, and a length of 0 counts as 1.
    EXPECT_EQ(items(combo("power", "bias")), QStringList({"1"}));
    EXPECT_EQ(combo("frequency", "bias")->currentText(), "2");

    // A register list that is no array leaves every register at one element.
    kemra::m()
        ->regist(nullptr, "kiremo.robot.register._list")
        ->importFromJson(nullptr, QJsonObject{{"R_FLT_W", 1}});
    // The same stored index 1 that showed "2" above now shows "1", because R_FLT_W has shrunk to
    // one element.
    reshow();
    EXPECT_EQ(items(combo("frequency", "bias")), QStringList({"1"}));
}

// The index has to be limited before 1 is added for display, since 2147483647 + 1 does not fit in
// an int. With 8 elements the result is "8".
TEST_F(WeldioRowsTest, AnExtremeStoredIndexShowsTheLastElement) {
    showWith(with(validConfig(),
                  {{"power_type", 2}, {"power_port", "R_INT_W"}, {"power_bias", 2147483647}}));
    EXPECT_EQ(combo("power", "bias")->currentText(), "8");
}

TEST_F(WeldioRowsTest, AnEmptyObjectResetsEveryRowAndNullLoadsNothing) {
    showWith(
        with(validConfig(), {{"power_type", 1}, {"power_port", "GO_1"}, {"power_enabled", true}}));
    // With the link down the next show has no configuration to load, and the rows must keep what
    // they held instead of being cleared.
    setLinkUp(false);
    reshow();
    EXPECT_EQ(combo("power", "port")->currentText(), "GO_1");
    EXPECT_TRUE(switchOf("power")->getIsEnabled());

    // The stand-in's tree cannot hold an empty object as service data; it is loaded directly.
    page->loadWeldIOConfigFromJson(QJsonObject());
    for (const QString& key : channelKeys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(combo(key, "type")->currentIndex(), 0);
        EXPECT_EQ(combo(key, "port")->currentText(), "");
        // isHidden() reads the combo box's own state. isVisible() would also be false for rows on
        // the tab that is not in front, and would prove nothing there.
        EXPECT_TRUE(combo(key, "bias")->isHidden());
        if (switchOf(key)) {
            EXPECT_FALSE(switchOf(key)->getIsEnabled());
        }
    }
}

// Power knows the types 0 to 2, so 7 matches no entry and the combo box is left without a
// selection. The port list still has to hold something, and the register list is what it falls
// back to.
TEST_F(WeldioRowsTest, AStoredTypeOutsideTheCombosLeavesNoTypeAndOffersRegisters) {
    showWith(with(validConfig(), {{"power_type", 7}, {"power_port", "R_INT_W"}}));
    EXPECT_EQ(combo("power", "type")->currentIndex(), -1);
    EXPECT_EQ(items(combo("power", "port")), QStringList({"", "R_FLT_W", "R_INT_W"}));
}

TEST_F(WeldioRowsTest, ChoosingRegisterResetsThePortAndAnIndexAppearsWithARegister) {
    showWith(with(validConfig(), {{"power_enabled", true}, {"power_port", "AO_1"}}));
    // Index 2 is REG on this row. AO_1 is not a register, so the port goes back to the empty
    // entry, and without a register there is no element to choose.
    combo("power", "type")->setCurrentIndex(2);
    EXPECT_EQ(combo("power", "port")->currentText(), "");
    EXPECT_TRUE(combo("power", "bias")->isHidden());

    // setCurrentText() selects an existing entry here, so the name must already be in the list
    // that the type change filled.
    combo("power", "port")->setCurrentText("R_INT_W");
    EXPECT_FALSE(combo("power", "bias")->isHidden());
    EXPECT_EQ(items(combo("power", "bias")).size(), 8);
    // Index 5 is element 6, which the 2-element R_FLT_W cannot hold.
    combo("power", "bias")->setCurrentIndex(5);

    // A register long enough keeps the element, a shorter one shows its last.
    combo("power", "port")->setCurrentText("R_FLT_W");
    EXPECT_EQ(combo("power", "bias")->currentText(), "2");
    // Going back to 8 elements does not bring element 6 back: the shorter register replaced the
    // choice with 2, and 2 fits here.
    combo("power", "port")->setCurrentText("R_INT_W");
    EXPECT_EQ(combo("power", "bias")->currentText(), "2");

    // Entry 0 is the empty port, so the element selector has nothing to refer to and disappears.
    combo("power", "port")->setCurrentIndex(0);
    EXPECT_TRUE(combo("power", "bias")->isHidden());
    combo("power", "type")->setCurrentIndex(0);
    EXPECT_TRUE(combo("power", "bias")->isHidden());
}

// The label is changed before the show to prove that the show writes the name itself and does not
// rely on the text set at construction.
TEST_F(WeldioRowsTest, TheRetractRowNameIsSetAgainAtShow) {
    nameOf("retract_direction")->setText("changed");
    showWith(validConfig());
    EXPECT_EQ(nameOf("retract_direction")->text(), "Wire back feed");
}

// ---- Editability ----

TEST_F(WeldioRowsTest, OperatorLevelTwoDisablesThePageAtEveryShow) {
    // Levels 1 and 2 both disable the page and level 3 enables it again. Every level is set before
    // a show, which is when the page applies it.
    setLevel(2);
    showWith(validConfig());
    EXPECT_FALSE(page->isEnabled());
    setLevel(3);
    reshow();
    EXPECT_TRUE(page->isEnabled());
    setLevel(1);
    reshow();
    EXPECT_FALSE(page->isEnabled());
}

// The page itself must stay enabled, because a disabled parent would disable the names too. Power
// is switched on so that its locked combo boxes can only come from the main switch.
TEST_F(WeldioRowsTest, MainSwitchOnLeavesOnlyTheNamesEnabled) {
    setMainSwitch(true);
    showWith(with(validConfig(), {{"power_enabled", true}}));
    EXPECT_TRUE(page->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton*>("pushButton_Save")->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton*>("pushButton_Cancel")->isEnabled());
    for (const QString& key : channelKeys()) {
        SCOPED_TRACE(key.toStdString());
        // This holds even for rows whose own switch is off, whereas with the main switch off such
        // a row's name is disabled.
        EXPECT_TRUE(nameOf(key)->isEnabled());
        EXPECT_FALSE(combo(key, "type")->isEnabled());
        EXPECT_FALSE(combo(key, "port")->isEnabled());
        EXPECT_FALSE(combo(key, "bias")->isEnabled());
        if (switchOf(key)) {
            EXPECT_FALSE(switchOf(key)->isEnabled());
        }
    }

    setMainSwitch(false);
    reshow();
    EXPECT_TRUE(page->findChild<QPushButton*>("pushButton_Save")->isEnabled());
    // Editable again because power's own switch is stored as on; a row that is switched off would
    // stay locked here.
    EXPECT_TRUE(combo("power", "port")->isEnabled());
}

// Power is stored as on and frequency stays off, which gives one editable and one locked row in
// the same load.
TEST_F(WeldioRowsTest, RowsFollowTheirSwitchesAndFixedRowsStayEditable) {
    showWith(with(validConfig(), {{"power_enabled", true}}));
    EXPECT_TRUE(combo("power", "type")->isEnabled());
    EXPECT_FALSE(combo("frequency", "type")->isEnabled());
    EXPECT_FALSE(combo("frequency", "port")->isEnabled());
    EXPECT_FALSE(nameOf("frequency")->isEnabled());
    // The switch has to stay usable while the rest of its row is locked, or the row could never be
    // turned on. isEnabled() is whether the widget accepts input, getIsEnabled() whether the
    // switch is on.
    EXPECT_TRUE(switchOf("frequency")->isEnabled());
    for (const char* fixed : {"laser_enable", "gas_protect"}) {
        EXPECT_TRUE(combo(fixed, "type")->isEnabled());
        EXPECT_TRUE(combo(fixed, "port")->isEnabled());
    }

    // Clicks take effect at once in both directions, without another show: frequency unlocks its
    // row and power locks its own.
    click(switchOf("frequency"));
    EXPECT_TRUE(switchOf("frequency")->getIsEnabled());
    EXPECT_TRUE(combo("frequency", "type")->isEnabled());
    EXPECT_TRUE(combo("frequency", "port")->isEnabled());
    EXPECT_TRUE(nameOf("frequency")->isEnabled());
    click(switchOf("power"));
    EXPECT_FALSE(combo("power", "port")->isEnabled());
}

// The setup page is destroyed before the show, so the page has nothing to ask there and must fall
// back to being editable. The laser_enable row is checked because it can be edited without turning
// on a switch first.
TEST_F(WeldioRowsTest, WithoutTheSetupPageThePageIsEditable) {
    settingPage.reset();
    showWith(validConfig());
    EXPECT_TRUE(page->findChild<QPushButton*>("pushButton_Save")->isEnabled());
    EXPECT_TRUE(combo("laser_enable", "port")->isEnabled());
}

}  // namespace
}  // namespace weldiotest
