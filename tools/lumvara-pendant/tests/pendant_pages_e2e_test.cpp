// The configuration pages against the simulated controller: each page shows what the controller
// stores, Save changes the controller's data object and its file, and a save that the page or
// the controller refuses leaves the controller's file byte for byte as it was.

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

#include "enablebutton.h"
#include "pendant_e2e_fixture.h"

namespace {

using e2e::child;
using e2e::messageCount;
using e2e::PendantEditing;
using e2e::shownSince;

// Both expected and ruled out below: a refused save must not show it.
const QString kSaved = QStringLiteral("Saved successfully");
// The names of the controller's data objects, used to read the copy the controller holds as well
// as its file.
const QString kIoConfig = QStringLiteral("weld_io_config");
const QString kCurves = QStringLiteral("weld_curve_config");
const QString kSets = QStringLiteral("weld_param_config");
const QString kTables = QStringLiteral("weld_param_match");

// The curve page's tabs in tab order.
struct CurveTab {
    // The first three members name widgets: the node count selector, the node table and the tab's
    // own save button.
    const char* combo;
    const char* table;
    const char* save;
    // The last two members are keys in the curve object: the number of nodes, and the array of
    // [command, physical] pairs, which must be saved together.
    const char* countKey;
    const char* dataKey;
};
// The order matters: the curve test uses one running index to switch the tab and to pick that
// tab's new nodes, and the cancel and refusal tests take entry 0 as the tab that is in front when
// the page opens.
const CurveTab kCurveTabs[] = {
    {"comboBox_node", "tableWidget_laserpower", "pushButton_Save_laserpower", "laser_power_node",
     "power_nodes_data"},
    {"comboBox_node_2", "tableWidget_feedspeed", "pushButton_Save_speed", "laser_feed_node",
     "feed_nodes_data"},
    {"comboBox_node_3", "tableWidget_frequency", "pushButton_Save_frequency",
     "laser_frequency_node", "frequency_nodes_data"},
    {"comboBox_node_4", "tableWidget_dutycycle", "pushButton_Save_dutycycle",
     "laser_dutycycle_node", "dutycycle_nodes_data"},
};

// Reads the table into the array form the controller stores, so that the two compare directly: the
// command from column 1, the physical value from column 2.
QJsonArray nodesOf(const QTableWidget* table) {
    QJsonArray nodes;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* command = qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 1));
        const auto* physical = qobject_cast<QSpinBox*>(table->cellWidget(row, 2));
        // A cell whose editor is absent or of another type gives -1, which shows up in the
        // comparison instead of a null pointer being followed.
        nodes.append(
            QJsonArray{command ? command->value() : -1.0, physical ? physical->value() : -1});
    }
    return nodes;
}

// Types the nodes in without saving, so the caller decides whether to save or cancel. A failed
// assertion here returns from this helper alone; the calling test goes on.
void enterNodes(QWidget* page, const CurveTab& tab, const QJsonArray& nodes) {
    auto* combo = child<QComboBox>(page, tab.combo);
    auto* table = child<QTableWidget>(page, tab.table);
    ASSERT_TRUE(combo && table);
    // The selector starts at two nodes, so three nodes are index 1. The choice sets the number of
    // table rows, which is why it comes before the cells are filled and the row count is checked
    // in between.
    combo->setCurrentIndex(nodes.size() - 2);
    ASSERT_EQ(table->rowCount(), nodes.size());
    for (int row = 0; row < nodes.size(); ++row) {
        const QJsonArray node = nodes[row].toArray();
        qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 1))->setValue(node[0].toDouble());
        qobject_cast<QSpinBox*>(table->cellWidget(row, 2))->setValue(node[1].toInt());
    }
}

// Takes zero-based data coordinates and skips the two rows and one column in front of the data:
// data row 3, column 1 is table cell (5, 2). Returns null when the table is absent or the cell
// holds no QSpinBox.
QSpinBox* matchCell(QWidget* page, int dataRow, int column) {
    auto* table = child<QTableWidget>(page, "tableWidget_matching");
    return table ? qobject_cast<QSpinBox*>(table->cellWidget(dataRow + 2, column + 1)) : nullptr;
}

