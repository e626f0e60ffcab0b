// The restart and resume sequences: the hand-shake that holds the restart hook, the blocking
// pre-sequence, the laser restart, the spot-weld resume and the fitting of the quick move's
// external axes.

#include <future>

#include "flow_fixture.h"

using namespace flowtest;
using namespace std::chrono_literals;
namespace motion = tarnel_api::plugin_motion;

using RestartFlowTest = FlowTest;

// The block runs the given start and then waits for the release. Here the release comes from
// inside the start, before any waiting begins, and must not be lost.
TEST_F(RestartFlowTest, BlockReturnsAtOnceWhenTheStartReleasesIt) {
    const Clock::time_point start = Clock::now();
    control->restartHook_BlockUntilSingleParamChain([this] {
        // The mode is 1 while the hook is held and 0 again after it; the notification depends on
        // it.
        EXPECT_EQ(Access::restartMode(*control), 1);
        control->restartHook_NotifyDone();
    });
    // The upper bound tells a return on the release from one that sits out a waiting time.
    EXPECT_LT(msBetween(start, Clock::now()), 90.0);
    EXPECT_EQ(Access::restartMode(*control), 0);
    EXPECT_TRUE(log.contains("restartHook_NotifyDone: release B_START_RUN block kind=1"));
    EXPECT_TRUE(log.contains("restartHook_BlockUntilSingleParamChain done"));
}

TEST_F(RestartFlowTest, NotifyOutsideARestartChangesNothing) {
    // Set to false so that a wrongly accepted notification would be seen. No block is active, so
    // the flag must stay as it is.
    Access::restartDone(*control) = false;
    control->restartHook_NotifyDone();
    EXPECT_FALSE(Access::restartDone(*control));
    EXPECT_FALSE(log.contains("restartHook_NotifyDone"));
}

TEST_F(RestartFlowTest, LaserRestartRefusalsReleaseTheHook) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* warning;
    };
    // Each row spoils one condition on top of the good state that the loop sets up first.
    const Case cases[] = {
        {"Error step", [this] { Access::setStep(*control, LASER_ERROR); }, "hasbeen in 0"},
        {"Spot weld", [this] { Access::resumePending(*control) = true; },
         "laserOn_ReStart skip: inplace laser active or resume pending"},
        {"No recipe", [this] { control->setLaserDataID("LsData9"); }, "checkLaserDataID error"},
        {"Not welding", [this] { Access::welding(*control) = false; },
         "laserOn_ReStart Exit , weldState_IsWelding is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what the row before changed; otherwise its refusal would hide the one under
        // test.
        Access::setStep(*control, LASER_OVER);
        Access::resumePending(*control) = false;
        Access::welding(*control) = true;
        control->setLaserDataID("LsData1");
        c.arrange();
        // A refused restart starts no ramps that could release the hook later, so the refusal has
        // to do it.
        control->restartHook_BlockUntilSingleParamChain([this] { control->laserOn_ReStart(); });
        EXPECT_TRUE(log.contains(c.warning, g3::WARN.value));
    }
    // Work still queued by a restart must have run before the absence of writes means anything.
    drainLoop();
    EXPECT_TRUE(writes().empty());
}

TEST_F(RestartFlowTest, LaserRestartRedoesTheLaserOnAndReleasesTheHookWhenItIsUp) {
    struct Case {
        bool wokenBefore;
        const char* line;
    };
    // The log is kept over both passes, so the expected number of monitor lines grows from 1 to 2.
    size_t monitors = 0;
    for (const Case& c : {Case{false, "wake_motion=1"}, Case{true, "wake_motion=0"}}) {
        SCOPED_TRACE(c.line);
        board::clearLog();
        task::clear();
        Access::welding(*control) = true;
        // Decides who wakes the motion task: not yet woken gives one wake call from the restart,
        // already woken gives none.
        Access::taskWoken(*control) = c.wokenBefore;
        // Starts out closed, as after a stop; the restart has to open the wire again or its speed
        // ramp would end at once.
        Access::wireClosed(*control) = true;
        Access::setStep(*control, LASER_OVER);
        control->restartHook_BlockUntilSingleParamChain([this] { control->laserOn_ReStart(); });
        // Released once the laser-on part is done: the ramps have started.
        EXPECT_TRUE(firstWrite("DO_EN", 1.0).has_value());
        // 600 lies below the weld power of 1200: the hook is let go while the ramp still runs, and
        // the welding step is waited for afterwards.
        EXPECT_TRUE(firstWrite("AO_P", 600.0).has_value());
        EXPECT_TRUE(log.contains(std::string("laserOn_ReStart over (chain queued, ") + c.line));
        EXPECT_EQ(task::count(task::Op::AlarmTLTask), c.wokenBefore ? 0u : 1u);
        EXPECT_FALSE(Access::wireClosed(*control));
        EXPECT_TRUE(waitForStep(LASER_WELDING));
        // Each restarted weld is watched by a monitor of its own.
        EXPECT_TRUE(
            waitUntil([&] { return log.count("Phase2/START check_out_ms") == monitors + 1; }));
        ++monitors;
    }
}

