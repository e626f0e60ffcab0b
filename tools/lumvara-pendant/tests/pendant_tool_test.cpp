// The stand-in application's own parts: its window's texts in Chinese, the link state while its
// controller starts, and what it leaves behind when it is killed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QThread>
#include <QToolButton>
#include <QTranslator>

#include "controller_probe.h"
#include "fonts.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "lumvex.h"
#include "odrel/centerwidget.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_e2e_fixture.h"
#include "pendant_test_app.h"
#include "pendant_window.h"
#include "sim_controller.h"
#include "sim_keeper.h"
#include "stale_folders.h"
#include "tarnel/controllerlink.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

namespace {

// The pid of a process that has ended and been reaped.
qint64 endedPid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

void writeOwner(const QString& folder, const QByteArray& record) {
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/cell")));
    QFile file(folder + QStringLiteral("/owner.pid"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record);
}

// "pid (name) state ppid ...": the name may hold blanks and parentheses.
struct ProcStat {
    char state = 0;
    qint64 parent = 0;
};

bool readStat(qint64 pid, ProcStat& stat) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[0].isEmpty()) {
        return false;
    }
    stat.state = fields[0].at(0);
    stat.parent = fields[1].toLongLong();
    return true;
}

// A zombie has ended; only its parent has not collected it yet.
bool running(qint64 pid) {
    ProcStat stat;
    return readStat(pid, stat) && stat.state != 'Z';
}

qint64 childOf(qint64 parent) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        ProcStat stat;
        if (number && readStat(pid, stat) && stat.parent == parent && stat.state != 'Z') {
            return pid;
        }
    }
    return 0;
}

// Waits for a state of other processes, which sends no event here; false at the limit.
template <typename Done>
bool waitUntil(Done done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

TEST(StaleFolders, OnlyFoldersWhoseRecordedOwnerIsGoneAreRemoved) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray ended = QByteArray::number(endedPid());
    const struct {
        const char* name;
        QByteArray record;  // empty: no record at all
        bool removed;
    } cases[] = {
        {"lumvara-pendant-aaaaaa", ended + "\n", true},
        {"lumvara-pendant-bbbbbb", QByteArray::number(qint64(::getpid())), false},
        {"lumvara-pendant-cccccc", "", false},  // being made by another instance right now
        {"lumvara-pendant-dddddd", "12ab", false},
        {"lumvara-pendant-eeeeee", "0", false},
        {"lumvara-pendant", ended, false},  // the tool's working folder
        {"lumvara-pendant-eeeeeee", ended, false},
        {"other-aaaaaa", ended, false},
    };
    for (const auto& c : cases) {
        const QString folder = tmp.filePath(QString::fromLatin1(c.name));
        if (c.record.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(folder));
        } else {
            writeOwner(folder, c.record);
        }
    }
    EXPECT_EQ(removeStaleFolders(tmp.path()), 1);
    for (const auto& c : cases) {
        EXPECT_EQ(QFileInfo::exists(tmp.filePath(QString::fromLatin1(c.name))), !c.removed)
            << c.name;
    }
}

