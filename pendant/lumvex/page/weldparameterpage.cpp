/*
 * Lets the operator browse the process data sets and speed-matching tables held by the controller,
 * edit one and send it back. A stacked widget shows either the two lists or one of two editors.
 * Opening a row writes its name into label_ID or label_ProcessID, and rereading and saving go by
 * that label. A load fills the widgets and reports its outcome to reads_, which gets the current
 * edits through currentEdits; a save builds the same JSON, sends it and reports success. Loads,
 * page switches and reports therefore have to keep their order.
 */
#include "page/weldparameterpage.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidgetItem>
#include <QTimer>
#include <initializer_list>

#include "JsonCommon.h"
#include "UiScale.h"
#include "enablebutton.h"
#include "page/pageaccess.h"
#include "page/pagereadstate.h"
#include "page/pagereply.h"
#include "page/pagestyle.h"
#include "page/ui_weldparameterpage.h"
#include "page/weldmatchtable.h"
#include "page/weldsettingpage.h"
#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kPluginName = "Lumvara";
const char* const kParamCommand = "set_weld_param_list_config";
// Has to equal the key weldmatch::matchCommand puts at the top of the command, since the reply is
// checked against this name.
const char* const kMatchCommand = "set_weld_param_match_config";
const char* const kParamData = "weld_param_config";
const char* const kMatchData = "weld_param_match";

// Page indexes of the stacked widget, so they have to follow the order of its pages in the form.
enum StackPage { kListPage = 0, kConfigPage = 1, kChartPage = 2 };

// The pointers are used unchecked, so a list must not hold a null.
void setEnabledAll(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets) {
        widget->setEnabled(enabled);
    }
}

void setVisibleAll(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets) {
        widget->setVisible(visible);
    }
}

// Replaces the text of the cell's item, or gives the cell a new one. A text too long for its
// column is elided; the tooltip shows it whole.
void setCellText(QTableWidget* table, int row, int column, const QString& text,
                 bool centred = false) {
    if (QTableWidgetItem* item = table->item(row, column)) {
        item->setText(text);
        item->setToolTip(text);
        return;
    }
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    // Centring applies to a new item only; one that already exists keeps its alignment.
    if (centred) {
        item->setTextAlignment(Qt::AlignCenter);
    }
    table->setItem(row, column, item);
}

