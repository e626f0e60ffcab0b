// The timed wire commands behind LsWireFwd and LsWireBwd.

#include <ostream>
#include <string>

#include "log_trigger.h"
#include "wire_fixture.h"

namespace wiretest {
namespace {

// Runs the same checks on the forward and the backward wire command, with the direction as the
// test parameter. A case prepares settings, IO or a board fault, issues the command, then compares
// what the board, the task layer, the log and the user reports recorded. An accepted command
// switches speed and direction on, and a timed step on the loop later switches them off and wakes
// the task. Cases that run to that step therefore wait for the wake or the pause before they read
// the writes. A fault meant for the stop has to arrive between the switch-on and that step.
struct Direction {
    const char* name;
    bool forward;
    const char* output;  // the board signal the command switches
    int id;              // the report when switching it fails
    const char* key;
};

void PrintTo(const Direction& row, std::ostream* out) {
    *out << row.name;
}

// The id and key stand for a direction output that fails to switch. A missing feeder reports
// 1002301 for both directions, and a negative speed 1002303.
const Direction kForward{"Forward", true, "DO_FEED", 1002301, "1002301.Enable"};
const Direction kBackward{"Backward", false, "DO_RETRACT", 1002304, "1002304.Enable"};

class TimedWireTest : public WireTest, public ::testing::WithParamInterface<Direction> {
  protected:
    // Passes on the answer of the control call: the cases expect 1 for a started command and 0 for
    // one that was refused or could not switch on.
    int command(int speed, int time_ms) {
        return GetParam().forward ? control->wireFeed_Forward(speed, time_ms)
                                  : control->wireFeed_Backward(speed, time_ms);
    }
    const char* other() const { return GetParam().forward ? "DO_RETRACT" : "DO_FEED"; }
};

TEST_P(TimedWireTest, RunsAtTheCappedSpeedForItsTimeThenWakesTheTask) {
    // The cap of 30 lies below the 50 asked for, so an AO_W write of 30 proves the cap, while the
    // log line still carries the requested 50.
    settings([](laserweld::LaserWeldSettingConfig& s) { s.max_feed_speed = 30; });
    const char* output = GetParam().output;
    EXPECT_EQ(command(50, 100), 1);
    EXPECT_TRUE(log.contains("iTime = 100, Speed= 50"));
    // The wake comes after both switch-off writes, so waiting for it first makes the list taken
    // below complete.
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, Ms(5000)));

    const std::vector<Out> list = writes();
    const int speedOn = indexOf(list, "AO_W", 30.0);
    const int on = indexOf(list, output, 1.0);
    // Searching from the switch-on keeps an earlier 0 from passing for the stop; the speed's 0 is
    // searched from this stop in turn.
    const int off = indexOf(list, output, 0.0, on);
    const int speedOff = indexOf(list, "AO_W", 0.0, off);
    ASSERT_GE(speedOn, 0);
    ASSERT_GT(on, speedOn);
    ASSERT_GT(off, on);
    ASSERT_GT(speedOff, off);
    EXPECT_GE(msBetween(list[static_cast<size_t>(on)].time, list[static_cast<size_t>(off)].time),
              100.0);
    EXPECT_TRUE(writes(other()).empty());

    const auto calls = task::calls();
    ASSERT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    for (const auto& call : calls) {
        if (call.op == task::Op::AlarmTLTask) {
            EXPECT_EQ(call.task, "T_ROB1");
            EXPECT_GE(call.time, list[static_cast<size_t>(speedOff)].time);
        }
    }
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 0u);
    EXPECT_TRUE(userlog::reports().empty());
}

TEST_P(TimedWireTest, TimeZeroStopsOnTheNextTurnOfTheLoop) {
    EXPECT_EQ(command(10, 0), 1);
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, Ms(5000)));
    EXPECT_EQ(lastValue(GetParam().output), 0.0);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_P(TimedWireTest, RefusedWithoutAFeederAndTouchesNoOutput) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = false; });
    EXPECT_EQ(command(10, 100), 0);
    EXPECT_TRUE(log.contains("wire feeder unable!", g3::ERROR.value));
    EXPECT_TRUE(reported(1002301, "1002301.Enable", "IO"));
    ASSERT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 1u);
    for (const auto& call : task::calls()) {
        if (call.op == task::Op::PauseRunAndWaitIdle) {
            EXPECT_EQ(call.waitMs, 2000);
        }
    }
    // The refusal comes before the outputs are touched, and with no timer left nothing can wake
    // the task later.
    EXPECT_TRUE(board::writes().empty());
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_P(TimedWireTest, ASpeedBelowZeroIsRefused) {
    EXPECT_EQ(command(-1, 100), 0);
    EXPECT_TRUE(reported(1002303, "1002303.Enable", "IO"));
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 1u);
    EXPECT_TRUE(writes(GetParam().output).empty());
}

