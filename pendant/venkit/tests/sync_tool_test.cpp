// SyncTool against a fake "rsync" and a fake owner program placed first on PATH. Both append
// what they were called with to calls.log; the fake rsync behaves as the file "mode" says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "kemra/qflog.h"
#include "pendant_test_app.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "venkit/synctool.h"

// Readable failure output for texts and lists of texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace venkit {

// Reaches the tool's private state that tests need to observe or shorten.
class SyncToolTestAccess {
  public:
    // While a file exists at this path, the tool skips the owner program. Tests point it into the
    // temporary root and switch the owner change on or off by removing or creating the file.
    static void setOwnerMarker(const QString& path) { SyncTool::instance()->m_ownerMarker = path; }
    // Changes the shared instance, so a shortened limit would carry over into later tests if SetUp
    // did not set it back to 30000.
    static void setTimeoutMs(int ms) { SyncTool::instance()->m_timeoutMs = ms; }
    static void setDataRoot(const QString& path) { SyncTool::instance()->m_dataRoot = path; }
    // Dialog and process belong to the tool; tests look at them and do not delete them.
    static QProgressDialog* dialog() { return SyncTool::instance()->progressDialog; }
    static QProcess* process() { return SyncTool::instance()->process; }
};

}  // namespace venkit

