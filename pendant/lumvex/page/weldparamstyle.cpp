/*
 * Builds the style sheets of the weld data page and arranges its detail editor. initStyle dresses
 * the whole page and calls applyDetailConfigPageScale, which runs the editor's layout, style and
 * font steps in a fixed order. Later steps build on or overwrite what earlier ones left, such as
 * collapsed spacers, fonts and minimum widths, so moving a step can change the result. Most sizes
 * are scaled through UiScale with a widget as reference. The free functions hold no state; what
 * they set lives in the widgets and layouts of the form.
 */
#include "page/weldparamstyle.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>

#include "UiScale.h"
#include "enablebutton.h"
#include "page/pagestyle.h"
#include "page/ui_weldparameterpage.h"
#include "page/weldparameterpage.h"

namespace {

// isAncestorOf does not count a widget as its own ancestor, hence the separate comparison. The
// header must not be null.
bool insideHeader(const QWidget* widget, const QFrame* header) {
    return widget == header || header->isAncestorOf(widget);
}

// The one list of frames that take the panel sheet, used by both initStyle and
// applyDetailConfigPageScale. The header frame stays out because it has a sheet of its own.
QList<QFrame*> editorPanels(Ui::WeldParameterPage* ui) {
    return {ui->frame,    ui->frame_16, ui->frame_2,
            ui->frame_3,  ui->frame_17, ui->frame_wire_stick_row,
            ui->frame_19, ui->frame_20};
}

// Every spacer of layout gets the stretch 1; other items keep theirs.
void stretchSpacers(QBoxLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i)->spacerItem()) {
            layout->setStretch(i, 1);
        }
    }
}

// Gives the last spacer of a column its expanding height back after collapseVerticalSpacers has
// flattened it, so that free height gathers below the fields. Searching from the end leaves
// earlier spacers collapsed; a column without a spacer stays as it is.
void restoreClosingSpacer(QBoxLayout* column) {
    for (int i = column->count() - 1; i >= 0; --i) {
        if (QSpacerItem* spacer = column->itemAt(i)->spacerItem()) {
            spacer->changeSize(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
            // Changing a spacer's size does not tell the layout about it; without this it could go
            // on using its cached sizes.
            column->invalidate();
            return;
        }
    }
}

// True for a selector of fixed width whose widest item would be cut beside the usual drop-down.
bool needsCompactDropDown(const QComboBox* combo, int usualDropDown) {
    // Only equal limits mean a fixed width. Other selectors can grow to fit their items and keep
    // the usual drop-down.
    if (combo->minimumWidth() != combo->maximumWidth()) {
        return false;
    }
    // The combo box sheet's font, or the content font that the page sets afterwards.
    const QFontMetrics sheetFont(
        QFont(QStringLiteral("Microsoft YaHei UI"), UiScale::adjustedPointSize(9, combo)));
    // Both fonts are measured and the wider result counts, so the answer holds whichever of them
    // is drawn in the end.
    const QFontMetrics contentFont(UiScale::contentFont(combo, 10));
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        widest = std::max(
            {widest, sheetFont.horizontalAdvance(text), contentFont.horizontalAdvance(text)});
    }
    // The text field is what the borders (2 + 2), the paddings (6 left, drop-down + 2 right)
    // and the drop-down itself leave.
    return widest + 4 + 6 + usualDropDown + 2 + usualDropDown > combo->maximumWidth();
}

// The detail editor's combo box sheet. A selector whose items would be cut at its fixed width
// keeps the width and takes a narrow drop-down, without the right padding that reserves the
// drop-down's room a second time.
QString detailComboSheet(const QComboBox* combo, int rowHeight) {
    // The lower bounds here and below keep the corners and the drop-down usable when a small scale
    // would shrink them further.
    const int radius = std::max(UiScale::pxLayout(6, combo), 4);
    const int usual = std::max(UiScale::pxLayout(22, combo), 18);
    if (!needsCompactDropDown(combo, usual)) {
        return kiremoComboBoxStyleSheet(combo, rowHeight, radius, usual, true);
    }
    // The padding rule has to come last, because of two equally specific rules in a style sheet
    // the later one wins.
    return kiremoComboBoxStyleSheet(combo, rowHeight, radius,
                                    std::max(UiScale::pxLayout(12, combo), 12), true) +
           QStringLiteral("QComboBox { padding-right: 2px; }\n");
}

