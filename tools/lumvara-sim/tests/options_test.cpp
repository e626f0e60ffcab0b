// The command line of lumvara-sim.

#include "options.h"

#include <gtest/gtest.h>

namespace lumvara_sim {
namespace {

// Parses a command line that must be accepted. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value: after a refusal the error is printed and the test goes
// on with whatever was filled in. Tests of refused input call parseOptions themselves.
Options parsed(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    EXPECT_TRUE(parseOptions(args, options, error)) << error;
    return options;
}

TEST(Options, AProgramRunWithEveryOption) {
    // The program name stands between the options, so --plugin after it shows that a positional
    // argument does not end option parsing.
    const Options o = parsed({"--data", "d", "--board", "b.json", "--setup", "s.json", "--json",
                              "--virtual", "--points", "p.json", "prog.mod", "--plugin", "l.so"});
    EXPECT_EQ(o.mode, Options::Mode::Run);
    EXPECT_EQ(o.program, "prog.mod");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.board, "b.json");
    EXPECT_EQ(o.setup, "s.json");
    EXPECT_EQ(o.points, "p.json");
    EXPECT_EQ(o.plugin, "l.so");
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.virtualWelding);
}

TEST(Options, DefaultsAreTheShippedOnes) {
    const Options o = parsed({"prog.mod"});
    EXPECT_EQ(o.dataDir, "./lumvara-data");
    EXPECT_TRUE(o.board.empty());
    EXPECT_TRUE(o.plugin.empty());
    EXPECT_FALSE(o.json);
    EXPECT_FALSE(o.virtualWelding);
}

TEST(Options, TimedActionsAreSortedByTimeKeepingTheGivenOrderOfEqualTimes) {
    // Given as 900, 100, 100: the stop moves to the back, while the pause stays ahead of the
    // restart that shares its time.
    const Options o =
        parsed({"--stop-at", "900", "--pause-at", "100", "--restart-at", "100", "p.mod"});
    ASSERT_EQ(o.actions.size(), 3u);
    EXPECT_EQ(o.actions[0].kind, TimedAction::Kind::Pause);
    EXPECT_EQ(o.actions[1].kind, TimedAction::Kind::Restart);
    EXPECT_EQ(o.actions[2].kind, TimedAction::Kind::Stop);
    EXPECT_EQ(o.actions[0].ms, 100);
    EXPECT_EQ(o.actions[2].ms, 900);
}

TEST(Options, AnActionTimeMayCountFromAStepAndThenTheGivenOrderStays) {
    // A time counted from a step has no fixed place on the clock, so nothing is sorted here: the
    // stop at 50 stays last although its number is smaller than the 800 given first.
    const Options o = parsed({"--restart-at", "LASER_OVER+800", "--pause-at", "LASER_WELDING+0",
                              "--stop-at", "50", "p.mod"});
    ASSERT_EQ(o.actions.size(), 3u);
    EXPECT_EQ(o.actions[0].kind, TimedAction::Kind::Restart);
    EXPECT_EQ(o.actions[0].step, "LASER_OVER");
    EXPECT_EQ(o.actions[0].ms, 800);
    EXPECT_EQ(o.actions[1].step, "LASER_WELDING");
    EXPECT_EQ(o.actions[1].ms, 0);
    EXPECT_TRUE(o.actions[2].step.empty());
    EXPECT_EQ(o.actions[2].ms, 50);

    // In turn: no step name, no number, lower case, a space in the name, a negative offset and a
    // second offset. Each must be refused with a message that names the option.
    for (const char* bad : {"+5", "LASER_WELDING+", "laser_welding+5", "LASER WELDING+5",
                            "LASER_WELDING+-5", "LASER_WELDING+5+5"}) {
        Options refused;
        std::string error;
        EXPECT_FALSE(parseOptions({"--pause-at", bad, "p.mod"}, refused, error)) << bad;
        EXPECT_NE(error.find("--pause-at needs a time in ms"), std::string::npos) << bad;
    }
}

TEST(Options, CallTakesANameAndAnOptionalPayload) {
    // The payload is kept as the text given, with its JSON quotes, not as the decoded string.
    Options o = parsed({"call", "Lumvara.set_weld_enable", "\"TRUE\""});
    EXPECT_EQ(o.mode, Options::Mode::Call);
    EXPECT_EQ(o.callName, "Lumvara.set_weld_enable");
    EXPECT_EQ(o.callPayload, "\"TRUE\"");
    o = parsed({"call", "laser_weld_sdk.get_status"});
    EXPECT_TRUE(o.callPayload.empty());
}

TEST(Options, ASetupAloneOnlyAppliesTheSetup) {
    EXPECT_EQ(parsed({"--setup", "s.json"}).mode, Options::Mode::Setup);
}

TEST(Options, DoubleDashEndsTheOptions) {
    // Without the double dash this name would be read as an option. In a call it may also stand
    // between the name and the payload.
    EXPECT_EQ(parsed({"--", "-odd-name.mod"}).program, "-odd-name.mod");
    EXPECT_EQ(parsed({"call", "Lumvara.x", "--", "-5"}).callPayload, "-5");
}

TEST(Options, ANegativeNumberIsAValueNotAnOption) {
    // A dash before a digit, or before a point and a digit, starts a number; the -x below is still
    // taken for an option.
    for (const char* payload : {"-1", "-0.5", "-.5", "-1e3"}) {
        EXPECT_EQ(parsed({"call", "Lumvara.x", payload}).callPayload, payload);
    }
    Options o;
    std::string error;
    EXPECT_FALSE(parseOptions({"call", "Lumvara.x", "-x"}, o, error));
    EXPECT_EQ(error, "unknown option -x");
}

TEST(Options, HelpWinsOverEverythingAfterIt) {
    // The unknown --bogus would be refused if it were looked at, so parsing has to end at -h.
    EXPECT_EQ(parsed({"-h", "--bogus"}).mode, Options::Mode::Help);
}

TEST(Options, ATimeTooLargeForTheTimerIsRefused) {
    Options o;
    std::string error;
    // Twenty nines exceed a 64-bit integer, whose largest value is about 9.2e18; the overflow has
    // to surface as an error and not as a wrapped or clamped time.
    EXPECT_FALSE(parseOptions({"--stop-at", "99999999999999999999", "p.mod"}, o, error));
    EXPECT_NE(error.find("--stop-at"), std::string::npos);
}

}  // namespace
}  // namespace lumvara_sim
