/*
 * Lets tests drive the curve page against a scripted controller. A program-wide environment loads
 * the plugin once and installs a message handler that copies console output into consoleLines.
 * Before each test the fixture resets the shared controller and manager objects, seeds link, level
 * and service data, and only then builds the two pages. A test scripts answers with answerWith,
 * works the widgets through tab and enterNodes, and reads back what was sent, shown and logged.
 * All of that recorded state is global to the process, so tests stay independent only because
 * SetUp clears it.
 */
#include "curve_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <map>

#include "customchart.h"
#include "enablebutton.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "kemrax/corvane.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "page/characteristicscurvepage.h"
#include "page/weldsettingpage.h"
#include "pendant_test_app.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"
#include "venkit/plugincommon.h"

namespace curvetest {

namespace {

// Filled by captureMessage for the whole run; CurvePageTest::SetUp empties it, so logLines finds
// only lines written since the current test began.
QStringList consoleLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    consoleLines.append(text);
    // Null until qInstallMessageHandler has returned, so a message arriving in that moment is
    // recorded but not passed on. Afterwards every line still reaches its former destination.
    if (previousHandler) {
        previousHandler(type, context, text);
    }
}

// Googletest takes ownership of the registered object and runs SetUp before the first test and
// TearDown after the last.
class CurveEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        pendant_test::application();
        // The plugin's log files go below a folder of this run only.
        workDir = std::make_unique<QTemporaryDir>();
        // Kept so that TearDown can step out of the temporary folder again; until then relative
        // paths resolve inside it.
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir->path());
        kemra::setLogRoot(workDir->path());
        // The returned handler serves twice: captureMessage chains to it and TearDown puts it
        // back.
        previousHandler = qInstallMessageHandler(captureMessage);
        // Registered before the plugin loads, under the same key that setLevel writes to in each
        // test.
        kemra::m()->regist(nullptr, QStringLiteral("tarnel.r.level"));
        host = std::make_unique<odrel::ModuleHost>();
        // A bare plugin of the plugin's name, in place of the one its code registers at load.
        venKitFactory().cancel(QStringLiteral("Lumvara"));
        venKitFactory().regist(QStringLiteral("Lumvara"),
                               [](QObject* parent) { return new venkit::PluginBase(parent); });
        host->load(QStringLiteral("Lumvara"));
    }
    void TearDown() override {
        // The host goes first, while the handler and the folder are still in place, so lines
        // logged during unloading are captured too. The working directory is moved away before
        // workDir is reset, because QTemporaryDir deletes its folder on destruction and some
        // platforms refuse to delete the current directory.
        host.reset();
        odrel::resetShell();
        qInstallMessageHandler(previousHandler);
        QDir::setCurrent(previousDir);
        workDir.reset();
    }

  private:
    std::unique_ptr<odrel::ModuleHost> host;
    std::unique_ptr<QTemporaryDir> workDir;
    QString previousDir;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CurveEnvironment);

// Unpacks [{"Lumvara": {command: payload}}]. Qt's JSON classes read a missing or mistyped part as
// an empty object, so a malformed request also ends at the size check below.
Sent sentOf(const QJsonArray& args) {
    const QJsonObject group = args.first().toObject().value("Lumvara").toObject();
    // No command, or several at once, gives a Sent with an empty command name; a test comparing
    // names then fails visibly.
    if (group.size() != 1) {
        return {};
    }
    return {group.keys().first(), group.value(group.keys().first())};
}

// Parallel to kDataKeys: the same index must name the count and the pairs of one curve.
const char* const kCountKeys[] = {"laser_power_node", "laser_feed_node", "laser_frequency_node",
                                  "laser_dutycycle_node"};
const char* const kDataKeys[] = {"power_nodes_data", "feed_nodes_data", "frequency_nodes_data",
                                 "dutycycle_nodes_data"};

