/*
 * Delivers one fixed event straight to the four handler classes and checks when their function
 * runs and what isValid() reports afterwards. The plain and filtered handlers stay valid, the
 * one-shot turns invalid after its first delivery, and the context handler is valid only when
 * built with a context.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "venkit/venkiteventhandler.h"

using namespace venkit;

namespace {

const VenkitEvent kEvent(VenkitEventType::RCRunStart, "system", "program");

}  // namespace

TEST(EventHandlerFunc, CallsItsFunctionAndReportsItsFields) {
    int calls = 0;
    QString source;
    VenkitEventHandlerFunc handler(
        VenkitEventType::RCRunStart,
        [&](const VenkitEvent& e) {
            ++calls;
            source = e.source();
        },
        "p_handler");
    handler.handleEvent(kEvent);
    handler.handleEvent(kEvent);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(source, "system");
    EXPECT_EQ(handler.eventType(), VenkitEventType::RCRunStart);
    EXPECT_EQ(handler.handlerName(), "p_handler");
    EXPECT_FALSE(handler.isOneShot());
    EXPECT_TRUE(handler.isValid());

    // Validity does not depend on the function: an empty one is skipped without a crash and the
    // handler stays valid.
    VenkitEventHandlerFunc empty(VenkitEventType::RCRunStart, nullptr, "e");
    empty.handleEvent(kEvent);
    EXPECT_TRUE(empty.isValid());
}

TEST(EventHandlerOneShot, CallsOnceThenTurnsInvalid) {
    int calls = 0;
    VenkitEventHandlerOneShot handler(
        VenkitEventType::RCRunStart, [&](const VenkitEvent&) { ++calls; }, "p_oneshot");
    EXPECT_TRUE(handler.isOneShot());
    EXPECT_TRUE(handler.isValid());
    handler.handleEvent(kEvent);
    // The second delivery must be swallowed, so calls stays at 1.
    handler.handleEvent(kEvent);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(handler.isValid());
}

// The shot is spent by the delivery itself, not by a call to the function.
TEST(EventHandlerOneShot, EmptyFunctionStillFires) {
    VenkitEventHandlerOneShot handler(VenkitEventType::RCRunStart, nullptr, "p_oneshot");
    handler.handleEvent(kEvent);
    EXPECT_FALSE(handler.isValid());
}

// The handler must count as fired before its function runs; if it were marked only afterwards, the
// nested call would get through and calls would reach 2.
TEST(EventHandlerOneShot, CallFromInsideItsOwnFunctionIsNotDelivered) {
    int calls = 0;
    VenkitEventHandlerOneShot* self = nullptr;
    VenkitEventHandlerOneShot handler(
        VenkitEventType::RCRunStart,
        [&](const VenkitEvent& e) {
            // The test on the first call stops a failing handler from recursing without end.
            if (++calls == 1)
                self->handleEvent(e);
        },
        "p_oneshot");
    // Set after construction, since the lambda needs the address of the handler it is passed to.
    self = &handler;
    handler.handleEvent(kEvent);
    EXPECT_EQ(calls, 1);
}

TEST(EventHandlerFiltered, FilterDecidesAndEmptyPartsBehave) {
    struct Case {
        bool withFilter;
        bool filterResult;
        bool withHandler;
        int expectedCalls;
    };
    const Case cases[] = {
        {false, false, true, 1},  // no filter: every event
        {true, true, true, 1},
        {true, false, true, 0},
        {true, true, false, 0},  // no handler: nothing, though the filter runs
    };
    for (const Case& c : cases) {
        int calls = 0;
        int filterCalls = 0;
        VenkitEventFilterFunction filter;
        if (c.withFilter) {
            filter = [&, result = c.filterResult](const VenkitEvent&) {
                ++filterCalls;
                return result;
            };
        }
        VenkitEventHandlerFunction function;
        if (c.withHandler)
            function = [&](const VenkitEvent&) { ++calls; };
        VenkitEventHandlerFiltered handler(VenkitEventType::RCRunStart, filter, function,
                                           "p_filter");
        handler.handleEvent(kEvent);
        EXPECT_EQ(calls, c.expectedCalls);
        // The last row expects calls 0 but filterCalls 1: the filter is asked even when no
        // function would follow.
        EXPECT_EQ(filterCalls, c.withFilter ? 1 : 0);
        EXPECT_TRUE(handler.isValid());
        EXPECT_FALSE(handler.isOneShot());
        EXPECT_EQ(handler.handlerName(), "p_filter");
    }
}

// Both handlers share one counter, so calls 1 after two deliveries shows that the one without a
// context dropped its event.
TEST(EventHandlerWithContext, ValidOnlyWithAContext) {
    QObject context;
    int calls = 0;
    const auto count = [&](const VenkitEvent&) { ++calls; };
    VenkitEventHandlerWithContext withContext(VenkitEventType::RCRunStart, &context, count,
                                              "p_handler");
    VenkitEventHandlerWithContext withoutContext(VenkitEventType::RCRunStart, nullptr, count,
                                                 "p_handler");
    EXPECT_TRUE(withContext.isValid());
    EXPECT_FALSE(withoutContext.isValid());
    withContext.handleEvent(kEvent);
    withoutContext.handleEvent(kEvent);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(withContext.eventType(), VenkitEventType::RCRunStart);
    EXPECT_EQ(withContext.handlerName(), "p_handler");
}
