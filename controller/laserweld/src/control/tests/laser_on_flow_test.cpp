// The laser-on chain of a path weld on the simulated board: the order and timing of its
// writes, its step trace, its refusals, its failures and its aborts.

#include <algorithm>

#include "flow_fixture.h"

using namespace flowtest;
using namespace std::chrono_literals;

namespace {

// One wire-feed variant for the ordered laser-on test. The wire starts only when wire is true and
// mode is 0 (before the laser) or 1 (after it); mode 2 with wire set starts none, the same as wire
// false.
struct WireCase {
    const char* name;
    bool wire;
    int mode;  // wire_mode_start
};

}  // namespace

class LaserOnOrderTest : public FlowTest, public ::testing::WithParamInterface<WireCase> {};

// Runs the whole chain once per variant and judges it from the timestamped write log. The common
// order is job, gas, start power, laser enable, duty cycle, frequency; the wire pair slots in
// between power and laser for mode 0, or behind frequency for mode 1.
TEST_P(LaserOnOrderTest, WritesInOrderWithTheirDelaysThenRampsToWelding) {
    const WireCase c = GetParam();
    settings([](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = true; });
    io([](laserweld::LaserWeldIOConfig& i) { i.swing_job_enabled = true; });
    recipe([&](laserweld::LsParam& p) {
        p.swing_job = 7;
        p.wire_feed_enable_start = c.wire;
        p.wire_mode_start = c.mode;
        p.feeding_speed_start = 15;
        p.feeding_speed_run = 25;
    });
    const bool wireBefore = c.wire && c.mode == 0;
    const bool wireAfter = c.wire && c.mode == 1;

    // The weld state has to be entered first: a laser phase that runs while not welding resets the
    // laser instead of enabling it.
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitForStep(LASER_WELDING)) << std::hex << Access::step(*control);
    // Awaited separately from the step, because reaching LASER_WELDING does not by itself show
    // that the task call has been recorded.
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));

    // A single snapshot, so that the positions below all index the same list. indexOf gives the
    // place of a write in it, or -1 when the write is absent.
    const std::vector<Out> all = writes();
    const int job = indexOf(all, "GO_SWING", 7);
    const int gas = indexOf(all, "DO_GAS", 1);
    const int power = indexOf(all, "AO_P", 600);
    const int laser = indexOf(all, "DO_EN", 1);
    const int duty = indexOf(all, "AO_D", 100);
    const int freq = indexOf(all, "AO_F", 100);
    const int wireSpeed = indexOf(all, "AO_W", 15);
    const int wireOn = indexOf(all, "DO_FEED", 1);
    // With job at 0 or above, the strict comparisons also prove that the later writes exist: a
    // missing one would be -1 and could not be greater than its predecessor.
    ASSERT_GE(job, 0);
    EXPECT_LT(job, gas);
    EXPECT_LT(gas, power);
    EXPECT_LT(power, laser);
    EXPECT_LT(laser, duty);
    EXPECT_LT(duty, freq);
    if (wireBefore) {
        EXPECT_LT(power, wireSpeed);
        EXPECT_LT(wireSpeed, wireOn);
        EXPECT_LT(wireOn, laser);
    } else if (wireAfter) {
        EXPECT_LT(freq, wireSpeed);
        EXPECT_LT(wireSpeed, wireOn);
    } else {
        EXPECT_EQ(wireOn, -1);
        EXPECT_EQ(wireSpeed, -1);
    }

    const Clock::time_point tGas = all[static_cast<size_t>(gas)].time;
    const Clock::time_point tLaser = all[static_cast<size_t>(laser)].time;
    // Gas flows for at least 30 ms before the laser. Wire started ahead of the laser adds its own
    // 20 ms, so that variant needs 30 + 20 = 50 ms. Only lower bounds are checked here, since a
    // loaded machine may stretch a wait but must not shorten it.
    EXPECT_GE(msBetween(tGas, tLaser), 30.0 + (wireBefore ? 20.0 : 0.0));
    // The start delay counts from the last thing switched on: the laser, or the wire when it
    // follows the laser.
    Clock::time_point delayFrom = tLaser;
    if (wireBefore) {
        EXPECT_GE(msBetween(tGas, all[static_cast<size_t>(wireOn)].time), 30.0);
    }
    if (wireAfter) {
        delayFrom = all[static_cast<size_t>(wireOn)].time;
        EXPECT_GE(msBetween(tLaser, delayFrom), 20.0);
    }
    // The ramps start delay_time_start later: the first power write after the start power.
    const auto rampStart = std::find_if(all.begin() + power + 1, all.end(),
                                        [](const Out& w) { return w.name == "AO_P"; });
    // The search began one past the start power, so the 600 write itself cannot be taken for the
    // ramp.
    ASSERT_NE(rampStart, all.end());
    EXPECT_GE(msBetween(delayFrom, rampStart->time), 20.0);
    // A generous ceiling that catches a stalled chain without depending on exact scheduling.
    EXPECT_LT(msBetween(tGas, rampStart->time), 3000.0);
    const auto wake = task::calls();
    const auto alarm = std::find_if(wake.begin(), wake.end(), [](const task::Call& call) {
        return call.op == task::Op::AlarmTLTask;
    });
    ASSERT_NE(alarm, wake.end());
    EXPECT_EQ(alarm->task, "T_ROB1");
    // The motion task is held until the start delay is over, so the robot does not move off before
    // the weld has had its start time.
    EXPECT_GE(msBetween(delayFrom, alarm->time), 20.0);

    // The ramps must end exactly on the run values: power climbs from 600 to 1200 and frequency
    // from 100 to 500, while duty cycle falls from 100 to 80. Wire, where started, goes from 15 to
    // 25.
    EXPECT_EQ(lastValue("AO_P"), 1200.0);
    EXPECT_EQ(lastValue("AO_F"), 500.0);
    EXPECT_EQ(lastValue("AO_D"), 80.0);
    if (c.wire) {
        EXPECT_EQ(lastValue("AO_W"), 25.0);
    }
    EXPECT_EQ(lastValue("DO_EN"), 1.0);
    EXPECT_EQ(lastValue("DO_GAS"), 1.0);

    // The trace is written right after the step; the last bit may still be on its way.
    const char* const bits[] = {"LASER_ON_LASER_RAMP_POWER_OK", "LASER_ON_LASER_RAMP_FREQUENCY_OK",
                                "LASER_ON_LASER_RAMP_DUTYCYCLE_OK",
                                "LASER_ON_LASER_RAMP_FEEDSPEED_OK"};
    // The four ramp bits are looked up anywhere in the trace, because the ramps may finish in any
    // order.
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<std::string> names = traceNames();
        return std::all_of(std::begin(bits), std::end(bits), [&](const char* bit) {
            return std::find(names.begin(), names.end(), bit) != names.end();
        });
    })) << control->step_Trace();
    const std::vector<std::string> trace = traceNames();
    // Guards the four indexed reads below. Unlike the ramp bits, these first steps have a fixed
    // order.
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace[0], "LASER_ON_PARSE_ARGS");
    EXPECT_EQ(trace[1], "LASER_ON_START_LASER");
    EXPECT_EQ(trace[2], "LASER_ON_RETRY_LASER");
    EXPECT_EQ(trace[3], "LASER_ON_LASER_RAMP_START");
    EXPECT_TRUE(waitUntil(
        [&] { return log.contains("LASERCHECK::Phase2/START check_out_ms=200 step=LASER_WELDING"); }));
    // Checked last, after the phase 2 log line has appeared, so that a second wake-up or a late
    // user report from the chain's end would still be counted.
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
    EXPECT_EQ(userlog::reports().size(), 0u);
}

