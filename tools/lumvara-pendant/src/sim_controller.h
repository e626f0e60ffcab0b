#pragma once
// An own simulated controller for the pendant: lumvara-sim serve on a fresh data folder that
// the example setup has configured, with the example seam program's points as the project.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SimController {
  public:
    SimController();
    ~SimController();
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    // Starts it (again, on the same folder and endpoint after stop) and waits (at most limitMs)
    // until it serves; false with the reason.
    bool start(int limitMs, QString& error);
    void stop();
    QString endpoint() const { return m_endpoint; }
    // The controller's data folder.
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("cell")); }

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_endpoint;
};