class PendantPages : public PendantEditing {
  protected:
    // Opens process data set `row` + 1 or matching table `row` + 1 on the weld data page.
    QWidget* openWeldData(int tab, int row) {
        // The page comes up on whichever view it was left in. With an editor still open, the
        // caller presses the back button first, since this helper does not.
        QWidget* page = openPage(QStringLiteral("Weld Data"), "WeldParameterPage");
        if (!page) {
            return nullptr;
        }
        // Tab 0 lists the process data sets and tab 1 the matching tables, and each has its own
        // list widget. The row has to be current before the Config button is pressed, because that
        // button is told nothing else about which entry to open.
        child<QTabWidget>(page, "tabWidget")->setCurrentIndex(tab);
        child<QTableWidget>(page, tab == 0 ? "tableWidget" : "tableWidget_2")
            ->setCurrentCell(row, 0);
        child<QPushButton>(page, "pushButton_Config")->click();
        return page;
    }
};

TEST_F(PendantPages, IoPageShowsAndSavesTheControllersAssignment) {
    // Taken before any edit: it is what the page must show first, and the base of the object
    // expected after the save.
    const QJsonObject stored = controllerData(kIoConfig);
    ASSERT_FALSE(stored.isEmpty());
    QWidget* page = openPage(QStringLiteral("Weld I/O"), "WeldioPage");
    ASSERT_NE(page, nullptr);
    int channels = 0;
    // Widget names are derived from the keys: red_light_port is looked up as
    // comboBox_red_light_port, wire_feed_enabled as pushButton_wire_feed_enabled. Keys with other
    // endings, such as the types, are not compared in this loop.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.key().endsWith(QLatin1String("_port"))) {
            ++channels;
            const QString name = QStringLiteral("comboBox_") + it.key();
            auto* port = page->findChild<QComboBox*>(name);
            ASSERT_NE(port, nullptr);
            EXPECT_EQ(port->currentText(), it.value().toString());
        } else if (it.key().endsWith(QLatin1String("_enabled"))) {
            auto* on = page->findChild<EnableButton*>(QStringLiteral("pushButton_") + it.key());
            ASSERT_NE(on, nullptr);
            EXPECT_EQ(on->getIsEnabled(), it.value().toBool());
        }
    }
    // Guards the loop itself: if the stored object lost some of its ports, the loop would simply
    // check fewer and still pass.
    EXPECT_EQ(channels, 24);

    auto* redLight = child<QComboBox>(page, "comboBox_red_light_port");
    auto* wireFeed = child<EnableButton>(page, "pushButton_wire_feed_enabled");
    ASSERT_TRUE(redLight && wireFeed);
    redLight->setCurrentIndex(redLight->findText(QStringLiteral("DO_8")));
    // The click toggles the button, so the assertion after it also requires that the stored
    // assignment had this channel enabled.
    QTest::mouseClick(wireFeed, Qt::LeftButton);
    ASSERT_FALSE(wireFeed->getIsEnabled());
    // The power output on element 4 (index 3) of a float register.
    child<QComboBox>(page, "comboBox_power_type")->setCurrentText(QStringLiteral("REG"));
    // The type is chosen before the port, and the port before the element. findText gives -1 for
    // an absent entry, and setting index -1 would clear the box, so both entries are asserted to
    // exist before they are selected.
    auto* powerPort = child<QComboBox>(page, "comboBox_power_port");
    auto* powerBias = child<QComboBox>(page, "comboBox_power_bias");
    ASSERT_GE(powerPort->findText(QStringLiteral("R_LASER")), 0);
    powerPort->setCurrentIndex(powerPort->findText(QStringLiteral("R_LASER")));
    ASSERT_GE(powerBias->findText(QStringLiteral("4")), 0);
    powerBias->setCurrentIndex(powerBias->findText(QStringLiteral("4")));
    // Taken right before the click, so that a message shown earlier cannot pass for the answer to
    // this save. The other tests use their marks in the same way.
    const int mark = messageCount();
    child<QPushButton>(page, "pushButton_Save")->click();
    EXPECT_TRUE(shownSince(mark, kSaved));

    // Five members change and the rest stay as stored. Comparing whole objects means a save that
    // touched any other channel would fail too.
    QJsonObject expected = stored;
    expected.insert(QStringLiteral("red_light_port"), QStringLiteral("DO_8"));
    expected.insert(QStringLiteral("wire_feed_enabled"), false);
    expected.insert(QStringLiteral("power_type"), 2);
    expected.insert(QStringLiteral("power_port"), QStringLiteral("R_LASER"));
    expected.insert(QStringLiteral("power_bias"), 3);
    EXPECT_EQ(controllerData(kIoConfig), expected);
    EXPECT_EQ(fileData(kIoConfig), expected);
    // Reloaded from the controller after the save.
    EXPECT_EQ(redLight->currentText(), QStringLiteral("DO_8"));
    EXPECT_EQ(powerPort->currentText(), QStringLiteral("R_LASER"));
    EXPECT_EQ(powerBias->currentText(), QStringLiteral("4"));
}

