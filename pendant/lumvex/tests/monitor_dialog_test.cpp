/*
 * Exercises a read-only dialog with five number boxes that is fed by a variant map of welder
 * values. The fixture gives each test a fresh dialog; most tests push maps through
 * onWelderStateChanged and compare the box texts, which shownValues collects in a fixed order. The
 * rest look at the window itself: its fixed size, how it treats keys and clicks, what it sends
 * when it closes, and when its style sheet is set. Sent messages and log lines are read back
 * through helpers of the shared base fixture.
 */
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>

#include "buttonmonitorpage.h"
#include "kemra/modulemanager.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

// The order here sets the order of the strings in the expected lists: power, frequency, duty
// cycle, wire speed, weld speed. Moving a name breaks those comparisons.
const char* const kBoxes[] = {"doubleSpinBox_Power", "doubleSpinBox_Frequency", "doubleSpinBox_3",
                              "doubleSpinBox_4", "doubleSpinBox_5"};

class MonitorDialogTest : public ShellTest {
  protected:
    // text() is the box content as displayed, rounded and with the suffix, so a duty cycle of
    // 42.126 reads "42.13%". The box must exist, because the result of the lookup is used
    // directly.
    QString shown(const char* box) const { return dialog.findChild<QDoubleSpinBox*>(box)->text(); }
    QStringList shownValues() const {
        QStringList values;
        for (const char* box : kBoxes) {
            values.append(shown(box));
        }
        return values;
    }

    // A member, so it is constructed with the fixture object, before SetUp runs.
    ButtonMonitorPage dialog;
};

TEST_F(MonitorDialogTest, FormListsTheFiveValuesInAFixedDialog) {
    EXPECT_EQ(dialog.objectName(), "ButtonMonitorPage");
    EXPECT_EQ(dialog.size(), QSize(389, 225));
    // Minimum and maximum equal the size, which is what keeps the user from resizing the dialog.
    EXPECT_EQ(dialog.minimumSize(), QSize(389, 225));
    EXPECT_EQ(dialog.maximumSize(), QSize(389, 225));
    EXPECT_EQ(dialog.windowTitle(), "Monitor");
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QStringList expectedLabels = {"ID",
                                        "ParameterName",
                                        "Value",
                                        "1",
                                        "Power",
                                        "2",
                                        "Frequency",
                                        "3",
                                        "Duty (%)",
                                        "4",
                                        "Wire Speed",
                                        "5",
                                        "Weld speed (mm/s)"};
    // Runs parallel to expectedLabels: the three headings first, then number and name of each row,
    // so "label_5" holds "2" and "label_10" holds "Frequency". Both lists need 13 entries, as the
    // loop takes its bound from the texts alone.
    const char* const labelNames[] = {"label",    "label_2",  "label_3", "label_4",  "label_9",
                                      "label_5",  "label_10", "label_6", "label_11", "label_7",
                                      "label_12", "label_8",  "label_13"};
    for (int i = 0; i < expectedLabels.size(); ++i) {
        auto* label = dialog.findChild<QLabel*>(labelNames[i]);
        ASSERT_NE(label, nullptr) << labelNames[i];
        EXPECT_EQ(label->text(), expectedLabels[i]);
    }
    for (const char* name : kBoxes) {
        auto* box = dialog.findChild<QDoubleSpinBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
        // A spin box holds its text in an inner line edit, a widget of its own, so the mouse has
        // to be kept from that one too.
        EXPECT_TRUE(box->findChild<QLineEdit*>()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("doubleSpinBox_3")->suffix(), "%");
    EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("doubleSpinBox_3")->maximum(), 100.0);
}

TEST_F(MonitorDialogTest, ShowsEachValueInItsBox) {
    // Values are rounded to two decimals and padded: 42.126 becomes "42.13%" and 50.0 becomes
    // "50.00".
    dialog.onWelderStateChanged(QVariantMap{{"get_laser_power", 12.5},
                                            {"get_laser_frequency", 50.0},
                                            {"get_laser_dutycycle", 42.126},
                                            {"get_laser_wirespeed", 3.25},
                                            {"get_laser_weldspeed", 20.0}});
    EXPECT_EQ(shownValues(), QStringList({"12.50", "50.00", "42.13%", "3.25", "20.00"}));
}

