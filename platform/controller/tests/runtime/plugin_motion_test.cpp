/*
 * Checks the simulated motion interface that plugins call: quick moves with their completion
 * callbacks, simple queries, and the call log behind them. An accepted quickMove answers 0 and its
 * callback later runs on a separate motion thread, after a set duration or once held moves are
 * released. Tests script answers through the sim functions, call the interface as a plugin would,
 * then compare the results with sim::calls or sim::count. The scripted state is global, so the
 * fixture clears it before and after each test.
 */
#include "tarnel_api/plugin_motion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace tarnel_api::plugin_motion;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Upper limit for waits on the motion thread, so that a lost completion fails an assertion.
constexpr auto kWait = std::chrono::seconds(5);

class PluginMotionTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::clear(); }
    void TearDown() override { sim::clear(); }
};

// Sets distinct position and ext values so that a test can recognise this move in the log.
MotionDataAPI linearMove() {
    MotionDataAPI m;
    m.moveType = tarnel_api::motion_cmd::MOVE_TYPE_LINEAR;
    m.targetPoint.pose.position = {100.0, 0.0, 300.0};
    m.targetPoint.ext = {1.5, 2.5};
    return m;
}

TEST_F(PluginMotionTest, AcceptedQuickMoveCompletesOnTheMotionThreadAfterItsDuration) {
    sim::setQuickMoveDuration(milliseconds(30));
    std::promise<std::pair<Clock::time_point, std::thread::id>> done;
    // Taken before the call, so the measured time includes the whole duration and cannot come out
    // below 30 ms.
    const auto start = Clock::now();
    EXPECT_EQ(quickMove(linearMove(), 5.0, 20,
                        [&] {
                            done.set_value({Clock::now(), std::this_thread::get_id()});
                        }),
              0);
    auto f = done.get_future();
    ASSERT_EQ(f.wait_for(kWait), std::future_status::ready);
    const auto [when, thread] = f.get();
    EXPECT_GE(when - start, milliseconds(30));
    EXPECT_LT(when - start, milliseconds(30) + kWait);
    EXPECT_NE(thread, std::this_thread::get_id());

    // The callback fulfils the promise before its QuickMoveDone entry is logged, so without this
    // wait the log could still hold one entry instead of two.
    ASSERT_TRUE(sim::waitForCalls(sim::Op::QuickMoveDone, 1, kWait));
    const auto calls = sim::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, sim::Op::QuickMove);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(calls[0].distance, 5.0);
    EXPECT_EQ(calls[0].speed, 20);
    EXPECT_EQ(calls[0].motion.moveType, tarnel_api::motion_cmd::MOVE_TYPE_LINEAR);
    EXPECT_EQ(calls[0].motion.targetPoint.ext, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(calls[1].op, sim::Op::QuickMoveDone);
    EXPECT_EQ(calls[1].thread, thread);
    EXPECT_LE(calls[0].time, calls[1].time);
}

