/*
 * Exercises the event bus from one thread: subscribing, publishing, unsubscribing, statistics and
 * custom type codes. A published event is counted and signalled first and then handed to the live
 * subscriptions of its type, while an asynchronous one waits until the event loop runs.
 * Subscriptions end by request, after a single delivery, through cleanup or when their context
 * object is destroyed, and the cases check which of these paths emit the removal signal. The last
 * ones call back into the bus from inside handlers. The bus pointer comes from the fixture and
 * must be fetched again after the instance is destroyed.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

#include "event_test_support.h"
#include "venkit/venkiteventsystem.h"

using namespace venkit;
using venkit_test::BusTest;

namespace {

// Two distinct types are enough: one under test and one to show that other types stay unaffected.
constexpr VenkitEventType kType = VenkitEventType::RCRunStart;
constexpr VenkitEventType kOther = VenkitEventType::RCRunStop;

// Records the bus's subscription signals.
struct SignalLog {
    // The lambdas keep the address of this log, so it must stay where it was built and not be
    // copied or moved. Changes made before it exists are not recorded.
    explicit SignalLog(VenkitEventSystem* bus) {
        QObject::connect(
            bus, &VenkitEventSystem::subscriptionAdded,
            [this](const QString& id, VenkitEventType, const QString&) { added << id; });
        QObject::connect(
            bus, &VenkitEventSystem::subscriptionRemoved,
            [this](const QString& id, VenkitEventType, const QString&) { removed << id; });
    }
    QStringList added;
    QStringList removed;
};

// Collects the lines Qt's warning log receives.
class WarningCapture {
  public:
    // Swaps the process-wide handler and keeps the old one, which the destructor puts back even
    // when a failed assertion leaves the case early.
    WarningCapture() { previous = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(previous); }
    // A Qt message handler is a plain function pointer without user data, so the captured lines
    // live in static storage. They outlast a single capture, and users clear them first.
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

  private:
    // Messages of other levels are dropped while the capture is in place.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler previous;
};

}  // namespace

TEST_F(BusTest, PublishReachesExactlyTheMatchingLiveSubscriptions) {
    QObject context;
    QStringList calls;
    bus->subscribe(
        kType, [&](const VenkitEvent&) { calls << "plain"; }, "A", &context);
    bus->subscribeFiltered(
        kType, [](const VenkitEvent& e) { return e.source() == "system"; },
        [&](const VenkitEvent&) { calls << "filtered"; }, "A");
    bus->subscribeFiltered(
        kType, [](const VenkitEvent& e) { return e.source() == "other"; },
        [&](const VenkitEvent&) { calls << "declined"; }, "A");
    bus->subscribeOnce(
        kType, [&](const VenkitEvent&) { calls << "once"; }, "B");
    bus->subscribe(
        kOther, [&](const VenkitEvent&) { calls << "wrong type"; }, "A", &context);
    // A plain subscription without a context is not delivered, whereas the filtered and one-shot
    // ones above work without one.
    bus->subscribe(
        kType, [&](const VenkitEvent&) { calls << "no context"; }, "A");

    bus->publish(kType, "program", "system");
    // Sorting removes any dependence on the order in which subscriptions of one type are served,
    // which this case leaves open.
    calls.sort();
    EXPECT_EQ(calls, (QStringList{"filtered", "once", "plain"}));

    calls.clear();
    // The second pass lacks "once", because the first delivery used that subscription up.
    bus->publish(kType, "program", "system");
    calls.sort();
    EXPECT_EQ(calls, (QStringList{"filtered", "plain"}));
}

TEST_F(BusTest, HandlerReceivesThePublishedEvent) {
    VenkitEvent received;
    // A null filter accepts the event, a form many cases use to subscribe without needing a
    // context object.
    bus->subscribeFiltered(
        kType, nullptr, [&](const VenkitEvent& e) { received = e; }, "A");
    VenkitEvent event(kType, "system", "program");
    event.setProperty("k", 1);
    bus->publish(event);
    // Equal id and number show that the handler got the published event itself and not a new one
    // built from the same values.
    EXPECT_EQ(received.eventId(), event.eventId());
    EXPECT_EQ(received.sequenceId(), event.sequenceId());
    EXPECT_EQ(received.data(), QVariant("program"));
    EXPECT_EQ(received.property("k"), QVariant(1));
}

TEST_F(BusTest, SameArgumentsTwiceGiveTwoIdsAndTwoDeliveries) {
    QObject context;
    int calls = 0;
    const auto count = [&](const VenkitEvent&) { ++calls; };
    const QString first = bus->subscribe(kType, count, "A", &context);
    const QString second = bus->subscribe(kType, count, "A", &context);
    // Subscriptions are not merged by content: the same callback, plugin and context still give
    // separate ids, and one publish runs the callback twice.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 36);
    bus->publish(kType);
    EXPECT_EQ(calls, 2);
}

TEST_F(BusTest, SubscriptionAddedCarriesIdTypeAndPlugin) {
    QString id;
    VenkitEventType type = VenkitEventType::None;
    QString plugin;
    QObject::connect(bus, &VenkitEventSystem::subscriptionAdded,
                     [&](const QString& i, VenkitEventType t, const QString& p) {
                         id = i;
                         type = t;
                         plugin = p;
                     });
    // The signal is emitted before the call returns, so the captured values can be compared at
    // once. Null filter and handler are accepted as well.
    const QString returned = bus->subscribeFiltered(kOther, nullptr, nullptr, "Lumvara");
    EXPECT_EQ(id, returned);
    EXPECT_EQ(type, kOther);
    EXPECT_EQ(plugin, "Lumvara");
}

TEST_F(BusTest, OneShotIsDeliveredOnceAndGoneWhenPublishReturns) {
    SignalLog log(bus);
    int calls = 0;
    const QString id = bus->subscribeOnce(
        kType, [&](const VenkitEvent&) { ++calls; }, "A");
    bus->publish(kType);
    EXPECT_FALSE(bus->hasSubscription(id));
    // The removal after a one-shot delivery is signalled just like an explicit one, and has
    // happened by the time publish returns.
    EXPECT_EQ(log.removed, QStringList{id});
    bus->publish(kType);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus->totalEventsHandled(), 1u);
}

TEST_F(BusTest, OneShotThatPublishesItsOwnTypeRunsOnce) {
    int calls = 0;
    bus->subscribeOnce(
        kType,
        [&](const VenkitEvent&) {
            ++calls;
            // The nested publish finds the same type while the outer delivery is still running.
            // The one-shot must already be spent at this point, or it would recurse without end.
            bus->publish(kType);
        },
        "A");
    bus->publish(kType);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus->subscriptionCount(kType), 0);
}

TEST_F(BusTest, DeclinedFilterStillCountsAsHandled) {
    int calls = 0;
    bus->subscribeFiltered(
        kType, [](const VenkitEvent&) { return false; }, [&](const VenkitEvent&) { ++calls; }, "A");
    bus->publish(kType);
    bus->publish(kType);
    EXPECT_EQ(calls, 0);
    // The counter records events handed to a subscription. A filter that declines does so after
    // that point, so two publishes give 2 although the callback never ran.
    EXPECT_EQ(bus->totalEventsHandled(), 2u);
    EXPECT_EQ(bus->totalEventsPublished(), 2u);
}

TEST_F(BusTest, UnsubscribeEndsDeliveryAndSignalsOnce) {
    SignalLog log(bus);
    QObject context;
    int calls = 0;
    const QString id = bus->subscribe(
        kType, [&](const VenkitEvent&) { ++calls; }, "A", &context);
    EXPECT_TRUE(bus->unsubscribe(id));
    // A repeated or unknown id returns false and emits nothing, which keeps the log at one entry.
    EXPECT_FALSE(bus->unsubscribe(id));
    EXPECT_FALSE(bus->unsubscribe("no-such-id"));
    EXPECT_EQ(log.removed, QStringList{id});
    bus->publish(kType);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(bus->subscriptionCount(kType), 0);
    EXPECT_TRUE(bus->registeredEventTypes().isEmpty());
}

TEST_F(BusTest, DestroyingTheContextEndsItsSubscriptionsSilently) {
    SignalLog log(bus);
    int calls = 0;
    const auto count = [&](const VenkitEvent&) { ++calls; };
    // Held by pointer so that the case can destroy it at a chosen moment, while the other context
    // lives on.
    auto context = std::make_unique<QObject>();
    QObject other;
    bus->subscribe(kType, count, "A", context.get());
    bus->subscribeFiltered(kType, nullptr, count, "A", context.get());
    bus->subscribeOnce(kOther, count, "A", context.get());
    const QString kept = bus->subscribe(kType, count, "A", &other);
    // The plain, the filtered and the kept subscription make 3; the one-shot belongs to the other
    // type.
    EXPECT_EQ(bus->subscriptionCount(kType), 3);

    context.reset();
    // Unlike unsubscribe, the end of a context emits no removal signal, so listeners cannot rely
    // on that signal to track such subscriptions.
    EXPECT_TRUE(log.removed.isEmpty());
    EXPECT_EQ(bus->subscriptionCount(kType), 1);
    EXPECT_EQ(bus->subscriptionCount(kOther), 0);
    EXPECT_EQ(bus->totalSubscriptionIds("A"), QList<QString>{kept});
    bus->publish(kType);
    bus->publish(kOther);
    // The single call comes from the subscription bound to the surviving context.
    EXPECT_EQ(calls, 1);
}

TEST_F(BusTest, ContextOutlivingAnUnsubscribeIsHarmless) {
    auto context = std::make_unique<QObject>();
    const QString id = bus->subscribe(kType, nullptr, "A", context.get());
    EXPECT_TRUE(bus->unsubscribe(id));
    // The context now has one ended and one live subscription. Its destruction has to cope with
    // the ended id and still remove the live one.
    const QString later = bus->subscribe(kOther, nullptr, "A", context.get());
    context.reset();
    EXPECT_FALSE(bus->hasSubscription(later));
    EXPECT_EQ(bus->totalSubscriptionIds("A").size(), 0);
}

TEST_F(BusTest, UnsubscribeByPluginTypeAndBoth) {
    QObject context;
    SignalLog log(bus);
    const auto sub = [&](const QString& plugin, VenkitEventType type) {
        return bus->subscribe(type, nullptr, plugin, &context);
    };
    sub("A", kType);
    sub("A", kType);
    const QString aOther = sub("A", kOther);
    const QString bType = sub("B", kType);
    sub("C", kOther);

    EXPECT_EQ(bus->unsubscribeByTypeAndPlugin("Z", kType), 0);
    // Both conditions must match: A's subscription to the other type and B's to this type survive.
    EXPECT_EQ(bus->unsubscribeByTypeAndPlugin("A", kType), 2);
    EXPECT_TRUE(bus->hasSubscription(aOther));
    EXPECT_TRUE(bus->hasSubscription(bType));
    // B exists and so does the type, but not together, so nothing is removed.
    EXPECT_EQ(bus->unsubscribeByTypeAndPlugin("B", kOther), 0);

    EXPECT_EQ(bus->unsubscribeByPlugin("A"), 1);
    // The explicit QString selects the overload that counts by plugin instead of by type.
    EXPECT_EQ(bus->subscriptionCount(QStringLiteral("A")), 0);
    EXPECT_EQ(bus->unsubscribeByType(kOther), 1);
    EXPECT_EQ(bus->unsubscribeByType(kOther), 0);
    EXPECT_EQ(bus->subscriptionCount(kType), 1);
    // Bulk removal signals per subscription and not per call: 2 + 1 + 1 = 4, and the calls that
    // matched nothing add none.
    EXPECT_EQ(log.removed.size(), 4);
}

TEST_F(BusTest, StatisticsAndInvalidSubscriptions) {
    QObject context;
    bus->publish(kType);
    // Starts from non-zero counters, so that the zeros below show the reset and not just a new
    // bus.
    bus->resetStatistics();
    EXPECT_EQ(bus->totalEventsPublished(), 0u);
    EXPECT_EQ(bus->totalEventsHandled(), 0u);

    bus->subscribe(kType, nullptr, "A", &context);
    bus->subscribeFiltered(kType, nullptr, nullptr, "B");
    // Without a context a plain subscription is never delivered and counts as invalid.
    int calls = 0;
    const QString inert = bus->subscribe(
        kType, [&](const VenkitEvent&) { ++calls; }, "C");
    EXPECT_EQ(bus->subscriptionCount(kType), 3);
    // The count by type includes the subscription without a context and gives 3, while the total
    // leaves it out as invalid and gives 2.
    EXPECT_EQ(bus->totalSubscriptionCount(), 2);

    bus->publish(kType);
    EXPECT_EQ(bus->totalEventsPublished(), 1u);
    // One event reached two valid subscriptions. Their callbacks are null, and the deliveries
    // count all the same.
    EXPECT_EQ(bus->totalEventsHandled(), 2u);
    EXPECT_EQ(calls, 0);

    SignalLog log(bus);
    EXPECT_EQ(bus->cleanupInvalidSubscriptions(), 1);
    EXPECT_FALSE(bus->hasSubscription(inert));
    // Cleanup is silent, like the end of a context.
    EXPECT_TRUE(log.removed.isEmpty());
    EXPECT_EQ(bus->subscriptionCount(kType), 2);
    EXPECT_EQ(bus->subscriptionCount(QStringLiteral("C")), 0);
}

TEST_F(BusTest, PublishingAnUnwatchedTypeIsCountedAndSignalled) {
    int signalled = 0;
    QObject::connect(bus, &VenkitEventSystem::eventPublished,
                     [&](const VenkitEvent& e) { signalled += e.isType(kOther) ? 1 : 0; });
    bus->publish(kOther);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(bus->totalEventsPublished(), 1u);
    EXPECT_EQ(bus->totalEventsHandled(), 0u);
}

TEST_F(BusTest, EventPublishedComesBeforeDispatch) {
    QStringList order;
    QObject::connect(bus, &VenkitEventSystem::eventPublished,
                     [&](const VenkitEvent&) { order << "signal"; });
    bus->subscribeFiltered(
        kType, nullptr, [&](const VenkitEvent&) { order << "handler"; }, "A");
    bus->publish(kType);
    // Listeners of the signal see the event before its handlers do, so they cannot expect the
    // effects of those handlers yet.
    EXPECT_EQ(order, (QStringList{"signal", "handler"}));
}

TEST_F(BusTest, PublishAsyncWaitsForTheEventLoop) {
    QList<quint64> seen;
    bus->subscribeFiltered(
        kType, nullptr, [&](const VenkitEvent& e) { seen << e.sequenceId(); }, "A");
    const VenkitEvent event(kType, "system", QVariant());
    bus->publishAsync(event);
    bus->publishAsync(kType, 3, "later");
    EXPECT_TRUE(seen.isEmpty());
    // A queued event is not counted when it is posted, just when it is published from the event
    // loop.
    EXPECT_EQ(bus->totalEventsPublished(), 0u);
    // Runs the event loop until both events have arrived; going on with fewer would make the first
    // and last lookups meaningless.
    ASSERT_TRUE(venkit_test::processEventsUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.first(), event.sequenceId());
    // The second event was built at its call, after the first.
    EXPECT_GT(seen.last(), event.sequenceId());
}

TEST_F(BusTest, PendingAsyncPublicationDiesWithTheBus) {
    // No event loop runs between this call and the destruction, so the publication is still
    // pending when the bus goes away.
    bus->publishAsync(kType);
    venkit::VenkitEventSystem::destroyInstance();
    // The fixture's pointer refers to the destroyed bus until it is set again here.
    bus = venkit::VenkitEventSystem::instance();
    int calls = 0;
    bus->subscribeFiltered(
        kType, nullptr, [&](const VenkitEvent&) { ++calls; }, "A");
    // Gives a leftover publication the chance to reach the new bus, where the subscriber above
    // would notice it.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST_F(BusTest, CustomEventTypesUntilTheCodesRunOut) {
    // Takes all 32768 codes from 0x8000 to 0xFFFF in ascending order. The int counter can pass
    // 0xFFFF, which lets the loop end.
    for (int code = 0x8000; code <= 0xFFFF; ++code) {
        const VenkitEventType type = bus->registerCustomEventType(QString("t%1").arg(code));
        // Stops at the first wrong code instead of reporting thousands of follow-up failures.
        ASSERT_EQ(static_cast<int>(type), code);
    }
    // The names were built from the decimal value, so 0x8000 reads t32768 and 0xFFFF reads t65535.
    EXPECT_EQ(bus->customEventTypeName(static_cast<VenkitEventType>(0x8000)), "t32768");
    EXPECT_EQ(bus->customEventTypeName(static_cast<VenkitEventType>(0xFFFF)), "t65535");

    WarningCapture capture;
    WarningCapture::lines().clear();
    EXPECT_EQ(bus->registerCustomEventType("late"), VenkitEventType::None);
    // Asking again after the codes have run out fails the same way and warns once more; the code
    // does not wrap round to 0x8000.
    EXPECT_EQ(bus->registerCustomEventType("later"), VenkitEventType::None);
    EXPECT_EQ(WarningCapture::lines(),
              (QStringList{"VenkitEventSystem: No more custom event types available!",
                           "VenkitEventSystem: No more custom event types available!"}));
    // None is also the failure result, so the failed registrations must not have stored a name
    // under it.
    EXPECT_TRUE(bus->customEventTypeName(VenkitEventType::None).isEmpty());
}

TEST_F(BusTest, CustomEventTypeNames) {
    const VenkitEventType type = bus->registerCustomEventType("weld.done");
    EXPECT_EQ(type, VenkitEventType::UserEventStart);
    EXPECT_EQ(bus->customEventTypeName(type), "weld.done");
    EXPECT_TRUE(bus->customEventTypeName(VenkitEventType::RCRunStart).isEmpty());
    // A code inside the custom range has no name until it is registered.
    EXPECT_TRUE(bus->customEventTypeName(static_cast<VenkitEventType>(0x8001)).isEmpty());

    int calls = 0;
    bus->subscribeFiltered(
        type, nullptr, [&](const VenkitEvent&) { ++calls; }, "A");
    bus->publish(type);
    EXPECT_EQ(calls, 1);
}

TEST_F(BusTest, NewBusAfterDestroyIsEmpty) {
    QObject context;
    bus->subscribe(kType, nullptr, "A", &context);
    bus->registerCustomEventType("x");
    bus->publish(kType);
    VenkitEventSystem::destroyInstance();
    bus = VenkitEventSystem::instance();
    EXPECT_EQ(&venKitEvent(), bus);
    EXPECT_EQ(bus->subscriptionCount(kType), 0);
    EXPECT_EQ(bus->totalEventsPublished(), 0u);
    // Receiving the first code again shows that the registrations went away with the old bus, so
    // custom codes must not be kept across a restart.
    EXPECT_EQ(bus->registerCustomEventType("y"), VenkitEventType::UserEventStart);
}

// Handlers calling back into the bus on their own thread must not deadlock.
TEST_F(BusTest, HandlersMayChangeSubscriptionsAndPublish) {
    QStringList calls;
    // Filled in after the handlers are created; they capture the array by reference and read it
    // when an event arrives.
    QString ids[2];
    QString addedId;
    // Each ends the other, so whichever runs first in the pass is the only one to run.
    const auto rival = [&](int self) {
        // The index is captured by value because the parameter is gone once this factory returns.
        return [&, self](const VenkitEvent&) {
            calls << QString("rival%1").arg(self);
            EXPECT_TRUE(bus->unsubscribe(ids[1 - self]));
            addedId = bus->subscribeFiltered(
                kType, nullptr, [&](const VenkitEvent&) { calls << "added"; }, "A");
            bus->publish(kOther);
            // The inner call runs first and returns a new code, whose name is looked up while the
            // dispatch is still under way.
            EXPECT_EQ(bus->customEventTypeName(bus->registerCustomEventType("n")), "n");
        };
    };
    bus->subscribeFiltered(
        kOther, nullptr, [&](const VenkitEvent&) { calls << "other"; }, "A");
    ids[0] = bus->subscribeFiltered(kType, nullptr, rival(0), "A");
    ids[1] = bus->subscribeFiltered(kType, nullptr, rival(1), "A");

    bus->publish(kType);
    // Expects one rival and the nested "other". The check also protects the two index accesses
    // that follow.
    ASSERT_EQ(calls.size(), 2) << calls.join(',').toStdString();
    EXPECT_TRUE(calls[0] == "rival0" || calls[0] == "rival1");
    EXPECT_EQ(calls[1], "other");
    // Added inside the pass: nothing from that pass, delivered from the next one.
    const int survivor = calls[0] == "rival0" ? 0 : 1;
    EXPECT_FALSE(bus->hasSubscription(ids[1 - survivor]));
    // Removes the remaining rival so that the next pass can reach nothing but the subscription
    // added by the handler.
    bus->unsubscribe(ids[survivor]);
    calls.clear();
    bus->publish(kType);
    EXPECT_EQ(calls, QStringList{"added"});
    // One rival, the nested event of the other type and the added handler make 3. The rival that
    // was ended in mid-pass is not counted.
    EXPECT_EQ(bus->totalEventsHandled(), 3u);
}

TEST_F(BusTest, HandlerDestroyingAnotherContextStopsItsDelivery) {
    QStringList calls;
    // The array must be complete before the first publish, since a handler reaches for the context
    // of the other.
    auto contexts = std::make_unique<std::unique_ptr<QObject>[]>(2);
    contexts[0] = std::make_unique<QObject>();
    contexts[1] = std::make_unique<QObject>();
    for (int self = 0; self < 2; ++self) {
        bus->subscribe(
            kType,
            [&, self](const VenkitEvent&) {
                calls << QString::number(self);
                // Ends the other subscription while the pass that would have served it is still
                // running. Whichever handler comes first therefore prevents the second.
                contexts[1 - self].reset();
            },
            "A", contexts[self].get());
    }
    bus->publish(kType);
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(bus->subscriptionCount(kType), 1);
}
