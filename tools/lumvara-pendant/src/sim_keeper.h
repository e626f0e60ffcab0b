#pragma once
// Keeps the tool's own simulated controller running under the window. Its end after it first
// served is a lost link, as a served controller's would be: it is started again on the same data
// folder and endpoint, and the link follows. A controller that ends soon after each start is
// started again later each time (doubling up to a limit), never in a tight loop. One that does
// not serve the first time, in time or at all, is given up on.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class SimController;

class SimKeeper : public QObject {
    Q_OBJECT
  public:
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kLongestDelayMs = 30000;
    // Serving this long, a run did not end "at once": the delay starts over.
    static constexpr int kSteadyMs = 20000;

    SimKeeper(SimController& sim, int firstServeLimitMs);

  signals:
    void gaveUp(const QString& reason);

  private:
    void onServing();
    void onEnded(const QString& reason);
    void restartLater(const QString& why);
    void restart();

    SimController& m_sim;
    QTimer m_firstServe;
    QTimer m_restart;
    QElapsedTimer m_servingFor;
    bool m_servedOnce = false;
    int m_quickEnds = 0;
};
