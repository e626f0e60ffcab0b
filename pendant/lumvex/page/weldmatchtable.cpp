/*
 * Checks the rows of a speed-matching table, turns them into the command for the controller, and
 * runs the table widget in which they are edited. initMatchTable builds the header, switches and
 * default rows; parseMatchParam then writes a stored record over them, so the build has to come
 * first. On the way back editorRows and editorEnables read the cells into plain structs, which
 * firstFailure tests and matchRecord serialises. The widget itself holds the state, and its cells
 * are found again by row and column. The order speed, power, frequency, duty cycle is shared by
 * the ranges, the cells and the stored arrays.
 */
#include "page/weldmatchtable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "UiScale.h"
#include "enablebutton.h"
#include "page/weldparamset.h"

namespace weldmatch {

namespace {

constexpr int kColumns = 5;
constexpr int kSwitchWidth = 50;
constexpr int kSwitchHeight = 24;

// Limits of one spin box, both ends included. An entry's index is its table column minus one, so
// kRanges[2] belongs to column 3, the frequency, where a value of 0 is raised to 10.
struct ColumnRange {
    int minimum;
    int maximum;
};

// Data columns 1 to 4: speed, power, frequency, duty cycle.
constexpr ColumnRange kRanges[] = {{0, 1000}, {0, 10000}, {10, 10000}, {0, 100}};

QString tr(const char* text) {
    return QCoreApplication::translate("WeldParameterPage", text);
}

// Cut toward zero; anything beyond what a spin box can hold is held far outside its range, so
// the spin box still limits it and the conversion stays defined.
int truncated(double value) {
    // NaN compares false with both limits, so the clamp would hand it on, and converting it to int
    // is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // 12.9 becomes 12 and -0.5 becomes 0; 5e12 is held at 1000000000, which the speed box then
    // limits to 1000.
    return static_cast<int>(std::trunc(std::clamp(value, -1.0e9, 1.0e9)));
}

// A column without a switch is passed over, so a record can also be read into a table that lacks
// them.
void setSwitch(QTableWidget* table, int column, bool on) {
    if (EnableButton* button = matchTableEnableButton(table, column)) {
        button->setIsEnabled(on, false);
    }
}

// Row 0 gets labels in columns 0 and 1 only, since columns 2 to 4 hold the switches; row 1 names
// the data columns. setCellWidget makes the table the owner and drops a label placed by an earlier
// call.
void placeHeaderLabels(QTableWidget* table) {
    const struct {
        int row;
        int column;
        const char* text;
    } labels[] = {{0, 0, "No."},
                  {0, 1, "Enable"},
                  {1, 0, ""},
                  {1, 1, "Welding Speed (mm/s)"},
                  {1, 2, "Power (W)"},
                  {1, 3, "Frequency (Hz)"},
                  {1, 4, "Duty Cycle (%)"}};
    for (const auto& label : labels) {
        const QString text = *label.text ? tr(label.text) : QString();
        table->setCellWidget(label.row, label.column, createMatchHeaderLabel(text, table));
    }
}

// Every column at least as wide as the widest header text: the table asks for that room rather
// than cutting "Welding Speed (mm/s)".
void keepHeaderLabelsWhole(QTableWidget* table) {
    // Columns 1 to 4 stretch and share the width evenly, so the widest label sets the room for the
    // four of them.
    int widest = 0;
    for (int column = 1; column < kColumns; ++column) {
        if (QWidget* label = table->cellWidget(1, column)) {
            // The label's font comes from its style sheet, which counts in sizeHint only once the
            // widget is polished.
            label->ensurePolished();
            // and the grid line beside it
            widest = std::max(widest, label->sizeHint().width() + 2);
        }
    }
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    // With column 0 at 60, a widest label of 138 plus 2, no frame and a scroll bar of 16, the
    // minimum is 60 + 4 * 140 + 0 + 16 = 636.
    table->setMinimumWidth(table->columnWidth(0) + (kColumns - 1) * widest +
                           2 * table->frameWidth() + scrollBar);
}

void placeSwitches(QTableWidget* table) {
    for (int column = 2; column <= 4; ++column) {
        if (EnableButton* existing = matchTableEnableButton(table, column)) {
            existing->setFixedSize(kSwitchWidth, kSwitchHeight);
            continue;
        }
        // A new switch starts off; parseMatchParam sets it from the record afterwards.
        auto* button = new EnableButton(table);
        button->setIsEnabled(false, false);
        button->setFixedSize(kSwitchWidth, kSwitchHeight);
        table->setCellWidget(0, column, wrapMatchSwitchCell(button, table));
    }
}

QSpinBox* makeCellSpin(QTableWidget* table, const ColumnRange& range, int value) {
    auto* spin = new QSpinBox(table);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setAlignment(Qt::AlignCenter);
    spin->setFont(UiScale::contentFont(table, 10));
    spin->setStyleSheet(QStringLiteral("QSpinBox { border: none; background: transparent; }"));
    // The range goes in before the value: a fresh QSpinBox spans 0 to 99 and would cut a power of
    // 300 down to 99.
    spin->setRange(range.minimum, range.maximum);
    spin->setValue(value);
    return spin;
}

// A cell without a spin box counts as 0.
int spinValue(QTableWidget* table, int row, int column) {
    QSpinBox* spin = matchSpinBox(table, row, column);
    return spin ? spin->value() : 0;
}

// Tells a missing field from one of the wrong type, so that the log names the cause; a JSON null
// counts as present but not an array. An empty array fails too, as it has no row to copy.
bool checkPowerData(const QJsonValue& data) {
    if (data.isUndefined()) {
        qWarning().noquote() << "parseMatchParamToTable: 'power_data' field not found";
        return false;
    }
    if (!data.isArray()) {
        qWarning().noquote() << "parseMatchParamToTable: 'power_data' is not an array";
        return false;
    }
    if (data.toArray().isEmpty()) {
        qWarning().noquote() << "parseMatchParamToTable: 'power_data' array is empty";
        return false;
    }
    return true;
}

}  // namespace

QString tableName(int number) {
    return QStringLiteral("PowerData") + QString::number(number);
}

// The values rise strictly in each column, so a freshly built editor passes firstFailure whichever
// switches are on.
std::vector<MatchRow> defaultRows() {
    return {{10, 100, 100, 10}, {20, 200, 200, 20}, {30, 300, 300, 30}, {40, 400, 400, 40}};
}

int valueOf(const MatchRow& row, MatchColumn column) {
    switch (column) {
        case MatchColumn::Power:
            return row.power;
        case MatchColumn::Frequency:
            return row.frequency;
        case MatchColumn::Duty:
            return row.duty;
        case MatchColumn::Speed:
            return row.speed;
    }
    // Reached only by a value outside the enumeration, as the switch covers its four members.
    return 0;
}

std::optional<MatchFailure> firstFailure(const std::vector<MatchRow>& rows,
                                         const MatchEnables& enables) {
    // The order of the pushes decides which column is reported when one pair fails in several.
    // Speed is tested whatever the switches say.
    std::vector<MatchColumn> tested;
    if (enables.power) {
        tested.push_back(MatchColumn::Power);
    }
    if (enables.frequency) {
        tested.push_back(MatchColumn::Frequency);
    }
    if (enables.duty) {
        tested.push_back(MatchColumn::Duty);
    }
    tested.push_back(MatchColumn::Speed);
    // The size is unsigned, so the test adds to k instead of subtracting from the size, which
    // would wrap round for an empty list. With no row or a single row there is no pair and the
    // check passes.
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        for (MatchColumn column : tested) {
            // Equal values fail as well. Speeds 10, 20, 20, 40 pass at k = 0 and fail at k = 1,
            // which is returned as row 2, counted from 1.
            if (valueOf(rows[k], column) >= valueOf(rows[k + 1], column)) {
                return MatchFailure{column, static_cast<int>(k) + 1};
            }
        }
    }
    return std::nullopt;
}

