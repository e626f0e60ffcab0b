#pragma once

#include <QComboBox>
#include <QLabel>

// The parts the editors' forms are built from: named as their members, so that style sheets and
// tests find them by object name.
namespace tlform {

QComboBox* makeCombo(QWidget* parent, const char* name);
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString());

}  // namespace tlform
