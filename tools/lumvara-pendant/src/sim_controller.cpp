#include "sim_controller.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "stale_folders.h"

ChildProcess::ChildProcess() : m_parent(getpid()) {}

// Runs in the child between fork and exec: only async-signal-safe calls.
void ChildProcess::setupChildProcess() {
    // A Ctrl+C in the terminal is for the tool, which ends its controller as it ends itself.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the request above took hold.
    if (getppid() != m_parent) {
        _exit(1);
    }
}

SimController::SimController()
    : m_dir(QDir::tempPath() + QStringLiteral("/lumvara-pendant-XXXXXX")) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (m_dir.isValid()) {
        recordOwner(m_dir.path());
    }
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SimController::readOutput);
    connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &SimController::onFinished);
}

SimController::~SimController() {
    // Its end is ours, not news to anyone listening.
    disconnect(&m_process, nullptr, this, nullptr);
    stop();
}

void SimController::setLogFile(const QString& path) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(path, QIODevice::Append);
}

void SimController::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    m_serving = false;
}

bool SimController::launch(QString& error) {
    if (!m_dir.isValid()) {
        error = QStringLiteral("cannot make a data folder: %1").arg(m_dir.errorString());
        return false;
    }
    m_serving = false;
    const QString examples = QStringLiteral(LUMVARA_EXAMPLES);
    QStringList arguments = {QStringLiteral("--json"), QStringLiteral("--data"), dataFolder()};
    // Once applied, the folder holds the setup and whatever was saved since: a start again
    // must not overwrite that with the example's.
    if (!m_setUp) {
        arguments << QStringLiteral("--setup") << examples + QStringLiteral("/setup.json");
    }
    arguments << QStringLiteral("--points") << examples + QStringLiteral("/seam_weld.json")
              << QStringLiteral("serve") << endpoint();
    m_process.start(QStringLiteral(LUMVARA_SIM), arguments);
    if (!m_process.waitForStarted()) {
        error = QStringLiteral("cannot start %1").arg(QStringLiteral(LUMVARA_SIM));
        return false;
    }
    return true;
}

bool SimController::start(int limitMs, QString& error) {
    if (!launch(error)) {
        return false;
    }
    const QDeadlineTimer deadline(limitMs);
    while (!m_serving && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (m_serving) {
        return true;
    }
    error = QStringLiteral("the simulated controller did not start serving");
    return false;
}

// The setup's replies come first; it says when it serves. Later lines are not needed, but are
// read so that they do not pile up.
void SimController::readOutput() {
    while (m_process.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
        if (!m_serving &&
            line.value(QStringLiteral("kind")).toString() == QLatin1String("serving")) {
            m_serving = true;
            m_setUp = true;  // it serves only after the setup's calls
            emit serving();
        }
    }
}

void SimController::onFinished() {
    const bool wasServing = m_serving;
    m_serving = false;
    emit ended(wasServing ? QStringLiteral("the simulated controller ended")
                          : QStringLiteral("the simulated controller ended before it served"));
}
