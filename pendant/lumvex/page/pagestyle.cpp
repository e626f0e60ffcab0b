/*
 * Assembles the style sheets of the configuration pages from shared rule fragments and applies
 * some of them to single widgets. Functions that return a string leave setting it to the caller,
 * while those that take a combo box, group box or frame measure the font, derive pixel sizes with
 * lower limits, and set a sheet passed through UiScale. Within a sheet the order of fragments
 * matters, because of two equally specific rules the later one wins.
 */
#include "page/pagestyle.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

#include "UiScale.h"

namespace {

// Must stay the family named in the sheets, since row heights are measured with it and would
// otherwise not fit the drawn text.
const char* const kYaHei = "Microsoft YaHei UI";

int yaHeiLineHeight(const QWidget* reference) {
    const QFont font(QString::fromLatin1(kYaHei), UiScale::adjustedPointSize(10, reference));
    return QFontMetrics(font).height();
}

QString scrollBarRules() {
    return QStringLiteral(
        "QScrollBar:vertical, QScrollBar:horizontal { background: #f5f5f5; border: 1px solid "
        "#c8c8c8; border-radius: 6px; margin: 0px; min-width: 30px; min-height: 8px; }\n"
        "QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #c8c8c8; "
        "border-radius: 10px; min-width: 30px; min-height: 8px; }\n"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: "
        "#b0b0b0; }\n"
        "QScrollBar::add-line, QScrollBar::sub-line { border: none; background: none; width: "
        "0px; height: 0px; }\n");
}

// Hover stays dark: a touch leaves the pointer on the button it pressed, which must not look
// disabled then.
QString buttonRules() {
    return QStringLiteral(
        "QPushButton { background: #224d75; color: #ffffff; min-width: 72px; min-height: 36px; "
        "border: none; border-radius: 6px; padding: 0px 6px; font-size: 16px; icon-size: 16px; "
        "outline: none; }\n"
        "QPushButton:focus { outline: none; }\n"
        "QPushButton:hover { background: #2d6396; }\n"
        "QPushButton:pressed { background: #D9E6F2; }\n"
        "QPushButton:disabled { background: #cccccc; color: #A3A4A4; }\n");
}

// The right padding of 32px is the 30px drop-down plus the 2px border, which keeps long text off
// the arrow. The fill radius of 8 is the outer radius of 10 less that border. combobox-popup: 0
// makes the popup a scrolling list instead of a menu-like one.
QString pageComboRules() {
    return QStringLiteral(
               "QComboBox { font: 400 9pt \"Microsoft YaHei UI\"; padding: 0px 32px 0px 6px; "
               "border: "
               "2px solid #E4E4E4; border-radius: 10px; combobox-popup: 0; background: #ffffff; "
               "color: "
               "#202020; min-height: 36px; }\n"
               "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; "
               "width: 30px; border: none; }\n"
               "QComboBox::down-arrow { image: url(:/Lumvara/png/arrow/down_arrow_white.png); "
               "padding: "
               "5px; }\n"
               "QComboBox QAbstractItemView { border: 2px solid #E4E4E4; outline: 0; "
               "selection-background-color: #007cf9; selection-color: #ffffff; }\n"
               "QComboBox QAbstractItemView::item { min-height: 36px; padding: 2px 8px; }\n") +
           comboDropDownFillRules(8);
}

// The scope is pasted in front of each selector, so a parent type needs its trailing space:
// "QFrame " gives "QFrame QSpinBox, QFrame QDoubleSpinBox", and an empty scope matches every spin
// box below the styled widget. A minHeight of 0 leaves the height rule out.
QString spinBoxRules(const QString& scope, int minHeight) {
    const QString boxes = QStringLiteral("%1QSpinBox, %1QDoubleSpinBox").arg(scope);
    const QString buttons = QStringLiteral(
                                "%1QSpinBox::up-button, %1QSpinBox::down-button, "
                                "%1QDoubleSpinBox::up-button, %1QDoubleSpinBox::down-button")
                                .arg(scope);
    const QString height =
        minHeight > 0 ? QStringLiteral(" min-height: %1px;").arg(minHeight) : QString();
    return QStringLiteral(
               "%1 { font: 400 10pt \"Microsoft YaHei UI\";%2 border: 1px solid #c8c8c8; "
               "border-radius: 4px; padding: 2px 4px; }\n"
               "%3 { width: 10px; border: none; }\n")
               .arg(boxes, height, buttons) +
           spinBoxDisabledRules(scope);
}

// Labels whose "type" property is "title" get the heavier font. Qt evaluates such a selector when
// the widget is polished, so a property set later needs a repolish to show.
QString labelRules(const QString& scope) {
    return QStringLiteral(
               "%1QLabel { border: none; font: 400 10pt \"Microsoft YaHei UI\"; }\n"
               "%1QLabel[type=\"title\"] { border: none; font: 600 10pt \"Microsoft YaHei UI\"; "
               "}\n")
        .arg(scope);
}

}  // namespace

