/*
 * Qt's messages pass through a handler that strips colour codes and appends each to one open file.
 * sendLogLinesTo opens that file and installs the handler, which finds the descriptor in g_logFd.
 */
#include "log_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

namespace {

int g_logFd = -1;

QByteArray withoutColours(const QString& text) {
    // Matches an escape, a bracket, digits or semicolons and an m: ESC[1;31mred becomes red.
    static const QRegularExpression colour(QStringLiteral("\033\\[[0-9;]*m"));
    return QString(text).remove(colour).toUtf8();
}

// One write per line with O_APPEND: lines of other threads and of the simulated controller do
// not tear each other.
void writeLine(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray line = withoutColours(message) + '\n';
    // A line that the file did not take goes to stderr instead of being lost.
    if (::write(g_logFd, line.constData(), static_cast<size_t>(line.size())) < 0 ||
        type == QtFatalMsg) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
}

}  // namespace

QString logFilePath(const QString& workDir) {
    const QString named = qEnvironmentVariable("LUMVARA_LOG_FILE");
    return named.isEmpty() ? QDir(workDir).filePath(QStringLiteral("lumvara-pendant.log"))
                           : QFileInfo(named).absoluteFilePath();
}

bool sendLogLinesTo(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // Set before the handler is installed, which may be called at once from another thread.
    g_logFd = fd;
    qInstallMessageHandler(writeLine);
    return true;
}
