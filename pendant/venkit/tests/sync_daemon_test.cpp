// SyncTool against a real rsync daemon that the test starts on a loopback port of its own, with
// its own configuration and secrets file: files pulled, pushed and pushed one by one arrive
// byte for byte, and a refused transfer changes nothing on either side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "pendant_test_app.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "venkit/synctool.h"

// Readable failure output: each file with its text.
void PrintTo(const QMap<QString, QByteArray>& tree, std::ostream* out) {
    // A map walks its keys in order, so two unequal trees print their files in the same sequence
    // and can be compared by eye. Each text is cut to 60 bytes; the 5000-byte file of the
    // round-trip test would otherwise fill the output.
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        *out << "\n  " << it.key().toStdString() << ": " << it.value().left(60).toStdString();
    }
}

namespace venkit {

class SyncToolTestAccess {
  public:
    // The root is a field of the one shared SyncTool, so it outlives a test. SetUp sets it anew
    // because the temporary directory differs from test to test.
    static void setDataRoot(const QString& path) { SyncTool::instance()->m_dataRoot = path; }
};

}  // namespace venkit

namespace {

using venkit::SyncTool;
using venkit::SyncToolTestAccess;
using Tree = QMap<QString, QByteArray>;

// Goes into both the daemon's secrets file and the tool's setting; a transfer is authenticated
// only while the two agree. The refusal test changes the setting alone.
const QString kPassword = QStringLiteral("482913");
const QString kModule = QStringLiteral("weld");
// Bounds three waits: the start of the process, a single connection attempt and the polling loop
// as a whole.
constexpr int kDaemonStartMs = 20000;

// Parent folders are made on the way. A failed ASSERT_TRUE leaves only this helper, not the
// calling test, though the test still counts as failed. The QFile closes on return, so the bytes
// are on disk for the next reader.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// Every file below `dir` by its relative path, with its bytes.
Tree treeOf(const QString& dir) {
    Tree tree;
    // Hidden files count, so a temporary dot file left behind by rsync would show up as a
    // difference. Empty folders leave no trace in the result.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        tree.insert(QDir(dir).relativeFilePath(path),
                    file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return tree;
}

// Listening on port 0 lets the system choose a free port. The server object goes away on return,
// which releases the port for the daemon; 0 means that listening failed.
quint16 freeLoopbackPort() {
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Each test gets a temporary directory of its own with both sides in it: "controller/weld" is what
// the daemon serves, "pendant/venkits/client" is the tool's data root, and the daemon's
// configuration, secrets and log lie at the top.
class SyncWithRsyncDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping leaves SetUp at once, but TearDown still runs, which is why it checks the state
        // of a daemon that may not have been started.
        if (QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty()) {
            GTEST_SKIP() << "rsync is not installed";
        }
        pendant_test::application();
        ASSERT_TRUE(m_dir.isValid());
        // The configuration has to be on disk before the daemon starts, since the daemon's command
        // line points at it. A fatal failure in either helper does not stop SetUp, but it does
        // keep the test body from running.
        writeConfiguration();
        startDaemon();
        tarnel::ManagerHelper::instance()->reset();
        // With the link down the tool answers false before it runs rsync, so the flag has to be
        // set, and set after the reset.
        tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
        tarnel::SettingManager::reset();
        tarnel::SettingManager::setStr(QStringLiteral("server.ip"), QStringLiteral("127.0.0.1"));
        tarnel::SettingManager::setStr(QStringLiteral("venkit.rsync.password"), kPassword);
        SyncToolTestAccess::setDataRoot(path(QStringLiteral("pendant/venkits/client")));
    }

