/*
 * Checks a single subscription record and the manager that stores such records. A record ties an
 * id, a plugin name and an event type to a shared handler, forwards events to it and keeps a count
 * and a time of delivery. The manager finds records by id, by type and by plugin, and the cases
 * add, replace and remove records to show that these three views stay in step. Stub handlers stand
 * in for real ones, one of them with a validity that can be switched while the manager holds it.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "venkit/venkiteventsubscription.h"

using namespace venkit;

namespace {

// A null counter gives a handler that does nothing, for cases that need just a valid one. A
// non-null counter must outlive the handler, which keeps the raw pointer.
QSharedPointer<VenkitEventHandler> funcHandler(int* calls = nullptr) {
    return QSharedPointer<VenkitEventHandlerFunc>::create(
        VenkitEventType::RCRunStart,
        [calls](const VenkitEvent&) {
            if (calls)
                ++*calls;
        },
        "p_handler");
}

// A handler whose validity the test switches.
class SwitchHandler : public VenkitEventHandler {
  public:
    // Counts calls and ignores the event, so the outcome depends on nothing but the flag below.
    void handleEvent(const VenkitEvent&) override { ++calls; }
    VenkitEventType eventType() const override { return VenkitEventType::RCRunStart; }
    QString handlerName() const override { return "switch"; }
    bool isValid() const override { return valid; }

    // Read at the time of the query, so flipping it changes a record that is already stored.
    bool valid = true;
    int calls = 0;
};

// Passes an empty id, which makes the constructor generate one. Records built here therefore never
// replace each other in the manager.
VenkitEventSubscription record(const QString& plugin, VenkitEventType type,
                               QSharedPointer<VenkitEventHandler> handler) {
    return VenkitEventSubscription(QString(), plugin, type, std::move(handler));
}

// Reduces records to their ids as a set, because the cases compare membership and not the order in
// which the manager lists them.
QSet<QString> idsOf(const QList<VenkitSubscriptionPtr>& records) {
    QSet<QString> ids;
    for (const auto& r : records)
        ids.insert(r->id());
    return ids;
}

}  // namespace

TEST(EventSubscription, IdIsGeneratedOrKept) {
    const VenkitEventSubscription generated(QString(), "p", VenkitEventType::RCRunStart, nullptr);
    // 36 characters are 32 hex digits and 4 hyphens, so the braces that Qt puts around a UUID by
    // default are absent.
    EXPECT_EQ(generated.id().size(), 36);
    EXPECT_EQ(generated.id(), generated.id().toLower());
    const VenkitEventSubscription given("abc", "p", VenkitEventType::RCRunStart, nullptr);
    EXPECT_EQ(given.id(), "abc");
    EXPECT_NE(VenkitEventSubscription::generateSubscriptionId(),
              VenkitEventSubscription::generateSubscriptionId());
}

TEST(EventSubscription, WithoutHandlerDoesNothing) {
    // A null handler is allowed: the record answers queries with neutral values, and delivery
    // changes neither the count nor the time.
    VenkitEventSubscription sub("abc", "p", VenkitEventType::RCRunStart, nullptr);
    EXPECT_FALSE(sub.isValid());
    EXPECT_FALSE(sub.isOneShot());
    EXPECT_TRUE(sub.handlerName().isEmpty());
    sub.handleEvent(VenkitEvent());
    EXPECT_EQ(sub.invokeCount(), 0u);
    // Before the first delivery the last-invoked time equals the creation time, so it cannot serve
    // as a sign that a delivery took place.
    EXPECT_EQ(sub.lastInvokedAt(), sub.createdAt());
    EXPECT_EQ(sub.createdAt().timeSpec(), Qt::UTC);
}

TEST(EventSubscription, DeliveryCountsAndStamps) {
    int calls = 0;
    VenkitEventSubscription sub("abc", "p", VenkitEventType::RCRunStart, funcHandler(&calls));
    const QDateTime created = sub.createdAt();
    sub.handleEvent(VenkitEvent());
    sub.handleEvent(VenkitEvent());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sub.invokeCount(), 2u);
    // Equality is accepted because creation and delivery can fall within the same millisecond.
    EXPECT_GE(sub.lastInvokedAt(), created);
    EXPECT_EQ(sub.handlerName(), "p_handler");

    // Copies share the handler object.
    const VenkitEventSubscription copy(sub);
    // The handler is shared but the count is the copy's own value, taken over as it stood, here 2.
    EXPECT_EQ(copy.handler().data(), sub.handler().data());
    EXPECT_EQ(copy.invokeCount(), 2u);
}

TEST(EventSubscription, FilteredOutDeliveryStillCounts) {
    int calls = 0;
    VenkitEventSubscription sub(
        "abc", "p", VenkitEventType::RCRunStart,
        QSharedPointer<VenkitEventHandlerFiltered>::create(
            VenkitEventType::RCRunStart, [](const VenkitEvent&) { return false; },
            [&](const VenkitEvent&) { ++calls; }, "p_filter"));
    // The filter runs inside the handler, out of the record's sight. The record counts the
    // forwarded event, so the count means attempts and not accepted events.
    sub.handleEvent(VenkitEvent());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sub.invokeCount(), 1u);
}

TEST(EventSubscription, TextForm) {
    VenkitEventSubscription sub("abc", "plug", VenkitEventType::RCRunStart, funcHandler());
    sub.handleEvent(VenkitEvent());
    // The type appears as a bare number here, unlike the event's own text form, which prints its
    // name.
    EXPECT_EQ(sub.toString(),
              "Subscription{id='abc', plugin='plug', type=4021, handler='p_handler', "
              "valid=true, invokes=1}");
    // The plugin name looks like a placeholder and has to come through literally instead of being
    // replaced by a later value.
    const VenkitEventSubscription bare("x", "%2", VenkitEventType::None, nullptr);
    EXPECT_EQ(bare.toString(),
              "Subscription{id='x', plugin='%2', type=0, handler='', valid=false, invokes=0}");
}

TEST(SubscriptionManager, IndexesByIdTypeAndPlugin) {
    VenkitSubscriptionManager manager;
    const QString a1 =
        manager.addSubscription(record("A", VenkitEventType::RCRunStart, funcHandler()));
    const QString a2 =
        manager.addSubscription(record("A", VenkitEventType::RCRunStop, funcHandler()));
    const QString b1 =
        manager.addSubscription(record("B", VenkitEventType::RCRunStart, funcHandler()));

    EXPECT_TRUE(manager.hasSubscription(a1));
    EXPECT_EQ(manager.getSubscription(a2)->type(), VenkitEventType::RCRunStop);
    // An unknown id gives a null pointer, so callers have to test the result before using it.
    EXPECT_TRUE(manager.getSubscription("nope").isNull());
    EXPECT_EQ(idsOf(manager.getSubscriptionsByType(VenkitEventType::RCRunStart)),
              (QSet<QString>{a1, b1}));
    EXPECT_EQ(idsOf(manager.getSubscriptionsByPlugin("A")), (QSet<QString>{a1, a2}));
    EXPECT_TRUE(manager.getSubscriptionsByType(VenkitEventType::NetworkError).isEmpty());
    EXPECT_EQ(manager.subscriptionCountByType(VenkitEventType::RCRunStart), 2);
    EXPECT_EQ(manager.subscriptionCountByPlugin("B"), 1);
    EXPECT_EQ(manager.subscriptionCountByPlugin("C"), 0);
    const QList<QString> idsA = manager.subscriptionIds("A");
    EXPECT_EQ(QSet<QString>(idsA.begin(), idsA.end()), (QSet<QString>{a1, a2}));
    // Two records share RCRunStart, yet three records yield two types. The list is stored first so
    // that both iterators belong to one container.
    const QList<VenkitEventType> types = manager.registeredEventTypes();
    EXPECT_EQ(QSet<VenkitEventType>(types.begin(), types.end()),
              (QSet<VenkitEventType>{VenkitEventType::RCRunStart, VenkitEventType::RCRunStop}));
}

TEST(SubscriptionManager, RemovalDropsEmptiedKeysAndSnapshotsSurvive) {
    VenkitSubscriptionManager manager;
    const QString id =
        manager.addSubscription(record("A", VenkitEventType::RCRunStop, funcHandler()));
    // The list holds shared pointers, so its record stays alive after the manager lets go of it. A
    // caller can go on walking such a list while records are being removed.
    const auto snapshot = manager.getSubscriptionsByType(VenkitEventType::RCRunStop);

    // The result tells whether something was removed: an unknown id and a second removal both give
    // false and leave the other records alone.
    EXPECT_FALSE(manager.removeSubscription("never-added"));
    EXPECT_TRUE(manager.hasSubscription(id));
    EXPECT_TRUE(manager.removeSubscription(id));
    EXPECT_FALSE(manager.removeSubscription(id));

    // Once its last record goes, the type itself must disappear; an empty set left under the key
    // would still report RCRunStop as registered.
    EXPECT_TRUE(manager.registeredEventTypes().isEmpty());
    EXPECT_EQ(manager.subscriptionCountByType(VenkitEventType::RCRunStop), 0);
    EXPECT_EQ(manager.subscriptionCountByPlugin("A"), 0);
    EXPECT_TRUE(manager.subscriptionIds("A").isEmpty());
    // Stops the case if the list is empty, since first() requires an element.
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot.first()->id(), id);
}

TEST(SubscriptionManager, ReplacingAnIdMovesItBetweenSets) {
    VenkitSubscriptionManager manager;
    manager.addSubscription(
        VenkitEventSubscription("same", "A", VenkitEventType::RCRunStart, funcHandler()));
    // Adding under a used id replaces the record. The old type and plugin entries have to go too,
    // or "same" would still be found under RCRunStart and "A".
    manager.addSubscription(
        VenkitEventSubscription("same", "B", VenkitEventType::RCRunStop, funcHandler()));
    EXPECT_EQ(manager.getSubscription("same")->pluginName(), "B");
    EXPECT_EQ(manager.subscriptionCountByType(VenkitEventType::RCRunStart), 0);
    EXPECT_EQ(manager.subscriptionCountByPlugin("A"), 0);
    EXPECT_EQ(manager.registeredEventTypes(), QList<VenkitEventType>{VenkitEventType::RCRunStop});
    // One removal is enough to empty the manager, which shows that no second entry was left
    // behind.
    EXPECT_TRUE(manager.removeSubscription("same"));
    EXPECT_TRUE(manager.registeredEventTypes().isEmpty());
}

TEST(SubscriptionManager, CountsAndCleansInvalidSubscriptions) {
    VenkitSubscriptionManager manager;
    // The case keeps its own pointers to these handlers so that it can invalidate them after the
    // manager has taken them.
    auto invalid1 = QSharedPointer<SwitchHandler>::create();
    auto invalid2 = QSharedPointer<SwitchHandler>::create();
    const QString keep1 =
        manager.addSubscription(record("A", VenkitEventType::RCRunStart, funcHandler()));
    const QString gone1 =
        manager.addSubscription(record("A", VenkitEventType::RCRunStart, invalid1));
    const QString gone2 =
        manager.addSubscription(record("B", VenkitEventType::RCRunStop, invalid2));
    const QString keep2 =
        manager.addSubscription(record("B", VenkitEventType::RCRunStart, funcHandler()));

    // Both switches are still on, so all four records are valid and nothing is dropped.
    EXPECT_EQ(manager.cleanupInvalidSubscriptions(), 0);
    invalid1->valid = false;
    invalid2->valid = false;
    // The count by type includes invalid records: keep1, gone1 and keep2 make 3. The valid count
    // runs over both types and leaves out gone1 and gone2, giving 2.
    EXPECT_EQ(manager.subscriptionCountByType(VenkitEventType::RCRunStart), 3);
    EXPECT_EQ(manager.validSubscriptionCount(), 2);

    EXPECT_EQ(manager.cleanupInvalidSubscriptions(), 2);
    EXPECT_FALSE(manager.hasSubscription(gone1));
    EXPECT_FALSE(manager.hasSubscription(gone2));
    EXPECT_TRUE(manager.hasSubscription(keep1));
    EXPECT_TRUE(manager.hasSubscription(keep2));
    EXPECT_EQ(manager.subscriptionCountByType(VenkitEventType::RCRunStart), 2);
    // gone2 was the sole record of its type, so cleanup must drop the emptied key just as a direct
    // removal does.
    EXPECT_EQ(manager.subscriptionCountByType(VenkitEventType::RCRunStop), 0);
    EXPECT_EQ(manager.registeredEventTypes(), QList<VenkitEventType>{VenkitEventType::RCRunStart});
    EXPECT_EQ(manager.subscriptionIds("A"), QList<QString>{keep1});
    EXPECT_EQ(manager.subscriptionIds("B"), QList<QString>{keep2});
    EXPECT_EQ(manager.validSubscriptionCount(), 2);
}
