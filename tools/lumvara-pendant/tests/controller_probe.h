#pragma once
// The test's own line to the simulated controller, beside the pendant's: reads back what the
// controller holds and collects the events it publishes.

#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class ControllerProbe {
  public:
    explicit ControllerProbe(const QString& endpoint);

    // The result of a request, or nothing (refused or no answer within 20 s).
    std::optional<QJsonValue> ask(const QString& op, QJsonObject fields = {});
    // Waits for an "io" event that writes `value` to `signal`; false at the limit.
    bool waitForWrite(const QString& signal, double value);
    // Waits for an event that `matches` (those already received first); false at the limit.
    bool waitForEvent(const std::function<bool(const QJsonObject&)>& matches);

  private:
    bool readLine(QJsonObject& message);

    QLocalSocket m_socket;
    int m_nextId = 1;
    QVector<QJsonObject> m_events;
};
