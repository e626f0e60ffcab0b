#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

#include "kemra/moduleobject.h"

// The application's service object. Service data lives in its own value tree; commands are
// recorded and answered by handlers that tests install or, while a tarnel::ControllerLink is
// open, by the controller at its other end (a call without an answer in time gets an empty
// reply; set and command are not served there). Reply nodes stay owned by the service
// object: a reply lives until the next call with the same call id (plugin commands) or key.
class Corvane : public QObject {
    Q_OBJECT
  public:
    struct Call {
        QString kind;  // "execPluginCommand", "get", "set", "command", "execCommand", "watch"
        QObject* caller = nullptr;
        QString key;     // the call id for execPluginCommand
        QString subKey;  // the command name for execPluginCommand
        QJsonValue payload;
        bool on = false;  // watch only
    };
    // Answers a plugin command; the result becomes the reply's child "data" (none when undefined).
    using PluginHandler = std::function<QJsonValue(const QJsonArray& args)>;
    // Answers execCommand; the result is imported into the reply node.
    using CommandHandler = std::function<QJsonValue(const QString& key, const QJsonValue& request)>;

    static Corvane* instance();

    // The service object's own node; its child "connected" holds the service link (bool).
    kemra::ModuleObject* mobj() const { return m_mobj; }

    kemra::ModuleObject* execPluginCommand(QObject* caller, const QString& id,
                                           const QString& command, const QVariant& args);
    // The service data of key (and subKey); the empty placeholder when there is none.
    kemra::ModuleObject* get(QObject* caller, const QString& key);
    kemra::ModuleObject* get(QObject* caller, const QString& key, const QString& subKey);
    // Writes service data (an empty subKey addresses key itself); the node emits changed.
    void set(QObject* caller, const QString& key, const QString& subKey, const QVariant& value);
    void set(QObject* caller, const QString& key, kemra::ModuleObject* node);
    // Sent without waiting: recorded only.
    void command(QObject* caller, const QString& key, const QVariant& value);
    void command(QObject* caller, const QString& key, kemra::ModuleObject* node);
    // Waits for the reply node (never null; empty without a handler).
    kemra::ModuleObject* execCommand(QObject* caller, const QString& key, const QVariant& value);
    kemra::ModuleObject* execCommand(QObject* caller, const QString& key,
                                     kemra::ModuleObject* node);
    // The service data node of key, created when missing; it emits changed when the key changes.
    kemra::ModuleObject* watchNode(const QString& key);
    void watch(QObject* caller, const QString& key, bool on);

    // Test hooks.
    void setConnected(bool connected);
    void setValue(const QString& key, const QVariant& value);
    void setJson(const QString& key, const QJsonValue& value);
    void setPluginHandler(PluginHandler handler) { m_pluginHandler = std::move(handler); }
    void setCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }
    bool isWatched(const QString& key) const { return m_watched.contains(key); }
    QVector<Call> calls() const { return m_calls; }
    QVector<Call> calls(const QString& kind) const;
    void clearCalls() { m_calls.clear(); }
    // Drops data, replies, calls, handlers and watches; "connected" becomes false silently.
    void reset();

  private:
    Corvane();
    void record(const QString& kind, QObject* caller, const QString& key, const QString& subKey,
                const QJsonValue& payload, bool on = false);
    kemra::ModuleObject* freshReply(const QString& name);
    kemra::ModuleObject* fetch(const QString& key);
    kemra::ModuleObject* answer(QObject* caller, const QString& key, const QJsonValue& request);

    kemra::ModuleObject* m_mobj;
    kemra::ModuleObject* m_data;
    kemra::ModuleObject* m_replies;
    PluginHandler m_pluginHandler;
    CommandHandler m_commandHandler;
    QSet<QString> m_watched;
    QVector<Call> m_calls;
};

Corvane* corvane();
