/*
 * Checks TLTaskAPI and StatesAPI through their sim namespaces, which script the answers and keep a
 * log of the calls. The sim state is shared by the process, so an API object built on the spot
 * answers from the same script as the fixture's, and each test starts from a cleared state. A test
 * scripts an answer, makes the calls and then reads the log back.
 */
#include "tarnel_api/tl_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tarnel_api/states.h"

namespace {

namespace sim = tarnel_api::tl_task::sim;
using tarnel_api::tl_task::TLTaskAPI;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class TLTaskTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::clear(); }
    void TearDown() override { sim::clear(); }
    TLTaskAPI m_task;
};

TEST_F(TLTaskTest, CallsAreRecordedInOrderWithTheirArguments) {
    EXPECT_FALSE(m_task.IsTaskRunning());
    sim::setTaskRunning(true);
    EXPECT_TRUE(m_task.IsTaskRunning());
    EXPECT_EQ(m_task.AlarmTLTask("T_ROB1"), 0);
    EXPECT_EQ(m_task.PauseRunAndWaitIdle(2000), 0);
    EXPECT_EQ(m_task.PauseRun(), 0);
    EXPECT_EQ(m_task.StopRun(), 0);

    const auto calls = sim::calls();
    // ASSERT stops the test here, since the indexing below would run past the end of a shorter
    // log.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].op, sim::Op::IsTaskRunning);
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_EQ(calls[1].result, 1);
    EXPECT_EQ(calls[2].op, sim::Op::AlarmTLTask);
    EXPECT_EQ(calls[2].task, "T_ROB1");
    EXPECT_EQ(calls[3].op, sim::Op::PauseRunAndWaitIdle);
    EXPECT_EQ(calls[3].waitMs, 2000);
    EXPECT_EQ(calls[4].op, sim::Op::PauseRun);
    EXPECT_EQ(calls[5].op, sim::Op::StopRun);
    // Equal times are accepted because two quick calls can fall on the same clock tick.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1].time, calls[i].time);
}

TEST_F(TLTaskTest, FailuresAreInjectedPerOperation) {
    sim::setResult(sim::Op::AlarmTLTask, -3);
    sim::setResult(sim::Op::StopRun, 7);
    EXPECT_EQ(m_task.AlarmTLTask("T_ROB1"), -3);
    EXPECT_EQ(m_task.StopRun(), 7);
    // PauseRun was given no result, so it still answers 0 while the two scripted operations fail.
    EXPECT_EQ(m_task.PauseRun(), 0);
    EXPECT_EQ(sim::calls().front().result, -3);
}

TEST_F(TLTaskTest, PauseAndWaitIdleTakesTheIdleWaitAtMostItsArgument) {
    sim::setIdleWait(milliseconds(30));
    auto start = Clock::now();
    m_task.PauseRunAndWaitIdle(2000);
    EXPECT_GE(Clock::now() - start, milliseconds(30));

    // The idle wait now exceeds the argument, so the call must return after about 10 ms; the 3000
    // ms bound leaves room for a slow machine yet stays below 5000.
    sim::setIdleWait(milliseconds(5000));
    start = Clock::now();
    m_task.PauseRunAndWaitIdle(10);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(10));
    EXPECT_LT(took, milliseconds(3000));
}

TEST_F(TLTaskTest, ListenerAndWaitSeeCallsFromOtherThreads) {
    std::thread::id listenedOn;
    sim::setListener([&](const sim::Call& call) {
        if (call.op == sim::Op::AlarmTLTask)
            listenedOn = std::this_thread::get_id();
    });
    std::thread::id caller;
    std::thread loop([&] {
        caller = std::this_thread::get_id();
        TLTaskAPI().AlarmTLTask("T_ROB1");
    });
    EXPECT_TRUE(sim::waitForCalls(sim::Op::AlarmTLTask, 1, std::chrono::seconds(5)));
    // Joining also makes the writes to caller and listenedOn visible here, so neither needs a
    // lock.
    loop.join();
    EXPECT_EQ(listenedOn, caller);
    EXPECT_EQ(sim::count(sim::Op::AlarmTLTask), 1u);
    // Only one call was made, so waiting for a second one must run into the timeout.
    EXPECT_FALSE(sim::waitForCalls(sim::Op::AlarmTLTask, 2, milliseconds(1)));
}

TEST(StatesTest, RunningStateIsScriptableAndRecorded) {
    using namespace tarnel_api::states;
    namespace sim = tarnel_api::states::sim;
    // This test has no fixture, so it clears the shared state itself, here and again below.
    sim::clear();
    StatesAPI states;
    EXPECT_EQ(states.GetRunningState(), RS_STOPPED);
    sim::setRunningState(RS_STEP);
    EXPECT_EQ(StatesAPI().GetRunningState(), RS_STEP);
    EXPECT_EQ(static_cast<int>(RS_STEP), 3);
    const auto calls = sim::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].answer, RS_STOPPED);
    EXPECT_EQ(calls[1].answer, RS_STEP);
    EXPECT_LE(calls[0].time, calls[1].time);
    sim::clear();
    EXPECT_EQ(StatesAPI().GetRunningState(), RS_STOPPED);
}

}  // namespace