// A unit label never narrower than its text: the widths the form gives suit the pendant's font,
// and another font would cut "mm/s". The field labels beside them wrap instead.
void widenCutUnitLabels(QWidget* page) {
    for (QLabel* unit : page->findChildren<QLabel*>()) {
        // A label without the property gives an empty string and is passed over.
        if (unit->property("type").toString() != QLatin1String("unit")) {
            continue;
        }
        // Polishing applies the style sheet's font first; otherwise the size hint could be
        // measured with the wrong one.
        unit->ensurePolished();
        const int text = unit->sizeHint().width();
        // Both limits are only ever raised. A label fixed at 30 whose text needs 36 becomes fixed
        // at 36, and one that needs 24 stays at 30. Raising the minimum alone would leave it above
        // the maximum.
        unit->setMinimumWidth(std::max(unit->minimumWidth(), text));
        unit->setMaximumWidth(std::max(unit->maximumWidth(), text));
    }
}

// A panel's minimum width from the form stands in for what its fields need; where a font needs
// more, that minimum would squeeze the fields onto each other. Only shown (polished) panels:
// asking an unpolished field for its size polishes it, undoing the heights set before.
void keepPanelsAtTheirContentsWidth(QWidget* page) {
    // Labels are frames too, but they have no layout and drop out at the first test. A panel with
    // no minimum width of its own is left to its layout. While the page is hidden nothing changes,
    // so the widening needs a call made once the panels are visible.
    for (QFrame* panel : page->findChildren<QFrame*>()) {
        if (panel->layout() && panel->minimumWidth() > 0 && panel->isVisible()) {
            panel->setMinimumWidth(
                std::max(panel->minimumWidth(), panel->layout()->totalMinimumSize().width()));
        }
    }
}

void setFixedRowHeight(QWidget* widget, int height) {
    widget->setMinimumHeight(height);
    widget->setMaximumHeight(height);
}

}  // namespace

// The sizes are unscaled; initStyle scales the text before setting it. Because the sheet is set on
// a table, its button and spin box rules reach only widgets inside that table.
QString weldTableStyleSheet() {
    return QStringLiteral(
               "QPushButton { background-color: #224d75; color: #ffffff; border: none; "
               "border-radius: 6px; padding: 6px 12px; font-size: 16px; }"
               "QPushButton:hover { background-color: #2d6396; }"
               "QPushButton:pressed { background-color: #C9DDF7; }"
               "QPushButton:disabled { background-color: #C9DDF7; color: #ffffff; }"
               "QHeaderView::section { background-color: #224d75; color: #ffffff; border: none; "
               "padding: 4px 8px; font: 400 10pt \"Segoe UI\"; }"
               "QTableWidget { gridline-color: #d0d0d0; border: 1px solid #d0d0d0; border-radius: "
               "8px; "
               "background-color: #ffffff; font: 10pt \"Segoe UI\"; }"
               "QTableWidget QSpinBox { font: 400 10pt \"Segoe UI\"; border: 1px solid #c8c8c8; "
               "border-radius: 2px; padding: 2px 2px; }"
               "QTableWidget::item { padding: 2px 2px; border: none; }"
               "QTableWidget::item:selected { background-color: #0078D4; color: white; }"
               "QScrollBar:vertical, QScrollBar:horizontal { background: #f5f5f5; "
               "border: 1px solid #c8c8c8; border-radius: 6px; margin: 0px; min-width: 30px; "
               "min-height: 8px; }"
               "QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #c8c8c8; "
               "border-radius: 10px; min-width: 30px; min-height: 8px; }"
               "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { "
               "background: #b0b0b0; }"
               "QScrollBar::add-line, QScrollBar::sub-line { border: none; background: none; "
               "width: 0px; height: 0px; }"
               "QSpinBox, QDoubleSpinBox { border: 1px solid #c8c8c8; border-radius: 2px; "
               "padding: 2px 2px; }") +
           spinBoxDisabledRules(QString());
}

