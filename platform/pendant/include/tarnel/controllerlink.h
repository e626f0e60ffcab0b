#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <optional>

class QIODevice;

namespace tarnel {

// The real link to a served controller (`lumvara-sim serve`): one JSON object per line over a
// socket file or 127.0.0.1:PORT. While it is open, the service object and the controller
// manager send through it instead of answering from their scripts; "connected", the
// controller manager's link signals and the task network follow it, and it fills the robot,
// IO, register and project nodes of the value tree from the controller's state. A lost link
// is tried again every half second.
class ControllerLink : public QObject {
    Q_OBJECT
  public:
    static constexpr int kReplyLimitMs = 3000;
    static constexpr int kMaxMessage = 1024 * 1024;

    explicit ControllerLink(QObject* parent = nullptr);
    ~ControllerLink() override;

    // The link in use, or null (the scripted mode).
    static ControllerLink* active();

    // "127.0.0.1:PORT" or a socket path; connects now and after every loss.
    void open(const QString& endpoint);
    void close();
    bool isUp() const { return m_up; }
    QString endpoint() const { return m_endpoint; }
    // Multiplies every reply limit: a sanitizer-built controller on a loaded test machine answers
    // many times slower than a real one, and "no answer" must still mean a lost controller.
    void setPatience(int factor) { m_patience = qMax(1, factor); }

    // Sends a request and waits for its reply, never longer than limitMs (the caller's thread
    // is blocked meanwhile). The result, or nothing: no answer, a refusal or the link down
    // (the reason in `error`, also logged).
    std::optional<QJsonValue> exec(const QString& op, QJsonObject fields,
                                   int limitMs = kReplyLimitMs, QString* error = nullptr);
    // Sends without waiting for the reply; false when the link is down.
    bool post(const QString& op, QJsonObject fields);
    // Changes of this data object come as watched-node changes of the service object.
    void watch(const QString& key, bool on);

  signals:
    void upChanged(bool up);
    // Every event of the controller ("robot", "data", "io", "step", "run", ...).
    void eventReceived(const QJsonObject& event);

  private:
    void tryConnect();
    void onConnected();
    void onDisconnected();
    void readAvailable();
    void takeLine(const QByteArray& line);
    void dispatchEvents();
    void setUp(bool up);
    bool send(const QJsonObject& message);
    void applyState(const QJsonObject& state);
    void applyRobot(const QJsonObject& robot);
    void applyEvent(const QJsonObject& event);

    QString m_endpoint;
    QIODevice* m_device = nullptr;
    QTimer m_retry;
    bool m_up = false;
    bool m_opening = false;
    int m_patience = 1;
    QByteArray m_buffer;
    bool m_discarding = false;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_replies;
    QSet<int> m_waiting;
    QSet<int> m_unawaited;
    QVector<QJsonObject> m_events;
    QSet<QString> m_watched;
};

}  // namespace tarnel
