#pragma once
// Style sheets and style helpers shared by the configuration pages. Sheets returned here are
// not scaled yet: callers pass them through UiScale::scaleStylesheet for the widget they style.

#include <QString>

class QComboBox;
class QFrame;
class QGroupBox;
class QWidget;

// The sheet set on a whole configuration page.
QString pageStyleSheet();
// The sheet of the pages' tab widgets.
QString tabStyleSheet();

// A combo box of height `height`; a radius or drop-down width below 1 takes the default.
QString kiremoComboBoxStyleSheet(const QWidget* widget, int height, int radius, int dropDownWidth,
                                 bool fixedHeight);
// Row height of the IO page's combo boxes, from the 10 pt content font.
int ioPageComboRowHeight(const QWidget* reference);
// A height below 1 is taken from ioPageComboRowHeight.
void applyIoPageComboBoxStyle(QComboBox* combo, int popupRows, int height);
void setGroupBoxDetailCompactStyle(QGroupBox* box);
// The bordered settings panel with its title, labels, combo boxes and spin boxes.
void setPanelFrameStyle(QFrame* frame);