// After a show or a page change no text field keeps the focus, so the pendant's on-screen
// keyboard does not pop up by itself.
void dismissInputFocusAfterShow(QWidget* w) {
    // A zero timer fires once control is back in the event loop, after the focus changes set off
    // by the show or page switch. With w as context the call is dropped if w is destroyed first.
    QTimer::singleShot(0, w, [w]() {
        QWidget* focus = w->focusWidget();
        if (!focus || !w->isAncestorOf(focus)) {
            return;
        }
        // Only these editors give up the focus to the page; a focused button or table keeps it.
        if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
            qobject_cast<QComboBox*>(focus)) {
            w->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The stored table's fourth row as the list shows it; false when there is none to show.
bool matchListRow(const QJsonValue& table, const QString& name, QJsonArray* row) {
    if (!table.isObject()) {
        qWarning().noquote() << "setTableMatchData:" << name << "is not an object";
        return false;
    }
    const QJsonValue data = table.toObject().value(QStringLiteral("power_data"));
    if (data.isUndefined()) {
        qWarning().noquote() << "setTableMatchData:" << name << "does not contain power_data";
        return false;
    }
    if (!data.isArray()) {
        qWarning().noquote() << "setTableMatchData:" << name << "power_data is not an array";
        return false;
    }
    const QJsonArray rows = data.toArray();
    if (rows.isEmpty()) {
        qWarning().noquote() << "setTableMatchData:" << name << "power_data array is empty";
        return false;
    }
    // The list shows the fourth row, so fewer than four rows, or a fourth row with fewer than four
    // values, gives nothing to show. From the default rows it would take 40, 400, 400, 40. Unlike
    // the malformed cases above this is not logged, and row stays untouched.
    if (rows.size() < 4 || !rows.at(3).isArray() || rows.at(3).toArray().size() < 4) {
        return false;
    }
    *row = rows.at(3).toArray();
    return true;
}

}  // namespace

// setupUi comes first, as the steps after it use the form's widgets. updateJobFieldsVisibility and
// onStackChanged are called by hand because the signals that otherwise run them are sent only on a
// change, which the start state need not bring.
WeldParameterPage::WeldParameterPage(WeldSettingPage* settingPage, QWidget* parent)
    : QWidget(parent), ui(new Ui::WeldParameterPage), settingPage_(settingPage) {
    ui->setupUi(this);
    reads_ = new PageReadState(this, [this] { return currentEdits(); });
    reads_->addSaveButton(ui->pushButton_save);
    connect(reads_, &PageReadState::rereadWanted, this, &WeldParameterPage::readCurrentView);
    setFocusPolicy(Qt::StrongFocus);
    UiScale::applyExpandingPage(this);
    unifyEndingWireSubPanelsLayout();
    initTableWidget();
    initConnect();
    updateJobFieldsVisibility();
    ui->stackedWidget->setCurrentIndex(kListPage);
    onStackChanged(kListPage);
    currentNumber_ = 1;
    // The ramp mode is not offered for choice: its selectors stay hidden, and editorValue sends
    // kRampModeTime for fields of that kind.
    setVisibleAll({ui->label_2, ui->comboBox_modetype, ui->label_8, ui->comboBox_ramp_mode_start,
                   ui->label_20, ui->comboBox_ramp_mode_end},
                  false);
    ui->tableWidget_matching->setFrameShape(QFrame::NoFrame);
}

WeldParameterPage::~WeldParameterPage() {
    delete ui;
}

void WeldParameterPage::initConnect() {
    connect(ui->pushButton_back, &QPushButton::clicked, this, &WeldParameterPage::onBack);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &WeldParameterPage::onStackChanged);
    connect(ui->tabWidget_config, &QTabWidget::currentChanged, this, [this](int) {
        // A tab change while another page is in front needs no scaling; opening the config page
        // applies it.
        if (ui->stackedWidget->currentIndex() == kConfigPage) {
            applyDetailConfigPageScale();
        }
    });
    // Changing the list tab reads the newly shown list again, and a failed read is reported as
    // such.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this,
            [this](int tab) { noteViewRead(reloadList(tab)); });
    connect(ui->pushButton_save, &QPushButton::clicked, this, &WeldParameterPage::onSave);
    connect(ui->pushButton_Config, &QPushButton::clicked, this, &WeldParameterPage::onDetailed);
    connect(ui->pushButton_wire_feed_enable_start, &EnableButton::enabled, this, [this](bool on) {
        // initEnableStatus goes by the end switch, so the new state is copied there first;
        // otherwise the cascade would put the old state back into the start switch.
        ui->pushButton_wire_feed_enable_end->setIsEnabled(on, false);
        initEnableStatus();
    });
    connect(ui->pushButton_wire_feed_enable_end, &EnableButton::enabled, this, [this](bool on) {
        ui->pushButton_wire_feed_enable_start->setIsEnabled(on, false);
        initEnableStatus();
    });
    connect(ui->pushButton_wire_retraction_end, &EnableButton::enabled, this,
            &WeldParameterPage::onRetractionSwitched);
    connect(ui->pushButton_wire_fill_com_end, &EnableButton::enabled, this,
            &WeldParameterPage::onCompensationSwitched);
    connect(ui->comboBox_work_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { updateJobFieldsVisibility(); });
}

void WeldParameterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (ui->stackedWidget->currentIndex() == kConfigPage) {
        applyDetailConfigPageScale();
    }
    // Runs at each show, so an open editor is filled again from the controller data and edits not
    // yet saved are overwritten.
    readCurrentView();
    UiScale::applyContentFonts(this, 10);
    // A level of 3 or more unlocks the page; below that the whole page is disabled, its back
    // button included.
    setEnabled(venkit::venKitInterface().getUserOperateLevel() > 2);
    dismissInputFocusAfterShow(this);
}

