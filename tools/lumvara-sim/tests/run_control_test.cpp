// Pausing, restarting and stopping a weld at given times, and virtual welding.

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace simtest {
namespace {

using RunControl = SimTest;

// Inside the seam weld (welding for about 2.2 s), however late the weld starts; the restart
// comes once the pause has reached the idle step.
constexpr char PAUSE_AT[] = "LASER_WELDING+800";
constexpr char RESTART_AT[] = "LASER_OVER+800";

// Index of the first event for this action, accepted or refused, or -1 if there is none. Callers
// that index events with the result must assert that it is not negative first.
int actionIndex(const std::vector<Json::Value>& events, const std::string& action) {
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]["kind"].asString() == "action" && events[i]["action"].asString() == action) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST_F(RunControl, PauseSwitchesTheWeldOffAndRestartWeldsOnToTheEnd) {
    // Times counted from a step keep the order they are given in, so the pause is listed before
    // the restart.
    const SimRun run =
        runExample("seam_weld.mod", {"--pause-at", PAUSE_AT, "--restart-at", RESTART_AT});
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int pause = actionIndex(events, "pause");
    const int restart = actionIndex(events, "restart");
    ASSERT_GE(pause, 0) << run.text();
    ASSERT_GT(restart, pause) << run.text();
    EXPECT_TRUE(events[pause]["accepted"].asBool());
    EXPECT_TRUE(events[restart]["accepted"].asBool());
    ASSERT_GE(findStep(events, "LASER_WELDING"), 0);
    // The search starts at the beginning and finds the first welding step, the one before the
    // pause; the step after the restart is looked for separately below.
    EXPECT_LT(findStep(events, "LASER_WELDING"), pause) << "paused while welding";
    // Paused: laser and gas off before the restart.
    const int laserOff = findWrite(events, LASER, 0, pause);
    const int gasOff = findWrite(events, GAS, 0, pause);
    // A write that is not found gives -1, so this bound also proves that the laser was switched
    // off at all; the next one places it before the restart.
    EXPECT_GT(laserOff, pause);
    EXPECT_LT(laserOff, restart);
    EXPECT_LT(gasOff, restart);
    // Restarted: gas, then laser, welding again, then the regular end.
    const int gasAgain = findWrite(events, GAS, 1, restart);
    // Searching from the restart leaves out the switching on at the first weld start. Together the
    // checks give the order restart, gas, laser, welding step.
    const int laserAgain = findWrite(events, LASER, 1, restart);
    ASSERT_GT(gasAgain, restart) << run.text();
    EXPECT_GT(laserAgain, gasAgain);
    EXPECT_GT(findStep(events, "LASER_WELDING", restart), laserAgain);
    // The end ramp belongs to LaserOff, so finding it here shows that the program ran on to its
    // regular end after the pause.
    EXPECT_GT(findStep(events, "LASER_OFF_RAMP_START", restart), laserAgain);
}

TEST_F(RunControl, StopSwitchesEverythingOffAndEndsTheRunWithoutError) {
    const SimRun run = runExample("seam_weld.mod", {"--stop-at", PAUSE_AT});
    // A stop that was asked for is no failure: the exit code is 0 and ok is true, and only the end
    // tells it from a finished run.
    EXPECT_EQ(run.exitCode, 0) << run.text();
    EXPECT_EQ(run.summary()["end"].asString(), "stopped");
    EXPECT_TRUE(run.summary()["ok"].asBool());
    const std::vector<Json::Value> events = timeline(run);
    const int stop = actionIndex(events, "stop");
    ASSERT_GE(stop, 0) << run.text();
    EXPECT_LT(findStep(events, "LASER_WELDING"), stop);
    const int laserOff = findWrite(events, LASER, 0, stop);
    EXPECT_GT(laserOff, stop);
    EXPECT_GT(findWrite(events, GAS, 0, stop), stop);
    // Here -1 is the wanted result: from the stop onwards no write of 1 to the laser exists.
    EXPECT_EQ(findWrite(events, LASER, 1, stop), -1) << "never on again";
    EXPECT_EQ(findStep(events, "LASER_OFF_RAMP_START", stop), -1) << "LaserOff never ran";
    // The first zero after the stop does not show how the run ends, so the final values are
    // checked as well.
    EXPECT_EQ(lastValue(events, LASER), 0.0);
    EXPECT_EQ(lastValue(events, GAS), 0.0);
}

TEST_F(RunControl, APauseThatIsNeverRestartedEndsTheRunPausedWithTheLaserOff) {
    const SimRun run = runExample("seam_weld.mod", {"--pause-at", PAUSE_AT});
    EXPECT_EQ(run.exitCode, 0) << run.text();
    // With no restart to wait for, the run has to end by itself and report the pause as its end,
    // still with exit code 0.
    EXPECT_EQ(run.summary()["end"].asString(), "paused") << run.text();
    const std::vector<Json::Value> events = timeline(run);
    EXPECT_EQ(lastValue(events, LASER), 0.0);
    EXPECT_EQ(lastValue(events, GAS), 0.0);
}

TEST_F(RunControl, ARestartOfARunningProgramIsShownAsRefused) {
    // At 0 ms nothing has been paused yet, so there is nothing to restart. The request still
    // appears in the timeline with accepted false, and the program finishes undisturbed.
    const SimRun run = runExample("wire_feed.mod", {"--restart-at", "0"});
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int restart = actionIndex(events, "restart");
    ASSERT_GE(restart, 0) << run.text();
    EXPECT_FALSE(events[restart]["accepted"].asBool());
}

TEST_F(RunControl, VirtualWeldingMovesWithoutSwitchingAndIsNotSaved) {
    const SimRun run = runExample("seam_weld.mod", {"--virtual"});
    expectCleanFinish(run);
    EXPECT_TRUE(run.summary()["virtual_welding"].asBool());
    const std::vector<Json::Value> events = timeline(run);
    // No start index is given, so these cover the whole timeline: neither output is ever written
    // 1, and the welding step is never reached.
    EXPECT_EQ(findWrite(events, LASER, 1), -1) << run.text();
    EXPECT_EQ(findWrite(events, GAS, 1), -1) << run.text();
    EXPECT_EQ(findStep(events, "LASER_WELDING"), -1);

    // A second run without --virtual reads the flag back, which must still be false because the
    // option holds for its own run only.
    const SimRun stored =
        runSim({"--json", "--data", data(), "call", "Lumvara.get_virtual_welding"});
    ASSERT_EQ(stored.ofKind("call").size(), 1u) << stored.text();
    // The comparison is with a JSON boolean, so a 0, a null or a string in the reply would not
    // pass.
    EXPECT_EQ(stored.ofKind("call")[0]["reply"]["return"], Json::Value(false));
}

}  // namespace
}  // namespace simtest
