/*
 * Keeps a connection of newline-ended JSON messages to the controller alive and turns its traffic
 * into replies, events and up or down notices. open starts a socket attempt; on success
 * onConnected fetches the state and repeats the watches before setUp tells the rest of the
 * application. Requests take their id from m_nextId, and takeLine uses it to sort the lines that
 * readAvailable splits off: a reply for a blocked exec, or an answer nobody waits for. Messages
 * with "event" are queued for dispatchEvents instead. onDisconnected drops the socket and leaves
 * the next attempt to the retry timer.
 */
#include "tarnel/controllerlink.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTcpSocket>

#include <utility>

#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"

namespace tarnel {
namespace {

constexpr int kRetryMs = 500;
// No caller waits longer than this, whatever it asks for.
constexpr int kLongestWaitMs = 10000;

ControllerLink* g_active = nullptr;

void logLink(const QString& text) {
    qWarning().noquote() << "controller link:" << text;
}

bool isLoopback(const QString& endpoint, quint16& port) {
    const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || endpoint.contains(QLatin1Char('/')))
        return false;
    bool ok = false;
    const uint value = endpoint.mid(colon + 1).toUInt(&ok);
    port = static_cast<quint16>(value);
    return ok && value <= 65535;
}

bool deviceConnected(const QIODevice* device) {
    if (const auto* local = qobject_cast<const QLocalSocket*>(device))
        return local->state() == QLocalSocket::ConnectedState;
    if (const auto* tcp = qobject_cast<const QAbstractSocket*>(device))
        return tcp->state() == QAbstractSocket::ConnectedState;
    return false;
}

}  // namespace

ControllerLink::ControllerLink(QObject* parent) : QObject(parent) {
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // A socket that is still connecting sets m_device too, so a tick does not start a second
        // attempt beside it.
        if (!m_device)
            tryConnect();
    });
}

ControllerLink::~ControllerLink() {
    close();
}

ControllerLink* ControllerLink::active() {
    return g_active;
}

void ControllerLink::open(const QString& endpoint) {
    close();
    m_endpoint = endpoint;
    g_active = this;
    m_retry.start();
    tryConnect();
}

void ControllerLink::close() {
    m_retry.stop();
    if (m_device) {
        QIODevice* device = m_device;
        // With m_device cleared and the signals cut before the socket closes, its change to
        // unconnected cannot reach onDisconnected, which would start the retry timer again.
        m_device = nullptr;
        device->disconnect(this);
        device->close();
        device->deleteLater();
    }
    setUp(false);
    if (g_active == this)
        g_active = nullptr;
}

void ControllerLink::tryConnect() {
    quint16 port = 0;
    if (isLoopback(m_endpoint, port)) {
        auto* socket = new QTcpSocket(this);
        m_device = socket;
        connect(socket, &QTcpSocket::connected, this, &ControllerLink::onConnected);
        connect(socket, &QTcpSocket::stateChanged, this,
                [this](QAbstractSocket::SocketState state) {
                    if (state == QAbstractSocket::UnconnectedState)
                        onDisconnected();
                });
        connect(socket, &QTcpSocket::readyRead, this, &ControllerLink::readAvailable);
        // Only ever the loopback address, whatever host the text named.
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return;
    }
    auto* socket = new QLocalSocket(this);
    m_device = socket;
    connect(socket, &QLocalSocket::connected, this, &ControllerLink::onConnected);
    // A failed attempt ends in the unconnected state too (its error comes before that).
    connect(socket, &QLocalSocket::stateChanged, this,
            [this](QLocalSocket::LocalSocketState state) {
                if (state == QLocalSocket::UnconnectedState)
                    onDisconnected();
            });
    connect(socket, &QLocalSocket::readyRead, this, &ControllerLink::readAvailable);
    socket->connectToServer(m_endpoint);
}

void ControllerLink::onConnected() {
    QString error;
    const std::optional<QJsonValue> state =
        exec(QStringLiteral("state"), {}, kReplyLimitMs, &error);
    if (!state) {
        onDisconnected();
        return;
    }
    // State and watches go before setUp(true), so that listeners told of the link being up find
    // the state already applied.
    applyState(state->toObject());
    for (const QString& key : m_watched)
        post(QStringLiteral("watch"), {{QStringLiteral("key"), key}, {QStringLiteral("on"), true}});
    setUp(true);
}

void ControllerLink::onDisconnected() {
    // A failed state request and the socket's own state change can both lead here; the later one
    // finds no device.
    if (!m_device)
        return;
    QIODevice* device = m_device;
    m_device = nullptr;
    device->disconnect(this);
    device->deleteLater();
    // Half a line left from the lost connection must not run into the first bytes of the next one.
    m_buffer.clear();
    m_discarding = false;
    // The next try a whole interval after the loss, not whenever the running timer next fires.
    m_retry.start();
    setUp(false);
}

void ControllerLink::setUp(bool up) {
    // Attempts that fail while the link is already down stop here, so the managers and listeners
    // hear of real changes only.
    if (up == m_up)
        return;
    m_up = up;
    TaskNetworkManager::setConnect(up);
    corvane()->setConnected(up);
    ManagerHelper::instance()->controllerManager()->setConnected(up, false);
    if (!up)
        logLink(QStringLiteral("lost %1").arg(m_endpoint));
    emit upChanged(up);
}

bool ControllerLink::send(const QJsonObject& message) {
    if (!m_device || !deviceConnected(m_device))
        return false;
    // JSON escapes line breaks inside strings and the compact form adds none, so the appended one
    // alone marks the end of the message.
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line.append('\n');
    return m_device->write(line) == line.size();
}