// Opened for the first time while the controller is away, the page is blank: saving it would
// disable every channel the operator did not set. It cannot, and once the controller is back it
// reads the assignment, so that a save changes only what the operator changed.
TEST_F(PendantPages, IoPageOpenedWhileUnlinkedReadsTheAssignmentWhenTheLinkIsBack) {
    // Read from the file, because the controller is about to be stopped and can no longer be
    // asked.
    const QJsonObject stored = fileData(kIoConfig);
    // With an empty port in the file, the blank page would already match it, and the wait for the
    // assignment further down would end before anything had been read.
    ASSERT_FALSE(stored.value(QStringLiteral("laser_enable_port")).toString().isEmpty());
    m_sim.stop();
    // The page must be opened after the pendant has noticed the loss; opened earlier, it could
    // still fill itself over the old link.
    ASSERT_TRUE(e2e::waitFor([this] { return !m_link.isUp(); }));
    QWidget* page = openPage(QStringLiteral("Weld I/O"), "WeldioPage");
    ASSERT_NE(page, nullptr);
    auto* save = child<QPushButton>(page, "pushButton_Save");
    auto* laser = child<QComboBox>(page, "comboBox_laser_enable_port");
    auto* redLight = child<QComboBox>(page, "comboBox_red_light_port");
    ASSERT_TRUE(save && laser && redLight);
    EXPECT_TRUE(laser->currentText().isEmpty());
    EXPECT_FALSE(save->isEnabled());

    QString error;
    ASSERT_TRUE(m_sim.start(e2e::kStartMs, error)) << error.toStdString();
    ASSERT_TRUE(e2e::waitFor([this] { return m_link.isUp(); }));
    // The link being up does not mean that the page has read its data yet. The laser port's text
    // is the sign of that, and the checks after this wait rely on it.
    ASSERT_TRUE(e2e::waitFor([&] {
        return laser->currentText() == stored.value(QStringLiteral("laser_enable_port")).toString();
    }));
    EXPECT_EQ(redLight->currentText(), stored.value(QStringLiteral("red_light_port")).toString());
    // The controller came back with welding switched off, as it had stored it: read, the page
    // can be saved.
    EXPECT_TRUE(save->isEnabled());

    ASSERT_GE(redLight->findText(QStringLiteral("DO_8")), 0);
    redLight->setCurrentIndex(redLight->findText(QStringLiteral("DO_8")));
    const int mark = messageCount();
    save->click();
    EXPECT_TRUE(shownSince(mark, kSaved));
    // Built from the assignment in the file before the stop, so a channel that the blank page had
    // overwritten would show up as a difference.
    QJsonObject expected = stored;
    expected.insert(QStringLiteral("red_light_port"), QStringLiteral("DO_8"));
    EXPECT_EQ(fileData(kIoConfig), expected);
}

