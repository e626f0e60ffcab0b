/*
 * Paints a framed chart with two integer scales, data points and a straight line directly with
 * QPainter. The setters fill members; each paint builds a Plot from the current widget size and
 * ranges, and that Plot turns values into pixels for ticks, points and line alike. No geometry is
 * kept between paints, so a resize needs no recalculation elsewhere. A scale that cannot be used
 * drops what depends on it, while the frame and titles are still drawn.
 */
#include "customchart.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>

// The chart's form: no child widgets, only its name, size and title.
class Ui_CustomChart {
  public:
    void setupUi(QWidget* chart) {
        if (chart->objectName().isEmpty()) {
            chart->setObjectName(QString::fromUtf8("CustomChart"));
        }
        chart->resize(380, 259);
        retranslateUi(chart);
        QMetaObject::connectSlotsByName(chart);
    }

    void retranslateUi(QWidget* chart) {
        chart->setWindowTitle(QCoreApplication::translate("CustomChart", "Form"));
    }
};

namespace {

constexpr int kLeft = 50;
constexpr int kTop = 20;
constexpr int kRightMargin = 20;
constexpr int kBottomMargin = 25;
// Lines flatter than this are not drawn, because clipToPlot divides by the slope.
constexpr double kMinSlope = 1e-6;
// Far outside any screen, inside int: keeps odd values from overflowing the conversion.
constexpr double kPixelLimit = 1e7;

// Rounds half upwards, so 2.5 gives 3 and -2.5 gives -2. NaN is sorted out first, since the clamp
// would not remove it and the cast to int is undefined for it; infinities end at the limit.
int roundHalfUp(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::floor(std::clamp(value, -kPixelLimit, kPixelLimit) + 0.5));
}

// One integer scale: from min in whole steps to the first tick at or past max.
struct Axis {
    qint64 min;
    qint64 step;
    qint64 end;

    Axis(int minimum, int stepSize, int maximum) : min(minimum), step(stepSize), end(minimum) {
        if (usable(minimum, stepSize, maximum)) {
            // Division rounded up: min 0, step 3 and max 10 give (10 + 2) / 3 = 4 steps and an end
            // of 12. The 64-bit type keeps the difference of two extreme ints from overflowing.
            const qint64 steps = (qint64(maximum) - min + step - 1) / step;
            end = min + steps * step;
        }
    }

    static bool usable(int minimum, int stepSize, int maximum) {
        return stepSize > 0 && minimum < maximum;
    }

    // A degenerate scale (no positive step or no room) places nothing.
    bool valid() const { return end > min; }
    qint64 span() const { return end - min; }
};

struct Plot {
    int w;
    int h;
    Axis x;
    Axis y;

    bool valid() const { return x.valid() && y.valid(); }
    // Only for a valid plot, as the span is the divisor. In a widget 380 wide with a scale of 0 to
    // 10, the value 5 lands at 50 + 5 * 310 / 10 = 205.
    int column(double value) const {
        return kLeft + roundHalfUp((value - x.min) * (w - kLeft - kRightMargin) / double(x.span()));
    }
    // Pixel rows grow downwards, so the distance is taken off the bottom edge: at height 259, 5 on
    // a scale of 0 to 10 gives 234 - 107 = 127.
    int row(double value) const {
        return (h - kBottomMargin) -
               roundHalfUp((value - y.min) * (h - kTop - kBottomMargin) / double(y.span()));
    }
};

void drawFrame(QPainter& painter, int w, int h) {
    const int right = w - kRightMargin;
    const int bottom = h - kBottomMargin;
    painter.drawLine(kLeft, bottom, right, bottom);
    painter.drawLine(kLeft, kTop, kLeft, bottom);
    painter.drawLine(kLeft, kTop, right, kTop);
    painter.drawLine(right, kTop, right, bottom);
}

void drawXTicks(QPainter& painter, const Plot& plot, const QString& unit) {
    if (!plot.x.valid()) {
        return;
    }
    // The end of the scale gets no tick.
    for (qint64 v = plot.x.min; v < plot.x.end; v += plot.x.step) {
        const int c = plot.column(double(v));
        painter.drawLine(c, plot.h - 30, c, plot.h - kBottomMargin);
        painter.drawText(QPoint(c - 10, plot.h - 5), QString::number(v) + unit);
    }
}