TEST_F(RestartFlowTest, PreSequenceWhileSteppedOrVirtualReturnsAtOnce) {
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0) {
            tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STEP);
        } else {
            // Back to normal running, so that the second pass depends on the virtual-welding flag
            // alone.
            tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_RUNNING);
            kemra::dataObject<bool>(laserweld::VIRTUAL_WELDING_STATUS)->set(true);
        }
        // Having nothing to do counts as success, so the caller goes on with its move.
        EXPECT_TRUE(control->laserOn_ExecutePreSequence("LsData1"));
    }
    drainLoop();
    EXPECT_TRUE(writes().empty());
}

// The call itself waits for the gas, so the time is measured around it. The laser enable must
// still be off afterwards, as this part prepares the gas alone.
TEST_F(RestartFlowTest, PreSequenceBlocksForThePreGasTime) {
    Access::welding(*control) = true;
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(control->laserOn_ExecutePreSequence("LsData1"));
    EXPECT_GE(msBetween(start, Clock::now()), 30.0);
    EXPECT_EQ(lastValue("DO_GAS"), 1.0);
    EXPECT_FALSE(firstWrite("DO_EN", 1.0).has_value());
    EXPECT_TRUE(log.contains("laserOn_FinishPreSequence success"));
}

// The weld state is judged after the gas time, not before: the gas opens, the wait passes, and
// then the abort closes it again.
TEST_F(RestartFlowTest, PreSequenceOutsideAWeldOpensTheGasThenAborts) {
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(control->laserOn_ExecutePreSequence("LsData1"));
    EXPECT_GE(msBetween(start, Clock::now()), 30.0);
    EXPECT_TRUE(firstWrite("DO_GAS", 1.0).has_value());
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
    EXPECT_TRUE(log.contains("laserOn_FinishPreSequence failed"));
}

TEST_F(RestartFlowTest, SpotWeldResumeRefusalsReleaseTheHook) {
    // No block runs in this test, so it sets the mode and the open flag by hand, as a waiting hook
    // would have them.
    Access::restartMode(*control) = 2;
    Access::restartDone(*control) = false;
    control->setLaserDataID("LsData9");
    control->laserOn_ExecuteInPlaceRestartSequence("LsData9", 100);
    EXPECT_TRUE(Access::restartDone(*control));
    EXPECT_TRUE(log.contains("laserOn_ExecuteInPlaceRestartSequence: laser_dataID invalid"));

    control->setLaserDataID("LsData1");
    kemra::dataObject<bool>(laserweld::VIRTUAL_WELDING_STATUS)->set(true);
    Access::restartDone(*control) = false;
    // A virtual weld has nothing to resume: the pending mark is cleared, the hook released and the
    // motion task woken. The count of 1 also shows that the invalid recipe before it woke nothing.
    Access::resumePending(*control) = true;
    control->laserOn_ExecuteInPlaceRestartSequence("LsData1", 100);
    EXPECT_TRUE(Access::restartDone(*control));
    EXPECT_FALSE(Access::resumePending(*control));
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    Access::restartMode(*control) = 0;
    drainLoop();
    EXPECT_TRUE(writes().empty());

    control->setLaserDataID("");
    // This entry gets just the time, so the recipe is the one set on the control.
    control->laserOn_RestartInPlaceAfterPause(100);
    EXPECT_TRUE(log.contains("laserOn_RestartInPlaceAfterPause: laser_dataID invalid"));
}

