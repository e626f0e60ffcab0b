// The curve page's commands: computation, saving, the controller's answers and Cancel.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "../../tests/recording_paint_device.h"
#include "curve_test_support.h"
#include "customchart.h"
#include "page/characteristicscurvepage.h"

namespace curvetest {
namespace {

// Presses Compute, Save and Cancel and compares the requests sent, the messages shown, the log and
// the painted chart. A save sends the computation first and then the curve, both with the same
// payload, and the controller's answer to the second request decides the message. A chart that has
// been computed once is computed again whenever the page is shown or Cancel reloads the tables.
// Tests replace the controller's answers before pressing a button and clear the recorded requests
// between steps.
struct CurveKeys {
    const char* count;
    const char* data;
    const char* save;
};

// The position in this array is the tab index, so the entries must keep the order of the page's
// tabs.
const CurveKeys kKeys[] = {
    {"laser_power_node", "power_nodes_data", "set_weld_curve_power_config"},
    {"laser_feed_node", "feed_nodes_data", "set_weld_curve_feed_config"},
    {"laser_frequency_node", "frequency_nodes_data", "set_weld_curve_frequency_config"},
    {"laser_dutycycle_node", "dutycycle_nodes_data", "set_weld_curve_dutycycle_config"},
};

// Every test starts with a page that has been shown and a controller that answers both the
// computation and the save. A test that needs other answers calls answerWith again, which replaces
// these.
class CurveCommandTest : public CurvePageTest {
  protected:
    void SetUp() override {
        CurvePageTest::SetUp();
        showPage();
        answerWith(fittingController());
    }

    static QStringList sentNames() {
        QStringList names;
        for (const Sent& request : sent()) {
            names.append(request.command);
        }
        return names;
    }
};

TEST_F(CurveCommandTest, SaveSendsTheComputationThenTheCurve) {
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        clearSent();
        clearMessages();
        enterNodes(index, {{1.25, 10}, {2, 20}, {3.5, 35}});
        tab(index).save->click();

        const QJsonObject curve{
            {kKeys[index].count, 3},
            {kKeys[index].data,
             QJsonArray{QJsonArray{1.25, 10}, QJsonArray{2, 20}, QJsonArray{3.5, 35}}}};
        const QVector<Sent> requests = sent();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests.at(0).command, "compute_curve_config");
        EXPECT_EQ(requests.at(0).payload, curve);
        EXPECT_EQ(requests.at(1).command, kKeys[index].save);
        EXPECT_EQ(requests.at(1).payload, curve);
        EXPECT_EQ(messages(), QStringList{"info:Saved successfully"});
        EXPECT_TRUE(tab(index).chart->hasLine());
    }
}

// The level is read again at Save: it may have dropped since the page was shown.
TEST_F(CurveCommandTest, SaveRechecksTheOperatorLevel) {
    enterNodes(0, {{1, 10}, {2, 20}});
    setLevel(2);
    // The page has not been shown again since the level dropped, so the button can still be
    // pressed. The check has to come before the computation too, as not even that request may go
    // out.
    tab(0).save->click();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messages(), QStringList{"warning:Insufficient user permissions!"});
    clearMessages();
    setLevel(3);
    tab(0).save->click();
    EXPECT_EQ(sent().size(), 2);
    EXPECT_EQ(messages(), QStringList{"info:Saved successfully"});
}