namespace {

using venkit::SyncTool;
using venkit::SyncToolTestAccess;

// An unmistakable value, since the tests also search argument lists and log lines to show that it
// does not appear there.
const QString kPassword = QStringLiteral("482913");
// No connection is made to this address; the fake rsync merely records it as part of its
// arguments.
const QString kServer = QStringLiteral("10.1.2.3");

// A pointer, because the directory is made in the environment's SetUp and deleted in its TearDown.
// rootPath() may be called only between the two.
QTemporaryDir* root = nullptr;
QByteArray originalPath;

QString rootPath(const QString& relative) {
    return root->filePath(relative);
}

// The file is closed before it gets its execute bit: the body is then fully written, and no open
// write handle can keep the system from running it.
void writeScript(const QString& path, const QString& body) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(body.toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Expects the parent folder to exist. Old content is cut off, so writing a new mode replaces the
// previous one.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void installFakes() {
    const QString log = rootPath(QStringLiteral("calls.log"));
    // Each run appends two lines: "rsync" with its arguments, separated by tabs, and "env" with
    // the password, where "<unset>" tells a missing variable from an empty one. Then the mode
    // decides. "sleep" uses exec, so stopping the process stops the sleeper itself; "kill" ends
    // the script by a signal; "stderr" prints the two UTF-8 bytes of a non-ASCII letter and exits
    // with 23; other text is taken as the exit code, 0 if empty.
    writeScript(
        rootPath(QStringLiteral("bin/rsync")),
        QStringLiteral("#!/bin/sh\n"
                       "line=rsync\n"
                       "for a in \"$@\"; do line=\"$line\t$a\"; done\n"
                       "printf '%s\\n' \"$line\" >> '%1'\n"
                       "printf 'env\\t%s\\n' \"${RSYNC_PASSWORD-<unset>}\" >> '%1'\n"
                       "mode=$(cat '%2' 2>/dev/null)\n"
                       "case \"$mode\" in\n"
                       "  sleep) exec sleep 20;;\n"
                       "  pause) sleep 0.3; exit 0;;\n"
                       "  kill) kill -9 $$;;\n"
                       "  stderr) printf 'rsync: link failed \\303\\244\\n' >&2; exit 23;;\n"
                       "  *) exit ${mode:-0};;\n"
                       "esac\n")
            .arg(log, rootPath(QStringLiteral("mode"))));
    // Writes a line in the same format but no "env" line, and succeeds, so the order of lines in
    // the log shows which program ran first.
    writeScript(rootPath(QStringLiteral("bin/owner")),
                QStringLiteral("#!/bin/sh\n"
                               "line=owner\n"
                               "for a in \"$@\"; do line=\"$line\t$a\"; done\n"
                               "printf '%s\\n' \"$line\" >> '%1'\n")
                    .arg(log));
}

// Run once before the tool is created and again before each test, so a password or owner program
// changed by one test does not reach the next.
void configure() {
    tarnel::SettingManager::reset();
    tarnel::SettingManager::setStr(QStringLiteral("server.ip"), kServer);
    tarnel::SettingManager::setStr(QStringLiteral("venkit.rsync.password"), kPassword);
    tarnel::SettingManager::setStr(QStringLiteral("venkit.rsync.owner_program"),
                                   rootPath(QStringLiteral("bin/owner")));
}

// The tool takes its environment when it is created, so PATH and settings come first.
class SyncEnvironment : public ::testing::Environment {
  public:
    // The order matters: the temporary root has to exist before the scripts, the scripts and
    // settings before the tool.
    void SetUp() override {
        pendant_test::application();
        root = new QTemporaryDir();
        ASSERT_TRUE(root->isValid());
        ASSERT_TRUE(QDir(root->path()).mkpath(QStringLiteral("bin")));
        installFakes();
        originalPath = qgetenv("PATH");
        // The fake directory goes in front, so "rsync" resolves to the script even where a real
        // one is installed, while the scripts still find cat and sleep further along.
        qputenv("PATH", QFile::encodeName(rootPath(QStringLiteral("bin"))) + ':' + originalPath);
        configure();
        SyncTool::instance();
    }
    void TearDown() override {
        // Deleting the object removes the whole tree with its scripts, mode file and log.
        delete root;
        root = nullptr;
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new SyncEnvironment);

}  // namespace

namespace {

QStringList consoleLines;

// While this handler is installed, Qt's messages are collected here and not printed, which lets a
// test check both the text and the absence of console output.
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& message) {
    consoleLines.append(message);
}

// One program run, rebuilt from the lines of calls.log.
struct Call {
    QString program;  // "rsync" or "owner"
    QStringList arguments;
    QString password;  // rsync only
};

// Pull and PullNoDialog make the same transfer and differ only in the flag that asks for the
// progress dialog.
enum class Op { Pull, PullNoDialog, Push, PushOneFile };

class SyncToolTest : public ::testing::Test {
  protected:
    // The tool is one instance for all tests, so whatever a test may have changed is put back
    // here: link state, settings, captured output, fake mode, marker path, time limit and data
    // root.
    void SetUp() override {
        tarnel::ManagerHelper::instance()->reset();
        tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
        configure();
        kemra::clearLoggedLines();
        consoleLines.clear();
        previousHandler = qInstallMessageHandler(captureConsole);
        QFile::remove(rootPath(QStringLiteral("calls.log")));
        setMode("0");
        // The marker file does not exist at this point, so a test starts with the owner change
        // active unless it calls skipOwnerChange().
        SyncToolTestAccess::setOwnerMarker(rootPath(QStringLiteral("hostname-name.txt")));
        SyncToolTestAccess::setTimeoutMs(30000);
        // A new directory for each test; assigning it deletes the one of an earlier owner, if any.
        work = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(work->isValid());
        // The plugin's folder is one level below the data root. The root itself is not an allowed
        // target, as the test of refused paths shows.
        ASSERT_TRUE(QDir(work->path()).mkpath(QStringLiteral("venkits/client/Lumvara")));
        SyncToolTestAccess::setDataRoot(work->filePath(QStringLiteral("venkits/client")));
        // Serves as the source for pushing one file, and as a regular file where a test needs a
        // path below which no folder can be made.
        writeFile(dir(QStringLiteral("one.json")), "{}");
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        // Removes the marker that skipOwnerChange() may have left, so the next test begins with
        // the owner change active again.
        QFile::remove(rootPath(QStringLiteral("hostname-name.txt")));
    }

    // Each owner-program run costs a process start; tests not about it skip it.
    static void skipOwnerChange() {
        writeFile(rootPath(QStringLiteral("hostname-name.txt")), "pendant\n");
    }

    static void setMode(const QByteArray& mode) {
        writeFile(rootPath(QStringLiteral("mode")), mode);
    }

