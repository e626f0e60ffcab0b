#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVector>

#include "kemra/moduleobject.h"

namespace tarnel {

// The controller channel. Requests are recorded; a request counts as sent while the channel is
// up, and execRequest answers (while up) with the reply that a test scripted for the command.
// While a ControllerLink is open they go to the controller instead: execRequest waits for its
// answer no longer than its time limit (null without one), and the link drives the signals.
// A command's items live in cmdItemMobj(part, command): "request" holds the prepared
// arguments used when a request passes no node, "response" the last reply.
class ControllerManager : public QObject {
    Q_OBJECT
  public:
    struct Request {
        QString group;  // empty for the forms without a group
        QString command;
        QJsonValue request;
        bool exec = false;  // execRequest
        bool wait = false;
        int timeoutMs = 0;
    };

    bool isConnected() const { return m_connected; }

    bool request(const QString& command, kemra::ModuleObject* node, int timeoutMs);
    bool request(const QString& group, const QString& command, const QJsonValue& value,
                 int timeoutMs);
    // The reply node (the command's "response" item), or null when there is no reply.
    kemra::ModuleObject* execRequest(const QString& command, kemra::ModuleObject* node, bool wait,
                                     int timeoutMs);
    kemra::ModuleObject* execRequest(const QString& group, const QString& command,
                                     const QJsonValue& value, bool wait, int timeoutMs);
    kemra::ModuleObject* cmdItemMobj(const QString& part, const QString& command);

    // Test hooks. setConnected emits rcConnected() or rcDisconnected(expected) on every call.
    void setConnected(bool up, bool expected = false);
    // An undefined reply removes the script of the command.
    void setReply(const QString& command, const QJsonValue& reply);
    QVector<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Drops requests, replies and items; the channel goes down without a signal.
    void reset();

  signals:
    void rcConnected();
    void rcDisconnected(bool expected);

  private:
    friend class ManagerHelper;
    explicit ControllerManager(QObject* parent);
    void record(const QString& group, const QString& command, const QJsonValue& request, bool exec,
                bool wait, int timeoutMs);
    kemra::ModuleObject* reply(const QString& command);
    bool send(const QString& group, const QString& command, const QJsonValue& value);
    kemra::ModuleObject* ask(const QString& group, const QString& command, const QJsonValue& value,
                             int timeoutMs);

    bool m_connected = false;
    kemra::ModuleObject* m_items;
    QHash<QString, QJsonValue> m_replies;
    QVector<Request> m_requests;
};

}  // namespace tarnel
