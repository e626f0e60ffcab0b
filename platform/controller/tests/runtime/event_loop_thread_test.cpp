/*
 * Checks how evpp::EventLoopThread starts, stops and dies, by handing closures to its loop and
 * watching what they leave behind. Work travels from the test thread through loop()->QueueInLoop
 * or RunAfter to the loop thread, and results come back through promises, atomics or a shared
 * Probe. Promises also fix the timing: a step announces that it is running before the test stops
 * or destroys the thread. Closures capture test locals by reference in several places, so a test
 * must know that a step has finished or been dropped before those locals go away.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "evpp/event_loop.h"
#include "wait_until.h"

namespace {

using runtime_test::waitUntil;
using std::chrono::milliseconds;

// Bounds the wait_for calls, so that a step that does not run shows up as a failed assertion after
// 5 seconds.
constexpr auto kWait = std::chrono::seconds(5);

// Owned by every closure of a test: once only the test holds it, no closure can run any more.
struct Probe {
    // Atomic because the loop thread would increment it while the test thread reads it.
    std::atomic<int> ran{0};
};

TEST(EventLoopThreadTest, StartRunsTheLoopOnItsOwnNamedThread) {
    evpp::EventLoopThread thread;
    thread.set_name("LaserWeld");
    // Before the first start both flags are false, so IsStopped is not simply the opposite of
    // IsRunning.
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsStopped());
    ASSERT_TRUE(thread.Start(true));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(true));  // started once only

    std::promise<std::string> name;
    thread.loop()->QueueInLoop([&] {
        // Linux limits a thread name to 16 bytes with its terminator; the nine characters of the
        // name set above fit uncut.
        char buf[16] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name.set_value(buf);
    });
    EXPECT_EQ(name.get_future().get(), "LaserWeld");
}

TEST(EventLoopThreadTest, PreRunsBeforeQueuedWorkAndPostAfterTheLoop) {
    std::vector<std::string> trace;  // touched only by the loop thread until Stop returns
    std::vector<std::thread::id> threads;
    evpp::EventLoopThread thread;
    // The loop takes work before its thread exists and keeps it until the start, when pre still
    // goes first.
    thread.loop()->QueueInLoop([&] {
        trace.push_back("queued before start");
        threads.push_back(std::this_thread::get_id());
    });
    auto pre = [&] {
        trace.push_back("pre");
        threads.push_back(std::this_thread::get_id());
        return 0;
    };
    auto post = [&] {
        trace.push_back("post");
        threads.push_back(std::this_thread::get_id());
        return 0;
    };
    ASSERT_TRUE(thread.Start(true, pre, post));
    std::promise<void> ran;
    // Queued last, so once this step has run the one queued before the start has run too, and
    // stopping cannot drop it.
    thread.loop()->QueueInLoop([&] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(kWait), std::future_status::ready);
    // Waiting here is what allows the test thread to read the two unlocked vectors below.
    thread.Stop(true);
    EXPECT_TRUE(thread.IsStopped());
    EXPECT_EQ(trace, (std::vector<std::string>{"pre", "queued before start", "post"}));
    for (const auto& id : threads)
        EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(EventLoopThreadTest, PreThatFailsEndsTheThreadWithoutTheLoop) {
    auto probe = std::make_shared<Probe>();
    evpp::EventLoopThread thread;
    thread.loop()->QueueInLoop([probe] { ++probe->ran; });
    // A non-zero result from pre makes Start itself answer false, and the step queued above is not
    // run.
    EXPECT_FALSE(thread.Start(true, [] { return 1; }));
    EXPECT_TRUE(thread.IsStopped());
    EXPECT_FALSE(thread.IsRunning());
    thread.Stop(true);
    EXPECT_EQ(probe->ran.load(), 0);
}

TEST(EventLoopThreadTest, StopWithWaitReturnsAfterTheRunningStepAndThePost) {
    std::atomic<bool> stepFinished{false};
    std::atomic<bool> postRan{false};
    evpp::EventLoopThread thread;
    // A null pre means there is nothing to run before the loop.
    ASSERT_TRUE(thread.Start(true, nullptr, [&] {
        postRan = true;
        return 0;
    }));
    std::promise<void> started;
    thread.loop()->QueueInLoop([&] {
        started.set_value();
        std::this_thread::sleep_for(milliseconds(30));
        stepFinished = true;
    });
    // Without this wait the stop could come before the step begins and drop it, leaving
    // stepFinished false.
    started.get_future().wait();
    thread.Stop(true);
    EXPECT_TRUE(stepFinished);
    EXPECT_TRUE(postRan);
    EXPECT_TRUE(thread.IsStopped());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(EventLoopThreadTest, StopDropsQueuedWorkAndPendingTimers) {
    auto probe = std::make_shared<Probe>();
    std::promise<void> started;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    evpp::EventLoopThread thread;
    ASSERT_TRUE(thread.Start(true));
    // Holds the loop thread inside one step, so the closure and the timer added next are still
    // pending when the stop arrives.
    thread.loop()->QueueInLoop([&, open] {
        started.set_value();
        open.wait();
    });
    thread.loop()->QueueInLoop([probe] { ++probe->ran; });
    thread.loop()->RunAfter(1, [probe] { ++probe->ran; });
    started.get_future().wait();
    // Asks for the stop without waiting. A waiting stop here would hang, because the running step
    // ends only after the gate opens on the next line.
    thread.Stop(false);
    gate.set_value();
    thread.Stop(true);
    EXPECT_TRUE(thread.IsStopped());
    // Work handed over after the stop is dropped as well.
    thread.loop()->QueueInLoop([probe] { ++probe->ran; });
    EXPECT_EQ(probe->ran.load(), 0);
}

TEST(EventLoopThreadTest, DestructorJoinsAndNoStepRunsAfterIt) {
    auto probe = std::make_shared<Probe>();
    std::atomic<bool> stepFinished{false};
    std::promise<void> started;
    auto thread = std::make_unique<evpp::EventLoopThread>();
    ASSERT_TRUE(thread->Start(true));
    thread->loop()->QueueInLoop([&] {
        started.set_value();
        std::this_thread::sleep_for(milliseconds(20));
        stepFinished = true;
    });
    // Leaves 50 queued closures and 50 timers behind the sleeping step, with timer delays from 0
    // to 24.5, so the destructor meets both kinds of pending work.
    for (int i = 0; i < 50; ++i) {
        thread->loop()->QueueInLoop([probe] { ++probe->ran; });
        thread->loop()->RunAfter(i * 0.5, [probe] { ++probe->ran; });
    }
    started.get_future().wait();
    thread.reset();
    EXPECT_TRUE(stepFinished);
    // Every closure is gone with the loop: none of them can run any more.
    EXPECT_EQ(probe.use_count(), 1);
}

TEST(EventLoopThreadTest, StopFromItsOwnLoopEndsAfterThatStep) {
    auto probe = std::make_shared<Probe>();
    std::promise<void> stepDone;
    evpp::EventLoopThread thread;
    ASSERT_TRUE(thread.Start(true));
    thread.loop()->QueueInLoop([&] {
        thread.Stop(true);  // cannot wait for itself, must not hang
        stepDone.set_value();
    });
    // Whether this is queued before or after the stop takes effect, it must be dropped.
    thread.loop()->QueueInLoop([probe] { ++probe->ran; });
    ASSERT_EQ(stepDone.get_future().wait_for(kWait), std::future_status::ready);
    // Polled, because a stop made on the loop thread returns before that thread has ended.
    EXPECT_TRUE(waitUntil([&] { return thread.IsStopped(); }));
    EXPECT_EQ(probe->ran.load(), 0);
}

TEST(EventLoopThreadTest, DestroyedByAStepOfItsOwnLoop) {
    auto probe = std::make_shared<Probe>();
    std::promise<void> released;
    std::shared_future<void> testLetGo = released.get_future().share();
    auto thread = std::make_shared<evpp::EventLoopThread>();
    ASSERT_TRUE(thread->Start(true));
    evpp::EventLoop* loop = thread->loop();
    // The closure owns a copy of the shared pointer, and mutable lets it reset that copy.
    loop->QueueInLoop([probe, testLetGo, holder = thread]() mutable {
        testLetGo.wait();
        holder.reset();  // the last owner: the destructor runs on the loop thread
    });
    loop->QueueInLoop([probe] { ++probe->ran; });
    // Must come before the promise is set: otherwise the step could drop its copy first, and the
    // destructor would run on the test thread.
    thread.reset();
    released.set_value();
    // Both closures hold a copy of probe, so a count of 1 shows that the running and the queued
    // one are destroyed.
    EXPECT_TRUE(waitUntil([&] { return probe.use_count() == 1; }));
    EXPECT_EQ(probe->ran.load(), 0);
}

TEST(EventLoopThreadTest, CancelAfterTheLoopIsGoneDoesNothing) {
    std::atomic<int> cancels{0};
    evpp::InvokeTimerPtr timer;
    {
        evpp::EventLoopThread thread;
        ASSERT_TRUE(thread.Start(true));
        timer = thread.loop()->RunAfter(1000, [] {});
        timer->set_cancel_callback([&] { ++cancels; });
    }
    // The timer handle outlives its loop here, and cancelling it must not reach the cancel
    // callback.
    timer->Cancel();
    EXPECT_EQ(cancels.load(), 0);
}

TEST(EventLoopThreadTest, StopBeforeStartLeavesItStopped) {
    evpp::EventLoopThread thread;
    thread.Stop(true);
    EXPECT_TRUE(thread.IsStopped());
    EXPECT_FALSE(thread.Start(true));
}

}  // namespace