// Least squares over the first count pairs, a repeated x keeping its first pair.
QJsonObject fit(const QJsonObject& curve) {
    // The first count key found decides which curve is fitted, so a payload should carry one
    // curve; with several, the order of kCountKeys wins.
    for (int kind = 0; kind < 4; ++kind) {
        if (!curve.contains(kCountKeys[kind])) {
            continue;
        }
        const int count = curve.value(kCountKeys[kind]).toInt();
        const QJsonArray pairs = curve.value(kDataKeys[kind]).toArray();
        // Keyed by x, and emplace leaves an existing entry alone: of (1, 600) and (1, 900) the 600
        // stays.
        std::map<double, int> points;
        // Bounded both ways: pairs beyond count are ignored, and a count larger than the array
        // reads just the pairs there are.
        for (int i = 0; i < count && i < pairs.size(); ++i) {
            const QJsonArray pair = pairs.at(i).toArray();
            // toInt gives 0 for a y that is not a whole number, so 100.5 would enter the fit as 0.
            points.emplace(pair.at(0).toDouble(), pair.at(1).toInt());
        }
        double sx = 0, sy = 0, sxy = 0, sxx = 0;
        for (const auto& [x, y] : points) {
            sx += x;
            sy += y;
            sxy += x * y;
            sxx += x * x;
        }
        const double n = double(points.size());
        double slope = 0, intercept = 0;
        // One point, or several sharing one x, define no line and would make the divisor zero;
        // slope and intercept then stay 0.
        if (points.size() >= 2) {
            // For the stored power curve, (1, 600) and (5, 3000): n = 2, sx = 6, sy = 3600, sxy =
            // 15600, sxx = 26. The slope is (31200 - 21600) / (52 - 36) = 600 and the intercept
            // (3600 - 600 * 6) / 2 = 0.
            slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            intercept = (sy - slope * sx) / n;
        }
        // Node echoes the requested count, not the number of distinct points: three pairs with one
        // repeated x still report 3.
        return {{"Node", count}, {"slope", slope}, {"intercept", intercept}};
    }
    return {{"Node", 0}, {"slope", 0}, {"intercept", 0}};
}

}  // namespace

QJsonObject element(const QString& command, const QJsonValue& answer) {
    return QJsonObject{{"Lumvara", QJsonObject{{command, answer}}}};
}

Group fittingController(const QJsonValue& saveCode) {
    // The code is captured by value because the group outlives this call. Any command other than
    // the computation is answered as a save, with the code under "return".
    return [saveCode](const QString& command, const QJsonValue& payload) -> QJsonValue {
        if (command == "compute_curve_config") {
            return QJsonArray{element(command, fit(payload.toObject()))};
        }
        return QJsonArray{element(command, QJsonObject{{"return", saveCode}})};
    };
}

QJsonObject storedCurves() {
    // Each count equals the length of its array. Power, frequency and duty lie exactly on lines
    // through the origin (slopes 600, 0.4 and 0.02); the feed points do not, their slope falling
    // from 50 to 40.
    return {{"laser_power_node", 2},
            {"laser_feed_node", 3},
            {"laser_frequency_node", 2},
            {"laser_dutycycle_node", 2},
            {"power_nodes_data", QJsonArray{QJsonArray{1.0, 600}, QJsonArray{5.0, 3000}}},
            {"feed_nodes_data",
             QJsonArray{QJsonArray{1.5, 50}, QJsonArray{2.5, 100}, QJsonArray{5.0, 200}}},
            {"frequency_nodes_data", QJsonArray{QJsonArray{250.0, 100}, QJsonArray{5000.0, 2000}}},
            {"dutycycle_nodes_data", QJsonArray{QJsonArray{500.0, 10}, QJsonArray{5000.0, 100}}}};
}

void CurvePageTest::SetUp() {
    // The resets come first, as they would otherwise wipe the values seeded below, and the pages
    // come last, so that link, level and data are in place when their constructors run.
    corvane()->reset();
    tarnel::ManagerHelper::instance()->reset();
    consoleLines.clear();
    setLinkUp(true);
    setLevel(3);
    setServiceData("weld_io_config", configuredIo());
    // The page saves only curves it has read, and a linked controller always holds its own.
    setServiceData("weld_curve_config", storedCurves());
    settingPage = std::make_unique<WeldSettingPage>(nullptr);
    page = std::make_unique<CharacteristicsCurvePage>(settingPage.get(), nullptr);
}

void CurvePageTest::TearDown() {
    // The curve page was given a raw pointer to the setting page, so it has to be destroyed first.
    page.reset();
    settingPage.reset();
    corvane()->reset();
}

void CurvePageTest::setLevel(int level) {
    kemra::m(QStringLiteral("tarnel.r.level"))->set(nullptr, QVariant(level));
}

void CurvePageTest::setLinkUp(bool up) {
    // The link state is held in two places, and both must agree.
    tarnel::TaskNetworkManager::setConnect(up);
    corvane()->setConnected(up);
}

void CurvePageTest::linkComesBack() {
    setLinkUp(false);
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    controller->setConnected(false);
    controller->setConnected(true);
    // Raised again only after both setConnected calls have returned, so whatever those calls run
    // directly happens before this.
    setLinkUp(true);
}

void CurvePageTest::setServiceData(const QString& key, const QJsonValue& value) {
    corvane()->setJson(key, value);
}

QJsonObject CurvePageTest::configuredIo() {
    return {{"power_enabled", true},      {"power_port", "AO1"},
            {"wire_speed_enabled", true}, {"wire_speed_port", "AO2"},
            {"frequency_enabled", true},  {"frequency_port", "GO1"},
            {"duty_cycle_enabled", true}, {"duty_cycle_port", "reg_duty"}};
}

void CurvePageTest::answerWith(Group group) {
    corvane()->setPluginHandler([group](const QJsonArray& args) {
        // A malformed request still reaches the group, with an empty command.
        const Sent request = sentOf(args);
        return group(request.command, request.payload);
    });
}

