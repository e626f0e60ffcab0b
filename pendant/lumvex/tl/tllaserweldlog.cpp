/*
 * Builds tagged, time-stamped log lines for the plugin. Errors and warnings go through fileLine,
 * which adds a file path made from the log name, while debug lines get none. The stamp is taken
 * when the line object is created.
 */
#include "tl/tllaserweldlog.h"

#include <QDateTime>

namespace lumva::log {

namespace {

QString stamped(const char* tag) {
    return QStringLiteral("[%1|%2]").arg(
        QLatin1String(tag),
        QDateTime::currentDateTime().toString(QStringLiteral("MM/dd hh:mm:ss.zzz")));
}

venkit::QFLog fileLine(const char* colour, const char* tag, const QString& logName) {
    // Folder and file share the name: Lumvara gives ./log/venkit/Lumvara/Lumvara.
    return venkit::QFLog(QLatin1String(colour), stamped(tag), QString(),
                         QStringLiteral("./log/venkit/%1/%1").arg(logName), QStringLiteral("log"));
}

}  // namespace

QString pluginLogName() {
    return QStringLiteral("Lumvara");
}

QString editorLogName() {
#ifdef Q_OS_WIN
    return QStringLiteral("lumvex");
#else
    return pluginLogName();
#endif
}

venkit::QFLog error(const QString& logName) {
    return fileLine("\033[31m", "E", logName);
}

venkit::QFLog warning(const QString& logName) {
    return fileLine("\033[33m", "W", logName);
}

venkit::QLog debug() {
    return venkit::QLog(QStringLiteral("\033[32m"), stamped("D"), QString());
}

}  // namespace lumva::log
