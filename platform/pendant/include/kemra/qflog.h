#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kemra {

// One console line per object: items streamed in, written when the object is destroyed as
// colour, prefix, " " suffix (when not empty), " " items, reset sequence.
class QLog {
  public:
    QLog(const QString& colour, const QString& prefix, const QString& suffix);
    virtual ~QLog();
    QLog(const QLog&) = delete;
    QLog& operator=(const QLog&) = delete;

    // From now on items are separated by a blank.
    QLog& space();
    QLog& operator<<(const QString& text);
    QLog& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    // Anything else in Qt's debug form.
    template <typename T>
    QLog& operator<<(const T& value) {
        QString text;
        QDebug(&text).noquote().nospace() << value;
        return *this << text;
    }

  protected:
    // The line without colour codes.
    QString text() const;

  private:
    QString m_colour;
    QString m_prefix;
    QString m_suffix;
    QStringList m_items;
    bool m_spaced = false;
};

// The same line also appended to the log file "<directory>/<baseName>.log"; a relative
// directory is taken below the log root (setLogRoot, by default the working directory).
class QFLog : public QLog {
  public:
    QFLog(const QString& colour, const QString& prefix, const QString& suffix,
          const QString& directory, const QString& baseName);
    ~QFLog() override;

    template <typename T>
    QFLog& operator<<(const T& value) {
        QLog::operator<<(value);
        return *this;
    }
    QFLog& space() {
        QLog::space();
        return *this;
    }

  private:
    QString m_directory;
    QString m_baseName;
};

// Test hooks for the file logger.
struct LoggedLine {
    QString directory;
    QString baseName;
    QString text;  // the file line without its newline
};
void setLogRoot(const QString& root);
QString logRoot();
// The file path a QFLog of directory and baseName writes to.
QString logFilePath(const QString& directory, const QString& baseName);
// Every file line written since the last clear, in order.
QVector<LoggedLine> loggedLines();
void clearLoggedLines();

}  // namespace kemra
