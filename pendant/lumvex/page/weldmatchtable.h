#pragma once
// The speed-matching tables "PowerData1" to "PowerData10" (weld_param_match): the check before
// sending and the record sent, free of widgets; and the editor table of the weld data page with
// its two header rows, the three enable switches and four data rows of spin boxes.

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

class EnableButton;
class QLabel;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace weldmatch {

constexpr int kTableCount = 10;
constexpr int kDataRows = 4;
// Table rows 0 and 1 are the header; data row n (from 1) is table row n + 1.
constexpr int kFirstDataRow = 2;

// "PowerData" followed by number.
QString tableName(int number);

struct MatchRow {
    int speed = 0;
    int power = 0;
    int frequency = 0;
    int duty = 0;
};

struct MatchEnables {
    bool power = false;
    bool frequency = false;
    bool duty = false;
};

// The default rows the editor is rebuilt with.
std::vector<MatchRow> defaultRows();

enum class MatchColumn { Power, Frequency, Duty, Speed };

// Neighbouring data rows `row` and `row` + 1 (from 1) where column does not increase.
struct MatchFailure {
    MatchColumn column;
    int row;
};

// The first failure: pairs in row order, within a pair power, frequency, duty cycle (each only
// while enabled), then speed.
std::optional<MatchFailure> firstFailure(const std::vector<MatchRow>& rows,
                                         const MatchEnables& enables);
int valueOf(const MatchRow& row, MatchColumn column);
// The source text of the operator warning (%1, %2: the two data rows) and the log head.
const char* failureMessage(MatchColumn column);
const char* failureLogText(MatchColumn column);

// {"PowerDataID", the three enables, "power_data": [[speed, power, frequency, duty], ...]}.
QJsonObject matchRecord(const QString& name, const MatchEnables& enables,
                        const std::vector<MatchRow>& rows);
// {"set_weld_param_match_config": {name: record}}.
QJsonObject matchCommand(const QString& name, const QJsonObject& record);

// --- the editor table ---

// Rebuilds the header rows and default rows; switches already in row 0 stay as they are.
void initMatchTable(QTableWidget* table);
// Writes data row number (from 1) with new spin boxes; values are cut toward zero and then
// limited by the spin boxes.
void addMatchRow(QTableWidget* table, int number, double speed, double power, double frequency,
                 double duty);
// The switch in row 0 of column, or null.
EnableButton* matchTableEnableButton(QTableWidget* table, int column);
bool matchTableHasEnableSwitches(QTableWidget* table);
QSpinBox* matchSpinBox(QTableWidget* table, int row, int column);
// The four data rows and the three switches as the editor shows them.
std::vector<MatchRow> editorRows(QTableWidget* table);
MatchEnables editorEnables(QTableWidget* table);
// Copies table name of root into the editor; false when nothing was written.
bool parseMatchParam(const QJsonObject& root, const QString& name, QTableWidget* table,
                     int startRow, int startColumn, int maxRows, int maxColumns);

QLabel* createMatchHeaderLabel(const QString& text, QWidget* parent);
QWidget* wrapMatchSwitchCell(EnableButton* button, QWidget* parent);

}  // namespace weldmatch
