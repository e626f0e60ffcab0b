#pragma once
// Renders the window with each configuration page and the main page, and each instruction
// editor of the program editor, to PNG files.

#include <QString>
#include <QStringList>

class QWidget;

// The files written (false with the reason when one could not be).
bool takeScreenshots(QWidget& window, const QString& directory, QStringList& written,
                     QString& error);
