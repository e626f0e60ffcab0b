#pragma once
// The characteristic-curve page: one tab per curve (laser power, wire feed, PWM frequency,
// PWM duty cycle) with its node table, the controller's fitted line on a chart, and Save.
// The cell editors are the only state; every operation reads them afresh.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class CustomChart;
class PageReadState;
class QComboBox;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QTableWidget;
class WeldSettingPage;

namespace Ui {
class CharacteristicsCurvePage;
}

class CharacteristicsCurvePage : public QWidget {
    Q_OBJECT

  public:
    CharacteristicsCurvePage(WeldSettingPage* settingPage, QWidget* parent = nullptr);
    ~CharacteristicsCurvePage() override;

    void initStyle();

    // Axis bounds and tick steps that a chart gets for its points.
    struct ChartRange {
        int xStep = 2;
        int xMin = 0;
        int xMax = 10;
        int yStep = 1;
        int yMin = 0;
        int yMax = 5;
    };
    static ChartRange chartRangeFor(const QList<QPointF>& points);
    static int computeScale(int value);
    // The last element of the reply that answers the computation decides.
    static void parseJsonRetArray(const QJsonArray& reply, double& intercept, double& slope);
    static QList<QPointF> convertJsonArrayToPoints(const QJsonArray& array);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The widgets of one curve's tab.
    struct CurveTab {
        QWidget* page;
        QComboBox* combo;
        QTableWidget* table;
        CustomChart* chart;
        QPushButton* compute;
        QPushButton* cancel;
        QPushButton* save;
    };

    CurveTab curveTab(int tab) const;
    int tabOfTable(const QTableWidget* table) const;
    bool mainSwitchOn() const;

    void initTabWidget();
    void initConnect();
    void populateTable(QTableWidget* table, int rows, const QList<QPointF>& nodes);
    void addRowToTable(QTableWidget* table, int nodeNumber, double command, double physical);
    bool validateTableData(QTableWidget* table);
    void readTableToPoints(QTableWidget* table, QList<QPointF>& points) const;

    QJsonObject curveObject(int tab) const;
    QJsonObject saveWeldCurvePowerConfigToJson() const;
    QJsonObject saveWeldCurveFeedConfigToJson() const;
    QJsonObject saveWeldCurveFrequencyConfigToJson() const;
    QJsonObject saveWeldCurveDutyCycleConfigToJson() const;
    QJsonObject saveCurvePowerConfigToJson() const;
    QJsonObject saveCurveFeedConfigToJson() const;
    QJsonObject saveCurveFrequencyConfigToJson() const;
    QJsonObject saveCurveDutyCycleConfigToJson() const;
    QJsonObject computePowerCurveToJson() const;
    QJsonObject computeFeedCurveToJson() const;
    QJsonObject computeFrequencyCurveToJson() const;
    QJsonObject computeDutyCycleCurveToJson() const;
    QJsonObject computeRequest(int tab) const;
    QJsonObject saveRequest(int tab) const;

    bool loadWeldCurveConfigFromJson(const QJsonValue& value);
    // Reads the controller's curves and shows them as at every show.
    void readControllerValues();
    void initTableHeaderText();
    void resetTableHeaderText(QTableWidget* table, const QString& text);
    bool isCurveTabIoConfigured(int tab) const;
    void setCurveTabEditable(int tab, bool editable);
    void setCurveTableCellWidgetsEnabled(QTableWidget* table, bool enabled);
    void applyCurvePageOperateStatus();
    // The part of it that follows the main switch and the IO assignment.
    void applyCurveTabsEditable();

    void computeDrawPowerChart();
    void computeDrawFeedspeedChart();
    void computeDrawFrequencyChart();
    void computeDrawDutycycleChart();
    void computeDraw(int tab);
    void requestAndDraw(int tab);
    void ComputeDrawChart(QTableWidget* table, CustomChart* chart, const double& slope,
                          const double& intercept);
    void redrawChartsWithLine();

    void saveCurve(int tab);
    void cancelCurve(int tab);
    // True when the controller confirmed the save.
    bool checkSaveResult(const QJsonArray& reply, const QString& command);
    void warn(const QString& text);

    QPointer<WeldSettingPage> settingPage;
    Ui::CharacteristicsCurvePage* ui;
    PageReadState* reads = nullptr;
};
