/*
 * Delivers published events to subscribers on the publishing thread and manages the lifetime of
 * their subscriptions. A subscribe call wraps the function in a handler, stores it in the index
 * and, given a context, ties it to that object's destruction. publish counts the event, emits
 * eventPublished and then dispatches to a snapshot of the subscriptions for its type. The
 * recursive bus lock covers subscribing, unsubscribing and dispatch, and the index's lock is taken
 * inside it, so code holding the index's lock must not call the bus.
 */
#include "venkit/venkiteventsystem.h"

#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <utility>

#include "venkit/venkiteventsubscription.h"

namespace venkit {

namespace {

// Codes 0x8000 to 0xFFFF, both included, leave room for 32768 custom types.
constexpr int kFirstCustomCode = 0x8000;
constexpr quint32 kLastCustomCode = 0xFFFF;

}  // namespace

class VenkitEventSystemPrivate {
  public:
    using Guard = std::lock_guard<std::recursive_mutex>;

    // Recursive so that handlers may call back into the bus on their own thread.
    mutable std::recursive_mutex lock;
    VenkitSubscriptionManager manager;
    std::atomic<int> nextCustomCode{kFirstCustomCode};
    QMap<VenkitEventType, QString> customTypeNames;
    // Subscription ids by context object. The pointer serves as a key only, and entries change
    // under the bus lock.
    QMap<QObject*, QSet<QString>> contexts;
    std::atomic<quint64> eventsPublished{0};
    // Counts deliveries, not events: one event with three valid subscribers adds 1 to
    // eventsPublished and 3 here.
    std::atomic<quint64> eventsHandled{0};
};

VenkitEventSystem* VenkitEventSystem::s_instance = nullptr;

// The bus belongs to the thread that makes the first call, and publishAsync needs an event loop
// running there.
VenkitEventSystem* VenkitEventSystem::instance() {
    static std::mutex creation;
    std::lock_guard<std::mutex> guard(creation);
    if (!s_instance)
        s_instance = new VenkitEventSystem();
    return s_instance;
}

void VenkitEventSystem::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

VenkitEventSystem& venKitEvent() {
    return *VenkitEventSystem::instance();
}

VenkitEventSystem::VenkitEventSystem(QObject* parent)
    : QObject(parent), d(std::make_unique<VenkitEventSystemPrivate>()) {
    // The signals reach receivers in other threads queued.
    qRegisterMetaType<VenkitEvent>("venkit::VenkitEvent");
    qRegisterMetaType<VenkitEventType>("venkit::VenkitEventType");
}

VenkitEventSystem::~VenkitEventSystem() = default;

QString VenkitEventSystem::subscribe(VenkitEventType type, VenkitEventHandlerFunction handler,
                                     const QString& pluginName, QObject* context) {
    return doSubscribe(type,
                       QSharedPointer<VenkitEventHandlerWithContext>::create(
                           type, context, std::move(handler), pluginName + "_handler"),
                       pluginName, context);
}

// Here and in subscribeOnce the context goes to doSubscribe but not to the handler, so with a null
// context these subscriptions are still delivered.
QString VenkitEventSystem::subscribeFiltered(VenkitEventType type, VenkitEventFilterFunction filter,
                                             VenkitEventHandlerFunction handler,
                                             const QString& pluginName, QObject* context) {
    return doSubscribe(type,
                       QSharedPointer<VenkitEventHandlerFiltered>::create(
                           type, std::move(filter), std::move(handler), pluginName + "_filter"),
                       pluginName, context);
}

QString VenkitEventSystem::subscribeOnce(VenkitEventType type, VenkitEventHandlerFunction handler,
                                         const QString& pluginName, QObject* context) {
    return doSubscribe(type,
                       QSharedPointer<VenkitEventHandlerOneShot>::create(type, std::move(handler),
                                                                         pluginName + "_oneshot"),
                       pluginName, context);
}

// The empty id makes the record generate its own. The lock stays held through the signal, so
// directly connected slots learn of the subscription before another thread can dispatch to it.
QString VenkitEventSystem::doSubscribe(VenkitEventType type,
                                       QSharedPointer<VenkitEventHandler> handler,
                                       const QString& pluginName, QObject* context) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    const QString id = d->manager.addSubscription(
        VenkitEventSubscription(QString(), pluginName, type, std::move(handler)));
    // UniqueConnection keeps one connection per object: a context with three subscriptions gets
    // one onContextDestroyed call, which ends the three together.
    if (context) {
        d->contexts[context].insert(id);
        // Direct, so the subscriptions end while the object is being destroyed, whatever
        // its thread: a queued cleanup would let events reach a dead subscriber, and a new
        // object at the same address could lose its subscriptions to it.
        connect(context, &QObject::destroyed, this, &VenkitEventSystem::onContextDestroyed,
                static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    }
    emit subscriptionAdded(id, type, pluginName);
    return id;
}

bool VenkitEventSystem::doUnsubscribe(const QString& subscriptionId) {
    const VenkitSubscriptionPtr record = d->manager.getSubscription(subscriptionId);
    if (!record)
        return false;
    // The record does not know its context, so each set is searched; an emptied set stays until
    // its object is destroyed.
    for (QSet<QString>& ids : d->contexts)
        ids.remove(subscriptionId);
    const bool removed = d->manager.removeSubscription(subscriptionId);
    if (removed)
        emit subscriptionRemoved(subscriptionId, record->type(), record->pluginName());
    return removed;
}

bool VenkitEventSystem::unsubscribe(const QString& subscriptionId) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    return doUnsubscribe(subscriptionId);
}

