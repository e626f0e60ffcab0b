#pragma once
// One bus subscription, and the index that finds subscriptions by id, event type and plugin.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <memory>

#include "venkit/venkitevent.h"
#include "venkit/venkiteventhandler.h"

namespace venkit {

class VenkitEventSubscription {
  public:
    VenkitEventSubscription(const QString& id, const QString& pluginName, VenkitEventType type,
                            QSharedPointer<VenkitEventHandler> handler);

    static QString generateSubscriptionId();

    const QString& id() const { return m_id; }
    const QString& pluginName() const { return m_pluginName; }
    VenkitEventType type() const { return m_type; }
    const QSharedPointer<VenkitEventHandler>& handler() const { return m_handler; }
    const QDateTime& createdAt() const { return m_createdAt; }
    const QDateTime& lastInvokedAt() const { return m_lastInvokedAt; }
    quint64 invokeCount() const { return m_invokeCount; }

    bool isValid() const;
    bool isOneShot() const;
    QString handlerName() const;

    void touch();
    void incrementInvokeCount();
    // Counts a delivery to a valid handler, also when the handler's filter then declines it.
    void handleEvent(const VenkitEvent& event);

    QString toString() const;

  private:
    QString m_id;
    QString m_pluginName;
    VenkitEventType m_type;
    QSharedPointer<VenkitEventHandler> m_handler;
    QDateTime m_createdAt;
    QDateTime m_lastInvokedAt;
    quint64 m_invokeCount = 0;
};

using VenkitSubscriptionPtr = QSharedPointer<VenkitEventSubscription>;

class VenkitSubscriptionManagerPrivate;

// Has a lock of its own; the bus takes it only after its own lock, and this index never
// calls into the bus.
class VenkitSubscriptionManager {
  public:
    VenkitSubscriptionManager();
    ~VenkitSubscriptionManager();
    VenkitSubscriptionManager(const VenkitSubscriptionManager&) = delete;
    VenkitSubscriptionManager& operator=(const VenkitSubscriptionManager&) = delete;

    QString addSubscription(const VenkitEventSubscription& subscription);
    bool removeSubscription(const QString& id);
    VenkitSubscriptionPtr getSubscription(const QString& id) const;
    bool hasSubscription(const QString& id) const;

    // Snapshots: the records stay alive after they leave the index.
    QList<VenkitSubscriptionPtr> getSubscriptionsByType(VenkitEventType type) const;
    QList<VenkitSubscriptionPtr> getSubscriptionsByPlugin(const QString& pluginName) const;

    int subscriptionCountByType(VenkitEventType type) const;
    int subscriptionCountByPlugin(const QString& pluginName) const;
    int validSubscriptionCount() const;
    QList<QString> subscriptionIds(const QString& pluginName) const;
    QList<VenkitEventType> registeredEventTypes() const;

    int cleanupInvalidSubscriptions();

  private:
    std::unique_ptr<VenkitSubscriptionManagerPrivate> d;
};

}  // namespace venkit
