// The weld data page's speed-matching tables: list, editor, loading, the check before sending
// and the command sent.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "page/weldmatchtable.h"
#include "welddata_test_support.h"

namespace welddatatest {
namespace {

const QString kMatch = QStringLiteral("weld_param_match");
const QString kCommand = QStringLiteral("set_weld_param_match_config");

// Builds a "power_data" array: each inner array holds speed, power, frequency and duty cycle in
// that order. The list may hold fewer than four rows, which is how the tests make short tables.
QJsonArray rows(std::initializer_list<std::array<int, 4>> values) {
    QJsonArray result;
    for (const auto& row : values) {
        result.append(QJsonArray{row[0], row[1], row[2], row[3]});
    }
    return result;
}

class WeldMatchPageTest : public WeldDataPageTest {
  protected:
    QTableWidget* editor() const { return child<QTableWidget>("tableWidget_matching"); }
    // Data row n (from 1) as the editor shows it.
    std::array<int, 4> editorRow(int n) const {
        // Data starts at table row 2, so data row 1 is table row 2 and data row 4 is table row 5.
        // A spin box that isn't there reads as -999, which fails the comparison instead of
        // crashing the test.
        std::array<int, 4> values{};
        for (int column = 1; column <= 4; ++column) {
            QSpinBox* spin = weldmatch::matchSpinBox(editor(), n + 1, column);
            values[column - 1] = spin ? spin->value() : -999;
        }
        return values;
    }
    // Writes one column through its spin boxes, so their limits apply as they would to typed
    // input. There is no null check here: the editor must already hold its four data rows. Column
    // 1 is speed, 2 power, 3 frequency and 4 duty cycle.
    void setColumn(int column, std::array<int, 4> values) const {
        for (int n = 1; n <= 4; ++n) {
            weldmatch::matchSpinBox(editor(), n + 1, column)->setValue(values[n - 1]);
        }
    }
    // Works for columns 2 to 4 only; speed has no switch, so column 1 would mean a call through a
    // null pointer.
    bool enableOn(int column) const {
        return weldmatch::matchTableEnableButton(editor(), column)->getIsEnabled();
    }
    int stackPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
};

TEST_F(WeldMatchPageTest, EditorStartsWithHeaderSwitchesAndDefaultRows) {
    ASSERT_TRUE(weldmatch::matchTableHasEnableSwitches(editor()));
    EXPECT_EQ(editor()->rowCount(), 6);
    EXPECT_FALSE(enableOn(2) || enableOn(3) || enableOn(4));
    EXPECT_EQ(editorRow(1), (std::array<int, 4>{10, 100, 100, 10}));
    EXPECT_EQ(editorRow(4), (std::array<int, 4>{40, 400, 400, 40}));
    // Column 0 numbers the data rows, so table row 3 reads "2"; it is a label and must not be
    // editable.
    EXPECT_EQ(editor()->item(3, 0)->text(), "2");
    EXPECT_FALSE(editor()->item(3, 0)->flags() & Qt::ItemIsEditable);
    // The speed column, a column past the table and a missing table all give null, so callers have
    // to check before using the result.
    EXPECT_EQ(weldmatch::matchTableEnableButton(editor(), 1), nullptr);
    EXPECT_EQ(weldmatch::matchTableEnableButton(editor(), 7), nullptr);
    EXPECT_EQ(weldmatch::matchTableEnableButton(nullptr, 2), nullptr);
}

TEST_F(WeldMatchPageTest, MissingTableOpensUnderItsNameAndSavesTheShownValues) {
    answerSaved();
    // The index counts from 0 and the names from 1, so index 2 opens PowerData3.
    page->openMatching(2);
    EXPECT_EQ(child<QLabel>("label_ProcessID")->text(), "PowerData3");
    EXPECT_EQ(stackPage(), 2);
    EXPECT_EQ(logLines("has No value PowerData3").size(), 1);
    clickSave();
    const QJsonObject expected = weldmatch::matchRecord("PowerData3", {}, weldmatch::defaultRows());
    EXPECT_EQ(lastSent(kCommand, "PowerData3"), expected);
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().first().payload.toObject().keys(), QStringList{"PowerData3"});
    EXPECT_EQ(messageTexts(), QStringList{"info:Saved successfully"});
}

TEST_F(WeldMatchPageTest, TableOpenedWithoutTheControllerIsSavedOnlyOnceRead) {
    setServiceData(
        kMatch, QJsonObject{{"PowerData1", storedTable("PowerData1", rows({{11, 12, 13, 14}}))}});
    answerSaved();
    // The link goes down before the table is opened, so the stored rows can't be read and Save
    // must stay off; otherwise a click would send the defaults over the stored 11, 12, 13, 14.
    setLinkUp(false);
    page->openMatching(0);
    QPushButton* save = child<QPushButton>("pushButton_save");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(setuptest::readStates(page.get()), QStringList{setuptest::kNotRead});
    // The returning link makes the page read the open table again without another openMatching
    // call, and that read is what enables Save.
    linkComesBack();
    EXPECT_EQ(editorRow(1), (std::array<int, 4>{11, 12, 13, 14}));
    EXPECT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(WeldMatchPageTest, StoredTableRoundTrips) {
    // The values lie inside the editor's limits and the switches are mixed, so a swapped column, a
    // lost switch or a clamped value would show when the whole object is compared.
    const QJsonObject stored = storedTable(
        "PowerData2",
        rows({{5, 150, 200, 20}, {15, 250, 300, 30}, {25, 350, 400, 40}, {35, 450, 500, 50}}), true,
        false, true);
    setServiceData(kMatch, QJsonObject{{"PowerData2", stored}});
    answerSaved();
    page->openMatching(1);
    EXPECT_TRUE(enableOn(2));
    EXPECT_FALSE(enableOn(3));
    clickSave();
    EXPECT_EQ(lastSent(kCommand, "PowerData2"), stored);
}

TEST_F(WeldMatchPageTest, ShortAndOutOfRangeTablesFillWithDefaultsAndLimits) {
    setServiceData(
        kMatch,
        QJsonObject{{"PowerData1",
                     storedTable("PowerData1", rows({{1500, 100, 5, 10}, {20, 200, 200, 20}}))}});
    page->openMatching(0);
    // Row 1 is clamped field by field: speed 1500 drops to 1000 and frequency 5 rises to 10, while
    // power and duty cycle stay. Only two rows are stored, so rows 3 and 4 come from the defaults.
    EXPECT_EQ(editorRow(1), (std::array<int, 4>{1000, 100, 10, 10}));
    EXPECT_EQ(editorRow(3), (std::array<int, 4>{30, 300, 300, 30}));
    EXPECT_EQ(editorRow(4), (std::array<int, 4>{40, 400, 400, 40}));
}

// Another table's rows must never be shown, or saved, under the name of a missing one.
TEST_F(WeldMatchPageTest, OpeningAMissingTableAfterAStoredOneShowsTheDefaults) {
    setServiceData(
        kMatch, QJsonObject{{"PowerData1", storedTable("PowerData1", rows({{11, 12, 13, 14}}))}});
    answerSaved();
    page->openMatching(0);
    ASSERT_EQ(editorRow(1), (std::array<int, 4>{11, 12, 13, 14}));
    page->openMatching(4);
    EXPECT_EQ(child<QLabel>("label_ProcessID")->text(), "PowerData5");
    EXPECT_EQ(editorRow(1), (std::array<int, 4>{10, 100, 100, 10}));
    EXPECT_EQ(editorRow(4), (std::array<int, 4>{40, 400, 400, 40}));
    EXPECT_FALSE(enableOn(2) || enableOn(3) || enableOn(4));
    EXPECT_EQ(editor()->rowCount(), 6);
    clickSave();
    EXPECT_EQ(lastSent(kCommand, "PowerData5"),
              weldmatch::matchRecord("PowerData5", {}, weldmatch::defaultRows()));
}

TEST_F(WeldMatchPageTest, MalformedTablesAreLoggedAndKeepTheDefaults) {
    const struct {
        QJsonValue table;
        const char* logged;
    } cases[] = {
        {QJsonValue(3), "value is not a JSON object"},
        {QJsonObject{{"power_enable", true}}, "'power_data' field not found"},
        {QJsonObject{{"power_data", 4}}, "'power_data' is not an array"},
        {QJsonObject{{"power_data", QJsonArray()}}, "'power_data' array is empty"},
        {QJsonObject{{"power_data", QJsonArray{5}}}, "'power_data' element 0 is not an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        clearLogs();
        setServiceData(kMatch, QJsonObject{{"PowerData1", c.table}});
        page->openMatching(0);
        EXPECT_EQ(logLines(c.logged).size(), 1);
        EXPECT_EQ(editorRow(1), (std::array<int, 4>{10, 100, 100, 10}));
    }
}

TEST_F(WeldMatchPageTest, FailedCheckWarnsAndSendsNothing) {
    const struct {
        const char* what;
        int column;
        std::array<int, 4> values;
        bool powerOn;
        const char* message;
    } cases[] = {
        {"speeds 10 20 20 40",
         1,
         {10, 20, 20, 40},
         false,
         "warning:Speed parameter validation failed between row 2 and row 3. Row 2 value must "
         "be less than row 3."},
        {"falling power, switch on",
         2,
         {400, 300, 200, 100},
         true,
         "warning:Power parameter validation failed between row 1 and row 2. Row 1 value must "
         "be less than row 2."},
    };
    answerSaved();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and logs are compared exactly, so what the previous case left has to go first.
        // Opening the table again puts the default rows back, since none is stored under its name.
        tarnel::ManagerHelper::instance()->reset();
        clearLogs();
        page->openMatching(0);
        // Speeds 10 20 20 40 fail at rows 2 and 3 because equal values do not count as increasing;
        // powers 400 300 200 100 fail at once, at rows 1 and 2, but only with the power switch on.
        setColumn(c.column, c.values);
        if (c.powerOn) {
            click(weldmatch::matchTableEnableButton(editor(), 2));
        }
        clickSave();
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(messageTexts(), QStringList{c.message});
        EXPECT_EQ(stackPage(), 2);
        EXPECT_EQ(logLines("validation failed at data row").size(), 1);
    }
}

TEST_F(WeldMatchPageTest, DisabledColumnsAreNotChecked) {
    answerSaved();
    page->openMatching(0);
    // These are the falling powers that fail with the switch on. Off, the column is skipped by the
    // check, and the table goes out with the switch stored as false.
    setColumn(2, {400, 300, 200, 100});
    clickSave();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_FALSE(lastSent(kCommand, "PowerData1").value("power_enable").toBool());
}

TEST_F(WeldMatchPageTest, ListShowsTheFourthRowOnly) {
    setServiceData(
        kMatch, QJsonObject{{"PowerData1", storedTable("PowerData1", rows({{10, 100, 100, 10},
                                                                           {20, 200, 200, 20},
                                                                           {30, 300, 300, 30},
                                                                           {44, 444, 555, 66}}))},
                            {"PowerData2",
                             storedTable("PowerData2",
                                         rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}))},
                            {"PowerData3", QJsonObject{{"power_data", 1}}}});
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    auto* list = child<QTableWidget>("tableWidget_2");
    EXPECT_EQ(list->item(0, 1)->text(), "44");
    EXPECT_EQ(list->item(0, 4)->text(), "66");
    // With three stored rows there is no fourth to show, and the cell is left without an item:
    // null, not an item with empty text.
    EXPECT_EQ(list->item(1, 1), nullptr);
    EXPECT_EQ(logLines("setTableMatchData: PowerData3 power_data is not an array").size(), 1);

