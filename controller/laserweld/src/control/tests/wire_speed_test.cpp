// The wire speed output: conversion through the feed curve, the write chosen by the port's IO
// kind, and the read-back in process units.

#include <limits>
#include <string>

#include "hardware/machine_defs.h"
#include "hardware/welding_machine_manager.h"
#include "param_fixture.h"

namespace paramtest {
namespace {

using Points = laserweld::LaserWeldCurve::Points;

// Pairs are (command, speed). The expected values fit a least-squares line of speed over command,
// about speed = 0.039544 * command + 1.988, not interpolation between points. Speed 100 therefore
// needs (100 - 1.988) / 0.039544 = 2478.53, although the table holds the pair (2500, 100).
const Points kFeedCurve{{1200.0, 50}, {2500.0, 100}, {5000.0, 200}};

struct SpeedCase {
    const char* name;
    int channel_type;  // 0 analog, 1 group, 2 register
    Points curve;
    int speed;
    int result;
    double written;  // NaN: nothing is written
};

const double kNothing = std::numeric_limits<double>::quiet_NaN();

class WireSpeedWrite : public ParamTest, public ::testing::WithParamInterface<SpeedCase> {};

// Checks both the return code and the number of writes, so a refused speed must leave the board
// untouched and an accepted one must write exactly once.
TEST_P(WireSpeedWrite, ConvertsAndWritesByTheIOKind) {
    const SpeedCase& c = GetParam();
    io([&](laserweld::LaserWeldIOConfig& cfg) {
        cfg.wire_speed_type = c.channel_type;
        cfg.wire_speed_port = c.channel_type == 0 ? "AO_W" : c.channel_type == 1 ? "GO_W" : "R_W";
        // The register case uses a bias of 1 so that the index check below can tell it from the
        // default 0.
        cfg.wire_speed_bias = c.channel_type == 2 ? 1 : 0;
    });
    curves([&](laserweld::LaserWeldCurve& cv) { cv.feed_nodes_data = c.curve; });
    EXPECT_EQ(control->wireFeed_SetSpeed(c.speed), c.result);
    const auto all = writes();
    // NaN is the one value that differs from itself, so this is true only for cases marked
    // kNothing.
    if (c.written != c.written) {
        EXPECT_TRUE(all.empty());
        return;
    }
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0].value, c.written, 0.01);
    if (c.channel_type == 2) {
        EXPECT_EQ(board::writes()[0].index, 1);
    }
}

// Beyond the curve the command stops at its end points: speed 300 gives 5000 and speed 10 gives
// 1200. Zero is exempt and writes 0, not 1200. One point, or two points with the same command,
// define no line, so speed 37 is written unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireSpeedWrite,
    ::testing::Values(SpeedCase{"analog", 0, kFeedCurve, 100, MACHINE_RET_OK, 2478.53},
                      SpeedCase{"group_rounds", 1, kFeedCurve, 100, MACHINE_RET_OK, 2479},
                      SpeedCase{"register", 2, kFeedCurve, 100, MACHINE_RET_OK, 2478.53},
                      SpeedCase{"zero_without_curve", 0, Points{}, 0, MACHINE_RET_OK, 0},
                      SpeedCase{"zero_on_group", 1, kFeedCurve, 0, MACHINE_RET_OK, 0},
                      SpeedCase{"negative", 0, kFeedCurve, -1, MACHINE_RET_OUT_OF_RANGE, kNothing},
                      SpeedCase{"above_the_curve", 0, kFeedCurve, 300, MACHINE_RET_OK, 5000},
                      SpeedCase{"below_the_curve", 1, kFeedCurve, 10, MACHINE_RET_OK, 1200},
                      SpeedCase{"no_usable_curve", 0, Points{{1200.0, 50}}, 37, MACHINE_RET_OK, 37},
                      SpeedCase{"no_usable_curve_group", 1, Points{{1200.0, 50}, {1200.0, 60}}, 37,
                                MACHINE_RET_OK, 37}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// The disabled check needs the machine to exist, so it comes before the deletion. A failed read
// must leave the caller's 77 in place.
TEST_F(ParamTest, WireSpeedWithoutAUsableOutput) {
    io([](laserweld::LaserWeldIOConfig& c) { c.wire_speed_enabled = false; });
    EXPECT_EQ(control->wireFeed_SetSpeed(20), MACHINE_RET_DISABLED);
    WeldingMachineManager::instance()->deleteWireMachine();
    EXPECT_EQ(control->wireFeed_SetSpeed(20), MACHINE_RET_UNSUPPORTED);
    EXPECT_EQ(control->wireFeed_SetSpeed(0), MACHINE_RET_UNSUPPORTED);
    EXPECT_TRUE(writes().empty());

    int speed = 77;
    EXPECT_EQ(control->wireFeed_GetSpeed(&speed), MACHINE_RET_DISABLED);
    EXPECT_EQ(speed, 77);
}

// Reading uses the same line the other way: 0.039544 * 2500 + 1.988 = 100.85. A command of 0 reads
// as 0 rather than the line's 1.988, and does so even without a curve, where 2500 is refused.
TEST_F(ParamTest, WireSpeedReadBack) {
    curves([](laserweld::LaserWeldCurve& cv) { cv.feed_nodes_data = kFeedCurve; });
    int speed = -1;
    EXPECT_EQ(control->wireFeed_GetSpeed(&speed), MACHINE_RET_OK);
    EXPECT_EQ(speed, 0);

    ASSERT_TRUE(board::setValue(board::Kind::AO, "AO_W", 2500));
    EXPECT_EQ(control->wireFeed_GetSpeed(&speed), MACHINE_RET_OK);
    EXPECT_EQ(speed, 100);  // 100.85, truncated

    curves([](laserweld::LaserWeldCurve& cv) { cv.feed_nodes_data = {}; });
    speed = 77;
    EXPECT_EQ(control->wireFeed_GetSpeed(&speed), MACHINE_RET_OUT_OF_RANGE);
    EXPECT_EQ(speed, 77);
    ASSERT_TRUE(board::setValue(board::Kind::AO, "AO_W", 0));
    EXPECT_EQ(control->wireFeed_GetSpeed(&speed), MACHINE_RET_OK);
    EXPECT_EQ(speed, 0);
}

// Infinity has no int value, so the read must return an error and keep the old speed.
TEST_F(ParamTest, WireSpeedRefusesACommandThatIsNotANumber) {
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(board::setValue(board::Kind::AO, "AO_W", inf));
    int speed = 77;
    EXPECT_EQ(control->wireFeed_GetSpeed(&speed), MACHINE_RET_OUT_OF_RANGE);
    EXPECT_EQ(speed, 77);
}

}  // namespace
}  // namespace paramtest
