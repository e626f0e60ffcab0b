/*
 * Exercises evpp::EventLoop on a thread of its own: the order of queued functions, timers and
 * their cancelling, and the time reported by evpp::EarliestPendingDue. Tests hand functions to the
 * loop and get results back through promises or drain(), which also make plain variables written
 * on the loop thread readable afterwards. Most functions capture locals of the test by reference,
 * so a test must wait for them before it returns. Timer checks compare against times taken around
 * the call instead of exact values, so that a slow machine does not fail them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "evpp/event_loop.h"
#include "evpp/pending_due.h"
#include "g3log/capture.h"
#include "wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounds how long a broken test can wait. A passing wait ends as soon as its promise is set.
constexpr auto kWait = std::chrono::seconds(5);

class EventLoopTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so tests may use loop() without
    // checking that the thread started.
    void SetUp() override { ASSERT_TRUE(m_thread.Start(true)); }

    evpp::EventLoop* loop() { return m_thread.loop(); }

    // Blocks until the loop has run the function, so calling it on the loop thread would wait for
    // itself forever.
    std::thread::id loopThreadId() {
        std::promise<std::thread::id> id;
        loop()->QueueInLoop([&] { id.set_value(std::this_thread::get_id()); });
        return id.get_future().get();
    }

    // Returns once everything queued before it has run.
    void drain() {
        // Works because queued functions run in order: when this one runs, the earlier ones have
        // returned. Timers not yet due are not waited for. Like loopThreadId, it must not be
        // called on the loop thread.
        std::promise<void> done;
        loop()->QueueInLoop([&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
    }

    evpp::EventLoopThread m_thread;
};

TEST_F(EventLoopTest, QueuedFunctionsRunInOrderOnTheLoopThread) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<bool> allInLoop{true};
    for (int i = 0; i < 100; ++i) {
        // i is captured by value because the function may run after the loop variable has moved
        // on. The vectors need no lock: the loop thread alone writes them, and they are read only
        // after drain().
        loop()->QueueInLoop([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            if (!loop()->IsInLoopThread())
                allInLoop = false;
        });
    }
    drain();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    for (const auto& id : threads)
        EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_TRUE(allInLoop);
    EXPECT_FALSE(loop()->IsInLoopThread());
}

TEST_F(EventLoopTest, RunInLoopOnTheLoopThreadRunsAtOnceWhileQueueInLoopDefers) {
    std::vector<std::string> trace;
    std::promise<void> done;
    // Inside the loop, QueueInLoop puts "d" off until this function has returned, while RunInLoop
    // calls its function on the spot. "b" therefore lands between "a" and "c", although it was
    // handed over after "d".
    loop()->QueueInLoop([&] {
        trace.push_back("a");
        loop()->QueueInLoop([&] {
            trace.push_back("d");
            done.set_value();
        });
        loop()->RunInLoop([&] { trace.push_back("b"); });
        trace.push_back("c");
    });
    ASSERT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(EventLoopTest, RunInLoopFromAnotherThreadQueuesBehindEarlierWork) {
    // The gate keeps the loop busy in the first function. Without it the second could have run on
    // the loop thread before `ran` is read, and the check for 0 would mean nothing.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<int> trace;
    std::atomic<int> ran{0};
    loop()->QueueInLoop([&, open] {
        open.wait();
        trace.push_back(1);
    });
    loop()->RunInLoop([&] {
        trace.push_back(2);
        ++ran;
    });
    EXPECT_EQ(ran.load(), 0);  // not run on the calling thread
    gate.set_value();
    drain();
    EXPECT_EQ(trace, (std::vector<int>{1, 2}));
}

TEST_F(EventLoopTest, AFunctionThatThrowsDoesNotEndTheLoop) {
    // Must exist before the function is queued, or the message could be logged before anything
    // captures it.
    g3::CapturedLog log;
    loop()->QueueInLoop([] { throw std::runtime_error("broken step"); });
    std::promise<void> next;
    loop()->QueueInLoop([&] { next.set_value(); });
    ASSERT_EQ(next.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_TRUE(log.contains("broken step", g3::ERROR.value));
}

TEST_F(EventLoopTest, WorkIsOwedFromWhenItFellDueUntilItHasReturned) {
    const auto never = Clock::time_point::max();
    // EarliestPendingDue is not tied to one loop, so the test first waits until nothing is pending
    // anywhere. Otherwise `owed` could belong to other work.
    ASSERT_TRUE(runtime_test::waitUntil([&] { return evpp::EarliestPendingDue() == never; }));
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto queued = Clock::now();
    loop()->QueueInLoop([&entered, released] {
        entered.set_value();
        released.wait();
    });
    // Also when an assertion below ends the test early: the loop must be free to stop.
    struct Ending {
        std::promise<void>& release;
        // Set once the test has released the loop itself. A second set_value on the same promise
        // throws, which in a destructor would end the program.
        bool released = false;
        ~Ending() {
            if (!released)
                release.set_value();
        }
    } ending{release};
    ASSERT_EQ(entered.get_future().wait_for(kWait), std::future_status::ready);
    // `entered` is set, so the function is running and no longer waiting in the queue, yet it
    // still counts.
    const auto owed = evpp::EarliestPendingDue();
    EXPECT_GE(owed, queued) << "a running function, from when it was queued";
    EXPECT_LE(owed, Clock::now());
    const auto armed = Clock::now();
    auto timer = loop()->RunAfter(60000.0, [] {});
    loop()->QueueInLoop([] {});
    // A timer due in 60 s and a function queued later are both pending now, but the earliest due
    // time remains that of the running function.
    EXPECT_EQ(evpp::EarliestPendingDue(), owed);
    release.set_value();
    ending.released = true;
    // Left: the timer, owed from its deadline.
    ASSERT_TRUE(runtime_test::waitUntil(
        [&] { return evpp::EarliestPendingDue() >= armed + std::chrono::seconds(60); }));
    EXPECT_LE(evpp::EarliestPendingDue(), Clock::now() + std::chrono::seconds(60));
    timer->Cancel();
    // Checked without waiting: once Cancel has returned, the timer no longer counts.
    EXPECT_EQ(evpp::EarliestPendingDue(), never) << "a cancelled timer";
}

// Uses a thread of its own instead of the fixture's, because it has to stop the loop in mid-test.
// The handle returned by RunAfter is dropped, which does not cancel the timer.
TEST(EventLoopOwing, ALoopThatStoppedOwesNothing) {
    evpp::EventLoopThread thread;
    ASSERT_TRUE(thread.Start(true));
    thread.loop()->RunAfter(60000.0, [] {});
    EXPECT_LT(evpp::EarliestPendingDue(), Clock::time_point::max());
    thread.Stop(true);
    EXPECT_EQ(evpp::EarliestPendingDue(), Clock::time_point::max());
}

struct DelayCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    double delayMs;
    // Kept apart from delayMs because a negative delay and NaN count as due at once: both have the
    // bound 0.
    double lowerBoundMs;
};

// Found by GoogleTest through the argument's namespace, so that a failure shows the case's name
// and not the raw bytes of the struct.
void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class RunAfterDelayTest : public EventLoopTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(RunAfterDelayTest, RunsOnTheLoopThreadNoEarlierThanItsDelay) {
    const DelayCase c = GetParam();
    const auto loopId = loopThreadId();
    std::promise<std::pair<Clock::time_point, std::thread::id>> fired;
    // Taken before RunAfter, so the measured time includes the arming and cannot come out shorter
    // than the delay.
    const auto start = Clock::now();
    loop()->RunAfter(c.delayMs, [&] {
        fired.set_value({Clock::now(), std::this_thread::get_id()});
    });
    auto f = fired.get_future();
    ASSERT_EQ(f.wait_for(kWait), std::future_status::ready);
    const auto [when, thread] = f.get();
    const double elapsedMs = std::chrono::duration<double, std::milli>(when - start).count();
    EXPECT_GE(elapsedMs, c.lowerBoundMs);
    // The 2000 ms allow for a busy machine; the test is strict only about firing too early.
    EXPECT_LT(elapsedMs, c.lowerBoundMs + 2000.0);
    EXPECT_EQ(thread, loopId);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, RunAfterDelayTest,
    ::testing::Values(DelayCase{"zero", 0.0, 0.0}, DelayCase{"below_a_tenth", 0.05, 0.05},
                      DelayCase{"a_tenth", 0.1, 0.1}, DelayCase{"one", 1.0, 1.0},
                      DelayCase{"fractional", 7.5, 7.5}, DelayCase{"twenty", 20.0, 20.0},
                      DelayCase{"sixty", 60.0, 60.0}, DelayCase{"negative", -5.0, 0.0},
                      DelayCase{"nan", std::nan(""), 0.0}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

TEST_F(EventLoopTest, TimersFireInDeadlineOrder) {
    struct Armed {
        double delayMs;
        Clock::time_point earliest;  // the deadline lies between these two
        Clock::time_point latest;
    };
    // Not in order, so firing in the order of arming would show. By delay the order is 0, 5, 10,
    // 15, 20, 30 ms.
    const std::vector<double> delays{30, 10, 20, 0, 15, 5};
    std::vector<Armed> armed;
    std::vector<size_t> fired;
    std::promise<void> all;
    // Armed in one step of the loop, which takes each in as it is armed: armed from another
    // thread, one already due could run before the loop took in the next.
    loop()->QueueInLoop([&] {
        for (size_t i = 0; i < delays.size(); ++i) {
            const auto d = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(delays[i]));
            const auto before = Clock::now();
            // i is copied, since the timers fire after this loop has ended. The last one to fire
            // sets the promise, when `armed` is complete.
            loop()->RunAfter(delays[i], [&, i] {
                fired.push_back(i);
                if (fired.size() == delays.size())
                    all.set_value();
            });
            // The loop takes its own reading of the clock somewhere between `before` and this
            // now(), so adding the delay to both encloses the deadline.
            armed.push_back({delays[i], before + d, Clock::now() + d});
        }
    });
    ASSERT_EQ(all.get_future().wait_for(kWait), std::future_status::ready);
    // A timer fired before another unless its deadline was surely later than the other's.
    for (size_t a = 0; a < fired.size(); ++a) {
        // Compares every pair, not just neighbours: two timers can each overlap with one between
        // them and still be clearly out of order with each other.
        for (size_t b = a + 1; b < fired.size(); ++b) {
            EXPECT_LE(armed[fired[a]].earliest, armed[fired[b]].latest)
                << armed[fired[a]].delayMs << " ms fired before " << armed[fired[b]].delayMs
                << " ms";
        }
    }
}

TEST_F(EventLoopTest, CancelFromAnotherThreadStopsTheStepAndCallsBackOnTheLoop) {
    const auto loopId = loopThreadId();
    std::atomic<int> ran{0};
    std::atomic<int> cancels{0};
    std::promise<std::thread::id> cancelThread;
    // Far off, so that it is still pending however late this thread cancels it.
    auto timer = loop()->RunAfter(60000, [&] { ++ran; });
    timer->set_cancel_callback([&] {
        // Only the first call sets the promise: a second set_value would throw, and a repeated
        // callback should show in the count instead.
        if (++cancels == 1)
            cancelThread.set_value(std::this_thread::get_id());
    });
    timer->Cancel();
    timer->Cancel();  // a second Cancel changes nothing
    auto f = cancelThread.get_future();
    ASSERT_EQ(f.wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(f.get(), loopId);

    // The step is let go: the loop owes nothing, so it can never run.
    EXPECT_TRUE(runtime_test::waitUntil(
        [] { return evpp::EarliestPendingDue() == Clock::time_point::max(); }));
    // A second callback, had one been queued, would have run by the end of this, so the counts
    // below are final.
    drain();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(cancels.load(), 1);
}

TEST_F(EventLoopTest, CancelOnTheLoopThreadCallsBackBeforeItReturns) {
    std::atomic<int> ran{0};
    std::promise<bool> calledInside;
    // Armed and cancelled in one step of the loop: it cannot fire in between, however late.
    loop()->QueueInLoop([&] {
        auto timer = loop()->RunAfter(20, [&] { ++ran; });
        bool cancelled = false;
        // `cancelled` can be a local captured by reference, because on the loop thread the
        // callback runs inside Cancel. The value read right after Cancel shows just that.
        timer->set_cancel_callback([&] { cancelled = true; });
        timer->Cancel();
        calledInside.set_value(cancelled);
    });
    auto f = calledInside.get_future();
    ASSERT_EQ(f.wait_for(kWait), std::future_status::ready);
    EXPECT_TRUE(f.get());

    std::promise<void> later;
    // Due at least 20 ms after the cancelled timer would have been, so a step that was still armed
    // would have run by then.
    loop()->RunAfter(40, [&] { later.set_value(); });
    ASSERT_EQ(later.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(EventLoopTest, CancelAfterTheStepRanChangesNothing) {
    std::promise<void> fired;
    std::atomic<int> cancels{0};
    auto timer = loop()->RunAfter(0.1, [&] { fired.set_value(); });
    timer->set_cancel_callback([&] { ++cancels; });
    // The promise is set inside the step, so Cancel may arrive while the step is still returning.
    // It is too late even then, and the callback must not be called.
    ASSERT_EQ(fired.get_future().wait_for(kWait), std::future_status::ready);
    timer->Cancel();
    drain();
    EXPECT_EQ(cancels.load(), 0);
}

TEST_F(EventLoopTest, CancelRacingExpiryRunsExactlyOneOfStepAndCallback) {
    constexpr int kIterations = 2000;
    std::atomic<int> ran{0};
    std::atomic<int> cancelled{0};
    for (int i = 0; i < kIterations; ++i) {
        const int before = ran + cancelled;
        // Delays run from 0.1 to 0.45 ms and the spin below from 0 to 375 µs, so that Cancel falls
        // on both sides of the expiry. For i = 4 it comes about 0.2 ms before the 0.3 ms are up,
        // for i = 8 about 0.1 ms after the deadline.
        auto timer = loop()->RunAfter(0.1 + 0.05 * (i % 8), [&] { ++ran; });
        timer->set_cancel_callback([&] { ++cancelled; });
        const auto spinUntil = Clock::now() + std::chrono::microseconds(25 * (i % 16));
        // Spins because a sleep is too coarse to hit steps of 25 µs.
        while (Clock::now() < spinUntil) {
        }
        timer->Cancel();
        drain();
        // Whichever side wins, the sum grows by exactly one: 0 would mean that both were lost, 2
        // that both ran.
        ASSERT_EQ(ran + cancelled, before + 1) << "iteration " << i;
    }
    // Nothing turns up late either.
    std::promise<void> later;
    loop()->RunAfter(5, [&] { later.set_value(); });
    ASSERT_EQ(later.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(ran + cancelled, kIterations);
}

TEST_F(EventLoopTest, ConcurrentCancelsCallBackOnce) {
    for (int i = 0; i < 200; ++i) {
        std::atomic<int> ran{0};
        std::atomic<int> cancels{0};
        auto timer = loop()->RunAfter(10000, [&] { ++ran; });
        timer->set_cancel_callback([&] { ++cancels; });
        std::thread a([&] { timer->Cancel(); });
        std::thread b([&] { timer->Cancel(); });
        // The third Cancel comes from the loop thread itself, where the callback would run at once
        // and not be queued.
        loop()->QueueInLoop([&] { timer->Cancel(); });
        a.join();
        b.join();
        // Together with the joins this ends each use of the loop-local timer and counters before
        // the next round destroys them.
        drain();
        ASSERT_EQ(cancels.load(), 1);
        ASSERT_EQ(ran.load(), 0);
    }
}

}  // namespace
