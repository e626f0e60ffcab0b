/*
 * Logs each controller request and then passes it to the active link or, with no link, answers it
 * from the connected flag and a table of scripted replies. The request overloads only report
 * whether sending worked, while the execRequest overloads return a response node, or null when
 * there is no answer. Request and response nodes live in one item tree with a branch per command,
 * so a new answer overwrites the previous one for that command.
 */
#include "tarnel/controllermanager.h"

#include "tarnel/controllerlink.h"

namespace tarnel {

namespace {

QJsonObject linkRequest(const QString& group, const QString& command, const QJsonValue& value) {
    return {{QStringLiteral("group"), group},
            {QStringLiteral("command"), command},
            {QStringLiteral("value"), value}};
}

}  // namespace

ControllerManager::ControllerManager(QObject* parent)
    : QObject(parent), m_items(new kemra::ModuleObject(QStringLiteral("items"), this)) {}

void ControllerManager::record(const QString& group, const QString& command,
                               const QJsonValue& request, bool exec, bool wait, int timeoutMs) {
    Request entry;
    entry.group = group;
    entry.command = command;
    entry.request = request;
    entry.exec = exec;
    entry.wait = wait;
    entry.timeoutMs = timeoutMs;
    m_requests.append(entry);
}

// Uses c() rather than r(), so a command containing dots stays a single child name. The node is
// created on first use and belongs to m_items; callers must not delete it.
kemra::ModuleObject* ControllerManager::cmdItemMobj(const QString& part, const QString& command) {
    return m_items->c(command, true)->c(part, true);
}

bool ControllerManager::request(const QString& command, kemra::ModuleObject* node, int timeoutMs) {
    // Without a node the payload comes from the command's own request item, which callers can fill
    // beforehand; an untouched item exports as null.
    const QJsonValue payload =
        (node ? node : cmdItemMobj(QStringLiteral("request"), command))->exportToJson(true);
    record(QString(), command, payload, false, false, timeoutMs);
    return send(QString(), command, payload);
}

bool ControllerManager::request(const QString& group, const QString& command,
                                const QJsonValue& value, int timeoutMs) {
    record(group, command, value, false, false, timeoutMs);
    return send(group, command, value);
}

bool ControllerManager::send(const QString& group, const QString& command,
                             const QJsonValue& value) {
    ControllerLink* link = ControllerLink::active();
    // With no link the result is simply the connected flag, so setConnected() decides whether
    // requests succeed.
    if (!link) {
        return m_connected;
    }
    return link->post(QStringLiteral("request"), linkRequest(group, command, value));
}

kemra::ModuleObject* ControllerManager::ask(const QString& group, const QString& command,
                                            const QJsonValue& value, int timeoutMs) {
    ControllerLink* link = ControllerLink::active();
    if (!link) {
        return reply(command);
    }
    const auto answer =
        link->exec(QStringLiteral("request"), linkRequest(group, command, value), timeoutMs);
    if (!answer) {
        return nullptr;
    }
    // The same node is refilled without a signal, so a caller must read what it needs before the
    // next request for this command.
    kemra::ModuleObject* response = cmdItemMobj(QStringLiteral("response"), command);
    response->importFromJson(nullptr, *answer, true, false);
    return response;
}

kemra::ModuleObject* ControllerManager::reply(const QString& command) {
    const auto scripted = m_replies.constFind(command);
    if (!m_connected || scripted == m_replies.constEnd()) {
        return nullptr;
    }
    kemra::ModuleObject* response = cmdItemMobj(QStringLiteral("response"), command);
    response->importFromJson(nullptr, *scripted, true, false);
    return response;
}

kemra::ModuleObject* ControllerManager::execRequest(const QString& command,
                                                    kemra::ModuleObject* node, bool wait,
                                                    int timeoutMs) {
    const QJsonValue payload =
        (node ? node : cmdItemMobj(QStringLiteral("request"), command))->exportToJson(true);
    record(QString(), command, payload, true, wait, timeoutMs);
    return ask(QString(), command, payload, timeoutMs);
}

kemra::ModuleObject* ControllerManager::execRequest(const QString& group, const QString& command,
                                                    const QJsonValue& value, bool wait,
                                                    int timeoutMs) {
    record(group, command, value, true, wait, timeoutMs);
    return ask(group, command, value, timeoutMs);
}

void ControllerManager::setConnected(bool up, bool expected) {
    // The flag changes before the signal, so a slot that sends a request at once already sees the
    // new state.
    m_connected = up;
    if (up) {
        emit rcConnected();
    } else {
        emit rcDisconnected(expected);
    }
}

void ControllerManager::setReply(const QString& command, const QJsonValue& reply) {
    // Undefined withdraws the scripted reply; a JSON null is kept and counts as an answer.
    if (reply.isUndefined()) {
        m_replies.remove(command);
    } else {
        m_replies.insert(command, reply);
    }
}

void ControllerManager::reset() {
    m_connected = false;
    m_replies.clear();
    m_requests.clear();
    // Deletes the item nodes, which invalidates response pointers handed out earlier.
    m_items->clear(nullptr, true, false);
}

}  // namespace tarnel
