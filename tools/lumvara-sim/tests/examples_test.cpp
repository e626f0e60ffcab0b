// Each example program welded through the loaded plugin on the simulated controller.

#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace simtest {
namespace {

using Examples = SimTest;

// Has to agree with the settings the examples run with; the seam test takes it as the shortest gas
// lead before the laser.
constexpr long PRE_GAS_MS = 300;  // the settings' pre_gas_time
// The shortest time the spot test accepts between laser on and laser off.
constexpr long SPOT_WAIT_MS = 500;

// Follows one seam from gas on to LASER_OVER by comparing positions in the timeline. gasOn is
// asserted to be 0 or more and the later positions must keep rising from it, so the chain also
// fails when one of its events is missing and its position is -1.
TEST_F(Examples, SeamWeldSwitchesGasLaserAndRampsInOrder) {
    const SimRun run = runExample("seam_weld.mod");
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int gasOn = findWrite(events, GAS, 1);
    const int gasOpen = findStep(events, "LASER_ON_GAS_OPEN");
    const int laserOn = findWrite(events, LASER, 1);
    const int welding = findStep(events, "LASER_WELDING");
    const int rampedUp = findWrite(events, POWER, powerCommand(1200));
    const int offRamp = findStep(events, "LASER_OFF_RAMP_START");
    // Searched from the off ramp onwards, to skip writes of 0 made before the weld. A missing step
    // gives -1, which is turned into 0 to keep the start position valid; the comparisons below
    // then report the failure.
    const int laserOff = findWrite(events, LASER, 0, offRamp < 0 ? 0 : offRamp);
    const int gasOff = findWrite(events, GAS, 0, laserOff < 0 ? 0 : laserOff);
    // Starts at the gas-off write, so finding the step at all means it came after the gas closed.
    const int over = findStep(events, "LASER_OVER", gasOff < 0 ? 0 : gasOff);
    ASSERT_GE(gasOn, 0) << run.text();
    EXPECT_GE(gasOpen, 0);
    EXPECT_LT(gasOn, laserOn);
    EXPECT_LT(laserOn, rampedUp);
    // Allows rampedUp up to welding itself. A write and a step never share a position, so full
    // power has to come before the welding step.
    EXPECT_LT(rampedUp, welding + 1);
    EXPECT_LT(welding, offRamp);
    EXPECT_LT(offRamp, laserOff);
    EXPECT_LT(laserOff, gasOff);
    EXPECT_GE(over, 0);
    // The comparisons above do not stop the test, and laserOn is about to be used as an index.
    ASSERT_GE(laserOn, 0) << run.text();
    // One millisecond of slack: a lead of 299 ms passes, 298 does not.
    EXPECT_GE(timeOf(events[laserOn]) - timeOf(events[gasOn]), PRE_GAS_MS - 1);
}

// Walks the timeline spot by spot: gas on, laser on, laser off, gas off, with the laser held for
// at least 499 ms.
TEST_F(Examples, SpotWeldHoldsTheLaserForTheWaitAtEachSpot) {
    const SimRun run = runExample("spot_weld.mod");
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    size_t from = 0;
    for (int spot = 0; spot < 2; ++spot) {
        const int gasOn = findWrite(events, GAS, 1, from);
        const int laserOn = findWrite(events, LASER, 1, from);
        ASSERT_GE(gasOn, 0) << "spot " << spot << "\n" << run.text();
        // laserOn has to be valid here, as it starts the next two searches and indexes the events.
        ASSERT_GT(laserOn, gasOn) << "spot " << spot;
        const int laserOff = findWrite(events, LASER, 0, laserOn);
        const int gasOff = findWrite(events, GAS, 0, laserOn);
        ASSERT_GT(laserOff, laserOn) << "spot " << spot;
        EXPECT_GT(gasOff, laserOff) << "spot " << spot;
        EXPECT_GE(timeOf(events[laserOff]) - timeOf(events[laserOn]), SPOT_WAIT_MS - 1);
        // The next round starts at this gas-off write; from 0 it would find the first spot's
        // writes again.
        from = static_cast<size_t>(gasOff);
    }
    // A spot weld never enters the path-weld state.
    EXPECT_EQ(findStep(events, "LASER_WELDING"), -1);
}

TEST_F(Examples, SpeedMatchingSetsThePowerFromTheTableWhileWelding) {
    const SimRun run = runExample("speed_matching.mod");
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int welding = findStep(events, "LASER_WELDING");
    const int offRamp = findStep(events, "LASER_OFF_RAMP_START");
    ASSERT_GE(welding, 0) << run.text();
    ASSERT_GT(offRamp, welding);
    // The table spans 800 W to 2000 W; the recipe alone would hold 1200 W.
    int matched = 0;
    // Limited to the stretch between the two steps, so the ramps up and down, whose power may lie
    // below 800 W, are not judged.
    for (int i = welding; i < offRamp; ++i) {
        if (events[i]["kind"].asString() == "io" && events[i]["signal"].asString() == POWER) {
            const double value = events[i]["value"].asDouble();
            // The 1e-9 absorbs floating-point rounding at both ends of the table.
            EXPECT_GE(value, powerCommand(800) - 1e-9);
            EXPECT_LE(value, powerCommand(2000) + 1e-9);
            matched += value != powerCommand(1200) ? 1 : 0;
        }
    }
    // Staying in range is not enough, since a constant 1200 W would pass that check too. Five or
    // more writes that differ from it show that the table is driving the power.
    EXPECT_GE(matched, 5) << run.text();
}

TEST_F(Examples, RecipeSwitchRampsToTheSecondRecipeOverTime) {
    const SimRun run = runExample("recipe_switch.mod");
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int first = findWrite(events, POWER, powerCommand(1200));
    // Searched from the first recipe's power onwards, so the order of the two is part of what is
    // found.
    const int second = findWrite(events, POWER, powerCommand(1800), first < 0 ? 0 : first);
    ASSERT_GE(first, 0) << run.text();
    ASSERT_GT(second, first) << run.text();
    int between = 0;
    for (int i = first + 1; i < second; ++i) {
        const double value = events[i]["value"].asDouble();
        // Strictly between the two powers, so neither end of the ramp is counted. A direct jump
        // from 1200 W to 1800 W would leave the count at 0.
        if (events[i]["signal"].asString() == POWER && value > powerCommand(1200) &&
            value < powerCommand(1800)) {
            ++between;
        }
    }
    EXPECT_GE(between, 5) << "a ramp, not a jump";
    // The second recipe must be reached while the seam is still being welded; a missing off ramp
    // gives -1 and fails here too.
    EXPECT_LT(second, findStep(events, "LASER_OFF_RAMP_START"));
}

TEST_F(Examples, WireFeedRunsForwardThenBackForTheirTimes) {
    const SimRun run = runExample("wire_feed.mod");
    expectCleanFinish(run);
    const std::vector<Json::Value> events = timeline(run);
    const int feedOn = findWrite(events, WIRE_FEED, 1);
    const int feedOff = findWrite(events, WIRE_FEED, 0, feedOn < 0 ? 0 : feedOn);
    const int retractOn = findWrite(events, WIRE_RETRACT, 1);
    const int retractOff = findWrite(events, WIRE_RETRACT, 0, retractOn < 0 ? 0 : retractOn);
    ASSERT_GE(feedOn, 0) << run.text();
    ASSERT_GT(feedOff, feedOn);
    // Forward and back must not overlap: the retract starts after the feed has stopped.
    EXPECT_GT(retractOn, feedOff);
    ASSERT_GT(retractOff, retractOn);
    // The least times are 500 ms forward and 300 ms back, each with 1 ms of slack.
    EXPECT_GE(timeOf(events[feedOff]) - timeOf(events[feedOn]), 500 - 1);
    EXPECT_GE(timeOf(events[retractOff]) - timeOf(events[retractOn]), 300 - 1);
    bool speedSet = false;
    // Looks up to the end of the feed rather than its start, so a speed written just after the
    // feed switches on still counts.
    for (int i = 0; i < feedOff; ++i) {
        speedSet = speedSet || (events[i]["signal"].asString() == WIRE_SPEED &&
                                events[i]["value"].asDouble() > 0);
    }
    EXPECT_TRUE(speedSet) << "a wire speed before the feed ends";
    // Wire only: the laser and the gas stay off.
    EXPECT_EQ(findWrite(events, LASER, 1), -1);
    EXPECT_EQ(findWrite(events, GAS, 1), -1);
}

// A set stored with a value the services refuse (by an older version, say) welds nothing: the
// seam's LaserOn is refused before the gas or the laser switches, naming the set and the field.
TEST_F(Examples, SeamWeldOnASetStoredOutOfRangeSwitchesNothing) {
    struct Field {
        const char* name;
        const char* refusal;
    };
    const Field fields[] = {
        {"welding_speed", "weld_param_config LsData1 welding_speed outside 1..200"},
        {"duty_cycle_weld", "weld_param_config LsData1 duty_cycle_weld outside 1..100"},
        {"frequency_weld", "weld_param_config LsData1 frequency_weld outside 1..9999"},
    };
    // Edited directly on disk, because storing the value through a service would be refused and
    // the case could not be set up.
    const std::string path = data() + "/laser_weld_data/weld_param_config.json";
    Json::Value sets;
    {
        // The inner block closes the file before the loop below opens the same path for writing.
        std::ifstream in(path);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &sets, nullptr));
    }
    for (const Field& field : fields) {
        // Copied from the untouched sets each round, so one field at a time is out of range and
        // the refusal can name just that one.
        Json::Value stored = sets;
        // 0 lies below all three ranges, which start at 1.
        stored["LsData1"][field.name] = 0;
        std::ofstream(path) << stored.toStyledString();
        const SimRun run = runExample("seam_weld.mod");
        const std::vector<Json::Value> events = timeline(run);
        EXPECT_EQ(findWrite(events, GAS, 1), -1) << run.text();
        EXPECT_EQ(findWrite(events, LASER, 1), -1) << run.text();
        EXPECT_FALSE(run.summary()["ok"].asBool()) << run.text();
        bool named = false;
        // The whole argument has to match, so a refusal that names another field or set does not
        // count.
        for (const Json::Value& log : run.ofKind("log"))
            named =
                named || (log["id"].asInt() == 1003001 && log["arg"].asString() == field.refusal);
        EXPECT_TRUE(named) << run.text();
    }
}

