/*
 * Paints the chart into a recording device and compares the captured lines, ellipses, texts and
 * colours with exact pixel positions. A test sets up the fixture's chart, records a paint and
 * picks its part from the recording, by drawing order or by position. At the fixture's size the
 * plot spans x 50 to 360 and y 20 to 234, with values growing upwards. The last test runs the
 * event loop instead and counts real paint events.
 */
#include "customchart.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>

#include "recording_paint_device.h"
#include "wait_until.h"

namespace {

// Literal pixels in the tests, such as 360 = 380 - 20 and 234 = 259 - 25, hold only for this size.
constexpr int kW = 380;
constexpr int kH = 259;

// Tick labels of the x axis (baseline at h - 5) in drawing order, with their columns.
QStringList xLabels(const Recording& r, const QString& xTitle = QString()) {
    QStringList labels;
    for (const RecordedText& t : r.texts) {
        // The x title shares this baseline, so its text must be passed in to keep it out. The
        // default null string equals an empty one, which drops empty texts too.
        if (qRound(t.at.y()) == kH - 5 && t.text != xTitle) {
            labels << t.text;
        }
    }
    return labels;
}

// Tick labels of the y axis (drawn at x = 10).
QStringList yLabels(const Recording& r) {
    QStringList labels;
    for (const RecordedText& t : r.texts) {
        if (qRound(t.at.x()) == 10) {
            labels << t.text;
        }
    }
    return labels;
}

// Tick marks: short lines from the axis.
QVector<int> xTickColumns(const Recording& r) {
    QVector<int> columns;
    for (const QLine& l : r.lines) {
        // Both ends are compared, because the frame's left and right sides are vertical and also
        // end at kH - 25.
        if (l.x1() == l.x2() && l.y1() == kH - 30 && l.y2() == kH - 25) {
            columns << l.x1();
        }
    }
    return columns;
}

QVector<int> yTickRows(const Recording& r) {
    QVector<int> rows;
    for (const QLine& l : r.lines) {
        if (l.y1() == l.y2() && l.x1() == 50 && l.x2() == 55) {
            rows << l.y1();
        }
    }
    return rows;
}

class CustomChartTest : public ::testing::Test {
  protected:
    void SetUp() override { chart.resize(kW, kH); }

    // Lines other than the frame and the ticks: the fitted line.
    QVector<QLine> fittedLines() {
        const Recording r = recordPaint(chart);
        QVector<QLine> lines;
        // Skips the frame by index, which relies on its four lines being drawn before anything
        // else.
        for (const QLine& l : r.lines.mid(4)) {
            const bool xTick = l.y1() == kH - 30 && l.y2() == kH - 25 && l.x1() == l.x2();
            const bool yTick = l.x1() == 50 && l.x2() == 55 && l.y1() == l.y2();
            if (!xTick && !yTick) {
                lines << l;
            }
        }
        return lines;
    }