// The arguments fill the markers in order: %1 the common font size, %2 the size of label_ID, %3
// the side padding and %4 the minimum width of the line edit. The plain QLabel rule may stand
// after the title and label_ID rules because a property or object name makes a selector more
// specific, whatever the order.
QString detailHeaderStyleSheet(const QWidget* reference) {
    const int s1 = UiScale::adjustedPointSize(11, reference);
    const int s2 = UiScale::adjustedPointSize(13, reference);
    const int hh = UiScale::pxLayout(10, reference);
    const int w = UiScale::pxLayout(180, reference);
    return QStringLiteral(
               "QFrame#frame_config_header { background-color: #f0f4f8; border: 1px solid "
               "#c5d0dc; border-radius: 8px; }"
               "QLabel[type=\"title\"] { border: none; font: 600 %1pt \"Microsoft YaHei UI\"; "
               "color: #333333; }"
               "QLabel#label_ID { border: none; font: 700 %2pt \"Microsoft YaHei UI\"; "
               "color: #202020; }"
               "QLabel { border: none; font: 400 %1pt \"Microsoft YaHei UI\"; color: #444444; "
               "padding: 0px 2px; }"
               "QLineEdit { background-color: #ffffff; border: 1px solid #c8c8c8; "
               // No vertical padding: the fixed row height leaves no room for it under the
               // text's descenders.
               "border-radius: 6px; padding: 0px %3px; color: #202020; min-width: %4px; "
               "font: 400 %1pt \"Microsoft YaHei UI\"; }"
               "QLineEdit:hover, QLineEdit:focus { border: 1px solid #0078d4; "
               "background-color: #ffffff; }")
        .arg(s1)
        .arg(s2)
        .arg(hh)
        .arg(w);
}

// The QFrame rule also matches labels, since QLabel derives from QFrame. The label rules therefore
// switch the border off again; without that each label would be drawn in a box of its own.
QString detailPanelStyleSheet() {
    return QStringLiteral(
               "QFrame { background-color: #f8f9fa; border: 1px solid #d6d6d6; border-radius: 6px; "
               "}"
               "QLabel[type=\"title\"] { border: none; font: 600 9pt \"Microsoft YaHei UI\"; }"
               "QLabel { border: none; font: 400 9pt \"Microsoft YaHei UI\"; padding: 0px 1px; "
               "min-height: 0px; }"
               "QLabel[type=\"unit\"] { border: none; font: 400 9pt \"Microsoft YaHei UI\"; "
               "padding: 0px 2px; }"
               "QLabel[type=\"unit\"]:disabled { color: #A3A3A3; }"
               "QSpinBox, QDoubleSpinBox { border: 1px solid #c8c8c8; border-radius: 4px; "
               "padding: 1px 3px; font-size: 11px; }"
               "QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, "
               "QDoubleSpinBox::down-button { width: 8px; border: none; }") +
           spinBoxDisabledRules(QString());
}

// The same height goes into minimum and maximum, so neither the font nor the layout can stretch
// the field. The disabled rules are joined after arg has run, so their text is not searched for
// markers.
QString detailSpinStyleSheet(int rowHeight) {
    return QStringLiteral(
               "QSpinBox, QDoubleSpinBox { border: 1px solid #c8c8c8; border-radius: 4px; "
               "background-color: #ffffff; color: #202020; padding: 0px 2px 0px 4px; "
               "min-height: %1px; max-height: %1px; font: 400 10pt \"Microsoft YaHei UI\"; }")
               .arg(rowHeight) +
           spinBoxDisabledRules(QString());
}

void applyDetailConfigHeaderPanelStyle(QFrame* frame, const QWidget* reference) {
    if (!frame) {
        return;
    }
    frame->setStyleSheet(UiScale::scaleStylesheet(detailHeaderStyleSheet(reference), reference));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
}

// Each panel is scaled with itself as reference. A null entry is skipped so that the remaining
// panels still get their style.
void applyDetailConfigInnerPanelStyles(const QList<QFrame*>& panels) {
    for (QFrame* panel : panels) {
        if (!panel) {
            continue;
        }
        panel->setStyleSheet(UiScale::scaleStylesheet(detailPanelStyleSheet(), panel));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Raised);
    }
}

// Goes down through nested layouts but not into the layout of a widget it meets, such as a group
// box; such a layout needs a call of its own. Repeating the call is harmless, as a collapsed
// spacer no longer expands.
void collapseVerticalSpacers(QLayout* layout) {
    if (!layout) {
        return;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QSpacerItem* spacer = item->spacerItem()) {
            // Spacers of fixed height and those that expand only sideways are kept, so rows hold
            // their horizontal alignment.
            if (spacer->expandingDirections() & Qt::Vertical) {
                spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            }
        } else if (item->layout()) {
            collapseVerticalSpacers(item->layout());
        }
    }
    layout->invalidate();
}