// QLabel and QStackedWidget derive from QFrame, so the bare QFrame rule would put a border on them
// too. The rules scoped to "QFrame " are more specific and remove it again for those inside a
// frame. No scaling is applied to the returned sizes.
QString pageStyleSheet() {
    return QStringLiteral(
               "QLabel { border: none; font: 400 10pt \"Microsoft YaHei UI\"; }\n"
               "QFrame { border: 1px solid #c8c8c8; border-radius: 8px; }\n") +
           labelRules(QStringLiteral("QFrame ")) + pageComboRules() +
           spinBoxRules(QStringLiteral("QFrame "), 0) +
           QStringLiteral("QFrame QStackedWidget { border: none; }\n") + buttonRules() +
           scrollBarRules() +
           QStringLiteral(
               "QLineEdit { background: #f5f5f5; border: 1px solid #d0d0d0; border-radius: 6px; "
               "padding: 4px 6px; color: #202020; }\n"
               "QLineEdit:hover, QLineEdit:focus { border: 1px solid #0078d4; background: "
               "#ffffff; }\n");
}

// The selected rule changes colours only, so a tab keeps its size when it is chosen.
QString tabStyleSheet() {
    return QStringLiteral(
        "QTabWidget::pane { border: 1px solid #d0d0d0; border-radius: 8px; background: #ffffff; "
        "margin-top: 4px; }\n"
        "QTabBar::tab { background: #d3dce6; color: #374860; border-bottom: none; "
        "border-top-left-radius: 6px; border-top-right-radius: 6px; padding: 6px 12px; "
        "margin-right: 1px; min-width: 120px; min-height: 32px; font: 400 10pt \"Microsoft "
        "YaHei UI\"; }\n"
        "QTabBar::tab:selected { background: #224d75; color: #ffffff; }\n");
}

// A radius or drop-down width below 1 asks for the default, scaled from 10 or 30 and never under 8
// or 24. With fixedHeight the minimum and maximum are equal, so a layout cannot stretch the box;
// otherwise it may grow.
QString kiremoComboBoxStyleSheet(const QWidget* widget, int height, int radius, int dropDownWidth,
                                 bool fixedHeight) {
    if (radius < 1) {
        radius = std::max(UiScale::pxLayout(10, widget), 8);
    }
    if (dropDownWidth < 1) {
        dropDownWidth = std::max(UiScale::pxLayout(30, widget), 24);
    }
    const QString heightRule =
        fixedHeight ? QStringLiteral("min-height: %1px; max-height: %1px;").arg(height)
                    : QStringLiteral("min-height: %1px;").arg(height);
    // The arguments fill %1 to %5 in order, so a new one must keep the numbering. For radius 10
    // and drop-down 30 the right padding is 32, the arrow area 30 and the inner radius 8.
    return QStringLiteral(
               "QComboBox { background: #ffffff; color: #202020; border: 2px solid #E4E4E4; "
               "border-radius: %1px; padding: 0px %2px 0px 6px; combobox-popup: 0; font: 400 9pt "
               "\"Microsoft YaHei UI\"; %3 }\n"
               "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top "
               "right; width: %4px; border: none; }\n"
               "QComboBox::down-arrow { image: url(:/Lumvara/png/arrow/down_arrow_white.png); "
               "padding: 5px; }\n"
               "QComboBox:disabled { background: #f5f5f5; color: #A3A4A4; border: 2px solid "
               "#E4E4E4; }\n"
               "QComboBox:focus { outline: none; }\n"
               "QComboBox QAbstractItemView { background: #ffffff; border: 2px solid #E4E4E4; "
               "outline: 0; selection-background-color: #007cf9; selection-color: #ffffff; }\n"
               "QComboBox QAbstractItemView::item { min-height: %5px; padding: 2px 8px; }\n"
               "QComboBox QAbstractItemView::item:selected { background: #007cf9; color: "
               "#ffffff; }\n")
               .arg(radius)
               .arg(dropDownWidth + 2)
               .arg(heightRule)
               .arg(dropDownWidth)
               .arg(height) +
           comboDropDownFillRules(std::max(radius - 2, 0));
}