// Also the answer to rereadWanted. An open item is found by the name in its label, so the same one
// is read again whatever row the list has selected.
void WeldParameterPage::readCurrentView() {
    switch (ui->stackedWidget->currentIndex()) {
        case kConfigPage: {
            const bool loaded = loadWeldParamConfigFromJson(ui->label_ID->text());
            setFushionRampStatus();
            noteViewRead(loaded);
            break;
        }
        case kChartPage:
            noteViewRead(loadWeldMatchConfigFromJson(ui->label_ProcessID->text()));
            break;
        default:
            noteViewRead(reloadList(ui->tabWidget->currentIndex()));
            break;
    }
}

// Every view is read as it opens: an item that could not be read shows the values of a new one,
// not the controller's, and a list that could not be read is stale.
void WeldParameterPage::noteViewRead(bool loaded) {
    reads_->noteRead(loaded ? PageReadState::Outcome::Loaded : PageReadState::Outcome::Replaced);
}

// Gives reads_ the content of the open editor in the form a save would send, so anything the two
// create functions leave out is missing here too. The lists have nothing to edit and give an empty
// array.
QJsonArray WeldParameterPage::currentEdits() {
    switch (ui->stackedWidget->currentIndex()) {
        case kConfigPage:
            return QJsonArray{createProcessDataJson()};
        case kChartPage:
            return QJsonArray{createMatchDataJson()};
        default:
            return QJsonArray();
    }
}

bool WeldParameterPage::reloadList(int tab) {
    if (tab == 0) {
        return InitTableProecessData();
    }
    if (tab == 1) {
        return InitTableMatchData();
    }
    // Another tab has no list to read, which counts as a success.
    return true;
}

void WeldParameterPage::onBack() {
    // The switch comes first because currentEdits goes by the page in front: a snapshot taken
    // before it would hold the editor being left.
    ui->stackedWidget->setCurrentIndex(kListPage);
    noteViewRead(reloadList(ui->tabWidget->currentIndex()));
}

// Back and save belong to the editors and the detail button to the lists, so one group hides as
// the other shows.
void WeldParameterPage::onStackChanged(int index) {
    const bool lists = index == kListPage;
    ui->pushButton_back->setVisible(!lists);
    ui->pushButton_save->setVisible(!lists);
    ui->pushButton_Config->setVisible(lists);
    if (index == kConfigPage) {
        applyDetailConfigPageScale();
        ui->tabWidget_config->setStyleSheet(UiScale::scaleStylesheet(tabStyleSheet(), this));
    }
    dismissInputFocusAfterShow(this);
}

void WeldParameterPage::onDetailed() {
    const int tab = ui->tabWidget->currentIndex();
    // currentRow is -1 while the table has no current row; that case, and a tab other than these
    // two, ends in the warning.
    if (tab == 0 && ui->tableWidget->currentRow() != -1) {
        openConfig(ui->tableWidget->currentRow());
    } else if (tab == 1 && ui->tableWidget_2->currentRow() != -1) {
        openMatching(ui->tableWidget_2->currentRow());
    } else {
        venkit::ThrowLog(QString::fromLatin1(kPluginName), venkit::enThrowLogLevel::Warning,
                         tr("Please select a row of data in the table first"));
    }
}

// Rows count from 0 and sets from 1, so row 4 opens set 5. The label gets its name before the
// load, and the page is switched before the read is reported, because currentEdits needs both to
// describe this set.
void WeldParameterPage::openConfig(int row) {
    currentNumber_ = row + 1;
    ui->label_ID->clear();
    ui->label_ID->setText(weldparam::setName(currentNumber_));
    const bool loaded = loadWeldParamConfigFromJson(ui->label_ID->text());
    ui->stackedWidget->setCurrentIndex(kConfigPage);
    noteViewRead(loaded);
    applyDetailConfigPageScale();
    dismissInputFocusAfterShow(this);
}

void WeldParameterPage::openMatching(int row) {
    currentNumber_ = row + 1;
    const QString name = weldmatch::tableName(currentNumber_);
    ui->label_ProcessID->clear();
    ui->label_ProcessID->setText(name);
    // Loading while the list is still in front means the editor appears already filled; the report
    // waits for the switch, as in openConfig.
    const bool loaded = loadWeldMatchConfigFromJson(name);
    ui->stackedWidget->setCurrentIndex(kChartPage);
    noteViewRead(loaded);
    dismissInputFocusAfterShow(this);
}