TEST_F(PendantPages, CurvePageShowsAndSavesEachCurve) {
    const QJsonObject stored = controllerData(kCurves);
    QWidget* page = openPage(QStringLiteral("Char. Curve"), "CharacteristicsCurvePage");
    ASSERT_NE(page, nullptr);
    // One entry per tab, in tab order. They have 3, 2, 4 and 2 nodes, so the tables are resized to
    // several lengths, and the commands include fractions such as 4.25 and 400.5.
    const QJsonArray newNodes[] = {
        {QJsonArray{1.5, 500}, QJsonArray{4.25, 2800}, QJsonArray{6, 3500}},
        {QJsonArray{1000, 40}, QJsonArray{6000, 240}},
        {QJsonArray{100, 50}, QJsonArray{2000, 900}, QJsonArray{4000, 1800},
         QJsonArray{6000, 2700}},
        {QJsonArray{400.5, 5}, QJsonArray{5000, 100}},
    };
    // Carried from tab to tab: after the second save it holds the first two new curves and the
    // last two stored ones. A save that also wrote another tab's curve would therefore fail.
    QJsonObject expected = stored;
    int tabIndex = 0;
    for (const CurveTab& tab : kCurveTabs) {
        SCOPED_TRACE(tab.dataKey);
        child<QTabWidget>(page, "tabWidget")->setCurrentIndex(tabIndex);
        auto* table = child<QTableWidget>(page, tab.table);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(child<QComboBox>(page, tab.combo)->currentText().toInt(),
                  stored.value(tab.countKey).toInt());
        EXPECT_EQ(nodesOf(table), stored.value(tab.dataKey).toArray());

        // The index moves on here, after it has selected the tab above, so the tab and its nodes
        // stay in step.
        const QJsonArray& nodes = newNodes[tabIndex++];
        enterNodes(page, tab, nodes);
        const int mark = messageCount();
        child<QPushButton>(page, tab.save)->click();
        EXPECT_TRUE(shownSince(mark, kSaved));
        expected.insert(tab.countKey, nodes.size());
        expected.insert(tab.dataKey, nodes);
        EXPECT_EQ(controllerData(kCurves), expected);
        EXPECT_EQ(fileData(kCurves), expected);
    }
}