// Gives only the colour and right-hand corners; position and width come from the drop-down rule it
// is appended to. The radius is that of the inside of the border, so the fill does not stick out
// past the rounded corner.
QString comboDropDownFillRules(int innerRadius) {
    return QStringLiteral(
               "QComboBox::drop-down { background: #224d75; border-top-right-radius: %1px; "
               "border-bottom-right-radius: %1px; }\n"
               "QComboBox::drop-down:disabled { background: #c8c8c8; }\n")
        .arg(innerRadius);
}

// Sets the border colour alone, so width and style must come from another spin box rule.
QString spinBoxDisabledRules(const QString& scope) {
    return QStringLiteral(
               "%1QSpinBox:disabled, %1QDoubleSpinBox:disabled { background: #f5f5f5; color: "
               "#A3A4A4; border-color: #E4E4E4; }\n")
        .arg(scope);
}

// With a line height of 17 and a scaled gap of 2 the sum is 19, and the lower limit makes it 20.
int ioPageComboRowHeight(const QWidget* reference) {
    return std::max(yaHeiLineHeight(reference) + UiScale::pxLayout(2, reference), 20);
}

void applyIoPageComboBoxStyle(QComboBox* combo, int popupRows, int height) {
    if (!combo) {
        return;
    }
    // Only a tall row that the caller chose keeps the large corners and drop-down.
    const bool tall = height >= 32;
    // Replaced only after the tall test, so that a measured height of 32 or more on a large font
    // still gets the small corners.
    if (height < 1) {
        height = ioPageComboRowHeight(combo);
    }
    const int radius =
        tall ? std::max(UiScale::pxLayout(10, combo), 8) : std::max(UiScale::pxLayout(6, combo), 4);
    const int dropDown = tall ? std::max(UiScale::pxLayout(30, combo), 24)
                              : std::max(UiScale::pxLayout(22, combo), 18);
    combo->setStyleSheet(UiScale::scaleStylesheet(
        kiremoComboBoxStyleSheet(combo, height, radius, dropDown, true), combo));
    UiScale::configureComboBoxPopup(combo, popupRows);
}

void setGroupBoxDetailCompactStyle(QGroupBox* box) {
    if (!box) {
        return;
    }
    // Same family and size as the sheet's own font, so the distances below fit the title as drawn.
    const QFont font(QStringLiteral("Segoe UI"), UiScale::adjustedPointSize(10, box), 63);
    const int lineHeight = QFontMetrics(font).height();
    // The title sits in the top margin, and half a line of margin lets it straddle the border.
    // With a line height of 20 and unscaled gaps, the margin is 10 + 2 = 12 and the padding 20 +
    // 10 = 30, which starts the contents below the title.
    const int marginTop =
        std::max(lineHeight / 2 + UiScale::pxLayout(2, box), UiScale::pxLayout(8, box));
    const int paddingTop = lineHeight + UiScale::pxLayout(10, box);
    const QString sheet =
        QStringLiteral(
            "QGroupBox { margin-top: %1px; margin-bottom: 4px; padding-top: %2px; font: 600 10pt "
            "\"Segoe UI\"; border: 1px solid gray; border-radius: 8px; }\n"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: "
            "8px; margin-left: 0px; margin-bottom: 4px; padding: 2px 8px 3px 8px; }\n")
            .arg(marginTop)
            .arg(paddingTop);
    box->setStyleSheet(UiScale::scaleStylesheet(sheet, box));
}

void setPanelFrameStyle(QFrame* frame) {
    if (!frame) {
        return;
    }
    // Combo boxes and spin boxes in the frame get this same height, which keeps mixed rows even.
    const int rowHeight = std::max(yaHeiLineHeight(frame) + UiScale::pxLayout(4, frame), 22);
    const int radius = std::max(UiScale::pxLayout(6, frame), 4);
    const int dropDown = std::max(UiScale::pxLayout(22, frame), 18);
    // The label rules have no scope here and are only as specific as the QFrame rule, which also
    // matches labels. They must follow it, or each label in the frame would be drawn with a
    // border.
    const QString sheet =
        QStringLiteral("QFrame { border: 1px solid #c8c8c8; border-radius: 8px; }\n") +
        labelRules(QString()) + kiremoComboBoxStyleSheet(frame, rowHeight, radius, dropDown, true) +
        spinBoxRules(QString(), rowHeight);
    frame->setStyleSheet(UiScale::scaleStylesheet(sheet, frame));
}

// The tooltip carries the full text of a header cut off by the ellipsis. It is a copy taken now,
// so call this again after header texts change; columns without a header item are skipped.
void elideHeaderTexts(QTableWidget* table) {
    if (!table) {
        return;
    }
    table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem* item = table->horizontalHeaderItem(column)) {
            item->setToolTip(item->text());
        }
    }
}
