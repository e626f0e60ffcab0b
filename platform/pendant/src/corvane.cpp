/*
 * Serves keyed values, commands and plugin calls, through the active controller link when there is
 * one and otherwise from a local data tree and installed handlers. Each of these calls is first
 * logged in m_calls, which calls() filters by kind. Values read over the link are copied into the
 * same tree that watchers listen to. Replies sit in a separate tree and are rebuilt for every
 * command, and a missing answer shows up as an empty node, never as a null pointer.
 */
#include "kemrax/corvane.h"

#include <QDebug>

#include "tarnel/controllerlink.h"

namespace {

QJsonValue exportOf(const kemra::ModuleObject* node) {
    return node ? node->exportToJson(true) : QJsonValue();
}

QString joinKey(const QString& key, const QString& subKey) {
    return subKey.isEmpty() ? key : key + QLatin1Char('.') + subKey;
}

tarnel::ControllerLink* link() {
    return tarnel::ControllerLink::active();
}

void notServed(const char* what, const QString& key) {
    qWarning().noquote() << "controller link:" << what << key << "is not served; not sent";
}

}  // namespace

Corvane::Corvane()
    : m_mobj(new kemra::ModuleObject(QStringLiteral("corvane"), this)),
      m_data(new kemra::ModuleObject(QStringLiteral("data"), this)),
      m_replies(new kemra::ModuleObject(QStringLiteral("replies"), this)) {
    // Creates the node as well as setting it: setConnected() looks it up without the create flag,
    // and would otherwise write to the placeholder and lose the value.
    m_mobj->set(nullptr, QStringLiteral("connected"), false, false);
}

Corvane* Corvane::instance() {
    static Corvane service;
    return &service;
}

Corvane* corvane() {
    return Corvane::instance();
}

void Corvane::record(const QString& kind, QObject* caller, const QString& key,
                     const QString& subKey, const QJsonValue& payload, bool on) {
    Call call;
    call.kind = kind;
    call.caller = caller;
    call.key = key;
    call.subKey = subKey;
    call.payload = payload;
    call.on = on;
    m_calls.append(call);
}

kemra::ModuleObject* Corvane::freshReply(const QString& name) {
    // Deletes the previous reply of this name, so a caller must not hold one across a repeat of
    // the same command. On the first call c() returns the placeholder, which remove() rejects
    // because it is not a child.
    m_replies->remove(nullptr, m_replies->c(name), true);
    return m_replies->c(name, true);
}

kemra::ModuleObject* Corvane::execPluginCommand(QObject* caller, const QString& id,
                                                const QString& command, const QVariant& args) {
    const QJsonValue payload = QJsonValue::fromVariant(args);
    record(QStringLiteral("execPluginCommand"), caller, id, command, payload);
    kemra::ModuleObject* reply = freshReply(QStringLiteral("plugin.") + id);
    if (link()) {
        // Without an answer the reply has no "data": the caller reads that as no response.
        const auto result =
            link()->exec(QStringLiteral("plugin"), {{QStringLiteral("args"), payload}});
        if (result) {
            // An answer lacking a "data" member still creates the node, without a value, which
            // keeps it distinct from no answer.
            reply->c(QStringLiteral("data"), true)
                ->importFromJson(nullptr, result->toObject().value(QStringLiteral("data")), true,
                                 false);
        }
        return reply;
    }
    if (m_pluginHandler) {
        const QJsonValue data = m_pluginHandler(payload.toArray());
        if (!data.isUndefined()) {
            reply->c(QStringLiteral("data"), true)->importFromJson(nullptr, data, true, false);
        }
    }
    return reply;
}

kemra::ModuleObject* Corvane::get(QObject* caller, const QString& key) {
    record(QStringLiteral("get"), caller, key, QString(), QJsonValue());
    // The local tree is searched without creating, so an unknown key gives the placeholder and a
    // local read never adds nodes.
    return link() ? fetch(key) : m_data->r(key);
}

kemra::ModuleObject* Corvane::get(QObject* caller, const QString& key, const QString& subKey) {
    record(QStringLiteral("get"), caller, key, subKey, QJsonValue());
    return link() ? fetch(joinKey(key, subKey)) : m_data->r(joinKey(key, subKey));
}

kemra::ModuleObject* Corvane::fetch(const QString& key) {
    const auto value = link()->exec(QStringLiteral("get"), {{QStringLiteral("key"), key}});
    // A failed read returns the placeholder rather than the value kept from an earlier read.
    if (!value) {
        return kemra::ModuleObject::emptyMobj();
    }
    kemra::ModuleObject* node = m_data->r(key, true);
    // Imported without a signal, so reading a key does not wake its watchers.
    node->importFromJson(nullptr, *value, true, false);
    return node;
}

