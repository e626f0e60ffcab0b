#pragma once
// SIGTERM and SIGINT as events of the event loop, so that the tool ends the way it does when its
// window is closed (its controller ended, its data folder removed) rather than where the signal
// struck. The handler only writes the signal's number to a pipe; a second signal of the same
// kind takes its default action, for a tool whose ending hangs.

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
  public:
    // Catches both signals from now on; one instance at a time.
    QuitSignals();
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The first signal caught, or 0. Without a pipe (none could be made) the signals keep
    // their default action.
    int caught() const { return m_caught; }

  signals:
    void received(int signal);

  private:
    void readPipe();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    int m_caught = 0;
};
