#pragma once
// The framework's process-wide publish/subscribe bus.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "venkit/venkitevent.h"
#include "venkit/venkiteventhandler.h"

namespace venkit {

class VenkitEventSystemPrivate;

// Dispatch runs on the publishing thread under the bus lock. The lock is recursive, so a
// handler (or a slot connected directly to the subscription signals) may publish, subscribe
// or unsubscribe; a subscription removed during a pass gets nothing more from that pass, one
// added during it gets nothing from it.
class VenkitEventSystem : public QObject {
    Q_OBJECT

  public:
    static VenkitEventSystem* instance();
    // No lock: no other thread may use the bus meanwhile.
    static void destroyInstance();

    ~VenkitEventSystem() override;

    // With a null context the subscription is never delivered and counts as invalid.
    QString subscribe(VenkitEventType type, VenkitEventHandlerFunction handler,
                      const QString& pluginName, QObject* context = nullptr);
    QString subscribeFiltered(VenkitEventType type, VenkitEventFilterFunction filter,
                              VenkitEventHandlerFunction handler, const QString& pluginName,
                              QObject* context = nullptr);
    QString subscribeOnce(VenkitEventType type, VenkitEventHandlerFunction handler,
                          const QString& pluginName, QObject* context = nullptr);

    bool unsubscribe(const QString& subscriptionId);
    int unsubscribeByPlugin(const QString& pluginName);
    int unsubscribeByType(VenkitEventType type);
    int unsubscribeByTypeAndPlugin(const QString& pluginName, VenkitEventType type);

    void publish(const VenkitEvent& event);
    void publish(VenkitEventType type, const QVariant& data = QVariant(),
                 const QString& source = QString());
    // Published later on the bus's thread, by its event loop.
    void publishAsync(const VenkitEvent& event);
    void publishAsync(VenkitEventType type, const QVariant& data = QVariant(),
                      const QString& source = QString());

    VenkitEventType registerCustomEventType(const QString& name);
    QString customEventTypeName(VenkitEventType type) const;

    // Queries and statistics take only the subscription index's lock.
    int subscriptionCount(VenkitEventType type) const;
    int subscriptionCount(const QString& pluginName) const;
    int totalSubscriptionCount() const;
    bool hasSubscription(const QString& subscriptionId) const;
    QList<VenkitEventType> registeredEventTypes() const;
    QList<QString> totalSubscriptionIds(const QString& pluginName) const;
    int cleanupInvalidSubscriptions();
    quint64 totalEventsPublished() const;
    quint64 totalEventsHandled() const;
    void resetStatistics();

    // Connects the facade's link signals and the application's run-state values to the bus.
    // Defined with the facade, which it needs; the facade calls it once.
    void registerAllEvents();

  signals:
    void eventPublished(const venkit::VenkitEvent& event);
    void subscriptionAdded(const QString& subscriptionId, venkit::VenkitEventType type,
                           const QString& pluginName);
    void subscriptionRemoved(const QString& subscriptionId, venkit::VenkitEventType type,
                             const QString& pluginName);

  protected:
    explicit VenkitEventSystem(QObject* parent = nullptr);

  private slots:
    void onContextDestroyed(QObject* obj);

  private:
    QString doSubscribe(VenkitEventType type, QSharedPointer<VenkitEventHandler> handler,
                        const QString& pluginName, QObject* context);
    // Caller holds the bus lock.
    bool doUnsubscribe(const QString& subscriptionId);
    void dispatch(const VenkitEvent& event);

    static VenkitEventSystem* s_instance;
    std::unique_ptr<VenkitEventSystemPrivate> d;
};

VenkitEventSystem& venKitEvent();

}  // namespace venkit
