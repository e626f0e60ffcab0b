// Scale factors from DPI and zoom, style-sheet rewriting, sizes on the test screen, combo-box
// popups and the detail-form styling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <memory>

#include "UiScale.h"
#include "UiScale_p.h"
#include "uiscale_test_support.h"

namespace {

using namespace UiScale;
using toolkit_test::parse;

// ---- Factors as numbers ----

struct DpiCase {
    // Input; the other three fields are expected results.
    double dpi;
    // The DPI divided by 96, kept within 0.75 and 3.0: 144 gives 1.5, while 400 would give 4.17
    // and is cut to 3.0.
    double screen;
    // Above 1.0 only half of the excess counts, so 2.0 becomes 1.5 and 3.0 becomes 2.0; 0.75 stays
    // as it is.
    double damped;
    // The damped scale divided by the screen scale, for instance 1.5 / 2.0 = 0.75.
    double ratio;
};

TEST(ScaleRulesTest, ScreenDampedAndContentScales) {
    const DpiCase cases[] = {
        {96, 1.0, 1.0, 1.0},          {192, 2.0, 1.5, 0.75},    {72, 0.75, 0.75, 1.0},
        {288, 3.0, 2.0, 2.0 / 3},     {400, 3.0, 2.0, 2.0 / 3}, {40, 0.75, 0.75, 1.0},
        {144, 1.5, 1.25, 1.25 / 1.5}, {0, 0.75, 0.75, 1.0},
    };
    for (const DpiCase& c : cases) {
        SCOPED_TRACE(c.dpi);
        const double s = detail::screenScaleForDpi(c.dpi);
        EXPECT_DOUBLE_EQ(s, c.screen);
        EXPECT_DOUBLE_EQ(detail::dampedScale(s), c.damped);
        EXPECT_DOUBLE_EQ(detail::contentRatioFor(s), c.ratio);
    }
    // Not a number falls back to the neutral 1.0, unlike a DPI of 0, which ends at the lower bound
    // of 0.75.
    EXPECT_DOUBLE_EQ(detail::screenScaleForDpi(std::nan("")), 1.0);
}

TEST(ScaleRulesTest, HostFontZoomOnlyFromNumbersInRange) {
    const struct {
        const char* json;
        double zoom;
    } cases[] = {
        {"1.25", 1.25}, {"3.0", 3.0},        {"0.75", 0.75},   {"3.01", 1.0},
        {"0.74", 1.0},  {"-2", 1.0},         {"\"1.5\"", 1.0}, {"true", 1.0},
        {"[1.5]", 1.0}, {"{\"a\": 2}", 1.0}, {"null", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_DOUBLE_EQ(detail::fontZoomFrom(parse(c.json)), c.zoom);
    }
    // Undefined is what Qt's JSON classes return for a missing key.
    EXPECT_DOUBLE_EQ(detail::fontZoomFrom(QJsonValue(QJsonValue::Undefined)), 1.0);
}

// Results below one, negative values and not-a-number all give 1, so a size can't vanish. A value
// too large for int stops at the largest int instead of overflowing in the conversion.
TEST(ScaleRulesTest, RoundingHalvesUpAndAtLeastOne) {
    const std::pair<double, int> cases[] = {
        {7.5, 8},
        {52.5, 53},
        {26.25, 26},
        {0.4, 1},
        {0.0, 1},
        {-35.0, 1},
        {1e300, std::numeric_limits<int>::max()},
        {std::nan(""), 1},
        {2.49, 2},
    };
    for (const auto& [value, rounded] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(detail::roundedAtLeastOne(value), rounded);
    }
}

// ---- Style sheets ----

struct SheetCase {
    const char* sheet;
    // Font sizes are multiplied by this and rounded, with 1 as the lowest result.
    double ratio;
    const char* expected;
};

// Pixel sizes change only in font-size, so border and min-height keep theirs, while point sizes
// change in other properties too: with 0.5, padding: 4pt becomes 2pt. Halves round up, as 9px *
// 0.5 = 4.5 gives 5px. PX is matched in capitals, PT is not, and a number too large for int is
// left as it stands.
TEST(StyleSheetTest, PointAndPixelFontSizesFollowTheRatio) {
    const SheetCase cases[] = {
        {"QLabel{font: 12pt;}", 0.75, "QLabel{font: 9pt;}"},
        {"QLabel{font-size: 16px;}", 0.75, "QLabel{font-size: 12px;}"},
        {"QLabel{FONT-SIZE:20PX;}", 0.75, "QLabel{FONT-SIZE:15PX;}"},
        {"QLabel{font: 12PT;}", 0.75, "QLabel{font: 12PT;}"},
        {"a{font: 1.5pt}", 0.75, "a{font: 1.4pt}"},
        {"a{font: 0pt}", 0.75, "a{font: 1pt}"},
        {"a{border: 2px solid; min-height: 30px; width: 10px}", 0.75,
         "a{border: 2px solid; min-height: 30px; width: 10px}"},
        {"a{font-size :  10px; padding: 4pt} b{font: 10pt; font-size:9px}", 0.5,
         "a{font-size :  5px; padding: 2pt} b{font: 5pt; font-size:5px}"},
        {"a{font: 11pt 'x'} b{font: 11pt}", 2.0 / 3, "a{font: 7pt 'x'} b{font: 7pt}"},
        {"a{font: 99999999999pt}", 0.75, "a{font: 99999999999pt}"},
        {"a{font: 100pt; font-size: 100px}", 0.999, "a{font: 100pt; font-size: 100px}"},
        {"", 0.5, ""},
        {"10pt12pt", 0.5, "5pt6pt"},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(detail::dampStylesheetFontSizes(c.sheet, c.ratio), QString(c.expected));
    }
}

TEST(StyleSheetTest, UnchangedOnTheTestScreenWhenTheRatioIsOne) {
    const QString sheet = "QLabel{font: 12pt; font-size: 16px;}";
    // The ratio depends on the DPI of the screen the tests run on, so either branch may be taken.
    // Within 0.001 of 1.0 the sheet must come back untouched.
    if (std::abs(contentScaleRatio(nullptr) - 1.0) < 0.001)
        EXPECT_EQ(scaleStylesheet(sheet, nullptr), sheet);
    else
        EXPECT_EQ(scaleStylesheet(sheet, nullptr),
                  detail::dampStylesheetFontSizes(sheet, contentScaleRatio(nullptr)));
    EXPECT_EQ(scaleStylesheet(QString(), nullptr), QString());
}

// ---- Sizes on the test screen ----

class ScreenTest : public ::testing::Test {
  protected:
    // Reset before and after, so that a zoom set by one test does not reach the next.
    void SetUp() override { toolkit_test::resetTree(); }
    void TearDown() override { toolkit_test::resetTree(); }

    // Expected values are worked out from the real screen's DPI, so the tests do not depend on one
    // particular display.
    static double screenScale() {
        return detail::screenScaleForDpi(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    }
    static void setZoom(const QJsonValue& zoom) { toolkit_test::setJson("tntheme.fontzoom", zoom); }
};

// With a DPI of 96, s and d are both 1.0, and a zoom of 1.5 turns 35 pixels into 52.5, rounded to
// 53. With 192, s is 2.0 and d is 1.5, so the factor is 2.25 and 35 becomes 79, while 10 points
// become 7.5, rounded to 8.
TEST_F(ScreenTest, FactorsFollowThePrimaryScreenAndTheZoom) {
    const double s = screenScale();
    const double d = detail::dampedScale(s);
    EXPECT_DOUBLE_EQ(contentScaleRatio(nullptr), d / s);
    EXPECT_DOUBLE_EQ(fontFactor(nullptr), d);
    setZoom(1.5);
    EXPECT_DOUBLE_EQ(fontFactor(nullptr), d * 1.5);
    EXPECT_DOUBLE_EQ(factor(nullptr), d * 1.5);
    EXPECT_EQ(pxFont(35, nullptr), detail::roundedAtLeastOne(35 * d * 1.5));
    EXPECT_EQ(tableRowHeight(nullptr), pxFont(35, nullptr));
    // The zoom does not enter point sizes.
    EXPECT_EQ(adjustedPointSize(10, nullptr), detail::roundedAtLeastOne(10 * d / s));
    // A zoom given as a string, and below one out of range, must bring the factor back to d rather
    // than leave the earlier 1.5 in force.
    setZoom(parse("\"2\""));
    EXPECT_DOUBLE_EQ(fontFactor(nullptr), d);
    setZoom(3.01);
    EXPECT_DOUBLE_EQ(fontFactor(nullptr), d);
    EXPECT_DOUBLE_EQ(layoutFactor(nullptr), 1.0);
}

TEST_F(ScreenTest, AWidgetOnScreenUsesItsScreen) {
    QWidget window;
    // The child is passed instead of the window, so the lookup must also work for a widget that is
    // not a window itself.
    QLabel* child = new QLabel(&window);
    window.show();
    EXPECT_DOUBLE_EQ(contentScaleRatio(child), contentScaleRatio(nullptr));
    EXPECT_EQ(pxFont(20, child), pxFont(20, nullptr));
}

// Layout sizes are not scaled: 140 stays 140, and values below one are raised to 1.
TEST_F(ScreenTest, LayoutSizesOnlyClamp) {
    const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {7, 7}, {140, 140}};
    for (const auto& [value, size] : cases) {
        EXPECT_EQ(pxLayout(value, nullptr), size);
        EXPECT_EQ(px(value, nullptr), size);
    }
    EXPECT_EQ(pxFont(0, nullptr), 1);
    EXPECT_EQ(pxFont(-3, nullptr), 1);
    // Multiplied by a factor above 1.0 this exceeds int, and the result must not turn negative.
    EXPECT_EQ(pxFont(std::numeric_limits<int>::max(), nullptr) > 0, true);
    // Point sizes of zero or less come back unchanged, unlike pixel sizes, which are raised to 1.
    EXPECT_EQ(adjustedPointSize(0, nullptr), 0);
    EXPECT_EQ(adjustedPointSize(-3, nullptr), -3);
}

TEST_F(ScreenTest, ContentFontAndRowHeights) {
    const QFont font = contentFont(nullptr, 10);
    // family() returns the name that was asked for, so this holds even where the font is not
    // installed.
    EXPECT_EQ(font.family(), "Microsoft YaHei UI");
    EXPECT_EQ(font.pointSize(), adjustedPointSize(10, nullptr));
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(font.weight(), QFont::Normal);
    const int detail = detailFormRowHeight(nullptr);
    EXPECT_GE(detail, 20);
    EXPECT_LE(detail, 26);
    // The larger of two heights counts: the text height plus 8, or 28 scaled pixels. The second
    // follows the zoom.
    EXPECT_EQ(formRowHeight(nullptr),
              std::max(QFontMetrics(contentFont(nullptr, 10)).height() + 8, pxFont(28, nullptr)));
    setZoom(3.0);
    EXPECT_GE(formRowHeight(nullptr), pxFont(28, nullptr));
    // The detail row ignores the zoom, so it stays within 20 to 26 even at 3.0.
    EXPECT_EQ(detailFormRowHeight(nullptr), detail);
}

TEST_F(ScreenTest, ComboWidthFromTheWidestItem) {
    // Without a combo box there is no text to measure, and a fixed width of 80 is returned.
    EXPECT_EQ(comboMinWidthForItems(nullptr, nullptr), 80);
    QComboBox combo;
    QFont font("Microsoft YaHei UI");
    font.setPointSize(12);
    combo.setFont(font);
    // Made from the combo's own font after setFont(), so that the test measures with the font the
    // function sees.
    const QFontMetrics metrics(combo.font());
    // An empty combo gets only the fixed 24 that is otherwise added to the widest text.
    EXPECT_EQ(comboMinWidthForItems(&combo, nullptr), 24);
    combo.addItems({"DO1", "a much longer item", ""});
    EXPECT_EQ(comboMinWidthForItems(&combo, nullptr),
              24 + metrics.horizontalAdvance("a much longer item"));
    combo.clear();
    // With no items left, the typed text of an editable combo is what gets measured.
    combo.setEditable(true);
    combo.setEditText("typed text");
    EXPECT_EQ(comboMinWidthForItems(&combo, nullptr), 24 + metrics.horizontalAdvance("typed text"));
}

// ---- Combo-box popups ----

TEST(PopupRulesTest, NeededHeightAndShrinkMargin) {
    // Twice the frame width plus the rows shown: 2 * 1 + 3 * 30 = 92. Only 3 rows count, as there
    // are fewer items than the 10 allowed.
    const int needed = detail::neededPopupHeight(1, 3, 10, 30);
    EXPECT_EQ(needed, 92);
    // A popup may exceed the needed height by up to 4 pixels before it is shrunk: 96 is left
    // alone, 97 is not.
    EXPECT_TRUE(detail::popupNeedsShrinking(97, needed));
    EXPECT_FALSE(detail::popupNeedsShrinking(96, needed));
    // Here the row limit decides: 2 * 2 + 10 * 20 = 204, although there are 50 items.
    EXPECT_EQ(detail::neededPopupHeight(2, 50, 10, 20), 204);
}

TEST(PopupTest, ConfigureSetsRowsAndScrolling) {
    // A null combo must be accepted; the call has nothing to configure.
    configureComboBoxPopup(nullptr, 5);
    // Zero or a negative number asks for the default of 10 rows.
    const std::pair<int, int> cases[] = {{0, 10}, {-1, 10}, {5, 5}, {1, 1}};
    for (const auto& [asked, rows] : cases) {
        QComboBox combo;
        configureComboBoxPopup(&combo, asked);
        EXPECT_EQ(combo.maxVisibleItems(), rows);
        auto* list = qobject_cast<QListView*>(combo.view());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->uniformItemSizes());
        EXPECT_EQ(list->spacing(), 0);
        EXPECT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
        EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    QComboBox detailCombo;
    configureDetailComboBoxPopup(&detailCombo, nullptr);
    EXPECT_EQ(detailCombo.maxVisibleItems(), 10);
    QComboBox ioCombo;
    installIoPageComboBoxPopupFilter(&ioCombo, 3);
    EXPECT_EQ(ioCombo.maxVisibleItems(), 3);
    // This call sets the number of rows but does not mark the combo as having a height fixer.
    EXPECT_FALSE(ioCombo.property("comboPopupFixerHeight").toBool());
    adjustIoPageComboBoxPopup(&ioCombo, 0);
    EXPECT_EQ(ioCombo.maxVisibleItems(), 10);
}

// A QObject subclass without its own Q_OBJECT macro reports QObject's meta-object, which is how
// the fixers are told from the view's scroll bars and other children. The result is useful only as
// a difference, since the view may have such children of its own.
int filterCount(QComboBox& combo) {
    // The fixers are the view's plain QObject children.
    int count = 0;
    for (QObject* child : combo.view()->children())
        count += child->metaObject() == &QObject::staticMetaObject;
    return count;
}

// Each mode has its own property as its mark, so a repeated call adds nothing, while the two modes
// can be installed side by side: one fixer after the first pair of calls, two after the second.
TEST(PopupTest, EachFixerModeInstalledOncePerCombo) {
    limitComboBoxPopupHeight(nullptr, 3);
    forceComboBoxPopupBelow(nullptr, 3);
    QComboBox combo;
    const int before = filterCount(combo);
    limitComboBoxPopupHeight(&combo, 3);
    limitComboBoxPopupHeight(&combo, 3);
    EXPECT_TRUE(combo.property("comboPopupFixerHeight").toBool());
    EXPECT_FALSE(combo.property("comboPopupFixerBelow").toBool());
    EXPECT_EQ(filterCount(combo), before + 1);
    forceComboBoxPopupBelow(&combo, 0);
    forceComboBoxPopupBelow(&combo, 0);
    EXPECT_TRUE(combo.property("comboPopupFixerBelow").toBool());
    EXPECT_EQ(filterCount(combo), before + 2);
}

// Shows a real popup of 30 items. The fixers adjust it in a deferred step after showPopup(), so a
// test must call settle() before it looks at the result.
class ShownPopupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(300, 600);
        combo = new QComboBox(&window);
        combo->move(20, 40);
        for (int i = 0; i < 30; ++i)
            combo->addItem(QString("R%1").arg(i));
        window.show();
    }
    // Uses combo without a check, so a test that deletes it has to put a new one in its place.
    void TearDown() override { combo->hidePopup(); }