TEST_F(PluginMotionTest, RefusedQuickMoveNeverCompletes) {
    std::atomic<int> refusedDone{0};
    sim::setResult(sim::Op::QuickMove, 55001);
    EXPECT_EQ(quickMove(linearMove(), 5.0, 20, [&] { ++refusedDone; }), 55001);
    // A scripted result stays in force for later calls until it is set again, so 0 is put back
    // before the second move.
    sim::setResult(sim::Op::QuickMove, 0);
    std::promise<void> later;
    EXPECT_EQ(quickMove(linearMove(), 5.0, 20, [&] { later.set_value(); }), 0);
    // Completions run in order: once the later one ran, the refused one would have too.
    ASSERT_EQ(later.get_future().wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(refusedDone.load(), 0);
    // The refused call is logged as well, which makes 2.
    EXPECT_EQ(sim::count(sim::Op::QuickMove), 2u);
}

TEST_F(PluginMotionTest, HeldQuickMoveCompletesOnlyWhenReleased) {
    sim::holdQuickMoves(true);
    std::atomic<int> done{0};
    ASSERT_EQ(quickMove(linearMove(), 5.0, 20, [&] { ++done; }), 0);
    EXPECT_EQ(sim::pendingQuickMoves(), 1u);
    // Expected to time out: 20 ms pass without a completion while the move is held.
    EXPECT_FALSE(sim::waitForCalls(sim::Op::QuickMoveDone, 1, milliseconds(20)));
    EXPECT_EQ(done.load(), 0);

    EXPECT_EQ(sim::releaseQuickMoves(), 1u);
    // Releasing only lets the completion go ahead on the motion thread. Its entry is logged after
    // the callback has run, so done can be read once the entry is there.
    ASSERT_TRUE(sim::waitForCalls(sim::Op::QuickMoveDone, 1, kWait));
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(sim::pendingQuickMoves(), 0u);
}

TEST_F(PluginMotionTest, ClearDropsHeldCompletionsWithoutRunningThem) {
    sim::holdQuickMoves(true);
    // Shared ownership lets the test see the callback being destroyed: the count is back at 1 once
    // the closure's copy is gone, which a plain counter could not show.
    auto flag = std::make_shared<std::atomic<int>>(0);
    ASSERT_EQ(quickMove(linearMove(), 5.0, 20, [flag] { ++*flag; }), 0);
    sim::clear();
    EXPECT_EQ(sim::pendingQuickMoves(), 0u);
    EXPECT_EQ(flag.use_count(), 1);  // the completion is gone
    EXPECT_EQ(*flag, 0);
}

TEST_F(PluginMotionTest, AnswersAreScriptable) {
    EXPECT_EQ(GetToBeRunNum(), 0);
    EXPECT_EQ(GetRobotExternalJointNum(), 0);
    EXPECT_TRUE(IsRobotIdle());
    EXPECT_EQ(UpdateFirstTrajectory(), 0);
    EXPECT_EQ(UpdateJntPausePoint(), 0);

    // Results are scripted per operation and come back unchanged, negative values included.
    sim::setResult(sim::Op::GetToBeRunNum, 3);
    sim::setResult(sim::Op::GetRobotExternalJointNum, 2);
    sim::setResult(sim::Op::UpdateFirstTrajectory, -4);
    sim::setResult(sim::Op::UpdateJntPausePoint, 9);
    sim::setRobotIdle(false);
    sim::setTcpSpeed(42.5);
    tarnel_api::const_data::pose::PointAPI here;
    here.ext = {1.0, 2.0, 3.0};
    sim::setCurPos(here);
    EXPECT_EQ(GetToBeRunNum(), 3);
    EXPECT_EQ(GetRobotExternalJointNum(), 2);
    EXPECT_EQ(UpdateFirstTrajectory(), -4);
    EXPECT_EQ(UpdateJntPausePoint(), 9);
    EXPECT_FALSE(IsRobotIdle());
    EXPECT_DOUBLE_EQ(getTcpSpeedVel(), 42.5);
    EXPECT_EQ(GetCurPos().ext, here.ext);
    // Returns nothing to compare, so the log is the only evidence of the call.
    MotionReset();
    EXPECT_EQ(sim::count(sim::Op::MotionReset), 1u);

    // Clearing brings back the defaults checked at the top of this test, not just an empty log.
    sim::clear();
    EXPECT_EQ(GetToBeRunNum(), 0);
    EXPECT_TRUE(IsRobotIdle());
    EXPECT_TRUE(GetCurPos().ext.empty());
}

TEST_F(PluginMotionTest, DistanceToDestinationIsAnsweredPerQueuedMove) {
    sim::setDistanceToDestination(12, 80.0);
    double distance = -1.0;
    EXPECT_EQ(GetDistanceToDestination(distance, 12), 0);
    EXPECT_DOUBLE_EQ(distance, 80.0);
    // A second value for the same move replaces the first: 80.0 becomes 20.0 for move 12.
    sim::setDistanceToDestination(12, 20.0);
    EXPECT_EQ(GetDistanceToDestination(distance, 12), 0);
    EXPECT_DOUBLE_EQ(distance, 20.0);

    // Put back to a value no scripted answer uses, so that a write by the failing query would
    // show.
    distance = -1.0;
    EXPECT_EQ(GetDistanceToDestination(distance, 13), sim::NO_SUCH_MOVE);
    EXPECT_DOUBLE_EQ(distance, -1.0);  // not written

    const auto calls = sim::calls();
    ASSERT_EQ(calls.size(), 3u);
    // The failed query is the third entry, logged with the move asked for and the error it
    // returned.
    EXPECT_EQ(calls[2].line, 13);
    EXPECT_EQ(calls[2].result, sim::NO_SUCH_MOVE);
}

TEST_F(PluginMotionTest, CallsAreRecordedInOrderWithTheirThread) {
    std::thread other([] { IsRobotIdle(); });
    // Joining before the next call fixes the order of the log across the two threads.
    other.join();
    GetToBeRunNum();
    getTcpSpeedVel();
    const auto calls = sim::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, sim::Op::IsRobotIdle);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(calls[1].op, sim::Op::GetToBeRunNum);
    EXPECT_EQ(calls[2].op, sim::Op::GetTcpSpeedVel);
    EXPECT_EQ(calls[2].thread, std::this_thread::get_id());
    // Equal times are allowed, since two quick calls may read the same clock value.
    EXPECT_LE(calls[0].time, calls[1].time);
    EXPECT_LE(calls[1].time, calls[2].time);
}

}  // namespace
