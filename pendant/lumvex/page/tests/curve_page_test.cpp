// The curve page's tables: construction, loading, validation and when it may be edited.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <climits>

#include "button_look.h"
#include "curve_test_support.h"
#include "customchart.h"
#include "page/characteristicscurvepage.h"

namespace curvetest {
namespace {

// Drives the curve page through its widgets and checks what an operator would find there. The
// fixture supplies the stored curves, the IO assignment, the operator level, the main switch and
// the link state; showPage then makes the page take them over, so a test sets its conditions
// first. Results are read back from the tables, headers, labels and enabled states. Where input
// must be refused, the recorded requests have to stay empty as well.
QString headerOf(const Tab& widgets) {
    return widgets.table->horizontalHeaderItem(1)->text();
}

using CurvePageConstruction = CurvePageTest;

// The spin boxes start at the lowest value of their range, which is why a fresh duty cycle row
// reads (0, 1) and not (0, 0).
TEST_F(CurvePageConstruction, EveryTableStartsWithTwoZeroRows) {
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const Tab widgets = tab(index);
        EXPECT_EQ(widgets.combo->currentText(), "2");
        // The choices run from 2 to 10 nodes, so the combo index is the node count minus 2.
        EXPECT_EQ(widgets.combo->count(), 9);
        ASSERT_EQ(widgets.table->rowCount(), 2);
        EXPECT_EQ(widgets.table->item(1, 0)->text(), "2");
        // Compared for equality: the node number must be neither selectable nor editable, since it
        // only counts the rows from 1.
        EXPECT_EQ(widgets.table->item(1, 0)->flags(), Qt::ItemIsEnabled);
        EXPECT_EQ(headerOf(widgets), "GO/AO/Reg");
        EXPECT_FALSE(widgets.chart->hasLine());
        // The duty cycle's physical range starts at 1.
        const double low = index == 3 ? 1 : 0;
        EXPECT_EQ(nodesOf(index), (QList<QPointF>{{0, low}, {0, low}}));
    }
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(CurvePageConstruction, ChoosingANodeCountRebuildsTheTable) {
    enterNodes(0, {{1, 10}, {2, 20}});
    // Index 3 stands for 5 nodes. Rebuilding drops the values already entered, also those of the
    // two rows that remain.
    tab(0).combo->setCurrentIndex(3);
    ASSERT_EQ(tab(0).table->rowCount(), 5);
    EXPECT_EQ(tab(0).table->item(4, 0)->text(), "5");
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
}

TEST_F(CurvePageConstruction, EditorsStopAtTheirRanges) {
    const int highs[] = {6000, 65535, 65535, 100};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        // Both rows lie outside the ranges, one above and one below. The command column stops at
        // 65535.99 on every tab, while the upper limit of the physical column depends on the
        // curve.
        enterNodes(index, {{70000, 70000}, {-1, -1}});
        EXPECT_EQ(nodesOf(index).first(), QPointF(65535.99, highs[index]));
        EXPECT_EQ(nodesOf(index).last(), QPointF(0, index == 3 ? 1 : 0));
    }
}

using CurvePageLoading = CurvePageTest;

TEST_F(CurvePageLoading, ShowLoadsEveryCurve) {
    setServiceData("weld_curve_config", storedCurves());
    showPage();
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{1, 600}, {5, 3000}}));
    EXPECT_EQ(tab(1).combo->currentText(), "3");
    EXPECT_EQ(nodesOf(1), (QList<QPointF>{{1.5, 50}, {2.5, 100}, {5, 200}}));
    EXPECT_EQ(nodesOf(2), (QList<QPointF>{{250, 100}, {5000, 2000}}));
    EXPECT_EQ(nodesOf(3), (QList<QPointF>{{500, 10}, {5000, 100}}));
    EXPECT_EQ(headerOf(tab(0)), "AO1");
    EXPECT_EQ(headerOf(tab(3)), "reg_duty");
}