void WeldParameterPage::onSave() {
    // Both checks come before a command is built, so a refusal sends nothing.
    if (!reads_->hasRead() || !operatorMaySave()) {
        return;
    }
    QJsonObject command;
    QString name;
    switch (ui->stackedWidget->currentIndex()) {
        case kConfigPage:
            command = createProcessDataJson();
            name = QString::fromLatin1(kParamCommand);
            break;
        case kChartPage:
            // The values must rise from row to row before a table is sent. The check has already
            // told the operator about a failure, so the save just ends.
            if (!validateMatchingTableParams()) {
                return;
            }
            command = createMatchDataJson();
            name = QString::fromLatin1(kMatchCommand);
            break;
        default:
            // The lists have nothing to send.
            return;
    }
    const QJsonArray reply = venkit::venKitInterface().commandCustomData(
        this, QString::fromLatin1(kPluginName), command);
    // Only a reply judged as saved is passed on to reads_; after a failure nothing is noted.
    if (checkSaveResult(reply, name)) {
        reads_->noteSaved();
    }
}

// The result is judgeSaveReply's verdict alone; the second test adds a message and does not change
// what is returned.
bool WeldParameterPage::checkSaveResult(const QJsonArray& reply, const QString& command) {
    const bool saved = judgeSaveReply(reply, command, "WeldParameterPage");
    if (!hasSaveAnswer(reply, command)) {
        // Without an answer the data may not be stored; the operator must not take it as saved.
        venkit::ThrowLog(QString::fromLatin1(kPluginName), venkit::enThrowLogLevel::Error,
                         tr("Save failed. No response from controller."));
    }
    return saved;
}

// ---------------------------------------------------------------------------------------------
// Switch cascade and visibility

void WeldParameterPage::initEnableStatus() {
    // The end switch is the master for wire feed: the start switch and the feed fields of both are
    // brought in line with it. Retraction, stick and compensation come under feed and are settled
    // after it, in an order where later calls override earlier ones.
    const bool feed = ui->pushButton_wire_feed_enable_end->getIsEnabled();
    setEnabledAll(
        {ui->label_81, ui->doubleSpinBox_wire_speed_end, ui->comboBox_wire_mode_end, ui->label_82,
         ui->spinBox_wire_feed_time_end, ui->label_85, ui->pushButton_wire_stick_enable_end,
         ui->label_75, ui->doubleSpinBox_feeding_speed_start, ui->comboBox_wire_mode_start,
         ui->label_76, ui->spinBox_wire_feed_time_start, ui->frame_19},
        feed);
    ui->pushButton_wire_feed_enable_start->setIsEnabled(feed, false);
    const std::initializer_list<QWidget*> compensationFields = {
        ui->label_89, ui->spinBox_fill_delay_time_end,
        ui->label_90, ui->doubleSpinBox_fill_wire_speed_end,
        ui->label_91, ui->spinBox_fill_wire_time_end};
    bool retraction = false;
    if (feed) {
        // Provisional: the closing test disables the frame again unless retraction is on too. With
        // feed on and retraction off it is enabled here and disabled at the end.
        ui->frame_20->setEnabled(true);
        setEnabledAll(compensationFields, ui->pushButton_wire_fill_com_end->getIsEnabled());
        retraction = ui->pushButton_wire_retraction_end->getIsEnabled();
    } else {
        // Feed off turns the three dependent switches off as well, so switching feed on again does
        // not bring their former states back.
        ui->pushButton_wire_retraction_end->setIsEnabled(false, false);
        ui->pushButton_wire_stick_enable_end->setIsEnabled(false, false);
        ui->pushButton_wire_fill_com_end->setIsEnabled(false, false);
        ui->frame_20->setEnabled(false);
        setEnabledAll(compensationFields, false);
    }
    setEnabledAll({ui->label_86, ui->doubleSpinBox_wire_retract_end, ui->label_87,
                   ui->spinBox_wire_retract_time_end},
                  retraction);
    if (!retraction) {
        ui->frame_20->setEnabled(false);
    }
}