// Gives the surplus width to the third column, while the first two stay at the width they need.
// Does nothing when the page has no tab widget of that name.
void fixDetailConfigGridColumnStretch(QWidget* page) {
    if (!page) {
        return;
    }
    auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("tabWidget_config"));
    if (!tabs) {
        return;
    }
    for (QGridLayout* grid : tabs->findChildren<QGridLayout*>()) {
        // Setting a stretch for a column that does not exist makes the grid grow to it, so a
        // two-column grid would gain an empty third column that takes the free width.
        if (grid->columnCount() > 2) {
            grid->setColumnStretch(0, 0);
            grid->setColumnStretch(1, 0);
            grid->setColumnStretch(2, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The page's look

void WeldParameterPage::initStyle() {
    // The page's sheet goes on first as the base; the tabs, tables and panels then get sheets of
    // their own, which take precedence over an ancestor's.
    setStyleSheet(UiScale::scaleStylesheet(pageStyleSheet(), this));
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        UiScale::configureComboBoxPopup(combo, 10);
    }
    const QString tabs = UiScale::scaleStylesheet(tabStyleSheet(), this);
    ui->tabWidget->setStyleSheet(tabs);
    ui->tabWidget_config->setDocumentMode(false);
    ui->tabWidget_config->setStyleSheet(tabs);
    for (QTableWidget* table : {ui->tableWidget, ui->tableWidget_2, ui->tableWidget_matching}) {
        table->setStyleSheet(UiScale::scaleStylesheet(weldTableStyleSheet(), this));
        elideHeaderTexts(table);
    }
    for (QGroupBox* box : {ui->groupBox, ui->groupBox_2, ui->groupBox_3}) {
        setGroupBoxDetailCompactStyle(box);
    }
    applyDetailConfigHeaderPanelStyle(ui->frame_config_header, this);
    applyDetailConfigInnerPanelStyles(editorPanels(ui));
    applyDetailConfigPageScale();
    // The three input classes have no common base below QWidget, hence the walk over all widgets.
    // With click focus, neither the Tab key nor the mouse wheel moves the focus into a field.
    for (QWidget* input : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(input) || qobject_cast<QAbstractSpinBox*>(input) ||
            qobject_cast<QComboBox*>(input)) {
            input->setFocusPolicy(Qt::ClickFocus);
        }
    }
    UiScale::applyContentFonts(this, 10);
}

// Runs the editor's steps from layout to style to measuring. Values are set and not added up, and
// spacers restored by one call are collapsed and restored again by the next, so it can be called
// repeatedly.
void WeldParameterPage::applyDetailConfigPageScale() {
    UiScale::applyWeldParamDetailPage(ui->page_config, this);
    for (QGroupBox* box : {ui->groupBox, ui->groupBox_2, ui->groupBox_3}) {
        setGroupBoxDetailCompactStyle(box);
    }
    compactDetailConfigPageLayout();
    applyDetailConfigGroupBoxInsets();
    unifyEndingWireSubPanelsLayout();
    fixDetailConfigGridColumnStretch(ui->page_config);
    applyDetailConfigInnerPanelStyles(editorPanels(ui));
    styleDetailComboBoxes();
    UiScale::applyContentFonts(this, 10);
    // Follows the content fonts because this sheet names a font of its own for the spin boxes.
    styleDetailSpinBoxes();
    // Measures text, so it must wait until the panel sheets and content fonts are in place.
    widenCutUnitLabels(ui->page_config);
    for (EnableButton* button : ui->page_config->findChildren<EnableButton*>()) {
        button->setFixedSize(50, 24);
    }
    ui->frame_wire_stick_row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The 24 is the height just given to the switches, added unscaled because they are not scaled
    // either. Where pxLayout turns 12 into 12, the row is 36 high.
    ui->frame_wire_stick_row->setFixedHeight(UiScale::pxLayout(12, this) + 24);
    tuneDetailConfigHeaderLayout();
    // Kept for the end, since the width a panel needs depends on the fonts, sheets and sizes set
    // by the steps before.
    keepPanelsAtTheirContentsWidth(ui->page_config);
}

// Header selectors take the form row height and the look of the I/O page; those in the panels take
// the lower-level sheet from detailComboSheet. Both keep their horizontal size policy, so widths
// from the form still hold.
void WeldParameterPage::styleDetailComboBoxes() {
    const int rowHeight = ioPageComboRowHeight(this);
    const int formHeight = UiScale::formRowHeight(this);
    for (QComboBox* combo : ui->page_config->findChildren<QComboBox*>()) {
        combo->setMaxVisibleItems(10);
        combo->setSizePolicy(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        if (insideHeader(combo, ui->frame_config_header)) {
            setFixedRowHeight(combo, formHeight);
            combo->setFont(UiScale::contentFont(this, 11));
            applyIoPageComboBoxStyle(combo, 10, formHeight);
        } else {
            setFixedRowHeight(combo, rowHeight);
            // The sheet depends on the selector's items and width limits, so both must be final by
            // now. Longer items added later need another run to get the compact drop-down.
            combo->setStyleSheet(
                UiScale::scaleStylesheet(detailComboSheet(combo, rowHeight), combo));
            UiScale::configureComboBoxPopup(combo, 10);
        }
        UiScale::limitComboBoxPopupHeight(combo, 10);
    }
}

// One sheet serves all spin boxes because it depends only on the page's scale. Those in the header
// are left out, as the header has its own row height.
void WeldParameterPage::styleDetailSpinBoxes() {
    const QString sheet =
        UiScale::scaleStylesheet(detailSpinStyleSheet(ioPageComboRowHeight(this)), this);
    for (QAbstractSpinBox* spin : ui->page_config->findChildren<QAbstractSpinBox*>()) {
        if (!insideHeader(spin, ui->frame_config_header)) {
            spin->setStyleSheet(sheet);
        }
    }
}

void WeldParameterPage::compactDetailConfigPageLayout() {
    ui->gridLayout_9->setContentsMargins(0, 0, 0, 0);
    ui->gridLayout_9->setHorizontalSpacing(UiScale::px(6, this));
    ui->gridLayout_9->setVerticalSpacing(UiScale::px(8, this));
    ui->gridLayout_9->setColumnStretch(0, 1);
    const int side = UiScale::pxLayout(12, this);
    const int edge = UiScale::pxLayout(8, this);
    // The top and bottom margins here are counted in the header height that
    // tuneDetailConfigHeaderLayout works out; change both together.
    ui->horizontalLayout_8->setContentsMargins(side, edge, side, edge);
    ui->horizontalLayout_8->setSpacing(UiScale::pxLayout(12, this));
    for (QVBoxLayout* column :
         {ui->verticalLayout_9, ui->verticalLayout_8, ui->verticalLayout_11}) {
        column->setSpacing(UiScale::px(6, this));
        column->setContentsMargins(UiScale::pxLayout(2, this), 0, UiScale::pxLayout(2, this), 0);
    }
    collapseVerticalSpacers(ui->page_config->layout());
    // The call before this one does not enter the layouts of widgets, so this grid is named
    // directly to be reached even inside a group box.
    collapseVerticalSpacers(ui->gridLayout_8);
    // With the spacers flattened, the boxes themselves take up the free height and width.
    for (QGroupBox* box : {ui->groupBox, ui->groupBox_2, ui->groupBox_3}) {
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
}

// The third box is handled through its grid and gets only margins here;
// unifyEndingWireSubPanelsLayout sets that grid's spacing. The other two must already have a
// layout.
void WeldParameterPage::applyDetailConfigGroupBoxInsets() {
    const int inset = UiScale::pxLayout(6, this);
    for (QGroupBox* box : {ui->groupBox, ui->groupBox_2}) {
        QLayout* layout = box->layout();
        layout->setContentsMargins(inset, inset, inset, inset);
        layout->setSpacing(UiScale::pxLayout(4, this));
    }
    ui->gridLayout_8->setContentsMargins(inset, inset, inset, inset);
}

void WeldParameterPage::unifyEndingWireSubPanelsLayout() {
    QGridLayout* grid = ui->gridLayout_8;
    grid->setHorizontalSpacing(UiScale::px(6, this));
    grid->setVerticalSpacing(UiScale::px(4, this));
    // Clears stretches from the form so that no row is favoured when height is shared out.
    for (int row = 0; row < grid->rowCount(); ++row) {
        grid->setRowStretch(row, 0);
    }
    stretchSpacers(ui->horizontalLayout_21);
    // Must come before restoreClosingSpacer below: in a column nested in this grid it would
    // flatten the restored spacer again.
    collapseVerticalSpacers(grid);
    for (QVBoxLayout* column : {ui->verticalLayout_2, ui->verticalLayout}) {
        column->setSpacing(UiScale::px(4, this));
        column->setContentsMargins(0, 0, 0, 0);
        restoreClosingSpacer(column);
    }
    // Top alignment keeps the frame at its preferred height instead of stretching it over the
    // whole box.
    ui->groupBox->layout()->setAlignment(ui->frame_16, Qt::AlignTop);
    ui->horizontalLayout_21->setSpacing(UiScale::px(6, this));
    ui->label_85->setWordWrap(false);
    ui->label_85->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QBoxLayout* row :
         {ui->horizontalLayout_22, ui->horizontalLayout_23, ui->horizontalLayout_21}) {
        stretchSpacers(row);
    }
}

// Fixes the header's height, shares out its width and brings its fields to one row height. The
// header sheet is set again first, so the fonts and sizes that follow are applied on top of it.
void WeldParameterPage::tuneDetailConfigHeaderLayout() {
    applyDetailConfigHeaderPanelStyle(ui->frame_config_header, this);
    const int rowHeight = UiScale::formRowHeight(this);
    // One row plus the top and bottom margins that compactDetailConfigPageLayout gives
    // horizontalLayout_8. A row height of 32 with margins of 8 makes 48, so the fields fit
    // exactly.
    const int height = rowHeight + 2 * UiScale::pxLayout(8, this);
    ui->gridLayout_9->setRowStretch(0, 0);
    // All surplus height goes to the second row, leaving the first at the header's height.
    ui->gridLayout_9->setRowStretch(1, 1);
    ui->gridLayout_9->setRowMinimumHeight(0, height);
    ui->gridLayout_9->setAlignment(ui->frame_config_header, Qt::AlignTop);
    ui->frame_config_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui->frame_config_header->setMinimumWidth(0);
    setFixedRowHeight(ui->frame_config_header, height);

    for (QHBoxLayout* group :
         {ui->horizontalLayout, ui->horizontalLayout_2, ui->horizontalLayout_4}) {
        group->setSpacing(UiScale::pxLayout(8, this));
    }
    QHBoxLayout* row = ui->horizontalLayout_8;
    // Keeps the row from forcing its own minimum width on the frame; together with the zero
    // minimum width above, this lets the page become narrower than the header's contents ask for.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (QSpacerItem* spacer = item->spacerItem()) {
            spacer->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
            row->setStretch(i, 1);
        } else {
            // The group in horizontalLayout_4 weighs twice as much as a spacer and other items get
            // no share: with one spacer and 300 pixels to divide, the spacer gets 100 and the
            // group 200. For a plain widget item->layout() is null, so it gets 0.
            row->setStretch(i, item->layout() == ui->horizontalLayout_4 ? 2 : 0);
        }
    }
    ui->horizontalLayout_4->setStretch(0, 0);
    // The group's second item takes the width the group gains, while the first stays at its own
    // size.
    ui->horizontalLayout_4->setStretch(1, 1);

    QFont idFont = UiScale::contentFont(this, 13);
    // On the 0 to 99 scale of this call 75 is bold, in line with the 700 that the header sheet
    // gives label_ID; the 63 for titles below is the demibold that matches its 600.
    idFont.setWeight(75);
    ui->label_ID->setFont(idFont);
    setFixedRowHeight(ui->label_ID, rowHeight);
    ui->label_ID->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QLabel* label : ui->frame_config_header->findChildren<QLabel*>()) {
        // Already set above with the larger font, which the loop would replace.
        if (label == ui->label_ID) {
            continue;
        }
        QFont font = UiScale::contentFont(this, 11);
        if (label->property("type").toString() == QLatin1String("title")) {
            font.setWeight(63);
        }
        label->setFont(font);
        setFixedRowHeight(label, rowHeight);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    ui->lineEdit->setFont(UiScale::contentFont(this, 11));
    ui->lineEdit->setMinimumWidth(UiScale::pxLayout(140, this));
    setFixedRowHeight(ui->lineEdit, rowHeight);
    ui->lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QComboBox* mode = ui->comboBox_modetype;
    mode->setFont(UiScale::contentFont(this, 11));
    setFixedRowHeight(mode, rowHeight);
    mode->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyIoPageComboBoxStyle(mode, 10, rowHeight);
    // Left until the font and style are final, so that the width is worked out for the selector as
    // it will be drawn.
    mode->setMinimumWidth(UiScale::comboMinWidthForItems(mode, this));
}
