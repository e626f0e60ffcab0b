/*
 * Checks the hook registry through its simulated runtime: tests fill a HookDataAPI, hand it to
 * RegisterHooksAPI, then raise events with sim::fire or sim::firePause and look at which callbacks
 * ran. Both raise calls run the callbacks on the calling thread and answer how many ran.
 * Registrations and raised events also land in a log read through sim::calls. Registry and log are
 * shared by the tests, so the fixture empties them around each one.
 */
#include "tarnel_api/hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarnel_api::hooks;

class HooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::unregisterAll();
        sim::clear();
    }
    // Hooks capture locals of the test body by reference, and those are gone by now, so the hooks
    // must be unregistered before another event is raised.
    void TearDown() override {
        sim::unregisterAll();
        sim::clear();
    }
};

TEST_F(HooksTest, RegistrationIsRecordedWithWhatWasSet) {
    int calledFor = 0;
    for (HookEventAPI event : {HOOK_PP_TO_MAIN, HOOK_START_RUN, HOOK_STOP_RUN}) {
        // Lives for one pass only, yet the stop hook still fires after the loop, so the
        // registration has to keep its own copy of the callbacks.
        HookDataAPI data;
        data.SetEvent(event);
        // Only the second of the three registrations gets a run type and a pause callback, so the
        // log must tell set fields from unset ones.
        if (event == HOOK_START_RUN) {
            data.SetRunType(RUN_TYPE_NORMAL);
            data.SetHookPause([&](std::shared_ptr<const HookArgsBaseAPI>) {});
        }
        data.SetHook(
            [&calledFor, event](std::shared_ptr<const HookArgsBaseAPI>) { calledFor = event; });
        RegisterHooksAPI(data);
    }
    const auto calls = sim::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, sim::Op::Register);
    EXPECT_EQ(calls[0].event, HOOK_PP_TO_MAIN);
    EXPECT_EQ(calls[0].id, 1);
    EXPECT_FALSE(calls[0].runTypeSet);
    EXPECT_FALSE(calls[0].hasPause);
    EXPECT_TRUE(calls[0].hasHook);
    EXPECT_EQ(calls[1].event, HOOK_START_RUN);
    EXPECT_EQ(calls[1].id, 2);
    EXPECT_TRUE(calls[1].runTypeSet);
    EXPECT_EQ(calls[1].runType, RUN_TYPE_NORMAL);
    EXPECT_TRUE(calls[1].hasPause);
    EXPECT_EQ(calls[2].id, 3);
    EXPECT_LE(calls[0].time, calls[2].time);
    EXPECT_EQ(calledFor, 0);  // registering calls nothing

    // One hook is registered for this event, so the answer is 1 and the other two leave calledFor
    // alone.
    EXPECT_EQ(sim::fire(HOOK_STOP_RUN), 1u);
    EXPECT_EQ(calledFor, HOOK_STOP_RUN);
}

TEST_F(HooksTest, HooksRunOnTheThreadThatRaisesTheEvent) {
    std::vector<std::thread::id> ranOn;
    std::shared_ptr<const HookArgsBaseAPI> seen;
    for (int i = 0; i < 2; ++i) {
        HookDataAPI data;
        data.SetEvent(HOOK_PAUSE_RUN);
        data.SetHook([&](std::shared_ptr<const HookArgsBaseAPI> args) {
            ranOn.push_back(std::this_thread::get_id());
            seen = args;
        });
        RegisterHooksAPI(data);
    }
    auto args = std::make_shared<HookPointArgsAPI>("p10", 2);
    std::thread::id runtimeThread;
    std::thread runtime([&] {
        runtimeThread = std::this_thread::get_id();
        EXPECT_EQ(sim::fire(HOOK_PAUSE_RUN, args), 2u);
    });
    // The hooks write ranOn and seen without a lock; joining first makes them readable here.
    runtime.join();
    ASSERT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(ranOn[0], runtimeThread);
    EXPECT_EQ(ranOn[1], runtimeThread);
    // Hooks receive the base type; the cast gives null if the arguments raised were of another
    // kind.
    auto point = std::dynamic_pointer_cast<const HookPointArgsAPI>(seen);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetPointName(), "p10");
    EXPECT_EQ(point->GetOperate(), 2);

    const auto calls = sim::calls();
    ASSERT_EQ(calls.back().op, sim::Op::Fire);
    EXPECT_EQ(calls.back().thread, runtimeThread);
    EXPECT_EQ(calls.back().callbacks, 2u);
}

