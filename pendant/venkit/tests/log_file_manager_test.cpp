/*
 * Checks how log lines reach the console and the files below ./log/venkit, and how the manager
 * names, rolls and deletes those files. The tests prepare sparse files with chosen sizes and ages,
 * then write lines or report sizes to the manager directly, and compare the disk and the captured
 * Qt messages with what they expect. The manager is a single instance for the process, so the
 * fixture brings its total back to an empty root before each test, while what it remembers about
 * one file can outlast a test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QVariant>

#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "log_test_support.h"
#include "venkit/logmanager.h"

using logtest::LogFixture;
using logtest::Message;
using venkit::PluginLogFileManager;

namespace {

constexpr qint64 kMiB = 1048576;
// Equals 200 * kMiB. A total of exactly this size is still accepted; one byte more starts a
// cleanup.
constexpr qint64 kLimit = 209715200;

PluginLogFileManager& manager() {
    return PluginLogFileManager::instance();
}

// Gives prepared files an age order: a smaller day is an older file, and equal days make a tie.
QDateTime oldTime(int day) {
    return QDateTime(QDate(2020, 1, day), QTime(8, 0));
}

class LogLines : public LogFixture {
  protected:
    // The QFLog is a temporary that ends with this statement, so callers can look at the file as
    // soon as the call returns.
    static void logLine(const QString& plugin, const QString& text) {
        venkit::QFLog("\033[36m", "[I|t]", "", pathBase(plugin), "log") << text;
    }
    // Counts lines that contain the marker anywhere. A file that does not exist counts as 0, so a
    // line in the wrong file shows up as a failed comparison.
    static int count(const QString& path, const QString& marker) {
        return linesOf(path).filter(marker).size();
    }
};

TEST_F(LogLines, ConsoleLineIsOneColouredDebugMessage) {
    {
        // The inner block ends the line's life before the capture is read; the same holds for the
        // line after it.
        venkit::QLog line("\033[32m", "[D|03/15 14:02:07.125]", "");
        line << "LASER::"
             << "FillWith" << 12 << QString("-") << QVariant(1.5);
    }
    {
        venkit::QLog line("\033[36m", "[I|t]", "<s>");
        line.space() << "a" << 2;
    }
    const std::vector<Message> all = capture->all();
    std::vector<Message> lines;
    // The capture takes in messages of every type, so the debug ones are picked out before they
    // are counted.
    for (const Message& message : all) {
        if (message.type == QtDebugMsg) {
            lines.push_back(message);
        }
    }
    ASSERT_EQ(lines.size(), 2u);
    // Without space() the items are joined with nothing between them, and the QVariant appears as
    // its plain value 1.5.
    EXPECT_EQ(lines[0].text, "\033[32m[D|03/15 14:02:07.125]LASER::FillWith12-1.5\033[0m");
    EXPECT_EQ(lines[0].category, "default");
    // After space() the closing colour is followed by a blank too.
    EXPECT_EQ(lines[1].text, "\033[36m[I|t]<s>a 2 \033[0m ");
}

TEST_F(LogLines, FileLineHasPrefixItemsAndNewline) {
    {
        venkit::QFLog line("\033[31m", "[E|03/15 14:02:07.125]", "", pathBase("Lay"), "log");
        line << "failed " << QString("set_weld_io_config") << " Result:" << -1;
    }
    {
        // FLog takes no colour argument, and the file text below has no colour codes for the QFLog
        // line either.
        venkit::FLog line("[W|t]", "<s>", pathBase("Lay"), "log");
        // After space() each item is followed by a blank, including the last, so the stored line
        // ends in "0x0 " before its newline.
        line.space() << "a" << 2 << QVariant(QString("v")) << static_cast<const void*>(nullptr);
    }
    QFile file(fileOf("Lay", today(), 0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the whole file also shows that both lines went to the same file and that nothing
    // else was written there.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "[E|03/15 14:02:07.125]failed set_weld_io_config Result:-1\n"
              "[W|t]<s>a 2 v 0x0 \n");
    // The console gets the same text as the file, but wrapped in the colour codes.
    EXPECT_EQ(capture->containing("failed set_weld_io_config").front().text,
              "\033[31m[E|03/15 14:02:07.125]failed set_weld_io_config Result:-1\033[0m");
}

TEST_F(LogLines, FileNamesFollowIndexAndDate) {
    // Index 0 adds no suffix; from index 1 on, the number follows the date.
    EXPECT_EQ(manager().buildFileName("./log/venkit/Lumvara/Lumvara", "20240315", 0, "log"),
              "./log/venkit/Lumvara/Lumvara_20240315.log");
    EXPECT_EQ(manager().buildFileName("./log/venkit/Lumvara/Lumvara", "20240315", 1, "log"),
              "./log/venkit/Lumvara/Lumvara_20240315_1.log");
    EXPECT_EQ(manager().buildFileName("base", "20240315", 12, "txt"), "base_20240315_12.txt");
}

// Sizes of files prepared for today, by index, and the index each of two lines goes to.
struct RotationCase {
    const char* name;
    // Pairs of file index and size in bytes. Indexes may be left out, and an empty list means the
    // plugin has no file yet.
    std::vector<std::pair<int, qint64>> prepared;
    int firstLine;
    int secondLine;
};

class LogRotation : public LogLines, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(LogRotation, LineGoesToTheCurrentFileOfTheDay) {
    const RotationCase& c = GetParam();
    // Each row has its own plugin name, so files remembered for one row cannot steer another.
    const QString plugin = QStringLiteral("Rot%1").arg(c.name);
    // The files must exist before the first line, because the row describes what the manager finds
    // when it first meets the plugin.
    for (const auto& file : c.prepared) {
        makeFile(fileOf(plugin, today(), file.first), file.second, QDateTime::currentDateTime());
    }
    logLine(plugin, "line-one");
    logLine(plugin, "line-two");
    // The prepared part of a file is zero bytes, which linesOf drops, so the marker is found even
    // behind 11 MiB of them.
    EXPECT_EQ(count(fileOf(plugin, today(), c.firstLine), "line-one"), 1);
    EXPECT_EQ(count(fileOf(plugin, today(), c.secondLine), "line-two"), 1);
}

// A file is full from 10485760 bytes (10 MiB). One byte less still takes the first line, which
// then pushes it over, so the second line goes to index 1. With several files the highest index
// decides: 2 goes on at 100 bytes, but when 2 is full the next is 3, although 0 and 1 have room.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LogRotation,
    ::testing::Values(RotationCase{"NewDay", {}, 0, 0},
                      RotationCase{"JustBelowLimit", {{0, 10485759}}, 0, 1},
                      RotationCase{"AtLimit", {{0, 10485760}}, 1, 1},
                      RotationCase{
                          "RestartGoesOn", {{0, 11 * kMiB}, {1, 11 * kMiB}, {2, 100}}, 2, 2},
                      RotationCase{"RestartHighestFull", {{0, 1}, {1, 1}, {2, 10485760}}, 3, 3}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

TEST_F(LogLines, FirstLineAfterMidnightStartsTheNewDay) {
    // The dates and their texts are taken before the clock is moved, since later reads of the
    // current date give the shifted day.
    const QDate day = QDate::currentDate();
    const QDate next = day.addDays(1);
    const QString dayText = day.toString("yyyyMMdd");
    const QString nextText = next.toString("yyyyMMdd");
    // DayB already has files of the next day up to index 1.
    makeFile(fileOf("DayB", nextText, 1), 10, QDateTime::currentDateTime());

    // Both offsets are computed from this one unshifted time. At 14:00:00 the first is 35995
    // seconds, to 23:59:55, and the second 36001, to 00:00:01. Reading the clock again between
    // them would include the first offset.
    const QDateTime now = QDateTime::currentDateTime();
    logtest::setClockOffsetSeconds(now.secsTo(QDateTime(day, QTime(23, 59, 55))));
    logLine("DayA", "before");
    logLine("DayB", "before");
    logtest::setClockOffsetSeconds(now.secsTo(QDateTime(next, QTime(0, 0, 1))));
    // Makes sure the shifted clock really reaches Qt; otherwise the expectations below would say
    // nothing about midnight.
    ASSERT_EQ(QDate::currentDate(), next);
    logLine("DayA", "after");
    logLine("DayB", "after");

    // Whole line lists are compared, so a line that lands in both days' files fails as well.
    EXPECT_EQ(linesOf(fileOf("DayA", dayText, 0)), QStringList{"[I|t]before"});
    EXPECT_EQ(linesOf(fileOf("DayA", nextText, 0)), QStringList{"[I|t]after"});
    EXPECT_EQ(linesOf(fileOf("DayB", dayText, 0)), QStringList{"[I|t]before"});
    // DayB continues at the highest index found for the new day instead of starting at 0, while
    // DayA, with no file for that day, starts at 0.
    EXPECT_EQ(linesOf(fileOf("DayB", nextText, 1)), QStringList{"[I|t]after"});
    EXPECT_FALSE(QFile::exists(fileOf("DayB", nextText, 0)));
}

TEST_F(LogLines, CleanupStartsOnlyAboveTheTotalLimit) {
    makeFile(fileOf("Old", "20200101", 0), 10, oldTime(1));
    makeFile(fileOf("Old", "20200102", 0), 10, oldTime(2));
    const QString busy = fileOf("Bound", today(), 0);

    // The reported file does not exist on disk. The size passed in is what counts, so the limit
    // can be reached without writing 200 MiB.
    manager().updateFileSize(busy, kLimit);
    EXPECT_TRUE(QFile::exists(fileOf("Old", "20200101", 0)));

    // One byte above the limit is enough to delete the oldest file, and the cleanup stops there:
    // the file one day younger stays.
    manager().updateFileSize(busy, kLimit + 1);
    EXPECT_FALSE(QFile::exists(fileOf("Old", "20200101", 0)));
    EXPECT_TRUE(QFile::exists(fileOf("Old", "20200102", 0)));
    const std::vector<Message> cleaned = capture->containing("Cleaned old log file:");
    ASSERT_EQ(cleaned.size(), 1u);
    // The message names the file without its folder, in the quotes that QDebug puts around a
    // QString, and gives the size in bytes.
    EXPECT_EQ(cleaned.front().text, "Cleaned old log file: \"Old_20200101.log\" size: 10");
}

TEST_F(LogLines, EqualTimesDeleteTheSmallerPathFirst) {
    // Bee is created before Ant, so the order of creation cannot explain why Ant goes first.
    makeFile(fileOf("Bee", "20200101", 0), 10, oldTime(1));
    makeFile(fileOf("Ant", "20200101", 0), 10, oldTime(1));
    manager().updateFileSize(fileOf("Tie", today(), 0), kLimit + 1);
    EXPECT_FALSE(QFile::exists(fileOf("Ant", "20200101", 0)));
    EXPECT_TRUE(QFile::exists(fileOf("Bee", "20200101", 0)));
}

TEST_F(LogLines, BusyPluginLinesDeleteAnotherPluginsOldestFile) {
    // 200 MiB of sparse files that the other plugin wrote and booked.
    makeFile(fileOf("Other", "20200101", 0), 100 * kMiB, oldTime(1));
    // Together the two files are 209715100 bytes, 100 below the limit, so reporting them deletes
    // nothing yet.
    makeFile(fileOf("Other", "20200102", 0), 100 * kMiB - 100, oldTime(2));
    manager().updateFileSize(fileOf("Other", "20200101", 0), 100 * kMiB);
    manager().updateFileSize(fileOf("Other", "20200102", 0), 100 * kMiB - 100);
    ASSERT_TRUE(QFile::exists(fileOf("Other", "20200101", 0)));

    // The stored line has 5 bytes of prefix, 200 of text and a newline. These 206 bytes lift the
    // total to 106 above the limit.
    logLine("Busy", QString(200, QLatin1Char('x')));

    EXPECT_FALSE(QFile::exists(fileOf("Other", "20200101", 0)));
    EXPECT_TRUE(QFile::exists(fileOf("Other", "20200102", 0)));
    // The line that caused the cleanup is itself kept in its file.
    EXPECT_EQ(count(fileOf("Busy", today(), 0), "xxx"), 1);
    EXPECT_EQ(capture->containing("Cleaned old log file:").size(), 1u);
}

// Files in age order (sizes) and which of them a recovery leaves.
struct RecoveryCase {
    const char* name;
    // Sizes in bytes, oldest file first; the position in the list also gives the file its date.
    std::vector<qint64> sizes;
    // Positions in sizes of the files that must survive, in ascending order, as the test collects
    // them.
    std::vector<int> kept;
    // The total as the warning prints it: in MB with two decimals, measured before anything is
    // deleted.
    const char* total;
};

class LogRecovery : public LogLines, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(LogRecovery, FreesDownToTheTargetAndAtLeastOneFile) {
    const RecoveryCase& c = GetParam();
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        // Position 0 becomes day 1, padded to 20200101, and has the oldest modification time, so
        // list order, name order and age order agree.
        const int day = static_cast<int>(i) + 1;
        makeFile(fileOf("Rec", QStringLiteral("202001%1").arg(day, 2, 10, QLatin1Char('0')), 0),
                 c.sizes[i], oldTime(day));
    }
    manager().recoverFromWriteFailure(pathBase("Rec"));

    std::vector<int> kept;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const int day = static_cast<int>(i) + 1;
        if (QFile::exists(
                fileOf("Rec", QStringLiteral("202001%1").arg(day, 2, 10, QLatin1Char('0')), 0))) {
            kept.push_back(static_cast<int>(i));
        }
    }
    EXPECT_EQ(kept, c.kept);
    // The folder appears as an absolute path. The target is 190 MB, below the 200 MiB limit, so a
    // recovery leaves some room.
    const QString expected = QStringLiteral(
                                 "[venkit-log-cleanup] write failure, try to free old logs. "
                                 "dir=%1 total=%2MB target=190.00MB forceDeleteOne=true")
                                 .arg(QDir(work + "/log/venkit").absolutePath(), c.total);
    const std::vector<Message> warnings = capture->containing(expected);
    // One call must give one warning, even where several files are deleted.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front().type, QtWarningMsg);
}

// At least one file goes if there is one: 30 bytes are far below the target, yet the oldest is
// deleted. In AboveTarget, 200 MiB minus 5 is 195, still too much, and minus 10 more is 185, so
// two files go. In ExactlyAtTarget, 200 minus 10 gives 190, which is enough, so one goes.
INSTANTIATE_TEST_SUITE_P(
    Totals, LogRecovery,
    ::testing::Values(RecoveryCase{"EmptyRoot", {}, {}, "0.00"},
                      RecoveryCase{"BelowTargetDeletesOne", {10, 10, 10}, {1, 2}, "0.00"},
                      RecoveryCase{"AboveTarget", {5 * kMiB, 10 * kMiB, 185 * kMiB}, {2}, "200.00"},
                      RecoveryCase{
                          "ExactlyAtTarget", {10 * kMiB, 10 * kMiB, 180 * kMiB}, {1, 2}, "200.00"}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; });

// Whether a file's size is booked depends on its name being a log file name.
struct NameCase {
    // The file name without ".log"; the test adds the ending.
    const char* baseName;
    bool booked;
};

class LogFileNames : public LogLines, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LogFileNames, OnlyLogFileNamesAreBooked) {
    const QString path = QStringLiteral("./log/venkit/Names/%1.log").arg(GetParam().baseName);
    // Forget what an earlier row booked for the same base and day.
    manager().updateFileSize(path, 0);
    // Must come before the old file is made, because a recovery would delete that file.
    resetTotal();
    makeFile(fileOf("Old", "20200101", 0), 10, oldTime(1));

    manager().updateFileSize(path, kLimit + 1);
    // Booking cannot be read directly, so the old file serves as the sign: it disappears if the
    // reported size counted and stays if the name was ignored.
    EXPECT_EQ(!QFile::exists(fileOf("Old", "20200101", 0)), GetParam().booked);
}

// Booked names end in a date, with or without a numeric index. With an underscore in the part
// before the date, the rows expect booking with an index but not without one: my_tool_20240315_1
// counts and my_tool_20240315 does not. Years 1999 and 3000, a seven-digit date, a non-numeric
// index, an empty plugin part and a missing date are refused.
INSTANTIATE_TEST_SUITE_P(
    Names, LogFileNames,
    ::testing::Values(NameCase{"Lumvara_20240315", true}, NameCase{"Lumvara_20240315_3", true},
                      NameCase{"a_b_20240315_007", true}, NameCase{"my_tool_20240315_1", true},
                      NameCase{"my_tool_20240315", false}, NameCase{"Lumvara_19991231", false},
                      NameCase{"Lumvara_30000101", false}, NameCase{"Lumvara_2024031", false},
                      NameCase{"Lumvara_20240315_x", false}, NameCase{"_20240315", false},
                      NameCase{"Lumvara", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // Rows must stay distinct once the underscores are gone, as googletest does not accept
        // duplicate parameter names.
        return QString::fromLatin1(info.param.baseName).remove(QLatin1Char('_')).toStdString();
    });

// A path error is not mended by deleting logs: the line is lost, every old file stays.
TEST_F(LogLines, UnopenableFileDropsTheFileLineButDeletesNothing) {
    const QString blocked = fileOf("Blocked", today(), 0);
    ASSERT_TRUE(QDir().mkpath(blocked));  // a directory where the file should be
    makeFile(fileOf("Old", "20200101", 0), 10, oldTime(1));

    logLine("Blocked", "lost-in-file");

    EXPECT_EQ(capture
                  ->containing("[venkit-log-cleanup] open log failed before cleanup. file=" +
                               blocked + " error=")
                  .size(),
              1u);
    // An open failure must not lead into the recovery, which would delete at least one old log.
    EXPECT_TRUE(
        capture->containing("[venkit-log-cleanup] write failure, try to free old logs.").empty());
    // The console copy of the line still appears although the file copy is lost.
    EXPECT_EQ(capture->containing("[I|t]lost-in-file\033[0m").size(), 1u);
    EXPECT_TRUE(QFile::exists(fileOf("Old", "20200101", 0)));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

// Only the plugins' own log files count and go: not the framework's log in the root, nor files
// whose names are no plugin log names.
TEST_F(LogLines, CleanupCountsAndDeletesOnlyPluginLogFiles) {
    // One file lies in the root itself, one has no date in its name, and one has extra text after
    // the date.
    const QStringList kept = {"./log/venkit/log_20200101.log", "./log/venkit/Notes/notes.log",
                              "./log/venkit/Notes/Notes_20200101.old.log"};
    // These three are older than the plugin's files, so they would be the first to go if they were
    // candidates.
    makeFile(kept[0], 300 * kMiB, oldTime(1));
    makeFile(kept[1], 10, oldTime(1));
    makeFile(kept[2], 10, oldTime(1));
    makeFile(fileOf("Old", "20200102", 0), 10, oldTime(2));
    makeFile(fileOf("Old", "20200103", 0), 10, oldTime(3));

    manager().recoverFromWriteFailure(pathBase("Old"));

    for (const QString& path : kept) {
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(fileOf("Old", "20200102", 0)));
    EXPECT_TRUE(QFile::exists(fileOf("Old", "20200103", 0)));
    // With the root's file counted, this would read 300.00MB; the 20 bytes of the two plugin files
    // round to 0.00.
    EXPECT_EQ(capture->containing("total=0.00MB").size(), 1u);

    // The framework's 300 MiB are not booked against the limit either.
    manager().updateFileSize(fileOf("Old", "20200103", 0), 10);
    EXPECT_TRUE(QFile::exists(fileOf("Old", "20200103", 0)));
}

TEST_F(LogLines, WriteErrorIsReportedAndStartsRecovery) {
    // /dev/full opens normally but fails each write with "no space left", which gives a write
    // error without filling a disk. Where the system does not have it, the test is skipped.
    if (!QFileInfo::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const QString full = fileOf("Full", today(), 0);
    // The plugin's folder has to exist before a link can be placed in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
    ASSERT_TRUE(QFile::link("/dev/full", full));
    makeFile(fileOf("Old", "20200101", 0), 10, oldTime(1));

    logLine("Full", "never-stored");

    // Here the open succeeded and the write failed, so the message differs from the one for a file
    // that cannot be opened.
    EXPECT_EQ(capture
                  ->containing("[venkit-log-cleanup] write log failed, trigger cleanup. file=" +
                               full + " error=")
                  .size(),
              1u);
    EXPECT_EQ(
        capture->containing("[venkit-log-cleanup] write failure, try to free old logs.").size(),
        1u);
    // A failed write does start the recovery, which deletes a file even though the total is tiny.
    EXPECT_FALSE(QFile::exists(fileOf("Old", "20200101", 0)));
    EXPECT_EQ(capture->containing("[I|t]never-stored\033[0m").size(), 1u);
}

TEST_F(LogLines, PluginNameCannotLeadOutOfTheLogFolder) {
    // Without the check this base resolves to ../../../x: files, scans and deletions up there.
    const QString escaping = "../../../x";
    // Both files are old and end in .log, so a scan that strayed up here would find them and could
    // delete them.
    makeFile(outer + "/keep.log", 10, oldTime(1));
    makeFile(work + "/log/app.log", 10, oldTime(1));

    // Tries each way in with the same name: writing a line, recovering, and reporting a size above
    // the limit.
    logLine(escaping, "escaped");
    manager().recoverFromWriteFailure(pathBase(escaping));
    manager().updateFileSize(fileOf(escaping, today(), 0), kLimit + 1);

    // The exact list shows both that the two files survived and that no new log file appeared
    // anywhere below the temporary folder.
    EXPECT_EQ(logFilesBelow(outer), (QStringList{"keep.log", "w1/w2/w3/log/app.log"}));
    EXPECT_EQ(capture->containing("[I|t]escaped\033[0m").size(), 1u);
    EXPECT_FALSE(capture->containing("[venkit-log] path leaves its log folder").empty());
    EXPECT_TRUE(capture->containing("write failure, try to free old logs").empty());
}

TEST_F(LogLines, ThreadsLoseNoLineAcrossARollover) {
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 150;
    const QString padding(400, QLatin1Char('.'));
    // Close enough to the threshold that the busy plugin rolls over while the threads run.
    makeFile(fileOf("ThrA", today(), 0), 10485760 - 100000, QDateTime::currentDateTime());

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop changes it; the padding is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &padding] {
            for (int n = 0; n < kLinesEach; ++n) {
                // Alternating plugins makes each thread switch between a file that rolls and one
                // that does not.
                const QString plugin = (n % 2 == 0) ? "ThrA" : "ThrB";
                venkit::QFLog("\033[36m", "[I|t]", "", pathBase(plugin), "log")
                    << "T" << t << "-" << n << QString(":") << padding;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    // A multiset keeps duplicates, so a line written twice is noticed as well as a lost one.
    std::multiset<QString> seen;
    for (const QString& file : logFilesBelow(work + "/log/venkit")) {
        for (const QString& line : linesOf(work + "/log/venkit/" + file)) {
            // Prefix and full padding must both be there, so a line torn or mixed with another
            // thread's text fails.
            ASSERT_TRUE(line.startsWith("[I|t]T") && line.endsWith(":" + padding))
                << file.toStdString() << ": " << line.left(60).toStdString();
            // Cuts the 5 characters of prefix and, at the end, the colon with the 400 dots, which
            // leaves a key such as "T3-17".
            seen.insert(line.mid(5, line.size() - 5 - padding.size() - 1));
        }
    }
    // 8 * 150 = 1200 lines. The total and the single count of each key together rule out losses,
    // repeats and strays.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kLinesEach));
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kLinesEach; ++n) {
            EXPECT_EQ(seen.count(QStringLiteral("T%1-%2").arg(t).arg(n)), 1u);
        }
    }
    EXPECT_TRUE(QFile::exists(fileOf("ThrA", today(), 1)));
    EXPECT_FALSE(QFile::exists(fileOf("ThrA", today(), 2)));
}

}  // namespace