TEST_F(Examples, RefusedProgramExitsWithTheCheckersUserLogEntryBeforeAnythingMoves) {
    // Text mode: what a user sees.
    const SimRun run = runSim({"--data", data(), example("refused.mod")});
    EXPECT_EQ(run.exitCode, 1) << run.text();
    // Spacing and quotes are part of the expected text, so a change to the printed log line's
    // layout fails here.
    EXPECT_NE(run.out.find("log    1004104 1004104.LaserCheck3 \"movel\": "), std::string::npos)
        << run.text();
    // The 7 is the line in refused.mod itself; adding or removing a line above the refused
    // statement means changing it here.
    EXPECT_NE(run.out.find("refused: " + example("refused.mod") + ":7: the program checker"),
              std::string::npos)
        << run.text();
    EXPECT_NE(run.out.find("-- refused"), std::string::npos) << run.text();
    // The spaces around "io" keep the search from matching those letters inside a longer word.
    EXPECT_EQ(run.out.find(" io "), std::string::npos) << run.text();
}

TEST_F(Examples, RefusedProgramInJsonNamesTheEntryAndItsEnglishText) {
    const SimRun run = runExample("refused.mod");
    EXPECT_EQ(run.exitCode, 1) << run.text();
    const std::vector<Json::Value> logs = run.ofKind("log");
    // One entry, so the checker's refusal is neither repeated nor followed by another; the lines
    // below rely on logs[0].
    ASSERT_EQ(logs.size(), 1u) << run.text();
    EXPECT_EQ(logs[0]["id"].asInt(), 1004104);
    EXPECT_EQ(logs[0]["key"].asString(), "1004104.LaserCheck3");
    EXPECT_EQ(logs[0]["arg"].asString(), "movel");
    EXPECT_FALSE(logs[0]["text"].asString().empty());
    EXPECT_EQ(run.summary()["end"].asString(), "refused");
    EXPECT_FALSE(run.summary()["ok"].asBool());
    EXPECT_TRUE(run.ofKind("io").empty());
}

}  // namespace
}  // namespace simtest