// The name of each case becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Wire, LaserOnOrderTest,
                         ::testing::Values(WireCase{"NoWire", false, 0},
                                           WireCase{"WireBeforeLaser", true, 0},
                                           WireCase{"WireAfterLaser", true, 1},
                                           WireCase{"OtherModeStartsNoWire", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

using LaserOnTest = FlowTest;

// The settings cap the recipe: start power 600 becomes 500 and start feed 15 becomes 12. The first
// write of each output is examined, since the ramps add more. The run feed of 10 lies below the
// cap, so 12 can only come from the capped start value.
TEST_F(LaserOnTest, StartValuesAreLimitedBySettings) {
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.laser_power = 500;
        s.max_feed_speed = 12;
    });
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.feeding_speed_start = 15;
        p.feeding_speed_run = 10;
    });
    weldUntilWelding();
    const std::vector<Out> power = writes("AO_P");
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(power.front().value, 500.0);
    const std::vector<Out> wire = writes("AO_W");
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.front().value, 12.0);
}

// The recipe asks for wire, but the feeder setting overrides it. Waiting for the welding step
// first gives the chain every chance to switch the feed on.
TEST_F(LaserOnTest, WithoutAFeederNoWireStarts) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = false; });
    recipe([](laserweld::LsParam& p) { p.wire_feed_enable_start = true; });
    weldUntilWelding();
    EXPECT_FALSE(firstWrite("DO_FEED", 1.0).has_value());
}