void drawYTicks(QPainter& painter, const Plot& plot, const QString& unit) {
    if (!plot.y.valid()) {
        return;
    }
    // Unlike on the x scale, the end is labelled too. The loop meets it exactly, as it lies a
    // whole number of steps above min.
    for (qint64 v = plot.y.min; v <= plot.y.end; v += plot.y.step) {
        const int r = plot.row(double(v));
        painter.drawLine(kLeft, r, kLeft + 5, r);
        painter.drawText(QPoint(10, r + 10), QString::number(v) + unit);
    }
}

// Slides a point along its line to the edge it has passed, y first and then x; slope must not be
// 0. With slope 2, intercept -4 and both scales 0 to 10, (0, -4) becomes (2, 0) and (10, 16)
// becomes (7, 10).
QPointF clipToPlot(QPointF p, double slope, const Plot& plot) {
    const double xMin = double(plot.x.min);
    const double xEnd = double(plot.x.end);
    const double yMin = double(plot.y.min);
    const double yEnd = double(plot.y.end);
    if (p.y() < yMin) {
        p = QPointF(p.x() + (yMin - p.y()) / slope, yMin);
    }
    if (p.y() > yEnd) {
        p = QPointF(p.x() + (yEnd - p.y()) / slope, yEnd);
    }
    if (p.x() < xMin) {
        p = QPointF(xMin, p.y() + slope * (xMin - p.x()));
    }
    if (p.x() > xEnd) {
        p = QPointF(xEnd, p.y() + slope * (xEnd - p.x()));
    }
    return p;
}

}  // namespace

CustomChart::CustomChart(QWidget* parent) : QWidget(parent), ui_(new Ui_CustomChart) {
    ui_->setupUi(this);
}

CustomChart::~CustomChart() {
    delete ui_;
}

void CustomChart::setRange(const QString& xUnit, int xStep, int xMin, int xMax,
                           const QString& yUnit, int yStep, int yMin, int yMax) {
    // Stored unchecked; Axis decides at paint time. A zero step or a minimum not below the maximum
    // leaves that axis without ticks and the plot without points and line.
    xUnit_ = xUnit;
    xStep_ = xStep;
    xMin_ = xMin;
    xMax_ = xMax;
    yUnit_ = yUnit;
    yStep_ = yStep;
    yMin_ = yMin;
    yMax_ = yMax;
}

void CustomChart::setLine(const double& slope, const double& intercept) {
    slope_ = slope;
    intercept_ = intercept;
    // Painting does not ask for this flag but goes by the slope, whose initial 0 keeps the line
    // away.
    hasLine_ = true;
}

void CustomChart::setTips(const QString& xTitle, const QString& yTitle) {
    xTitle_ = xTitle;
    yTitle_ = yTitle;
}

bool CustomChart::hasLine() const {
    return hasLine_;
}

void CustomChart::setPoints(QList<QPointF> points) {
    if (!points.isSharedWith(points_)) {
        points_ = std::move(points);
    }
}

void CustomChart::setPolyline(const QList<QPointF>& polyline) {
    if (polyline.size() < 2 || polyline.size() > 10) {
        qWarning("setPolyline: Number of points must be between 2 and 10.");
        return;
    }
    if (!polyline.isSharedWith(polyline_)) {
        polyline_ = polyline;
    }
    update();
}

void CustomChart::paintEvent(QPaintEvent* /*event*/) {
    const Plot plot{width(), height(), Axis(xMin_, xStep_, xMax_), Axis(yMin_, yStep_, yMax_)};
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 2));
    drawFrame(painter, plot.w, plot.h);
    drawXTicks(painter, plot, xUnit_);
    drawYTicks(painter, plot, yUnit_);

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    if (plot.valid()) {
        for (const QPointF& point : points_) {
            painter.drawEllipse(QRect(plot.column(point.x()) - 3, plot.row(point.y()) - 3, 6, 6));
        }
        if (std::abs(slope_) > kMinSlope) {
            const double xMin = double(plot.x.min);
            const double xEnd = double(plot.x.end);
            const QPointF start =
                clipToPlot(QPointF(xMin, slope_ * xMin + intercept_), slope_, plot);
            const QPointF end = clipToPlot(QPointF(xEnd, slope_ * xEnd + intercept_), slope_, plot);
            painter.drawLine(QPoint(plot.column(start.x()), plot.row(start.y())),
                             QPoint(plot.column(end.x()), plot.row(end.y())));
        }
    }

    // Set after the ticks, so their labels keep the widget's own font.
    painter.setFont(QFont("Arial", 10));
    painter.drawText(QPoint(plot.w - 50, plot.h - 5), xTitle_);
    painter.drawText(QPoint(45, 15), yTitle_);
}