// The count and the nodes are plain JSON values so that a case can hold a wrong type. An empty
// comboText means that no count is chosen, and null nodes mean that the key is absent.
struct LoadCase {
    const char* name;
    QJsonValue count;
    QJsonValue nodes;
    QString comboText;
    QList<QPointF> expected;
};

TEST_F(CurvePageLoading, StoredFeedCurves) {
    const QJsonArray three{QJsonArray{1.0, 10}, QJsonArray{2.0, 20}, QJsonArray{3.0, 30}};
    // The count, not the number of pairs, decides the rows: count 5 with three pairs adds two zero
    // rows, and count 2 drops the third pair. The row with texts is skipped before counting, so
    // the pairs after it move up. Counts of 0 and 2.5 leave no rows at all, whereas 12 is cut to
    // ten rows.
    const LoadCase cases[] = {
        {"count above the pairs", 5, three, "5", {{1, 10}, {2, 20}, {3, 30}, {0, 0}, {0, 0}}},
        {"pairs above the count", 2, three, "2", {{1, 10}, {2, 20}}},
        {"text pair skipped",
         3,
         QJsonArray{QJsonArray{1.0, 10}, QJsonArray{"a", "b"}, QJsonArray{2.0, 20},
                    QJsonArray{3.0, 30}},
         "3",
         {{1, 10}, {2, 20}, {3, 30}}},
        {"physical truncated",
         2,
         QJsonArray{QJsonArray{1.0, 100.7}, QJsonArray{2.0, -0.5}},
         "2",
         {{1, 100}, {2, 0}}},
        {"no data array", 4, QJsonValue(), "4", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"count never saved", 0, QJsonArray{}, "", {}},
        {"count not whole", 2.5, QJsonArray{}, "", {}},
        // More nodes than the page offers: never more than ten rows, and no count chosen.
        {"count above ten",
         12,
         three,
         "",
         {{1, 10}, {2, 20}, {3, 30}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"huge count",
         double(INT_MAX),
         three,
         "",
         {{1, 10}, {2, 20}, {3, 30}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject stored = storedCurves();
        stored["laser_feed_node"] = c.count;
        // The key itself is taken out, because storing a null under it would test a different
        // input from a missing array.
        if (c.nodes.isUndefined() || c.nodes.isNull()) {
            stored.remove("feed_nodes_data");
        } else {
            stored["feed_nodes_data"] = c.nodes;
        }
        setServiceData("weld_curve_config", stored);
        // Starts each case from a chosen count of 2. Otherwise "count not whole" could pass on
        // what "count never saved" left behind, as both expect no choice and no rows.
        tab(1).combo->setCurrentIndex(0);
        showPage();
        EXPECT_EQ(tab(1).combo->currentText(), c.comboText);
        EXPECT_EQ(nodesOf(1), c.expected);
        // The other curves are loaded all the same.
        EXPECT_EQ(nodesOf(2), (QList<QPointF>{{250, 100}, {5000, 2000}}));
    }
}

TEST_F(CurvePageLoading, UnusableDataChangesNoTab) {
    // The last value has a usable feed curve but lacks the other three. It must be refused as a
    // whole, so the feed tab may not change to three rows either.
    const QJsonValue unusable[] = {
        QJsonValue(), QJsonValue("text"), QJsonArray{1, 2},
        QJsonObject{{"laser_feed_node", 3}, {"feed_nodes_data", QJsonArray{}}}};
    for (const QJsonValue& value : unusable) {
        enterNodes(0, {{1, 10}, {2, 20}, {3, 30}});
        enterNodes(1, {{4, 40}, {5, 50}});
        setServiceData("weld_curve_config", value);
        showPage();
        EXPECT_EQ(nodesOf(0), (QList<QPointF>{{1, 10}, {2, 20}, {3, 30}}));
        EXPECT_EQ(nodesOf(1), (QList<QPointF>{{4, 40}, {5, 50}}));
    }
}

TEST_F(CurvePageLoading, NothingLoadsWhileTheLinkIsDown) {
    setServiceData("weld_curve_config", storedCurves());
    setLinkUp(false);
    showPage();
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{0, 0}, {0, 0}}));
    // The header still has its text from construction, so the IO assignment was not taken over
    // either.
    EXPECT_EQ(headerOf(tab(0)), "GO/AO/Reg");
}

