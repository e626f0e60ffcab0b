#pragma once

#include <QDebug>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>

namespace venkit {

// One coloured console line, emitted as one Qt debug message when the object goes away.
class QLog {
  public:
    QLog(const QString& colour, const QString& prefix, const QString& suffix);
    ~QLog();
    QLog(const QLog&) = delete;
    QLog& operator=(const QLog&) = delete;

    QLog& space();
    QLog& operator<<(const QString& text);
    QLog& operator<<(const QVariant& value);
    QLog& operator<<(const void* pointer);
    // Text literals and numbers would otherwise bind to the pointer overload.
    template <typename T>
    QLog& operator<<(const T& value) {
        stream << value;
        return *this;
    }

  private:
    QDebug stream;
};

// One line appended to the plugin's log file of the day; dropped when no file could be opened.
class FLog {
  public:
    FLog(const QString& prefix, const QString& suffix, const QString& pathBase, const QString& ext);
    ~FLog();
    FLog(const FLog&) = delete;
    FLog& operator=(const FLog&) = delete;

    FLog& space();
    FLog& operator<<(const QString& text);
    FLog& operator<<(const QVariant& value);
    FLog& operator<<(const void* pointer);
    template <typename T>
    FLog& operator<<(const T& value) {
        if (file.isOpen()) {
            stream << value;
        }
        return *this;
    }

  private:
    bool openFile(int& code);

    QFile file;
    QDebug stream;
    QString fileName;
    QString pathBase;
};

// Console and file at once; the file line is completed before the console line.
class QFLog {
  public:
    QFLog(const QString& colour, const QString& prefix, const QString& suffix,
          const QString& pathBase, const QString& ext);
    ~QFLog();

    QFLog& space();
    QFLog& operator<<(const QString& text);
    QFLog& operator<<(const QVariant& value);
    QFLog& operator<<(const void* pointer);
    template <typename T>
    QFLog& operator<<(const T& value) {
        console << value;
        fileLine << value;
        return *this;
    }

  private:
    QLog console;
    FLog fileLine;
};

// Chooses the log file of each line, rotates by day and size, and keeps the log folder in bounds.
class PluginLogFileManager : public QObject {
    Q_OBJECT

  public:
    static PluginLogFileManager& instance();

    QString getProperLogFileName(const QString& pathBase, const QString& ext);
    void updateFileSize(const QString& filePath, qint64 newSize);
    void recoverFromWriteFailure(const QString& pathBase);
    QString buildFileName(const QString& pathBase, const QString& date, int index,
                          const QString& ext) const;

  private:
    explicit PluginLogFileManager(QObject* parent);

    void initializeLogRoot(const QString& pathBase);
    void rescanTotalLogSize(const QString& rootPath);
    void cleanupOldFiles(const QString& path, qint64 maxTotalBytes, bool forceDeleteOne);

    // std::mutex rather than QMutex: the same non-recursive lock, and one that ThreadSanitizer
    // sees also when Qt itself is not instrumented.
    std::mutex mutex;
    bool initialized = false;
    QStringList knownBases;
    QMap<QString, int> currentIndex;
    QMap<QString, qint64> currentSize;
    qint64 totalSize = 0;
};

}  // namespace venkit
