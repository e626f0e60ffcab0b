/*
 * Checks the event record type and the text form of its type codes. A default event is built with
 * a new id and the next number of a process-wide counter, and its copies, moves and assignments
 * carry that identity along. The setters and the property map change content and leave the
 * identity alone. The cases build events directly, with no bus involved; the counter is their one
 * piece of shared state, and the last case draws numbers from it on several threads at once.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <thread>
#include <vector>

#include "venkit/venkitevent.h"

using venkit::eventTypeToString;
using venkit::VenkitEvent;
using venkit::VenkitEventType;

namespace {

// Lets a case use numbers that have no enumerator, including values outside the defined ranges.
VenkitEventType code(int value) {
    return static_cast<VenkitEventType>(value);
}

// Accepts lower-case hex in the 8-4-4-4-12 layout without braces. The anchors reject extra text
// around the id, and the static pattern is compiled once.
bool isUuidText(const QString& text) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(text).hasMatch();
}

}  // namespace

TEST(EventTypeText, NamedCodesGiveTheirNames) {
    const std::vector<std::pair<VenkitEventType, const char*>> cases = {
        {VenkitEventType::None, "None"},
        {VenkitEventType::HardEventStart, "HardEventStart"},
        {VenkitEventType::NetworkConnected, "NetworkConnected"},
        {VenkitEventType::NetworkDisconnected, "NetworkDisconnected"},
        {VenkitEventType::NetworkError, "NetworkError"},
        {VenkitEventType::CorvaneDataChange, "CorvaneDataChange"},
        {VenkitEventType::RCEventStart, "RCEventStart"},
        {VenkitEventType::RCPowerStatusChange, "RCPowerStatusChange"},
        {VenkitEventType::RCRunModelChange, "RCRunModelChange"},
        {VenkitEventType::RCRunStart, "RCRunStart"},
        {VenkitEventType::RCRunStop, "RCRunStop"},
        {VenkitEventType::UIEventStart, "UIEventStart"},
        {VenkitEventType::UserEventStart, "UserEventStart"},
    };
    // The name streamed after the comparison tells which row failed, because one loop covers the
    // whole table.
    for (const auto& c : cases)
        EXPECT_EQ(eventTypeToString(c.first), QString(c.second)) << c.second;
}

TEST(EventTypeText, UnnamedCodesUseTheirRangePattern) {
    // The range picks the prefix and the code follows as lower-case hex padded to at least four
    // digits. 0x0012 keeps its leading zeros, while 0x6000 and 0x7FFF fall between the UI and user
    // ranges and read Unknown. Above 0xFFFF the text simply grows, and -1 is shown as its 32-bit
    // unsigned pattern, 0xffffffff.
    const std::vector<std::pair<int, const char*>> cases = {
        {0x0012, "SystemEvent(0x0012)"},    {0x0FFF, "SystemEvent(0x0fff)"},
        {0x1001, "HardwareEvent(0x1001)"},  {0x2000, "NetworkEvent(0x2000)"},
        {0x3002, "CorvaneEvent(0x3002)"},   {0x4023, "RCEvent(0x4023)"},
        {0x4024, "RCEvent(0x4024)"},        {0x5ABC, "UIEvent(0x5abc)"},
        {0x8001, "UserEventStart(0x8001)"}, {0xFFFF, "UserEventStart(0xffff)"},
        {0x6000, "Unknown(0x6000)"},        {0x7FFF, "Unknown(0x7fff)"},
        {0x10000, "Unknown(0x10000)"},      {-1, "Unknown(0xffffffff)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventTypeToString(code(c.first)), QString(c.second)) << c.second;
}

TEST(EventRecord, DefaultEventIsEmptyWithFreshIdentity) {
    const VenkitEvent first;
    const VenkitEvent second;
    EXPECT_EQ(first.type(), VenkitEventType::None);
    EXPECT_TRUE(first.source().isEmpty());
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(first.propertyNames().isEmpty());
    EXPECT_TRUE(isUuidText(first.eventId())) << first.eventId().toStdString();
    EXPECT_NE(first.eventId(), second.eventId());
    // Holds because the two events are built back to back; constructing another event between them
    // would widen the gap.
    EXPECT_EQ(second.sequenceId(), first.sequenceId() + 1);
}

TEST(EventRecord, FirstEventOfTheProcessIsNumberOne) {
    // Other cases in the same process have already drawn numbers, so the counter is rewound first.
    // The constructor then yields 1, not 0, which leaves 0 below any number handed out after a
    // reset.
    venkit::g_sequenceCounter = 0;
    const VenkitEvent event(VenkitEventType::RCRunStart, "system", "program");
    EXPECT_EQ(event.sequenceId(), 1u);
}

TEST(EventRecord, ConstructorKeepsValuesAndStampsUtcNow) {
    // The two clock readings bracket the construction, so the stamp can be checked without knowing
    // the exact time. The bounds are inclusive because all three may fall within one millisecond.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const VenkitEvent event(VenkitEventType::CorvaneDataChange, "cell.speed", 42);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(event.isType(VenkitEventType::CorvaneDataChange));
    EXPECT_FALSE(event.isType(VenkitEventType::None));
    EXPECT_EQ(event.source(), "cell.speed");
    EXPECT_EQ(event.data(), QVariant(42));
    EXPECT_FALSE(event.isEmpty());
    EXPECT_EQ(event.timestamp().timeSpec(), Qt::UTC);
    EXPECT_LE(before, event.timestamp());
    EXPECT_LE(event.timestamp(), after);
}

TEST(EventRecord, NullPayloadCountsAsEmpty) {
    // The variant is valid in both lines; what decides is whether the string inside it is null,
    // not whether it has characters.
    EXPECT_TRUE(VenkitEvent(VenkitEventType::None, "s", QVariant(QString())).isEmpty());
    EXPECT_FALSE(VenkitEvent(VenkitEventType::None, "s", QVariant(QString(""))).isEmpty());
}

TEST(EventRecord, CopyIsTheSameEventAndSettersChangeOnlyTheirField) {
    VenkitEvent event(VenkitEventType::NetworkDisconnected, "system", QVariant());
    event.setProperty("is_expected", true);
    VenkitEvent copy(event);
    EXPECT_EQ(copy.sequenceId(), event.sequenceId());
    EXPECT_EQ(copy.eventId(), event.eventId());
    EXPECT_EQ(copy.timestamp(), event.timestamp());
    EXPECT_EQ(copy.property("is_expected"), QVariant(true));

    VenkitEvent assigned;
    // Assignment replaces the identity that the default constructor had just given this event.
    assigned = event;
    EXPECT_EQ(assigned.sequenceId(), event.sequenceId());
    EXPECT_EQ(assigned.eventId(), event.eventId());

    // The moved-from copy is not read again; the comparison goes back to the untouched original.
    const VenkitEvent moved(std::move(copy));
    EXPECT_EQ(moved.sequenceId(), event.sequenceId());
    EXPECT_EQ(moved.eventId(), event.eventId());

    // Changing the assigned event must leave the source event as it was, which the last check of
    // this case confirms through the type.
    assigned.setType(VenkitEventType::NetworkConnected);
    assigned.setSource("other");
    assigned.setData(7);
    EXPECT_EQ(assigned.type(), VenkitEventType::NetworkConnected);
    EXPECT_EQ(assigned.source(), "other");
    EXPECT_EQ(assigned.data(), QVariant(7));
    EXPECT_EQ(assigned.sequenceId(), event.sequenceId());
    EXPECT_EQ(event.type(), VenkitEventType::NetworkDisconnected);
}

TEST(EventRecord, Properties) {
    VenkitEvent event;
    // The fallback is returned without being stored: the name list is still empty afterwards. With
    // no fallback the result is an invalid variant, and removing an absent name does nothing.
    EXPECT_EQ(event.property("missing", 5), QVariant(5));
    EXPECT_FALSE(event.property("missing").isValid());
    event.removeProperty("missing");
    EXPECT_TRUE(event.propertyNames().isEmpty());

    event.setProperty("a", 1);
    event.setProperty("a", 2);
    event.setProperty("b", "x");
    EXPECT_EQ(event.propertyNames().size(), 2);
    // A named list is needed because both iterators must come from the same container; two
    // separate calls would return two temporaries. The set comparison also avoids relying on the
    // order of names.
    const QStringList names = event.propertyNames();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(event.property("a", 0), QVariant(2));
    EXPECT_TRUE(event.hasProperty("b"));
    event.removeProperty("b");
    EXPECT_FALSE(event.hasProperty("b"));
    EXPECT_EQ(event.propertyNames(), QStringList{"a"});
}

TEST(EventRecord, TextForm) {
    const VenkitEvent event(VenkitEventType::NetworkConnected, "system", QVariant());
    // Number, id and time vary between runs, so the expected text takes them from the event
    // itself.
    const QString expected =
        QStringLiteral(
            "VenkitEvent{type=NetworkConnected, source='system', seq=%1, id='%2', "
            "time='%3'}")
            .arg(event.sequenceId())
            .arg(event.eventId())
            .arg(event.timestamp().toString(Qt::ISODate));
    EXPECT_EQ(event.toString(), expected);
    EXPECT_TRUE(event.toString().startsWith(
        QStringLiteral("VenkitEvent{type=NetworkConnected, source='system', seq=")));
    // The trailing Z is how Qt's ISO format marks a UTC time.
    EXPECT_TRUE(event.timestamp().toString(Qt::ISODate).endsWith('Z'));
}

TEST(EventRecord, TextFormKeepsPercentSignsOfTheSource) {
    // A source holding a placeholder must not swallow the values after it.
    const VenkitEvent event(VenkitEventType::RCRunStop, "a%1b%3", QVariant());
    // Filling the template one value at a time would let the sequence number replace the %1 inside
    // this source.
    const QString text = event.toString();
    EXPECT_TRUE(text.contains(QStringLiteral("source='a%1b%3'"))) << text.toStdString();
    // The comma closes the match, so a longer number that starts with the same digits does not
    // pass.
    EXPECT_TRUE(text.contains(QStringLiteral("seq=%1,").arg(event.sequenceId())))
        << text.toStdString();
}

TEST(EventRecord, SequenceNumbersAreUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // The outer vector has its full size before any thread starts, and a thread appends to its own
    // inner vector alone, so no lock is needed.
    std::vector<std::vector<quint64>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            quint64 last = 0;
            for (int i = 0; i < kPerThread; ++i) {
                const VenkitEvent event;
                // Strictly increasing in construction order, also per thread.
                EXPECT_GT(event.sequenceId(), last);
                last = event.sequenceId();
                seen[t].push_back(last);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Duplicates collapse in the set, so the size reaches 4 * 2000 = 8000 only if no two threads
    // received the same number.
    QSet<quint64> all;
    for (const auto& numbers : seen) {
        for (quint64 n : numbers)
            all.insert(n);
    }
    EXPECT_EQ(all.size(), kThreads * kPerThread);
}