// Live power and frequency run into thousands and are shown as read; the duty cycle stops at
// its 100 %.
TEST_F(MonitorDialogTest, LargeValuesAreShownAsRead) {
    // A QDoubleSpinBox stops at 99.99 unless its maximum is raised, so four of these values need a
    // wider range. The duty cycle of 120 is cut to the box's maximum of 100.
    dialog.onWelderStateChanged(QVariantMap{{"get_laser_power", 1500.0},
                                            {"get_laser_frequency", 20000.0},
                                            {"get_laser_dutycycle", 120.0},
                                            {"get_laser_wirespeed", 150.0},
                                            {"get_laser_weldspeed", 250.0}});
    EXPECT_EQ(shownValues(), QStringList({"1500.00", "20000.00", "100.00%", "150.00", "250.00"}));
}

TEST_F(MonitorDialogTest, AMissingValueShowsZero) {
    dialog.onWelderStateChanged(QVariantMap{{"get_laser_power", 5.0}});
    // The second map has no power, and the box falls back from 5.00 to 0.00: each map replaces the
    // whole display and is not merged with the one before.
    dialog.onWelderStateChanged(QVariantMap{{"get_laser_frequency", 7.0}});
    EXPECT_EQ(shownValues(), QStringList({"0.00", "7.00", "0.00%", "0.00", "0.00"}));
}

TEST_F(MonitorDialogTest, AValueThatIsNoMapChangesNothing) {
    dialog.onWelderStateChanged(QVariantMap{{"get_laser_power", 5.0}});
    // A number, a string, an invalid variant and a list. None may be treated as an empty map,
    // since that would set the power to 0.00.
    for (const QVariant& value : {QVariant(3.0), QVariant("get_laser_power"), QVariant(),
                                  QVariant(QVariantList{1.0, 2.0})}) {
        dialog.onWelderStateChanged(value);
        EXPECT_EQ(shown("doubleSpinBox_Power"), "5.00");
    }
}

TEST_F(MonitorDialogTest, ValuesDoNotTakeKeysOrClicks) {
    dialog.onWelderStateChanged(QVariantMap{{"get_laser_power", 5.0}});
    dialog.show();
    auto* box = dialog.findChild<QDoubleSpinBox*>("doubleSpinBox_Power");
    QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
    // QTest delivers these keys to the box whether or not it has the focus, so the box itself must
    // turn away both the typed digit and the step up.
    QTest::keyClicks(box, "9");
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(shown("doubleSpinBox_Power"), "5.00");
}

TEST_F(MonitorDialogTest, ClosingStopsTheMonitorEachTime) {
    dialog.show();
    // The dialog is closed once by reject and once by accept, so either way out has to send its
    // own stop message.
    dialog.reject();
    dialog.show();
    dialog.accept();
    const QJsonObject stop{{"Lumvara", QJsonObject{{"start_laserweld_monitor", false}}}};
    EXPECT_EQ(sent(), QJsonArray({stop, stop}));
    const QStringList lines = consoleLines("ChangeModelWindowStatus false");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("[S|"));
    EXPECT_TRUE(lines[0].contains("buttonmonitorpage.cpp:"));
}

TEST_F(MonitorDialogTest, ConstructionWritesItsConnectLine) {
    ButtonMonitorPage other;
    // The fixture's dialog was built before SetUp, so the single line expected here is the one
    // from the second dialog.
    const QStringList lines = consoleLines("ButtonMonitorPage initConnect");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("[S|"));
    EXPECT_TRUE(lines[0].contains(".cpp:"));
}

TEST_F(MonitorDialogTest, StyleSetsThePanelSheetOnTheFrame) {
    auto* frame = dialog.findChild<QFrame*>("frame");
    // Empty until initStyle is called: construction alone does not style the frame.
    EXPECT_TRUE(frame->styleSheet().isEmpty());
    dialog.initStyle();
    EXPECT_FALSE(frame->styleSheet().isEmpty());
}

}  // namespace
}  // namespace shelltest
