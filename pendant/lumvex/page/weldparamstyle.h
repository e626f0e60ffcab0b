#pragma once
// The weld data page's own look: its table sheet, the sheets of the process data editor's
// header, panels and spin boxes, and the layout helpers of the editor's compaction pass. The
// page's look members (WeldParameterPage::initStyle and the detail-page passes) live in the
// source file beside these.

#include <QList>
#include <QString>

class QFrame;
class QLayout;
class QWidget;

QString weldTableStyleSheet();
QString detailHeaderStyleSheet(const QWidget* reference);
QString detailPanelStyleSheet();
QString detailSpinStyleSheet(int rowHeight);

void applyDetailConfigHeaderPanelStyle(QFrame* frame, const QWidget* reference);
void applyDetailConfigInnerPanelStyles(const QList<QFrame*>& panels);
// Vertically expanding spacers, also in nested layouts, shrink to 0 x 0 and stay there.
void collapseVerticalSpacers(QLayout* layout);
// Grids of more than two columns below the editor's tab widget: only the unit column stretches.
void fixDetailConfigGridColumnStretch(QWidget* page);