// initEnableStatus has the last word here: if feed is off, it turns retraction off again and
// disables what was just enabled.
void WeldParameterPage::onRetractionSwitched(bool on) {
    setEnabledAll({ui->label_86, ui->doubleSpinBox_wire_retract_end, ui->label_87,
                   ui->spinBox_wire_retract_time_end, ui->frame_20},
                  on);
    // Switching retraction off takes compensation with it; the switch is cleared before
    // initEnableStatus reads it to set the compensation fields.
    if (!on) {
        ui->pushButton_wire_fill_com_end->setIsEnabled(false, false);
    }
    initEnableStatus();
}

void WeldParameterPage::onCompensationSwitched(bool on) {
    setEnabledAll(
        {ui->label_89, ui->spinBox_fill_delay_time_end, ui->label_90,
         ui->doubleSpinBox_fill_wire_speed_end, ui->label_91, ui->spinBox_fill_wire_time_end},
        on);
    // Feed may be off, in which case this disables the fields again and clears the switch.
    initEnableStatus();
}

// Callers pass the selector's index, which is compared with kRampModeTime, so index and mode are
// treated as the same number.
void WeldParameterPage::SetRampStartStatus(const int& mode) {
    setVisibleAll({ui->spinBox_ramp_value_start, ui->label_73}, mode == weldparam::kRampModeTime);
}

void WeldParameterPage::SetRampEndStatus(const int& mode) {
    setVisibleAll({ui->spinBox_ramp_value_end, ui->label_74}, mode == weldparam::kRampModeTime);
}

// Shows a ramp value for any selector index but 0. When a set is loaded this runs after
// SetRampStartStatus and SetRampEndStatus, so its rule decides what is seen.
void WeldParameterPage::setFushionRampStatus() {
    setVisibleAll({ui->spinBox_ramp_value_start, ui->label_73},
                  ui->comboBox_ramp_mode_start->currentIndex() != 0);
    setVisibleAll({ui->spinBox_ramp_value_end, ui->label_74},
                  ui->comboBox_ramp_mode_end->currentIndex() != 0);
}

void WeldParameterPage::updateJobFieldsVisibility() {
    // The job field goes with index 1 of the work mode list, so reordering the entries would
    // change which mode shows it.
    setVisibleAll({ui->label_process_job, ui->spinBox_process_job},
                  ui->comboBox_work_mode->currentIndex() == 1);
}

// ---------------------------------------------------------------------------------------------
// Process data sets

void WeldParameterPage::setEditorValue(const weldparam::ParamField& field, int value) {
    // The editor is found by its object name from the field table, so renaming a widget in the
    // form cuts the link without an error: a missing one, or one of another class, is passed over.
    // Spin boxes limit the value to their range.
    QWidget* editor = findChild<QWidget*>(QLatin1String(field.editor));
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(value);
    } else if (auto* button = qobject_cast<EnableButton*>(editor)) {
        button->setIsEnabled(value != 0, false);
    }
}

QJsonValue WeldParameterPage::editorValue(const weldparam::ParamField& field) const {
    // Fields of this kind do not depend on their selector: kRampModeTime goes out whatever was
    // loaded.
    if (field.kind == weldparam::FieldKind::RampMode) {
        return weldparam::kRampModeTime;
    }
    QWidget* editor = findChild<QWidget*>(QLatin1String(field.editor));
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        return spin->value();
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        return combo->currentIndex();
    }
    if (auto* button = qobject_cast<EnableButton*>(editor)) {
        return button->getIsEnabled();
    }
    // Without a usable editor the result is a JSON null, which createProcessDataJson inserts under
    // the field's key.
    return QJsonValue();
}

bool WeldParameterPage::InitTableProecessData() {
    const QJsonValue data =
        venkit::venKitInterface().getCorvaneData(QString::fromLatin1(kParamData));
    // The list keeps what it showed, and the caller reports it as not read.
    if (!data.isObject()) {
        return false;
    }
    for (int number = 1; number <= weldparam::kSetCount; ++number) {
        const QString name = weldparam::setName(number);
        // A set the data does not hold is skipped and its row keeps its present text. Set 1
        // belongs to row 0.
        if (!mJson::hasSubValue(data, name)) {
            continue;
        }
        const QJsonObject set = mJson::getSubValue(data, name).toObject();
        const int row = number - 1;
        setCellText(ui->tableWidget, row, 1,
                    QString::number(weldparam::readInt(set, QStringLiteral("welding_speed"))));
        setCellText(ui->tableWidget, row, 2,
                    QString::number(weldparam::readInt(set, QStringLiteral("laser_power_weld"))));
        setCellText(ui->tableWidget, row, 3,
                    QString::number(weldparam::readInt(set, QStringLiteral("feeding_speed_run"))));
        setCellText(ui->tableWidget, row, 4, weldparam::readString(set, QStringLiteral("Tips")));
    }
    return true;
}

