/*
 * Builds log lines that differ only in terminal colour and letter prefix, each stamped with local
 * time to the millisecond.
 */
#include "page/pagelog.h"

#include <QDateTime>
#include <QString>

namespace pagelog {

namespace {

// The prefix needs a %1 for the time. Both marks in the path take one argument, giving
// ./log/venkit/Lumvara/Lumvara.
venkit::QFLog line(const char* colour, const char* prefix) {
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd hh:mm:ss.zzz"));
    return venkit::QFLog(QString::fromLatin1(colour), QString::fromLatin1(prefix).arg(now),
                         QString(), QStringLiteral("./log/venkit/%1/%1").arg("Lumvara"),
                         QStringLiteral("log"));
}

}  // namespace

venkit::QFLog error() {
    return line("\033[31m", "[E|%1]");
}

venkit::QFLog warning() {
    return line("\033[33m", "[W|%1]");
}

venkit::QFLog info() {
    return line("\033[36m", "[I|%1]");
}

}  // namespace pagelog
