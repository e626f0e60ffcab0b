/*
 * Exchanges JSON objects, one to a line, over a local socket and blocks the caller while it waits.
 * ask() finds its reply by id and queues the events that arrive before it; waitForEvent() goes
 * through that queue before it reads the socket, so an event set off by a request is not missed.
 */
#include "controller_probe.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace {

constexpr int kLimitMs = 20000;

}  // namespace

ControllerProbe::ControllerProbe(const QString& endpoint) {
    m_socket.connectToServer(endpoint);
    m_socket.waitForConnected(kLimitMs);
    // Events reach a client once it has had a reply.
    ask(QStringLiteral("state"));
}

bool ControllerProbe::readLine(QJsonObject& message) {
    // The limit is for one line and starts afresh with each call.
    const QDeadlineTimer deadline(kLimitMs);
    while (!m_socket.canReadLine()) {
        if (deadline.hasExpired() || m_socket.state() != QLocalSocket::ConnectedState ||
            !m_socket.waitForReadyRead(
                static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            // The last bytes before a disconnect or the limit may have completed a line, which is
            // still handed over.
            if (!m_socket.canReadLine()) {
                return false;
            }
        }
    }
    message = QJsonDocument::fromJson(m_socket.readLine()).object();
    return true;
}

std::optional<QJsonValue> ControllerProbe::ask(const QString& op, QJsonObject fields) {
    const int id = m_nextId++;
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("op"), op);
    m_socket.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    QJsonObject message;
    while (readLine(message)) {
        // Events go to the queue for later; a reply with another id is dropped.
        if (message.contains(QStringLiteral("event"))) {
            m_events.append(message);
        } else if (message.value(QStringLiteral("id")).toInt() == id) {
            if (!message.value(QStringLiteral("ok")).toBool()) {
                return std::nullopt;
            }
            return message.value(QStringLiteral("result"));
        }
    }
    return std::nullopt;
}

bool ControllerProbe::waitForWrite(const QString& signal, double value) {
    return waitForEvent([&](const QJsonObject& event) {
        return event.value(QStringLiteral("event")).toString() == QLatin1String("io") &&
               event.value(QStringLiteral("signal")).toString() == signal &&
               event.value(QStringLiteral("value")).toDouble() == value;
    });
}

bool ControllerProbe::waitForEvent(const std::function<bool(const QJsonObject&)>& matches) {
    // Events that do not match are dropped, not put back, so waits must be made in the order in
    // which the events come.
    while (!m_events.isEmpty()) {
        const QJsonObject event = m_events.takeFirst();
        if (matches(event)) {
            return true;
        }
    }
    QJsonObject message;
    while (readLine(message)) {
        if (matches(message)) {
            return true;
        }
    }
    return false;
}