    setServiceData(kMatch, QJsonValue(5));
    page->InitTableMatchData();
    EXPECT_EQ(list->item(0, 1)->text(), "44");
    EXPECT_EQ(logLines("weld_param_match is not an object or not found").size(), 1);
}

TEST_F(WeldMatchPageTest, DetailedOnTheMatchingTabOpensTheEditor) {
    show();
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    child<QPushButton>("pushButton_Config")->click();
    EXPECT_EQ(messageTexts(),
              QStringList{"warning:Please select a row of data in the table first"});
    // List row 9 counts from 0 and opens PowerData10. Without a current row the same button only
    // warns, as above.
    child<QTableWidget>("tableWidget_2")->setCurrentCell(9, 0);
    child<QPushButton>("pushButton_Config")->click();
    EXPECT_EQ(stackPage(), 2);
    EXPECT_EQ(child<QLabel>("label_ProcessID")->text(), "PowerData10");
}

TEST_F(WeldMatchPageTest, ShowReloadsTheOpenTable) {
    setServiceData(
        kMatch, QJsonObject{{"PowerData1", storedTable("PowerData1", rows({{11, 12, 13, 14}}))}});
    show();
    page->openMatching(0);
    // Table row 2, column 1 is the speed of data row 1. The unsaved 99 is lost on the next show,
    // because showing reads the stored table again.
    weldmatch::matchSpinBox(editor(), 2, 1)->setValue(99);
    page->hide();
    show();
    EXPECT_EQ(editorRow(1), (std::array<int, 4>{11, 12, 13, 14}));
}

}  // namespace
}  // namespace welddatatest