    static QVector<Call> calls() {
        QVector<Call> result;
        QFile file(rootPath(QStringLiteral("calls.log")));
        // No log means that neither program ran, and an empty list says just that.
        if (!file.open(QIODevice::ReadOnly)) {
            return result;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // Empty fields are kept, so an empty argument still counts as one. For a line made of
            // "rsync", "-tvz" and "a" the head is "rsync" and two arguments remain.
            QStringList fields = line.split('\t');
            const QString head = fields.takeFirst();
            if (head == QLatin1String("env")) {
                // An "env" line belongs to the run before it. The fake rsync writes its own line
                // first, so there is an entry to complete.
                result.last().password = fields.value(0);
            } else {
                result.append({head, fields, QString()});
            }
        }
        return result;
    }

    // For tests that look at the transfer alone, whether or not the owner program ran before it.
    static QVector<Call> rsyncCalls() {
        QVector<Call> result;
        for (const Call& call : calls()) {
            if (call.program == QLatin1String("rsync")) {
                result.append(call);
            }
        }
        return result;
    }

    // Checks level and sender of each message on the way, so tests that compare the texts cover
    // those two as well.
    static QStringList messages() {
        QStringList result;
        for (const auto& log : tarnel::ManagerHelper::instance()->thrownLogs()) {
            EXPECT_EQ(log.level, QStringLiteral("error"));
            EXPECT_EQ(log.owner, SyncTool::instance());
            result.append(log.text);
        }
        return result;
    }

    // A path in the plugin's data folder, where transfers are allowed.
    QString dir(const QString& name) const {
        return work->filePath(QStringLiteral("venkits/client/Lumvara/") + name);
    }

    // Runs one operation on the work folder's "data" directory or its file "one.json".
    bool run(Op op, bool reportError) {
        // Pull leaves the "data" folder for the tool to create. Push has to fill it first, because
        // a missing or empty folder is refused.
        switch (op) {
            case Op::Pull:
                return SyncTool::instance()->pullFile(
                    QStringLiteral("weld/config"), dir(QStringLiteral("data")), true, reportError);
            case Op::PullNoDialog:
                return SyncTool::instance()->pullFile(
                    QStringLiteral("weld/config"), dir(QStringLiteral("data")), false, reportError);
            case Op::Push:
                QDir().mkpath(dir(QStringLiteral("data")));
                writeFile(dir(QStringLiteral("data/weld.json")), "{}");
                return SyncTool::instance()->pushFile(dir(QStringLiteral("data")),
                                                      QStringLiteral("weld/config"), reportError);
            case Op::PushOneFile:
                return SyncTool::instance()->pushOneFile(dir(QStringLiteral("one.json")),
                                                         QStringLiteral("weld/config/one.json"),
                                                         reportError);
        }
        // Not reached for the four values above; the function still needs a result after the
        // switch.
        return false;
    }

