#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "fake_instructions.h"
#include "g3log/capture.h"
#include "runner/motion_simulator.h"
#include "tarnel_api/plugin_motion.h"

namespace {

using namespace std::chrono_literals;
using namespace tarnel_api::motion_cmd;
using Clock = std::chrono::steady_clock;
namespace pm = tarnel_api::plugin_motion;

tarnel_api::const_data::pose::PointAPI at(double x, double y, double z) {
    tarnel_api::const_data::pose::PointAPI point;
    point.pose.position = {x, y, z};
    point.pose.orientation = {1.0, 0.0, 0.0, 0.0};
    return point;
}

class Motion : public ::testing::Test {
  protected:
    // Distances and positions an earlier test's moves published stay in the process.
    void SetUp() override { pm::sim::clear(); }

    MotionCmdArgsAPI move(double x, double speed, int line, MoveTypeAPI type = MOVE_TYPE_LINEAR) {
        MotionCmdArgsAPI args;
        args.SetTargetPoint(at(x, 0.0, 500.0));
        args.SetMoveType(type);
        args.SetTool(sim::tool0());
        args.SetWobj(sim::wobj0());
        tarnel_api::const_data::pose::SpeedAPI v;
        v.tcp = speed;
        args.SetSpeed(v, FORCE_SPEED_ON);
        args.SetUpdatePointer("task1", "prog.mod", line);
        const std::string n = std::to_string(line);
        args.SetCallback(CALLBACK_MOVE_START, [this, n] { note("start " + n); });
        args.SetCallback(CALLBACK_MOVE_FINISH, [this, n] { note("finish " + n); });
        args.SetCallback(CALLBACK_MOVE_FAILED, [this, n] { note("failed " + n); });
        return args;
    }
    void note(const std::string& what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notes.push_back({what, Clock::now()});
    }
    std::vector<std::string> notes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& n : m_notes)
            out.push_back(n.first);
        return out;
    }
    Clock::time_point when(const std::string& what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& n : m_notes) {
            if (n.first == what)
                return n.second;
        }
        return Clock::time_point::max();
    }
    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    runner::MotionSimulator m_motion{
        runner::MotionOptions{20000.0, 2ms, {{0.0, 0.0, 500.0}, {1.0, 0.0, 0.0, 0.0}}}};
    std::mutex m_mutex;
    std::vector<std::pair<std::string, Clock::time_point>> m_notes;
};

TEST_F(Motion, LinesRunAtTheCommandedSpeed) {
    const auto sent = Clock::now();
    ASSERT_EQ(m_motion.send(move(100.0, 1.0, 7), false), 0);  // 100 mm at 1000 mm/s
    double fastest = 0.0;
    double lastDistance = 1e9;
    bool decreasing = true;
    // The distance query numbers lines from 0: the move of line 7 answers to 6.
    ASSERT_TRUE(fake::eventually([&] {
        double distance = 0.0;
        if (pm::GetDistanceToDestination(distance, 6) == 0) {
            decreasing = decreasing && distance <= lastDistance + 1e-9;
            lastDistance = distance;
        }
        fastest = std::max(fastest, pm::getTcpSpeedVel());
        return m_motion.idle();
    }));
    EXPECT_GE(seconds(when("finish 7") - sent), 0.1);
    EXPECT_LT(seconds(when("finish 7") - sent), 5.0);
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 7", "finish 7"}));
    EXPECT_GT(fastest, 0.0);
    EXPECT_LE(fastest, 1000.0 + 1e-9);
    EXPECT_TRUE(decreasing);
    double distance = -1.0;
    EXPECT_EQ(pm::GetDistanceToDestination(distance, 6), 0);
    EXPECT_EQ(distance, 0.0);
    EXPECT_TRUE(pm::IsRobotIdle());
    EXPECT_EQ(pm::getTcpSpeedVel(), 0.0);
    EXPECT_NEAR(pm::GetCurPos().pose.position[0], 100.0, 1e-6);
    tarnel_api::const_data::pose::PointAPI previous;
    ASSERT_TRUE(m_motion.previousTarget(previous));
    EXPECT_EQ(previous.pose.position[0], 100.0);
}