TEST_F(PendantPages, WeldDataPageShowsAndSavesAProcessDataSet) {
    const QJsonObject sets = controllerData(kSets);
    const QJsonObject stored = sets.value(QStringLiteral("LsData1")).toObject();
    ASSERT_FALSE(stored.isEmpty());
    QWidget* page = openPage(QStringLiteral("Weld Data"), "WeldParameterPage");
    ASSERT_NE(page, nullptr);
    auto* list = child<QTableWidget>(page, "tableWidget");
    ASSERT_NE(list, nullptr);
    const char* const listed[] = {"welding_speed", "laser_power_weld", "feeding_speed_run"};
    // Row 0 of the list is LsData1. Columns 1 to 3 follow the order of the keys above, so column 2
    // shows laser_power_weld; column 4 holds the text.
    for (int column = 1; column <= 3; ++column) {
        ASSERT_NE(list->item(0, column), nullptr);
        EXPECT_EQ(list->item(0, column)->text().toInt(), stored.value(listed[column - 1]).toInt());
    }
    EXPECT_EQ(list->item(0, 4)->text(), stored.value(QStringLiteral("Tips")).toString());

    // The same widget must come back, because the lookups below go on using the pointer obtained
    // before the set was opened.
    ASSERT_EQ(openWeldData(0, 0), page);
    EXPECT_EQ(child<QLabel>(page, "label_ID")->text(), QStringLiteral("LsData1"));
    const struct {
        const char* key;
        const char* editor;
    } spins[] = {
        {"laser_power_start", "doubleSpinBox_laser_power_start_2"},
        {"delay_time_start", "spinBox_delay_time_start_2"},
        {"welding_speed", "doubleSpinBox_welding_speed_3"},
        {"frequency_weld", "doubleSpinBox_frequency_weld_3"},
        {"duty_cycle_end", "doubleSpinBox_duty_cycle_end_2"},
        {"wire_feed_time_end", "spinBox_wire_feed_time_end"},
    };
    for (const auto& spin : spins) {
        SCOPED_TRACE(spin.key);
        // Looked up as QSpinBox whatever the object name says: several names start with
        // doubleSpinBox, but these editors hold whole numbers. A lookup as QDoubleSpinBox would
        // find nothing.
        auto* editor = child<QSpinBox>(page, spin.editor);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->value(), stored.value(spin.key).toInt());
    }
    EXPECT_EQ(child<QComboBox>(page, "comboBox_laser_off_mode")->currentIndex(),
              stored.value(QStringLiteral("laser_off_mode")).toInt());
    EXPECT_EQ(child<EnableButton>(page, "pushButton_wire_feed_enable_end")->getIsEnabled(),
              stored.value(QStringLiteral("wire_feed_enable_end")).toBool());
    EXPECT_EQ(child<QLineEdit>(page, "lineEdit")->text(),
              stored.value(QStringLiteral("Tips")).toString());

    // Two edits; every other key must come back as it was stored.
    child<QSpinBox>(page, "doubleSpinBox_welding_speed_3")->setValue(35);
    child<QLineEdit>(page, "lineEdit")->setText(QStringLiteral("edited on the pendant"));
    const int mark = messageCount();
    child<QPushButton>(page, "pushButton_save")->click();
    EXPECT_TRUE(shownSince(mark, kSaved));
    // Starts from all the sets, not just the edited one, so the comparison also proves that saving
    // LsData1 leaves its neighbours alone.
    QJsonObject expected = sets;
    QJsonObject set = stored;
    set.insert(QStringLiteral("welding_speed"), 35);
    set.insert(QStringLiteral("Tips"), QStringLiteral("edited on the pendant"));
    expected.insert(QStringLiteral("LsData1"), set);
    EXPECT_EQ(controllerData(kSets), expected);
    EXPECT_EQ(fileData(kSets), expected);

    // A set the controller does not hold opens with the new-set values, which it accepts.
    ASSERT_FALSE(expected.contains(QStringLiteral("LsData5")));
    // Leaves the editor of LsData1 and returns to the list, where row 4, which is LsData5, can be
    // selected.
    child<QPushButton>(page, "pushButton_back")->click();
    ASSERT_EQ(openWeldData(0, 4), page);
    // LsData1 was just saved with 35, so a value left over in the editor from that set would be
    // noticed here.
    EXPECT_EQ(child<QSpinBox>(page, "doubleSpinBox_welding_speed_3")->value(), 20);
    const int newMark = messageCount();
    child<QPushButton>(page, "pushButton_save")->click();
    EXPECT_TRUE(shownSince(newMark, kSaved));
    const QJsonObject created = controllerData(kSets).value(QStringLiteral("LsData5")).toObject();
    EXPECT_EQ(created.value(QStringLiteral("LsDataID")).toString(), QStringLiteral("LsData5"));
    EXPECT_EQ(created.value(QStringLiteral("welding_speed")).toInt(), 20);
    EXPECT_EQ(created.size(), set.size()) << "every key of a set";
    EXPECT_EQ(fileData(kSets).value(QStringLiteral("LsData5")).toObject(), created);
}

