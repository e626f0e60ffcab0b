// The weld data page's look: sheets set by initStyle and the editor's row heights.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "UiScale.h"
#include "page/pagestyle.h"
#include "page/weldparamstyle.h"
#include "welddata_test_support.h"

namespace welddatatest {
namespace {

class WeldDataLookTest : public WeldDataPageTest {};

TEST_F(WeldDataLookTest, HeaderCombosTakeTheFormRowHeightOthersTheFontRowHeight) {
    page->initStyle();
    // Both heights are computed with the page as reference, as the expected values must follow the
    // same scale as the widgets.
    const int formHeight = UiScale::formRowHeight(page.get());
    const int fontHeight = ioPageComboRowHeight(page.get());
    auto* header = child<QComboBox>("comboBox_modetype");
    // Equal minimum and maximum mean that the layout can neither stretch nor squeeze the combo.
    EXPECT_EQ(header->minimumHeight(), formHeight);
    EXPECT_EQ(header->maximumHeight(), formHeight);
    for (const char* name : {"comboBox_work_mode", "comboBox_laser_off_mode",
                             "comboBox_wire_mode_start", "comboBox_wire_mode_end"}) {
        SCOPED_TRACE(name);
        auto* combo = child<QComboBox>(name);
        EXPECT_EQ(combo->minimumHeight(), fontHeight);
        EXPECT_EQ(combo->maximumHeight(), fontHeight);
        EXPECT_EQ(combo->maxVisibleItems(), 10);
    }
}

TEST_F(WeldDataLookTest, SheetsAreSetOnTablesPanelsAndHeader) {
    page->initStyle();
    for (const char* name : {"tableWidget", "tableWidget_2", "tableWidget_matching"}) {
        // Compared with the scaled text, since the plain sheet would match only where scaling
        // changes nothing.
        EXPECT_EQ(child<QTableWidget>(name)->styleSheet(),
                  UiScale::scaleStylesheet(weldTableStyleSheet(), page.get()))
            << name;
    }
    for (const char* name : {"frame", "frame_16", "frame_2", "frame_3", "frame_17",
                             "frame_wire_stick_row", "frame_19", "frame_20"}) {
        auto* panel = child<QFrame>(name);
        EXPECT_TRUE(panel->styleSheet().contains("background-color: #f8f9fa")) << name;
        EXPECT_EQ(panel->frameShape(), QFrame::StyledPanel) << name;
    }
    EXPECT_TRUE(child<QFrame>("frame_config_header")->styleSheet().contains("#f0f4f8"));
    EXPECT_FALSE(child<QGroupBox>("groupBox_3")->styleSheet().isEmpty());
}

TEST_F(WeldDataLookTest, CollapseFlattensOnlyVerticalSpacersAlsoNested) {
    // Owns the outer layout, and the layouts own their spacers, so nothing here is deleted by
    // hand.
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    auto* vertical = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // The control: it expands sideways only and has to keep its size.
    auto* horizontal = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* inner = new QHBoxLayout();
    auto* nested = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    outer->addItem(vertical);
    outer->addLayout(inner);
    inner->addItem(horizontal);
    // A vertical spacer inside a horizontal layout: what counts is the direction in which the
    // spacer expands, not that of the layout holding it.
    inner->addItem(nested);
    // Starting at the outer layout, the call has to descend into the inner one to reach the nested
    // spacer.
    collapseVerticalSpacers(outer);
    collapseVerticalSpacers(nullptr);
    EXPECT_EQ(vertical->sizeHint(), QSize(0, 0));
    EXPECT_EQ(nested->sizeHint(), QSize(0, 0));
    EXPECT_EQ(horizontal->sizeHint(), QSize(40, 20));
}

TEST_F(WeldDataLookTest, FixedWidthSelectorsShowTheirWholeItems) {
    page->initStyle();
    page->openConfig(0);
    // The editor is opened and shown before measuring, since the combos have their final width
    // only after the layout has run.
    show();
    for (const char* name :
         {"comboBox_laser_off_mode", "comboBox_wire_mode_start", "comboBox_wire_mode_end"}) {
        SCOPED_TRACE(name);
        auto* combo = child<QComboBox>(name);
        EXPECT_EQ(combo->width(), 88);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // Asks the style for the part of the combo left for text once the sheet's padding and the
        // drop-down are taken off; the full 88 px would be too generous a measure.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        // Covers the entries that are not selected as well, because a fixed width does not grow
        // when a longer one is chosen.
        for (int i = 0; i < combo->count(); ++i) {
            EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->itemText(i)))
                << combo->itemText(i).toStdString();
        }
    }
}

TEST_F(WeldDataLookTest, UnitsOfTheEditorPanelsAreNotCut) {
    page->initStyle();
    page->openConfig(0);
    show();
    auto* tabs = child<QTabWidget>("tabWidget_config");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // A tab widget shows only its current page, so each tab is brought to the front and the
        // pending layout events are handled before its labels are measured.
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QLabel* unit : tabs->widget(tab)->findChildren<QLabel*>()) {
            // Unit labels are recognised by their "type" property, the same one style sheets can
            // select on. Hidden ones are skipped, as the layout gives them no place.
            if (unit->property("type").toString() != QLatin1String("unit") || !unit->isVisible()) {
                continue;
            }
            SCOPED_TRACE(unit->objectName().toStdString());
            const QWidget* panel = unit->parentWidget();
            // A unit can be cut in two ways: the label is narrower than its text, or it reaches
            // past the inside of its panel. right() is the last pixel inside a rectangle on both
            // sides of the second comparison, so equal values still fit.
            EXPECT_GE(unit->width(), unit->sizeHint().width());
            EXPECT_LE(unit->geometry().right(), panel->contentsRect().right());
        }
    }
}

// The comment field's text area, what its padding and border leave of its fixed height, holds a
// whole line: descenders (g, p, y) are not cut off.
TEST_F(WeldDataLookTest, CommentFieldShowsWholeLines) {
    page->initStyle();
    auto* comment = child<QLineEdit>("lineEdit");
    // Applies the sheet now, so that its font, padding and border count in the measurements below.
    comment->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(comment);
    // The page is not shown in this test, so the field has no laid-out size. The rectangle is
    // built from its own limits instead.
    option.rect = QRect(0, 0, comment->minimumWidth(), comment->maximumHeight());
    option.lineWidth =
        comment->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, comment);
    const QRect text =
        comment->style()->subElementRect(QStyle::SE_LineEditContents, &option, comment);
    // QLineEdit keeps one pixel above and below the line inside that area.
    EXPECT_GE(text.height() - 2, comment->fontMetrics().height())
        << "field " << comment->maximumHeight() << " px";
}

TEST_F(WeldDataLookTest, EveryTabIsWideEnoughForItsText) {
    page->initStyle();
    show();
    for (const char* name : {"tabWidget", "tabWidget_config"}) {
        auto* tabs = child<QTabWidget>(name);
        const QTabBar* bar = tabs->tabBar();
        // The font of the tab rule, as the tabs are drawn with it.
        const QFont font("Microsoft YaHei UI", UiScale::adjustedPointSize(10, page.get()));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            SCOPED_TRACE(tabs->tabText(tab).toStdString());
            const int text = QFontMetrics(font).horizontalAdvance(tabs->tabText(tab));
            // Leaves 12 px on either side of the text: one that is 60 px wide needs a tab of at
            // least 84 px.
            EXPECT_GE(bar->tabRect(tab).width(), text + 2 * 12);
        }
    }
}

}  // namespace
}  // namespace welddatatest