    std::unique_ptr<QTemporaryDir> work;
    QtMessageHandler previousHandler = nullptr;
};

const Op kAllOps[] = {Op::Pull, Op::PullNoDialog, Op::Push, Op::PushOneFile};

// Errors are asked for in all three calls, yet nothing is shown or logged. The folder must stay
// missing too, although a pull with the link up would create it.
TEST_F(SyncToolTest, LinkDownAnswersFalseAndTouchesNothing) {
    tarnel::ManagerHelper::instance()->controllerManager()->setConnected(false);
    const QString missing = dir(QStringLiteral("missing"));
    EXPECT_FALSE(SyncTool::instance()->pullFile(QStringLiteral("m"), missing, true, true));
    EXPECT_FALSE(SyncTool::instance()->pushFile(missing, QStringLiteral("m"), true));
    EXPECT_FALSE(SyncTool::instance()->pushOneFile(missing + QStringLiteral("/f"),
                                                   QStringLiteral("m/f"), true));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(kemra::loggedLines().isEmpty());
    EXPECT_TRUE(consoleLines.isEmpty());
}

// One operation with the exact argument list and log line it should produce.
struct ArgumentCase {
    Op op;
    QStringList arguments;  // "<local>" stands for the local path
    bool consoleLine;       // the pull line goes to the console, push lines to the log file
    QString prefix;
};

TEST_F(SyncToolTest, EachOperationPassesItsArgumentsAndLogsThem) {
    // The chmod rule gives files read and write for all and adds execute for directories only,
    // which need it to be entered. An excluded name is also spared by --delete on the receiving
    // side. The slash after the remote path asks for the folder's content, not the folder itself.
    const QStringList pull = {"-rtvz",
                              "--perms",
                              "--chmod=a=rw,Da+x",
                              "--timeout=10",
                              "--contimeout=10",
                              "--exclude=*\\_pers_",
                              "--delete",
                              "tarnel@10.1.2.3::weld/config/",
                              "<local>"};
    // Both pulls share one list, so the dialog flag must not alter the command. Pushing one file
    // uses neither -r nor --delete: there is no folder to walk, and nothing beside the target may
    // vanish.
    const ArgumentCase cases[] = {
        {Op::Pull, pull, true, "pull: rsync"},
        {Op::PullNoDialog, pull, true, "pull: rsync"},
        {Op::Push,
         {"-rtvz", "--timeout=10", "--contimeout=10", "--delete", "--progress", "<local>",
          "tarnel@10.1.2.3::weld/config/"},
         false,
         "push: rsync"},
        {Op::PushOneFile,
         {"-tvz", "--timeout=10", "--contimeout=10", "--progress", "<local>",
          "tarnel@10.1.2.3::weld/config/one.json"},
         false,
         "push: rsync"},
    };
    // Keeps the log down to the rsync run, and avoids starting the owner program for each case.
    skipOwnerChange();
    // Matches a tag such as "[I|03/07 14:05:09.120] ", with three digits for the milliseconds and
    // one space after the bracket.
    const QRegularExpression timeTag(
        QStringLiteral("^\\[(d|I)\\|\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        // The three records are emptied for each case, since the checks below count exactly one
        // run and one line.
        QFile::remove(rootPath(QStringLiteral("calls.log")));
        kemra::clearLoggedLines();
        consoleLines.clear();
        const QString local =
            dir(c.op == Op::PushOneFile ? QStringLiteral("one.json") : QStringLiteral("data"));
        QStringList expected = c.arguments;
        expected.replaceInStrings(QStringLiteral("<local>"), local);

        EXPECT_TRUE(run(c.op, true));

        const QVector<Call> rsync = rsyncCalls();
        // Fatal, because the following lines index the first element.
        ASSERT_EQ(rsync.size(), 1);
        EXPECT_EQ(rsync[0].arguments, expected);
        // The password has to reach rsync through the environment; on the command line other users
        // of the machine could read it in the process list.
        EXPECT_EQ(rsync[0].password, kPassword);
        EXPECT_FALSE(rsync[0].arguments.join(' ').contains(kPassword));
        EXPECT_TRUE(messages().isEmpty());

        const QString text = c.prefix + ' ' + expected.join(' ');
        QStringList lines;
        if (c.consoleLine) {
            EXPECT_TRUE(kemra::loggedLines().isEmpty());
            ASSERT_EQ(consoleLines.size(), 1);
            EXPECT_TRUE(consoleLines[0].startsWith(QStringLiteral("\33[32m[d|")));
            // The colour code at the start is five characters long, counting the escape character,
            // so mid(5) begins at the bracket. With the reset code removed as well, console and
            // file lines can share the checks below.
            lines.append(consoleLines[0].mid(5).remove(QStringLiteral("\033[0m")));
        } else {
            const auto logged = kemra::loggedLines();
            ASSERT_EQ(logged.size(), 1);
            EXPECT_EQ(logged[0].directory, QStringLiteral("./log/venkit"));
            EXPECT_EQ(logged[0].baseName, QStringLiteral("log"));
            EXPECT_TRUE(logged[0].text.startsWith(QStringLiteral("[I|")));
            lines.append(logged[0].text);
        }
        EXPECT_TRUE(timeTag.match(lines[0]).hasMatch()) << lines[0].toStdString();
        // Comparing the end of the line leaves the changing time out and still covers the whole
        // command in order.
        EXPECT_TRUE(lines[0].endsWith(text)) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(kPassword));
    }
}

TEST_F(SyncToolTest, PullCreatesAMissingLocalDirectoryFirst) {
    // Three missing levels, so creating just the last one would not be enough. The fake rsync
    // makes no folders, which means that the tool must have done it.
    const QString nested = dir(QStringLiteral("a/b/c"));
    EXPECT_TRUE(SyncTool::instance()->pullFile(QStringLiteral("m"), nested, false, true));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    ASSERT_EQ(rsyncCalls().size(), 1);
    EXPECT_EQ(rsyncCalls()[0].arguments.last(), nested);
}

// A push never creates its folder (see PushOfAMissingOrEmptyFolderIsRefusedEveryTime).
TEST_F(SyncToolTest, UncreatablePullDirectoryIsReportedEvenWithoutReportError) {
    // Below a regular file no directory can be made.
    const QString bad = dir(QStringLiteral("one.json/sub"));
    EXPECT_FALSE(SyncTool::instance()->pullFile(QStringLiteral("m"), bad, true, false));
    // The push fails on the same path but stays silent, because errors were not asked for. The
    // single message expected below is therefore the pull's.
    EXPECT_FALSE(SyncTool::instance()->pushFile(bad, QStringLiteral("m"), false));
    const QString message = QStringLiteral("Cannot create path: ") + bad;
    EXPECT_EQ(messages(), QStringList({message}));
    // Neither the owner program nor rsync may start once the folder could not be made.
    EXPECT_TRUE(calls().isEmpty());
}

// Mirroring a missing or empty folder with --delete would wipe the controller's module.
TEST_F(SyncToolTest, PushOfAMissingOrEmptyFolderIsRefusedEveryTime) {
    const QString missing = dir(QStringLiteral("fresh"));
    const QString empty = dir(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    // The second round catches a refusal that has side effects: had the first attempt created the
    // missing folder, or otherwise changed what the tool sees, the answer could differ now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const QString& local : {missing, empty}) {
            SCOPED_TRACE(local.toStdString() + " attempt " + std::to_string(attempt));
            // Clears the messages for each path, so the silent push is checked against an empty
            // list and the reporting one against exactly one message.
            tarnel::ManagerHelper::instance()->reset();
            tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
            EXPECT_FALSE(SyncTool::instance()->pushFile(local, QStringLiteral("m"), false));
            EXPECT_TRUE(messages().isEmpty());
            EXPECT_FALSE(SyncTool::instance()->pushFile(local, QStringLiteral("m"), true));
            EXPECT_EQ(messages(), QStringList({QStringLiteral("Synchronization failed")}));
        }
        // Checked after both paths in each round, so a folder made by any of these pushes is
        // noticed at once.
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    EXPECT_TRUE(calls().isEmpty());
}

// Owner change and --delete act only inside the plugin's data folder.
TEST_F(SyncToolTest, LocalPathsOutsideThePluginDataFolderAreRefused) {
    const QString outside = work->filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + QStringLiteral("/keep.json"), "{}");
    // A link that lies inside the allowed folder but leads out of it; comparing the path texts
    // alone would let it through.
    ASSERT_TRUE(QFile::link(outside, dir(QStringLiteral("link"))));
    // Besides plain outside paths, the list has the data root with and without a trailing slash,
    // paths that climb out with "..", and targets reached through the link. "../../../outside"
    // climbs from Lumvara past client and venkits to the existing folder. "link/new" and
    // "missing/deeper" do not exist yet, so the check cannot rely on the target being there.
    const QString refused[] = {
        outside,
        work->filePath(QStringLiteral("venkits/client")),
        work->filePath(QStringLiteral("venkits/client/")),
        dir(QStringLiteral("../../../outside")),
        dir(QStringLiteral("data/../../Other")),
        dir(QStringLiteral("link")),
        dir(QStringLiteral("link/keep.json")),
        dir(QStringLiteral("link/new")),
        work->filePath(QStringLiteral("missing/deeper")),
        QStringLiteral("/"),
        QString(),
    };
    for (const QString& local : refused) {
        SCOPED_TRACE(local.toStdString());
        tarnel::ManagerHelper::instance()->reset();
        tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
        // None of the three calls asks for errors, yet each must leave a message: a refused path
        // is reported regardless of that flag.
        EXPECT_FALSE(SyncTool::instance()->pullFile(QStringLiteral("m"), local, false, false));
        EXPECT_FALSE(SyncTool::instance()->pushFile(local, QStringLiteral("m"), false));
        EXPECT_FALSE(SyncTool::instance()->pushOneFile(local, QStringLiteral("m/f"), false));
        const QString message = QStringLiteral("Path outside the plugin data folder: ") + local;
        EXPECT_EQ(messages(), QStringList({message, message, message}));
    }
    // With both logs of the fakes in one file, this covers the owner program as well as rsync.
    EXPECT_TRUE(calls().isEmpty());
    // A pull creates its folder, so these checks show that the refusal comes before that step.
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/new")));
    EXPECT_FALSE(QFileInfo::exists(work->filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(QFileInfo::exists(work->filePath(QStringLiteral("venkits/client/Other"))));
}

// Five cases with four operations each make 20 runs. Only a failure with reporting switched on may
// produce a message; a success with reporting on stays silent.
TEST_F(SyncToolTest, FailingRsyncAnswersFalseAndReportsOnlyWhenAsked) {
    struct Case {
        QByteArray mode;
        bool reportError;
        bool result;
    };
    const Case cases[] = {
        {"23", false, false},
        {"23", true, false},
        {"0", true, true},
        // A killed rsync ends with a crash status.
        {"kill", false, false},
        {"kill", true, false},
    };
    skipOwnerChange();
    for (const Case& c : cases) {
        for (Op op : kAllOps) {
            SCOPED_TRACE(c.mode.toStdString() + " op " + std::to_string(static_cast<int>(op)) +
                         (c.reportError ? " report" : " silent"));
            // Messages would add up over the runs, so each run starts from an empty list with the
            // link up.
            tarnel::ManagerHelper::instance()->reset();
            tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
            setMode(c.mode);
            EXPECT_EQ(run(op, c.reportError), c.result);
            // The text is the same for an exit code and for a crash.
            const QStringList expected = (!c.result && c.reportError)
                                             ? QStringList{QStringLiteral("Synchronization failed")}
                                             : QStringList{};
            EXPECT_EQ(messages(), expected);
        }
    }
}

TEST_F(SyncToolTest, ErrorOutputOfPullAndPushIsLoggedNotShown) {
    // The fake then prints one line to its error output and exits with 23, so the transfer fails
    // as well.
    setMode("stderr");
    for (Op op : {Op::PullNoDialog, Op::Push}) {
        kemra::clearLoggedLines();
        EXPECT_FALSE(run(op, false));
        bool found = false;
        for (const auto& line : kemra::loggedLines()) {
            // Other lines may be logged too, such as the command line of a push, so only error
            // lines are looked at.
            if (line.text.startsWith(QStringLiteral("[E|"))) {
                EXPECT_EQ(line.directory, QStringLiteral("./log/venkit"));
                EXPECT_EQ(line.baseName, QStringLiteral("log"));
                // The two bytes printed by the script must come back as the single character
                // U+00E4, which holds only if the output is decoded as UTF-8.
                found = found || line.text.contains(QStringLiteral("rsync: link failed \u00e4"));
            }
        }
        EXPECT_TRUE(found);
    }
    // Both transfers failed with reporting off, so the error text may appear in the log but not
    // before the operator.
    EXPECT_TRUE(messages().isEmpty());
}

// Relies on SetUp leaving the marker absent. The pulls are included: the folder handed to the
// owner program may have been created by the tool just before.
TEST_F(SyncToolTest, OwnerChangeRunsBeforeRsyncWhenTheMarkerIsMissing) {
    for (Op op : kAllOps) {
        SCOPED_TRACE(static_cast<int>(op));
        QFile::remove(rootPath(QStringLiteral("calls.log")));
        EXPECT_TRUE(run(op, true));
        const QVector<Call> all = calls();
        // Exactly one owner run and one rsync run, in this order; two entries also rule out a
        // repeated owner change.
        ASSERT_EQ(all.size(), 2);
        EXPECT_EQ(all[0].program, QStringLiteral("owner"));
        const QString local =
            dir(op == Op::PushOneFile ? QStringLiteral("one.json") : QStringLiteral("data"));
        // The path given to the owner program is the transfer's own local path and nothing above
        // it, which matters because -R works on everything below.
        EXPECT_EQ(all[0].arguments, QStringList({"tarvo:tarvo", "-R", local}));
        EXPECT_EQ(all[1].program, QStringLiteral("rsync"));
    }
}

TEST_F(SyncToolTest, NoOwnerChangeWhenTheMarkerExists) {
    skipOwnerChange();
    for (Op op : kAllOps) {
        // The log is appended to, so without removing it the count of one would hold only for the
        // first operation.
        QFile::remove(rootPath(QStringLiteral("calls.log")));
        EXPECT_TRUE(run(op, true));
        const QVector<Call> all = calls();
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0].program, QStringLiteral("rsync"));
    }
}

