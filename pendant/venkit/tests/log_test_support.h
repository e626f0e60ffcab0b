#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <mutex>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace logtest {

// Shifts the wall clock Qt reads (see fake_clock.cpp); 0 is the real time.
void setClockOffsetSeconds(long long seconds);

struct Message {
    QtMsgType type;
    QString category;
    QString text;
};

// Collects Qt messages of every thread while a test runs.
class MessageCapture {
  public:
    MessageCapture();
    ~MessageCapture();

    std::vector<Message> all() const;
    std::vector<Message> containing(const QString& text) const;
    void clear();

  private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler previous;
};

// Runs each test in a fresh working directory, three levels below a temporary folder, with the
// manager's running total brought back to the (empty) log root.
class LogFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static QString today();
    static QString pathBase(const QString& plugin);
    static QString fileOf(const QString& plugin, const QString& date, int index);
    // Brings the running total to the size of what lies below log/venkit.
    static void resetTotal();
    static void makeFile(const QString& path, qint64 size, const QDateTime& modified);
    static QStringList linesOf(const QString& path);
    static QStringList logFilesBelow(const QString& dir);

    QTemporaryDir temp;
    QString outer;  // the temporary folder itself
    QString work;   // the working directory of the test
    QString savedCurrent;
    MessageCapture* capture = nullptr;
};

}  // namespace logtest
