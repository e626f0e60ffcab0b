// The characteristic curves beside the facade: the fitted line, the conversions both ways,
// the command range, the speed-matching interpolation, curve payloads and the curve check.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "g3log/capture.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "tarnel_api/utils.h"

namespace {

using Curve = std::map<double, int>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Puts the two data objects the facade reads into the data manager before each test and captures
// the log. The objects start as default-constructed values, so the numbers in the conversion tests
// below depend on the default nodes of LaserWeldCurve.
class CurveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        curves = std::make_shared<kemra::TDataObject<laserweld::LaserWeldCurve>>(
            laserweld::WELD_CURVE_CONFIG);
        io = std::make_shared<kemra::TDataObject<laserweld::LaserWeldIOConfig>>(
            laserweld::WELD_IO_CONFIG);
        ASSERT_TRUE(kemra::data::mgr().add(curves));
        ASSERT_TRUE(kemra::data::mgr().add(io));
    }
    // The manager is process-wide, so without this the curve and wiring objects of one test would
    // still be registered when the next one starts.
    void TearDown() override { kemra::data::mgr().clear(); }

    template <typename F>
    void editCurves(F&& f) {
        // Changes the stored object in place: fields the callable doesn't touch keep their
        // defaults, which several tests rely on.
        curves->modify(std::forward<F>(f));
    }
    template <typename F>
    void editIO(F&& f) {
        io->modify(std::forward<F>(f));
    }

    // Lines add up over a whole test, so a table-driven test has to compare counts or use texts
    // that differ from row to row.
    g3::CapturedLog log;
    std::shared_ptr<kemra::TDataObject<laserweld::LaserWeldCurve>> curves;
    std::shared_ptr<kemra::TDataObject<laserweld::LaserWeldIOConfig>> io;
};

Json::Value parse(const std::string& text) {
    Json::Value value;
    // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(tarnel_api::utils::LoadFromStringAPI(text, value));
    return value;
}

}  // namespace

// ---- fitting ----