TEST_F(Motion, ArcsFollowTheirCircle) {
    MotionCmdArgsAPI arc = move(100.0, 1.0, 3, MOVE_TYPE_CIRCULAR);
    arc.SetAuxPoint(at(50.0, 50.0, 500.0));
    const auto sent = Clock::now();
    ASSERT_EQ(m_motion.send(arc, false), 0);
    double worst = 0.0;
    ASSERT_TRUE(fake::eventually([&] {
        const auto p = m_motion.position().position;
        worst = std::max(worst, std::fabs(std::hypot(p[0] - 50.0, p[1]) - 50.0));
        return m_motion.idle();
    }));
    EXPECT_GE(seconds(when("finish 3") - sent), M_PI * 50.0 / 1000.0);
    EXPECT_LT(worst, 1e-6);
    EXPECT_NEAR(m_motion.position().position[0], 100.0, 1e-6);
    EXPECT_NEAR(m_motion.position().position[1], 0.0, 1e-6);
}

TEST_F(Motion, TriggersFireTheirTimeBeforeTheTarget) {
    MotionCmdArgsAPI args = move(200.0, 1.0, 4);  // about 0.21 s
    args.SetTriggers({{1, false, 0.05, [this] { note("trigger 0.05"); }},
                      {1, false, 0.0, [this] { note("trigger 0"); }},
                      {1, false, 5.0, [this] { note("trigger 5"); }}});
    ASSERT_EQ(m_motion.send(args, false), 0);
    ASSERT_TRUE(m_motion.waitIdle(10s));
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 4", "trigger 5", "trigger 0.05",
                                                 "trigger 0", "finish 4"}));
    const double ahead = seconds(when("finish 4") - when("trigger 0.05"));
    EXPECT_GE(ahead, 0.04);
    EXPECT_LT(ahead, 1.0);
}

TEST_F(Motion, StopAbandonsEveryCommandInOrder) {
    ASSERT_EQ(m_motion.send(move(1000.0, 0.1, 1), false), 0);
    ASSERT_EQ(m_motion.send(move(0.0, 0.1, 2), false), 0);
    ASSERT_TRUE(fake::eventually([&] { return !notes().empty(); }));
    m_motion.stop();
    ASSERT_TRUE(m_motion.waitIdle(10s));
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 1", "failed 1", "failed 2"}));
    EXPECT_TRUE(m_motion.atRest());
}

TEST_F(Motion, PauseStopsOnThePathAndResumeFinishes) {
    ASSERT_EQ(m_motion.send(move(300.0, 0.5, 5), false), 0);
    ASSERT_TRUE(fake::eventually([&] { return m_motion.tcpSpeed() > 0.0; }));
    m_motion.pause();
    ASSERT_TRUE(fake::eventually([&] { return m_motion.atRest() && pm::IsRobotIdle(); }));
    const double x = m_motion.position().position[0];
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 300.0);
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 5"}));
    m_motion.resume();
    ASSERT_TRUE(m_motion.waitIdle(10s));
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 5", "finish 5"}));
}

TEST_F(Motion, RefusesMovesItCannotRun) {
    // Speeds in m/s: 0, 1e-9 mm/s and 0.9 mm/s are below the least of 1 mm/s.
    for (double speed : {0.0, 1e-12, 0.0009, -0.5}) {
        EXPECT_EQ(m_motion.send(move(100.0, speed, 1), false),
                  runner::MotionSimulator::kRefusedSpeed)
            << speed;
    }
    MotionCmdArgsAPI straight = move(100.0, 1.0, 2, MOVE_TYPE_CIRCULAR);
    straight.SetAuxPoint(at(50.0, 0.0, 500.0));
    EXPECT_EQ(m_motion.send(straight, false), runner::MotionSimulator::kRefusedGeometry);
    // Points out of reach would make moves that never end.
    EXPECT_EQ(m_motion.send(move(1e300, 1.0, 2), false), runner::MotionSimulator::kRefusedGeometry);
    MotionCmdArgsAPI farVia = move(100.0, 1.0, 2, MOVE_TYPE_CIRCULAR);
    farVia.SetAuxPoint(at(50.0, 1e6, 500.0));
    EXPECT_EQ(m_motion.send(farVia, false), runner::MotionSimulator::kRefusedGeometry);
    EXPECT_EQ(m_motion.send(move(100.0, 1.0, 3), true), runner::MotionSimulator::kRefusedNoHistory);
    tarnel_api::const_data::pose::PointAPI previous;
    EXPECT_FALSE(m_motion.previousTarget(previous));
    // The simulator publishes its start state once on its own thread; nothing else runs.
    EXPECT_TRUE(m_motion.waitIdle(std::chrono::seconds(5)));
    EXPECT_TRUE(m_motion.events().empty());
}