// Two gates are tested apart. The first two cases have a valid recipe but a step that forbids
// starting; the last two have the idle step but an empty or unknown recipe id. The warning prints
// the step in hexadecimal without a prefix, so 0x9001 reads 9001.
TEST_F(LaserOnTest, RefusedInAnErrorStepOrWithoutRecipe) {
    struct Case {
        uint16_t step;
        const char* id;
        const char* warning;
    };
    const Case cases[] = {
        {LASER_ERROR, "LsData1", " hasbeen in 0"},
        {0x9001, "LsData1", " hasbeen in 9001"},
        {LASER_OVER, "", "checkLaserDataID error"},
        {LASER_OVER, "LsData9", "checkLaserDataID error"},
    };
    for (const Case& c : cases) {
        Access::setStep(*control, c.step);
        control->setLaserDataID(c.id);
        EXPECT_EQ(control->laserOn_Start(), -1) << c.warning;
        EXPECT_TRUE(log.contains(c.warning, g3::WARN.value)) << c.warning;
        // A refusal must not leave the welding flag set, or later steps would act as if a weld
        // were running.
        EXPECT_FALSE(Access::welding(*control)) << c.warning;
    }
    // Lets work already queued on the loop run before the log is declared empty.
    drainLoop();
    EXPECT_TRUE(writes().empty());
}

// Both modes return success and wake the motion task without any output, so a program can be
// walked through dry. The wake-up is counted right after the call, with no waiting, which shows
// that it does not go through the gas delay.
TEST_F(LaserOnTest, SteppingOrVirtualWeldingWritesNothingAndWakesTheTaskAtOnce) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        // Starts the count afresh, so that exactly one wake-up is required of each variant and not
        // of both together.
        task::clear();
        if (variant == 0) {
            tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STEP);
        } else {
            // Back to normal running, so that the virtual-welding flag alone has to suppress the
            // outputs in the second variant.
            tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_RUNNING);
            kemra::dataObject<bool>(laserweld::VIRTUAL_WELDING_STATUS)->set(true);
        }
        EXPECT_EQ(control->laserOn_Start(), 0);
        EXPECT_EQ(task::count(task::Op::AlarmTLTask), 1u);
        drainLoop();
        std::this_thread::sleep_for(60ms);  // longer than pre_gas_time: nothing may follow
        EXPECT_TRUE(writes().empty());
    }
}

// A laser-on during welding is accepted and goes through gas, start power and ramps again. The
// step is already LASER_WELDING at the call, so waiting for it alone would succeed at once; the
// 600 write and the second wake-up are awaited first to prove that the new chain ran.
TEST_F(LaserOnTest, LaserOnWhileWeldingRunsASecondChain) {
    weldUntilWelding();
    board::clearLog();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitForWrite("AO_P", 600.0));
    // Two calls, not one: clearing the board log does not touch the task record, which still holds
    // the wake-up of the first chain.
    ASSERT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 2, 5s));
    ASSERT_TRUE(waitForStep(LASER_WELDING));
    EXPECT_TRUE(firstWrite("DO_GAS", 1.0).has_value());
    EXPECT_EQ(lastValue("AO_P"), 1200.0);
}

namespace {

// One output whose write is made to fail, with the id, key and argument of the user report
// expected for it.
struct FailCase {
    const char* name;
    const char* port;
    int id;
    const char* key;
    const char* arg;
};

}  // namespace

class LaserOnFailTest : public FlowTest, public ::testing::WithParamInterface<FailCase> {};