TEST_F(CurveTest, LinearRegressionOfUsableAndUnusableCurves) {
    struct Case {
        const char* name;
        Curve curve;
        bool fitted;
        double slope;
        double intercept;
        // Null means the row makes no claim about the log.
        const char* line;
    };
    // The commands cancel out in a plain sum, but the square of the largest double is infinite, so
    // no finite slope can come out of the fit.
    const double big = std::numeric_limits<double>::max();
    // The feed row shows a least-squares fit through points that aren't on one line. The sums are
    // x 8700, y 350, xy 1310000 and xx 32690000, so the slope is (3 * 1310000 - 8700 * 350) / (3 *
    // 32690000 - 8700 * 8700) = 885000 / 22380000 = 0.03954, and the intercept is (350 - 0.03954 *
    // 8700) / 3 = 1.988.
    const Case cases[] = {
        {"empty", {}, false, -3.0, -4.0, "failed map is empty"},
        {"single", {{1.0, 600}}, false, -3.0, -4.0, "failed map is <2"},
        {"power", {{1.0, 600}, {5.0, 3000}}, true, 600.0, 0.0, nullptr},
        {"feed",
         {{1200.0, 50}, {2500.0, 100}, {5000.0, 200}},
         true,
         0.0395442359,
         1.98838248,
         nullptr},
        {"overflowing sums", {{-big, 0}, {big, 10}}, false, -3.0, -4.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values no row would fit by chance: the refused rows expect them back, which shows that
        // these failures leave both outputs alone.
        double slope = -3.0;
        double intercept = -4.0;
        EXPECT_EQ(linearRegression(c.curve, &slope, &intercept), c.fitted);
        EXPECT_NEAR(slope, c.slope, 1e-9);
        EXPECT_NEAR(intercept, c.intercept, 1e-7);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
}

// This refusal differs from those above: the call returns false but does write its outputs, slope
// 1 and intercept 0. A caller that ignores the result gets the command back unchanged as the
// value.
TEST_F(CurveTest, AllNodesAtOneCommandGiveTheUnitLine) {
    // A map holds one entry per key, so "all at one command" needs values too close to tell.
    double slope = -3.0;
    double intercept = -4.0;
    // The two keys are neighbouring doubles, about 2.2e-16 apart: two entries for the map, but no
    // usable spread to divide by.
    EXPECT_FALSE(
        linearRegression({{1.0, 600}, {std::nextafter(1.0, 2.0), 3000}}, &slope, &intercept));
    EXPECT_EQ(slope, 1.0);
    EXPECT_EQ(intercept, 0.0);
}

// ---- conversions ----

TEST_F(CurveTest, ConversionsBothWaysThroughTheStoredCurves) {
    double command = 0.0;
    // The inverse of the fitted line, (value - intercept) / slope: for the power curve (1200 - 0)
    // / 600 = 2.
    ASSERT_TRUE(WeldCurve_PowerToCmd(1200, &command));
    EXPECT_DOUBLE_EQ(command, 2.0);
    ASSERT_TRUE(WeldCurve_DutyToCmd(80.0, &command));
    EXPECT_DOUBLE_EQ(command, 4000.0);
    ASSERT_TRUE(WeldCurve_FreqToCmd(500, &command));
    EXPECT_DOUBLE_EQ(command, 1250.0);
    ASSERT_TRUE(WeldCurve_FeedToCmd(100, &command));
    // The stored node for feed 100 is at command 2500, yet the answer is (100 - 1.98838) /
    // 0.0395442 = 2478.53. The conversions follow the fitted line and don't look up or interpolate
    // the nodes.
    EXPECT_NEAR(command, 2478.53, 0.01);

    int value = 0;
    ASSERT_TRUE(WeldCurve_CmdToFeed(2500.0, &value));
    EXPECT_EQ(value, 100);  // 100.85 truncated
    ASSERT_TRUE(WeldCurve_CmdToPower(2.0, &value));
    EXPECT_EQ(value, 1200);
    ASSERT_TRUE(WeldCurve_CmdToDuty(4999.0, &value));
    // Just below the next whole number the result still drops to 99; rounding to nearest would
    // break this expectation.
    EXPECT_EQ(value, 99);
    ASSERT_TRUE(WeldCurve_CmdToFreq(1250.0, &value));
    EXPECT_EQ(value, 500);
    // Below zero truncation goes toward zero too.
    ASSERT_TRUE(WeldCurve_CmdToPower(-0.0025, &value));
    // 600 * -0.0025 is -1.5, which becomes -1; rounding down would give -2.
    EXPECT_EQ(value, -1);
}

TEST_F(CurveTest, ConversionsFailWithoutAUsableLineAndLeaveTheOutput) {
    // Two ways to have no usable line: power has too few nodes to fit, and frequency fits a flat
    // line that can't be solved for a command. The flat line is refused in the forward direction
    // too, although 50 could be computed there.
    editCurves([](laserweld::LaserWeldCurve& c) {
        c.power_nodes_data = {{1.0, 600}};
        c.frequency_nodes_data = {{100.0, 50}, {200.0, 50}};  // slope 0
    });
    double command = -7.0;
    int value = -7;
    EXPECT_FALSE(WeldCurve_PowerToCmd(1200, &command));
    EXPECT_FALSE(WeldCurve_CmdToPower(2.0, &value));
    EXPECT_FALSE(WeldCurve_FreqToCmd(500, &command));
    EXPECT_FALSE(WeldCurve_CmdToFreq(150.0, &value));
    EXPECT_EQ(command, -7.0);
    EXPECT_EQ(value, -7);

    // The fixture still holds its pointer to the curves, so the failures below show that the
    // conversions look the object up in the manager on each call.
    kemra::data::mgr().remove(laserweld::WELD_CURVE_CONFIG);
    EXPECT_FALSE(WeldCurve_DutyToCmd(80.0, &command));
    EXPECT_FALSE(WeldCurve_CmdToFeed(2500.0, &value));
}

TEST_F(CurveTest, ConversionsSaturateOrRefuseWhatNoIntHolds) {
    int value = 0;
    // 600 * 1e12 is far outside int. Finite results are pinned to the nearest limit and count as
    // success, while NaN and infinity are refused.
    ASSERT_TRUE(WeldCurve_CmdToPower(1e12, &value));
    EXPECT_EQ(value, INT_MAX);
    ASSERT_TRUE(WeldCurve_CmdToPower(-1e12, &value));
    EXPECT_EQ(value, INT_MIN);
    // Reset, because the saturating calls above have left INT_MIN here and an untouched output
    // couldn't be told from a written one.
    value = -7;
    EXPECT_FALSE(WeldCurve_CmdToPower(kNaN, &value));
    EXPECT_FALSE(WeldCurve_CmdToPower(std::numeric_limits<double>::infinity(), &value));
    EXPECT_EQ(value, -7);
    double command = -7.0;
    EXPECT_FALSE(WeldCurve_DutyToCmd(kNaN, &command));
    EXPECT_EQ(command, -7.0);
}

// The range runs from the lowest to the highest command of the curve, here 1 to 5, both ends
// included. An empty curve has no range and passes the command through.
TEST_F(CurveTest, CommandRangeOfACurve) {
    const Curve curve{{1.0, 600}, {5.0, 3000}};
    EXPECT_EQ(ClampToCurveRange(curve, 0.5), 1.0);
    EXPECT_EQ(ClampToCurveRange(curve, 3.0), 3.0);
    EXPECT_EQ(ClampToCurveRange(curve, 9.0), 5.0);
    EXPECT_EQ(ClampToCurveRange({}, 9.0), 9.0);
}

// ---- speed matching ----

TEST_F(CurveTest, PiecewiseLinearInterpolation) {
    // Outside the keys the end values hold, so there is no extrapolation: 5 gives 100 and 25 gives
    // 200. Inside, 10.25 lies 0.025 of the way from 10 to 20, so 100 + 0.025 * 100 = 102.5, and
    // the fraction survives although the table holds ints.
    const std::map<int, int> table{{10, 100}, {20, 200}};
    const std::pair<double, double> cases[] = {{5, 100},  {25, 200}, {15, 150},     {19.5, 195},
                                               {10, 100}, {20, 200}, {10.25, 102.5}};
    for (const auto& [x, y] : cases) {
        EXPECT_DOUBLE_EQ(InterpolateCurve(table, x), y) << x;
    }
    // No table and no number both give 0, which a caller can't tell from a genuine 0 in the table.
    EXPECT_EQ(InterpolateCurve({}, 15), 0.0);
    EXPECT_EQ(InterpolateCurve(table, kNaN), 0.0);
    // Keys below zero: the segment around x, not the one past it.
    const std::map<int, int> below{{-6, 0}, {-5, 100}};
    // Halfway between -6 and -5, hence 50. Cutting -5.5 to an int would give -5, a key that
    // already lies past x.
    EXPECT_DOUBLE_EQ(InterpolateCurve(below, -5.5), 50.0);
}

TEST_F(CurveTest, MatchLookupPerChannel) {
    laserweld::PowerData table;
    table.power_enable = true;
    table.frequency_enable = true;
    table.dutycycle_enable = true;
    // Each row is speed, power, frequency and duty cycle, in that order. At speed 12.5, a quarter
    // of the way between the rows, the duty cycle is 20 + 0.25 * (60 - 20) = 30.
    table.power_data[0] = {10, 1000, 100, 20};
    table.power_data[1] = {20, 2000, 300, 60};
    double out = -1.0;
    EXPECT_TRUE(ParamMatch_PowerAtSpeed(table, &out, 15));
    EXPECT_DOUBLE_EQ(out, 1500);
    EXPECT_TRUE(ParamMatch_FrequencyAtSpeed(table, &out, 15));
    EXPECT_DOUBLE_EQ(out, 200);
    EXPECT_TRUE(ParamMatch_DutyCycleAtSpeed(table, &out, 12.5));
    EXPECT_DOUBLE_EQ(out, 30);

    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(laserweld::PowerData&);
        double speed;
    };
    // In the "one speed" row both entries end up at speed 10, which leaves a single point after
    // keying by speed, so it is refused like a single row.
    const Case refusals[] = {
        {"disabled", [](laserweld::PowerData& t) { t.power_enable = false; }, 15},
        {"single row", [](laserweld::PowerData& t) { t.power_data.erase(1); }, 15},
        {"no rows", [](laserweld::PowerData& t) { t.power_data.clear(); }, 15},
        {"one speed", [](laserweld::PowerData& t) { t.power_data[1].speed = 10; }, 15},
        {"speed not a number", [](laserweld::PowerData&) {}, kNaN},
    };
    for (const Case& c : refusals) {
        // A fresh copy per row keeps one change from leaking into the next.
        laserweld::PowerData changed = table;
        c.change(changed);
        out = -1.0;
        EXPECT_FALSE(ParamMatch_PowerAtSpeed(changed, &out, c.speed)) << c.name;
        // Unlike the curve conversions, a refused match overwrites the output with 0.
        EXPECT_EQ(out, 0.0) << c.name;
    }
    // Rows of the same speed: the highest row index wins.
    table.power_data[2] = {20, 4000, 0, 0};
    EXPECT_TRUE(ParamMatch_PowerAtSpeed(table, &out, 15));
    // Row 2 replaces the 2000 of row 1 at speed 20, so the midpoint is (1000 + 4000) / 2 = 2500.
    EXPECT_DOUBLE_EQ(out, 2500);
}

// ---- curve payloads ----

TEST_F(CurveTest, PayloadOfOneCurve) {
    struct Case {
        const char* name;
        const char* payload;
        bool found;
        int count;
        Curve curve;
    };
    // A payload yields one curve even if it carries several: power goes before feed and frequency
    // before duty, whatever the order in the text. The count is returned as sent, not cut to the
    // array. Nodes the array lacks read as command 0 with value 0 and fall together on one map
    // key, so a count of 2000000000 still gives a single entry. A command sent twice keeps its
    // last value.
    const Case cases[] = {
        {"feed",
         R"({"laser_feed_node": 3, "feed_nodes_data": [[1200, 50], [2500, 100], [5000, 200]]})",
         true,
         3,
         {{1200.0, 50}, {2500.0, 100}, {5000.0, 200}}},
        {"power first",
         R"({"laser_feed_node": 1, "feed_nodes_data": [[1, 1]],
                            "laser_power_node": 2, "power_nodes_data": [[1, 600], [5, 3000]]})",
         true,
         2,
         {{1.0, 600}, {5.0, 3000}}},
        {"frequency before duty",
         R"({"laser_dutycycle_node": 1, "dutycycle_nodes_data": [[1, 1]],
                                      "laser_frequency_node": 1, "frequency_nodes_data": [[2, 2]]})",
         true,
         1,
         {{2.0, 2}}},
        {"zero count", R"({"laser_power_node": 0, "power_nodes_data": [[1, 600]]})", true, 0, {}},
        {"same command twice",
         R"({"laser_power_node": 3, "power_nodes_data": [[1, 5], [2, 6], [1, 7]]})",
         true,
         3,
         {{1.0, 7}, {2.0, 6}}},
        {"count past the array",
         R"({"laser_power_node": 3, "power_nodes_data": [[1, 5]]})",
         true,
         3,
         {{0.0, 0}, {1.0, 5}}},
        {"count far past the array",
         R"({"laser_power_node": 2000000000, "power_nodes_data": []})",
         true,
         2000000000,
         {{0.0, 0}}},
        {"no array", R"({"laser_power_node": 2})", true, 2, {{0.0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value payload = parse(c.payload);
        int count = -1;
        Curve curve;
        EXPECT_EQ(ParseWeldCurveJson(kemra::JsonRef(payload), &count, &curve), c.found);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(curve, c.curve);
    }
}

TEST_F(CurveTest, PayloadWithoutACurveOrWithBadValues) {
    // The count key is what marks a curve; nodes without it are no curve, and both outputs keep
    // what they held.
    const Json::Value none = parse(R"({"power_nodes_data": [[1, 600]]})");
    int count = -1;
    Curve curve{{9.0, 9}};
    EXPECT_FALSE(ParseWeldCurveJson(kemra::JsonRef(none), &count, &curve));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(curve, (Curve{{9.0, 9}}));

    // A count that is text, a command that is text, and a value too large for int. Each comes back
    // as false, not as an exception to the caller.
    const char* bad[] = {
        R"({"laser_power_node": "two"})",
        R"({"laser_power_node": 1, "power_nodes_data": [["one", 600]]})",
        R"({"laser_power_node": 1, "power_nodes_data": [[1, 1e20]]})",
    };
    for (const char* text : bad) {
        const Json::Value payload = parse(text);
        Curve read;
        EXPECT_FALSE(ParseWeldCurveJson(kemra::JsonRef(payload), &count, &read)) << text;
    }
    EXPECT_TRUE(log.contains("curve payload unreadable"));
}

// ---- the main switch's curve check ----

TEST_F(CurveTest, CurveCheckLooksOnlyAtEnabledChannels) {
    // Defaults: no channel enabled, node counts 0.
    EXPECT_TRUE(CheckWeldCurveSave());
    // Empty node maps would fail an enabled channel, but with no channel switched on they aren't
    // looked at.
    editCurves([](laserweld::LaserWeldCurve& c) {
        c.power_nodes_data.clear();
        c.feed_nodes_data.clear();
    });
    EXPECT_TRUE(CheckWeldCurveSave());
}

TEST_F(CurveTest, CurveCheckOfEachChannel) {
    struct Case {
        const char* name;
        void (*wire)(laserweld::LaserWeldIOConfig&);
        void (*curve)(laserweld::LaserWeldCurve&);
        bool ok;
        const char* line;  // null: no log line
    };
    // The declared count and the node map are checked separately, and both must fit. Counts 1 and
    // 11 fail while 2 and 10 pass; one point fails despite a count of 2, and eleven points fail
    // despite a count of 3. The feed curve hangs on the wire speed switch.
    const Case cases[] = {
        {"power count 1", [](auto& c) { c.power_enabled = true; },
         [](auto& c) { c.laser_power_node = 1; }, false, "failed laser_power_node is error"},
        {"power one point", [](auto& c) { c.power_enabled = true; },
         [](auto& c) {
             c.laser_power_node = 2;
             c.power_nodes_data = {{1.0, 600}};
         },
         false, "failed map is error"},
        {"power fine", [](auto& c) { c.power_enabled = true; },
         [](auto& c) { c.laser_power_node = 2; }, true, nullptr},
        {"frequency count 11", [](auto& c) { c.frequency_enabled = true; },
         [](auto& c) { c.laser_frequency_node = 11; }, false, nullptr},
        {"duty count 10", [](auto& c) { c.duty_cycle_enabled = true; },
         [](auto& c) { c.laser_dutycycle_node = 10; }, true, nullptr},
        {"wire speed needs the feed curve", [](auto& c) { c.wire_speed_enabled = true; },
         [](auto& c) { c.laser_feed_node = 0; }, false, nullptr},
        {"feed eleven points", [](auto& c) { c.wire_speed_enabled = true; },
         [](auto& c) {
             c.laser_feed_node = 3;
             for (int i = 0; i < 11; ++i)
                 c.feed_nodes_data[i] = i;
         },
         false, "failed map is error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects go back to their defaults, or a channel enabled by an earlier row would
        // stay on and be checked again.
        io->set(laserweld::LaserWeldIOConfig());
        curves->set(laserweld::LaserWeldCurve());
        editIO(c.wire);
        editCurves(c.curve);
        // The log isn't emptied between rows, so only the growth of these counts belongs to the
        // current row.
        const size_t powerLines = log.count("failed laser_power_node is error");
        const size_t mapLines = log.count("failed map is error");
        EXPECT_EQ(CheckWeldCurveSave(), c.ok);
        const size_t newLines = log.count("failed laser_power_node is error") - powerLines +
                                log.count("failed map is error") - mapLines;
        // Exactly one line for a logged failure. For the other rows neither of the two texts may
        // appear, even when the check fails.
        EXPECT_EQ(newLines, c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line, g3::INFO.value));
        }
    }
}
