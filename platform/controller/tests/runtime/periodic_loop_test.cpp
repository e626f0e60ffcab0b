#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "g3log/capture.h"
#include "kemra/loop.h"
#include "wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;
using runtime_test::waitUntil;
using std::chrono::milliseconds;

// Records when each tick starts; optionally works for a while in some ticks.
struct TickRecorder {
    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::vector<std::thread::id> threads;

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return starts.size();
    }
    size_t record() {
        std::lock_guard<std::mutex> lock(mutex);
        starts.push_back(Clock::now());
        threads.push_back(std::this_thread::get_id());
        return starts.size();
    }
};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

TEST(PeriodicLoopTest, TicksOnAbsoluteDeadlinesWithoutDrift) {
    constexpr int kTicks = 100;
    constexpr double kPeriodMs = 10.0;
    auto loop = kemra::loop::create("drift_loop", 0);
    TickRecorder ticks;
    ASSERT_TRUE(loop->setPeriod(kPeriodMs / 1000.0));
    loop->setTick([&] {
        ticks.record();
        // Half a period of work per tick: a loop that sleeps a period after each tick would
        // fall behind by 5 ms per tick.
        std::this_thread::sleep_for(milliseconds(5));
    });
    const auto before = Clock::now();
    ASSERT_TRUE(loop->start());
    EXPECT_TRUE(loop->isRunning());
    ASSERT_TRUE(waitUntil([&] { return ticks.count() >= kTicks; }, std::chrono::seconds(20)));
    loop->stop();
    EXPECT_FALSE(loop->isRunning());

    std::lock_guard<std::mutex> lock(ticks.mutex);
    for (int k = 1; k <= kTicks; ++k) {
        EXPECT_GE(msBetween(before, ticks.starts[k - 1]), k * kPeriodMs) << "tick " << k;
        EXPECT_EQ(ticks.threads[k - 1], ticks.threads.front());
    }
    EXPECT_NE(ticks.threads.front(), std::this_thread::get_id());
    // A loop that sleeps a period after each tick starts ticks at least period + work (15 ms)
    // apart, always. On absolute deadlines most ticks are one period apart; a late tick on a
    // loaded machine lengthens the gap before it and shortens the one after it.
    int shortGaps = 0;
    for (int k = 1; k < kTicks; ++k) {
        if (msBetween(ticks.starts[k - 1], ticks.starts[k]) < kPeriodMs + 4.0)
            ++shortGaps;
    }
    EXPECT_GE(shortGaps, kTicks / 10);
}

TEST(PeriodicLoopTest, SlowTickSkipsMissedDeadlinesInsteadOfBursting) {
    auto loop = kemra::loop::create("slow_tick_loop", 0);
    TickRecorder ticks;
    ASSERT_TRUE(loop->setPeriod(0.010));
    loop->setTick([&] {
        if (ticks.record() == 1)
            std::this_thread::sleep_for(milliseconds(35));
    });
    const auto before = Clock::now();
    ASSERT_TRUE(loop->start());
    ASSERT_TRUE(waitUntil([&] { return ticks.count() >= 4; }));
    loop->stop();

    std::lock_guard<std::mutex> lock(ticks.mutex);
    // Tick 1 at 10 ms runs until 45 ms: the deadlines 20, 30 and 40 ms are gone; the next ticks
    // keep to the grid at 50 and 60 ms.
    EXPECT_GE(msBetween(before, ticks.starts[1]), 50.0);
    EXPECT_GE(msBetween(before, ticks.starts[2]), 60.0);
}

