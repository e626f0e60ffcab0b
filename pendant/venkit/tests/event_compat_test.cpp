/*
 * Checks the adapters that turn plain callbacks into event handlers, and the filter factories that
 * turn a key, pattern or property into a yes-or-no test on an event. Each factory's result is
 * called directly with hand-built events, so no dispatcher or connection takes part.
 */
#include <gtest/gtest.h>

#include <thread>

#include "venkit/venkiteventcompat.h"

using namespace venkit;

namespace {

VenkitEvent fromSource(const QString& source) {
    return VenkitEvent(VenkitEventType::CorvaneDataChange, source, QVariant());
}

// An invalid QVariant leaves the property unset, which gives the filters an event without
// is_expected.
VenkitEvent disconnection(const QVariant& expected) {
    VenkitEvent event(VenkitEventType::NetworkDisconnected, "system", QVariant());
    if (expected.isValid())
        event.setProperty("is_expected", expected);
    return event;
}

}  // namespace

TEST(EventAdapters, NetworkCallbackIgnoresTheEvent) {
    int calls = 0;
    const auto handler = adaptNetworkCallback([&] { ++calls; });
    handler(VenkitEvent());
    handler(disconnection(true));
    EXPECT_EQ(calls, 2);
    // An empty callback must still give a handler that can be called.
    adaptNetworkCallback(nullptr)(VenkitEvent());
}

TEST(EventAdapters, CorvaneCallbackGetsTheDataUnchanged) {
    QList<QVariant> values;
    const auto handler = adaptCorvaneCallback([&](const QVariant& v) { values << v; });
    handler(VenkitEvent(VenkitEventType::CorvaneDataChange, "k", QVariantList{1, "a"}));
    handler(VenkitEvent(VenkitEventType::CorvaneDataChange, "k", QVariant()));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0], QVariant(QVariantList{1, "a"}));
    EXPECT_FALSE(values[1].isValid());
    adaptCorvaneCallback(nullptr)(VenkitEvent());
}

TEST(EventFilters, ServiceKeyIsAnExactMatch) {
    const auto filter = filterByServiceKey("cell.speed");
    EXPECT_TRUE(filter(fromSource("cell.speed")));
    EXPECT_FALSE(filter(fromSource("cell.speed2")));
    EXPECT_FALSE(filter(fromSource("Cell.speed")));
    EXPECT_FALSE(filter(fromSource("xcell.speed")));
}

// The expectations fit a search anywhere in the source, with * as any run of characters and ? as
// exactly one: robot* finds myrobot1, while a?c rejects ac. A dot still matches any character, ^
// and $ anchor, an empty pattern passes everything, and a malformed pattern such as ( passes
// nothing.
TEST(EventFilters, SourcePatterns) {
    struct Case {
        const char* pattern;
        const char* source;
        bool passes;
    };
    const Case cases[] = {
        {"robot*", "robot", true},    {"robot*", "robot.arm", true},
        {"robot*", "myrobot1", true}, {"robot*", "rob", false},
        {"a.b", "axb", true},         {"a?c", "abc", true},
        {"a?c", "ac", false},         {"", "", true},
        {"", "anything", true},       {"^cell$", "cell", true},
        {"^cell$", "cell2", false},   {"(", "(", false},
        {"[", "anything", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filterBySource(c.pattern)(fromSource(c.source)), c.passes)
            << c.pattern << " / " << c.source;
    }
}

TEST(EventFilters, SourceFilterIsSafeToShareAcrossThreads) {
    const auto filter = filterBySource("robot*");
    std::vector<std::thread> threads;
    std::atomic<int> passed{0};
    for (int t = 0; t < 4; ++t) {
        // Each thread calls its own copy of the filter, 4 threads times 200 calls giving the 800
        // expected below.
        threads.emplace_back([&, copy = filter] {
            for (int i = 0; i < 200; ++i)
                passed += copy(fromSource("robot.arm")) ? 1 : 0;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(passed.load(), 800);
}

TEST(EventFilters, Properties) {
    const auto has = filterByProperty("is_expected");
    EXPECT_TRUE(has(disconnection(true)));
    // The value false still counts as present.
    EXPECT_TRUE(has(disconnection(false)));
    EXPECT_FALSE(has(VenkitEvent(VenkitEventType::NetworkConnected, "system", QVariant())));

    const auto expected = filterByPropertyValue("is_expected", true);
    EXPECT_TRUE(expected(disconnection(true)));
    EXPECT_FALSE(expected(disconnection(false)));
    EXPECT_FALSE(expected(disconnection(QVariant())));

    // Asking for an invalid value selects the events that lack the property.
    const auto absent = filterByPropertyValue("is_expected", QVariant());
    EXPECT_TRUE(absent(disconnection(QVariant())));
    EXPECT_FALSE(absent(disconnection(true)));
}