TEST_F(RestartFlowTest, SpotWeldResumeStartsOverAndEndsTheHookWithTheChain) {
    Access::restartMode(*control) = 2;
    Access::restartDone(*control) = false;
    Access::resumePending(*control) = true;
    // The callback belongs to the interrupted spot weld. Starting over must drop it; if it ran,
    // the old weld would be reported as done.
    Access::setDoneCb(*control, [](bool) { ADD_FAILURE() << "a dropped callback ran"; });
    control->laserOn_ExecuteInPlaceRestartSequence("LsData1", 40);
    EXPECT_EQ(Access::inPlaceWaitMs(*control), 40);
    EXPECT_TRUE(Access::inPlaceActive(*control));
    EXPECT_FALSE(Access::resumePending(*control));
    // Unlike the laser restart, the hook is held until the whole spot weld is over, which is why
    // the gas is already off below.
    ASSERT_TRUE(waitUntil([&] { return Access::restartDone(*control).load(); }));
    EXPECT_TRUE(firstWrite("DO_EN", 1.0).has_value());
    EXPECT_EQ(lastValue("DO_GAS"), 0.0);
    EXPECT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));
    Access::restartMode(*control) = 0;
}

// ---- external axes of the quick move ----

namespace {

// Sets the external axes alone; the rest of the point keeps its defaults.
tarnel_api::const_data::pose::PointAPI point(std::vector<double> ext) {
    tarnel_api::const_data::pose::PointAPI p;
    p.ext = std::move(ext);
    return p;
}

}  // namespace

TEST_F(RestartFlowTest, QuickMovePointsAreFittedToTheExternalAxes) {
    struct Case {
        const char* name;
        int axes;
        // The axis values before the call: the robot's present position, then the three points of
        // the record.
        std::vector<double> present, start, target, aux;
        tarnel_api::motion_cmd::MoveTypeAPI type;
        std::vector<double> wantStart, wantTarget, wantAux;
        const char* line;
    };
    // With two axes, {1, 2, 3} is cut to {1, 2}, and an empty target is filled from the present
    // {7, 8, 9} as {7, 8}. With no present position the gaps become 0, so {1} turns into {1, 0}.
    // With no axes the points stay untouched.
    const Case cases[] = {
        {"PadFromThePresentPosition",
         2,
         {7, 8, 9},
         {1, 2},
         {},
         {},
         tarnel_api::motion_cmd::MOVE_TYPE_LINEAR,
         {1, 2},
         {7, 8},
         {},
         "quickMove extjoint pad tag=Point from=0 to=2 have_fill=1"},
        {"Truncate",
         2,
         {7, 8},
         {1, 2, 3},
         {4, 5},
         {},
         tarnel_api::motion_cmd::MOVE_TYPE_LINEAR,
         {1, 2},
         {4, 5},
         {},
         "quickMove extjoint truncate tag=StartPoint from=3 to=2"},
        {"NothingToFillFrom",
         2,
         {},
         {1},
         {},
         {},
         tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR,
         {1, 0},
         {0, 0},
         {0, 0},
         "quickMove extjoint pad tag=AuxPoint from=0 to=2 have_fill=0"},
        {"NoAxes",
         0,
         {7},
         {1, 2, 3},
         {},
         {},
         tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR,
         {1, 2, 3},
         {},
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of axes and the present position are what the fitting asks the motion service
        // for, so both are set before the call.
        motion::sim::setResult(motion::sim::Op::GetRobotExternalJointNum, c.axes);
        motion::sim::setCurPos(point(c.present));
        laserweld::QuickMoveData record;
        record.startPoint = point(c.start);
        record.targetPoint = point(c.target);
        record.auxPoint = point(c.aux);
        record.moveType = c.type;
        EXPECT_TRUE(control->restartHook_PrepareQuickMovePoints(record));
        EXPECT_EQ(record.startPoint.ext, c.wantStart);
        EXPECT_EQ(record.targetPoint.ext, c.wantTarget);
        // The auxiliary point is filled for the circular move, {} becoming {0, 0}, and left empty
        // for the linear one.
        EXPECT_EQ(record.auxPoint.ext, c.wantAux);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
    EXPECT_FALSE(log.contains("tag=AuxPoint from=0 to=2 have_fill=1"));  // linear: aux untouched
}
