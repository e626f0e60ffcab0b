/*
 * Turns the controller's serving and ended signals and two one-shot timers into either a restart
 * or a final gaveUp(). The first launch is left to the caller. Until the controller has served
 * once, its end or the timeout gives up; after that, each end leads through restartLater() to
 * restart().
 */
#include "sim_keeper.h"

#include <QDebug>

#include "sim_controller.h"

namespace {

void logKeeper(const QString& text) {
    qWarning().noquote() << "lumvara-pendant:" << text;
}

}  // namespace

SimKeeper::SimKeeper(SimController& sim, int firstServeLimitMs) : m_sim(sim) {
    m_restart.setSingleShot(true);
    connect(&m_restart, &QTimer::timeout, this, &SimKeeper::restart);
    m_firstServe.setSingleShot(true);
    connect(&m_firstServe, &QTimer::timeout, this, [this] {
        if (!m_servedOnce) {
            emit gaveUp(QStringLiteral("the simulated controller did not start serving"));
        }
    });
    m_firstServe.start(firstServeLimitMs);
    connect(&m_sim, &SimController::serving, this, &SimKeeper::onServing);
    connect(&m_sim, &SimController::ended, this, &SimKeeper::onEnded);
}

void SimKeeper::onServing() {
    m_servedOnce = true;
    m_firstServe.stop();
    m_servingFor.start();
}

void SimKeeper::onEnded(const QString& reason) {
    if (!m_servedOnce) {
        m_firstServe.stop();
        emit gaveUp(reason);
        return;
    }
    const bool steady = m_servingFor.isValid() && m_servingFor.elapsed() >= kSteadyMs;
    // A run that ends before it serves again then counts as a quick end.
    m_servingFor.invalidate();
    m_quickEnds = steady ? 0 : m_quickEnds + 1;
    restartLater(reason);
}

void SimKeeper::restartLater(const QString& why) {
    int delay = kFirstDelayMs;
    // No quick end waits 500 ms, one waits 1000, five wait 16000; six would give 32000 and are
    // held to 30000.
    for (int i = 0; i < m_quickEnds && delay < kLongestDelayMs; ++i) {
        delay *= 2;
    }
    delay = qMin(delay, kLongestDelayMs);
    logKeeper(QStringLiteral("%1; starting it again in %2 ms").arg(why).arg(delay));
    m_restart.start(delay);
}

void SimKeeper::restart() {
    QString error;
    if (!m_sim.launch(error)) {
        // QProcess sends no finished() for a program that never started, so no ended() follows and
        // the next try is set here.
        ++m_quickEnds;
        restartLater(error);
    }
}
