#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "tarnel/controllermanager.h"

namespace tarnel {

// Entry point to the application's managers; records resource aliases and user messages.
class ManagerHelper : public QObject {
    Q_OBJECT
  public:
    struct ThrownLog {
        QObject* owner = nullptr;
        QString level;  // "info", "warning" or "error"
        QString text;
    };

    static ManagerHelper* instance();

    void registQrcAlias(const QString& name) { m_qrcAliases.append(name); }
    // Shows a user message: recorded.
    static void throwLog(QObject* owner, const QString& level, const QString& text);
    ControllerManager* controllerManager() const { return m_controller; }

    // Test hooks.
    QStringList qrcAliases() const { return m_qrcAliases; }
    QVector<ThrownLog> thrownLogs() const { return m_thrownLogs; }
    // Also resets the controller manager.
    void reset();

  signals:
    // Every user message, as it is shown.
    void logThrown(const QString& level, const QString& text);

  private:
    ManagerHelper();

    ControllerManager* m_controller;
    QStringList m_qrcAliases;
    QVector<ThrownLog> m_thrownLogs;
};

}  // namespace tarnel
