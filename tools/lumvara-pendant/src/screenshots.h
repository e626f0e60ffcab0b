#pragma once
// Renders the window with the main page and each configuration page (the weld data page's
// editors included), the monitor dialog and each instruction editor of the program editor to
// PNG files. File names come from object names and keys and end with the language, so the
// sets of two languages can share a folder.

#include <QString>
#include <QStringList>

class QWidget;

// The files written (false with the reason when one could not be).
bool takeScreenshots(QWidget& window, const QString& directory, const QString& language,
                     QStringList& written, QString& error);