// Paced by the control core: the robot takes no step after a published one while the control
// core still owes work due by then, and the time it stood is not made up.
TEST_F(Motion, AControlCoreBehindHoldsTheRobotAndTheTimeHeldIsNotMadeUp) {
    const Clock::rep nothingOwed = Clock::time_point::max().time_since_epoch().count();
    std::atomic<Clock::rep> owedSince{nothingOwed};
    std::atomic<int> asked{0};
    runner::MotionOptions options{20000.0, 2ms, {{0.0, 0.0, 500.0}, {1.0, 0.0, 0.0, 0.0}}};
    options.controlDue = [&] {
        ++asked;
        return Clock::time_point(Clock::duration(owedSince.load()));
    };
    runner::MotionSimulator motion(options);
    const auto sent = Clock::now();
    ASSERT_EQ(motion.send(move(100.0, 0.1, 8), false), 0);  // 100 mm at 100 mm/s
    ASSERT_TRUE(fake::eventually([&] { return motion.position().position[0] > 10.0; }));
    owedSince = Clock::now().time_since_epoch().count();
    // One more step at most, then the robot stands for as long as the control core is behind.
    const int owing = asked;
    ASSERT_TRUE(fake::eventually([&] { return asked >= owing + 2; }));
    const auto heldFrom = Clock::now();
    const double x = motion.position().position[0];
    const int held = asked;
    ASSERT_TRUE(fake::eventually([&] { return asked >= held + 50; }));
    EXPECT_EQ(motion.position().position[0], x);
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 8"}));
    const auto heldUntil = Clock::now();
    owedSince = nothingOwed;
    ASSERT_TRUE(motion.waitIdle(10s));
    EXPECT_NEAR(motion.position().position[0], 100.0, 1e-6);
    EXPECT_GE(seconds(when("finish 8") - sent), 1.0 + seconds(heldUntil - heldFrom));
}

TEST_F(Motion, AControlCoreStuckLongerThanTheWaitNoLongerHoldsTheRobot) {
    runner::MotionOptions options{20000.0, 2ms, {{0.0, 0.0, 500.0}, {1.0, 0.0, 0.0, 0.0}}};
    options.controlWait = 100ms;
    options.controlDue = [] { return Clock::time_point::min(); };  // owes, and never catches up
    runner::MotionSimulator motion(options);
    g3::CapturedLog log;
    const auto sent = Clock::now();
    ASSERT_EQ(motion.send(move(10.0, 0.1, 9), false), 0);  // 10 mm at 100 mm/s
    ASSERT_TRUE(motion.waitIdle(10s));
    EXPECT_EQ(notes(), (std::vector<std::string>{"start 9", "finish 9"}));
    EXPECT_NEAR(motion.position().position[0], 10.0, 1e-6);
    EXPECT_GE(seconds(when("start 9") - sent), 0.1) << "held for the wait first";
    EXPECT_TRUE(log.contains("the control core has been behind", g3::WARN.value));
}

// A motion thread kept from running goes on from where it stood: one step covers at most
// maxStep, however long the thread was away.
TEST_F(Motion, AMotionThreadKeptFromRunningDoesNotLeapAhead) {
    std::atomic<double> before{-1.0};
    std::atomic<double> after{-1.0};
    std::atomic<int> stalls{0};
    runner::MotionOptions options{20000.0, 2ms, {{0.0, 0.0, 500.0}, {1.0, 0.0, 0.0, 0.0}}};
    // Asked on the motion thread before each step: the published position is the last step's.
    options.controlDue = [&] {
        const double x = pm::GetCurPos().pose.position[0];
        if (stalls == 1 && after < 0.0) {
            after = x;
        } else if (stalls == 0 && x > 10.0) {
            before = x;
            ++stalls;
            std::this_thread::sleep_for(300ms);  // the thread is away for 300 ms
        }
        return Clock::time_point::max();
    };
    runner::MotionSimulator motion(options);
    ASSERT_EQ(motion.send(move(100.0, 0.1, 10), false), 0);  // 100 mm at 100 mm/s
    ASSERT_TRUE(motion.waitIdle(10s));
    ASSERT_GT(before, 0.0);
    // The step after the stall may not have moved yet; it must not have leapt.
    ASSERT_GE(after, before);
    // 8 ms at 100 mm/s, where the 300 ms away would have been 30 mm.
    EXPECT_LE(after - before, 0.8 + 1e-9);
}

}  // namespace