    // An open popup is a window of its own that contains the view.
    QWidget* popup() const { return combo->view()->window(); }
    // Reads frame and row height from the live view, so the expected height follows the style and
    // font in use.
    int neededFor(int rows) const {
        return detail::neededPopupHeight(combo->view()->frameWidth(), combo->count(), rows,
                                         combo->view()->sizeHintForRow(0));
    }
    // Several rounds, because handling one event can queue further ones, such as a resize that
    // leads to a new layout.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QWidget window;
    QComboBox* combo = nullptr;
};

TEST_F(ShownPopupTest, HeightLimitedToTheRows) {
    // Higher than the limit of 4, so that the popup would be taller without the fixer and the
    // check can't pass by chance.
    combo->setMaxVisibleItems(20);
    limitComboBoxPopupHeight(combo, 4);
    combo->showPopup();
    settle();
    ASSERT_NE(popup(), &window);
    EXPECT_EQ(popup()->height(), neededFor(4));
    EXPECT_EQ(combo->view()->maximumHeight(), neededFor(4));
}

TEST_F(ShownPopupTest, BelowModePlacesThePopupUnderTheCombo) {
    combo->setMaxVisibleItems(20);
    forceComboBoxPopupBelow(combo, 5);
    // Some styles open the popup over the combo, with the current item on top of it. A row far
    // from the first would then shift the popup clearly away from the expected place.
    combo->setCurrentIndex(12);
    combo->showPopup();
    settle();
    EXPECT_EQ(popup()->height(), neededFor(5));
    EXPECT_EQ(popup()->pos(), combo->mapToGlobal(QPoint(0, combo->height())));
}