// QT_TRANSLATE_NOOP only marks the text for the translation files; the lookup happens where the
// message is shown, under the same context name, so the context here has to stay
// WeldParameterPage. Speed leaves the switch and shares the closing return with any unexpected
// value.
const char* failureMessage(MatchColumn column) {
    switch (column) {
        case MatchColumn::Power:
            return QT_TRANSLATE_NOOP("WeldParameterPage",
                                     "Power parameter validation failed between row %1 and row "
                                     "%2. Row %1 value must be less than row %2.");
        case MatchColumn::Frequency:
            return QT_TRANSLATE_NOOP("WeldParameterPage",
                                     "Frequency parameter validation failed between row %1 and "
                                     "row %2. Row %1 value must be less than row %2.");
        case MatchColumn::Duty:
            return QT_TRANSLATE_NOOP("WeldParameterPage",
                                     "Duty Cycle parameter validation failed between row %1 and "
                                     "row %2. Row %1 value must be less than row %2.");
        case MatchColumn::Speed:
            break;
    }
    return QT_TRANSLATE_NOOP("WeldParameterPage",
                             "Speed parameter validation failed between row %1 and row %2. Row "
                             "%1 value must be less than row %2.");
}

// Untranslated text for the log; the caller appends the number of the later row of the pair.
const char* failureLogText(MatchColumn column) {
    switch (column) {
        case MatchColumn::Power:
            return "validateMatchingTableParams: Power validation failed at data row";
        case MatchColumn::Frequency:
            return "validateMatchingTableParams: Frequency validation failed at data row";
        case MatchColumn::Duty:
            return "validateMatchingTableParams: Duty Cycle validation failed at data row";
        case MatchColumn::Speed:
            break;
    }
    return "validateMatchingTableParams: Speed validation failed at data row";
}

