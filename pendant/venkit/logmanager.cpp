/*
 * Writes log lines to the console and to per-day files, and keeps the log folder within a size
 * limit. A file line gets its name from PluginLogFileManager when it is built, takes items through
 * the stream operators, and on destruction ends the line, closes the file and reports the new
 * size. The manager is one shared object, and its mutex guards the file indexes, recorded sizes
 * and running total that all lines share. A failed open or write leads to the deletion of old logs
 * if the system error means lack of space.
 */
#include "venkit/logmanager.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageLogger>

#include <algorithm>
#include <cerrno>

namespace venkit {

namespace {

// Compared with a strict "greater than", so 10485760 bytes, exactly 10 MiB, is the smallest size
// that rotates.
constexpr qint64 kRotateAbove = 0x9FFFFF;      // 10 MiB - 1
constexpr qint64 kTotalLimit = 209715200;      // 200 MiB
// Lies below kTotalLimit so that recovery after a failed write frees some room instead of stopping
// right at the limit.
constexpr qint64 kRecoveryTarget = 199229440;  // 190 MiB
constexpr double kBytesPerMiB = 1048576.0;
const char* const kResetColour = "\033[0m";

QStringList logNameFilter() {
    return {QStringLiteral("*.log")};
}

QString currentDate() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString keyOf(const QString& base, const QString& date) {
    return QStringLiteral("%1_%2").arg(base, date);
}

// Accepts ASCII digits alone; QChar::isDigit would also take the digits of other scripts.
bool isDecimal(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
}

// A path base that climbs out of its folder could put files, scans and deletions anywhere.
bool isConfinedPath(const QString& path) {
    // Compares whole segments, so logs/../x is refused while a name such as a..b passes.
    const QStringList segments = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    return !segments.contains(QStringLiteral(".."));
}

void warnRefusedPath(const QString& path) {
    qWarning().noquote() << QStringLiteral(
                                "[venkit-log] path leaves its log folder, no file is used. path=%1")
                                .arg(path);
}

// Finds the folder whose logs are counted together. For /data/venkit/arm/arm the file's folder is
// /data/venkit/arm, the marker is found at 5, and the first 5 + 8 - 1 = 12 characters give
// /data/venkit. The last marker counts if there are several.
QDir pluginLogRootDir(const QString& path) {
    const QDir dir = QFileInfo(path).dir();
    const QString cleaned = QDir::fromNativeSeparators(QDir::cleanPath(dir.path()));
    const QString marker = QStringLiteral("/venkit/");
    const int at = cleaned.lastIndexOf(marker);
    if (at >= 0) {
        return QDir(cleaned.left(at + marker.size() - 1));
    }
    // A file directly in the venkit folder has no slash after that name, so the marker search
    // above misses it.
    if (cleaned == QLatin1String("venkit") || cleaned.endsWith(QLatin1String("/venkit"))) {
        return QDir(cleaned);
    }
    return dir;
}

// Reads a name from its end, the reverse of buildFileName: arm_20250102_3 gives base arm, date
// 20250102 and index 3, and arm_20250102 gives index 0. The output arguments are written only on
// success.
bool extractLogFileMeta(const QString& baseName, QString& base, QString& date, int& index) {
    const QStringList parts = baseName.split(QLatin1Char('_'));
    if (parts.size() < 2) {
        return false;
    }
    int datePos = parts.size() - 1;
    int parsedIndex = 0;
    if (parts.size() > 2 && isDecimal(parts.last())) {
        bool ok = false;
        const int value = parts.last().toInt(&ok);
        // A number too large for int leaves datePos on the last part, which then fails the check
        // for eight digits.
        if (ok) {
            parsedIndex = value;
            datePos = parts.size() - 2;
        }
    }
    const QString& datePart = parts.at(datePos);
    if (datePart.size() != 8 || !isDecimal(datePart)) {
        return false;
    }
    // Eight digits fit an int, so this conversion needs no ok flag.
    const int dateValue = datePart.toInt();
    if (dateValue < 20000101 || dateValue > 29991231) {
        return false;
    }
    const QString joined = parts.mid(0, datePos).join(QLatin1Char('_'));
    if (joined.isEmpty()) {
        return false;
    }
    base = joined;
    date = datePart;
    index = parsedIndex;
    return true;
}

// A file this manager may count and delete: named like a plugin log file and, in a root named
// "venkit", inside a plugin's folder (the framework's own log lies in the root itself).
bool isPluginLogFile(const QDir& root, const QFileInfo& info) {
    QString base;
    QString date;
    int index = 0;
    // The two base names differ when the name has more than one dot, so a file such as
    // arm_20250102.old.log is left alone.
    if (info.suffix() != QLatin1String("log") || info.completeBaseName() != info.baseName() ||
        !extractLogFileMeta(info.baseName(), base, date, index)) {
        return false;
    }
    return root.dirName() != QLatin1String("venkit") ||
           QDir(info.absolutePath()) != QDir(root.absolutePath());
}

QList<QFileInfo> pluginLogFiles(const QDir& root) {
    QList<QFileInfo> files;
    QDirIterator it(root.absolutePath(), logNameFilter(), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (isPluginLogFile(root, it.fileInfo())) {
            files << it.fileInfo();
        }
    }
    return files;
}

// Deleting old logs mends only a full disk or a file-size limit; after a permission or path
// error it would only lose logs.
bool isSpaceFailure(int code) {
#ifdef EDQUOT
    // Not every platform defines the quota error, hence the guard; where it exists, a used-up
    // quota counts like a full disk.
    if (code == EDQUOT) {
        return true;
    }
#endif
    return code == ENOSPC || code == EFBIG;
}

void warnNoCleanup(const QString& fileName) {
    qWarning().noquote() << QStringLiteral(
                                "[venkit-log-cleanup] not a space failure, no cleanup. file=%1")
                                .arg(fileName);
}

void ensureDirectory(const QDir& dir) {
    if (!dir.exists()) {
        // mkpath with "." creates the directory itself together with its missing parents.
        dir.mkpath(QStringLiteral("."));
    }
}

}  // namespace

// ---- QLog ----

QLog::QLog(const QString& colour, const QString& prefix, const QString& suffix)
    : stream(QMessageLogger(nullptr, 0, nullptr).debug()) {
    // Without automatic blanks and quotes the colour code, prefix and text join exactly as passed.
    stream.nospace();
    stream.noquote();
    *this << colour << prefix;
    if (!suffix.isEmpty()) {
        *this << suffix;
    }
}

QLog::~QLog() {
    // QDebug emits the message when the stream member is destroyed, after this body, so the reset
    // code still belongs to the same line.
    stream << kResetColour;
    // In space mode QDebug would drop the line's final blank; the closing colour keeps its own.
    stream.nospace();
}

QLog& QLog::space() {
    // QDebug::space() would also write a blank at once; only the items are followed by one.
    stream.setAutoInsertSpaces(true);
    return *this;
}

QLog& QLog::operator<<(const QString& text) {
    // QDebug reads a const char* as UTF-8, which matches this conversion; the text ends at its
    // first NUL character.
    stream << text.toUtf8().constData();
    return *this;
}

QLog& QLog::operator<<(const QVariant& value) {
    stream << value.toString().toUtf8().constData();
    return *this;
}

QLog& QLog::operator<<(const void* pointer) {
    stream << pointer;
    return *this;
}

// ---- FLog ----

FLog::FLog(const QString& prefix, const QString& suffix, const QString& pathBase,
           const QString& ext)
    : stream(&file), pathBase(pathBase) {
    stream.nospace();
    stream.noquote();
    PluginLogFileManager& manager = PluginLogFileManager::instance();
    // An empty name means that the path was refused. The file then stays closed, and the stream
    // operators and the destructor skip their work.
    fileName = manager.getProperLogFileName(pathBase, ext);
    if (fileName.isEmpty()) {
        return;
    }
    int code = 0;
    if (!openFile(code)) {
        qWarning().noquote() << QStringLiteral(
                                    "[venkit-log-cleanup] open log failed before cleanup. "
                                    "file=%1 error=%2")
                                    .arg(fileName, file.errorString());
        // code holds the errno of the failed open; any cause other than lack of space ends the
        // attempt and drops the line.
        if (!isSpaceFailure(code)) {
            warnNoCleanup(fileName);
            return;
        }
        manager.recoverFromWriteFailure(pathBase);
        // Asks again, since the day may have changed meanwhile; the call also sets the recorded
        // size to 0 if the cleanup removed this file.
        fileName = manager.getProperLogFileName(pathBase, ext);
        // There is one retry. If it fails too, the line is dropped, so a full disk cannot hold the
        // caller in a loop.
        if (!openFile(code)) {
            qWarning().noquote() << QStringLiteral(
                                        "[venkit-log-cleanup] open log failed after cleanup. "
                                        "file=%1 error=%2")
                                        .arg(fileName, file.errorString());
            return;
        }
        qWarning().noquote()
            << QStringLiteral("[venkit-log-cleanup] open log succeeded after cleanup. file=%1")
                   .arg(fileName);
    }
    *this << prefix;
    if (!suffix.isEmpty()) {
        *this << suffix;
    }
}

FLog::~FLog() {
    if (!file.isOpen()) {
        return;
    }
    // endl flushes the text stream into the file; no blank may follow it.
    errno = 0;
    stream << Qt::endl;
    file.flush();
    // errno is read straight after the flush, before other calls can overwrite it. The error state
    // and size are also taken while the file is open, because closing can clear the error.
    const int code = errno;
    const QFileDevice::FileError error = file.error();
    const QString errorText = file.errorString();
    const qint64 size = file.size();
    // Closed before the manager is called, because both of its calls below can delete log files,
    // this one included.
    file.close();
    PluginLogFileManager& manager = PluginLogFileManager::instance();
    // The size is reported after a failed write too, as part of the line may have reached the
    // file.
    manager.updateFileSize(fileName, size);
    if (error == QFileDevice::NoError) {
        return;
    }
    if (!isSpaceFailure(code)) {
        warnNoCleanup(fileName);
        return;
    }
    qWarning().noquote() << QStringLiteral(
                                "[venkit-log-cleanup] write log failed, trigger cleanup. "
                                "file=%1 error=%2")
                                .arg(fileName, errorText);
    manager.recoverFromWriteFailure(pathBase);
}

// code: the system error of a failed open.
bool FLog::openFile(int& code) {
    code = 0;
    if (fileName.isEmpty()) {
        return false;
    }
    ensureDirectory(QFileInfo(fileName).dir());
    // QFile must not be renamed while open; that holds here because the second call follows a
    // failed open.
    file.setFileName(fileName);
    // Cleared first so that a leftover value from an earlier call is not taken for the cause of
    // this failure.
    errno = 0;
    // Append implies writing in Qt and creates the file if it is missing.
    if (file.open(QIODevice::Append)) {
        return true;
    }
    code = errno;
    return false;
}

FLog& FLog::space() {
    stream.setAutoInsertSpaces(true);
    return *this;
}

FLog& FLog::operator<<(const QString& text) {
    if (file.isOpen()) {
        stream << text.toUtf8().constData();
    }
    return *this;
}

FLog& FLog::operator<<(const QVariant& value) {
    if (file.isOpen()) {
        stream << value.toString().toLocal8Bit().constData();
    }
    return *this;
}

FLog& FLog::operator<<(const void* pointer) {
    if (file.isOpen()) {
        stream << pointer;
    }
    return *this;
}

// ---- QFLog ----

QFLog::QFLog(const QString& colour, const QString& prefix, const QString& suffix,
             const QString& pathBase, const QString& ext)
    : console(colour, prefix, suffix), fileLine(prefix, suffix, pathBase, ext) {}

// Members are destroyed in reverse order of declaration, so fileLine finishes first. Swapping them
// in the class would swap the order of the two outputs.
QFLog::~QFLog() = default;

QFLog& QFLog::space() {
    console.space();
    fileLine.space();
    return *this;
}

QFLog& QFLog::operator<<(const QString& text) {
    console << text;
    fileLine << text;
    return *this;
}

QFLog& QFLog::operator<<(const QVariant& value) {
    console << value;
    fileLine << value;
    return *this;
}

QFLog& QFLog::operator<<(const void* pointer) {
    console << pointer;
    fileLine << pointer;
    return *this;
}

// ---- PluginLogFileManager ----

PluginLogFileManager::PluginLogFileManager(QObject* parent) : QObject(parent) {}

// The local static is built on first use, and the language makes that initialisation thread-safe.
PluginLogFileManager& PluginLogFileManager::instance() {
    static PluginLogFileManager manager(nullptr);
    return manager;
}

// Index 0 adds no number: arm becomes arm_20250102.log, and with index 3 arm_20250102_3.log.
// extractLogFileMeta parses this form, so the two must change together.
QString PluginLogFileManager::buildFileName(const QString& pathBase, const QString& date, int index,
                                            const QString& ext) const {
    if (index == 0) {
        // The arg overload with several strings fills the places in one pass, so a "%1" inside the
        // path base is not replaced again.
        return QStringLiteral("%1_%2.%3").arg(pathBase, date, ext);
    }
    return QStringLiteral("%1_%2_%3.%4").arg(pathBase, date, QString::number(index), ext);
}

// Returns the file that the next line belongs in, or an empty text for a refused path. It works
// out the day's index on first use, then moves to the next index if the current file is too large.
QString PluginLogFileManager::getProperLogFileName(const QString& pathBase, const QString& ext) {
    if (!isConfinedPath(pathBase)) {
        warnRefusedPath(pathBase);
        return QString();
    }
    // Held to the end, since the private helpers change the shared state without locking. They
    // must not call a public method that locks: the mutex is not recursive and the thread would
    // block itself.
    const std::lock_guard<std::mutex> locker(mutex);
    initializeLogRoot(pathBase);

    const QString date = currentDate();
    const QFileInfo baseInfo(pathBase);
    const QString base = baseInfo.fileName();
    const QString key = keyOf(base, date);
    const QDir baseDir = baseInfo.dir();

    if (!knownBases.contains(base)) {
        ensureDirectory(baseDir);
        knownBases << base;
    }
    // True for the first line of this base on a new day, which is how the daily change of file
    // comes about: the date is part of the key.
    if (!currentIndex.contains(key)) {
        currentIndex.insert(key, 0);
        currentSize.insert(key, 0);
        ensureDirectory(baseDir);
        // A restart on the same day goes on with that day's highest numbered file.
        const QStringList names =
            baseDir.entryList({QStringLiteral("%1_%2*.%3").arg(base, date, ext)}, QDir::Files);
        int highest = 0;
        for (const QString& name : names) {
            QString fileBase;
            QString fileDate;
            int fileIndex = 0;
            // The wildcard after the date also lets through names that are not numbered log files,
            // so each name is parsed and its base compared.
            if (extractLogFileMeta(QFileInfo(name).baseName(), fileBase, fileDate, fileIndex) &&
                fileBase == base) {
                highest = std::max(highest, fileIndex);
            }
        }
        currentIndex.insert(key, highest);
        const QFileInfo highestFile(buildFileName(pathBase, date, highest, ext));
        if (highestFile.exists()) {
            currentSize.insert(key, highestFile.size());
        }
    }

    int index = currentIndex.value(key);
    const QFileInfo current(buildFileName(pathBase, date, index, ext));
    if (current.exists()) {
        currentSize.insert(key, current.size());
        // Rotation happens before a line is written, not during it, so a file can exceed the limit
        // by its last line. With index 2 at 10485760 bytes, the line goes to index 3.
        if (current.size() > kRotateAbove) {
            ++index;
            currentIndex.insert(key, index);
            currentSize.insert(key, 0);
            cleanupOldFiles(pathBase, kTotalLimit, false);
        }
    } else {
        // The file is new or was deleted; with 0 recorded, updateFileSize later adds its whole
        // size to the total.
        currentSize.insert(key, 0);
    }
    return buildFileName(pathBase, date, index, ext);
}

void PluginLogFileManager::updateFileSize(const QString& filePath, qint64 newSize) {
    if (!isConfinedPath(filePath)) {
        warnRefusedPath(filePath);
        return;
    }
    const std::lock_guard<std::mutex> locker(mutex);
    QString base;
    QString date;
    int index = 0;
    if (!extractLogFileMeta(QFileInfo(filePath).baseName(), base, date, index)) {
        return;
    }
    const QString key = keyOf(base, date);
    // Only the growth is added: a file recorded at 1000 bytes that now has 1080 raises the total
    // by 80.
    const qint64 previous = currentSize.value(key, 0);
    currentSize.insert(key, newSize);
    totalSize += newSize - previous;
    if (totalSize > kTotalLimit) {
        // The file path serves as well as a path base here, because the log root is derived from
        // the folder alone.
        cleanupOldFiles(filePath, kTotalLimit, false);
    }
}

void PluginLogFileManager::recoverFromWriteFailure(const QString& pathBase) {
    if (!isConfinedPath(pathBase)) {
        warnRefusedPath(pathBase);
        return;
    }
    const std::lock_guard<std::mutex> locker(mutex);
    const QDir root = pluginLogRootDir(pathBase);
    ensureDirectory(root);
    // Counts the disk anew, as the running total may not reflect files changed by others.
    rescanTotalLogSize(root.absolutePath());
    qWarning().noquote() << QStringLiteral(
                                "[venkit-log-cleanup] write failure, try to free old logs. "
                                "dir=%1 total=%2MB target=%3MB forceDeleteOne=true")
                                .arg(root.absolutePath(),
                                     QString::number(totalSize / kBytesPerMiB, 'f', 2),
                                     QString::number(kRecoveryTarget / kBytesPerMiB, 'f', 2));
    // Forces one deletion even below the target: with 50 MiB of logs on a full disk, the size rule
    // alone would free nothing.
    cleanupOldFiles(pathBase, kRecoveryTarget, true);
}

// Runs once per process, under the caller's lock, so that logs left by earlier runs count towards
// the total from the first line on.
void PluginLogFileManager::initializeLogRoot(const QString& pathBase) {
    if (initialized) {
        return;
    }
    const QDir root = pluginLogRootDir(pathBase);
    ensureDirectory(root);
    rescanTotalLogSize(root.absolutePath());
    if (totalSize > kTotalLimit) {
        cleanupOldFiles(pathBase, kTotalLimit, false);
    }
    initialized = true;
}

void PluginLogFileManager::rescanTotalLogSize(const QString& rootPath) {
    qint64 total = 0;
    // Counts the same set of files that cleanupOldFiles may delete; if the two differed, the total
    // could stay above a limit that no deletion can reach.
    for (const QFileInfo& info : pluginLogFiles(QDir(rootPath))) {
        total += info.size();
    }
    totalSize = total;
}

// Deletes the oldest logs below the root until totalSize is at most maxTotalBytes. The caller
// holds the mutex and has brought totalSize up to date.
void PluginLogFileManager::cleanupOldFiles(const QString& path, qint64 maxTotalBytes,
                                           bool forceDeleteOne) {
    const QDir root = pluginLogRootDir(path);
    if (!root.exists()) {
        return;
    }
    QList<QFileInfo> files = pluginLogFiles(root);
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime timeA = a.lastModified();
        const QDateTime timeB = b.lastModified();
        if (timeA != timeB) {
            return timeA < timeB;
        }
        // Equal times are settled by path, which gives the sort a fixed order.
        return a.absoluteFilePath() < b.absoluteFilePath();
    });

    bool deletedOne = false;
    for (const QFileInfo& info : files) {
        // Being within the limit ends the loop, but with forceDeleteOne not before one file has
        // gone. At 195 MiB with a 190 MiB target and 10 MiB files, one deletion leaves 185 MiB and
        // the next round stops.
        if (totalSize <= maxTotalBytes && (!forceDeleteOne || deletedOne)) {
            break;
        }
        const qint64 size = info.size();
        // A file that cannot be removed lowers nothing and does not count as the forced deletion;
        // the loop goes on with the next one.
        if (QFile::remove(info.absoluteFilePath())) {
            totalSize -= size;
            deletedOne = true;
            qDebug() << "Cleaned old log file:" << info.fileName() << "size:" << size;
        }
    }
    // Replaces the subtracted figure with the sizes actually on disk.
    rescanTotalLogSize(root.absolutePath());
}

}  // namespace venkit
