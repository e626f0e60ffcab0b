// The chart's scale and the reading of the controller's fit, without a page.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "curve_test_support.h"
#include "page/characteristicscurvepage.h"

namespace curvetest {
namespace {

// Checks the chart arithmetic of CharacteristicsCurvePage through its static functions, so no page
// object is built. Axis bounds are derived from the points and tick steps from the bounds; the
// fit's slope and intercept and the stored point pairs are read from JSON. Tables of named cases
// pin the results, and malformed input must give defined values too.
TEST(CurveChartScale, TickStepsOfAxisBounds) {
    const std::pair<int, int> cases[] = {{7, 1},         {11, 6},   {21, 8},     {99, 22},
                                         {100, 40},      {101, 60}, {1001, 600}, {6001, 1600},
                                         {65536, 16000}, {0, 1},    {-5, 1}};
    for (const auto& [value, step] : cases) {
        EXPECT_EQ(CharacteristicsCurvePage::computeScale(value), step) << value;
    }
}

TEST(CurveChartScale, LargestBoundStaysInRange) {
    // Rounding a step up near INT_MAX could overflow int and turn negative, hence the check for a
    // positive result.
    EXPECT_GT(CharacteristicsCurvePage::computeScale(INT_MAX), 0);
}

struct RangeCase {
    const char* name;
    QList<QPointF> points;
    CharacteristicsCurvePage::ChartRange expected;
};

TEST(CurveChartRange, BoundsGrowWithThePoints) {
    // An upper bound lies just above the largest coordinate, but not below 10 in x and 5 in y:
    // 1000 gives 1001 with step 600 and 65535.99 gives 65536, while 10 in x stays 10.
    const RangeCase cases[] = {
        {"small", {{0, 0}, {5.5, 3}}, {2, 0, 10, 1, 0, 5}},
        {"tall", {{0, 0}, {10, 1000}}, {2, 0, 10, 600, 0, 1001}},
        {"power full scale", {{0, 0}, {65535.99, 6000}}, {16000, 0, 65536, 1600, 0, 6001}},
        {"duty cycle", {{1, 1}, {100, 100}}, {60, 0, 101, 60, 0, 101}},
        {"none", {}, {2, 0, 10, 1, 0, 5}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto range = CharacteristicsCurvePage::chartRangeFor(c.points);
        EXPECT_EQ(range.xStep, c.expected.xStep);
        EXPECT_EQ(range.xMin, c.expected.xMin);
        EXPECT_EQ(range.xMax, c.expected.xMax);
        EXPECT_EQ(range.yStep, c.expected.yStep);
        EXPECT_EQ(range.yMin, c.expected.yMin);
        EXPECT_EQ(range.yMax, c.expected.yMax);
    }
}

struct FitCase {
    const char* name;
    QJsonArray reply;
    double slope;
    double intercept;
};

QJsonObject fitElement(const QJsonValue& slope, const QJsonValue& intercept) {
    return element("compute_curve_config",
                   QJsonObject{{"Node", 2}, {"slope", slope}, {"intercept", intercept}});
}

TEST(CurveFitReply, LastElementDecidesAndMissingNumbersReadZero) {
    const FitCase cases[] = {
        {"answer", {fitElement(2.5, -1.25)}, 2.5, -1.25},
        {"empty leaves the values", {}, 99, 99},
        {"second without answer", {fitElement(2.5, 1), QJsonObject{{"Other", 1}}}, 0, 0},
        {"second answers", {QJsonObject{}, fitElement(4, 3)}, 4, 3},
        {"texts", {fitElement("2", "3")}, 0, 0},
        {"not an object", {QJsonValue(7)}, 0, 0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 occurs in no reply, so a result of 99 shows that the values were left alone, and 0
        // that they were written.
        double slope = 99;
        double intercept = 99;
        // The intercept goes before the slope; both are double, so swapped arguments would still
        // compile.
        CharacteristicsCurvePage::parseJsonRetArray(c.reply, intercept, slope);
        EXPECT_DOUBLE_EQ(slope, c.slope);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
    }
}

TEST(CurveStoredPairs, OnlyPairsOfTwoNumbersAreKept) {
    const QJsonArray stored{
        QJsonArray{1.0, 10},    QJsonArray{"x", 20},         QJsonArray{2.0, 20, 3}, QJsonValue(5),
        QJsonArray{3.5, 100.7}, QJsonArray{QJsonValue(), 1}, QJsonArray{4.0, 40}};
    // The fraction of 100.7 survives this step; the page's table drops it, where StoredFeedCurves
    // expects 100.
    const QList<QPointF> points = CharacteristicsCurvePage::convertJsonArrayToPoints(stored);
    EXPECT_EQ(points, (QList<QPointF>{{1, 10}, {3.5, 100.7}, {4, 40}}));
}

}  // namespace
}  // namespace curvetest
