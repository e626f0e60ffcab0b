/*
 * Puts the bus under use from several threads and checks what remains guaranteed. Direct
 * publishing runs handlers in the publishing thread, one dispatch at a time, while asynchronous
 * publishing moves the work to the bus's own thread. Subscriptions may be added, removed and
 * queried during all this, and a context destroyed elsewhere ends its subscriptions immediately.
 * Atomics, promises and joins order the steps, so the checks do not depend on timing.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "event_test_support.h"
#include "venkit/venkiteventsystem.h"

using namespace venkit;
using venkit_test::BusTest;

namespace {

constexpr VenkitEventType kType = VenkitEventType::RCPowerStatusChange;
constexpr VenkitEventType kOther = VenkitEventType::RCRunModelChange;

// Starts the threads with their index as argument and returns after all have finished. Callers may
// therefore capture their locals by reference.
template <typename Body>
void runThreads(int count, Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(body, t);
    for (auto& thread : threads)
        thread.join();
}

}  // namespace

TEST_F(BusTest, PublishingFromSeveralThreadsDeliversEveryEventOnceAndSerialised) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    int plainCounter = 0;  // only touched inside dispatch, which the bus serialises
    bus->subscribeFiltered(
        kType, nullptr,
        [&](const VenkitEvent&) {
            // fetch_add returns the value before the increment. Anything but 0 means that another
            // thread was inside the handler at that moment.
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            ++plainCounter;
            ++first;
            inside.fetch_sub(1);
        },
        "A");
    bus->subscribeFiltered(
        kType, nullptr, [&](const VenkitEvent&) { ++second; }, "B");

    runThreads(kThreads, [&](int t) {
        for (int i = 0; i < kPerThread; ++i)
            bus->publish(kType, i, QString::number(t));
    });
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(first.load(), kThreads * kPerThread);
    EXPECT_EQ(second.load(), kThreads * kPerThread);
    EXPECT_EQ(plainCounter, kThreads * kPerThread);
    EXPECT_EQ(bus->totalEventsPublished(), quint64(kThreads * kPerThread));
    // Handled counts deliveries, not events: 4 * 500 = 2000 events reach two subscribers each,
    // giving 4000.
    EXPECT_EQ(bus->totalEventsHandled(), quint64(2 * kThreads * kPerThread));
}

TEST_F(BusTest, SubscriptionChangesQueriesAndPublishingRunTogether) {
    constexpr int kRounds = 300;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    const QString steady = bus->subscribeFiltered(
        kType, nullptr, [&](const VenkitEvent&) { ++delivered; }, "S");

    std::thread publisher([&] {
        // Publishes without pause, so that the subscription changes below meet a dispatch in
        // progress as often as possible.
        while (!stop)
            bus->publish(kType);
    });
    std::thread reader([&] {
        while (!stop) {
            // The steady subscription is never removed, so both counts stay at 1 or more whatever
            // the workers are doing.
            EXPECT_GE(bus->subscriptionCount(kType), 1);
            EXPECT_GE(bus->totalSubscriptionCount(), 1);
            bus->registeredEventTypes();
            bus->totalSubscriptionIds("W0");
            bus->cleanupInvalidSubscriptions();
            bus->totalEventsHandled();
        }
    });
    runThreads(3, [&](int t) {
        const QString plugin = QString("W%1").arg(t);
        for (int i = 0; i < kRounds; ++i) {
            const QString id = bus->subscribeFiltered(kType, nullptr, nullptr, plugin);
            // Nobody keeps this id. The subscription ends either through a delivery from the
            // publisher thread or through the removal by plugin after the loop.
            bus->subscribeOnce(kType, nullptr, plugin);
            EXPECT_TRUE(bus->unsubscribe(id));
            bus->publish(kOther);
        }
        bus->unsubscribeByPlugin(plugin);
    });
    // Set after the workers have finished, so publisher and reader run alongside them throughout.
    stop = true;
    publisher.join();
    reader.join();

    EXPECT_GT(delivered.load(), 0);
    EXPECT_TRUE(bus->hasSubscription(steady));
    // With the workers' subscriptions gone by either route, the steady one is left, and it keeps
    // the one registered type alive.
    EXPECT_EQ(bus->subscriptionCount(kType), 1);
    EXPECT_EQ(bus->registeredEventTypes(), QList<VenkitEventType>{kType});
}

// The context lives and dies in another thread: its subscriptions end while it is destroyed,
// not when the bus's thread gets round to it.
TEST_F(BusTest, ContextDestroyedInAnotherThreadEndsDeliveryAtOnce) {
    std::atomic<int> calls{0};
    std::promise<QString> subscribed;
    std::promise<void> destroy;
    std::promise<void> destroyed;
    // The promises fix the order: subscribe in the owner thread, publish here, destroy the context
    // there, then publish here again.
    std::thread owner([&] {
        auto context = std::make_unique<QObject>();
        subscribed.set_value(bus->subscribe(
            kType, [&](const VenkitEvent&) { ++calls; }, "A", context.get()));
        destroy.get_future().wait();
        context.reset();
        destroyed.set_value();
    });
    const QString id = subscribed.get_future().get();
    bus->publish(kType);
    // The handler has already run when publish returns, although its context belongs to a
    // different thread; delivery is not queued to that thread.
    EXPECT_EQ(calls.load(), 1);

    destroy.set_value();
    destroyed.get_future().wait();
    owner.join();
    // No event loop has run in this thread meanwhile.
    EXPECT_FALSE(bus->hasSubscription(id));
    bus->publish(kType);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(BusTest, AsyncPublicationFromAWorkerRunsOnTheBusThread) {
    std::atomic<bool> handledOnBusThread{false};
    std::atomic<int> calls{0};
    // Read before the worker starts, to be compared with the thread in which the handler really
    // runs.
    QThread* busThread = bus->thread();
    bus->subscribeFiltered(
        kType, nullptr,
        [&](const VenkitEvent& e) {
            handledOnBusThread = QThread::currentThread() == busThread;
            EXPECT_EQ(e.source(), "worker");
            ++calls;
        },
        "A");
    std::thread worker([&] { bus->publishAsync(kType, 1, "worker"); });
    worker.join();
    // The worker has merely posted the publication; it is carried out when this thread processes
    // its events.
    ASSERT_TRUE(venkit_test::processEventsUntil([&] { return calls.load() == 1; }));
    EXPECT_TRUE(handledOnBusThread.load());
}

TEST_F(BusTest, EventPublishedReachesAReceiverInTheBusThreadQueued) {
    QObject receiver;
    std::atomic<int> seen{0};
    // The receiver lives in this thread while the signal is emitted in the worker, so Qt queues
    // the call. The lambda runs here once events are processed, not inside publish.
    QObject::connect(bus, &VenkitEventSystem::eventPublished, &receiver, [&](const VenkitEvent& e) {
        EXPECT_EQ(e.source(), "worker");
        ++seen;
    });
    std::thread worker([&] { bus->publish(kOther, QVariant(), "worker"); });
    worker.join();
    ASSERT_TRUE(venkit_test::processEventsUntil([&] { return seen.load() == 1; }));
}