int VenkitEventSystem::unsubscribeByPlugin(const QString& pluginName) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    int removed = 0;
    // Walks a snapshot, so removals do not disturb the loop. If a slot on subscriptionRemoved has
    // already ended a later record, doUnsubscribe returns false and it is not counted.
    for (const VenkitSubscriptionPtr& record : d->manager.getSubscriptionsByPlugin(pluginName)) {
        if (doUnsubscribe(record->id()))
            ++removed;
    }
    return removed;
}

int VenkitEventSystem::unsubscribeByType(VenkitEventType type) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    int removed = 0;
    for (const VenkitSubscriptionPtr& record : d->manager.getSubscriptionsByType(type)) {
        if (doUnsubscribe(record->id()))
            ++removed;
    }
    return removed;
}

int VenkitEventSystem::unsubscribeByTypeAndPlugin(const QString& pluginName, VenkitEventType type) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    int removed = 0;
    for (const VenkitSubscriptionPtr& record : d->manager.getSubscriptionsByType(type)) {
        if (record->pluginName() == pluginName && doUnsubscribe(record->id()))
            ++removed;
    }
    return removed;
}

void VenkitEventSystem::onContextDestroyed(QObject* obj) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    const auto it = d->contexts.find(obj);
    if (it == d->contexts.end())
        return;
    // Removes from the index directly, because doUnsubscribe would alter the id set being walked
    // here; subscriptionRemoved is not emitted. Ids already gone are ignored.
    for (const QString& id : qAsConst(it.value()))
        d->manager.removeSubscription(id);
    d->contexts.erase(it);
}

// eventPublished goes out before this call takes the lock, so directly connected slots run ahead
// of the handlers.
void VenkitEventSystem::publish(const VenkitEvent& event) {
    ++d->eventsPublished;
    emit eventPublished(event);
    dispatch(event);
}

void VenkitEventSystem::publish(VenkitEventType type, const QVariant& data, const QString& source) {
    publish(VenkitEvent(type, source, data));
}

void VenkitEventSystem::dispatch(const VenkitEvent& event) {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    // The list's shared pointers keep a record alive even if its own handler unsubscribes it.
    const QList<VenkitSubscriptionPtr> snapshot = d->manager.getSubscriptionsByType(event.type());
    for (const VenkitSubscriptionPtr& record : snapshot) {
        // A handler earlier in this pass may have ended this subscription.
        if (!record->isValid() || !d->manager.hasSubscription(record->id()))
            continue;
        record->handleEvent(event);
        ++d->eventsHandled;
    }
    // One-shot records are ended after the pass, by count. If such a handler publishes the same
    // type, the inner pass skips it as no longer valid and sees count 0; the outer pass then sees
    // 1 and removes it.
    for (const VenkitSubscriptionPtr& record : snapshot) {
        if (record->isOneShot() && record->invokeCount() != 0)
            doUnsubscribe(record->id());
    }
}

// The event is captured by value, since the caller's object may be gone when the lambda runs. If
// the bus is destroyed first, the queued call is dropped.
void VenkitEventSystem::publishAsync(const VenkitEvent& event) {
    QMetaObject::invokeMethod(
        this, [this, event]() { publish(event); }, Qt::QueuedConnection);
}

void VenkitEventSystem::publishAsync(VenkitEventType type, const QVariant& data,
                                     const QString& source) {
    publishAsync(VenkitEvent(type, source, data));
}

// fetch_add gives simultaneous callers different codes without the lock. The first call gets
// 0x8000; after 0xFFFF the next code is 0x10000, and None is returned. A repeated name gets a new
// code.
VenkitEventType VenkitEventSystem::registerCustomEventType(const QString& name) {
    const int code = d->nextCustomCode.fetch_add(1);
    if (static_cast<quint32>(code) > kLastCustomCode) {
        qWarning("VenkitEventSystem: No more custom event types available!");
        return VenkitEventType::None;
    }
    const auto type = static_cast<VenkitEventType>(code);
    VenkitEventSystemPrivate::Guard guard(d->lock);
    d->customTypeNames.insert(type, name);
    return type;
}

QString VenkitEventSystem::customEventTypeName(VenkitEventType type) const {
    VenkitEventSystemPrivate::Guard guard(d->lock);
    return d->customTypeNames.value(type);
}

int VenkitEventSystem::subscriptionCount(VenkitEventType type) const {
    return d->manager.subscriptionCountByType(type);
}

int VenkitEventSystem::subscriptionCount(const QString& pluginName) const {
    return d->manager.subscriptionCountByPlugin(pluginName);
}

// Counts valid records only: a plain subscription with a null context adds 1 to subscriptionCount
// for its type and 0 here.
int VenkitEventSystem::totalSubscriptionCount() const {
    return d->manager.validSubscriptionCount();
}

bool VenkitEventSystem::hasSubscription(const QString& subscriptionId) const {
    return d->manager.hasSubscription(subscriptionId);
}

QList<VenkitEventType> VenkitEventSystem::registeredEventTypes() const {
    return d->manager.registeredEventTypes();
}

QList<QString> VenkitEventSystem::totalSubscriptionIds(const QString& pluginName) const {
    return d->manager.subscriptionIds(pluginName);
}

int VenkitEventSystem::cleanupInvalidSubscriptions() {
    return d->manager.cleanupInvalidSubscriptions();
}

quint64 VenkitEventSystem::totalEventsPublished() const {
    return d->eventsPublished.load();
}

quint64 VenkitEventSystem::totalEventsHandled() const {
    return d->eventsHandled.load();
}

// Each subscription's own invoke count stays as it is; dispatch relies on it to end one-shot
// records.
void VenkitEventSystem::resetStatistics() {
    d->eventsPublished = 0;
    d->eventsHandled = 0;
}

}  // namespace venkit