QJsonObject matchRecord(const QString& name, const MatchEnables& enables,
                        const std::vector<MatchRow>& rows) {
    QJsonArray data;
    for (const MatchRow& row : rows) {
        // parseMatchParam reads these arrays by position, so the order has to match table columns
        // 1 to 4.
        data.append(QJsonArray{row.speed, row.power, row.frequency, row.duty});
    }
    return QJsonObject{{QStringLiteral("PowerDataID"), name},
                       {QStringLiteral("power_enable"), enables.power},
                       {QStringLiteral("frequency_enable"), enables.frequency},
                       {QStringLiteral("dutycycle_enable"), enables.duty},
                       {QStringLiteral("power_data"), data}};
}

QJsonObject matchCommand(const QString& name, const QJsonObject& record) {
    return QJsonObject{
        {QStringLiteral("set_weld_param_match_config"), QJsonObject{{name, record}}}};
}

void initMatchTable(QTableWidget* table) {
    if (!table) {
        return;
    }
    table->setFrameShape(QFrame::NoFrame);
    // A table that already has more columns keeps them.
    table->setColumnCount(std::max(table->columnCount(), kColumns));
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, std::max(UiScale::px(60, table), UiScale::px(44, table)));
    for (int column = 1; column < kColumns; ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
    }
    table->clearSpans();
    // Rows are added only where missing, so row 0 and its switches survive a second call; a caller
    // that wants fresh switches has to empty the table first.
    while (table->rowCount() < kFirstDataRow) {
        table->insertRow(table->rowCount());
    }
    table->setRowHeight(0, UiScale::px(38, table));
    table->setRowHeight(1, UiScale::px(38, table));
    placeHeaderLabels(table);
    // Needs the width of column 0 and the labels of row 1, so it runs after both are set.
    keepHeaderLabelsWhole(table);
    placeSwitches(table);
    int number = 1;
    // Numbers 1 to 4 land in table rows 2 to 5.
    for (const MatchRow& row : defaultRows()) {
        addMatchRow(table, number++, row.speed, row.power, row.frequency, row.duty);
    }
}

// Numbers below 1 are refused because they would fall on the header: number 0 would give table row
// 1. Calling again for the same number replaces the item and the spin boxes, which the table owns
// and deletes.
void addMatchRow(QTableWidget* table, int number, double speed, double power, double frequency,
                 double duty) {
    if (!table || number < 1) {
        return;
    }
    const int row = number + 1;
    // Also fills a gap: number 4 on a table with just the two header rows adds rows 2 to 5.
    while (table->rowCount() <= row) {
        table->insertRow(table->rowCount());
    }
    auto* item = new QTableWidgetItem(QString::number(number));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, 0, item);
    const double values[] = {speed, power, frequency, duty};
    for (int i = 0; i < 4; ++i) {
        table->setCellWidget(row, i + 1, makeCellSpin(table, kRanges[i], truncated(values[i])));
    }
    table->setRowHeight(row, UiScale::tableRowHeight(table));
}

EnableButton* matchTableEnableButton(QTableWidget* table, int column) {
    if (!table || table->rowCount() < 1 || column < 0 || column >= table->columnCount()) {
        return nullptr;
    }
    QWidget* cell = table->cellWidget(0, column);
    if (!cell) {
        return nullptr;
    }
    // The cell may be the button itself or the container from wrapMatchSwitchCell with the button
    // inside.
    if (auto* button = qobject_cast<EnableButton*>(cell)) {
        return button;
    }
    return cell->findChild<EnableButton*>();
}

