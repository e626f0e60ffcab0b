/*
 * Sets up one environment for the whole test run, with a temporary working folder, a captured
 * message log and a module host holding a bare "Lumvara" plugin, and gives tests the means to
 * script and inspect it. Before a test, PageTest brings the shared objects to a known state: link
 * up, level 3, power off, no log lines. Commands that a page sends reach the handler installed by
 * answerWith or replyWith, and sent() reads the same calls back from the record. The state sits in
 * singletons and file-level variables, so tests sharing a process have to run one after another.
 */
#include "setup_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "kemrax/corvane.h"
#include "odrel/bmodule.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_test_app.h"
#include "tarnel/controllermanager.h"
#include "tarnel/tasknetworkmanager.h"
#include "venkit/plugincommon.h"

namespace setuptest {

namespace {

// Qt messages since the last clearLogs(), in the order they came. The list outlives a single test,
// which is why PageTest::SetUp empties it.
QStringList consoleLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    consoleLines.append(text);
    // The message goes on to the earlier handler after it is stored, so it is still printed as
    // usual.
    if (previousHandler) {
        previousHandler(type, context, text);
    }
}

// Read by the Sentrova factory when it creates a plugin, so loadSentrova sets it before asking the
// host to load.
bool sentrovaUnique = false;

// Runs around the tests as a group, not around each one. The instance registered below belongs to
// gtest, which deletes it.
class SetupEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        pendant_test::application();
        // Log files of the plugin and of the stand-in go below a folder of this run only.
        workDir = std::make_unique<QTemporaryDir>();
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir->path());
        kemra::setLogRoot(workDir->path());
        previousHandler = qInstallMessageHandler(captureMessage);
        kemra::m()->regist(nullptr, QStringLiteral("tarnel.r.level"));
        kemra::m()->regist(nullptr, QStringLiteral("tarnel.r.power"));
        host = std::make_unique<odrel::ModuleHost>();
        // The pages run under a bare plugin of the plugin's name: the plugin's own registration,
        // made when its code is loaded, is replaced, and the host creates the module now since
        // a known name is not announced again.
        venKitFactory().cancel(QStringLiteral("Lumvara"));
        venKitFactory().regist(QStringLiteral("Lumvara"),
                               [](QObject* parent) { return new venkit::PluginBase(parent); });
        host->load(QStringLiteral("Lumvara"));
    }
    void TearDown() override {
        // The host goes first, while the message handler and the log folder are still there for
        // anything its modules write as they are destroyed.
        host.reset();
        odrel::resetShell();
        qInstallMessageHandler(previousHandler);
        // The folder has to be left before it is removed: Windows does not delete a directory that
        // is a process's current one.
        QDir::setCurrent(previousDir);
        workDir.reset();
    }

    // Static so that loadSentrova and unloadSentrova can reach it without the environment object.
    // TearDown empties it, so the modules do not live on until static destruction.
    static std::unique_ptr<odrel::ModuleHost> host;

  private:
    std::unique_ptr<QTemporaryDir> workDir;
    QString previousDir;
};

std::unique_ptr<odrel::ModuleHost> SetupEnvironment::host;

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new SetupEnvironment);

// Takes apart [{"Lumvara": {command: payload}}], returning the command and filling payload.
// Without that group it returns an empty string and leaves payload as it was. Only the first key
// counts, and QJsonObject sorts its keys, so of two commands in a group the alphabetically first
// is found. args must hold at least one element.
QString sentCommandName(const QJsonArray& args, QJsonValue* payload) {
    const QJsonObject group = args.first().toObject().value("Lumvara").toObject();
    if (group.isEmpty()) {
        return QString();
    }
    const QString command = group.keys().first();
    *payload = group.value(command);
    return command;
}

}  // namespace

QJsonObject answerElement(const QString& command, const QJsonValue& result) {
    return QJsonObject{{"Lumvara", QJsonObject{{command, QJsonObject{{"return", result}}}}}};
}

void PageTest::SetUp() {
    corvane()->reset();
    tarnel::ManagerHelper::instance()->reset();
    setLinkUp(true);
    setLevel(3);
    setPowered(false);
    // Comes last, so that lines written during the resets above are not counted for the test.
    clearLogs();
}

void PageTest::TearDown() {
    corvane()->reset();
    // Runs whether or not the test loaded the sibling, so it never carries over into the next
    // test.
    unloadSentrova();
}