TEST_P(TimedWireTest, OutputThatWillNotSwitchOnPausesTheProgram) {
    board::injectFault(board::Operation::Set, GetParam().output);
    EXPECT_EQ(command(10, 100), 0);
    EXPECT_TRUE(reported(GetParam().id, GetParam().key, "IO"));
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 1u);
    // The speed stays written; the forced stop of the pause takes it back.
    EXPECT_EQ(lastValue("AO_W"), 10.0);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

TEST_P(TimedWireTest, OutputThatWillNotSwitchOffPausesInsteadOfWaking) {
    {
        // Logged once the output is on, before the stop step is armed.
        OnLogLine fault("iTime = 30,", [output = GetParam().output] {
            // Injected any earlier, the fault would hit the switch-on and the command would answer
            // 0.
            board::injectFault(board::Operation::Set, output);
        });
        EXPECT_EQ(command(10, 30), 1);
    }
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, Ms(5000)));
    EXPECT_TRUE(reported(GetParam().id, GetParam().key, "IO"));
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
    // A direction that fails to go off ends the stop step before the speed is zeroed, so 10 is
    // still the last value.
    EXPECT_EQ(lastValue("AO_W"), 10.0);
}

// A feeder with a fixed speed: the speed channel is not in use, and both the start and the stop
// go on without it.
TEST_P(TimedWireTest, SpeedOutputNotInUseFeedsForItsTimeThenWakesTheTask) {
    io([](laserweld::LaserWeldIOConfig& c) { c.wire_speed_enabled = false; });
    for (int line = 1; line <= 2; ++line) {
        board::clearLog();
        EXPECT_EQ(command(10, 20), 1) << "line " << line;
        // Wakes add up over the two rounds while the board log is cleared, so round 2 waits for a
        // total of 2.
        ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, static_cast<size_t>(line), Ms(5000)))
            << "line " << line;
        const std::vector<Out> list = writes(GetParam().output);
        ASSERT_EQ(list.size(), 2u) << "line " << line;
        EXPECT_EQ(list[0].value, 1.0);
        EXPECT_EQ(list[1].value, 0.0);
        EXPECT_GE(msBetween(list[0].time, list[1].time), 20.0);
    }
    EXPECT_TRUE(writes("AO_W").empty());
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 0u);
    EXPECT_TRUE(userlog::reports().empty());
}

// Only a speed channel in use that refuses the stop's 0 is a fault: the wire may still run.
TEST_P(TimedWireTest, SpeedOutputInUseThatWillNotStopPausesTheProgram) {
    {
        OnLogLine fault("iTime = 30,", [] { board::injectFault(board::Operation::Set, "AO_W"); });
        EXPECT_EQ(command(10, 30), 1);
    }
    ASSERT_TRUE(task::waitForCalls(task::Op::PauseRunAndWaitIdle, 1, Ms(5000)));
    EXPECT_TRUE(reported(1002303, "1002303.Enable", "IO"));
    // The stop switches the direction off before the speed, so this write got through although
    // AO_W refused.
    EXPECT_EQ(lastValue(GetParam().output), 0.0);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
}

TEST_P(TimedWireTest, AStopHookCancelsTheStopStep) {
    EXPECT_EQ(command(10, 2000), 1);
    // The 2000 ms keep the stop step pending here. The outputs are off when the hook returns, and
    // the missing wake after the drain shows that the step was cancelled and not merely run early.
    control->stopHook_Body();
    EXPECT_EQ(lastValue(GetParam().output), 0.0);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    drainLoop();
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
}

INSTANTIATE_TEST_SUITE_P(Wire, TimedWireTest, ::testing::Values(kForward, kBackward),
                         [](const ::testing::TestParamInfo<Direction>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace wiretest