// The reasons shown beside the four Save buttons (one per tab), empty where none is shown.
QStringList readStatesOf(const QWidget* page) {
    QStringList shown;
    for (const QLabel* label : page->findChildren<QLabel*>(QStringLiteral("label_readState"))) {
        // isHidden is asked rather than isVisible, because a label on a tab that is not in front
        // is invisible even when it is meant to show.
        shown.append(label->isHidden() ? QString() : label->text());
    }
    return shown;
}

QStringList fourTimes(const QString& text) {
    return QStringList{text, text, text, text};
}

const QString kNotRead = QStringLiteral("Not read from the controller: Save is off until it is.");
const QString kUncompared =
    QStringLiteral("Unsaved edits, not yet compared with the controller's values.");

TEST_F(CurvePageLoading, CurvesNeverReadAreSavedOnlyOnceTheLinkBringsThem) {
    setLinkUp(false);
    showPage();
    // The controller would accept a save, so an empty request list below can only come from the
    // page holding it back.
    answerWith(fittingController());
    EXPECT_EQ(readStatesOf(page.get()), fourTimes(kNotRead));
    for (int index = 0; index < 4; ++index) {
        EXPECT_FALSE(tab(index).save->isEnabled()) << index;
        // click() does nothing on a disabled button, so this also proves that the disabled state
        // is enough to stop a save.
        tab(index).save->click();
    }
    EXPECT_TRUE(sent().isEmpty());
    linkComesBack();
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{1, 600}, {5, 3000}}));
    EXPECT_EQ(readStatesOf(page.get()), fourTimes(QString()));
    for (int index = 0; index < 4; ++index) {
        EXPECT_TRUE(tab(index).save->isEnabled()) << index;
    }
}

// Each curve is saved by itself: saving one leaves the edits of another marked.
TEST_F(CurvePageLoading, LinkBackKeepsEditedCurvesMarkedUntilEachIsSaved) {
    // The mark is shown on all four tabs while any edited curve is unsaved, also on the two tabs
    // that were not edited. Saving the second curve therefore changes no label; saving the first,
    // the last one open, clears them all.
    showPage();
    answerWith(fittingController());
    enterNodes(0, {{1, 10}, {2, 20}});
    enterNodes(1, {{3, 30}, {4, 40}});
    linkComesBack();
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{1, 10}, {2, 20}}));
    EXPECT_EQ(readStatesOf(page.get()), fourTimes(kUncompared));
    tab(1).save->click();
    EXPECT_EQ(readStatesOf(page.get()), fourTimes(kUncompared));
    tab(0).save->click();
    EXPECT_EQ(readStatesOf(page.get()), fourTimes(QString()));
    EXPECT_EQ(nodesOf(1), (QList<QPointF>{{3, 30}, {4, 40}}));
}

struct ValidationCase {
    const char* name;
    int tab;
    QList<QPointF> nodes;
    QString warning;
};

using CurvePageValidation = CurvePageTest;

TEST_F(CurvePageValidation, RefusedTablesSendNothing) {
    const QString order = "warning:The data in line %1 must be greater than the data in row %2!";
    // Both columns must rise strictly from row to row, and rows are counted from 1. In "falling
    // command" the physical values rise throughout, but 4 in row 3 follows 5 in row 2, so the
    // warning names 3 and 2. In "first failure only" row 3 is wrong as well, yet one warning is
    // expected, for row 2.
    const ValidationCase cases[] = {
        {"equal command", 0, {{0, 0}, {0, 10}}, order.arg(2).arg(1)},
        {"equal physical", 1, {{1, 10}, {2, 20}, {3, 20}}, order.arg(3).arg(2)},
        {"falling command", 2, {{1, 10}, {5, 20}, {4, 30}, {6, 40}}, order.arg(3).arg(2)},
        {"first failure only", 0, {{1, 10}, {1, 5}, {0, 0}}, order.arg(2).arg(1)},
        {"fresh duty cycle", 3, {{0, 1}, {0, 1}}, order.arg(2).arg(1)},
    };
    showPage();
    answerWith(fittingController());
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        enterNodes(c.tab, c.nodes);
        // Compute and Save must refuse the same tables with the same words, so that a curve
        // Compute rejects cannot be stored through Save.
        for (QPushButton* button : {tab(c.tab).compute, tab(c.tab).save}) {
            clearMessages();
            button->click();
            EXPECT_EQ(messages(), QStringList{c.warning});
        }
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_FALSE(tab(c.tab).chart->hasLine());
    }
}