TEST_F(PendantPages, SpeedMatchingEditorShowsAndSavesATable) {
    const QJsonObject tables = controllerData(kTables);
    const QJsonObject stored = tables.value(QStringLiteral("PowerData1")).toObject();
    const QJsonArray rows = stored.value(QStringLiteral("power_data")).toArray();
    ASSERT_EQ(rows.size(), 4);
    QWidget* page = openPage(QStringLiteral("Weld Data"), "WeldParameterPage");
    ASSERT_NE(page, nullptr);
    child<QTabWidget>(page, "tabWidget")->setCurrentIndex(1);
    auto* list = child<QTableWidget>(page, "tableWidget_2");
    for (int column = 1; column <= 4; ++column) {
        ASSERT_NE(list->item(0, column), nullptr);
        // The list sums up a table by its last row: columns 1 to 4 show the four values of data
        // row 3, so list column 2 is compared with rows[3][1].
        EXPECT_EQ(list->item(0, column)->text().toInt(), rows[3][column - 1].toInt());
    }

    ASSERT_EQ(openWeldData(1, 0), page);
    EXPECT_EQ(child<QLabel>(page, "label_ProcessID")->text(), QStringLiteral("PowerData1"));
    auto* matching = child<QTableWidget>(page, "tableWidget_matching");
    ASSERT_NE(matching, nullptr);
    const char* const enables[] = {"power_enable", "frequency_enable", "dutycycle_enable"};
    for (int column = 2; column <= 4; ++column) {
        // The cell holds a container with the button inside it, hence the search among its
        // children. The loop starts at column 2, as the three enable flags belong to the columns
        // after the speed.
        auto* on = matching->cellWidget(0, column)->findChild<EnableButton*>();
        ASSERT_NE(on, nullptr);
        EXPECT_EQ(on->getIsEnabled(), stored.value(enables[column - 2]).toBool());
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            ASSERT_NE(matchCell(page, row, column), nullptr);
            EXPECT_EQ(matchCell(page, row, column)->value(), rows[row][column].toInt())
                << "row " << row << " column " << column;
        }
    }

    // The power of the last data row. No row follows it, so raising this value cannot break a
    // rising order with a later row.
    matchCell(page, 3, 1)->setValue(2400);
    const int mark = messageCount();
    child<QPushButton>(page, "pushButton_save")->click();
    EXPECT_TRUE(shownSince(mark, kSaved));
    // QJsonArray and QJsonObject hand out copies, so the changed row has to be put back at each
    // level: into the rows, then the table, then the object with all the tables.
    QJsonArray savedRows = rows;
    QJsonArray last = rows[3].toArray();
    last[1] = 2400;
    savedRows[3] = last;
    QJsonObject table = stored;
    table.insert(QStringLiteral("power_data"), savedRows);
    QJsonObject expected = tables;
    expected.insert(QStringLiteral("PowerData1"), table);
    EXPECT_EQ(controllerData(kTables), expected);
    EXPECT_EQ(fileData(kTables), expected);
}

