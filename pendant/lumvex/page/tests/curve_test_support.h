#pragma once
// The curve page against a scripted controller: the plugin "Lumvara" loaded (operator messages
// are recorded), service data, operator level, the "Lumvara" group's answers and console lines.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <ostream>

#include "page/characteristicscurvepage.h"
#include "page/weldsettingpage.h"

class CustomChart;
class QComboBox;
class QPushButton;
class QTableWidget;

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace curvetest {

struct Sent {
    QString command;
    QJsonValue payload;
};

// The data array the group answers for one command; undefined sends no data.
using Group = std::function<QJsonValue(const QString& command, const QJsonValue& payload)>;

// The element {"Lumvara": {command: answer}}.
QJsonObject element(const QString& command, const QJsonValue& answer);
// weld_curve_config as a controller holds it: power 2 nodes, feed 3, frequency and duty 2.
QJsonObject storedCurves();

// A controller that fits the line as the controller does and stores with the given code.
Group fittingController(const QJsonValue& saveCode = 0);

// The widgets of one tab, found by their object names.
struct Tab {
    QWidget* page;
    QComboBox* combo;
    QTableWidget* table;
    CustomChart* chart;
    QPushButton* compute;
    QPushButton* cancel;
    QPushButton* save;
};

class CurvePageTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static void setLevel(int level);
    static void setLinkUp(bool up);
    // The link goes down and comes back as the controller announces it: the pages hear it.
    static void linkComesBack();
    static void setServiceData(const QString& key, const QJsonValue& value);
    // weld_io_config with all four curve channels enabled and named ports.
    static QJsonObject configuredIo();
    static void answerWith(Group group);
    static QVector<Sent> sent();
    static void clearSent();
    // "level:text" of each operator message, in order.
    static QStringList messages();
    static void clearMessages();
    static QStringList logLines(const QString& text);

    void setMainSwitch(bool on);
    void showPage();
    Tab tab(int index) const;
    // Chooses the node count and types the pairs into the editors.
    void enterNodes(int index, const QList<QPointF>& nodes);
    QList<QPointF> nodesOf(int index) const;

    std::unique_ptr<WeldSettingPage> settingPage;
    std::unique_ptr<CharacteristicsCurvePage> page;
};

}  // namespace curvetest
