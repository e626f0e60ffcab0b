/*
 * Adapts fonts, row heights and combo box popups to the screen's DPI and the host's font zoom. The
 * detail functions hold the arithmetic, and dpiScale and hostFontZoom feed them. Two factors
 * result: contentScaleRatio shrinks point sizes and stylesheet fonts, while fontFactor enlarges
 * pixel sizes that must follow the text; layout lengths are not scaled. Popup functions configure
 * a combo's view or add an event filter that corrects the popup when it is shown.
 */
#include "UiScale.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>

#include "UiScale_p.h"
#include "venkit/interfacemanager.h"

namespace UiScale {

namespace detail {

// 96 DPI counts as scale 1, so 144 gives 1.5; results are held between 0.75 and 3. NaN needs its
// own test because the std::max and std::min calls below would let it through.
double screenScaleForDpi(double logicalDpi) {
    const double scale = logicalDpi / 96.0;
    if (std::isnan(scale))
        return 1.0;
    return std::min(std::max(scale, 0.75), 3.0);
}

// Keeps half of the growth above 1: 1.5 becomes 1.25 and 3 becomes 2. Scales up to 1 pass
// unchanged.
double dampedScale(double screenScale) {
    return screenScale <= 1.0 ? screenScale : 1.0 + (screenScale - 1.0) * 0.5;
}

// The factor for point sizes, which already grow with the DPI. At scale 1.5 it is 1.25 / 1.5,
// about 0.833, so text ends up 1.25 times larger instead of 1.5 times. The scale must not be 0;
// screenScaleForDpi returns at least 0.75.
double contentRatioFor(double screenScale) {
    return dampedScale(screenScale) / screenScale;
}

// A zoom outside 0.75 to 3 is discarded, not clamped: 5 gives 1, as does a missing or non-numeric
// value.
double fontZoomFrom(const QJsonValue& value) {
    const double zoom = value.toDouble(1.0);
    return zoom >= 0.75 && zoom <= 3.0 ? zoom : 1.0;
}

int roundedAtLeastOne(double value) {
    // The negated comparison also catches NaN, which becomes 1. The cap below keeps qRound within
    // the range of int.
    if (!(value >= 1.0))
        return 1;
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return qRound(value);
}

namespace {

// Multiplies the digits of group 1 of every match; a run too long for an int is kept.
QString scaleMatches(QString sheet, const QRegularExpression& pattern, double ratio) {
    // Search position, moved behind each number once it is handled, so a replaced number is not
    // matched again even when its length changes. At ratio 0.75, 12pt becomes 9pt and the search
    // resumes at the letters pt.
    int from = 0;
    for (QRegularExpressionMatch match = pattern.match(sheet, from); match.hasMatch();
         match = pattern.match(sheet, from)) {
        bool ok = false;
        const int size = match.captured(1).toInt(&ok);
        if (!ok) {
            from = match.capturedEnd(1);
            continue;
        }
        const QString scaled = QString::number(roundedAtLeastOne(size * ratio));
        sheet.replace(match.capturedStart(1), match.capturedLength(1), scaled);
        from = match.capturedStart(1) + scaled.size();
    }
    return sheet;
}

}  // namespace

// Scales numbers before pt wherever they stand, but px only in a font-size declaration, so borders
// and paddings in px keep their size. The passes handle different units, so no number is scaled
// twice. At 0.75, "font-size: 20px" becomes "font-size: 15px".
QString dampStylesheetFontSizes(const QString& styleSheet, double ratio) {
    static const QRegularExpression ptRe(QStringLiteral("(\\d+)pt"));
    static const QRegularExpression fontSizePxRe(QStringLiteral("font-size\\s*:\\s*(\\d+)px"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return scaleMatches(scaleMatches(styleSheet, ptRe, ratio), fontSizePxRe, ratio);
}

int neededPopupHeight(int frameWidth, int items, int maxRows, int rowHeight) {
    return 2 * frameWidth + std::min(items, maxRows) * rowHeight;
}

// Tolerates up to 4 surplus pixels. With a frame of 1 and 10 rows of 30 pixels the need is 302: a
// popup of 306 stays, one of 307 is shrunk.
bool popupNeedsShrinking(int popupHeight, int neededHeight) {
    return popupHeight - 1 >= neededHeight + 4;
}

}  // namespace detail

namespace {

const QString kContentFamily = QStringLiteral("Microsoft YaHei UI");
// Each mode has its own flag on the combo box, so each is installed once and both can be active on
// the same combo box.
const char* const kBelowProperty = "comboPopupFixerBelow";
const char* const kHeightProperty = "comboPopupFixerHeight";
constexpr int kDefaultVisibleRows = 10;
constexpr int kUnlimitedHeight = 16777215;

int visibleRows(int maxVisible) {
    return maxVisible < 1 ? kDefaultVisibleRows : maxVisible;
}

// Climbs to the nearest widget with a native window, so the screen showing the reference decides.
// A null reference, or one without such a window yet, falls back to the primary screen; without
// any screen the scale is 1.
double dpiScale(const QWidget* reference) {
    for (const QWidget* widget = reference; widget; widget = widget->parentWidget()) {
        const QWindow* window = widget->windowHandle();
        if (window && window->screen())
            return detail::screenScaleForDpi(window->screen()->logicalDotsPerInchX());
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? detail::screenScaleForDpi(primary->logicalDotsPerInchX()) : 1.0;
}

double hostFontZoom() {
    return detail::fontZoomFrom(
        venkit::venKitInterface().getNodeData(QStringLiteral("tntheme.fontzoom")));
}

// Shrinks the popup to its rows and, in below mode, puts it under the combo box.
void adjustPopup(const QPointer<QComboBox>& combo, int maxVisibleRows, bool below) {
    if (!combo || !combo->view() || combo->count() < 1)
        return;
    QAbstractItemView* view = combo->view();
    // The first row stands for all rows. Without a usable hint the height is estimated from the
    // combo box's font, with at least 20 pixels.
    int rowHeight = view->sizeHintForRow(0);
    if (rowHeight < 1)
        rowHeight = std::max(QFontMetrics(combo->font()).height() + 8, 20);
    QWidget* popup = view->window();
    // A view lying in the combo box's own window has no popup of its own; going on would resize
    // that whole window.
    if (popup == combo->window() || !(popup->windowFlags() & Qt::Popup))
        return;
    const int needed =
        detail::neededPopupHeight(view->frameWidth(), combo->count(), maxVisibleRows, rowHeight);
    if (detail::popupNeedsShrinking(popup->height(), needed)) {
        view->setMinimumHeight(0);
        view->setMaximumHeight(needed);
        popup->setFixedHeight(needed);
    }
    if (below)
        popup->move(combo->mapToGlobal(QPoint(0, combo->height())));
}

// Event filter on a combo's popup view, owned by the view.
class ComboPopupFixer : public QObject {
  public:
    ComboPopupFixer(QComboBox* combo, int maxVisibleRows, bool below, QObject* parent)
        : QObject(parent), combo(combo), maxVisibleRows(maxVisibleRows), below(below) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && combo) {
            adjustPopup(combo, maxVisibleRows, below);
            // Once more after the combo box has placed its popup. The values are copied, so
            // a view replaced in between cannot leave the call with a dangling fixer.
            QTimer::singleShot(0, combo.data(),
                               [combo = combo, rows = maxVisibleRows, below = below] {
                                   adjustPopup(combo, rows, below);
                               });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPointer<QComboBox> combo;
    int maxVisibleRows;
    bool below;
};

// The flag makes a second call in the same mode do nothing, so the maxVisible of the first call
// stays in force.
void installComboPopupFixer(QComboBox* combo, int maxVisible, bool below) {
    const char* property = below ? kBelowProperty : kHeightProperty;
    if (!combo || combo->property(property).toBool() || !combo->view())
        return;
    QAbstractItemView* view = combo->view();
    view->installEventFilter(new ComboPopupFixer(combo, visibleRows(maxVisible), below, view));
    combo->setProperty(property, true);
}

bool isConfigHeaderDescendant(const QWidget* widget) {
    for (const QWidget* it = widget; it; it = it->parentWidget()) {
        if (it->objectName() == QLatin1String("frame_config_header"))
            return true;
    }
    return false;
}

// Object names that get a Minimum horizontal policy in fitDetailFrames. The match is exact, so a
// renamed frame would get the Expanding policy instead.
const QSet<QString>& detailFormFrames() {
    static const QSet<QString> kDetailFormFrames = {"frame",    "frame_16", "frame_2", "frame_3",
                                                    "frame_17", "frame_19", "frame_20"};
    return kDetailFormFrames;
}

// Every descendant of type T of page outside the header.
template <typename T>
QList<T*> formWidgets(QWidget* page) {
    QList<T*> widgets;
    for (T* widget : page->findChildren<T*>()) {
        if (!isConfigHeaderDescendant(widget))
            widgets.append(widget);
    }
    return widgets;
}

void fitDetailLabels(QWidget* page, int rowHeight) {
    for (QLabel* label : formWidgets<QLabel>(page)) {
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Unit labels keep their width limits; the others may shrink to nothing and grow without a
        // width limit.
        if (label->property("type").toString() == QLatin1String("unit")) {
            label->setMinimumHeight(0);
        } else {
            label->setMinimumSize(0, 0);
            label->setMaximumWidth(kUnlimitedHeight);
        }
        label->setMaximumHeight(rowHeight);
    }
}

void fitDetailInputs(QWidget* page, int rowHeight, int editWidth) {
    for (QSpinBox* spin : formWidgets<QSpinBox>(page)) {
        spin->setMinimumHeight(0);
        spin->setMaximumHeight(rowHeight);
    }
    for (QComboBox* combo : formWidgets<QComboBox>(page)) {
        combo->setMinimumHeight(0);
        combo->setMaximumHeight(rowHeight);
    }
    for (QLineEdit* edit : formWidgets<QLineEdit>(page)) {
        edit->setMinimumWidth(editWidth);
        edit->setMinimumHeight(0);
        edit->setMaximumHeight(rowHeight);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
}

void fitDetailFrames(QWidget* page) {
    for (QGroupBox* group : page->findChildren<QGroupBox*>())
        group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    for (QFrame* frame : page->findChildren<QFrame*>()) {
        if (frame->objectName() == QLatin1String("frame_config_header"))
            continue;
        // A maximum from 1 to 399 is lifted so that the frame can grow with its content. A maximum
        // of 0 is left alone, so a frame collapsed that way stays collapsed.
        if (frame->maximumHeight() >= 1 && frame->maximumHeight() < 400)
            frame->setMaximumHeight(kUnlimitedHeight);
        if (detailFormFrames().contains(frame->objectName()))
            frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        else
            frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
}

}  // namespace

double contentScaleRatio(const QWidget* reference) {
    return detail::contentRatioFor(dpiScale(reference));
}

// At 144 DPI with a zoom of 1.2 this gives 1.25 * 1.2 = 1.5. The zoom is read on each call, so
// sizes computed earlier do not follow a later change.
double fontFactor(const QWidget* reference) {
    return detail::dampedScale(dpiScale(reference)) * hostFontZoom();
}

double factor(const QWidget* reference) {
    return fontFactor(reference);
}

double layoutFactor(const QWidget*) {
    return 1.0;
}

// Does not scale; it only raises values below 1 to 1, so a length of 0 comes out as 1.
int pxLayout(int value, const QWidget*) {
    return value > 0 ? value : 1;
}

int px(int value, const QWidget* reference) {
    return pxLayout(value, reference);
}

int pxFont(int value, const QWidget* reference) {
    return detail::roundedAtLeastOne(value * fontFactor(reference));
}

// Sizes below 1 are returned unchanged, so Qt's -1 for an unset point size survives. At 144 DPI,
// 10 becomes 8.33 and rounds to 8. The host's font zoom is not applied.
int adjustedPointSize(int pointSize, const QWidget* reference) {
    if (pointSize < 1)
        return pointSize;
    return detail::roundedAtLeastOne(pointSize * contentScaleRatio(reference));
}

QFont contentFont(const QWidget* reference, int pointSize) {
    QFont font(kContentFamily);
    font.setPointSize(adjustedPointSize(pointSize, reference));
    return font;
}

// Expects an unscaled sheet, because feeding a result back in shrinks it again: at 144 DPI 12pt
// becomes 10pt, then 8pt. Up to 96 DPI the ratio is 1 and the sheet is returned untouched.
QString scaleStylesheet(const QString& styleSheet, const QWidget* reference) {
    if (styleSheet.isEmpty())
        return styleSheet;
    const double ratio = contentScaleRatio(reference);
    if (std::abs(ratio - 1.0) < 0.001)
        return styleSheet;
    return detail::dampStylesheetFontSizes(styleSheet, ratio);
}

int tableRowHeight(const QWidget* reference) {
    return pxFont(35, reference);
}

// The larger of the text height plus 8 and the scaled 28 wins; at 144 DPI and zoom 1 the latter is
// 35.
int formRowHeight(const QWidget* reference) {
    const int textRow = QFontMetrics(contentFont(reference, 10)).height() + pxLayout(8, reference);
    return std::max(textRow, pxFont(28, reference));
}

// The result stays between 20 and 26: a text height of 17 gives 20, one of 30 gives 26.
int detailFormRowHeight(const QWidget* reference) {
    const int textRow = QFontMetrics(contentFont(reference, 9)).height() + 2;
    return std::min(std::max(textRow, 20), pxLayout(26, reference));
}

int comboMinWidthForItems(const QComboBox* combo, const QWidget* reference) {
    if (!combo)
        return pxLayout(80, reference);
    QFont font = combo->font();
    if (font.pointSize() < 1 && font.pixelSize() < 1)
        font = contentFont(reference, 10);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // Covers an empty list and items without text, where the current text is the only thing left
    // to measure.
    if (widest == 0)
        widest = metrics.horizontalAdvance(combo->currentText());
    // The fixed part comes to 14 + 2 + 8 = 24 pixels, so a widest text of 60 gives 84.
    return std::max(px(14, reference), 12) + 2 + pxLayout(8, reference) + widest;
}

void configureComboBoxPopup(QComboBox* combo, int maxVisible) {
    if (!combo)
        return;
    combo->setMaxVisibleItems(visibleRows(maxVisible));
    QAbstractItemView* view = combo->view();
    if (!view)
        return;
    if (auto* list = qobject_cast<QListView*>(view)) {
        list->setUniformItemSizes(true);
        list->setSpacing(0);
    }
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void configureDetailComboBoxPopup(QComboBox* combo, const QWidget*) {
    configureComboBoxPopup(combo, kDefaultVisibleRows);
}

void adjustIoPageComboBoxPopup(QComboBox* combo, int maxVisible) {
    configureComboBoxPopup(combo, maxVisible);
}

// Sets the row count and view options only; no event filter is added here. The filters come from
// limitComboBoxPopupHeight and forceComboBoxPopupBelow.
void installIoPageComboBoxPopupFilter(QComboBox* combo, int maxVisible) {
    configureComboBoxPopup(combo, maxVisible);
}

// Acts each time the popup is shown and leaves the combo box's own maxVisibleItems as it is;
// configureComboBoxPopup sets that.
void limitComboBoxPopupHeight(QComboBox* combo, int maxVisible) {
    installComboPopupFixer(combo, maxVisible, false);
}

void forceComboBoxPopupBelow(QComboBox* combo, int maxVisible) {
    installComboPopupFixer(combo, maxVisible, true);
}

void applyExpandingPage(QWidget* page) {
    if (page)
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// One font, sized for the screen of root, goes to the spin boxes and combo boxes below root.
// Labels and root itself are not set here, and a size of 0 or less changes nothing.
void applyContentFonts(QWidget* root, int pointSize) {
    if (!root || pointSize <= 0)
        return;
    const QFont font = contentFont(root, pointSize);
    for (QSpinBox* spin : root->findChildren<QSpinBox*>())
        spin->setFont(font);
    for (QDoubleSpinBox* spin : root->findChildren<QDoubleSpinBox*>())
        spin->setFont(font);
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        combo->setFont(font);
}

// The reference supplies the DPI for the row height, while the spacings and the edit width of 140
// are fixed pixels. Grid layouts are searched at any depth, so nested grids get the same spacing.
void applyWeldParamDetailPage(QWidget* page, const QWidget* reference) {
    if (!page)
        return;
    applyExpandingPage(page);
    const int rowHeight = detailFormRowHeight(reference);
    fitDetailLabels(page, rowHeight);
    fitDetailInputs(page, rowHeight, pxLayout(140, reference));
    fitDetailFrames(page);
    for (QGridLayout* grid : page->findChildren<QGridLayout*>()) {
        grid->setVerticalSpacing(pxLayout(4, reference));
        grid->setHorizontalSpacing(pxLayout(6, reference));
    }
}

}  // namespace UiScale
