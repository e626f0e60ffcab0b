#pragma once
// The command line of lumvara-pendant.

#include <QSize>
#include <QString>
#include <QStringList>

// The smallest window the pages are laid out for; --size refuses a smaller one.
inline QSize smallestPendantSize() {
    return QSize(800, 600);
}

struct PendantOptions {
    QSize size{1024, 768};
    QString controller;  // empty: start an own simulated controller
    QString language;    // "zh_CN" or empty
    QString screenshotDir;
};

// False with the reason (or the usage for --help, with `help` set).
bool parsePendantOptions(const QStringList& args, PendantOptions& options, QString& error,
                         bool& help);
QString pendantUsage();