bool WeldParameterPage::loadWeldParamConfigFromJson(const QString& name) {
    const QJsonValue data =
        venkit::venKitInterface().getCorvaneData(QString::fromLatin1(kParamData));
    if (!mJson::hasSubValue(data, name)) {
        // A set the controller does not hold starts from a new set's values.
        initWeldingFushionConfig();
        initEnableStatus();
        setFushionRampStatus();
        // Absence of the set alone is no failed read: if the data is an object, the new set's
        // values are a proper start and the result is true.
        return data.isObject();
    }
    const QJsonObject set = mJson::getSubValue(data, name).toObject();
    ui->lineEdit->setText(weldparam::readString(set, QStringLiteral("Tips")));
    // The widgets are filled first because the status functions after the loop read them.
    // initEnableStatus may then change switches: a set stored with feed off at the end and
    // retraction on is shown with retraction off.
    for (const weldparam::ParamField& field : weldparam::paramFields()) {
        setEditorValue(field, weldparam::loadedValue(set, field));
    }
    SetRampStartStatus(ui->comboBox_ramp_mode_start->currentIndex());
    SetRampEndStatus(ui->comboBox_ramp_mode_end->currentIndex());
    initEnableStatus();
    updateJobFieldsVisibility();
    setFushionRampStatus();
    return true;
}

// Gives the editors the new-set values of the field table. The switch cascade is not run here; the
// caller does that afterwards with initEnableStatus.
void WeldParameterPage::initWeldingFushionConfig() {
    ui->lineEdit->clear();
    for (const weldparam::ParamField& field : weldparam::paramFields()) {
        setEditorValue(field, field.newSet);
    }
    SetRampStartStatus(ui->comboBox_ramp_mode_start->currentIndex());
    SetRampEndStatus(ui->comboBox_ramp_mode_end->currentIndex());
    updateJobFieldsVisibility();
}

QJsonObject WeldParameterPage::createProcessDataJson() {
    // Taken from the label, so the set goes back under the name it was opened with.
    const QString name = ui->label_ID->text();
    QJsonObject set{{QStringLiteral("LsDataID"), name},
                    {QStringLiteral("Tips"), ui->lineEdit->text()}};
    // Disabled and hidden editors are included, so the set goes out with a key for each entry of
    // the field table.
    for (const weldparam::ParamField& field : weldparam::paramFields()) {
        set.insert(QLatin1String(field.key), editorValue(field));
    }
    return weldparam::processDataCommand(name, set);
}

// ---------------------------------------------------------------------------------------------
// Speed-matching tables

void WeldParameterPage::initTableWidget() {
    QHeaderView* processHeader = ui->tableWidget->horizontalHeader();
    processHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    ui->tableWidget->setColumnWidth(0, UiScale::px(80, this));
    // Columns 1 to 3 stretch to share the width; column 4, which takes the Tips text, is not set
    // here.
    for (int column = 1; column <= 3; ++column) {
        processHeader->setSectionResizeMode(column, QHeaderView::Stretch);
    }
    QHeaderView* matchHeader = ui->tableWidget_2->horizontalHeader();
    matchHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    ui->tableWidget_2->setColumnWidth(0, UiScale::px(60, this));
    for (int column = 1; column <= 4; ++column) {
        matchHeader->setSectionResizeMode(column, QHeaderView::Stretch);
    }
    initMatchTableWidget();
}

void WeldParameterPage::initMatchTableWidget() {
    weldmatch::initMatchTable(ui->tableWidget_matching);
}

void WeldParameterPage::addRowToMatchTable(QTableWidget* table, int number, double speed,
                                           double power, double frequency, double duty) {
    weldmatch::addMatchRow(table, number, speed, power, frequency, duty);
}

