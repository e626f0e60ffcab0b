#include "stale_folders.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>

namespace {

const char* const kOwnerFile = "owner.pid";

// The owner's pid, or 0 when the record is missing or unreadable.
qint64 ownerOf(const QString& folder) {
    QFile file(QDir(folder).filePath(QString::fromLatin1(kOwnerFile)));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// A pid taken again by an unrelated process keeps the folder; that errs on the safe side.
bool processExists(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool isStale(const QFileInfo& entry) {
    if (!entry.isDir() || entry.isSymLink() || entry.ownerId() != ::getuid()) {
        return false;
    }
    const qint64 owner = ownerOf(entry.filePath());
    return owner != 0 && !processExists(owner);
}

}  // namespace

bool recordOwner(const QString& folder) {
    // Written whole or not at all: a half-written pid could name a process that is gone.
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(kOwnerFile)));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QByteArray::number(static_cast<qint64>(::getpid())) + '\n');
    return file.commit();
}

int removeStaleFolders(const QString& tempDir) {
    int removed = 0;
    const QFileInfoList entries =
        QDir(tempDir).entryInfoList({QStringLiteral("lumvara-pendant-??????")},
                                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (isStale(entry) && QDir(entry.filePath()).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}
