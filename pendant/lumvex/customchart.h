#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPaintEvent;
class Ui_CustomChart;

// Small line chart of a characteristic curve: framed plot with integer ticks, the measured
// points, an optional fitted line y = slope * x + intercept clipped to the plot, axis titles.
// Setters only store; the owner repaints with update().
class CustomChart : public QWidget {
    Q_OBJECT

  public:
    explicit CustomChart(QWidget* parent = nullptr);
    ~CustomChart() override;

    void setRange(const QString& xUnit, int xStep, int xMin, int xMax, const QString& yUnit,
                  int yStep, int yMin, int yMax);
    void setLine(const double& slope, const double& intercept);
    void setTips(const QString& xTitle, const QString& yTitle);
    bool hasLine() const;
    void setPoints(QList<QPointF> points);
    void setPolyline(const QList<QPointF>& polyline);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Ui_CustomChart* ui_;
    double slope_ = 0;
    double intercept_ = 0;
    int xMax_ = 10;
    int xMin_ = 0;
    int yMax_ = 10;
    int yMin_ = 0;
    int xStep_ = 1;
    int yStep_ = 1;
    QString xUnit_;
    QString yUnit_;
    QString xTitle_;
    QString yTitle_;
    QList<QPointF> points_;
    QList<QPointF> polyline_;
    bool hasLine_ = false;
};
