/*
 * Prepares the process once through a global gtest environment, then resets the shared singletons
 * around each test. Input goes in through the operator level, the link state, service data and a
 * scripted plugin handler; results are read back from the recorded calls, the thrown logs and the
 * lines collected by a Qt message handler. The captured lines sit in one list for the whole
 * process, so a test starts with a clean list only because its SetUp clears it as the last step.
 */
#include "shell_test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "odrel/shell.h"
#include "pendant_test_app.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"
#include "venkit/interfacemanager.h"

// Outside any namespace, as the resource initialisers are declared there. The plugin library
// registers them when it is loaded; the test program links the plugin's code statically.
static void initPluginResources() {
    Q_INIT_RESOURCE(lumvex_asset);
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace shelltest {

namespace {

QStringList captured;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    captured.append(text);
    if (previousHandler) {
        previousHandler(type, context, text);
    }
}

// The plugin's log files go below a folder of this run only.
class ShellEnvironment : public ::testing::Environment {
  public:
    // The folder is changed before venKitInterface() is called, so relative paths used from there
    // on resolve inside the temporary folder. The message handler is in place by then too, so Qt
    // messages from that call are captured.
    void SetUp() override {
        pendant_test::application();
        initPluginResources();
        workDir = std::make_unique<QTemporaryDir>();
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir->path());
        previousHandler = qInstallMessageHandler(captureMessage);
        venkit::venKitInterface();
    }
    // The process leaves the temporary folder before workDir.reset() deletes it.
    void TearDown() override {
        odrel::resetShell();
        qInstallMessageHandler(previousHandler);
        QDir::setCurrent(previousDir);
        workDir.reset();
    }

  private:
    std::unique_ptr<QTemporaryDir> workDir;
    QString previousDir;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

QJsonObject answerElement(const QString& command, const QJsonValue& result) {
    return QJsonObject{{"Lumvara", QJsonObject{{command, QJsonObject{{"return", result}}}}}};
}

void ShellTest::SetUp() {
    corvane()->reset();
    tarnel::ManagerHelper::instance()->reset();
    kemra::m()->regist(nullptr, QStringLiteral("tarnel.r.level"));
    setLinkUp(true);
    setLevel(3);
    // Comes last, so that lines printed by the resets and setters above do not count as output of
    // the test.
    clearConsole();
}

void ShellTest::TearDown() {
    corvane()->reset();
    setLinkUp(false);
}

void ShellTest::setLevel(int level) {
    kemra::m(QStringLiteral("tarnel.r.level"))->set(nullptr, QVariant(level));
}

void ShellTest::setLinkUp(bool up) {
    // The link state is set in two places; both get the same value so that they agree.
    tarnel::TaskNetworkManager::setConnect(up);
    corvane()->setConnected(up);
}

void ShellTest::setServiceData(const QString& key, const QJsonValue& value) {
    corvane()->setJson(key, value);
}

void ShellTest::replyWith(const QJsonValue& data) {
    // The lambda keeps its own copy of data and ignores the arguments, so each command gets the
    // same answer.
    corvane()->setPluginHandler([data](const QJsonArray&) { return data; });
}

QJsonArray ShellTest::sent() {
    QJsonArray commands;
    // One call may carry several commands: payloads of two and one elements give three entries. A
    // payload that is no array adds nothing, since toArray() then returns an empty one.
    for (const Corvane::Call& call : corvane()->calls(QStringLiteral("execPluginCommand"))) {
        for (const QJsonValue& element : call.payload.toArray()) {
            commands.append(element);
        }
    }
    return commands;
}

QStringList ShellTest::messages() {
    QStringList texts;
    for (const auto& message : tarnel::ManagerHelper::instance()->thrownLogs()) {
        texts.append(message.level + ":" + message.text);
    }
    return texts;
}

QStringList ShellTest::consoleLines(const QString& text) {
    static const QRegularExpression colour(QStringLiteral("\033\\[[0-9;]*m"));
    QStringList lines;
    // Taken by value, as remove() edits the string and the captured line must stay as it was.
    for (QString line : captured) {
        line.remove(colour);
        if (line.contains(text)) {
            lines.append(line);
        }
    }
    return lines;
}

void ShellTest::clearConsole() {
    captured.clear();
}

}  // namespace shelltest