TEST_F(CurveCommandTest, ComputeSendsOnlyTheComputation) {
    enterNodes(2, {{1, 100}, {2, 200}});
    tab(2).compute->click();
    ASSERT_EQ(sentNames(), QStringList{"compute_curve_config"});
    EXPECT_EQ(sent().first().payload,
              (QJsonObject{
                  {"laser_frequency_node", 2},
                  {"frequency_nodes_data", QJsonArray{QJsonArray{1, 100}, QJsonArray{2, 200}}}}));
    EXPECT_TRUE(tab(2).chart->hasLine());
    EXPECT_FALSE(tab(0).chart->hasLine());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(CurveCommandTest, AFailedComputationStillSavesTheCurve) {
    answerWith([](const QString& command, const QJsonValue&) -> QJsonValue {
        if (command == "compute_curve_config") {
            // An undefined value stands for a reply without data. It concerns the fit alone, which
            // only the chart needs, so the curve is stored regardless.
            return QJsonValue(QJsonValue::Undefined);
        }
        return QJsonArray{element(command, QJsonObject{{"return", 0}})};
    });
    enterNodes(0, {{1, 10}, {2, 20}});
    tab(0).save->click();
    EXPECT_EQ(sentNames(), (QStringList{"compute_curve_config", "set_weld_curve_power_config"}));
    EXPECT_EQ(messages(), QStringList{"info:Saved successfully"});
    // The chart was drawn without a fitted line.
    EXPECT_TRUE(tab(0).chart->hasLine());
}

// Lines that are neither horizontal nor vertical: only the fitted line is drawn so.
int slantedLines(const Recording& drawing) {
    // The coordinates are whole pixels, so a fit that rises by less than one pixel over the chart
    // would count as horizontal.
    return int(std::count_if(drawing.lines.begin(), drawing.lines.end(), [](const QLine& line) {
        return line.x1() != line.x2() && line.y1() != line.y2();
    }));
}

TEST_F(CurveCommandTest, TheChartShowsThePointsTheFitAndTheTitles) {
    // The two points lie at the top and bottom of both ranges, so the axes reach their largest
    // bounds and the fit crosses the chart at a slant.
    enterNodes(0, {{0, 0}, {65535.99, 6000}});
    tab(0).chart->resize(380, 259);
    tab(0).compute->click();
    const Recording drawing = recordPaint(*tab(0).chart);
    EXPECT_TRUE(drawing.hasText("AO1"));
    EXPECT_TRUE(drawing.hasText("Power W"));
    // x 0 to 65536 in steps of 16000, y 0 to 6001 in steps of 1600.
    EXPECT_TRUE(drawing.hasText("16000"));
    EXPECT_TRUE(drawing.hasText("1600"));
    EXPECT_EQ(drawing.ellipses.size(), 2);
    EXPECT_EQ(slantedLines(drawing), 1);
}

// hasLine tells that a computation has drawn the chart, not that a fitted line can be seen: it is
// true here although only the two points are painted.
TEST_F(CurveCommandTest, AFlatOrMissingFitDrawsNoLine) {
    answerWith([](const QString&, const QJsonValue&) -> QJsonValue {
        return QJsonValue(QJsonValue::Undefined);
    });
    enterNodes(3, {{1, 10}, {2, 20}});
    tab(3).chart->resize(380, 259);
    tab(3).compute->click();
    const Recording drawing = recordPaint(*tab(3).chart);
    EXPECT_TRUE(drawing.hasText("reg_duty"));
    EXPECT_TRUE(drawing.hasText("Dutycycle %"));
    EXPECT_EQ(drawing.ellipses.size(), 2);
    EXPECT_EQ(slantedLines(drawing), 0);
    EXPECT_TRUE(tab(3).chart->hasLine());
}

// One reply to the save command with the message it must lead to. An empty logLine means that
// nothing may be added to the log.
struct AnswerCase {
    const char* name;
    int tab;
    QJsonValue answer;  // the data array; undefined: no data
    QStringList messages;
    QString logLine;
};

TEST_F(CurveCommandTest, SaveAnswers) {
    const QString failed = "error:Save failed. Please check the parameter configuration.";
    const QString silent = "error:Save failed. No response from controller.";
    const QString head = "CharacteristicsCurvePage::checkSaveResult failed. ";
    auto answer = [](const char* command, const QJsonValue& code) {
        return QJsonArray{element(command, QJsonObject{{"return", code}})};
    };
    // The answer is looked up by the name of the save command, and the first one with a "return"
    // value decides: -101 before 0 fails, while an answer without "return" is passed over. Zero is
    // success as a number or as text. Any other code shown gives the "check the parameter"
    // message, and finding no code at all gives "No response".
    const AnswerCase cases[] = {
        {"power stored",
         0,
         answer("set_weld_curve_power_config", 0),
         {"info:Saved successfully"},
         ""},
        {"power object missing",
         0,
         answer("set_weld_curve_power_config", -102),
         {failed},
         head + "set_weld_curve_power_config Result:-102"},
        {"feed answers text",
         1,
         answer("set_weld_curve_feed_config", "0"),
         {"info:Saved successfully"},
         ""},
        {"text code",
         2,
         answer("set_weld_curve_frequency_config", "-101"),
         {failed},
         head + "set_weld_curve_frequency_config Result:-101"},
        {"no data",
         3,
         QJsonValue(QJsonValue::Undefined),
         {silent},
         head + "not found set_weld_curve_dutycycle_config Result"},
        {"other command only",
         0,
         answer("set_weld_curve_feed_config", 0),
         {silent},
         head + "not found set_weld_curve_power_config Result"},
        {"answer without return then with",
         1,
         QJsonArray{element("set_weld_curve_feed_config", QJsonObject{{"code", 3}}),
                    element("set_weld_curve_feed_config", QJsonObject{{"return", 0}})},
         {"info:Saved successfully"},
         ""},
        {"first answer decides",
         0,
         QJsonArray{element("set_weld_curve_power_config", QJsonObject{{"return", -101}}),
                    element("set_weld_curve_power_config", QJsonObject{{"return", 0}})},
         {failed},
         head + "set_weld_curve_power_config Result:-101"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        clearMessages();
        const QJsonValue reply = c.answer;
        // The reply is captured by value because the handler stays installed after this pass of
        // the loop has ended.
        answerWith([reply](const QString& command, const QJsonValue& payload) -> QJsonValue {
            // The computation is answered normally in every case, so the outcome depends on the
            // save reply alone.
            if (command == "compute_curve_config") {
                return fittingController()(command, payload);
            }
            return reply;
        });
        enterNodes(c.tab, {{1, 10}, {2, 20}});
        // Log lines of earlier cases are still there, so the growth is compared and not the total.
        const int before = logLines(head).size();
        tab(c.tab).save->click();
        EXPECT_EQ(sent().size(), 2);
        EXPECT_EQ(messages(), c.messages);
        const QStringList lines = logLines(head);
        if (c.logLine.isEmpty()) {
            EXPECT_EQ(lines.size(), before);
        } else {
            // Stops here on a mismatch, because last() must not be called on an empty list.
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_TRUE(lines.last().contains("[E|"));
            EXPECT_TRUE(lines.last().contains("]" + c.logLine)) << lines.last().toStdString();
        }
    }
}

using CurveCancelTest = CurveCommandTest;

// Holds all four curves, since the page refuses a set in which some are missing. The count follows
// the given nodes, and the other three curves are short, rising and fixed, so only the power table
// can fail validation.
QJsonObject storedPower(const QJsonArray& nodes) {
    return {{"laser_power_node", nodes.size()},
            {"laser_feed_node", 2},
            {"laser_frequency_node", 2},
            {"laser_dutycycle_node", 2},
            {"power_nodes_data", nodes},
            {"feed_nodes_data", QJsonArray{QJsonArray{1, 1}, QJsonArray{2, 2}}},
            {"frequency_nodes_data", QJsonArray{QJsonArray{1, 1}, QJsonArray{2, 2}}},
            {"dutycycle_nodes_data", QJsonArray{QJsonArray{1, 1}, QJsonArray{2, 2}}}};
}

// Pressed on the first tab, Cancel also discards the edits of the second. The power table must
// grow from two rows to the three that are stored.
TEST_F(CurveCancelTest, CancelReloadsEveryTabFromTheController) {
    setServiceData("weld_curve_config",
                   storedPower({QJsonArray{1, 10}, QJsonArray{2, 20}, QJsonArray{3, 30}}));
    enterNodes(0, {{5, 50}, {6, 60}});
    enterNodes(1, {{7, 70}, {8, 80}});
    tab(0).cancel->click();
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(nodesOf(1), (QList<QPointF>{{1, 1}, {2, 2}}));
    EXPECT_EQ(messages(), QStringList{"info:Cancel successful"});
    // No line yet: nothing to compute.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(CurveCancelTest, CancelRecomputesAChartThatHasALine) {
    enterNodes(0, {{5, 50}, {6, 60}});
    tab(0).compute->click();
    clearSent();
    // Stored only after the computation, so the request that follows shows whether the reloaded
    // table or the discarded edit was used.
    setServiceData("weld_curve_config", storedPower({QJsonArray{1, 10}, QJsonArray{2, 20}}));
    tab(0).cancel->click();
    ASSERT_EQ(sentNames(), QStringList{"compute_curve_config"});
    EXPECT_EQ(sent().first().payload["power_nodes_data"],
              (QJsonArray{QJsonArray{1, 10}, QJsonArray{2, 20}}));
    EXPECT_EQ(messages(), QStringList{"info:Cancel successful"});
}

// The link drops after the edits were made. The tables may be overwritten only once new values
// have arrived, otherwise the operator would lose the edits and get nothing in return.
TEST_F(CurveCancelTest, CancelWithoutControllerDataKeepsTheEditsAndSaysSo) {
    enterNodes(0, {{5, 50}, {6, 60}});
    setLinkUp(false);
    tab(0).cancel->click();
    EXPECT_EQ(nodesOf(0), (QList<QPointF>{{5, 50}, {6, 60}}));
    EXPECT_EQ(messages(), QStringList{"error:Cancel failed. No response from controller."});
}

TEST_F(CurveCommandTest, ShowRecomputesTheChartsThatHaveALine) {
    enterNodes(1, {{1, 10}, {2, 20}});
    enterNodes(3, {{1, 10}, {2, 20}});
    // Computed in the reverse of the tab order, so that the order of the requests after the show
    // cannot simply repeat the order of the clicks.
    tab(3).compute->click();
    tab(1).compute->click();
    clearSent();
    setServiceData("weld_curve_config", storedPower({QJsonArray{1, 10}, QJsonArray{2, 20}}));
    showPage();
    const QVector<Sent> requests = sent();
    ASSERT_EQ(requests.size(), 2);
    // Tab order: feed before duty cycle, both with the reloaded tables.
    EXPECT_TRUE(requests.at(0).payload.toObject().contains("laser_feed_node"));
    EXPECT_TRUE(requests.at(1).payload.toObject().contains("laser_dutycycle_node"));
    EXPECT_EQ(requests.at(0).payload["feed_nodes_data"],
              (QJsonArray{QJsonArray{1, 1}, QJsonArray{2, 2}}));
}

// The reloaded rows (1, 10) and (1, 20) have equal commands, so row 2 fails. The warning appears
// on showing the page, without a button being pressed, and no computation is sent.
TEST_F(CurveCommandTest, ShowWarnsForALinedChartWhoseReloadedTableFails) {
    enterNodes(0, {{1, 10}, {2, 20}});
    tab(0).compute->click();
    clearSent();
    setServiceData("weld_curve_config", storedPower({QJsonArray{1, 10}, QJsonArray{1, 20}}));
    showPage();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messages(),
              QStringList{"warning:The data in line 2 must be greater than the data in row 1!"});
}

}  // namespace
}  // namespace curvetest