TEST(StaleFolders, AFolderRecordsThisProcessAsItsOwner) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("lumvara-pendant-ffffff"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(recordOwner(folder));
    EXPECT_EQ(removeStaleFolders(tmp.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(folder));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether a server answers on that socket file (one left by a killed server refuses).
bool serves(const QString& socket) {
    QLocalSocket probe;
    probe.connectToServer(socket);
    return probe.waitForConnected(2000);
}

// The tool started offscreen with the temporary folder `tmp`, as a program of its own.
class ToolRun {
  public:
    explicit ToolRun(const QString& tmp) : m_tmp(tmp) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmp);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.remove(QStringLiteral("LUMVARA_LOG_FILE"));
        environment.remove(QStringLiteral("LUMVARA_LOG_LEVEL"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LUMVARA_PENDANT_TOOL), QStringList());
        logFile = QDir(tmp).filePath(QStringLiteral("lumvara-pendant/lumvara-pendant.log"));
    }
    ~ToolRun() {
        for (const qint64 pid : {qint64(process.processId()), sim}) {
            if (pid > 0 && running(pid)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);  // not left to run on after a failure
            }
        }
        process.waitForFinished(30000);
    }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // Until its controller (a child other than `previous`) serves in the folder it owns, its
    // log holding the plugin's first line and one of its controller's.
    bool waitUntilServing(qint64 previous = 0) {
        const qint64 pendantPid = process.processId();
        return waitUntil(
            [&] {
                sim = childOf(pendantPid);
                for (const QFileInfo& entry :
                     QDir(m_tmp).entryInfoList({QStringLiteral("lumvara-pendant-*")}, QDir::Dirs)) {
                    if (fileBytes(entry.filePath() + QStringLiteral("/owner.pid")).trimmed() ==
                        QByteArray::number(pendantPid)) {
                        folder = entry.filePath();
                    }
                }
                const QByteArray log = fileBytes(logFile);
                return sim != 0 && sim != previous && !folder.isEmpty() &&
                       serves(folder + QStringLiteral("/controller.sock")) &&
                       log.contains("Lumvara::init()") && log.contains("Config::Init()");
            },
            120000);
    }

    QProcess process;
    QString logFile;
    qint64 sim = 0;
    QString folder;

  private:
    QString m_tmp;
};

// The stand-in keeps the terminal to one line saying where its log lines (and its controller's)
// go. Killed, it takes its simulated controller along; its folder stays until the next start,
// which also removed what an earlier killed instance had left.
TEST(PendantToolProcess, LogsToItsFileAndWhenKilledTakesItsControllerAlong) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString earlier = tmp.filePath(QStringLiteral("lumvara-pendant-zzzzzz"));
    writeOwner(earlier, QByteArray::number(endedPid()));
    ToolRun tool(tmp.path());
    ASSERT_TRUE(tool.process.waitForStarted(30000));
    ASSERT_TRUE(tool.waitUntilServing()) << fileBytes(tool.logFile).right(2000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(earlier));

    tool.process.kill();
    ASSERT_TRUE(tool.process.waitForFinished(30000));
    EXPECT_TRUE(waitUntil([&] { return !running(tool.sim); }, 30000)) << "controller " << tool.sim;
    // Its first line says where the log lines go, and none of them reach the terminal (a
    // sanitizer build may add its own reports).
    const QString terminal = QString::fromUtf8(tool.process.readAllStandardError());
    EXPECT_TRUE(terminal.startsWith(
        QStringLiteral("lumvara-pendant: log lines go to %1\n").arg(tool.logFile)))
        << terminal.left(500).toStdString();
    for (const char* line : {"]Lumvara::init()", "LASERWELD::", "embed pending", "[I|", "[E|"}) {
        EXPECT_FALSE(terminal.contains(QLatin1String(line))) << line;
    }
    EXPECT_FALSE(fileBytes(tool.logFile).contains("\033[")) << "colours are for terminals";

    EXPECT_TRUE(QFileInfo::exists(tool.folder));
    EXPECT_EQ(removeStaleFolders(tmp.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(tool.folder));
}

// Its controller's end is a lost link, not the tool's end: the controller is started again on
// the same folder and endpoint.
TEST(PendantToolProcess, OutlivesItsControllerWhichIsStartedAgainOnTheSameFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ToolRun tool(tmp.path());
    ASSERT_TRUE(tool.process.waitForStarted(30000));
    ASSERT_TRUE(tool.waitUntilServing()) << fileBytes(tool.logFile).right(2000).toStdString();
    const qint64 first = tool.sim;
    const QString folder = tool.folder;

    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(tool.waitUntilServing(first)) << fileBytes(tool.logFile).right(2000).toStdString();
    EXPECT_EQ(tool.folder, folder);
    EXPECT_EQ(tool.process.state(), QProcess::Running);
    EXPECT_TRUE(fileBytes(tool.logFile).contains("the simulated controller ended"));
}

