#pragma once
// Sizes of fonts, form rows, combo boxes and style sheets for the screen a page is shown on.
// Layout pixels stay as they are; text follows half of the screen's growth above 96 DPI and
// the application's font zoom. A null reference widget means the primary screen.

#include <QFont>
#include <QString>

class QComboBox;
class QWidget;

namespace UiScale {

// Damped scale over undamped scale: 1.0 up to 96 DPI, below 1.0 above it.
double contentScaleRatio(const QWidget* reference);
// Damped scale times the host font zoom.
double fontFactor(const QWidget* reference);
double factor(const QWidget* reference);
double layoutFactor(const QWidget* reference);

// Layout sizes: at least 1, not scaled.
int pxLayout(int value, const QWidget* reference);
int px(int value, const QWidget* reference);
// Pixel sizes of text: scaled by the font factor, at least 1.
int pxFont(int value, const QWidget* reference);
// Point sizes: scaled by the content ratio; sizes below 1 are returned as they are.
int adjustedPointSize(int pointSize, const QWidget* reference);
QFont contentFont(const QWidget* reference, int pointSize);
// Point sizes and pixel font sizes of the sheet scaled by the content ratio.
QString scaleStylesheet(const QString& styleSheet, const QWidget* reference);

int tableRowHeight(const QWidget* reference);
int formRowHeight(const QWidget* reference);
int detailFormRowHeight(const QWidget* reference);
// Width that shows the combo's widest item.
int comboMinWidthForItems(const QComboBox* combo, const QWidget* reference);

// Popup of at most maxVisible rows (10 below 1), uniform rows, no horizontal scroll bar.
void configureComboBoxPopup(QComboBox* combo, int maxVisible);
void configureDetailComboBoxPopup(QComboBox* combo, const QWidget* reference);
void adjustIoPageComboBoxPopup(QComboBox* combo, int maxVisible);
void installIoPageComboBoxPopupFilter(QComboBox* combo, int maxVisible);
// Whenever the popup shows, it is shrunk to its rows (once per combo box).
void limitComboBoxPopupHeight(QComboBox* combo, int maxVisible);
// As limitComboBoxPopupHeight, and the popup opens directly under the combo box.
void forceComboBoxPopupBelow(QComboBox* combo, int maxVisible);

void applyExpandingPage(QWidget* page);
// The content font on every spin box, double spin box and combo box below root.
void applyContentFonts(QWidget* root, int pointSize);
// Row heights, widths, size policies and grid spacings of the process-data detail form;
// everything inside "frame_config_header" keeps its own.
void applyWeldParamDetailPage(QWidget* page, const QWidget* reference);

}  // namespace UiScale