TEST_F(SyncToolTest, NoOwnerChangeWithoutAConfiguredProgram) {
    // The tool already exists when the setting is emptied, so this also shows that the program is
    // looked up at the transfer and not kept from creation.
    tarnel::SettingManager::setStr(QStringLiteral("venkit.rsync.owner_program"), QString());
    EXPECT_TRUE(run(Op::Push, true));
    const QVector<Call> all = calls();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].program, QStringLiteral("rsync"));
}

// A changed password takes effect at the next transfer of every kind.
TEST_F(SyncToolTest, EveryTransferReadsThePasswordAtItsStart) {
    skipOwnerChange();
    // Two different values in turn: a tool that kept the first one it read would pass the first
    // round and fail the second.
    for (const QString& password : {QStringLiteral("135790"), QStringLiteral("246801")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(rootPath(QStringLiteral("calls.log")));
        tarnel::SettingManager::setStr(QStringLiteral("venkit.rsync.password"), password);
        for (Op op : kAllOps) {
            EXPECT_TRUE(run(op, true));
        }
        const QVector<Call> rsync = rsyncCalls();
        // One run for each of the four operations; the loop below then checks that none of them
        // used an older password.
        ASSERT_EQ(rsync.size(), 4);
        for (const Call& call : rsync) {
            EXPECT_EQ(call.password, password);
        }
    }
}

TEST_F(SyncToolTest, TransferAskedForDuringAnotherIsRefused) {
    skipOwnerChange();
    // Keeps rsync running for 0.3 seconds, long enough for the timer at 50 ms to fire in between.
    setMode("pause");
    // Starts as true so that a timer that did not fire makes the test fail.
    bool inner = true;
    // Fires inside the push's dialog loop, while its rsync runs.
    QTimer::singleShot(50, [&] {
        inner = SyncTool::instance()->pullFile(QStringLiteral("m"), dir(QStringLiteral("other")),
                                               false, true);
    });
    // The outer push must finish normally and is silent in any case, so the one message below
    // comes from the refused pull.
    EXPECT_TRUE(run(Op::Push, false));
    EXPECT_FALSE(inner);
    EXPECT_EQ(messages(), QStringList({QStringLiteral("Synchronization failed")}));
    // The second transfer was turned away before it started a process.
    EXPECT_EQ(rsyncCalls().size(), 1);
}

TEST_F(SyncToolTest, LocalPathsStartingWithADashStayOperands) {
    const QString previous = QDir::currentPath();
    // A relative name can begin with a dash, unlike the absolute paths of the other tests. The
    // file lies in the plugin's folder, so the path check lets it pass.
    QDir::setCurrent(dir(QString()));
    // Without a prefix rsync would read this name as its option for choosing the remote shell, not
    // as a file.
    writeFile(dir(QStringLiteral("--rsh=sh")), "x");
    EXPECT_TRUE(
        SyncTool::instance()->pushOneFile(QStringLiteral("--rsh=sh"), QStringLiteral("m/f"), true));
    const QVector<Call> all = calls();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].arguments.last(), QStringLiteral("./--rsh=sh"));
    // Index 4 is the local path: four options come before it when one file is pushed. The owner
    // program gets the same prefixed form.
    EXPECT_EQ(all[1].arguments.at(4), QStringLiteral("./--rsh=sh"));
    // The working directory is shared by the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(previous);
}

