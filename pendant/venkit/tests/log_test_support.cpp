/*
 * Gives log tests a movable clock, a capture of Qt messages and a fresh working directory. The
 * clock offset and the message list are globals, because the replaced C function and Qt's plain
 * message handler have no object to reach them through. SetUp creates the folders, enters them,
 * starts the capture and then resets the manager; TearDown undoes this for the next test.
 */
#include "log_test_support.h"

#include <QDirIterator>

#include <atomic>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include "venkit/logmanager.h"

namespace {

// Atomic because any thread may read the clock while a test sets the offset.
std::atomic<long long> clockOffset{0};

std::mutex messagesMutex;
std::vector<logtest::Message> messages;

}  // namespace

// Qt reads the wall clock through gettimeofday; this definition takes precedence over the C
// library's, so a test can move the day without touching the code under test.
extern "C" int gettimeofday(struct timeval* tv, void* tz) {
    // Asks the kernel directly; a call to gettimeofday would end up in this function again.
    const int rc = static_cast<int>(syscall(SYS_gettimeofday, tv, tz));
    if (rc == 0) {
        tv->tv_sec += static_cast<time_t>(clockOffset.load());
    }
    return rc;
}

namespace logtest {

void setClockOffsetSeconds(long long seconds) {
    clockOffset.store(seconds);
}

MessageCapture::MessageCapture() {
    // The list is shared by all captures, so messages left by an earlier one are dropped before
    // this one starts to receive.
    clear();
    previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture() {
    qInstallMessageHandler(previous);
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
    // Qt calls the handler on the thread that logs, so each access to the list takes the lock.
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages.push_back(Message{type, QString::fromUtf8(context.category), text});
}

void MessageCapture::clear() {
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages.clear();
}

std::vector<Message> MessageCapture::all() const {
    std::lock_guard<std::mutex> lock(messagesMutex);
    // Returns a copy made under the lock, so callers can walk it while other threads go on
    // logging.
    return messages;
}

std::vector<Message> MessageCapture::containing(const QString& text) const {
    std::vector<Message> found;
    // all() takes the lock itself. The mutex is not recursive, so holding it here would deadlock.
    for (const Message& message : all()) {
        if (message.text.contains(text)) {
            found.push_back(message);
        }
    }
    return found;
}

void LogFixture::SetUp() {
    ASSERT_TRUE(temp.isValid());
    setClockOffsetSeconds(0);
    outer = temp.path();
    // Three levels down, a path that climbs out with "../../../" still ends inside the temporary
    // folder, where a test can see it.
    work = outer + QStringLiteral("/w1/w2/w3");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/log/venkit")));
    savedCurrent = QDir::currentPath();
    // The log paths are relative to "./log/venkit", so the current directory decides where the
    // files go.
    ASSERT_TRUE(QDir::setCurrent(work));
    capture = new MessageCapture();
    // The first file name of the process scans the root once; have it done here, on an empty root.
    venkit::PluginLogFileManager::instance().getProperLogFileName(pathBase("setup"), "log");
    resetTotal();
    // Drops the messages of the reset above, so a test that counts recovery warnings starts at
    // none.
    capture->clear();
}

void LogFixture::TearDown() {
    delete capture;
    capture = nullptr;
    setClockOffsetSeconds(0);
    // Leaves the temporary folder before the member temp removes it.
    QDir::setCurrent(savedCurrent);
}

QString LogFixture::today() {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString LogFixture::pathBase(const QString& plugin) {
    return QStringLiteral("./log/venkit/%1/%1").arg(plugin);
}

QString LogFixture::fileOf(const QString& plugin, const QString& date, int index) {
    return venkit::PluginLogFileManager::instance().buildFileName(pathBase(plugin), date, index,
                                                                  "log");
}

void LogFixture::resetTotal() {
    // A recovery measures the files again, which corrects the total. It also deletes at least one
    // log file if there is one, so call this before making files that must survive.
    venkit::PluginLogFileManager::instance().recoverFromWriteFailure(pathBase("reset"));
}

void LogFixture::makeFile(const QString& path, qint64 size, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // Sparse: the size is there, the disk blocks are not.
    ASSERT_TRUE(file.resize(size));
    // Set last, since changing the size would update the modification time again.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
}

QStringList LogFixture::linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray data = file.readAll();
    data.replace('\0', "");  // the sparse part of a prepared file
    QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    // Text that ends in a newline splits into one extra empty piece, and an empty file into a
    // single one; neither is a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QStringList LogFixture::logFilesBelow(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << QDir(dir).relativeFilePath(it.next());
    }
    // The directory iterator promises no order, and tests compare the list as a whole.
    found.sort();
    return found;
}

}  // namespace logtest
