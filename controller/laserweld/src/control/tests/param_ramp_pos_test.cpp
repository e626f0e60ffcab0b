// The parameter ramp over the path of the next move, against the simulated motion service's
// distance to destination, and the motion callbacks that start and finish it.

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../module/tests/fake_motion_module.h"
#include "module/laser_weld_interface.h"
#include "param_fixture.h"
#include "tarnel_api/plugin_motion.h"

namespace paramtest {
namespace {

namespace motion = tarnel_api::plugin_motion;
using Option = LaserWeldControl::ParamRampOption;

// The remaining distance is set by hand, so a ramp's progress depends on the test and not on
// elapsed time. The base SetUp has to come first, because it fills `control`, which is
// dereferenced right after it.
class RampPosTest : public ParamTest {
  protected:
    void SetUp() override {
        ParamTest::SetUp();
        Access::welding(*control) = true;
        move = fake_motion::record("main.mod", 12, "LsMoveL");
    }

    void prepare(double first, double last, const std::string& tag, Recorder& r, int line = 12) {
        laserweld::LASER_CMD_DATA cmd = move;
        cmd.line = line;
        control->paramRamp_PrepareByPos(
            first, last, cmd, r.callback(),
            Option(Access::rampBatch(*control).load(), r.finisher(), tag, 5));
    }
    // Starts the prepared ramps of the move and sets the distance that their ticks see next.
    void startAt(double start_distance, double next_distance) {
        // The start distance must be in place before the loop runs the start, which takes it as
        // the length of the path. The next distance is set in the same loop step, so no tick can
        // run in between and see the old one.
        motion::sim::setDistanceToDestination(11, start_distance);
        onLoop([&] {
            control->paramRamp_StartByPos(move.cmd_hash);
            motion::sim::setDistanceToDestination(11, next_distance);
        });
    }
    bool waitEnded(const std::string& tag) {
        return waitUntil([&] { return !Access::tagRunning(*control, tag); });
    }