// Records whether the dialog was seen visible and modal while events were processed.
struct DialogWatch {
    // The timer fires only while events are processed, which is the case inside a transfer that
    // runs a dialog loop. It is a member, so it stops together with the struct that its callback
    // writes to.
    DialogWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QProgressDialog* dialog = SyncToolTestAccess::dialog();
            if (dialog->isVisible()) {
                // Once set, the flag stays, so the test can read it after the dialog has closed.
                seen = true;
                modal = QApplication::activeModalWidget() == dialog;
            }
        });
        timer.start(5);
    }
    QTimer timer;
    bool seen = false;
    bool modal = false;
};

// Runs no transfer: it looks at the dialog as the tool made it. Having no button means that the
// operator cannot cancel from it.
TEST_F(SyncToolTest, ProgressDialogIsConfiguredAndClosedAfterCreation) {
    QProgressDialog* dialog = SyncToolTestAccess::dialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Synchronizing..."));
    // Qt waits four seconds by default before it shows such a dialog; with 1 ms a short transfer
    // shows it too.
    EXPECT_EQ(dialog->minimumDuration(), 1);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    EXPECT_NE(dialog->parentWidget(), nullptr);
}

TEST_F(SyncToolTest, PullShowsTheDialogOnlyWhenAskedAndPushAlways) {
    // At 0.3 seconds for each run, the watcher's 5 ms timer has many chances to see the dialog.
    setMode("pause");
    const std::pair<Op, bool> cases[] = {
        {Op::PullNoDialog, false}, {Op::Pull, true}, {Op::Push, true}, {Op::PushOneFile, false}};
    // Going by the expected values, a folder push shows the dialog without being asked, while
    // pushing one file does not show it at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        // Created anew for each operation, so what was seen in one run does not count for the
        // next.
        DialogWatch watch;
        EXPECT_TRUE(run(c.first, true));
        EXPECT_EQ(watch.seen, c.second);
        EXPECT_EQ(watch.modal, c.second);
        // The dialog is one object reused by the tool, so it has to be hidden again before the
        // next operation is judged.
        EXPECT_FALSE(SyncToolTestAccess::dialog()->isVisible());
    }
}