TEST_F(ShownPopupTest, ComboGoneBeforeTheDeferredRun) {
    limitComboBoxPopupHeight(combo, 4);
    combo->showPopup();
    // Deleting the combo also removes it from its parent window, so the window will not delete it
    // again.
    delete combo;  // before the zero-delay adjustment runs
    settle();
    // TearDown needs a live combo to call hidePopup() on.
    combo = new QComboBox(&window);
}

TEST_F(ShownPopupTest, ViewReplacedBeforeTheDeferredRun) {
    limitComboBoxPopupHeight(combo, 4);
    combo->showPopup();
    combo->hidePopup();
    combo->setView(new QListView);  // destroys the old view and its fixer
    settle();
    // Replacing the view leaves the items alone, as they belong to the combo's model.
    EXPECT_EQ(combo->count(), 30);
}

// ---- Widget styling ----

TEST(StylingTest, ExpandingPageAndContentFonts) {
    applyExpandingPage(nullptr);
    applyContentFonts(nullptr, 10);
    QWidget page;
    applyExpandingPage(&page);
    EXPECT_EQ(page.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(page.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    QWidget* inner = new QWidget(&page);
    auto* spin = new QSpinBox(inner);
    auto* dspin = new QDoubleSpinBox(&page);
    auto* combo = new QComboBox(inner);
    auto* edit = new QLineEdit(&page);
    // Kept for the last check: line edits are not among the widgets that get the content font.
    const QFont editFont = edit->font();
    // A point size of 0 must change nothing; the real size follows below.
    applyContentFonts(&page, 0);
    EXPECT_NE(spin->font().family(), "Microsoft YaHei UI");
    applyContentFonts(&page, 11);
    const QFont expected = contentFont(&page, 11);
    // The spin box and the combo sit one level deeper than the double spin box, so the search has
    // to go below the page's direct children.
    for (QWidget* widget : {static_cast<QWidget*>(spin), static_cast<QWidget*>(dspin),
                            static_cast<QWidget*>(combo)}) {
        EXPECT_EQ(widget->font().family(), expected.family());
        EXPECT_EQ(widget->font().pointSize(), expected.pointSize());
    }
    EXPECT_EQ(edit->font(), editFont);
}

// Builds a page with a header frame and a form frame that hold the same kinds of input, so the
// tests can show what the styling changes in one and spares in the other. Sizes and wrapping start
// with values the styling has to replace or keep, so an untouched widget can be told from a styled
// one.
class DetailPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        header = new QFrame(&page);
        header->setObjectName("frame_config_header");
        header->setMaximumHeight(50);
        headerLabel = new QLabel("header", header);
        headerLabel->setWordWrap(true);
        headerLabel->setMaximumHeight(300);
        headerSpin = new QSpinBox(header);
        headerSpin->setMinimumHeight(40);
        headerEdit = new QLineEdit(header);
        headerGroup = new QGroupBox(header);

        form = new QFrame(&page);
        form->setObjectName("frame_16");
        form->setMaximumHeight(120);
        auto* grid = new QGridLayout(form);
        // Created without a parent; adding the widgets to the grid makes them children of the
        // form.
        label = new QLabel("Power");
        label->setWordWrap(true);
        label->setMinimumSize(80, 40);
        label->setMaximumWidth(100);
        unit = new QLabel("W");
        // This property marks a unit label, which keeps its minimum width of 30 where a plain
        // label loses its 80.
        unit->setProperty("type", "unit");
        unit->setMinimumSize(30, 40);
        spin = new QSpinBox;
        spin->setMinimumHeight(40);
        combo = new QComboBox;
        combo->setMinimumHeight(40);
        edit = new QLineEdit;
        group = new QGroupBox;
        other = new QFrame;
        other->setObjectName("panel");
        other->setMaximumHeight(500);
        grid->addWidget(label, 0, 0);
        grid->addWidget(unit, 0, 1);
        grid->addWidget(spin, 1, 0);
        grid->addWidget(combo, 1, 1);
        grid->addWidget(edit, 2, 0);
        grid->addWidget(group, 2, 1);
        grid->addWidget(other, 3, 0);
        // Stays empty: it is there to show that the page's own grid gets the new spacing as well.
        pageGrid = new QGridLayout(&page);
    }

    QWidget page;
    QFrame* header = nullptr;
    QLabel* headerLabel = nullptr;
    QSpinBox* headerSpin = nullptr;
    QLineEdit* headerEdit = nullptr;
    QGroupBox* headerGroup = nullptr;
    QFrame* form = nullptr;
    QLabel* label = nullptr;
    QLabel* unit = nullptr;
    QSpinBox* spin = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* edit = nullptr;
    QGroupBox* group = nullptr;
    QFrame* other = nullptr;
    QGridLayout* pageGrid = nullptr;
};