QVector<Sent> CurvePageTest::sent() {
    QVector<Sent> commands;
    // One entry per recorded call, malformed ones included, so the size of the result counts the
    // calls.
    for (const Corvane::Call& call : corvane()->calls(QStringLiteral("execPluginCommand"))) {
        commands.append(sentOf(call.payload.toArray()));
    }
    return commands;
}

void CurvePageTest::clearSent() {
    corvane()->clearCalls();
}

QStringList CurvePageTest::messages() {
    QStringList texts;
    for (const auto& message : tarnel::ManagerHelper::instance()->thrownLogs()) {
        texts.append(message.level + ":" + message.text);
    }
    return texts;
}

void CurvePageTest::clearMessages() {
    // Uses the same reset as SetUp, so whatever else that reset covers is put back along with the
    // messages.
    tarnel::ManagerHelper::instance()->reset();
}

QStringList CurvePageTest::logLines(const QString& text) {
    QStringList found;
    for (const QString& line : consoleLines) {
        if (line.contains(text)) {
            found.append(line);
        }
    }
    return found;
}

// A failed ASSERT leaves only this helper; the calling test carries on with the failure recorded.
void CurvePageTest::setMainSwitch(bool on) {
    auto* mainSwitch = settingPage->findChild<EnableButton*>("pushButton_main_enable");
    ASSERT_NE(mainSwitch, nullptr);
    mainSwitch->setIsEnabled(on, false);
    ASSERT_EQ(settingPage->getMainBtnStatus(), on);
}

void CurvePageTest::showPage() {
    // Qt ignores show() on a widget that is already visible. Hiding first makes each call deliver
    // a fresh show event.
    page->hide();
    page->show();
}

Tab CurvePageTest::tab(int index) const {
    // Columns follow the field order of Tab. The names must be spelled out because their suffixes
    // follow no common rule: the feed tab has comboBox_node_2 but pushButton_compute_5. The index
    // has to be 0 to 3.
    static const char* const names[4][7] = {
        {"laserpower", "comboBox_node", "tableWidget_laserpower", "Chart_laserpower",
         "pushButton_compute", "pushButton_cancel", "pushButton_Save_laserpower"},
        {"feedspeed", "comboBox_node_2", "tableWidget_feedspeed", "Chart_feedspeed",
         "pushButton_compute_5", "pushButton_cancel_5", "pushButton_Save_speed"},
        {"frequency", "comboBox_node_3", "tableWidget_frequency", "Chart_frequency",
         "pushButton_compute_2", "pushButton_cancel_2", "pushButton_Save_frequency"},
        {"dutycycle", "comboBox_node_4", "tableWidget_dutycycle", "Chart_dutycycle",
         "pushButton_compute_3", "pushButton_cancel_3", "pushButton_Save_dutycycle"},
    };
    const auto& n = names[index];
    Tab found{page->findChild<QWidget*>(n[0]),      page->findChild<QComboBox*>(n[1]),
              page->findChild<QTableWidget*>(n[2]), page->findChild<CustomChart*>(n[3]),
              page->findChild<QPushButton*>(n[4]),  page->findChild<QPushButton*>(n[5]),
              page->findChild<QPushButton*>(n[6])};
    // ASSERT cannot be used in a function that returns a value, so a missing widget is recorded as
    // a failure and returned as a null pointer.
    EXPECT_TRUE(found.page && found.combo && found.table && found.chart && found.compute &&
                found.cancel && found.save);
    return found;
}

void CurvePageTest::enterNodes(int index, const QList<QPointF>& nodes) {
    const Tab widgets = tab(index);
    // The choices start at two nodes: 2 nodes select index 0, 3 nodes index 1. This comes before
    // the editors are looked up, since the count determines the rows.
    widgets.combo->setCurrentIndex(nodes.size() - 2);
    for (int row = 0; row < nodes.size(); ++row) {
        qobject_cast<QDoubleSpinBox*>(widgets.table->cellWidget(row, 1))
            ->setValue(nodes.at(row).x());
        // The cast drops a fraction, so 99.9 is typed as 99; the spin boxes also clamp values to
        // their own range.
        qobject_cast<QSpinBox*>(widgets.table->cellWidget(row, 2))
            ->setValue(int(nodes.at(row).y()));
    }
}

QList<QPointF> CurvePageTest::nodesOf(int index) const {
    const QTableWidget* table = tab(index).table;
    QList<QPointF> nodes;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Reads what the editors hold now, which may differ from what enterNodes passed after
        // clamping or rounding. Each row needs an editor in columns 1 and 2.
        nodes.append(QPointF(qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 1))->value(),
                             qobject_cast<QSpinBox*>(table->cellWidget(row, 2))->value()));
    }
    return nodes;
}

}  // namespace curvetest
