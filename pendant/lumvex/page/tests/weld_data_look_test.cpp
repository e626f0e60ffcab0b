// The weld data page's look: sheets set by initStyle and the editor's row heights.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpacerItem>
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
    const int formHeight = UiScale::formRowHeight(page.get());
    const int fontHeight = ioPageComboRowHeight(page.get());
    auto* header = child<QComboBox>("comboBox_modetype");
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
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    auto* vertical = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    auto* horizontal = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* inner = new QHBoxLayout();
    auto* nested = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    outer->addItem(vertical);
    outer->addLayout(inner);
    inner->addItem(horizontal);
    inner->addItem(nested);
    collapseVerticalSpacers(outer);
    collapseVerticalSpacers(nullptr);
    EXPECT_EQ(vertical->sizeHint(), QSize(0, 0));
    EXPECT_EQ(nested->sizeHint(), QSize(0, 0));
    EXPECT_EQ(horizontal->sizeHint(), QSize(40, 20));
}

}  // namespace
}  // namespace welddatatest
