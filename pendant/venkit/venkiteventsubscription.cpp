/*
 * Keeps subscription records and finds them by id, event type or plugin name. byId holds the
 * records, while byType and byPlugin hold ids only, so additions and removals update the three
 * tables together under one lock. Lookups copy shared pointers out under that lock, and
 * handleEvent is run on a record after the lock is released, so a handler may call back into the
 * index. Each record checks its handler, passes the event on and then updates its own count and
 * time.
 */
#include "venkit/venkiteventsubscription.h"

#include <QUuid>
#include <mutex>

namespace venkit {

// An empty id asks for a generated one. The last-invoked time starts equal to the creation time,
// which relies on m_createdAt being declared before m_lastInvokedAt.
VenkitEventSubscription::VenkitEventSubscription(const QString& id, const QString& pluginName,
                                                 VenkitEventType type,
                                                 QSharedPointer<VenkitEventHandler> handler)
    : m_id(id.isEmpty() ? generateSubscriptionId() : id),
      m_pluginName(pluginName),
      m_type(type),
      m_handler(std::move(handler)),
      m_createdAt(QDateTime::currentDateTimeUtc()),
      m_lastInvokedAt(m_createdAt) {}

QString VenkitEventSubscription::generateSubscriptionId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool VenkitEventSubscription::isValid() const {
    return m_handler && m_handler->isValid();
}

bool VenkitEventSubscription::isOneShot() const {
    return m_handler && m_handler->isOneShot();
}

QString VenkitEventSubscription::handlerName() const {
    return m_handler ? m_handler->handlerName() : QString();
}

void VenkitEventSubscription::touch() {
    m_lastInvokedAt = QDateTime::currentDateTimeUtc();
}

void VenkitEventSubscription::incrementInvokeCount() {
    ++m_invokeCount;
    touch();
}

// The count rises after the handler returns, so it is still 0 during a one-shot handler's call;
// the bus reads it afterwards to see that the record was delivered.
void VenkitEventSubscription::handleEvent(const VenkitEvent& event) {
    if (!isValid())
        return;
    m_handler->handleEvent(event);
    incrementInvokeCount();
}

QString VenkitEventSubscription::toString() const {
    // The type is printed in hexadecimal without a prefix, so code 0x8000 reads type=8000. The
    // values go into one arg call, so a "%2" inside an id is not taken for a placeholder.
    return QStringLiteral(
               "Subscription{id='%1', plugin='%2', type=%3, handler='%4', "
               "valid=%5, invokes=%6}")
        .arg(m_id, m_pluginName,
             QString::number(static_cast<quint32>(static_cast<int>(m_type)), 16), handlerName(),
             isValid() ? QStringLiteral("true") : QStringLiteral("false"),
             QString::number(m_invokeCount));
}

// The mutex is not recursive: methods ending in Locked expect it to be held and must not call the
// manager's public methods.
class VenkitSubscriptionManagerPrivate {
  public:
    // Caller holds the lock.
    bool removeLocked(const QString& id);
    QList<VenkitSubscriptionPtr> recordsLocked(const QSet<QString>& ids) const;

    mutable std::mutex lock;
    QHash<QString, VenkitSubscriptionPtr> byId;
    QHash<VenkitEventType, QSet<QString>> byType;
    QHash<QString, QSet<QString>> byPlugin;
};

namespace {

// An emptied set is erased with its key, so registeredEventTypes lists only types that still have
// a subscription.
template <typename Key>
void removeFromIndex(QHash<Key, QSet<QString>>& index, const Key& key, const QString& id) {
    auto it = index.find(key);
    if (it == index.end())
        return;
    it->remove(id);
    if (it->isEmpty())
        index.erase(it);
}

}  // namespace

bool VenkitSubscriptionManagerPrivate::removeLocked(const QString& id) {
    auto it = byId.find(id);
    if (it == byId.end())
        return false;
    // This copy keeps the record alive past the erase, since its type and plugin name are needed
    // to find the two sets.
    const VenkitSubscriptionPtr record = it.value();
    byId.erase(it);
    if (record) {
        removeFromIndex(byType, record->type(), id);
        removeFromIndex(byPlugin, record->pluginName(), id);
    }
    return true;
}

// The order follows the QSet's hashing, not the order of subscribing, so handlers must not rely on
// being called in sequence.
QList<VenkitSubscriptionPtr> VenkitSubscriptionManagerPrivate::recordsLocked(
    const QSet<QString>& ids) const {
    QList<VenkitSubscriptionPtr> records;
    for (const QString& id : ids) {
        const VenkitSubscriptionPtr record = byId.value(id);
        if (record)
            records.append(record);
    }
    return records;
}

VenkitSubscriptionManager::VenkitSubscriptionManager()
    : d(std::make_unique<VenkitSubscriptionManagerPrivate>()) {}

VenkitSubscriptionManager::~VenkitSubscriptionManager() = default;

QString VenkitSubscriptionManager::addSubscription(const VenkitEventSubscription& subscription) {
    std::lock_guard<std::mutex> guard(d->lock);
    const QString id = subscription.id();
    // A record replaced under the same id leaves the sets of its old type and plugin.
    d->removeLocked(id);
    // Stores a copy that shares the handler but has its own count and time, so later calls on the
    // caller's object do not show here.
    d->byId.insert(id, VenkitSubscriptionPtr::create(subscription));
    d->byType[subscription.type()].insert(id);
    d->byPlugin[subscription.pluginName()].insert(id);
    return id;
}

bool VenkitSubscriptionManager::removeSubscription(const QString& id) {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->removeLocked(id);
}

VenkitSubscriptionPtr VenkitSubscriptionManager::getSubscription(const QString& id) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->byId.value(id);
}

bool VenkitSubscriptionManager::hasSubscription(const QString& id) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->byId.contains(id);
}

QList<VenkitSubscriptionPtr> VenkitSubscriptionManager::getSubscriptionsByType(
    VenkitEventType type) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->recordsLocked(d->byType.value(type));
}

QList<VenkitSubscriptionPtr> VenkitSubscriptionManager::getSubscriptionsByPlugin(
    const QString& pluginName) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->recordsLocked(d->byPlugin.value(pluginName));
}

// Counts ids whether or not their handlers are valid; validSubscriptionCount is the one that
// checks.
int VenkitSubscriptionManager::subscriptionCountByType(VenkitEventType type) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->byType.value(type).size();
}

int VenkitSubscriptionManager::subscriptionCountByPlugin(const QString& pluginName) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->byPlugin.value(pluginName).size();
}

int VenkitSubscriptionManager::validSubscriptionCount() const {
    std::lock_guard<std::mutex> guard(d->lock);
    int count = 0;
    for (const VenkitSubscriptionPtr& record : qAsConst(d->byId)) {
        if (record && record->isValid())
            ++count;
    }
    return count;
}

QList<QString> VenkitSubscriptionManager::subscriptionIds(const QString& pluginName) const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->byPlugin.value(pluginName).values();
}

QList<VenkitEventType> VenkitSubscriptionManager::registeredEventTypes() const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->byType.keys();
}

int VenkitSubscriptionManager::cleanupInvalidSubscriptions() {
    std::lock_guard<std::mutex> guard(d->lock);
    // Ids are collected first because removeLocked erases from byId, which would invalidate the
    // running iterator.
    QList<QString> invalid;
    for (auto it = d->byId.cbegin(); it != d->byId.cend(); ++it) {
        if (!it.value() || !it.value()->isValid())
            invalid.append(it.key());
    }
    for (const QString& id : qAsConst(invalid))
        d->removeLocked(id);
    return invalid.size();
}

}  // namespace venkit