bool matchTableHasEnableSwitches(QTableWidget* table) {
    return matchTableEnableButton(table, 2) && matchTableEnableButton(table, 3) &&
           matchTableEnableButton(table, 4);
}

// Gives null for a cell that is empty or holds something else, such as a header label.
QSpinBox* matchSpinBox(QTableWidget* table, int row, int column) {
    if (!table) {
        return nullptr;
    }
    return qobject_cast<QSpinBox*>(table->cellWidget(row, column));
}

// The result has kDataRows entries whatever the table holds, with 0 for missing cells, so callers
// may index it up to that count.
std::vector<MatchRow> editorRows(QTableWidget* table) {
    std::vector<MatchRow> rows;
    for (int n = 0; n < kDataRows; ++n) {
        const int row = kFirstDataRow + n;
        rows.push_back(MatchRow{spinValue(table, row, 1), spinValue(table, row, 2),
                                spinValue(table, row, 3), spinValue(table, row, 4)});
    }
    return rows;
}

MatchEnables editorEnables(QTableWidget* table) {
    auto on = [table](int column) {
        EnableButton* button = matchTableEnableButton(table, column);
        // A missing switch reads as off, so its column goes untested and is sent as disabled.
        return button && button->getIsEnabled();
    };
    return MatchEnables{on(2), on(3), on(4)};
}

// Cells are written by position over what the table already shows, so switches and rows must have
// been built before. A row or value the record lacks leaves its cell as it is, and each value is
// limited by its spin box. The switches are set before power_data is checked, so a false result
// can still have changed them.
bool parseMatchParam(const QJsonObject& root, const QString& name, QTableWidget* table,
                     int startRow, int startColumn, int maxRows, int maxColumns) {
    if (root.isEmpty() || name.isEmpty() || !table || startRow < 0 || startColumn < 0 ||
        maxRows < 1 || maxColumns < 1) {
        return false;
    }
    if (!root.contains(name)) {
        qWarning().noquote() << "parseMatchParamToTable: PowerData" << name << "not found";
        return false;
    }
    if (!root.value(name).isObject()) {
        qWarning().noquote() << "parseMatchParamToTable: PowerData" << name
                             << "value is not a JSON object";
        return false;
    }
    const QJsonObject record = root.value(name).toObject();
    // toBool accepts a JSON boolean only; a missing field or a number such as 1 reads as off.
    setSwitch(table, 2, record.value(QStringLiteral("power_enable")).toBool(false));
    setSwitch(table, 3, record.value(QStringLiteral("frequency_enable")).toBool(false));
    setSwitch(table, 4, record.value(QStringLiteral("dutycycle_enable")).toBool(false));
    const QJsonValue data = record.value(QStringLiteral("power_data"));
    if (!checkPowerData(data)) {
        return false;
    }
    const QJsonArray rows = data.toArray();
    const int rowCount = std::min(rows.size(), maxRows);
    const int columns = std::min(maxColumns, 4);
    int written = 0;
    for (int i = 0; i < rowCount; ++i) {
        if (!rows.at(i).isArray()) {
            qWarning().noquote() << "parseMatchParamToTable: 'power_data' element" << i
                                 << "is not an array";
            // The gap is not closed up: element 2 still goes to table row startRow + 2.
            continue;
        }
        const QJsonArray values = rows.at(i).toArray();
        for (int j = 0; j < std::min(values.size(), columns); ++j) {
            // Counted per cell, so one value that finds its spin box is enough for a true result.
            if (QSpinBox* spin = matchSpinBox(table, startRow + i, startColumn + j)) {
                spin->setValue(weldparam::toInt(values.at(j)));
                ++written;
            }
        }
    }
    if (written == 0) {
        qWarning().noquote() << "parseMatchParamToTable: No valid data found in 'power_data' array";
        return false;
    }
    return true;
}

QLabel* createMatchHeaderLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("QLabel { border: none; background: transparent; font-weight: 400; "
                       "font-size: 10pt; font-family: \"Segoe UI\"; color: #202020; }"));
    return label;
}

// Stretches on both sides keep the fixed-size button in the middle. Adding row to column makes
// cell the button's parent, which is what lets matchTableEnableButton find it with findChild.
QWidget* wrapMatchSwitchCell(EnableButton* button, QWidget* parent) {
    auto* cell = new QWidget(parent);
    cell->setAutoFillBackground(false);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addStretch();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    return cell;
}

}  // namespace weldmatch
