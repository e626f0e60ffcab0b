/*
 * Collects streamed text into one line and emits it when the log object is destroyed. The base
 * class prints to Qt's debug output; the derived class first stores the line in memory and appends
 * it to a file. The root directory and the stored lines are shared by the whole process and
 * guarded by one mutex.
 */
#include "kemra/qflog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace kemra {

namespace {

struct LogState {
    std::mutex mutex;
    QString root;
    QVector<LoggedLine> lines;
};

LogState& state() {
    static LogState logState;
    return logState;
}

}  // namespace

QLog::QLog(const QString& colour, const QString& prefix, const QString& suffix)
    : m_colour(colour), m_prefix(prefix), m_suffix(suffix) {}

QLog::~QLog() {
    qDebug().noquote() << m_colour + text() + QStringLiteral("\033[0m");
}

QLog& QLog::space() {
    m_spaced = true;
    return *this;
}

QLog& QLog::operator<<(const QString& text) {
    // With m_spaced false, "a" and then "b" merge into one item, "ab"; after space() they stay
    // two, which text() joins as "a b".
    if (m_spaced || m_items.isEmpty()) {
        m_items.append(text);
    } else {
        m_items.last() += text;
    }
    return *this;
}

QString QLog::text() const {
    QString line = m_prefix;
    if (!m_suffix.isEmpty()) {
        line += QLatin1Char(' ') + m_suffix;
    }
    if (!m_items.isEmpty()) {
        line += QLatin1Char(' ') + m_items.join(QLatin1Char(' '));
    }
    return line;
}

QFLog::QFLog(const QString& colour, const QString& prefix, const QString& suffix,
             const QString& directory, const QString& baseName)
    : QLog(colour, prefix, suffix), m_directory(directory), m_baseName(baseName) {}

QFLog::~QFLog() {
    const QString line = text();
    // The path is worked out before the lock is taken: for a relative directory logFilePath()
    // calls logRoot(), which locks the same non-recursive mutex and would deadlock.
    const QString path = logFilePath(m_directory, m_baseName);
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.append({m_directory, m_baseName, line});
    // Opening for append creates a missing file but not its directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line.toUtf8() + '\n');
    }
}

void setLogRoot(const QString& root) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().root = root;
}

QString logRoot() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().root.isEmpty() ? QDir::currentPath() : state().root;
}

QString logFilePath(const QString& directory, const QString& baseName) {
    const QString file = baseName + QStringLiteral(".log");
    // An absolute directory bypasses the root. Otherwise root "/r", directory "a" and base name
    // "b" give "/r/a/b.log".
    if (QDir::isAbsolutePath(directory)) {
        return QDir::cleanPath(directory + QLatin1Char('/') + file);
    }
    return QDir::cleanPath(logRoot() + QLatin1Char('/') + directory + QLatin1Char('/') + file);
}

QVector<LoggedLine> loggedLines() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().lines;
}

void clearLoggedLines() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
}

}  // namespace kemra
