// The shared page style helpers: sizes that reach the sheets and the widgets they are set on.

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "UiScale.h"
#include "button_look.h"
#include "page/pagestyle.h"
#include "page/weldparamstyle.h"
#include "setup_test_support.h"

namespace setuptest {
namespace {

// Height of one text line in 10 pt Microsoft YaHei UI, after UiScale has adjusted the point size
// for reference. The expected row heights are computed from it instead of being written as pixels,
// so they also hold where the machine substitutes another font.
int yaHeiHeight(const QWidget* reference) {
    return QFontMetrics(QFont("Microsoft YaHei UI", UiScale::adjustedPointSize(10, reference)))
        .height();
}

class PageStyleTest : public PageTest {
  protected:
    // Gives the style helpers their scale and is the parent of the combos and frames under test.
    // Those are locals of the test bodies, so they are destroyed first and leave this parent
    // before it goes.
    QWidget page;
};

TEST_F(PageStyleTest, ComboSheetTakesDefaultCornersAndDropDown) {
    // The pixel values below hold only at scale 1; at another scale the test stops here instead of
    // failing on each of them.
    ASSERT_EQ(UiScale::pxLayout(10, &page), 10);
    // The two zeros leave corner radius and drop-down width to the defaults, here 10px and 30px.
    // The right padding is the drop-down plus 2, so 30 + 2 = 32. The final true fixes the height,
    // giving equal minimum and maximum.
    const QString fixed = kiremoComboBoxStyleSheet(&page, 30, 0, 0, true);
    EXPECT_TRUE(fixed.contains("border-radius: 10px;"));
    EXPECT_TRUE(fixed.contains("padding: 0px 32px 0px 6px;"));
    EXPECT_TRUE(fixed.contains("width: 30px;"));
    EXPECT_TRUE(fixed.contains("min-height: 30px; max-height: 30px;"));
    EXPECT_TRUE(fixed.contains("QComboBox QAbstractItemView::item { min-height: 30px;"));

    // Explicit values are kept: radius 5, and a drop-down of 20 makes a padding of 22. With false
    // the height is only a lower limit, so no max-height may appear.
    const QString free = kiremoComboBoxStyleSheet(&page, 30, 5, 20, false);
    EXPECT_TRUE(free.contains("border-radius: 5px;"));
    EXPECT_TRUE(free.contains("padding: 0px 22px 0px 6px;"));
    EXPECT_TRUE(free.contains("min-height: 30px;"));
    EXPECT_FALSE(free.contains("max-height"));
}

TEST_F(PageStyleTest, IoComboCornersFollowTheGivenHeight) {
    struct Case {
        int height;
        int expectedHeight;
        const char* radius;
        const char* padding;
    };
    // The height a combo gets when 0 is passed: the text line plus 2, but at least 20. A 17 px
    // line gives 19 and is raised to 20; a 21 px line gives 23.
    const int fromFont = std::max(yaHeiHeight(&page) + 2, 20);
    // 32 and 31 lie on either side of the step between the two looks: from 32 the corners are 10px
    // and the right padding 32px, below it 6px and 24px. The height taken from the font is
    // expected to have the smaller look.
    const Case cases[] = {
        {32, 32, "border-radius: 10px;", "padding: 0px 32px 0px 6px;"},
        {31, 31, "border-radius: 6px;", "padding: 0px 24px 0px 6px;"},
        {0, fromFont, "border-radius: 6px;", "padding: 0px 24px 0px 6px;"},
    };
    for (const Case& c : cases) {
        QComboBox combo(&page);
        applyIoPageComboBoxStyle(&combo, 10, c.height);
        const QString sheet = combo.styleSheet();
        EXPECT_TRUE(sheet.contains(c.radius)) << c.height;
        EXPECT_TRUE(sheet.contains(c.padding)) << c.height;
        EXPECT_TRUE(sheet.contains(QString("max-height: %1px;").arg(c.expectedHeight))) << c.height;
        EXPECT_EQ(combo.maxVisibleItems(), 10);
    }
    // The reported row height has to equal what a combo gets for height 0, or rows sized with it
    // would not match their combos.
    EXPECT_EQ(ioPageComboRowHeight(&page), fromFont);
    // A null combo must be accepted; returning without a crash is the whole check.
    applyIoPageComboBoxStyle(nullptr, 10, 0);
}

TEST_F(PageStyleTest, PanelFrameRowsFollowTheContentFont) {
    QFrame frame(&page);
    setPanelFrameStyle(&frame);
    const int row = std::max(yaHeiHeight(&frame) + 4, 22);
    const QString sheet = frame.styleSheet();
    EXPECT_TRUE(sheet.startsWith("QFrame { border: 1px solid #c8c8c8; border-radius: 8px; }"));
    // QLabel derives from QFrame, so the frame rule would draw its border around the title too;
    // border: none takes it away again.
    EXPECT_TRUE(sheet.contains("QLabel[type=\"title\"] { border: none; font: 600 10pt"));
    EXPECT_TRUE(sheet.contains(QString("min-height: %1px; max-height: %1px;").arg(row)));
    EXPECT_TRUE(sheet.contains("border-radius: 6px;"));
    EXPECT_TRUE(sheet.contains("width: 22px;"));
    EXPECT_TRUE(sheet.contains(QString("QSpinBox, QDoubleSpinBox { font: 400 10pt \"Microsoft "
                                       "YaHei UI\"; min-height: %1px;")
                                   .arg(row)));
    setPanelFrameStyle(nullptr);
}

TEST_F(PageStyleTest, GroupBoxMarginsFollowTheTitleFont) {
    QGroupBox box(&page);
    setGroupBoxDetailCompactStyle(&box);
    const int h =
        QFontMetrics(QFont("Segoe UI", UiScale::adjustedPointSize(10, &box), 63)).height();
    const QString sheet = box.styleSheet();
    // The division is by integers: a title 17 px high gives 17 / 2 + 2 = 10 for the margin and 17
    // + 10 = 27 for the padding. The floor of 8 matters only for very small fonts.
    EXPECT_TRUE(sheet.contains(QString("margin-top: %1px;").arg(std::max(h / 2 + 2, 8))));
    EXPECT_TRUE(sheet.contains(QString("padding-top: %1px;").arg(h + 10)));
    EXPECT_TRUE(sheet.contains("font: 600 10pt \"Segoe UI\""));
    setGroupBoxDetailCompactStyle(nullptr);
}

// After a save the pointer (or the finger) is still on the button: enabled, it must still read
// as enabled (white text at 4.5:1 or more), and unlike a disabled one.
TEST_F(PageStyleTest, EnabledButtonsUnderThePointerDoNotLookDisabled) {
    const struct {
        const char* sheet;
        QString text;
    } sheets[] = {{"page sheet", pageStyleSheet()},
                  {"weld data table sheet", weldTableStyleSheet()}};
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.sheet);
        QWidget holder;
        // Set on the parent, so the button gets its look by inheritance, as it does on a page.
        holder.setStyleSheet(s.text);
        auto* button = new QPushButton(QStringLiteral("Save"), &holder);
        button->resize(100, 40);
        holder.show();
        EXPECT_GE(buttonlook::whiteTextContrast(button, buttonlook::kUnderPointer), 4.5);
        EXPECT_GE(buttonlook::whiteTextContrast(button, buttonlook::kEnabled), 4.5);
        // State_Raised without State_Enabled makes the style draw the disabled look while the
        // button itself stays enabled. White on #cccccc, the page sheet's disabled background,
        // comes to about 1.6:1, well under the limit of 3.
        EXPECT_LT(buttonlook::whiteTextContrast(button, QStyle::State_Raised), 3.0);
    }
}

TEST_F(PageStyleTest, PageAndTabSheetsParse) {
    // Qt drops a sheet it cannot parse with a warning; none must come from these.
    clearLogs();
    page.setStyleSheet(pageStyleSheet());
    QWidget tabs;
    tabs.setStyleSheet(tabStyleSheet());
    // Polishing applies the sheets at once; otherwise that would wait until the widgets are shown,
    // and a warning would come too late for the check.
    page.ensurePolished();
    tabs.ensurePolished();
    EXPECT_TRUE(logLines("Could not parse").isEmpty());
    EXPECT_TRUE(pageStyleSheet().contains("QPushButton:disabled { background: #cccccc;"));
    EXPECT_TRUE(tabStyleSheet().contains("QTabBar::tab:selected { background: #224d75;"));
}

}  // namespace
}  // namespace setuptest