TEST_F(SyncToolTest, RsyncThatCannotStartFailsWithoutHanging) {
    // Holds the path with the fakes in front, which later tests still need.
    const QByteArray path = qgetenv("PATH");
    ASSERT_TRUE(QDir(root->path()).mkpath(QStringLiteral("empty")));
    // An empty folder as the whole path hides the fake rsync and a real one alike. The owner
    // program is set with its full path and does not depend on this.
    qputenv("PATH", QFile::encodeName(rootPath(QStringLiteral("empty"))));
    for (Op op : kAllOps) {
        SCOPED_TRACE(static_cast<int>(op));
        tarnel::ManagerHelper::instance()->reset();
        tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
        EXPECT_FALSE(run(op, true));
        // A program that does not start gives the same single message as one that fails.
        EXPECT_EQ(messages(), QStringList({QStringLiteral("Synchronization failed")}));
        EXPECT_FALSE(SyncToolTestAccess::dialog()->isVisible());
    }
    qputenv("PATH", path);
}

// The 30 s limit is shortened here; the limit itself is the same code path.
TEST_F(SyncToolTest, RsyncStillRunningAtTheLimitIsStoppedAndTheNextTransferWorks) {
    // Each operation is first stopped at the limit and then run again, so a process or dialog left
    // in a bad state would show at once.
    for (Op op : kAllOps) {
        SCOPED_TRACE(static_cast<int>(op));
        SyncToolTestAccess::setTimeoutMs(300);
        // The fake sleeps for 20 seconds, far beyond the limit of 300 ms.
        setMode("sleep");
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(run(op, false));
        // The lower bound shows that the tool really waited, with 50 ms of slack for timer
        // precision. The upper one lies well under the 20 seconds of the sleeper, so the process
        // must have been stopped and not waited for.
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_LT(clock.elapsed(), 10000);
        // A process that was still running would make the next transfer count as a second one and
        // be refused.
        EXPECT_EQ(SyncToolTestAccess::process()->state(), QProcess::NotRunning);
        EXPECT_FALSE(SyncToolTestAccess::dialog()->isVisible());
        // The next transfer has the usual limit: a loaded machine may take longer than 300 ms.
        SyncToolTestAccess::setTimeoutMs(30000);
        setMode("0");
        // The same operation now succeeds, which shows that the timeout left nothing behind in the
        // shared tool.
        EXPECT_TRUE(run(op, false));
    }
}

}  // namespace
