#pragma once
// An own simulated controller for the pendant: lumvara-sim serve on a fresh data folder that
// the example setup has configured, with the example seam program's points as the project.
// It runs in a process group of its own and ends with this process, however that ends; its
// folder records this process as its owner, so that a later start can remove it (see
// stale_folders.h).

#include <sys/types.h>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A child that the kernel ends when its parent ends, a crash or SIGKILL included.
class ChildProcess : public QProcess {
  public:
    ChildProcess();

  protected:
    void setupChildProcess() override;

  private:
    pid_t m_parent;
};

class SimController : public QObject {
    Q_OBJECT
  public:
    SimController();
    ~SimController() override;
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    // Starts it without waiting (again, on the same folder and endpoint after it ended, then
    // without the example setup once that was applied); serving() follows once it answers on
    // endpoint(), or ended() if it stops before. False with the reason when it cannot be
    // started at all.
    bool launch(QString& error);
    // launch() and wait (at most limitMs) until it serves; false with the reason.
    bool start(int limitMs, QString& error);
    void stop();
    // Its error output (log lines) is appended to this file instead of going to stderr.
    void setLogFile(const QString& path);
    // Where it serves; known before it does.
    QString endpoint() const { return m_dir.filePath(QStringLiteral("controller.sock")); }
    bool isServing() const { return m_serving; }
    // The controller's data folder.
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("cell")); }
    QString folder() const { return m_dir.path(); }

  signals:
    void serving();
    void ended(const QString& reason);

  private:
    void readOutput();
    void onFinished();

    QTemporaryDir m_dir;
    ChildProcess m_process;
    bool m_serving = false;
    bool m_setUp = false;
};
