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

    // Starts it and waits (at most limitMs) until it serves; false with the reason.
    bool start(int limitMs, QString& error);
    QString endpoint() const { return m_endpoint; }

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_endpoint;
};