TEST_F(DetailPageTest, FormRowsSizedHeaderLeftAlone) {
    applyWeldParamDetailPage(nullptr, nullptr);
    applyWeldParamDetailPage(&page, nullptr);
    const int row = detailFormRowHeight(nullptr);
    EXPECT_EQ(page.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    EXPECT_FALSE(label->wordWrap());
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(label->minimumSize(), QSize(0, 0));
    // 16777215 is Qt's QWIDGETSIZE_MAX, which means no limit.
    EXPECT_EQ(label->maximumWidth(), 16777215);
    EXPECT_EQ(unit->minimumHeight(), 0);
    EXPECT_EQ(unit->minimumWidth(), 30);
    // The old minimum of 40 has to go, because in Qt a minimum wins over a smaller maximum and the
    // row height would have no effect.
    EXPECT_EQ(spin->minimumHeight(), 0);
    EXPECT_EQ(spin->maximumHeight(), row);
    EXPECT_EQ(combo->minimumHeight(), 0);
    EXPECT_EQ(combo->maximumHeight(), row);
    EXPECT_EQ(edit->minimumWidth(), 140);
    EXPECT_EQ(edit->maximumHeight(), row);
    EXPECT_EQ(edit->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(edit->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

    // The header's inputs keep their own sizes.
    EXPECT_TRUE(headerLabel->wordWrap());
    EXPECT_EQ(headerSpin->minimumHeight(), 40);
    EXPECT_NE(headerEdit->minimumWidth(), 140);
    EXPECT_EQ(header->maximumHeight(), 50);
    // Group boxes, header or not.
    for (QGroupBox* box : {group, headerGroup}) {
        EXPECT_EQ(box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(box->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }
    for (QGridLayout* grid : {pageGrid, qobject_cast<QGridLayout*>(form->layout())}) {
        EXPECT_EQ(grid->verticalSpacing(), 4);
        EXPECT_EQ(grid->horizontalSpacing(), 6);
    }
}

TEST_F(DetailPageTest, FrameStepReachesEveryFrameButTheHeader) {
    applyWeldParamDetailPage(&page, nullptr);
    EXPECT_EQ(form->maximumHeight(), 16777215);
    EXPECT_EQ(form->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(form->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    // This frame is reached as well but treated differently from the form: it keeps its limit of
    // 500 and becomes Expanding in width, where the form loses its 120 and becomes Minimum.
    EXPECT_EQ(other->maximumHeight(), 500);
    EXPECT_EQ(other->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // Labels are frames too: their row height is lifted again.
    EXPECT_EQ(label->maximumHeight(), 16777215);
    EXPECT_EQ(label->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    // Inside the header only the header itself is skipped.
    EXPECT_EQ(headerLabel->maximumHeight(), 16777215);
    // Preferred is the policy a QFrame starts with, so the header was not touched.
    EXPECT_EQ(header->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

}  // namespace