std::optional<QJsonValue> ControllerLink::exec(const QString& op, QJsonObject fields, int limitMs,
                                               QString* error) {
    const int id = m_nextId++;
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("op"), op);
    QString reason;
    if (!send(fields)) {
        reason = QStringLiteral("no answer to %1: the link is down").arg(op);
    } else {
        m_waiting.insert(id);
        QElapsedTimer clock;
        clock.start();
        // The cap applies before the patience factor: 60000 ms asked with patience 2 is cut to
        // 10000 and waits up to 20000 ms. Zero or less counts as 1 ms.
        const int limit = qBound(1, limitMs, kLongestWaitMs) * m_patience;
        QIODevice* device = m_device;
        // Slots that run during the wait may close or replace the socket, so the loop also ends
        // when m_device is no longer the one the request went to.
        while (!m_replies.contains(id) && clock.elapsed() < limit && m_device == device &&
               deviceConnected(device)) {
            // Time may run out between the loop test and this call, and -1 would mean no timeout,
            // hence at least 1 ms. The direct read below is needed because readyRead is not
            // emitted again inside a slot already handling it.
            device->waitForReadyRead(static_cast<int>(qMax<qint64>(1, limit - clock.elapsed())));
            readAvailable();
        }
        m_waiting.remove(id);
        if (!m_replies.contains(id)) {
            // A late reply is dropped when it comes.
            m_unawaited.insert(id);
            reason = QStringLiteral("no answer to %1 within %2 ms").arg(op).arg(limit);
        }
    }
    const QJsonObject reply = m_replies.take(id);
    if (reason.isEmpty() && !reply.value(QStringLiteral("ok")).toBool())
        reason = QStringLiteral("%1 refused: %2")
                     .arg(op, reply.value(QStringLiteral("error")).toString());
    if (!reason.isEmpty()) {
        logLink(reason);
        if (error)
            *error = reason;
        return std::nullopt;
    }
    // An accepted reply without "result" still counts as an answer: the caller gets an undefined
    // value, not nullopt.
    return reply.value(QStringLiteral("result"));
}

bool ControllerLink::post(const QString& op, QJsonObject fields) {
    const int id = m_nextId++;
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("op"), op);
    if (!send(fields))
        return false;
    m_unawaited.insert(id);
    return true;
}

void ControllerLink::watch(const QString& key, bool on) {
    // The key is remembered even while the link is down and the post fails; onConnected sends it
    // after the next connection.
    if (on)
        m_watched.insert(key);
    else
        m_watched.remove(key);
    post(QStringLiteral("watch"), {{QStringLiteral("key"), key}, {QStringLiteral("on"), on}});
}

void ControllerLink::readAvailable() {
    if (!m_device)
        return;
    m_buffer.append(m_device->readAll());
    int start = 0;
    // With {"a":1}, a line break and {"b in the buffer, the break is at 7: bytes 0 to 6 go to
    // takeLine, start becomes 8, and {"b stays for the next read.
    for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n', start)) {
        if (m_discarding)
            m_discarding = false;
        else
            takeLine(m_buffer.mid(start, end - start));
        start = end + 1;
    }
    m_buffer.remove(0, start);
    // What is left here has no line break yet. Past the limit it is dropped and m_discarding set;
    // later reads are thrown away up to the next line break, which only clears the flag, and the
    // line after it is handled normally.
    if (m_buffer.size() > kMaxMessage) {
        logLink(QStringLiteral("a message over %1 bytes from the controller; skipped")
                    .arg(kMaxMessage));
        m_buffer.clear();
        m_discarding = true;
    }
    if (m_discarding)
        m_buffer.clear();
}

void ControllerLink::takeLine(const QByteArray& line) {
    if (line.size() > kMaxMessage) {
        logLink(QStringLiteral("a message over %1 bytes from the controller; skipped")
                    .arg(kMaxMessage));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (!document.isObject()) {
        logLink(QStringLiteral("a malformed message from the controller: %1")
                    .arg(parseError.error == QJsonParseError::NoError
                             ? QStringLiteral("not a JSON object")
                             : parseError.errorString()));
        return;
    }
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    if (message.contains(QStringLiteral("event"))) {
        m_events.append(message);
        // Only the first event of a batch queues a dispatch; later ones join it. dispatchEvents
        // empties m_events before it calls listeners, so an event read while a listener waits in
        // exec starts a new batch.
        if (m_events.size() == 1)
            QMetaObject::invokeMethod(this, &ControllerLink::dispatchEvents, Qt::QueuedConnection);
    } else if (id.isDouble() && m_waiting.contains(id.toInt())) {
        m_replies.insert(id.toInt(), message);
    } else if (id.isDouble() && m_unawaited.remove(id.toInt())) {
        if (!message.value(QStringLiteral("ok")).toBool())
            logLink(QStringLiteral("refused: %1")
                        .arg(message.value(QStringLiteral("error")).toString()));
    } else if (message.contains(QStringLiteral("error"))) {
        logLink(QStringLiteral("the controller says: %1")
                    .arg(message.value(QStringLiteral("error")).toString()));
    } else {
        logLink(QStringLiteral("a reply to no request from the controller: %1")
                    .arg(QString::fromUtf8(line.left(200))));
    }
}

// Events are handled from the event loop, never inside a caller's wait for a reply.
void ControllerLink::dispatchEvents() {
    const QVector<QJsonObject> events = std::exchange(m_events, {});
    for (const QJsonObject& event : events) {
        applyEvent(event);
        emit eventReceived(event);
    }
}

}  // namespace tarnel