    laserweld::LASER_CMD_DATA move;
    Recorder rec;
};

// With a path of 100, the distances 80, 50 and 0 mean shares of 0.2, 0.5 and 1, hence the values
// 20, 50 and 100. The end then writes the last value once more, which makes four writes.
TEST_F(RampPosTest, TheValueFollowsTheShareOfThePathCovered) {
    prepare(0, 100, "RampPos-Power", rec);
    EXPECT_TRUE(control->paramRamp_HasPreparedByPos(move.cmd_hash));
    startAt(100, 100);
    // The robot has not moved: the value waits.
    ASSERT_TRUE(waitUntil([&] {
        // The text says increased, yet it is logged for an unchanged distance too. Waiting for it
        // proves that a tick has run, so the zero writes checked next are not just a lack of
        // ticks.
        return log.contains("RampPos-Power distance increased, last,last_dis = 100,cur_dis = 100",
                            g3::WARN.value);
    }));
    EXPECT_EQ(rec.size(), 0u);
    // A new distance is set after the write for the one before; set back to back, a tick could
    // miss 80 altogether.
    motion::sim::setDistanceToDestination(11, 80);
    ASSERT_TRUE(rec.waitForSize(1));
    motion::sim::setDistanceToDestination(11, 50);
    ASSERT_TRUE(rec.waitForSize(2));
    motion::sim::setDistanceToDestination(11, 0);
    ASSERT_TRUE(rec.waitForFinish());
    ASSERT_TRUE(waitEnded("RampPos-Power"));

    EXPECT_EQ(rec.values(), (std::vector<double>{20, 50, 100, 100}));
    EXPECT_EQ(rec.finished(), 1);
    EXPECT_FALSE(control->paramRamp_HasPreparedByPos(move.cmd_hash));
    // The move of line 12 is asked for under 11.
    for (const auto& call : motion::sim::calls()) {
        if (call.op == motion::sim::Op::GetDistanceToDestination) {
            EXPECT_EQ(call.line, 11);
        }
    }
}

TEST_F(RampPosTest, EndsOnTheLastValueAtTheDestination) {
    struct Case {
        const char* name;
        double first;
        double last;
        double start;
        double next;
        std::vector<double> values;
        const char* text;
        double then = -1;  // distance set after the first write, when not negative
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A distance of -20 would give a share of 1.2 and the value 120, but the ramp holds it at 100.
    // A path of length 0 has no share to compute, so the end write is the single one. Falling from
    // 100 with 75 of 100 covered gives 25.
    const std::vector<Case> cases = {
        {"passes_the_end", 0, 100, 100, -20, {100, 100}, "T End"},
        {"already_there", 0, 100, 0, 0, {100}, "T End"},
        {"no_change", 40, 40, 100, 50, {40}, "T End last_value === first_value"},
        {"falling", 100, 0, 100, 25, {25, 0, 0}, "T End", 0},
        {"distance_not_a_number", 0, 100, 100, nan, {100}, "T GetDistanceToDestination error"},
    };
    for (const Case& c : cases) {
        Recorder r;
        prepare(c.first, c.last, "T", r);
        startAt(c.start, c.next);
        // Waiting for the first write makes sure that a tick has used 25 before the distance
        // becomes 0.
        if (c.then >= 0) {
            ASSERT_TRUE(r.waitForSize(1)) << c.name;
            motion::sim::setDistanceToDestination(11, c.then);
        }
        ASSERT_TRUE(r.waitForFinish()) << c.name;
        ASSERT_TRUE(waitEnded("T")) << c.name;
        EXPECT_EQ(r.values(), c.values) << c.name;
        EXPECT_TRUE(log.contains(c.text)) << c.name;
        // The end drops the record just after the tag; the next case's record would go with it.
        ASSERT_TRUE(waitUntil([&] { return !control->paramRamp_HasPreparedByPos(move.cmd_hash); }))
            << c.name;
    }
}

// The distance stays at 100, so no tick has anything to write and the single 100 comes from the
// finish. It acts as a cancel with the finish flag set: the ramp jumps to its last value and calls
// its finisher.
TEST_F(RampPosTest, TheMoveFinishingFinishesItsRamps) {
    prepare(0, 100, "RampPos-Frequency", rec);
    startAt(100, 100);
    ASSERT_TRUE(waitUntil([&] { return log.contains("RampPos-Frequency distance increased"); }));
    onLoop([&] { control->paramRamp_FinishByPos(move.cmd_hash); });
    // Checked without a wait: the record has to be gone once the loop step above has returned.
    EXPECT_FALSE(control->paramRamp_HasPreparedByPos(move.cmd_hash));
    ASSERT_TRUE(rec.waitForFinish());
    ASSERT_TRUE(waitEnded("RampPos-Frequency"));
    EXPECT_EQ(rec.values(), std::vector<double>{100});
    EXPECT_TRUE(log.contains("RampPos-Frequency End ,is_cancel:1,is_finish:1"));
}

// The four ramps share one cmd_hash and one start call, but each asks for its own distance, so one
// failed query must not hold back the other three.
TEST_F(RampPosTest, AFailedQueryAtTheStartDropsThatChannelOnly) {
    Recorder power, frequency, duty, wire;
    prepare(0, 100, "RampPos-Power", power);
    prepare(0, 100, "RampPos-Frequency", frequency);
    prepare(0, 100, "RampPos-DutyCycle", duty, 21);  // no move at line 20
    prepare(0, 100, "RampPos-WireFeedSpeed", wire);
    startAt(100, 100);
    EXPECT_TRUE(log.contains(
        "RampPos-DutyCycle GetDistanceToDestination(20) error ,ret:-1,cmd_hash:" + move.cmd_hash,
        g3::ERROR.value));
    // Four were prepared and the failed one has lost its record. The others can't have ended yet,
    // because the distance still equals the start distance.
    EXPECT_EQ(Access::preparedCount(*control), 3u);
    EXPECT_TRUE(Access::tagRunning(*control, "RampPos-Power"));
    EXPECT_TRUE(Access::tagRunning(*control, "RampPos-Frequency"));
    EXPECT_FALSE(Access::tagRunning(*control, "RampPos-DutyCycle"));
    EXPECT_TRUE(Access::tagRunning(*control, "RampPos-WireFeedSpeed"));

    motion::sim::setDistanceToDestination(11, 0);
    ASSERT_TRUE(power.waitForFinish() && frequency.waitForFinish() && wire.waitForFinish());
    // The dropped channel doesn't get its last value either, unlike a ramp whose distance stops
    // being a number after the start.
    EXPECT_EQ(duty.size(), 0u);
}

// The key is file, line and command joined by underscores. Removal needs the tag and the key to
// match, so a tag in the wrong case leaves the record in place.
TEST_F(RampPosTest, KeysMatchIgnoringCaseTagsExactly) {
    prepare(0, 100, "RampPos-Power", rec);
    EXPECT_TRUE(control->paramRamp_HasPreparedByPos(ToUpperCopy(move.cmd_hash)));
    EXPECT_TRUE(control->paramRamp_HasPreparedByPos("main.mod_12_lsmovel"));
    EXPECT_FALSE(control->paramRamp_HasPreparedByPos("MAIN.MOD_13_LSMOVEL"));
    control->paramRamp_RemovePreparedByPos("rampPos-power", move.cmd_hash);
    EXPECT_EQ(Access::preparedCount(*control), 1u);
    control->paramRamp_RemovePreparedByPos("RampPos-Power", "main.mod_12_lsmovel");
    EXPECT_EQ(Access::preparedCount(*control), 0u);

    // Two tags under one key are two records, and clearing takes both. Reset has to clear as well,
    // or a ramp prepared before it could start with a later move of the same key.
    prepare(0, 100, "A", rec);
    prepare(0, 100, "B", rec);
    control->paramRamp_ClearPreparedByPos();
    EXPECT_EQ(Access::preparedCount(*control), 0u);
    prepare(0, 100, "A", rec);
    control->Reset();
    EXPECT_EQ(Access::preparedCount(*control), 0u);
}

// Refusal happens at preparation, so no record is left for a later move start to pick up.
TEST_F(RampPosTest, RefusesAnEmptyCallbackAndValuesThatAreNotNumbers) {
    control->paramRamp_PrepareByPos(0, 100, move, {}, Option(0, {}, "Empty", 5));
    EXPECT_TRUE(log.contains("EmptyEnd , set_param_cb is empty", g3::ERROR.value));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    control->paramRamp_PrepareByPos(nan, 100, move, rec.callback(), Option(0, {}, "Bad", 5));
    EXPECT_EQ(Access::preparedCount(*control), 0u);
}

// ---- motion callbacks ----

std::shared_ptr<laserweld::QuickMoveData> weldMove(const laserweld::LASER_CMD_DATA& cmd) {
    auto data = std::make_shared<laserweld::QuickMoveData>();
    data->moveType = tarnel_api::motion_cmd::MOVE_TYPE_LINEAR;
    data->targetPoint.pose.position[0] = 250.0;
    data->CmdInfo = {cmd.cmd_hash, "laseron", "LsMoveL", cmd.cmd_file, cmd.line};
    return data;
}

// The callback finds the ramps by cmdHash and the start asks for the distance itself, so the
// distance must be set before the call.
TEST_F(RampPosTest, MoveStartKeepsTheRestartRecordAndStartsThePreparedRamps) {
    prepare(0, 100, "RampPos-Power", rec);
    motion::sim::setDistanceToDestination(11, 100);
    control->motionCb_OnMoveStart(weldMove(move));
    drainLoop();

    const laserweld::QuickMoveData kept = Access::restartData(*control);
    EXPECT_EQ(kept.CmdInfo.cmdHash, move.cmd_hash);
    EXPECT_EQ(kept.CmdInfo.cmdfile, "main.mod");
    EXPECT_EQ(kept.CmdInfo.cmdline, 12);
    EXPECT_EQ(kept.CmdInfo.cmdName, "LsMoveL");
    EXPECT_EQ(kept.targetPoint.pose.position[0], 250.0);
    EXPECT_TRUE(log.contains("[LASERWELD::operator():", g3::INFO.value));
    EXPECT_TRUE(
        log.contains("motionCb_OnMoveStart Inter m_RestartData.CmdInfo.cmdfile = main.mod"));
    EXPECT_TRUE(log.contains("motionCb_OnMoveStart Inter m_RestartData.CmdInfo.cmdline = 12"));
    EXPECT_TRUE(Access::tagRunning(*control, "RampPos-Power"));

    auto finished = std::make_shared<laserweld::MoveCmdData>(weldMove(move)->CmdInfo);
    control->motionCb_OnMoveFinish(finished);
    ASSERT_TRUE(rec.waitForFinish());
    // The distance is still 100, so this value can't come from progress along the path.
    EXPECT_EQ(rec.values().back(), 100.0);
    EXPECT_FALSE(control->paramRamp_HasPreparedByPos(move.cmd_hash));
}

// The first tick ends the ramp without writing even the last value, while the restart record is
// kept as in a real weld.
TEST_F(RampPosTest, InVirtualWeldingTheRampsStartAndEndAtTheirFirstTick) {
    setVirtualWelding(true);
    prepare(0, 100, "RampPos-Power", rec);
    motion::sim::setDistanceToDestination(11, 100);
    control->motionCb_OnMoveStart(weldMove(move));
    ASSERT_TRUE(waitUntil([&] { return log.contains("RampPos-Power End ,IsVirtuaWelding: 1"); }));
    ASSERT_TRUE(waitEnded("RampPos-Power"));
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_EQ(Access::restartData(*control).CmdInfo.cmdHash, move.cmd_hash);
}

TEST_F(RampPosTest, MovesWithoutPreparedRampsChangeNothing) {
    control->motionCb_OnMoveStart(weldMove(move));
    control->motionCb_OnMoveFinish(
        std::make_shared<laserweld::MoveCmdData>(weldMove(move)->CmdInfo));
    // Null data is ignored. Passing it after a valid move lets the cmdline check below show that
    // the restart record wasn't overwritten.
    control->motionCb_OnMoveStart(nullptr);
    control->motionCb_OnMoveFinish(nullptr);
    drainLoop();
    EXPECT_EQ(motion::sim::count(motion::sim::Op::GetDistanceToDestination), 0u);
    EXPECT_EQ(Access::restartData(*control).CmdInfo.cmdline, 12);
}

}  // namespace
}  // namespace paramtest
