#include "sim_controller.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

SimController::SimController()
    : m_dir(QDir::tempPath() + QStringLiteral("/lumvara-pendant-XXXXXX")) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimController::~SimController() {
    stop();
}

void SimController::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool SimController::start(int limitMs, QString& error) {
    if (!m_dir.isValid()) {
        error = QStringLiteral("cannot make a data folder: %1").arg(m_dir.errorString());
        return false;
    }
    const QString examples = QStringLiteral(LUMVARA_EXAMPLES);
    m_process.start(QStringLiteral(LUMVARA_SIM),
                    {QStringLiteral("--json"), QStringLiteral("--data"), m_dir.filePath("cell"),
                     QStringLiteral("--setup"), examples + QStringLiteral("/setup.json"),
                     QStringLiteral("--points"), examples + QStringLiteral("/seam_weld.json"),
                     QStringLiteral("serve"), m_dir.filePath("controller.sock")});
    const QDeadlineTimer deadline(limitMs);
    if (!m_process.waitForStarted(limitMs)) {
        error = QStringLiteral("cannot start %1").arg(QStringLiteral(LUMVARA_SIM));
        return false;
    }
    // The setup's replies come first; it says when it serves.
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
            if (line.value(QStringLiteral("kind")).toString() == QLatin1String("serving")) {
                m_endpoint = line.value(QStringLiteral("endpoint")).toString();
                return true;
            }
        }
        if (m_process.state() == QProcess::NotRunning ||
            !m_process.waitForReadyRead(
                static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() == QProcess::NotRunning) {
                break;
            }
        }
    }
    error = QStringLiteral("the simulated controller did not start serving");
    return false;
}
