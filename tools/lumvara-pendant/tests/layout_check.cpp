/*
 * Measures the shown widgets below a root with their own fonts and style, and returns each problem
 * as a line of text; an empty list means that none was found. cutTexts() sends each widget to the
 * check for its kind and asks placementOf() whether an ancestor clips it, while
 * overlappingFields() compares the visible parts of the fields in pairs. Both go by the present
 * geometry and visibility, so the window must be shown and laid out first, and the hidden pages of
 * a stack are left out. The widgets are only read.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTableWidget>

namespace {

QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString finding(const QWidget* widget, const QString& text, const QString& what) {
    return QStringLiteral("%1 \"%2\": %3").arg(nameOf(widget), text, what);
}

QString size(int width, int height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// Widgets at different depths can only be compared in a common coordinate system.
QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A scroll area's viewport that can scroll to what it clips in that direction.
bool scrollsTo(const QWidget* ancestor, const QRect& inner, const QRect& outer) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(
        ancestor->parentWidget() ? ancestor->parentWidget() : nullptr);
    // The viewport is a direct child of its scroll area. Other children of the area, and the
    // scrolled contents themselves, do not count as something that scrolls.
    if (!area || area->viewport() != ancestor) {
        return false;
    }
    // Only a direction in which the widget sticks out needs a scroll bar: one that is too wide is
    // not excused by a vertical bar. A hidden bar, or one with nothing to scroll, does not count.
    const bool sideways = inner.left() < outer.left() || inner.right() > outer.right();
    const bool upDown = inner.top() < outer.top() || inner.bottom() > outer.bottom();
    const QScrollBar* horizontal = area->horizontalScrollBar();
    const QScrollBar* vertical = area->verticalScrollBar();
    return (!sideways || (horizontal->isVisible() && horizontal->maximum() > 0)) &&
           (!upDown || (vertical->isVisible() && vertical->maximum() > 0));
}

struct Placement {
    QRect visible;          // in global coordinates
    const QWidget* cutter;  // an ancestor that clips it and cannot scroll to it
};

// Walks up from the widget and cuts its rectangle down at each ancestor. A viewport that can
// scroll shrinks the visible part too, but is not named as the cutter.
Placement placementOf(const QWidget* widget) {
    Placement placement{globalRect(widget), nullptr};
    for (const QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        const QRect outer = globalRect(ancestor);
        const QRect clipped = placement.visible & outer;
        // Compares with what earlier ancestors have left, so the cutter is the nearest one that
        // takes something away for good. A label 200 px wide in a box of 150 within a frame of 100
        // names the box, and 100 px stay visible.
        if (clipped != placement.visible && !placement.cutter &&
            !scrollsTo(ancestor, placement.visible, outer)) {
            placement.cutter = ancestor;
        }
        placement.visible = clipped;
        // A dialog's parent lies beyond its window and does not clip it.
        if (ancestor->isWindow()) {
            break;
        }
    }
    return placement;
}

// The widgets that must be neither cut off nor overlapped. An empty label shows no text and is
// left out; a spin box's inner line edit is covered by the spin box.
bool isField(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return !label->text().isEmpty();
    }
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QLineEdit*>(widget) &&
            !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())) ||
           widget->inherits("EnableButton");
}

// Whether the glyphs of one line, centred in a room of that height as Qt draws them, stay inside
// it: a line box taller than the room is fine as long as its ink is not cut.
bool glyphsFit(const QFontMetrics& metrics, const QString& text, int roomHeight) {
    // The ink rectangle is relative to the baseline, so its top is negative. With a line height of
    // 20, an ascent of 16 and a room of 14, the baseline is at -3 + 16 = 13. Ink from -11 to 0
    // then covers 2 to 13 and fits; a descender down to 3 would reach 16 and is cut.
    const int baseline = (roomHeight - metrics.height()) / 2 + metrics.ascent();
    const QRect ink = metrics.tightBoundingRect(text);
    return baseline + ink.top() >= 0 && baseline + ink.bottom() < roomHeight;
}

void checkLabel(const QLabel* label, QStringList& found) {
    if (label->text().isEmpty()) {
        return;
    }
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics metrics(label->font());
    const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
    // The rectangle is as wide as the room, so that wrapping happens where the label wraps, and so
    // high that the height never limits the result.
    const QSize need =
        metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, label->text()).size();
    // A single line may have a box taller than the room as long as its ink fits; several lines
    // need their full height.
    const bool oneLine = need.height() <= metrics.height();
    const bool fitsHeight =
        oneLine ? glyphsFit(metrics, label->text(), room.height()) : need.height() <= room.height();
    if (need.width() > room.width() || !fitsHeight) {
        found << finding(
            label, label->text(),
            QStringLiteral("needs %1, has %2")
                .arg(size(need.width(), need.height()), size(room.width(), room.height())));
    }
}

void checkButton(const QAbstractButton* button, QStringList& found) {
    if (button->text().isEmpty()) {
        return;
    }
    const QFontMetrics metrics(button->font());
    int width = metrics.horizontalAdvance(button->text());
    if (!button->icon().isNull()) {
        // A text of 50 px beside an icon of 16 px needs 70.
        width += button->iconSize().width() + 4;
    }
    QRect room = button->rect();
    // The style knows how much of a push button its frame and padding take, so the room comes from
    // there.
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    } else if (button->width() < button->sizeHint().width()) {
        // A width of 0 makes the test below fail for any text that has a width, so a finding that
        // says "has 0x..." means a button narrower than its size hint.
        room.setWidth(0);  // a tool button's padding and icon are in its size hint alone
    }
    if (width > room.width() || !glyphsFit(metrics, button->text(), room.height())) {
        found << finding(
            button, button->text(),
            QStringLiteral("needs %1, has %2")
                .arg(size(width, metrics.height()), size(room.width(), room.height())));
    }
}

void checkCombo(const QComboBox* combo, QStringList& found) {
    const QString text = combo->currentText();
    if (text.isEmpty()) {
        return;
    }
    // Filled in by hand because QComboBox::initStyleOption() is protected. The style needs it to
    // take the arrow and the frame off the text's room.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = text;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics(combo->font());
    // Only the current entry is measured, not the others in the list.
    const int width = metrics.horizontalAdvance(text);
    if (width > field.width() || !glyphsFit(metrics, text, field.height())) {
        found << finding(
            combo, text,
            QStringLiteral("needs %1, has %2")
                .arg(size(width, metrics.height()), size(field.width(), field.height())));
    }
}

// QLineEdit keeps 2 px beside and 1 px above and below its text.
void checkSpinBox(const QAbstractSpinBox* box, QStringList& found) {
    // The inner line edit holds the text as shown, prefix and suffix included. It is the present
    // value that is measured, not the longest one the range allows.
    const QLineEdit* edit = box->findChild<QLineEdit*>();
    if (!edit || edit->text().isEmpty()) {
        return;
    }
    const QFontMetrics metrics(edit->font());
    const int width = metrics.horizontalAdvance(edit->text());
    const QSize room(edit->width() - 4, edit->height());
    if (width > room.width() || !glyphsFit(metrics, edit->text(), room.height())) {
        found << finding(
            box, edit->text(),
            QStringLiteral("needs %1, has %2")
                .arg(size(width, metrics.height()), size(room.width(), room.height())));
    }
}

// Long texts scroll in a line edit; only a line cut in height is lost.
void checkLineEdit(const QLineEdit* edit, QStringList& found) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // An empty field is tried with a capital and a descender, so that one too low for text is
    // found before anything is typed.
    const QString sample = edit->text().isEmpty() ? QStringLiteral("Ag") : edit->text();
    if (!glyphsFit(edit->fontMetrics(), sample, text.height() - 2)) {
        found << finding(edit, edit->text(),
                         QStringLiteral("a line is cut in %1 px").arg(text.height() - 2));
    }
}

// The room a tab asks for its text, as QTabBar computes it.
QSize tabNeed(const QTabBar* bar, int index) {
    QStyleOptionTab option;
    option.initFrom(bar);
    option.text = bar->tabText(index);
    option.shape = bar->shape();
    const QFontMetrics metrics = bar->fontMetrics();
    const int hSpace = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar);
    const int vSpace = bar->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, bar);
    // With Qt::TextShowMnemonic the ampersand that marks a shortcut is not counted in the width.
    const QSize contents(metrics.size(Qt::TextShowMnemonic, option.text).width() + hSpace,
                         metrics.height() + vSpace);
    // Lets the style, and with it a style sheet, add its own padding and borders.
    return bar->style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, bar);
}

void checkTabBar(const QTabBar* bar, QStringList& found) {
    for (int index = 0; index < bar->count(); ++index) {
        const QSize need = tabNeed(bar, index);
        const QRect tab = bar->tabRect(index);
        // A bar short of space can make its tabs smaller than they ask for, which is what this
        // finds.
        if (tab.width() < need.width() || tab.height() < need.height()) {
            found << finding(
                bar, bar->tabText(index),
                QStringLiteral("tab needs %1, has %2")
                    .arg(size(need.width(), need.height()), size(tab.width(), tab.height())));
        }
    }
}

// A shortened header text is acceptable only if it ends in an ellipsis and its tooltip gives
// exactly the full text.
bool elidesVisibly(const QHeaderView* header, int section) {
    const QAbstractItemModel* model = header->model();
    const QString text = model->headerData(section, header->orientation()).toString();
    return header->textElideMode() != Qt::ElideNone &&
           model->headerData(section, header->orientation(), Qt::ToolTipRole).toString() == text;
}

// The room a section's label gets (its padding and border off) against its text.
void checkHeader(const QHeaderView* header, QStringList& found) {
    if (!header->model() || header->orientation() != Qt::Horizontal) {
        return;
    }
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section)) {
            continue;
        }
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.orientation = header->orientation();
        option.text = header->model()->headerData(section, Qt::Horizontal).toString();
        // Only the section's size matters for the label's room, so the rectangle starts at 0,0
        // wherever the section lies.
        option.rect = QRect(0, 0, header->sectionSize(section), header->height());
        const QRect label =
            header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        // An eliding header keeps these margins free of text.
        const int margins =
            header->textElideMode() == Qt::ElideNone
                ? 0
                : 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        // With an eliding header, a text of 70 px and a header margin of 4, 78 px are needed: a
        // label of 75 is too narrow although the bare text would fit.
        const int need = header->fontMetrics().horizontalAdvance(option.text) + margins;
        if (need > label.width() && !elidesVisibly(header, section)) {
            found << finding(
                header, option.text,
                QStringLiteral("label needs %1 px, has %2").arg(need).arg(label.width()));
        }
    }
}

QStyleOptionViewItem itemOption(const QTableWidget* table) {
    QStyleOptionViewItem option;
    option.initFrom(table);
    // initFrom() does not set the font, and the delegate measures with it.
    option.font = table->font();
    option.fontMetrics = table->fontMetrics();
    return option;
}

void checkItems(const QTableWidget* table, QStringList& found) {
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            if (!item || item->text().isEmpty() || table->isColumnHidden(column) ||
                table->isRowHidden(row)) {
                continue;
            }
            // The delegate's size hint includes its margins around the text. Only the width is
            // compared below, not the row's height.
            const QSize need = table->itemDelegate()->sizeHint(itemOption(table),
                                                               table->model()->index(row, column));
            const QRect cell = table->visualItemRect(item);
            // The same rule as for headers: a shortened text passes if its tooltip holds all of
            // it.
            const bool elidedVisibly =
                table->textElideMode() != Qt::ElideNone && item->toolTip() == item->text();
            if (cell.width() < need.width() && !elidedVisibly) {
                found << finding(
                    table, item->text(),
                    QStringLiteral("cell needs %1 px, has %2").arg(need.width()).arg(cell.width()));
            }
        }
    }
}

// None of these classes derives from another, so the order of the tests does not matter. A widget
// of another kind is passed over.
void checkText(QWidget* widget, QStringList& found) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        checkLabel(label, found);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        checkButton(button, found);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        checkCombo(combo, found);
    } else if (auto* box = qobject_cast<QAbstractSpinBox*>(widget)) {
        checkSpinBox(box, found);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // A spin box's own line edit was measured by checkSpinBox(); that of an editable combo box
        // is checked here as well.
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) {
            checkLineEdit(edit, found);
        }
    } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        checkTabBar(bar, found);
    } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
        checkHeader(header, found);
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        checkItems(table, found);
    }
}

QList<QWidget*> shownBelow(QWidget* root) {
    QList<QWidget*> shown;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // findChildren() also returns dialogs and popups that have the root as an ancestor; they
        // are windows of their own and are left out. isVisible() is false below a hidden ancestor
        // too.
        if (widget->isVisible() && widget->window() == root->window()) {
            shown.append(widget);
        }
    }
    return shown;
}

}  // namespace

QStringList cutTexts(QWidget* root) {
    QStringList found;
    for (QWidget* widget : shownBelow(root)) {
        // The text check and the clipping check are independent, so one widget can give two
        // findings. Clipping is only looked for in fields.
        checkText(widget, found);
        if (isField(widget)) {
            const Placement placement = placementOf(widget);
            if (placement.cutter) {
                found << finding(widget, QString(),
                                 QStringLiteral("cut off by %1").arg(nameOf(placement.cutter)));
            }
        }
    }
    return found;
}

QStringList overlappingFields(QWidget* root) {
    QList<QPair<QWidget*, QRect>> fields;
    for (QWidget* widget : shownBelow(root)) {
        if (isField(widget)) {
            // Only visible parts are compared, so fields that would meet in a part scrolled out of
            // view are not reported.
            const QRect visible = placementOf(widget).visible;
            if (!visible.isEmpty()) {
                fields.append({widget, visible});
            }
        }
    }
    QStringList found;
    for (int i = 0; i < fields.size(); ++i) {
        // Starting after i takes each pair once and no field with itself.
        for (int j = i + 1; j < fields.size(); ++j) {
            QWidget* a = fields[i].first;
            QWidget* b = fields[j].first;
            // A field inside another, such as the line edit of a combo box, lies within it by
            // design.
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) {
                continue;
            }
            // Fields that only touch share no pixel: columns 0 to 99 and 100 to 199 give an empty
            // rectangle, while 0 to 99 and 90 to 189 overlap by 10.
            const QRect both = fields[i].second & fields[j].second;
            if (!both.isEmpty()) {
                found << QStringLiteral("%1 and %2 overlap by %3")
                             .arg(nameOf(a), nameOf(b), size(both.width(), both.height()));
            }
        }
    }
    return found;
}
