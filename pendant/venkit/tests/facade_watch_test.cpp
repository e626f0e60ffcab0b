// Service-key watches: bus subscriptions per key, one node connection and one service watch.

#include "facade_test_support.h"
#include "kemrax/corvane.h"
#include "venkit/venkiteventsystem.h"

namespace {

// Two keys, so that a change or removal on one can be shown to leave the other alone.
const QString kKey = "laser_weld_data.virtual_welding_status";
const QString kOther = "laser_weld_data.weld_redlight_status";

class WatchTest : public facade_test::FacadeTest {
  protected:
    // The facade outlives the test and the callbacks refer to test locals, so every link of both
    // keys is dropped; an empty id means all links of the key.
    void TearDown() override {
        facade->disconnectCorvaneData("demo", kKey, "");
        facade->disconnectCorvaneData("demo", kOther, "");
    }

    // Start and stop requests both appear here in call order; the on field tells them apart.
    QVector<Corvane::Call> watchCalls(const QString& key) const {
        QVector<Corvane::Call> calls;
        for (const auto& call : corvane()->calls("watch")) {
            if (call.key == key)
                calls.append(call);
        }
        return calls;
    }

    // The ids the facade made, read back from the bus.
    QList<QString> ids() const { return venkit::venKitEvent().totalSubscriptionIds("demo"); }
};

// The second link adds a bus subscription but no further watch: two ids, one watch call, one log
// line.
TEST_F(WatchTest, TwoLinksOfOneKeyShareOneConnectionAndOneWatch) {
    QVariantList first;
    QVariantList second;
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant& v) { first << v; }, ""));
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant& v) { second << v; }, ""));

    const auto watches = watchCalls(kKey);
    ASSERT_EQ(watches.size(), 1);
    EXPECT_TRUE(watches[0].on);
    EXPECT_EQ(watches[0].caller, nullptr);
    EXPECT_TRUE(corvane()->isWatched(kKey));
    EXPECT_EQ(ids().size(), 2);
    EXPECT_EQ(
        facade_test::frameworkLines().filter("connectCorvaneData - serviceKey : " + kKey).size(),
        1);

    corvane()->setValue(kKey, true);
    // A change of the other key must not reach these callbacks; each list keeps its single entry.
    corvane()->setValue(kOther, true);
    EXPECT_EQ(first, QVariantList{true});
    EXPECT_EQ(second, QVariantList{true});
}

TEST_F(WatchTest, ChangesArePublishedWithTheKeyAsSource) {
    QVector<venkit::VenkitEvent> events;
    QObject context;
    const QString spy = venkit::venKitEvent().subscribe(
        venkit::VenkitEventType::CorvaneDataChange,
        [&](const venkit::VenkitEvent& e) { events.append(e); }, "spy", &context);
    // A null callback is accepted: the link still makes changes of the key appear on the bus,
    // where the spy sees them.
    ASSERT_TRUE(facade->connectCorvaneData("demo", kKey, nullptr, ""));

    corvane()->setValue(kKey, false);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].source(), kKey);
    EXPECT_EQ(events[0].data(), QVariant(false));
    // The spy refers to local variables and is not covered by TearDown, so it is removed here.
    venkit::venKitEvent().unsubscribe(spy);
}

TEST_F(WatchTest, RemovingOneOfTwoIdsKeepsTheLinkOfTheOther) {
    int first = 0;
    int second = 0;
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant&) { ++first; }, ""));
    // Read while only one link exists, so the first id is certainly this one.
    const QString firstId = ids().value(0);
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant&) { ++second; }, ""));
    // Drops the watch start from the log, so that any later entry comes from the removals.
    corvane()->clearCalls();

    // With an id given, the plugin name does not matter: "ignored" still removes the link made by
    // "demo". The watch stays on because the second link needs it.
    EXPECT_TRUE(facade->disconnectCorvaneData("ignored", kKey, firstId));
    EXPECT_TRUE(watchCalls(kKey).isEmpty());
    EXPECT_TRUE(corvane()->isWatched(kKey));
    corvane()->setValue(kKey, true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // The first id is gone, so position 0 now holds the second. Removing this last link ends the
    // watch.
    const QString secondId = ids().value(0);
    EXPECT_TRUE(facade->disconnectCorvaneData("demo", kKey, secondId));
    const auto watches = watchCalls(kKey);
    ASSERT_EQ(watches.size(), 1);
    EXPECT_FALSE(watches[0].on);
    EXPECT_FALSE(corvane()->isWatched(kKey));
    corvane()->setValue(kKey, false);
    // Still 1 from the earlier change: the write after the last removal reaches nobody.
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(WatchTest, AnEmptyIdRemovesEveryLinkOfTheKeyAndALaterLinkStartsAgain) {
    int calls = 0;
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant&) { ++calls; }, ""));
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant&) { ++calls; }, ""));
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kOther, [&](const QVariant&) { ++calls; }, ""));

    EXPECT_TRUE(facade->disconnectCorvaneData("demo", kKey, ""));
    // Three links less the two of this key leave one, that of the other key.
    EXPECT_EQ(ids().size(), 1);
    EXPECT_FALSE(corvane()->isWatched(kKey));
    EXPECT_TRUE(corvane()->isWatched(kOther));
    corvane()->setValue(kKey, true);
    EXPECT_EQ(calls, 0);

    // The key's bookkeeping is gone: a new link connects and watches again.
    corvane()->clearCalls();
    ASSERT_TRUE(facade->connectCorvaneData(
        "demo", kKey, [&](const QVariant&) { ++calls; }, ""));
    EXPECT_EQ(watchCalls(kKey).size(), 1);
    corvane()->setValue(kKey, false);
    EXPECT_EQ(calls, 1);
}

// Disconnecting succeeds even when there is nothing to remove, with or without an id, and each
// call sends its own stop request, hence two entries.
TEST_F(WatchTest, UnknownKeyStillStopsItsWatch) {
    EXPECT_TRUE(facade->disconnectCorvaneData("demo", "never.linked", ""));
    EXPECT_TRUE(facade->disconnectCorvaneData("demo", "never.linked", "no-such-id"));
    const auto watches = watchCalls("never.linked");
    ASSERT_EQ(watches.size(), 2);
    EXPECT_FALSE(watches[0].on);
    EXPECT_FALSE(watches[1].on);
}

}  // namespace
