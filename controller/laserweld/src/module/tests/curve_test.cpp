/*
 * Checks how LaserWeldCurve carries its four point tables between JSON and memory. Each table is a
 * count beside points keyed by x. deserialize reads a whole document, takes counts and arrays
 * separately and returns false on bad input. The update methods instead read one wrapped payload,
 * use its count to cut the array, and throw on bad input. Count and points may therefore disagree,
 * and serialize settles it by writing no more points than either allows. The cases go from
 * defaults and round trips to odd counts, input that fails part-way, and logging.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "g3log/capture.h"
#include "json_text.h"
#include "module/lumvex_data_def.h"

namespace laserweld {
namespace {

using test::parseJson;
using Points = LaserWeldCurve::Points;

// The defaults are spelled out here and not taken from a fresh LaserWeldCurve, so a changed
// default in the type makes these tests fail.
const Points DEFAULT_POWER{{1.0, 600}, {5.0, 3000}};
const Points DEFAULT_FEED{{1200.0, 50}, {2500.0, 100}, {5000.0, 200}};
const Points DEFAULT_DUTYCYCLE{{500.0, 10}, {5000.0, 100}};
const Points DEFAULT_FREQUENCY{{250.0, 100}, {5000.0, 2000}};

TEST(CurveTest, FreshValueHoldsDefaultPointsButWritesEmptyCurves) {
    const LaserWeldCurve curve;
    EXPECT_EQ(curve.power_nodes_data, DEFAULT_POWER);
    EXPECT_EQ(curve.feed_nodes_data, DEFAULT_FEED);
    EXPECT_EQ(curve.dutycycle_nodes_data, DEFAULT_DUTYCYCLE);
    EXPECT_EQ(curve.frequency_nodes_data, DEFAULT_FREQUENCY);
    // The counts start at 0, and serialize is capped by the count, so the arrays come out empty
    // although the points are held.
    EXPECT_EQ(curve.serialize(), parseJson(R"({
        "laser_power_node": 0, "laser_feed_node": 0, "laser_dutycycle_node": 0,
        "laser_frequency_node": 0, "power_nodes_data": [], "feed_nodes_data": [],
        "dutycycle_nodes_data": [], "frequency_nodes_data": []})"));
}

TEST(CurveTest, ReadPointsComeOutInAscendingXAsRealAndInt) {
    LaserWeldCurve curve;
    // The x values arrive as 5, 1.5, 3, out of order and partly integers, so one input shows both
    // the sorting and the change of x to a real.
    ASSERT_TRUE(curve.deserialize(parseJson(R"({
        "laser_power_node": 3, "power_nodes_data": [[5, 1], [1.5, 2], [3, 3]],
        "laser_frequency_node": 1, "frequency_nodes_data": [[100.0, 7]]})")));
    const Json::Value v = curve.serialize();
    // JsonCpp compares types before values, so the expected text must say 3.0 and 5.0; an integer
    // 3 would not equal the real that is written.
    EXPECT_EQ(v["power_nodes_data"], parseJson("[[1.5, 2], [3.0, 3], [5.0, 1]]"));
    EXPECT_EQ(v["power_nodes_data"][0][0].type(), Json::realValue);
    EXPECT_EQ(v["power_nodes_data"][0][1].type(), Json::intValue);
    EXPECT_EQ(v["frequency_nodes_data"], parseJson("[[100.0, 7]]"));

    LaserWeldCurve reread;
    // Reading back what was written must lose nothing: the counts 3 and 1 match the points held,
    // so no point is cut on the second pass.
    ASSERT_TRUE(reread.deserialize(v));
    EXPECT_EQ(reread.serialize(), v);
}

TEST(CurveTest, DeserializeLetsALaterEqualXWinAndMissingCurvesEmpty) {
    LaserWeldCurve curve;
    // Both elements have x 1 and the points are keyed by x, so 700 replaces 600 and one point
    // remains.
    ASSERT_TRUE(curve.deserialize(parseJson(R"({"power_nodes_data": [[1, 600], [1, 700]]})")));
    EXPECT_EQ(curve.power_nodes_data, (Points{{1.0, 700}}));
    // A member the document lacks replaces the default: the count becomes 0 and the table empty.
    // An update differs, since it leaves the other tables alone.
    EXPECT_EQ(curve.laser_feed_node, 0);
    EXPECT_TRUE(curve.feed_nodes_data.empty());
    EXPECT_TRUE(curve.dutycycle_nodes_data.empty());
}

TEST(CurveTest, FeedUpdateTakesTheFirstCountElementsAndTouchesNothingElse) {
    LaserWeldCurve curve;
    curve.laser_power_node = 2;
    // Five elements come with a count of 3, so the points at x 40 and 50 are dropped by the update
    // itself and not merely hidden by serialize.
    ASSERT_TRUE(curve.FeedUpdate(parseJson(R"({"set_weld_curve_feed_config": {
        "laser_feed_node": 3,
        "feed_nodes_data": [[10, 1], [20, 2], [30, 3], [40, 4], [50, 5]]}})")));
    EXPECT_EQ(curve.laser_feed_node, 3);
    EXPECT_EQ(curve.feed_nodes_data, (Points{{10.0, 1}, {20.0, 2}, {30.0, 3}}));
    // The 2 set by hand before the update is no default, so a reset of the other counts would show
    // here.
    EXPECT_EQ(curve.laser_power_node, 2);
    EXPECT_EQ(curve.power_nodes_data, DEFAULT_POWER);
    EXPECT_EQ(curve.dutycycle_nodes_data, DEFAULT_DUTYCYCLE);
    EXPECT_EQ(curve.frequency_nodes_data, DEFAULT_FREQUENCY);
    EXPECT_EQ(curve.laser_dutycycle_node, 0);
}

// One row of the table: the count sent along with an array of two points, and what must come of
// it.
struct CountCase {
    int count;
    size_t points;  // points held after the update
    int written;    // points written by serialize
};

// GoogleTest finds this function by argument-dependent lookup to name the failing row, so it has
// to stay in the namespace of CountCase.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << "count " << c.count;
}

class UpdateCount : public ::testing::TestWithParam<CountCase> {};

// Every kind shares the rule; the duty-cycle update stands for them.
TEST_P(UpdateCount, StoresTheCountAndNeverReadsPastTheArray) {
    const CountCase& c = GetParam();
    Json::Value payload = parseJson(R"({"set_weld_curve_dutycycle_config": {
        "dutycycle_nodes_data": [[100, 1], [200, 2]]}})");
    // The count is put in after parsing, so one payload text serves each row.
    payload["set_weld_curve_dutycycle_config"]["laser_dutycycle_node"] = c.count;
    LaserWeldCurve curve;
    ASSERT_TRUE(curve.DutycycleUpdate(payload));
    // The count is kept as sent, even -2 or 5; the clamping applies to the points held and
    // written.
    EXPECT_EQ(curve.laser_dutycycle_node, c.count);
    EXPECT_EQ(curve.dutycycle_nodes_data.size(), c.points);
    EXPECT_EQ(curve.dutycycle_nodes_data.count(0.0), 0u);  // no point made up past the end
    const Json::Value written = curve.serialize();
    EXPECT_EQ(written["dutycycle_nodes_data"].size(), static_cast<unsigned>(c.written));
    EXPECT_EQ(written["laser_dutycycle_node"].asInt(), c.count);
}

// The rows lie below, at and above the array length of 2: -2 and 0 take nothing, 1 cuts, 2 fits, 5
// and INT_MAX stop at the end of the array.
INSTANTIATE_TEST_SUITE_P(Counts, UpdateCount,
                         ::testing::Values(CountCase{0, 0, 0}, CountCase{-2, 0, 0},
                                           CountCase{1, 1, 1}, CountCase{2, 2, 2},
                                           CountCase{5, 2, 2}, CountCase{INT_MAX, 2, 2}));

TEST(CurveTest, SerializeNeverWritesMorePointsThanHeldOrCounted) {
    LaserWeldCurve curve;
    curve.laser_power_node = 10;  // more than the two points held
    curve.laser_feed_node = 2;    // fewer than the three points held
    curve.laser_frequency_node = -7;
    const Json::Value v = curve.serialize();
    EXPECT_EQ(v["power_nodes_data"], parseJson("[[1.0, 600], [5.0, 3000]]"));
    EXPECT_EQ(v["feed_nodes_data"], parseJson("[[1200.0, 50], [2500.0, 100]]"));
    EXPECT_EQ(v["frequency_nodes_data"], parseJson("[]"));
    // The written count stays 10 although two points go out, so a reader must not take it for the
    // array length.
    EXPECT_EQ(v["laser_power_node"].asInt(), 10);
}

TEST(CurveTest, CountsAndArraysAreReadIndependently) {
    LaserWeldCurve curve;
    // deserialize does not cut by the count: three elements, two of them with x 1, leave two
    // points while the count stays 4.
    ASSERT_TRUE(curve.deserialize(
        parseJson(R"({"laser_power_node": 4, "power_nodes_data": [[1, 1], [1, 2], [2, 3]]})")));
    EXPECT_EQ(curve.laser_power_node, 4);
    EXPECT_EQ(curve.power_nodes_data.size(), 2u);
    EXPECT_EQ(curve.serialize()["power_nodes_data"].size(), 2u);
}

// An update that cannot be read whole must leave the live curve as it was.
TEST(CurveTest, FailedUpdateThrowsAndLeavesTheCurveAndCount) {
    // The payloads break at different depths: an x that is text, an element that is no array, a
    // table that is an object, a count that is an array, a wrapper that is a number, and no
    // wrapper. The first two hold a good point before the bad one, which would expose storing
    // while reading.
    const char* const bad[] = {
        R"({"set_weld_curve_power_config": {"laser_power_node": 2,
            "power_nodes_data": [[10, 1], ["x", 2]]}})",
        R"({"set_weld_curve_power_config": {"laser_power_node": 2,
            "power_nodes_data": [[10, 1], 7]}})",
        R"({"set_weld_curve_power_config": {"laser_power_node": 2, "power_nodes_data": {}}})",
        R"({"set_weld_curve_power_config": {"laser_power_node": [], "power_nodes_data": []}})",
        R"({"set_weld_curve_power_config": 5})",
        R"({"other": {}})",
    };
    for (const char* payload : bad) {
        LaserWeldCurve curve;
        curve.laser_power_node = 2;
        EXPECT_ANY_THROW(curve.PowerUpdate(parseJson(payload))) << payload;
        EXPECT_EQ(curve.laser_power_node, 2) << payload;
        EXPECT_EQ(curve.power_nodes_data, DEFAULT_POWER) << payload;
    }
}

TEST(CurveTest, NanXIsRefused) {
    // JSON text cannot express NaN, so the point is built by hand. NaN compares false with every
    // number and would upset the ordering of points keyed by x, so the update throws and
    // deserialize returns false.
    Json::Value point(Json::arrayValue);
    point.append(std::numeric_limits<double>::quiet_NaN());
    point.append(5);
    Json::Value payload;
    payload["set_weld_curve_frequency_config"]["laser_frequency_node"] = 1;
    payload["set_weld_curve_frequency_config"]["frequency_nodes_data"].append(point);
    LaserWeldCurve curve;
    EXPECT_ANY_THROW(curve.FrequencyUpdate(payload));
    EXPECT_EQ(curve.frequency_nodes_data, DEFAULT_FREQUENCY);

    Json::Value value;
    value["frequency_nodes_data"].append(point);
    EXPECT_FALSE(curve.deserialize(value));
    EXPECT_EQ(curve.frequency_nodes_data, DEFAULT_FREQUENCY);
}

// A curve is replaced only when its whole array was read; the counts are all read first.
TEST(CurveTest, FailedDeserializeKeepsTheCurveItWasReading) {
    LaserWeldCurve curve;
    g3::CapturedLog log;
    // The power table reads whole and is replaced. The feed table fails at its second point and
    // keeps its defaults, and reading ends there, so the duty-cycle table is not reached although
    // it is good. A caller that needs all or nothing must read into a separate object.
    EXPECT_FALSE(curve.deserialize(parseJson(R"({
        "laser_power_node": 1, "laser_feed_node": 2, "laser_dutycycle_node": 3,
        "laser_frequency_node": 4,
        "power_nodes_data": [[7, 70]],
        "feed_nodes_data": [[1, 10], [2, "y"]],
        "dutycycle_nodes_data": [[9, 90]]})")));
    EXPECT_EQ(curve.power_nodes_data, (Points{{7.0, 70}}));
    EXPECT_EQ(curve.feed_nodes_data, DEFAULT_FEED);
    EXPECT_EQ(curve.dutycycle_nodes_data, DEFAULT_DUTYCYCLE);
    EXPECT_EQ(curve.laser_feed_node, 2);
    EXPECT_EQ(curve.laser_frequency_node, 4);
    EXPECT_FALSE(log.contains("error"));
}

TEST(CurveTest, OnlyPowerPointsAreLogged) {
    LaserWeldCurve curve;
    g3::CapturedLog log;
    curve.PowerUpdate(parseJson(
        R"({"set_weld_curve_power_config": {"laser_power_node": 1, "power_nodes_data": [[2.5, 900]]}})"));
    curve.FeedUpdate(parseJson(
        R"({"set_weld_curve_feed_config": {"laser_feed_node": 1, "feed_nodes_data": [[3.5, 9]]}})"));
    EXPECT_EQ(log.count("LaserWeldCurve PowerUpdate point.first 2.5"), 1u);
    EXPECT_EQ(log.count("LaserWeldCurve PowerUpdate point.second 900"), 1u);
    // No other text in this test contains 3.5, so finding none of it shows that the feed point
    // stayed out of the log.
    EXPECT_EQ(log.count("3.5"), 0u);

    // The returned document is ignored because the log lines are what is checked here.
    curve.serialize();
    EXPECT_TRUE(log.contains("LaserWeldCurve serialize", g3::INFO.value));
    EXPECT_EQ(log.count("LaserWeldCurve serialize point.first 2.5"), 1u);
    EXPECT_EQ(log.count("LaserWeldCurve serialize point.second 900"), 1u);
}

}  // namespace
}  // namespace laserweld