    CustomChart chart;
};

TEST_F(CustomChartTest, FormGivesNameSizeAndTitle) {
    CustomChart fresh;
    EXPECT_EQ(fresh.objectName(), "CustomChart");
    EXPECT_EQ(fresh.size(), QSize(kW, kH));
    EXPECT_EQ(fresh.windowTitle(), "Form");
    EXPECT_FALSE(fresh.hasLine());
}

TEST_F(CustomChartTest, DefaultScalesFrameAndTicks) {
    const Recording r = recordPaint(chart);
    ASSERT_GE(r.lines.size(), 4);
    EXPECT_EQ(r.lines[0], QLine(50, 234, 360, 234));
    EXPECT_EQ(r.lines[1], QLine(50, 20, 50, 234));
    EXPECT_EQ(r.lines[2], QLine(50, 20, 360, 20));
    EXPECT_EQ(r.lines[3], QLine(360, 20, 360, 234));
    // The x axis leaves its end value 10 without a label, while the y axis labels both ends.
    EXPECT_EQ(xLabels(r), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(yLabels(r), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(xTickColumns(r).first(), 50);
    EXPECT_EQ(yTickRows(r).first(), 234);
    EXPECT_EQ(yTickRows(r).last(), 20);
}

TEST_F(CustomChartTest, ScaleEndsAtTheFirstStepPastTheMaximum) {
    // The y maximum 5 falls exactly on a step, so that scale ends there: six units from row 234 up
    // to row 20.
    chart.setRange("mm", 3, 0, 10, "W", 1, -1, 5);
    const Recording r = recordPaint(chart);
    // x end 12: 310 px for 12 units, the tick of 3 at 50 + round(77.5) = 128.
    EXPECT_EQ(xLabels(r), QStringList({"0mm", "3mm", "6mm", "9mm"}));
    EXPECT_EQ(xTickColumns(r), QVector<int>({50, 128, 205, 283}));
    EXPECT_EQ(yLabels(r), QStringList({"-1W", "0W", "1W", "2W", "3W", "4W", "5W"}));
    EXPECT_EQ(yTickRows(r).first(), 234);
    EXPECT_EQ(yTickRows(r).last(), 20);
}

TEST_F(CustomChartTest, PointsAreSmallDiscsAtTheirPixels) {
    chart.setRange("", 1, 2, 12, "", 5, 100, 150);
    chart.setPoints({QPointF(2, 100), QPointF(7, 125), QPointF(12, 150)});
    const Recording r = recordPaint(chart);
    ASSERT_EQ(r.ellipses.size(), 3);
    EXPECT_EQ(r.ellipses[0].rect, QRect(47, kH - 28, 6, 6));
    // x = 7 is 5 of 10 units, so 155 of 310 px; y = 125 is 25 of 50, so 107 of 214 px. The disc is
    // 6 px wide, hence the 3 px offset to its corner.
    EXPECT_EQ(r.ellipses[1].rect, QRect(50 + 155 - 3, 234 - 107 - 3, 6, 6));
    EXPECT_EQ(r.ellipses[2].rect, QRect(357, 17, 6, 6));
    EXPECT_EQ(r.ellipses[0].brush, QColor(Qt::black));
}

TEST_F(CustomChartTest, FlatSlopeDrawsNoLineButIsRemembered) {
    // Slopes this near zero count as flat on either side; hasLine() tells that a line was set, not
    // that it is visible.
    for (double slope : {0.0, 1e-7, -1e-7}) {
        chart.setLine(slope, 5);
        EXPECT_TRUE(chart.hasLine());
        EXPECT_TRUE(fittedLines().isEmpty()) << slope;
    }
}

TEST_F(CustomChartTest, LineIsClippedToThePlot) {
    chart.setLine(1, 0);
    EXPECT_EQ(fittedLines(), QVector<QLine>({QLine(50, 234, 360, 20)}));

    // Steep: leaves through the top at x = 1.
    chart.setLine(10, 0);
    EXPECT_EQ(fittedLines(), QVector<QLine>({QLine(50, 234, 81, 20)}));

    // Starts below the plot: enters through the bottom at x = 2.
    chart.setLine(2, -4);
    // y = 2x - 4 is 0 at x = 2 (50 + 62 = 112) and 10 at x = 7 (50 + 217 = 267).
    EXPECT_EQ(fittedLines(), QVector<QLine>({QLine(112, 234, 267, 20)}));
}

TEST_F(CustomChartTest, TitlesAndUnitsAreDrawn) {
    chart.setTips("mm/s", "W");
    const Recording r = recordPaint(chart);
    ASSERT_GE(r.texts.size(), 2);
    // The titles are drawn last, x before y, so they are found from the end however many tick
    // labels precede them.
    EXPECT_EQ(r.texts[r.texts.size() - 2].text, "mm/s");
    EXPECT_EQ(r.texts[r.texts.size() - 2].at.toPoint(), QPoint(kW - 50, kH - 5));
    EXPECT_EQ(r.texts.last().text, "W");
    EXPECT_EQ(r.texts.last().at.toPoint(), QPoint(45, 15));
}

TEST_F(CustomChartTest, DegenerateRangesDrawOnlyFrameAndTitles) {
    struct Case {
        int xStep, xMin, xMax, yStep, yMin, yMax;
    };
    // In order: zero and negative x step, empty and reversed x range, zero y step, empty y range.
    // One bad axis is enough to suppress the points.
    const Case cases[] = {
        {0, 0, 10, 1, 0, 10}, {-2, 0, 10, 1, 0, 10}, {1, 5, 5, 1, 0, 10},
        {1, 8, 2, 1, 0, 10},  {1, 0, 10, 0, 0, 10},  {1, 0, 10, 1, 7, 7},
    };
    for (const Case& c : cases) {
        chart.setRange("", c.xStep, c.xMin, c.xMax, "", c.yStep, c.yMin, c.yMax);
        chart.setPoints({QPointF(1, 1)});
        chart.setLine(1, 0);
        chart.setTips("x", "y");
        const Recording r = recordPaint(chart);
        EXPECT_TRUE(r.ellipses.isEmpty());
        EXPECT_TRUE(r.hasText("x"));
        EXPECT_TRUE(r.hasText("y"));
        EXPECT_EQ(r.lines.mid(0, 4),
                  QVector<QLine>({QLine(50, 234, 360, 234), QLine(50, 20, 50, 234),
                                  QLine(50, 20, 360, 20), QLine(360, 20, 360, 234)}));
    }
}

TEST_F(CustomChartTest, WideRangesAndFarValuesStayBounded) {
    // The span of 4000000000 and the step after 2000000000 both exceed a 32-bit int, so scale
    // arithmetic done in int would overflow.
    chart.setRange("", 1000000000, -2000000000, 2000000000, "", 1, 0, 10);
    chart.setPoints({QPointF(1e300, 5), QPointF(qQNaN(), 5)});
    chart.setLine(1e300, -1e300);
    const Recording r = recordPaint(chart);
    EXPECT_EQ(xLabels(r), QStringList({"-2000000000", "-1000000000", "0", "1000000000"}));
    // The huge and the NaN point still give one ellipse each; only their number is fixed here, not
    // their place.
    EXPECT_EQ(r.ellipses.size(), 2);
}

TEST_F(CustomChartTest, PolylineAcceptsTwoToTenPoints) {
    // Qt takes the handler as a plain function pointer, so the lambda cannot capture; the list is
    // static to be reachable and cleared for repeated runs.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) {
                warnings << text;
            }
        });
    // 1 and 11 points lie just outside the limits and 2 on the lower one, hence two warnings from
    // three calls.
    chart.setPolyline({QPointF(0, 0)});
    chart.setPolyline(QVector<QPointF>(11, QPointF(1, 1)).toList());
    chart.setPolyline({QPointF(0, 0), QPointF(1, 1)});
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList({"setPolyline: Number of points must be between 2 and 10.",
                                     "setPolyline: Number of points must be between 2 and 10."}));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(CustomChartTest, SettersDoNotRepaint) {
    PaintCounter counter;
    chart.show();
    ASSERT_TRUE(waitUntil([&] { return chart.isVisible(); }));
    // Lets the paints caused by show() pass before counting starts.
    spinFor(100);
    chart.installEventFilter(&counter);
    chart.setRange("", 2, 0, 20, "", 2, 0, 20);
    chart.setPoints({QPointF(1, 1)});
    chart.setLine(1, 1);
    chart.setTips("a", "b");
    // An update() inside a setter would only queue a paint, so the loop has to run before a count
    // of 0 means anything.
    spinFor(100);
    EXPECT_EQ(counter.paints, 0);
    // Proves that the filter does see paints, so the 0 above is not a deaf counter.
    chart.update();
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; }));
    chart.removeEventFilter(&counter);
}

}  // namespace