TEST(PeriodicLoopTest, NoTickRunsAfterStopReturns) {
    auto loop = kemra::loop::create("stop_loop", 0);
    std::atomic<int> ticks{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> lateTicks{0};
    ASSERT_TRUE(loop->setPeriod(0.001));
    loop->setTick([&] {
        ++ticks;
        std::this_thread::sleep_for(milliseconds(2));  // stop tends to arrive mid-tick
        if (stopped)
            ++lateTicks;
    });
    ASSERT_TRUE(loop->start());
    ASSERT_TRUE(waitUntil([&] { return ticks >= 5; }));
    loop->stop();
    stopped = true;
    const int atStop = ticks;
    // Nothing announces a tick that does not come: give it twenty periods.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(ticks.load(), atStop);
    EXPECT_EQ(lateTicks.load(), 0);

    ASSERT_TRUE(loop->start());  // a stopped loop may start again
    ASSERT_TRUE(waitUntil([&] { return ticks > atStop; }));
    loop->stop();
}

TEST(PeriodicLoopTest, StopFromItsOwnTickEndsAfterThatTick) {
    auto loop = kemra::loop::create("self_stop_loop", 0);
    std::atomic<int> ticks{0};
    ASSERT_TRUE(loop->setPeriod(0.001));
    loop->setTick([&] {
        if (++ticks == 3)
            loop->stop();
    });
    ASSERT_TRUE(loop->start());
    ASSERT_TRUE(waitUntil([&] { return !loop->isRunning(); }));
    loop->stop();  // waits for the thread to end
    EXPECT_EQ(ticks.load(), 3);
}

TEST(PeriodicLoopTest, ATickThatThrowsDoesNotEndTheLoop) {
    g3::CapturedLog log;
    auto loop = kemra::loop::create("throwing_loop", 0);
    std::atomic<int> ticks{0};
    ASSERT_TRUE(loop->setPeriod(0.001));
    loop->setTick([&] {
        if (++ticks == 1)
            throw std::runtime_error("broken tick");
    });
    ASSERT_TRUE(loop->start());
    EXPECT_TRUE(waitUntil([&] { return ticks >= 3; }));
    loop->stop();
    EXPECT_TRUE(log.contains("broken tick", g3::ERROR.value));
}

TEST(PeriodicLoopTest, RefusesInvalidPeriods) {
    auto loop = kemra::loop::create("period_loop", 0);
    ASSERT_TRUE(loop->setPeriod(0.008));
    for (double bad : {0.0, -0.008, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(loop->setPeriod(bad)) << bad;
        EXPECT_DOUBLE_EQ(loop->period(), 0.008);
    }
}

TEST(PeriodicLoopTest, StartNeedsAPeriodAndATick) {
    auto noTick = kemra::loop::create("no_tick_loop", 0);
    ASSERT_TRUE(noTick->setPeriod(0.008));
    EXPECT_FALSE(noTick->start());

    auto noPeriod = kemra::loop::create("no_period_loop", 0);
    noPeriod->setTick([] {});
    EXPECT_FALSE(noPeriod->start());
    EXPECT_FALSE(noPeriod->isRunning());

    auto twice = kemra::loop::create("twice_loop", 0);
    ASSERT_TRUE(twice->setPeriod(0.008));
    twice->setTick([] {});
    ASSERT_TRUE(twice->start());
    EXPECT_FALSE(twice->start());
    twice->stop();
}

TEST(PeriodicLoopTest, ARunningLoopOwesItsNextTickUntilThatTickHasReturned) {
    EXPECT_EQ(kemra::loop::earliestPendingDue(), Clock::time_point::max()) << "no loop runs";
    auto loop = kemra::loop::create("owing_loop", 0);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ticks{0};
    ASSERT_TRUE(loop->setPeriod(0.01));
    loop->setTick([&ticks, &entered, released] {
        if (++ticks == 1) {
            entered.set_value();
            released.wait();
        }
    });
    // Also when an assertion below ends the test early: no tick outlives what it uses.
    struct Ending {
        std::shared_ptr<kemra::loop::Loop> loop;
        std::promise<void>& release;
        bool released = false;
        ~Ending() {
            if (!released)
                release.set_value();
            loop->stop();
        }
    } ending{loop, release};
    const auto started = Clock::now();
    ASSERT_TRUE(loop->start());
    ASSERT_TRUE(waitUntil(
        [] { return kemra::loop::earliestPendingDue() != Clock::time_point::max(); }));
    const auto first = kemra::loop::earliestPendingDue();
    EXPECT_GE(msBetween(started, first), 10.0 - 1e-6);  // the first tick, one period on
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Running late or not, the tick is owed from its deadline until it returns.
    EXPECT_EQ(kemra::loop::earliestPendingDue(), first);
    release.set_value();
    ending.released = true;
    ASSERT_TRUE(waitUntil([&] { return kemra::loop::earliestPendingDue() > first; }));
    EXPECT_GE(msBetween(first, kemra::loop::earliestPendingDue()), 10.0 - 1e-6);
    loop->stop();
    EXPECT_EQ(kemra::loop::earliestPendingDue(), Clock::time_point::max()) << "a stopped loop";
}

TEST(PeriodicLoopTest, LoopsAreFoundByName) {
    auto loop = kemra::loop::create("param_match_loop_test", 0);
    EXPECT_EQ(loop->name(), "param_match_loop_test");
    EXPECT_EQ(loop->type(), 0);
    EXPECT_EQ(kemra::loop::create("param_match_loop_test", 0), loop);
    EXPECT_EQ(kemra::loop::find("param_match_loop_test"), loop);
    EXPECT_EQ(kemra::loop::find("no_such_loop"), nullptr);
}

}  // namespace