    void TearDown() override {
        // The daemon gets 10 seconds to end by itself before it is killed, so that it is gone
        // before the directory it serves is removed.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(10000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
        // The variable belongs to the whole test process and holds this daemon's port; the next
        // test starts another daemon on a port chosen afresh.
        qunsetenv("RSYNC_CONNECT_PROG");
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString moduleDir() const { return path(QStringLiteral("controller/weld")); }
    // The plugin's data folder on the pendant, where transfers are allowed.
    QString local(const QString& relative) const {
        return path(QStringLiteral("pendant/venkits/client/Lumvara/") + relative);
    }
    QString daemonLog() const {
        QFile file(path(QStringLiteral("rsyncd.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Members are destroyed in reverse order: the process goes first, the directory with its
    // configuration and log last.
    QTemporaryDir m_dir;
    QProcess m_daemon;

  private:
    void writeConfiguration() {
        ASSERT_TRUE(QDir().mkpath(moduleDir()));
        // One "user:password" line. The user has to match "auth users" below and the name that the
        // tool puts before the host.
        writeFile(path(QStringLiteral("rsyncd.secrets")), ("tarnel:" + kPassword + "\n").toUtf8());
        // The daemon refuses a secrets file that others may read.
        ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("rsyncd.secrets")),
                                          QFile::ReadOwner | QFile::WriteOwner));
        // Running under the test's own user and group lets the daemon write to the module and
        // leaves files that the test can read. Working without chroot needs no root rights, and
        // "read only = no" is required because modules refuse uploads by default. The last three
        // values go in with one arg() call, so a percent sign in a path is not taken for a
        // placeholder.
        writeFile(path(QStringLiteral("rsyncd.conf")),
                  QStringLiteral("use chroot = no\n"
                                 "uid = %1\n"
                                 "gid = %2\n"
                                 "[%3]\n"
                                 "  path = %4\n"
                                 "  read only = no\n"
                                 "  auth users = tarnel\n"
                                 "  secrets file = %5\n")
                      .arg(getuid())
                      .arg(getgid())
                      .arg(kModule, moduleDir(), path(QStringLiteral("rsyncd.secrets")))
                      .toUtf8());
    }

    // A daemon address ("host::module") names no port: rsync reaches the test's port through
    // a connect program, as it would reach a daemon behind a tunnel.
    void startDaemon() {
        const quint16 port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        // Without --no-detach the daemon would fork away, and m_daemon could neither tell whether
        // it runs nor stop it.
        m_daemon.start(
            QStringLiteral("rsync"),
            {QStringLiteral("--daemon"), QStringLiteral("--no-detach"),
             QStringLiteral("--config=") + path(QStringLiteral("rsyncd.conf")),
             QStringLiteral("--address=127.0.0.1"), QStringLiteral("--port=%1").arg(port),
             QStringLiteral("--log-file=") + path(QStringLiteral("rsyncd.log"))});
        // A started process is not yet a listening one, hence the second wait.
        ASSERT_TRUE(m_daemon.waitForStarted(kDaemonStartMs));
        ASSERT_TRUE(waitUntilListening(port)) << daemonLog().toStdString();
        // rsync talks to this program through its standard input and output. Bash opens the socket
        // as descriptor 3, one cat copies the daemon's answers out in the background, the other
        // copies rsync's data in, and the final wait keeps the shell until the answers have ended.
        qputenv("RSYNC_CONNECT_PROG",
                QStringLiteral("bash -c \"exec 3<>/dev/tcp/127.0.0.1/%1; cat <&3 & cat >&3; wait\"")
                    .arg(port)
                    .toUtf8());
    }

    // Each refused connection waits a moment on the daemon, which ends the wait if it exits.
    bool waitUntilListening(quint16 port) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kDaemonStartMs && m_daemon.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(kDaemonStartMs)) {
                return true;
            }
            // Serves as the pause between attempts and also lets QProcess notice an exit, which
            // the loop condition then sees through state().
            m_daemon.waitForFinished(100);
        }
        return false;
    }
};

// The files of folder `dir` as they lie once the folder itself is inside another one.
Tree nestedTree(const QString& dir) {
    Tree tree;
    const Tree inner = treeOf(dir);
    for (auto it = inner.begin(); it != inner.end(); ++it) {
        // For a folder "config", the key "curves/power.json" becomes "config/curves/power.json".
        // The folder must be given without a trailing slash, or its last name would be empty.
        tree.insert(QFileInfo(dir).fileName() + QLatin1Char('/') + it.key(), it.value());
    }
    return tree;
}

// The two directions are not mirror images: a pull puts the module's content straight into the
// local folder, while a push places the folder itself, by name, inside the module.
TEST_F(SyncWithRsyncDaemon, PullPushAndPushOneRoundTripRealFiles) {
    writeFile(moduleDir() + "/weld_setting_config.json", "{\"laser_power\": 3000}\n");
    writeFile(moduleDir() + "/curves/power.json", QByteArray(5000, 'p'));
    ASSERT_TRUE(SyncTool::instance()->pullFile(kModule, local("config"), false, true))
        << daemonLog().toStdString();
    EXPECT_EQ(treeOf(local("config")), treeOf(moduleDir()));
    // Two empty trees would be equal as well; the count proves that files arrived.
    EXPECT_EQ(treeOf(local("config")).size(), 2);
    const Tree pulled = treeOf(moduleDir());

    // A changed, a new and a removed file: the push puts the folder into the module.
    writeFile(local("config/weld_setting_config.json"), "{\"laser_power\": 950}\n");
    writeFile(local("config/recipes/LsData1.json"), "{\"welding_speed\": 35}\n");
    ASSERT_TRUE(QFile::remove(local("config/curves/power.json")));
    ASSERT_TRUE(SyncTool::instance()->pushFile(local("config"), kModule, true))
        << daemonLog().toStdString();
    // The module's two original files stay, curves/power.json among them although its local copy
    // is gone, because the push writes below "config/". With the two pushed files that makes four,
    // and one.json later makes five.
    Tree expected = pulled;
    const Tree pushed = nestedTree(local("config"));
    for (auto it = pushed.begin(); it != pushed.end(); ++it) {
        expected.insert(it.key(), it.value());
    }
    EXPECT_EQ(treeOf(moduleDir()), expected);

    writeFile(local("one.json"), "{\"one\": 1}\n");
    ASSERT_TRUE(SyncTool::instance()->pushOneFile(local("one.json"), kModule + "/one.json", true))
        << daemonLog().toStdString();
    expected.insert(QStringLiteral("one.json"), "{\"one\": 1}\n");
    EXPECT_EQ(treeOf(moduleDir()), expected);
    EXPECT_TRUE(tarnel::ManagerHelper::instance()->thrownLogs().isEmpty());
}