bool WeldParameterPage::InitTableMatchData() {
    const QJsonValue data =
        venkit::venKitInterface().getCorvaneData(QString::fromLatin1(kMatchData));
    if (!data.isObject()) {
        qWarning().noquote() << "setTableMatchData: weld_param_match is not an object or not found";
        return false;
    }
    const QJsonObject tables = data.toObject();
    for (int number = 1; number <= weldmatch::kTableCount; ++number) {
        const QString name = weldmatch::tableName(number);
        QJsonArray row;
        // Looking for the name first keeps tables that are not held out of the log; matchListRow
        // warns only about malformed ones.
        if (!tables.contains(name) || !matchListRow(tables.value(name), name, &row)) {
            continue;
        }
        for (int column = 1; column <= 4; ++column) {
            // Table column 1 takes element 0. A fourth row of 40, 400, 400, 40 in PowerData3 fills
            // columns 1 to 4 of list row 2 in that order.
            setCellText(ui->tableWidget_2, number - 1, column,
                        QString::number(weldparam::toInt(row.at(column - 1))), true);
        }
    }
    return true;
}

bool WeldParameterPage::loadWeldMatchConfigFromJson(const QString& name) {
    const QJsonValue data =
        venkit::venKitInterface().getCorvaneData(QString::fromLatin1(kMatchData));
    QTableWidget* table = ui->tableWidget_matching;
    // Rebuilt every time: a table the controller does not hold must not show, and then save,
    // the rows of the table opened before.
    table->clearContents();
    // Dropping the rows also removes the switches from row 0. initMatchTable would otherwise keep
    // them, and a table without a record would show the enables of the one before.
    table->setRowCount(0);
    initMatchTableWidget();
    if (mJson::hasSubValue(data, name)) {
        // Written over the default rows just built, so a row or value missing from the record
        // shows its default.
        parseMatchParamToTable(data.toObject(), name, table, weldmatch::kFirstDataRow, 1,
                               weldmatch::kDataRows, 4);
        return true;
    }
    qDebug().noquote() << "has No value " + name;
    // True when the data is there and just this table is absent; the default rows then stand as a
    // new table.
    return data.isObject();
}

bool WeldParameterPage::parseMatchParamToTable(const QJsonObject& root, const QString& name,
                                               QTableWidget* table, int startRow, int startColumn,
                                               int maxRows, int maxColumns) {
    return weldmatch::parseMatchParam(root, name, table, startRow, startColumn, maxRows,
                                      maxColumns);
}

bool WeldParameterPage::validateMatchingTableParams() {
    const std::vector<weldmatch::MatchRow> rows = weldmatch::editorRows(ui->tableWidget_matching);
    const auto failure =
        weldmatch::firstFailure(rows, weldmatch::editorEnables(ui->tableWidget_matching));
    if (!failure) {
        return true;
    }
    // failure->row counts from 1, so the pair is rows[k - 1] and rows[k]. With speeds 10, 20, 20,
    // 40, k is 2, both values are 20, and the message names rows 2 and 3. firstFailure compares
    // each row with the one after it, so rows[k] exists.
    const int k = failure->row;
    qWarning().noquote() << weldmatch::failureLogText(failure->column) << k + 1
                         << ". Previous:" << weldmatch::valueOf(rows[k - 1], failure->column)
                         << " Current:" << weldmatch::valueOf(rows[k], failure->column);
    // The text was marked for translation under this class's name, which is the context tr looks
    // in. The first arg fills each %1, the second each %2.
    venkit::ThrowLog(QString::fromLatin1(kPluginName), venkit::enThrowLogLevel::Warning,
                     tr(weldmatch::failureMessage(failure->column)).arg(k).arg(k + 1));
    return false;
}

// Reads the editor as it stands: onSave validates beforehand, while currentEdits takes the rows
// unchecked. The name goes in twice, as the key of the record and as its PowerDataID.
QJsonObject WeldParameterPage::createMatchDataJson() {
    const QString name = ui->label_ProcessID->text();
    QTableWidget* table = ui->tableWidget_matching;
    return weldmatch::matchCommand(name,
                                   weldmatch::matchRecord(name, weldmatch::editorEnables(table),
                                                          weldmatch::editorRows(table)));
}
