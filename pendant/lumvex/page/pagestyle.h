#pragma once
// Style sheets and style helpers shared by the configuration pages. Sheets returned here are
// not scaled yet: callers pass them through UiScale::scaleStylesheet for the widget they style.

#include <QString>

class QComboBox;
class QFrame;
class QGroupBox;
class QTableWidget;
class QWidget;

// The sheet set on a whole configuration page.
QString pageStyleSheet();
// The sheet of the pages' tab widgets.
QString tabStyleSheet();

// A combo box of height `height`; a radius or drop-down width below 1 takes the default.
QString kiremoComboBoxStyleSheet(const QWidget* widget, int height, int radius, int dropDownWidth,
                                 bool fixedHeight);
// The arrow image is white: the drop-down behind it is filled so that it shows on the white
// field, and greyed while the combo box is disabled. Appended after a combo box's own rules.
QString comboDropDownFillRules(int innerRadius);
// Disabled spin boxes get the greyed field of disabled combo boxes instead of the white one that
// looks editable. scope prefixes the selectors ("QFrame " or empty).
QString spinBoxDisabledRules(const QString& scope);
// Row height of the IO page's combo boxes, from the 10 pt content font.
int ioPageComboRowHeight(const QWidget* reference);
// A height below 1 is taken from ioPageComboRowHeight.
void applyIoPageComboBoxStyle(QComboBox* combo, int popupRows, int height);
void setGroupBoxDetailCompactStyle(QGroupBox* box);
// The bordered settings panel with its title, labels, combo boxes and spin boxes.
void setPanelFrameStyle(QFrame* frame);
// A header text wider than its section ends in an ellipsis, the whole text shown as its tooltip;
// run again after the header texts change.
void elideHeaderTexts(QTableWidget* table);