// Count 0 leaves the power table without rows, while count 11 fills the feed table to ten rows
// with no count chosen. The rows are checked before the choice: the power table has neither, yet
// only the message about rows is expected for it.
TEST_F(CurvePageValidation, TooFewRowsAndNoChosenCountAreRefused) {
    QJsonObject stored = storedCurves();
    stored["laser_power_node"] = 0;
    stored["power_nodes_data"] = QJsonArray{};
    stored["laser_feed_node"] = 11;
    setServiceData("weld_curve_config", stored);
    showPage();
    answerWith(fittingController());
    tab(0).save->click();
    tab(1).save->click();
    EXPECT_EQ(
        messages(),
        (QStringList{"warning:Validation failed,The table requires at least two rows of data!",
                     "warning:Validation failed,Please choose the number of nodes (2 to "
                     "10)!"}));
    EXPECT_TRUE(sent().isEmpty());
}

using CurvePageAccess = CurvePageTest;

TEST_F(CurvePageAccess, LevelTwoOrBelowDisablesThePage) {
    for (int level : {0, 1, 2}) {
        setLevel(level);
        showPage();
        EXPECT_FALSE(page->isEnabled()) << level;
    }
    // The same page is shown again, so the level has to be read at every show, and a page once
    // disabled must become usable again.
    setLevel(3);
    showPage();
    EXPECT_TRUE(page->isEnabled());
}