// Cancel throws the edits away and shows the controller's values again.
TEST_F(PendantPages, CancelShowsWhatTheControllerHoldsAgain) {
    // The steps are stored as functions so that a page is opened when its case runs, after the
    // file has been read. showsStored comes second because it looks at the page that editAndCancel
    // opened.
    const struct {
        const char* what;
        QString key;
        std::function<void()> editAndCancel;
        std::function<bool()> showsStored;
    } cases[] = {
        {"weld setup", QStringLiteral("weld_setting_config"),
         [this] {
             control<QSpinBox>("spinBox_laser_power")->setValue(1234);
             control<QPushButton>("pushButton_cancel")->click();
         },
         [this] {
             return control<QSpinBox>("spinBox_laser_power")->value() ==
                    controllerData(QStringLiteral("weld_setting_config"))
                        .value(QStringLiteral("laser_power"))
                        .toInt();
         }},
        {"weld IO", kIoConfig,
         [this] {
             QWidget* page = openPage(QStringLiteral("Weld I/O"), "WeldioPage");
             ASSERT_NE(page, nullptr);
             auto* redLight = child<QComboBox>(page, "comboBox_red_light_port");
             redLight->setCurrentIndex(redLight->findText(QStringLiteral("DO_8")));
             child<QPushButton>(page, "pushButton_Cancel")->click();
         },
         [this] {
             return child<QComboBox>(pageOf("WeldioPage"), "comboBox_red_light_port")
                        ->currentText() ==
                    controllerData(kIoConfig).value("red_light_port").toString();
         }},
        {"curve", kCurves,
         [this] {
             QWidget* page = openPage(QStringLiteral("Char. Curve"), "CharacteristicsCurvePage");
             ASSERT_NE(page, nullptr);
             // Cancel has to bring back the number of rows as well as their values, since the
             // check reads as many rows as the table then has.
             enterNodes(page, kCurveTabs[0],
                        {QJsonArray{1, 1}, QJsonArray{2, 2}, QJsonArray{3, 3}});
             child<QPushButton>(page, "pushButton_cancel")->click();
         },
         [this] {
             return nodesOf(child<QTableWidget>(pageOf("CharacteristicsCurvePage"),
                                                kCurveTabs[0].table)) ==
                    controllerData(kCurves).value(kCurveTabs[0].dataKey).toArray();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as raw bytes, so even rewriting the same values in another layout would count
        // as a change.
        const QByteArray file = fileBytes(c.key);
        const int mark = messageCount();
        c.editAndCancel();
        EXPECT_TRUE(shownSince(mark, QStringLiteral("Cancel successful")));
        EXPECT_TRUE(c.showsStored());
        EXPECT_EQ(fileBytes(c.key), file);
    }
}

// Refused by the controller (a register that cannot drive an analogue output) or by the page's
// own check before anything is sent: the operator is told, and nothing changes.
TEST_F(PendantPages, RefusedSavesLeaveTheControllersFileAsItWas) {
    const struct {
        const char* what;
        QString key;
        std::function<void()> save;
        QString message;
    } cases[] = {
        {"IO: an integer register on the power output", kIoConfig,
         [this] {
             QWidget* page = openPage(QStringLiteral("Weld I/O"), "WeldioPage");
             ASSERT_NE(page, nullptr);
             // The page itself offers R_JOB for this output, as the assertion below shows, so the
             // operator can really make this choice and press Save.
             child<QComboBox>(page, "comboBox_power_type")->setCurrentText(QStringLiteral("REG"));
             auto* port = child<QComboBox>(page, "comboBox_power_port");
             ASSERT_GE(port->findText(QStringLiteral("R_JOB")), 0);
             port->setCurrentIndex(port->findText(QStringLiteral("R_JOB")));
             child<QPushButton>(page, "pushButton_Save")->click();
         },
         QStringLiteral("Save failed. Please check the parameter configuration.")},
        {"curve: a command value that does not rise", kCurves,
         [this] {
             QWidget* page = openPage(QStringLiteral("Char. Curve"), "CharacteristicsCurvePage");
             ASSERT_NE(page, nullptr);
             // The commands are equal, 2 and 2, which is the edge of the rule: they must rise
             // strictly. The physical values do rise, from 600 to 900, so the command is the only
             // cause for refusal.
             enterNodes(page, kCurveTabs[0], {QJsonArray{2, 600}, QJsonArray{2, 900}});
             child<QPushButton>(page, kCurveTabs[0].save)->click();
         },
         QStringLiteral("The data in line 2 must be greater than the data in row 1!")},
        {"speed matching: a speed that does not rise", kTables,
         [this] {
             QWidget* page = openWeldData(1, 0);
             ASSERT_NE(page, nullptr);
             // Gives the third data row the speed of the second. Indexes 1 and 2 here are rows 2
             // and 3 in the message, which counts from 1.
             matchCell(page, 2, 0)->setValue(matchCell(page, 1, 0)->value());
             child<QPushButton>(page, "pushButton_save")->click();
         },
         QStringLiteral("Speed parameter validation failed between row 2 and row 3. Row 2 value "
                        "must be less than row 3.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = fileBytes(c.key);
        const QJsonObject held = controllerData(c.key);
        // An empty result before and after the save would compare as equal and prove nothing.
        ASSERT_FALSE(file.isEmpty());
        const int mark = messageCount();
        c.save();
        EXPECT_TRUE(shownSince(mark, c.message));
        // Checked from the same mark, so a page that showed the refusal and then reported success
        // as well would fail.
        EXPECT_FALSE(shownSince(mark, kSaved));
        EXPECT_EQ(fileBytes(c.key), file);
        // The file alone is not enough: the controller could have taken the values into memory
        // without writing them.
        EXPECT_EQ(controllerData(c.key), held);
    }
}

}  // namespace