// A failed write has to end the weld: a report for the output, one common report 1000001, the step
// back at LASER_OVER and the motion paused once. The task is not woken, as that would let the
// robot travel on without a weld.
TEST_P(LaserOnFailTest, ReportsStopsAndLeavesEveryOutputOff) {
    const FailCase c = GetParam();
    // Mode 0 puts both wire outputs ahead of the laser, so each of the four failing ports lies on
    // the path of the same recipe.
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_start = true;
        p.wire_mode_start = 0;
    });
    board::injectFault(board::Operation::Set, c.port);
    control->weldState_Enter();
    // Still 0, although the chain is bound to fail: the start only accepts the request, and later
    // failures arrive through reports.
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitUntil([&] { return reported(c.id, c.key, c.arg); })) << c.name;
    ASSERT_TRUE(waitUntil([] { return reportCount(1000001) == 1; }));
    ASSERT_TRUE(waitForStep(LASER_OVER));
    drainLoop();
    EXPECT_TRUE(Access::pause(*control));
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 1u);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
    // Off, or never switched on when the switching itself failed.
    ASSERT_TRUE(waitUntil([] { return lastValue("DO_GAS") != std::optional<double>(1.0); }));
    std::this_thread::sleep_for(80ms);  // nothing of the chain may follow
    // An output passes if its last write was not 1 or if it has no write at all, because an empty
    // optional also differs from 1.
    EXPECT_NE(lastValue("DO_GAS"), std::optional<double>(1.0));
    EXPECT_NE(lastValue("DO_EN"), std::optional<double>(1.0));
    EXPECT_NE(lastValue("DO_FEED"), std::optional<double>(1.0));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LaserOnFailTest,
    ::testing::Values(FailCase{"Gas", "DO_GAS", 1002201, "1002201.Enable", "Phase:LASER_OVER"},
                      FailCase{"WireSpeed", "AO_W", 1002303, "1002303.Enable", "IO"},
                      FailCase{"WireFeed", "DO_FEED", 1002301, "1002301.Enable", "IO"},
                      FailCase{"Laser", "DO_EN", 1002101, "1002101.Enable",
                               "Phase:LASER_ON_START_LASER"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the weld is an ordinary abort, not a failure: gas goes off and the step returns to
// LASER_OVER, but there is no pause, no wake-up and no user report. The longer gas time of 150 ms
// leaves room to act between gas and laser.
TEST_F(LaserOnTest, LeavingTheWeldDuringTheGasWaitAbortsWithoutPausing) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.pre_gas_time = 150; });
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitForWrite("DO_GAS", 1.0));
    control->weldState_Exit();
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    ASSERT_TRUE(waitForStep(LASER_OVER));
    EXPECT_TRUE(log.contains("ForceResetLaserOff"));
    EXPECT_FALSE(firstWrite("DO_EN", 1.0).has_value());
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 0u);
    EXPECT_EQ(task::count(task::Op::AlarmTLTask), 0u);
    EXPECT_FALSE(Access::pause(*control));
    EXPECT_TRUE(userlog::reports().empty());
}

// Firing the hook must switch the gas off and cancel the pending wait, so the laser never follows.
TEST_F(LaserOnTest, APauseDuringTheChainStopsItBeforeTheLaser) {
    // The hook has to be registered before it is fired, otherwise the simulated pause would not
    // reach the control.
    control->regHooks_Pause();
    settings([](laserweld::LaserWeldSettingConfig& s) { s.pre_gas_time = 150; });
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitForWrite("DO_GAS", 1.0));
    tarnel_api::hooks::sim::fire(tarnel_api::hooks::HOOK_PAUSE_RUN);
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    std::this_thread::sleep_for(250ms);  // past the cancelled gas wait
    drainLoop();
    EXPECT_FALSE(firstWrite("DO_EN", 1.0).has_value());
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 0u);
}

// Here nothing cancels the gas wait. It runs out after 80 ms, and the next step of the chain must
// look at the pause flag itself, switch the gas off and go to LASER_OVER instead of enabling the
// laser.
TEST_F(LaserOnTest, AStepThatFindsTheMotionPausedAbortsWithEveryOutputOff) {
    settings([](laserweld::LaserWeldSettingConfig& s) { s.pre_gas_time = 80; });
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitForWrite("DO_GAS", 1.0));
    Access::pause(*control) = true;  // the pause flag without the hook's cancel
    ASSERT_TRUE(waitForWrite("DO_GAS", 0.0));
    ASSERT_TRUE(waitForStep(LASER_OVER));
    EXPECT_FALSE(firstWrite("DO_EN", 1.0).has_value());
    EXPECT_EQ(task::count(task::Op::PauseRunAndWaitIdle), 0u);
}

// Calls the laser phase directly, first outside a weld and then with the welding flag set by hand.
// Only the second call may enable the laser and wake the task; gas belongs to an earlier part of
// the chain and stays untouched in both.
TEST_F(LaserOnTest, LaserPhaseAloneEnablesTheLaserWithoutGas) {
    control->laserOn_ExecuteLaserPhase("LsData1", true);
    EXPECT_TRUE(firstWrite("DO_EN", 0.0).has_value());  // not welding: reset at once
    board::clearLog();
    Access::welding(*control) = true;
    control->laserOn_ExecuteLaserPhase("LsData1", false);
    ASSERT_TRUE(waitForWrite("DO_EN", 1.0));
    EXPECT_FALSE(firstWrite("DO_GAS", 1.0).has_value());
    EXPECT_TRUE(task::waitForCalls(task::Op::AlarmTLTask, 1, 5s));
}