TEST_F(CurvePageAccess, ConfiguredTabsAreEditableWithTheSwitchOff) {
    showPage();
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const Tab widgets = tab(index);
        EXPECT_TRUE(widgets.page->isEnabled());
        EXPECT_TRUE(widgets.combo->isEnabled());
        EXPECT_TRUE(widgets.save->isEnabled());
        EXPECT_TRUE(widgets.table->cellWidget(0, 1)->isEnabled());
        EXPECT_NE(widgets.table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

// A disabled QWidget disables its children, so the tab page and the table have to stay enabled for
// the curve to remain readable. The controls and the spin boxes in the cells are therefore locked
// one by one.
TEST_F(CurvePageAccess, MainSwitchOnLeavesOnlyTablesAndChartsEnabled) {
    setMainSwitch(true);
    setServiceData("weld_curve_config", storedCurves());
    showPage();
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const Tab widgets = tab(index);
        EXPECT_TRUE(widgets.page->isEnabled());
        EXPECT_TRUE(widgets.table->isEnabled());
        EXPECT_TRUE(widgets.chart->isEnabled());
        // The casts give the braced list a single element type, without which the loop does not
        // compile.
        for (QWidget* widget :
             {static_cast<QWidget*>(widgets.combo), static_cast<QWidget*>(widgets.compute),
              static_cast<QWidget*>(widgets.cancel), static_cast<QWidget*>(widgets.save),
              widgets.table->cellWidget(0, 1), widgets.table->cellWidget(1, 2)}) {
            EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
        }
        EXPECT_EQ(widgets.table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    tab(0).save->click();
    EXPECT_TRUE(sent().isEmpty());
}

// The switch was on when the setup page went away. The curve page must neither use the destroyed
// object nor keep the last state it saw.
TEST_F(CurvePageAccess, ADestroyedSetupPageCountsAsSwitchOff) {
    setMainSwitch(true);
    settingPage.reset();
    showPage();
    EXPECT_TRUE(tab(0).save->isEnabled());
    EXPECT_TRUE(tab(0).table->cellWidget(0, 1)->isEnabled());
}

TEST_F(CurvePageAccess, TabsFollowTheIoAssignment) {
    // A tab needs a real true as its enabled value and a text as its port. The text "yes" does not
    // count as true and a null port disables the tab, but an empty port text is accepted and gives
    // an empty header.
    QJsonObject io = configuredIo();
    io["power_enabled"] = false;
    io["wire_speed_port"] = "";
    io["frequency_enabled"] = "yes";
    io["duty_cycle_port"] = QJsonValue();
    setServiceData("weld_io_config", io);
    showPage();
    EXPECT_FALSE(tab(0).page->isEnabled());
    EXPECT_EQ(headerOf(tab(0)), "Not configured");
    EXPECT_TRUE(tab(1).page->isEnabled());
    EXPECT_EQ(headerOf(tab(1)), "");
    EXPECT_FALSE(tab(2).page->isEnabled());
    EXPECT_EQ(headerOf(tab(2)), "Not configured");
    EXPECT_FALSE(tab(3).page->isEnabled());
    EXPECT_EQ(headerOf(tab(3)), "Not configured");
}

TEST_F(CurvePageAccess, WithoutIoConfigurationEveryTabIsDisabled) {
    // This first show reads a usable assignment, so there is a header text that the broken one
    // could wrongly replace.
    showPage();
    setServiceData("weld_io_config", QJsonValue("broken"));
    showPage();
    for (int index = 0; index < 4; ++index) {
        EXPECT_FALSE(tab(index).page->isEnabled()) << index;
    }
    // Headers keep what the last usable assignment gave.
    EXPECT_EQ(headerOf(tab(0)), "AO1");
}

using CurvePageLook = CurvePageTest;

TEST_F(CurvePageLook, StyleSetsThePageSheetAndLeavesTheTabsOwnEmpty) {
    // A sheet set on the tab widget itself would win over the page's sheet, so initStyle has to
    // remove it.
    page->findChild<QTabWidget*>("tabWidget")->setStyleSheet("QTabBar { color: red; }");
    page->initStyle();
    EXPECT_TRUE(page->styleSheet().contains("#224d75"));
    EXPECT_TRUE(page->styleSheet().contains(":/Lumvara/png/arrow/down_arrow_white.png"));
    EXPECT_TRUE(page->findChild<QTabWidget*>("tabWidget")->styleSheet().isEmpty());
}

TEST_F(CurvePageLook, NodeColumnIsNarrowAndTheValueColumnsStretch) {
    page->resize(850, 538);
    showPage();
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        QTableWidget* table = tab(index).table;
        QHeaderView* header = table->horizontalHeader();
        EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Stretch);
        EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Stretch);
        EXPECT_GE(table->columnWidth(0), 44);
        // The limit is a fifth of the visible width but at least 72: a viewport of 300 gives 60
        // and so allows 72, one of 400 allows 80.
        EXPECT_LE(table->columnWidth(0), std::max(table->viewport()->width() / 5, 72));
        // Without a scroll bar a column pushed past the edge could not be reached, which is why
        // the two value columns share the remaining width.
        EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

}  // namespace
}  // namespace curvetest

namespace curvetest {
namespace {

// After a save the pointer (or the finger) is still on the button: it must still read as
// enabled (white text at 4.5:1 or more).
TEST_F(CurvePageTest, SaveButtonUnderThePointerDoesNotLookDisabled) {
    page->initStyle();
    showPage();
    QPushButton* save = tab(0).save;
    ASSERT_TRUE(save->isEnabled());
    // A contrast of 4.5 means 1.05 / (L + 0.05) >= 4.5, so the background's luminance L may be
    // about 0.183 at most.
    EXPECT_GE(buttonlook::whiteTextContrast(save, buttonlook::kUnderPointer), 4.5);
    EXPECT_GE(buttonlook::whiteTextContrast(save, buttonlook::kEnabled), 4.5);
}

}  // namespace
}  // namespace curvetest