// What the module holds beside the pushed folder is the controller's; --delete reaches only
// files inside the folder that the pendant no longer has.
TEST_F(SyncWithRsyncDaemon, PushDeletesOnlyWithinThePushedFolder) {
    // Two files lie beside "recipes" and two inside it. One of the stale ones sits in a subfolder
    // that also receives a file, so deletion is tried below the top level too.
    writeFile(moduleDir() + "/weld_io_config.json", "{\"red_light_port\": \"DO_3\"}\n");
    writeFile(moduleDir() + "/program/seam.mod", "MODULE seam\n");
    writeFile(moduleDir() + "/recipes/old.json", "{\"old\": true}\n");
    writeFile(moduleDir() + "/recipes/sub/stale.json", "{}\n");
    writeFile(local("recipes/LsData1.json"), "{\"welding_speed\": 35}\n");
    writeFile(local("recipes/sub/kept.json"), "{\"kept\": 1}\n");
    const Tree outside = treeOf(moduleDir());

    ASSERT_TRUE(SyncTool::instance()->pushFile(local("recipes"), kModule, true))
        << daemonLog().toStdString();

    Tree expected = nestedTree(local("recipes"));
    expected.insert(QStringLiteral("weld_io_config.json"),
                    outside.value(QStringLiteral("weld_io_config.json")));
    expected.insert(QStringLiteral("program/seam.mod"),
                    outside.value(QStringLiteral("program/seam.mod")));
    // Four files are expected: the two pushed ones and the two beside the folder, with their old
    // bytes.
    EXPECT_EQ(treeOf(moduleDir()), expected);
    EXPECT_FALSE(QFileInfo::exists(moduleDir() + "/recipes/old.json"));
    EXPECT_FALSE(QFileInfo::exists(moduleDir() + "/recipes/sub/stale.json"));
    EXPECT_TRUE(tarnel::ManagerHelper::instance()->thrownLogs().isEmpty());
}

// Three cases fail on the password and so get as far as the daemon. The other three use the right
// password, which leaves the path as the only reason to refuse.
TEST_F(SyncWithRsyncDaemon, RefusedTransfersChangeNothingOnEitherSide) {
    writeFile(moduleDir() + "/weld_io_config.json", "{\"red_light_port\": \"DO_3\"}\n");
    writeFile(local("config/weld_io_config.json"), "{\"red_light_port\": \"DO_8\"}\n");
    writeFile(local("config/extra.json"), "{}\n");
    writeFile(local("one.json"), "{\"one\": 1}\n");
    // Lies under "pendant" but outside the data root, so the snapshot of the pendant side covers
    // it as well.
    const QString outside = path(QStringLiteral("pendant/elsewhere"));
    writeFile(outside + "/weld_io_config.json", "{\"red_light_port\": \"DO_1\"}\n");
    const QString wrong = QStringLiteral("000000");
    const struct {
        const char* what;
        QString password;
        // Held as a function so that the transfer runs only after its password is set and both
        // snapshots are taken.
        std::function<bool()> transfer;
    } cases[] = {
        {"pull with a wrong password", wrong,
         [&] { return SyncTool::instance()->pullFile(kModule, local("config"), true, true); }},
        {"push with a wrong password", wrong,
         [&] { return SyncTool::instance()->pushFile(local("config"), kModule, true); }},
        {"push one with a wrong password", wrong,
         [&] {
             return SyncTool::instance()->pushOneFile(local("one.json"), kModule + "/one.json",
                                                      true);
         }},
        {"pull into a folder outside the plugin's", kPassword,
         [&] { return SyncTool::instance()->pullFile(kModule, outside, false, true); }},
        {"push of a folder outside the plugin's", kPassword,
         [&] { return SyncTool::instance()->pushFile(outside, kModule, true); }},
        {"push of a file outside the plugin's", kPassword,
         [&] {
             return SyncTool::instance()->pushOneFile(outside + "/weld_io_config.json",
                                                      kModule + "/weld_io_config.json", true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tarnel::SettingManager::setStr(QStringLiteral("venkit.rsync.password"), c.password);
        // Drops the messages of the case before; otherwise the last check could pass on an old
        // one.
        tarnel::ManagerHelper::instance()->reset();
        tarnel::ManagerHelper::instance()->controllerManager()->setConnected(true);
        const Tree controller = treeOf(moduleDir());
        const Tree pendant = treeOf(path(QStringLiteral("pendant")));
        EXPECT_FALSE(c.transfer());
        EXPECT_EQ(treeOf(moduleDir()), controller);
        EXPECT_EQ(treeOf(path(QStringLiteral("pendant"))), pendant);
        EXPECT_FALSE(tarnel::ManagerHelper::instance()->thrownLogs().isEmpty())
            << "the operator is told";
    }
    // Shows that a wrong password was turned down by the daemon itself and not by some earlier
    // failure to connect.
    EXPECT_TRUE(daemonLog().contains(QStringLiteral("auth failed"))) << daemonLog().toStdString();
}

}  // namespace