// ---- job numbers ----

namespace {

// One wiring and recipe combination with the single write expected from it. The index is 0 for
// group outputs and carries the configured bias for a register.
struct JobCase {
    const char* name;
    std::function<void(laserweld::LaserWeldIOConfig&)> wire;
    std::function<void(laserweld::LsParam&)> values;
    const char* signal;  // nullptr: nothing is written
    int index;
    double value;
};

}  // namespace

// Job numbers are kept within 0 to 99, so 150 is written as 99 and -3 as 0. A swing job needs its
// enable flag and a non-empty port; a process job additionally needs work_mode 1.
TEST_F(LaserOnTest, JobNumbersAreClampedAndWrittenWhereTheyAreWired) {
    const JobCase cases[] = {
        {"SwingAbove99", [](auto& i) { i.swing_job_enabled = true; },
         [](auto& p) { p.swing_job = 150; }, "GO_SWING", 0, 99},
        {"SwingBelow0", [](auto& i) { i.swing_job_enabled = true; },
         [](auto& p) { p.swing_job = -3; }, "GO_SWING", 0, 0},
        {"EmptyPort",
         [](auto& i) {
             i.swing_job_enabled = true;
             i.swing_job_port.clear();
         },
         [](auto& p) { p.swing_job = 5; }, nullptr, 0, 0},
        {"ProcessOutsideJobMode", [](auto& i) { i.process_job_enabled = true; },
         [](auto& p) {
             p.process_job = 5;
             p.work_mode = 0;
         },
         nullptr, 0, 0},
        {"ProcessInJobMode", [](auto& i) { i.process_job_enabled = true; },
         [](auto& p) {
             p.process_job = 5;
             p.work_mode = 1;
         },
         "GO_PROC", 0, 5},
        {"Register",
         [](auto& i) {
             i.swing_job_enabled = true;
             i.swing_job_type = 2;
             i.swing_job_port = "R_JOB";
             i.swing_job_bias = 2;
         },
         [](auto& p) { p.swing_job = 7; }, "R_JOB", 2, 7},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases edit one shared configuration, so the switches, type and port are put back
        // before each. The bias is not: the register case sets it to 2 and therefore stands last,
        // and a case added after it has to set its own.
        io([](laserweld::LaserWeldIOConfig& i) {
            i.swing_job_enabled = i.process_job_enabled = false;
            i.swing_job_type = 0;
            i.swing_job_port = "GO_SWING";
        });
        io(c.wire);
        recipe(c.values);
        board::clearLog();
        control->laserOn_ApplyJobOutputs("LsData1");
        const auto all = board::writes();
        if (!c.signal) {
            EXPECT_TRUE(all.empty());
            continue;
        }
        // Exactly one write, so a job that is not wired in this case must not slip in beside the
        // expected one.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].name, c.signal);
        EXPECT_EQ(all[0].index, c.index);
        EXPECT_EQ(all[0].value, c.value);
    }
    EXPECT_TRUE(log.contains("[LASERWELD::operator():"));
    EXPECT_TRUE(log.contains("jobGo write swing port=R_JOB value=7 bias=2"));
}

// A job output that fails is logged and passed over, with no error returned to the caller. The
// second half shows that stepping mode suppresses the write as well.
TEST_F(LaserOnTest, AJobNumberThatCannotBeWrittenIsSkipped) {
    io([](laserweld::LaserWeldIOConfig& i) { i.swing_job_enabled = true; });
    board::injectFault(board::Operation::Set, "GO_SWING");
    control->laserOn_ApplyJobOutputs("LsData1");
    EXPECT_TRUE(log.contains("jobGo write swing skipped, ret=286331136 port=GO_SWING"));
    // Removed before the stepping check, so that an empty log there is owed to the mode and not to
    // the failing port.
    board::clearFaults();
    control->setLaserDataID("LsData1");
    tarnel_api::states::sim::setRunningState(tarnel_api::states::RS_STEP);
    board::clearLog();
    control->laserOn_ApplyJobOutputs("LsData1");
    EXPECT_TRUE(board::writes().empty());
}