// SIGTERM and SIGINT (a Ctrl+C) end the tool as closing its window does: the controller ended,
// the folder gone; the status is a shell's for the signal.
TEST(PendantToolProcess, ASignalEndsItAsClosingTheWindowDoes) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        ToolRun tool(tmp.path());
        ASSERT_TRUE(tool.process.waitForStarted(30000));
        ASSERT_TRUE(tool.waitUntilServing()) << fileBytes(tool.logFile).right(2000).toStdString();

        ::kill(static_cast<pid_t>(tool.process.processId()), signal);
        ASSERT_TRUE(tool.process.waitForFinished(60000));
        EXPECT_EQ(tool.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.process.exitCode(), 128 + signal);
        EXPECT_TRUE(waitUntil([&] { return !running(tool.sim); }, 30000))
            << "controller " << tool.sim;
        EXPECT_FALSE(QFileInfo::exists(tool.folder));
    }
}

// The faces the pages' fonts are drawn with: a sans face for Latin text (the I/O types "DI",
// "AI" drew with serifs), the CJK font for Chinese.
TEST(PendantFonts, PageFontsDrawLatinSansAndChineseFromTheCjkFont) {
    pendant_test::application();
    const QFont before = QApplication::font();
    mapFonts();
    for (const char* family : {"Microsoft YaHei UI", "Microsoft YaHei", "Segoe UI"}) {
        const QFont font(QString::fromLatin1(family), 9);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans")) << family;
        QTextLayout layout(QStringLiteral("DI 焊接"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            faces.append(run.rawFont().familyName().toLower());  // as the font file names it
        }
        faces.sort();
        EXPECT_EQ(faces, QStringList({"dejavu sans", "wenquanyi micro hei"})) << family;
    }
    QApplication::setFont(before);
    for (const char* family : {"Microsoft YaHei", "Microsoft YaHei UI", "Segoe UI", "Arial"}) {
        QFont::removeSubstitutions(QString::fromLatin1(family));
    }
}

// The window with a link to nowhere: it stays down until the test says otherwise.
class PendantWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pendant_test::application();
        m_link.open(m_dir.filePath(QStringLiteral("none.sock")));
    }
    void TearDown() override {
        m_window.reset();
        m_host.reset();
        m_link.close();
        odrel::resetShell();
        tarnel::resetPhysicalButtons();
        tarnel::ManagerHelper::instance()->reset();
        corvane()->reset();
        kemra::m()->reset();
    }

    QString linkText() const {
        return m_window->findChild<QLabel*>(QStringLiteral("linkState"))->text();
    }

    QTemporaryDir m_dir;
    tarnel::ControllerLink m_link;
    std::unique_ptr<odrel::ModuleHost> m_host;
    std::unique_ptr<PendantWindow> m_window;
};

class PendantWindowTexts : public PendantWindowTest {
  protected:
    void SetUp() override {
        PendantWindowTest::SetUp();
        ASSERT_TRUE(m_texts.load(QStringLiteral(":/lumvara-pendant/lumvara-pendant_zh_CN.qm")));
        QCoreApplication::installTranslator(&m_texts);
        m_window = std::make_unique<PendantWindow>();
    }
    void TearDown() override {
        PendantWindowTest::TearDown();
        QCoreApplication::removeTranslator(&m_texts);
    }

    QStringList messages() const {
        QStringList texts;
        auto* strip = m_window->findChild<QListWidget*>(QStringLiteral("messageStrip"));
        for (int i = 0; i < strip->count(); ++i) {
            texts.append(strip->item(i)->text());
        }
        return texts;
    }

    QTranslator m_texts;
};

TEST_F(PendantWindowTexts, LinkStateIsShownInChineseAndThePageWaitsForTheFirstLink) {
    m_window->show();
    EXPECT_EQ(linkText(), QStringLiteral("控制器未连接"));
    m_window->setControllerStarting(true);
    EXPECT_EQ(linkText(), QStringLiteral("控制器启动中"));
    EXPECT_FALSE(instantiatedCenterWidget()->isEnabled());

    emit m_link.upChanged(true);
    EXPECT_EQ(linkText(), QStringLiteral("控制器已连接"));
    EXPECT_TRUE(instantiatedCenterWidget()->isEnabled());

    // Lost after it was linked: no longer starting.
    emit m_link.upChanged(false);
    EXPECT_EQ(linkText(), QStringLiteral("控制器未连接"));
    EXPECT_TRUE(instantiatedCenterWidget()->isEnabled());
}

