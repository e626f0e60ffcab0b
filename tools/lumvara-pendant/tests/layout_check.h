#pragma once
// What an operator would see cut on a shown page: a text wider or taller than the room its
// widget gives it, a widget clipped by something that cannot scroll to it, two fields on top of
// each other. Each finding is one line naming the widget and its text.

#include <QStringList>

class QWidget;

// Texts (labels, buttons, tabs, header sections, table items, combo and spin box values) that
// do not show whole below root. A header section or a table item may be narrower than its text
// when it elides visibly: an ellipsis and the whole text as its tooltip.
QStringList cutTexts(QWidget* root);
// Pairs of visible fields (labels, buttons, switches, combo boxes, spin boxes, line edits)
// below root whose visible parts overlap.
QStringList overlappingFields(QWidget* root);
