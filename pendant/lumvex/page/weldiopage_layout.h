#pragma once
// Geometry and look of the weld IO page's two tables, shared by its row building and its
// layout refresh.

#include <QFont>
#include <QFontMetrics>
#include <QString>

class QComboBox;
class QTableWidget;
class QWidget;

// A cell container that centres widget vertically; a child of table.
QWidget* wrapTableCell(QWidget* widget, QWidget* table);
// The assign cell: the port combo stretching, the index combo beside it, centred vertically.
QWidget* wrapAssignCell(QComboBox* port, QComboBox* bias, QWidget* table);

int columnWidthForHeaderText(const QFontMetrics& metrics, const QString& text, QWidget* page,
                             int minimum);
QFont ioTableHeaderFont(QWidget* page);
int ioTableHeaderRowHeight(QWidget* page);
int ioTableBiasComboWidth(QWidget* page);
int ioTableNoColumnWidth(QTableWidget* table, QWidget* page);
int ioTableNameColumnWidth(QTableWidget* table, QWidget* page);
int ioTableTypeColumnWidth(QTableWidget* table, QWidget* page);
int ioTableAssignColumnMinWidth(QTableWidget* table, QWidget* page);

void configureIoTableHeader(QTableWidget* table, QWidget* page);
void fitSingleIoTable(QTableWidget* table, QWidget* page);
void applyIoTableCellWrapperChrome(QWidget* cell, int column);
void applyIoTableRowMetrics(QTableWidget* table, QWidget* page, int rowHeight);
void refreshIoTablesPresentation(QWidget* page, QTableWidget* output, QTableWidget* input);

// The tables' sheet, the rules of the cell containers and name labels included.
QString ioTableWidgetStyleSheet(const QWidget* page, int comboHeight);
QString ioTableCellRules();
QString ioTableBiasComboBoxStyleSheet(const QWidget* combo, int height);

// Re-selects the current item with signals blocked so that a closed combo shows its text.
void refreshComboClosedDisplay(QComboBox* combo);