TEST_F(PendantWindowTexts, MessageLevelsAreShownInChinese) {
    const struct {
        const char* level;
        QString shown;
    } cases[] = {
        {"info", QStringLiteral("信息: 保存成功")},
        {"warning", QStringLiteral("警告: 保存成功")},
        {"error", QStringLiteral("错误: 保存成功")},
        {"other", QStringLiteral("other: 保存成功")},
    };
    QStringList expected;
    for (const auto& c : cases) {
        tarnel::ManagerHelper::throwLog(nullptr, QString::fromLatin1(c.level),
                                        QStringLiteral("保存成功"));
        expected.append(c.shown);
    }
    EXPECT_EQ(messages(), expected);
}

// What a widget showed when it was first painted.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QLabel* label) : m_label(label) { label->installEventFilter(this); }

    bool painted = false;
    QString text;
    QStringList checked;  // the navigation buttons checked then

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint && !painted) {
            painted = true;
            text = m_label->text();
            checked = checkedNavigation(m_label->window());
        }
        return false;
    }

  public:
    static QStringList checkedNavigation(const QWidget* window) {
        QStringList names;
        auto* nav = window->findChild<QWidget*>(QStringLiteral("wgtNav"));
        for (const QToolButton* button :
             nav ? nav->findChildren<QToolButton*>() : QList<QToolButton*>()) {
            if (button->isChecked()) {
                names.append(button->text());
            }
        }
        return names;
    }

  private:
    QLabel* m_label;
};

// Built in the order the tool builds it: the window, the plugin into it, then shown, while the
// controller is still starting. The main page picks its first page when it is first shown,
// though the page cannot be edited until the first link.
TEST_F(PendantWindowTest, TheFirstFrameShowsTheFirstPageWhileTheControllerStarts) {
    m_window = std::make_unique<PendantWindow>();
    m_window->setControllerStarting(true);
    venkit::registerLumvara();
    m_host = std::make_unique<odrel::ModuleHost>();
    ASSERT_NE(m_host->load(QStringLiteral("Lumvara")), nullptr);
    auto* title = m_window->findChild<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_NE(title, nullptr);
    const FirstPaint first(title);
    m_window->show();
    ASSERT_TRUE(e2e::waitFor([&] { return first.painted; }, e2e::kStartMs));
    EXPECT_EQ(first.text, QStringLiteral("Parmeter Setting"));
    EXPECT_EQ(first.checked, QStringList{QStringLiteral("Weld Setup")});
    EXPECT_EQ(linkText(), QStringLiteral("controller starting"));
    EXPECT_FALSE(instantiatedCenterWidget()->isEnabled());

    emit m_link.upChanged(true);
    EXPECT_TRUE(instantiatedCenterWidget()->isEnabled());
    EXPECT_EQ(title->text(), QStringLiteral("Parmeter Setting"));
    EXPECT_EQ(FirstPaint::checkedNavigation(m_window.get()),
              QStringList{QStringLiteral("Weld Setup")});
}

// The tool's own controller under its keeper, in this process: its child is the only one.
class KeptController : public ::testing::Test {
  protected:
    void SetUp() override { pendant_test::application(); }

    void launch() {
        QString error;
        ASSERT_TRUE(m_sim.launch(error)) << error.toStdString();
        m_keeper = std::make_unique<SimKeeper>(m_sim, e2e::kStartMs);
        QObject::connect(m_keeper.get(), &SimKeeper::gaveUp,
                         [this](const QString& reason) { m_gaveUp = reason; });
    }

    // Kills the controller's process; false when there is none.
    bool killController() {
        m_killed = childOf(::getpid());
        return m_killed != 0 && ::kill(static_cast<pid_t>(m_killed), SIGKILL) == 0;
    }
    // Until a controller other than the one killed runs.
    bool waitForAnother() {
        return e2e::waitFor(
            [this] {
                const qint64 now = childOf(::getpid());
                return now != 0 && now != m_killed;
            },
            e2e::kStartMs);
    }