void PageTest::setLevel(int level) {
    kemra::m(QStringLiteral("tarnel.r.level"))->set(nullptr, QVariant(level));
}

void PageTest::setPowered(bool powered) {
    // The power value is the text "on" or "off", not a boolean.
    kemra::m(QStringLiteral("tarnel.r.power"))
        ->set(nullptr, QVariant(powered ? QStringLiteral("on") : QStringLiteral("off")));
}

void PageTest::setServiceData(const QString& key, const QJsonValue& value) {
    corvane()->setJson(key, value);
}

// The link state is held in two places, which have to be changed together or they would contradict
// each other.
void PageTest::setLinkUp(bool up) {
    tarnel::TaskNetworkManager::setConnect(up);
    corvane()->setConnected(up);
}

void PageTest::linkComesBack() {
    setLinkUp(false);
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    // Going down first makes the following true a real change of state even if the controller was
    // already connected. The link flags are raised only after that.
    controller->setConnected(false);
    controller->setConnected(true);
    setLinkUp(true);
}

void PageTest::answerWith(Controller controller) {
    corvane()->setPluginHandler([controller](const QJsonArray& args) -> QJsonValue {
        QJsonValue payload;
        const QString command = sentCommandName(args, &payload);
        const QJsonValue result = controller(command, payload);
        // Undefined has to be returned bare. Put into an object it would only drop the "return"
        // key, and an element would still be sent, which is not the same as no answer.
        if (result.isUndefined()) {
            return QJsonValue(QJsonValue::Undefined);
        }
        return QJsonArray{answerElement(command, result)};
    });
}

void PageTest::replyWith(std::function<QJsonValue(const QString& command)> reply) {
    corvane()->setPluginHandler([reply](const QJsonArray& args) {
        QJsonValue payload;
        return reply(sentCommandName(args, &payload));
    });
}

// A recorded call without the "Lumvara" group stays in the list with an empty command, so the size
// counts all execPluginCommand calls.
QVector<SentCommand> PageTest::sent() {
    QVector<SentCommand> commands;
    for (const Corvane::Call& call : corvane()->calls(QStringLiteral("execPluginCommand"))) {
        SentCommand sentCommand;
        sentCommand.command = sentCommandName(call.payload.toArray(), &sentCommand.payload);
        commands.append(sentCommand);
    }
    return commands;
}

QVector<tarnel::ManagerHelper::ThrownLog> PageTest::messages() {
    return tarnel::ManagerHelper::instance()->thrownLogs();
}

QStringList PageTest::messageTexts() {
    QStringList texts;
    for (const auto& message : messages()) {
        texts.append(message.level + ":" + message.text);
    }
    return texts;
}

QStringList PageTest::logLines(const QString& text) {
    QStringList found;
    for (const QString& line : consoleLines) {
        if (line.contains(text)) {
            found.append(line);
        }
    }
    return found;
}

void PageTest::clearLogs() {
    consoleLines.clear();
}

const QString kNotRead = QStringLiteral("Not read from the controller: Save is off until it is.");
const QString kUncompared =
    QStringLiteral("Unsaved edits, not yet compared with the controller's values.");

QStringList readStates(const QWidget* page) {
    QStringList shown;
    for (const QLabel* label : page->findChildren<QLabel*>(QStringLiteral("label_readState"))) {
        // isVisibleTo answers as if the page itself were shown, so this also works on a page that
        // never was. Labels on a hidden part of the page are left out.
        if (label->isVisibleTo(page)) {
            shown.append(label->text());
        }
    }
    return shown;
}

void loadSentrova(bool uniqueWidget) {
    sentrovaUnique = uniqueWidget;
    venKitFactory().regist(QStringLiteral("Sentrova"), [](QObject* parent) {
        auto* plugin = new venkit::PluginBase(parent);
        plugin->setUniquePluginWidget(sentrovaUnique);
        return plugin;
    });
    SetupEnvironment::host->load(QStringLiteral("Sentrova"));
}

void unloadSentrova() {
    SetupEnvironment::host->unload(QStringLiteral("Sentrova"));
}

QWidget* sentrovaWidget() {
    QWidget* widget = nullptr;
    venkit::GetPluginNoUniqueWidget(QStringLiteral("Sentrova"), widget);
    return widget;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // A condition that already holds returns without running any events. The short sleep keeps the
    // loop from using a full processor core.
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // Asked once more, so a condition met during the last pass counts even if the time is up.
    // done() is therefore called repeatedly and must bear that.
    return done();
}

}  // namespace setuptest
