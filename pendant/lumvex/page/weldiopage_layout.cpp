// The weld IO page's form, the geometry of its two tables and the sheets they carry.

#include "page/weldiopage_layout.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVariant>

#include <algorithm>

#include "UiScale.h"
#include "enablebutton.h"
#include "page/pagestyle.h"
#include "page/weldiopage.h"

namespace {

// The same family is spelled out again inside the sheets below. Widths are measured with fonts
// built from this name, so changing it here but not there makes the measured text differ from the
// drawn text.
const char* const kYaHei = "Microsoft YaHei UI";
// Not scaled: a switch is fixed at 24 px and wrapTableCell adds 2 px above and below, so 24 + 2 +
// 2 = 28 is the lowest row that shows it whole.
const int kIoRowHeight = 28;
// Fits the 24 px that a 28 px row leaves inside its cell margins. styleTableCombo passes 20 - 4 =
// 16 on to the sheet for the port and type boxes.
const int kIoComboHeight = 20;
// Dynamic properties that the table sheet's cell rules select on.
const char* const kCellColumnProperty = "ioCellColumn";
// ioTableCellRules writes both property names out in its selectors. If a name changes on one side
// only, the rules silently stop matching.
const char* const kNameLabelProperty = "ioNameLabel";

// The context is the page's class name, so these free functions look in the same translation
// context as the class's own tr(). Where no translation is found, Qt returns the source text.
QString translated(const char* text) {
    return QCoreApplication::translate("WeldioPage", text);
}

// Setting a sheet re-polishes the widget and everything below it, even when the sheet is the
// one it already has: refits and repeated shows would pay for that on every combo box.
void setSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// Marks a widget for the table sheet's rules of its kind; a changed mark is re-polished.
void markForTableSheet(QWidget* widget, const char* property, const QVariant& value) {
    // A property that was never set reads as an invalid QVariant, which differs from the marks
    // used here (true and the columns 2 to 4), so the first call always goes through.
    if (widget->property(property) == value)
        return;
    widget->setProperty(property, value);
    // Qt does not re-evaluate property selectors when a dynamic property changes, so a polished
    // widget has to be taken through the style again. One that is not polished yet picks the mark
    // up when it is first polished.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

// Builds an empty table. The rows come later, but the column count is fixed here and must agree
// with headerLabels, the widths array in configureIoTableHeader and the column numbers in the cell
// rules.
QTableWidget* makeIoTable(QWidget* tab, const char* name) {
    auto* table = new QTableWidget(tab);
    table->setObjectName(QString::fromLatin1(name));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    table->setSizePolicy(policy);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->setShowGrid(true);
    table->setRowCount(0);
    table->setColumnCount(5);
    // configureIoTableHeader shares out spare width itself, between Name and Assign; a stretched
    // last section would take that width for the switch column instead.
    table->horizontalHeader()->setStretchLastSection(false);
    return table;
}

// Hands the new layout back through the reference so that the form can keep it. The tab starts
// without a parent and gets its owner when setupUi passes it to addTab.
QWidget* makeTab(const char* name, const char* layoutName, QVBoxLayout*& layout) {
    auto* tab = new QWidget();
    tab->setObjectName(QString::fromLatin1(name));
    layout = new QVBoxLayout(tab);
    layout->setObjectName(QString::fromLatin1(layoutName));
    layout->setSpacing(0);
    layout->setContentsMargins(4, 4, 4, 4);
    return tab;
}

QFont contentFont9(QWidget* page) {
    return UiScale::contentFont(page, 9);
}

// Widest advance among texts in metrics.
int widestAdvance(const QFontMetrics& metrics, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// In the content font and in each label's own, which the page sheet may have made larger.
int widestLabelEndingWith(QTableWidget* table, const QString& suffix, const QFontMetrics& content) {
    // Stays 0 when no label matches, in which case the column falls back on its header text and
    // minimum width. The search goes through the whole widget tree below the table, so labels
    // inside wrapper cells are found too.
    int widest = 0;
    for (QLabel* label : table->findChildren<QLabel*>()) {
        if (label->objectName().endsWith(suffix))
            widest = std::max({widest, content.horizontalAdvance(label->text()),
                               label->fontMetrics().horizontalAdvance(label->text())});
    }
    return widest;
}

// In the content font and in each combo box's own, which its sheet may have made larger.
int widestItemEndingWith(QTableWidget* table, const QString& suffix, const QFontMetrics& content) {
    int widest = 0;
    for (QComboBox* combo : table->findChildren<QComboBox*>()) {
        if (!combo->objectName().endsWith(suffix))
            continue;
        // Measures the whole item list and not just the current choice, so selecting a longer
        // entry later does not need a wider column.
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max({widest, content.horizontalAdvance(combo->itemText(i)),
                               combo->fontMetrics().horizontalAdvance(combo->itemText(i))});
    }
    return widest;
}

// Returns the raw texts, duplicates included, because the type column measures them in a font of
// its own; the result only feeds widestAdvance, where repeats do no harm.
QStringList comboItemsEndingWith(QTableWidget* table, const QString& suffix) {
    QStringList texts;
    for (QComboBox* combo : table->findChildren<QComboBox*>()) {
        if (!combo->objectName().endsWith(suffix))
            continue;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
    }
    return texts;
}

QStringList headerLabels() {
    return {translated("NO."), translated("Name"), translated("Type"), translated("Assign"),
            translated("ENB/DIS")};
}

int enableColumnWidth(const QFontMetrics& metrics, QWidget* page) {
    // The 50 is the fixed switch width set in fitSingleIoTable, so the two have to change
    // together. If pxLayout(10) gives 10, the switch needs 60, and the column is wider only when
    // the header text or its minimum asks for more.
    return std::max(UiScale::pxLayout(10, page) + 50,
                    columnWidthForHeaderText(metrics, translated("ENB/DIS"), page, 72));
}

// The viewport's width, or the parent's inner width before the table is laid out.
int availableTableWidth(QTableWidget* table, QWidget* page) {
    int width = table->viewport()->width();
    // A viewport narrower than 80 px is taken as not laid out yet, and the width is then derived
    // from the tab. With the 4 px margins from makeTab, a tab 600 px wide yields 592.
    if (width >= 80)
        return width;
    QWidget* parent = table->parentWidget();
    if (!parent)
        return 0;
    width = parent->width();
    if (QLayout* layout = parent->layout()) {
        const QMargins margins = layout->contentsMargins();
        width -= margins.left() + margins.right();
    } else {
        width -= UiScale::pxLayout(8, page);
    }
    return std::max(width, 0);
}

int availableTableHeight(QTableWidget* table, QWidget* page) {
    int height = table->viewport()->height();
    // The same fallback as for the width, with 32 px as the limit below which the viewport's
    // height is not believed.
    if (height >= 32)
        return height;
    QWidget* parent = table->parentWidget();
    if (!parent)
        return 0;
    height = parent->height();
    if (QLayout* layout = parent->layout()) {
        const QMargins margins = layout->contentsMargins();
        height -= margins.top() + margins.bottom();
    }
    // The viewport's height excludes the header but the parent's includes it, so the header row
    // comes off here to make both paths mean the room left for rows.
    height -= ioTableHeaderRowHeight(page);
    return std::max(height, 0);
}

// Labels are recognised by the end of their object name, so a name label without the "_name"
// suffix gets neither the fixed height nor the mark that the sheet's label rule selects on.
void styleNameLabels(QTableWidget* table, int rowHeight) {
    for (QLabel* label : table->findChildren<QLabel*>()) {
        if (!label->objectName().endsWith("_name"))
            continue;
        label->setWordWrap(false);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        label->setMinimumHeight(rowHeight);
        label->setMaximumHeight(rowHeight);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        markForTableSheet(label, kNameLabelProperty, true);
    }
}

void styleBiasCombo(QComboBox* combo, QWidget* page, int comboHeight) {
    setSheetIfChanged(
        combo, UiScale::scaleStylesheet(ioTableBiasComboBoxStyleSheet(combo, comboHeight), combo));
    combo->setFixedHeight(comboHeight);
    UiScale::configureComboBoxPopup(combo, 10);
    // Comes after the sheet and popup setup so that the closed box is drawn again with the new
    // look.
    refreshComboClosedDisplay(combo);
    // Equal minimum and maximum pin the box at the width that ioTableAssignColumnMinWidth reserves
    // for it; the port box beside it takes the rest of the cell.
    const int width = ioTableBiasComboWidth(page);
    combo->setMinimumWidth(width);
    combo->setMaximumWidth(width);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void styleTableCombo(QComboBox* combo, QTableWidget* table, QWidget* page, int comboHeight) {
    const QString sheet = kiremoComboBoxStyleSheet(
        combo, std::max(comboHeight - 4, 14), std::max(UiScale::pxLayout(6, page), 4),
        std::max(UiScale::pxLayout(22, page), 18), false);
    setSheetIfChanged(combo, UiScale::scaleStylesheet(sheet, combo));
    combo->setFixedHeight(comboHeight);
    UiScale::configureComboBoxPopup(combo, 10);
    // The port box must follow its column: with no minimum width and a size hint that ignores the
    // item texts, a long port name cannot push the index box out of the cell.
    if (combo->objectName().endsWith("_port")) {
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumWidth(0);
        combo->setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (combo->objectName().endsWith("_type")) {
        // Reads the width of column 2, so configureIoTableHeader has to run first. If pxLayout
        // returns its argument, a column of 92 gives a box of 92 - 8 = 84, and 76 is the floor.
        const int width = std::max(table->columnWidth(2) - UiScale::pxLayout(8, page),
                                   UiScale::pxLayout(76, page));
        combo->setMinimumWidth(width);
        combo->setMaximumWidth(width);
    }
}

void styleTableCombos(QTableWidget* table, QWidget* page, int comboHeight) {
    for (QComboBox* combo : table->findChildren<QComboBox*>()) {
        combo->setMaxVisibleItems(10);
        // Index boxes need a sheet with a narrower drop-down to show two digits in little space.
        // Boxes with other suffixes, the port and type boxes among them, share the other branch.
        if (combo->objectName().endsWith("_bias"))
            styleBiasCombo(combo, page, comboHeight);
        else
            styleTableCombo(combo, table, page, comboHeight);
    }
}

// A view moves its cell widgets to resized rows and columns only from a zero timer, after the
// next paint: placed now, the first frame shows them where they belong.
void placeCellWidgets(QTableWidget* table) {
    // updateGeometries is protected in Qt's views, so it is called by name through the
    // meta-object. The direct connection makes it finish before this returns; a misspelt name
    // would only give a warning at run time.
    QMetaObject::invokeMethod(table, "updateGeometries", Qt::DirectConnection);
}

// Set even when unchanged: a table first shown on its tab (the input table) draws its header
// unstyled until its sheet is set again once it is shown.
void styleIoTable(QTableWidget* table, const QString& sheet) {
    table->setStyleSheet(sheet);
    table->setFrameShape(QFrame::NoFrame);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setHighlightSections(false);
}

}  // namespace

// ---- Form -----------------------------------------------------------------------------------

void Ui_WeldioPage::setupUi(WeldioPage* page) {
    // A name the caller has already given is kept, since sheets and lookups may depend on it.
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("WeldioPage"));
    page->resize(890, 531);
    verticalLayout_main = new QVBoxLayout(page);
    verticalLayout_main->setObjectName(QStringLiteral("verticalLayout_main"));
    verticalLayout_main->setSpacing(6);
    verticalLayout_main->setContentsMargins(8, 6, 8, 6);

    tabWidget_io = new QTabWidget(page);
    tabWidget_io->setObjectName(QStringLiteral("tabWidget_io"));
    tabWidget_io->setStyleSheet(QString());
    QSizePolicy tabPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tabPolicy.setVerticalStretch(1);
    tabWidget_io->setSizePolicy(tabPolicy);

    tab_output = makeTab("tab_output", "verticalLayout_output", verticalLayout_output);
    tableWidget_output = makeIoTable(tab_output, "tableWidget_output");
    verticalLayout_output->addWidget(tableWidget_output);
    tabWidget_io->addTab(tab_output, QString());

    tab_input = makeTab("tab_input", "verticalLayout_input", verticalLayout_input);
    tableWidget_input = makeIoTable(tab_input, "tableWidget_input");
    verticalLayout_input->addWidget(tableWidget_input);
    tabWidget_io->addTab(tab_input, QString());
    verticalLayout_main->addWidget(tabWidget_io);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(12);
    // A margin of -1 leaves that side to Qt's default instead of setting it; only top and bottom
    // are forced to 0.
    horizontalLayout->setContentsMargins(-1, 0, -1, 0);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The expanding spacer takes the free width and keeps both buttons at the right edge. The
    // layout owns it from here on, so the member pointer must not be deleted.
    horizontalLayout->addItem(horizontalSpacer);
    pushButton_Cancel = new QPushButton(page);
    pushButton_Cancel->setObjectName(QStringLiteral("pushButton_Cancel"));
    pushButton_Cancel->setProperty("normal", QVariant(true));
    horizontalLayout->addWidget(pushButton_Cancel);
    pushButton_Save = new QPushButton(page);
    pushButton_Save->setObjectName(QStringLiteral("pushButton_Save"));
    pushButton_Save->setProperty("normal", QVariant(true));
    horizontalLayout->addWidget(pushButton_Save);
    verticalLayout_main->addLayout(horizontalLayout);

    retranslateUi(page);
    tabWidget_io->setCurrentIndex(0);
}

// Needs the widgets to exist already, hence its place at the end of setupUi. The tabs are looked
// up by widget, so their order may change freely. The column titles are not set here but in
// configureIoTableHeader, which has to run again for them to follow a new language.
void Ui_WeldioPage::retranslateUi(WeldioPage* page) {
    page->setWindowTitle(translated("Form"));
    tabWidget_io->setTabText(tabWidget_io->indexOf(tab_output), translated("I/O output"));
    tabWidget_io->setTabText(tabWidget_io->indexOf(tab_input), translated("I/O Input"));
    pushButton_Cancel->setText(translated("Cancel"));
    pushButton_Save->setText(translated("Save"));
}

// ---- Cells ----------------------------------------------------------------------------------

QWidget* wrapTableCell(QWidget* widget, QWidget* table) {
    // The stretches above and below centre the widget vertically at its own height, whatever
    // height the row has. Adding it to the layout makes the widget a child of the cell, so it is
    // deleted together with the cell.
    auto* cell = new QWidget(table);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addStretch();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(widget);
    column->addLayout(row);
    column->addStretch();
    return cell;
}

// Like wrapTableCell, but with two boxes in one row. The stretch factors 1 and 0 give spare width
// to the port box: in a 200 px cell with 4 px of margins, 4 px of spacing and a 48 px index box,
// the port box gets 144.
QWidget* wrapAssignCell(QComboBox* port, QComboBox* bias, QWidget* table) {
    auto* cell = new QWidget(table);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addStretch();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::pxLayout(4, table));
    row->addWidget(port, 1);
    row->addWidget(bias, 0);
    column->addLayout(row);
    column->addStretch();
    return cell;
}

void refreshComboClosedDisplay(QComboBox* combo) {
    if (!combo || combo->count() == 0)
        return;
    // Setting the index a combo box already has does nothing in Qt, so the refresh goes through -1
    // and back. Signals are blocked so that connected slots do not take this for a choice by the
    // user, and the earlier blocking state is restored in case a caller had set it.
    const bool wasBlocked = combo->blockSignals(true);
    const int previous = combo->currentIndex();
    combo->setCurrentIndex(-1);
    // A filled box without a selection ends up on its first item, and because signals are blocked
    // no slot hears of that change. Callers that need to keep an empty selection must not use
    // this.
    combo->setCurrentIndex(previous == -1 ? 0 : previous);
    combo->update();
    combo->blockSignals(wasBlocked);
}

// ---- Column widths --------------------------------------------------------------------------

// The section's padding on both sides, its border and the margins the header keeps when it
// elides a text.
int columnWidthForHeaderText(const QFontMetrics& metrics, const QString& text, QWidget* page,
                             int minimum) {
    const int margins = 2 * page->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, page);
    // The padding must match the horizontal one in the table sheet's section rule, or titles get
    // elided. For a text of 60 px, a padding of 8 and a header margin of 4, the result is 60 + 16
    // + 2 + 8 = 86, unless the scaled minimum is larger.
    return std::max(UiScale::px(minimum, page),
                    metrics.horizontalAdvance(text) + 2 * UiScale::pxLayout(8, page) + 2 + margins);
}

QFont ioTableHeaderFont(QWidget* page) {
    QFont font(kYaHei);
    font.setPointSize(UiScale::adjustedPointSize(9, page));
    return font;
}

// Text height, the sheet's vertical padding twice and its 1 px bottom border: a 16 px font with a
// padding of 4 gives 16 + 8 + 1 = 25, just above the floor of 24. availableTableHeight subtracts
// the same value, so both stay consistent.
int ioTableHeaderRowHeight(QWidget* page) {
    const QFontMetrics metrics(ioTableHeaderFont(page));
    return std::max(metrics.height() + 2 * UiScale::pxLayout(4, page) + 1,
                    UiScale::pxLayout(24, page));
}

// Two digits beside the drop-down: the sheet's right padding makes room for the drop-down and
// the field loses the drop-down's width once more.
int ioTableBiasComboWidth(QWidget* page) {
    const QFontMetrics metrics(contentFont9(page));
    // The drop-down term repeats the formula in ioTableBiasComboBoxStyleSheet and must change with
    // it. With digits 14 px wide together and pxLayout returning its argument, this is 14 + 2 * 14
    // + 10 = 52, above the floor of 48.
    return std::max(metrics.horizontalAdvance("88") +
                        2 * std::max(UiScale::pxLayout(14, page), 12) + UiScale::pxLayout(10, page),
                    UiScale::pxLayout(48, page));
}

int ioTableNoColumnWidth(QTableWidget* /*table*/, QWidget* page) {
    const QFontMetrics header(ioTableHeaderFont(page));
    const QFontMetrics content(contentFont9(page));
    return std::max(columnWidthForHeaderText(header, translated("NO."), page, 44),
                    content.horizontalAdvance("15") + UiScale::pxLayout(14, page));
}

int ioTableNameColumnWidth(QTableWidget* table, QWidget* page) {
    const QFontMetrics header(ioTableHeaderFont(page));
    const QFontMetrics content(contentFont9(page));
    // Measures the labels that are in the table now, so the rows have to be built, and their texts
    // set, before the widths are worked out.
    const int names = widestLabelEndingWith(table, "_name", content) + UiScale::pxLayout(14, page);
    return std::max({columnWidthForHeaderText(header, translated("Name"), page, 120), names,
                     UiScale::pxLayout(120, page)});
}

int ioTableTypeColumnWidth(QTableWidget* table, QWidget* page) {
    const QFontMetrics header(ioTableHeaderFont(page));
    // The type boxes are measured at 10 points, not at the 9 used for the other columns.
    QFont typeFont(kYaHei);
    typeFont.setPointSize(UiScale::adjustedPointSize(10, page));
    const QFontMetrics items(typeFont);
    // "REG" is always among the texts, so the column has room for it even while the boxes are
    // empty. With a widest text of 40 and scaling that changes nothing, the box needs 40 + 14 + 12
    // + 6 + 8 = 80 and the floor of 92 decides.
    const int widest =
        widestAdvance(items, QStringList{"REG"} + comboItemsEndingWith(table, "_type"));
    const int combo = widest + std::max(UiScale::px(14, page), 12) + UiScale::pxLayout(12, page) +
                      6 + UiScale::pxLayout(8, page);
    return std::max({columnWidthForHeaderText(header, translated("Type"), page, 84), combo,
                     UiScale::pxLayout(92, page)});
}

int ioTableAssignColumnMinWidth(QTableWidget* table, QWidget* page) {
    const QFontMetrics header(ioTableHeaderFont(page));
    const QFontMetrics content(contentFont9(page));
    const int bias = ioTableBiasComboWidth(page);
    // The port combo's padding, borders and drop-down (which its field loses twice) with the
    // field's own inset, the cell's margins and the spacing before the index combo.
    const int ports =
        widestItemEndingWith(table, "_port", content) + UiScale::pxLayout(72, page) + bias;
    // The widest port item sets this width, so a new port list calls for another
    // configureIoTableHeader. With a 60 px item and a 52 px index box it is 60 + 72 + 52 = 184;
    // without items the floor further down, 52 + 96 = 148, applies.
    const int width =
        std::max(columnWidthForHeaderText(header, translated("Assign"), page, 96), ports);
    return std::max(width, bias + UiScale::pxLayout(96, page));
}

// ---- Header and rows ------------------------------------------------------------------------

void configureIoTableHeader(QTableWidget* table, QWidget* page) {
    if (!table || !page)
        return;
    table->setHorizontalHeaderLabels(headerLabels());
    elideHeaderTexts(table);
    QHeaderView* header = table->horizontalHeader();
    const QFont font = ioTableHeaderFont(page);
    header->setFont(font);
    header->setMinimumHeight(ioTableHeaderRowHeight(page));
    header->setMaximumHeight(ioTableHeaderRowHeight(page));
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(UiScale::px(28, page));
    header->setStretchLastSection(false);

    const QFontMetrics metrics(font);
    // Indexed by column number, in the order of headerLabels. These are the least widths the
    // contents need; the block below may widen them but never narrows them.
    int widths[5] = {ioTableNoColumnWidth(table, page), ioTableNameColumnWidth(table, page),
                     ioTableTypeColumnWidth(table, page), ioTableAssignColumnMinWidth(table, page),
                     enableColumnWidth(metrics, page)};
    const int total = widths[0] + widths[1] + widths[2] + widths[3] + widths[4];
    const int available = availableTableWidth(table, page);
    // Spare width goes to Name, a quarter but at most the scaled 64, and the remainder to Assign.
    // With 100 to spare they get 25 and 75; with 400, and 64 unscaled, 64 and 336. When there is
    // nothing to spare the widths stay and the table scrolls sideways.
    if (available > total) {
        const int extra = available - total;
        const int toName = std::min(extra / 4, UiScale::pxLayout(64, page));
        widths[1] += toName;
        widths[3] += extra - toName;
    }
    for (int column = 0; column < 5; ++column) {
        // Fixed sections can neither be dragged by the user nor resized by Qt, so the widths just
        // computed hold until this function runs again.
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        table->setColumnWidth(column, widths[column]);
    }
    table->setMinimumWidth(0);
    table->setMaximumWidth(QWIDGETSIZE_MAX);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A layout item with an alignment is not stretched over its whole area; clearing it lets the
    // table fill the tab.
    if (auto* box = qobject_cast<QVBoxLayout*>(
            table->parentWidget() ? table->parentWidget()->layout() : nullptr))
        box->setAlignment(table, Qt::Alignment());
    placeCellWidgets(table);
}

void applyIoTableCellWrapperChrome(QWidget* cell, int column) {
    // Only Type, Assign and the switch column carry these marks; the number and name columns are
    // left alone, as are null cells.
    if (!cell || column < 2 || column > 4)
        return;
    // A plain QWidget needs this attribute to paint the background and border that the table sheet
    // gives it.
    cell->setAttribute(Qt::WA_StyledBackground, true);
    markForTableSheet(cell, kCellColumnProperty, column);
}

void applyIoTableRowMetrics(QTableWidget* table, QWidget* page, int rowHeight) {
    if (!table || !page)
        return;
    // The header's own minimum (from its font) would otherwise keep rows taller than asked.
    QHeaderView* rowHeader = table->verticalHeader();
    if (rowHeader->minimumSectionSize() > rowHeight)
        rowHeader->setMinimumSectionSize(rowHeight);
    for (int row = 0; row < table->rowCount(); ++row) {
        table->setRowHeight(row, rowHeight);
        for (int column = 0; column < table->columnCount(); ++column) {
            QWidget* cell = table->cellWidget(row, column);
            if (!cell)
                continue;
            // Pinning the wrapper to the row height keeps its size hint from competing with the
            // height set above. Columns without a cell widget are skipped.
            cell->setMinimumHeight(rowHeight);
            cell->setMaximumHeight(rowHeight);
            applyIoTableCellWrapperChrome(cell, column);
        }
    }
}

// Rows are never lower than a switch (24 px) in its cell's margins, nor combo boxes than their
// text: rows that do not all fit scroll.
void fitSingleIoTable(QTableWidget* table, QWidget* page) {
    if (!table || !page || table->rowCount() == 0)
        return;
    table->setMinimumHeight(0);
    // Off while they fit, so that a scroll bar never comes and goes with a stale height.
    const bool fits = table->rowCount() * kIoRowHeight <= availableTableHeight(table, page);
    // The row count times 28 decides: 12 rows need 336 px, so 300 px of room brings the scroll bar
    // into play, while 340 px keeps it off altogether.
    table->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const int rowHeight = kIoRowHeight;
    const int comboHeight = kIoComboHeight;
    applyIoTableRowMetrics(table, page, rowHeight);
    styleNameLabels(table, rowHeight);
    styleTableCombos(table, page, comboHeight);
    // This size is what kIoRowHeight and enableColumnWidth are calculated from; a larger switch
    // would be cut off unless both grow with it.
    for (EnableButton* button : table->findChildren<EnableButton*>())
        button->setFixedSize(50, 24);
    placeCellWidgets(table);
}

void refreshIoTablesPresentation(QWidget* page, QTableWidget* output, QTableWidget* input) {
    if (!page)
        return;
    // Built once and given to both tables, before anything is measured, because the widths also
    // take in the font each label and box really has under its sheet.
    const QString sheet =
        UiScale::scaleStylesheet(ioTableWidgetStyleSheet(page, ioPageComboRowHeight(page)), page);
    for (QTableWidget* table : {output, input}) {
        if (table)
            styleIoTable(table, sheet);
    }
    // Headers come before rows: fitSingleIoTable sizes the type boxes from the column width set
    // here. Either table may be null, as the functions called check for that.
    configureIoTableHeader(output, page);
    configureIoTableHeader(input, page);
    fitSingleIoTable(output, page);
    fitSingleIoTable(input, page);
}

// ---- Sheets ---------------------------------------------------------------------------------

QString ioTableWidgetStyleSheet(const QWidget* page, int comboHeight) {
    const QString combo =
        kiremoComboBoxStyleSheet(page, comboHeight, std::max(UiScale::pxLayout(6, page), 4),
                                 std::max(UiScale::pxLayout(22, page), 18), true);
    // The combo rules are filled in last, so a percent sign inside them is not taken for a
    // placeholder, and the cell rules are appended after that for the same reason. The section's
    // padding values also enter ioTableHeaderRowHeight and columnWidthForHeaderText.
    return QStringLiteral(
               "QTableWidget{gridline-color:#e8e8e8;border:none;background:transparent;"
               "font:400 9pt \"Microsoft YaHei UI\";}"
               "QTableWidget::item{padding:0px 2px;border:none;}"
               "QTableWidget::item:selected{background:transparent;color:#202020;}"
               "QHeaderView{background:#f5f5f5;border:none;}"
               "QHeaderView::section{background:#f5f5f5;color:#202020;border:none;"
               "border-bottom:1px solid #c8c8c8;border-right:1px solid #e8e8e8;"
               "padding:%1px %2px;font:400 9pt \"Microsoft YaHei UI\";}"
               "QHeaderView::section:last{border-right:none;}"
               "%3")
               .arg(UiScale::pxLayout(4, page))
               .arg(UiScale::pxLayout(8, page))
               .arg(combo) +
           ioTableCellRules();
}

// The cells' chrome, once for all cells of a kind rather than a sheet on each cell: each widget
// with a sheet of its own is polished on its own. "*" gives a cell's contents the cell's rules,
// as a sheet without selector set on the cell would.
QString ioTableCellRules() {
    const QString chrome =
        QStringLiteral("background:transparent;border:none;border-bottom:1px solid #e8e8e8;");
    // The one argument replaces both %1 marks. Columns 2 and 3 add a line on the right to part
    // them from the next column; column 4 is the last and has none.
    return QStringLiteral(
               "[ioCellColumn=\"2\"],[ioCellColumn=\"2\"] *,"
               "[ioCellColumn=\"3\"],[ioCellColumn=\"3\"] *{%1border-right:1px solid #e8e8e8;}"
               "[ioCellColumn=\"4\"],[ioCellColumn=\"4\"] *{%1}"
               "QLabel[ioNameLabel=\"true\"]{background:transparent;border:none;}")
        .arg(chrome);
}

QString ioTableBiasComboBoxStyleSheet(const QWidget* combo, int height) {
    // The same expression as in ioTableBiasComboWidth, which counts it twice: once for the padding
    // on the right, here 2 px more than the drop-down, and once for the drop-down itself. At 14 px
    // the padding is 16.
    const int dropDown = std::max(UiScale::pxLayout(14, combo), 12);
    // The drop-down's fill gets a radius 1 px smaller than this, since it lies inside the box's 1
    // px border.
    const int radius = std::max(UiScale::pxLayout(4, combo), 4);
    return QStringLiteral(
               "QComboBox{background:#ffffff;color:#202020;border:1px solid #E4E4E4;"
               "border-radius:%2px;padding:0px %3px 0px 4px;combobox-popup:0;"
               "font:400 9pt \"Microsoft YaHei UI\";min-height:%1px;max-height:%1px;}"
               "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;"
               "width:%4px;border:none;}"
               "QComboBox::down-arrow{image:url(:/Lumvara/png/arrow/down_arrow_white.png);"
               "width:10px;height:10px;}"
               "QComboBox:disabled{background:#f5f5f5;color:#A3A4A4;border:1px solid #E4E4E4;}"
               "QComboBox:focus{outline:none;}"
               "QComboBox QAbstractItemView{background:#ffffff;border:1px solid #E4E4E4;"
               "outline:0;selection-background-color:#007cf9;selection-color:#ffffff;}"
               "QComboBox QAbstractItemView::item{min-height:%1px;padding:2px 6px;}"
               "QComboBox QAbstractItemView::item:selected{background:#007cf9;color:#ffffff;}")
               .arg(height)
               .arg(radius)
               .arg(dropDown + 2)
               .arg(dropDown) +
           comboDropDownFillRules(std::max(radius - 1, 0));
}

// ---- Page style -----------------------------------------------------------------------------

void WeldioPage::initStyle() {
    // The page sheet goes first because the tables inherit from it and their columns are measured
    // under it. The rows and their item lists should be in place by now: the loops here and below
    // reach only widgets that already exist.
    setStyleSheet(UiScale::scaleStylesheet(pageStyleSheet(), this));
    for (QComboBox* combo : findChildren<QComboBox*>())
        UiScale::configureComboBoxPopup(combo, 10);
    ui->tabWidget_io->setDocumentMode(false);
    ui->tabWidget_io->setStyleSheet(UiScale::scaleStylesheet(tabStyleSheet(), ui->tabWidget_io));
    refreshIoTablesPresentation(this, ui->tableWidget_output, ui->tableWidget_input);
    UiScale::applyContentFonts(this, 9);
}