    SimController m_sim;
    std::unique_ptr<SimKeeper> m_keeper;
    qint64 m_killed = 0;
    QString m_gaveUp;
};

TEST_F(KeptController, ThatEndsAtOnceIsStartedAgainLaterEachTimeNeverInATightLoop) {
    launch();
    ASSERT_TRUE(e2e::waitFor([this] { return m_sim.isServing(); }, e2e::kStartMs));
    // Each ends well before it could count as steady: the waits double.
    for (const int atLeastMs : {1000, 2000, 4000}) {
        ASSERT_TRUE(killController());
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(waitForAnother());
        EXPECT_GE(clock.elapsed(), atLeastMs);
    }
    EXPECT_TRUE(e2e::waitFor([this] { return m_sim.isServing(); }, e2e::kStartMs));
    EXPECT_TRUE(m_gaveUp.isEmpty()) << m_gaveUp.toStdString();
}

// Nothing had been linked: there is nothing to keep the window for.
TEST_F(KeptController, ThatEndsBeforeItFirstServedIsGivenUp) {
    // A file where it would serve: it refuses to replace it and ends.
    QFile blocker(m_sim.endpoint());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    launch();
    ASSERT_TRUE(e2e::waitFor([this] { return !m_gaveUp.isEmpty(); }, e2e::kStartMs));
    EXPECT_EQ(m_gaveUp, QStringLiteral("the simulated controller ended before it served"));
    EXPECT_FALSE(e2e::waitFor([] { return childOf(::getpid()) != 0; }, 3000));
}

// The window over a kept controller: its end reads as a lost link, the window and what was
// typed on the page stay, and the link comes back with the controller.
TEST_F(PendantWindowTest, ItsControllerEndingIsALostLinkUntilItIsStartedAgain) {
    SimController sim;
    QString error;
    ASSERT_TRUE(sim.launch(error)) << error.toStdString();
    SimKeeper keeper(sim, e2e::kStartMs);
    m_link.setPatience(10);
    m_link.open(sim.endpoint());
    m_window = std::make_unique<PendantWindow>();
    m_window->setControllerStarting(true);
    venkit::registerLumvara();
    m_host = std::make_unique<odrel::ModuleHost>();
    ASSERT_NE(m_host->load(QStringLiteral("Lumvara")), nullptr);
    m_window->show();
    ASSERT_TRUE(e2e::waitFor([this] { return linkText() == "controller linked"; }, e2e::kStartMs));
    auto* edit = m_window->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("typed, not saved"));

    const qint64 first = childOf(::getpid());
    ASSERT_NE(first, 0);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(
        e2e::waitFor([this] { return linkText() == "controller not linked"; }, e2e::kStartMs));
    ASSERT_TRUE(e2e::waitFor([this] { return linkText() == "controller linked"; }, e2e::kStartMs));
    EXPECT_NE(childOf(::getpid()), first);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("typed, not saved"));
}

// The example setup is for a fresh folder: a start again keeps what was saved since.
TEST(SimControllerStartedAgain, KeepsWhatWasSavedSinceTheSetup) {
    pendant_test::application();
    SimController sim;
    QString error;
    ASSERT_TRUE(sim.start(e2e::kStartMs, error)) << error.toStdString();
    const auto mainSwitch = [&sim] {
        ControllerProbe probe(sim.endpoint());
        return probe.ask(QStringLiteral("get"), {{"key", "weld_setting_config"}})
            .value_or(QJsonValue())
            .toObject()
            .value(QStringLiteral("laser_main_enable"));
    };
    ASSERT_EQ(mainSwitch(), QJsonValue(true));  // the setup's last call
    {
        ControllerProbe probe(sim.endpoint());
        ASSERT_TRUE(probe.ask(QStringLiteral("call"),
                              {{"name", "Lumvara.set_weld_enable"}, {"payload", "FALSE"}}));
    }
    ASSERT_EQ(mainSwitch(), QJsonValue(false));
    sim.stop();
    ASSERT_TRUE(sim.start(e2e::kStartMs, error)) << error.toStdString();
    EXPECT_EQ(mainSwitch(), QJsonValue(false));
}

}  // namespace