TEST_F(HooksTest, PauseCallbackOfTheStartHookRunsOnlyWhenThePauseIsRaised) {
    std::atomic<int> hook{0};
    std::atomic<int> pause{0};
    HookDataAPI data;
    data.SetEvent(HOOK_START_RUN);
    data.SetRunType(RUN_TYPE_NORMAL);
    data.SetHook([&](std::shared_ptr<const HookArgsBaseAPI>) { ++hook; });
    data.SetHookPause([&](std::shared_ptr<const HookArgsBaseAPI>) { ++pause; });
    RegisterHooksAPI(data);

    // The pause callback is addressed by the event it was registered with, not by HOOK_PAUSE_RUN,
    // which is why the last call in this test finds none.
    EXPECT_EQ(sim::firePause(HOOK_START_RUN), 1u);
    EXPECT_EQ(hook.load(), 0);
    EXPECT_EQ(pause.load(), 1);
    EXPECT_EQ(sim::fire(HOOK_START_RUN), 1u);
    EXPECT_EQ(hook.load(), 1);
    EXPECT_EQ(pause.load(), 1);
    EXPECT_EQ(sim::firePause(HOOK_PAUSE_RUN), 0u);
}

TEST_F(HooksTest, PauseCanBeRaisedWhileTheStartHookBlocksAnotherThread) {
    std::atomic<bool> released{false};
    HookDataAPI data;
    data.SetEvent(HOOK_START_RUN);
    data.SetHook([&](std::shared_ptr<const HookArgsBaseAPI>) {
        while (!released)
            std::this_thread::yield();
    });
    data.SetHookPause([&](std::shared_ptr<const HookArgsBaseAPI>) { released = true; });
    RegisterHooksAPI(data);

    // The async policy forces a thread of its own; a deferred call would not run during wait_for
    // and the status would not be ready.
    auto start = std::async(std::launch::async, [] { return sim::fire(HOOK_START_RUN); });
    // Works in either order: if the pause comes before the hook is entered, released is already
    // true and the hook returns at once. Were firePause to wait for a running fire, neither could
    // finish.
    EXPECT_EQ(sim::firePause(HOOK_START_RUN), 1u);
    ASSERT_EQ(start.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(start.get(), 1u);
}

TEST_F(HooksTest, RefusedRegistrationAnswersMinusOneAndKeepsNothing) {
    sim::failRegistrations(true);
    std::atomic<int> called{0};
    HookDataAPI data;
    data.SetEvent(HOOK_PP_TO_LINE);
    data.SetHook([&](std::shared_ptr<const HookArgsBaseAPI>) { ++called; });
    EXPECT_EQ(RegisterHooksAPI(data), -1);
    EXPECT_EQ(sim::fire(HOOK_PP_TO_LINE), 0u);
    EXPECT_EQ(called.load(), 0);

    // Clearing also ends the refusal, so the same data is now accepted and gets the first id.
    sim::clear();
    EXPECT_EQ(RegisterHooksAPI(data), 1);
    EXPECT_EQ(sim::fire(HOOK_PP_TO_LINE), 1u);
}

TEST_F(HooksTest, AHookMayRegisterAnotherWhileItRuns) {
    std::atomic<int> inner{0};
    HookDataAPI outer;
    outer.SetEvent(HOOK_PP_TO_FUNC);
    outer.SetHook([&](std::shared_ptr<const HookArgsBaseAPI>) {
        HookDataAPI more;
        more.SetEvent(HOOK_PP_TO_FUNC);
        more.SetHook([&](std::shared_ptr<const HookArgsBaseAPI>) { ++inner; });
        RegisterHooksAPI(more);
    });
    RegisterHooksAPI(outer);
    EXPECT_EQ(sim::fire(HOOK_PP_TO_FUNC), 1u);  // the new hook counts from the next event
    EXPECT_EQ(inner.load(), 0);
    // The outer hook and the one added by the first event make 2. The outer hook registers yet
    // another during this event, which again does not count until the next, so inner ends at 1.
    EXPECT_EQ(sim::fire(HOOK_PP_TO_FUNC), 2u);
    EXPECT_EQ(inner.load(), 1);
}

}  // namespace