void Corvane::set(QObject* caller, const QString& key, const QString& subKey,
                  const QVariant& value) {
    record(QStringLiteral("set"), caller, key, subKey, QJsonValue::fromVariant(value));
    // With a link the write is only logged and warned about; the local tree stays as it was.
    if (link()) {
        return notServed("set", joinKey(key, subKey));
    }
    m_data->r(joinKey(key, subKey), true)->set(caller, value);
}

void Corvane::set(QObject* caller, const QString& key, kemra::ModuleObject* node) {
    // Exported before anything is written, because the import deletes the target's children and
    // the node may be that very target.
    const QJsonValue payload = exportOf(node);
    record(QStringLiteral("set"), caller, key, QString(), payload);
    if (link()) {
        return notServed("set", key);
    }
    m_data->r(key, true)->importFromJson(caller, payload, true, true);
}

void Corvane::command(QObject* caller, const QString& key, const QVariant& value) {
    record(QStringLiteral("command"), caller, key, QString(), QJsonValue::fromVariant(value));
    if (link()) {
        notServed("command", key);
    }
}

void Corvane::command(QObject* caller, const QString& key, kemra::ModuleObject* node) {
    record(QStringLiteral("command"), caller, key, QString(), exportOf(node));
    if (link()) {
        notServed("command", key);
    }
}

// The reply node is never null; it stays empty when the link gives no answer, no handler is set or
// the handler returns Undefined.
kemra::ModuleObject* Corvane::answer(QObject* caller, const QString& key,
                                     const QJsonValue& request) {
    record(QStringLiteral("execCommand"), caller, key, QString(), request);
    kemra::ModuleObject* reply = freshReply(QStringLiteral("command.") + key);
    if (link()) {
        const auto result =
            link()->exec(QStringLiteral("call"),
                         {{QStringLiteral("name"), key}, {QStringLiteral("payload"), request}});
        if (result) {
            reply->importFromJson(nullptr, *result, true, false);
        }
        return reply;
    }
    if (m_commandHandler) {
        const QJsonValue result = m_commandHandler(key, request);
        if (!result.isUndefined()) {
            reply->importFromJson(nullptr, result, true, false);
        }
    }
    return reply;
}

kemra::ModuleObject* Corvane::execCommand(QObject* caller, const QString& key,
                                          const QVariant& value) {
    return answer(caller, key, QJsonValue::fromVariant(value));
}

kemra::ModuleObject* Corvane::execCommand(QObject* caller, const QString& key,
                                          kemra::ModuleObject* node) {
    return answer(caller, key, exportOf(node));
}

// Creates the node if needed, so a listener can connect before the first value arrives; later
// imports to this key refill the same node.
kemra::ModuleObject* Corvane::watchNode(const QString& key) {
    return m_data->r(key, true);
}

void Corvane::watch(QObject* caller, const QString& key, bool on) {
    record(QStringLiteral("watch"), caller, key, QString(), QJsonValue(), on);
    if (link()) {
        link()->watch(key, on);
    }
    // Watches are a set, not a count: after two watch-on calls for a key, one watch-off removes it
    // here.
    if (on) {
        m_watched.insert(key);
    } else {
        m_watched.remove(key);
    }
}

void Corvane::setConnected(bool connected) {
    m_mobj->r(QStringLiteral("connected"))->set(nullptr, connected);
}

void Corvane::setValue(const QString& key, const QVariant& value) {
    watchNode(key)->set(nullptr, value);
}

void Corvane::setJson(const QString& key, const QJsonValue& value) {
    watchNode(key)->importFromJson(nullptr, value, true, true);
}

QVector<Corvane::Call> Corvane::calls(const QString& kind) const {
    QVector<Call> matching;
    for (const Call& call : m_calls) {
        if (call.kind == kind) {
            matching.append(call);
        }
    }
    return matching;
}

void Corvane::reset() {
    // Deletes every data node, so listeners have to fetch theirs again with watchNode() and
    // reconnect.
    m_data->clear(nullptr, true, false);
    m_replies->clear(nullptr, true, false);
    m_pluginHandler = nullptr;
    m_commandHandler = nullptr;
    m_watched.clear();
    m_calls.clear();
    m_mobj->set(nullptr, QStringLiteral("connected"), false, false);
}
