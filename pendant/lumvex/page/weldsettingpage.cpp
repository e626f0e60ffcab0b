/*
 * Shows the controller's weld settings as editable fields, sends them back on save, and switches
 * welding on and off with a separate command. Showing the page, or a reread asked for by
 * PageReadState, loads the settings object into the widgets and then sets the locks from the
 * feeder and main switches. Saving, the edit snapshot and the store after a switch-on share one
 * JSON builder, so they cannot disagree about the fields. While welding is enabled the setting
 * panels stay locked. The sizing passes are repeatable and run in a fixed order: content scale
 * first, compact layout after it.
 */
#include "page/weldsettingpage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QShowEvent>
#include <QSpacerItem>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

#include "UiScale.h"
#include "page/pageaccess.h"
#include "page/pagereadstate.h"
#include "page/pagereply.h"
#include "page/pagestyle.h"
#include "page/ui_weldsettingpage.h"
#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kPluginName = "Lumvara";
const char* const kSettingKey = "weld_setting_config";
// This name is both the outer key of the JSON that is sent and the command looked up in the reply,
// so the two uses must stay the same.
const char* const kSaveCommand = "set_weld_setting_config";
const char* const kEnableCommand = "set_weld_enable";
constexpr int kSwitchPauseMs = 300;

// Cuts toward zero and then clamps before the cast, because casting a double outside the int range
// is undefined. 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
int clampedToInt(double value) {
    const double low = static_cast<double>(std::numeric_limits<int>::min());
    const double high = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(std::trunc(value), low, high));
}

// Any JSON number, its fraction cut toward zero; anything else 0.
int numberTruncated(const QJsonValue& value) {
    // A key absent from the settings arrives as an undefined value, which is not a number either,
    // so it also ends as 0.
    return value.isDouble() ? clampedToInt(value.toDouble()) : 0;
}

// Only an integral JSON number; anything else 0.
int integralNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return 0;
    }
    const double number = value.toDouble();
    // 12.0 passes as 12, while 12.5 differs from its truncation and gives 0, not 12.
    return number == std::trunc(number) ? clampedToInt(number) : 0;
}

// Only a JSON true counts as on; the number 1, the text "true" and a missing key all read as off.
bool switchValue(const QJsonValue& value) {
    return value.isBool() && value.toBool();
}

// The text is the lookup key for the translation as well as the fallback. Changing any character
// of a message here makes the lookup miss until the translation entry under the WeldSettingPage
// context is changed too.
void tell(venkit::enThrowLogLevel level, const char* text) {
    venkit::ThrowLog(QString::fromLatin1(kPluginName), level,
                     QCoreApplication::translate("WeldSettingPage", text));
}

// Sleeps on the calling thread. Called from the page's click handler, it stops repainting and
// input for the 300 ms, so keep it out of paths that run often.
void pause() {
    QThread::msleep(kSwitchPauseMs);
}

// Spacers keep their height but take no width, so they never widen a column.
void flattenSpacers(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // An item is a spacer, a layout or a widget, and the last two are searched in turn, so
        // spacers inside nested panels are reached as well. The height is taken from the spacer's
        // own hint, so repeating the pass on a later show changes nothing more.
        if (QSpacerItem* spacer = item->spacerItem()) {
            spacer->changeSize(0, spacer->sizeHint().height(), QSizePolicy::Expanding,
                               QSizePolicy::Minimum);
        } else if (item->layout()) {
            flattenSpacers(item->layout());
        } else if (item->widget() && item->widget()->layout()) {
            flattenSpacers(item->widget()->layout());
        }
    }
}

// With no item stretching, spare height is not shared out between the panels, and they stay packed
// at the top.
void alignColumnTop(QBoxLayout* column) {
    column->setAlignment(Qt::AlignTop);
    for (int i = 0; i < column->count(); ++i) {
        column->setStretch(i, 0);
    }
}

// Labels stay on one line: a wrapped label's taller row is not passed up to the page, which then
// cuts it. Too narrow a page scrolls instead.
void scaleLabel(QLabel* label, const QWidget* reference) {
    label->setWordWrap(false);
    // Unit labels are told apart by the end of their object name alone. A label renamed without
    // "_unit" loses the common minimum width that keeps the units of different rows in line.
    if (label->objectName().endsWith(QLatin1String("_unit"))) {
        label->setMinimumWidth(UiScale::px(40, reference));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    label->setMinimumSize(0, 0);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

}  // namespace

// The widgets must exist before anything else here touches them, and the read state before a slot
// or a lock uses it. The first controller read is left to the show.
WeldSettingPage::WeldSettingPage(QWidget* parent) : QWidget(parent), ui(new Ui::WeldSettingPage) {
    ui->setupUi(this);
    // The main switch is no edit of the settings: it is sent to the controller when clicked.
    reads = new PageReadState(this, [this] {
        // The builder wraps the settings under the command name, so the inner object is taken out
        // first. Removing the main switch keeps its clicks from changing the state handed to
        // PageReadState.
        QJsonObject settings = saveServerConfigToJson().value(kSaveCommand).toObject();
        settings.remove(QStringLiteral("laser_main_enable"));
        return QJsonArray{settings};
    });
    reads->addSaveButton(ui->pushButton_save);
    connect(reads, &PageReadState::rereadWanted, this, &WeldSettingPage::readControllerValues);
    initConnect();
    // These controls stay hidden for the life of the page. The two communication types among them
    // are not read on save, which writes a constant 0 for both.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             ui->pushButton_Retraction, ui->pushButton_WireSticking, ui->comboBox_feedback_di,
             ui->comboBox_detection_do, ui->label_21, ui->label_25, ui->label_Method,
             ui->comboBox_laser_comm_type, ui->label_7, ui->comboBox_wire_feed_type, ui->label_6,
             ui->comboBox_wire_feeder_comm_type}) {
        hidden->hide();
    }
    applyCompactLayout();
}

WeldSettingPage::~WeldSettingPage() {
    // Frees only the structure of pointers; the widgets are children of the page, and Qt deletes
    // them with it.
    delete ui;
}

void WeldSettingPage::initConnect() {
    connect(ui->pushButton_Retraction, &EnableButton::enabled, this,
            &WeldSettingPage::setRetractionPlanStatus);
    connect(ui->pushButton_Feeder, &EnableButton::enabled, this,
            &WeldSettingPage::setFeederPlanStatus);
    connect(ui->pushButton_save, &QPushButton::clicked, this, &WeldSettingPage::onSave);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &WeldSettingPage::onCancel);
    connect(ui->pushButton_main_enable, &EnableButton::enabled, this,
            &WeldSettingPage::onSwitchMain);
}

bool WeldSettingPage::getMainBtnStatus() const {
    return ui->pushButton_main_enable->getIsEnabled();
}

// Locks or unlocks everything that must not change while welding is enabled. The frame_5 panel is
// left out of the list, and the save button goes through PageReadState, which also has a say in
// whether it may be used. Enabling a panel again does not enable a child that was disabled
// explicitly, so a field in it that was locked by the feeder switch stays locked.
void WeldSettingPage::setAllPlaneStatus(bool enable) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui->frame, ui->frame_2, ui->frame_3, ui->frame_4,
                                         ui->frame_WireSticking, ui->pushButton_cancel}) {
        widget->setEnabled(enable);
    }
    reads->setSaveWanted(ui->pushButton_save, enable);
}

void WeldSettingPage::setRetractionPlanStatus(const bool& isOn) {
    ui->doubleSpinBox_retraction_distance->setEnabled(isOn);
    ui->doubleSpinBox_retraction_speed->setEnabled(isOn);
}

void WeldSettingPage::setFeederPlanStatus(const bool& isOn) {
    // Only editing is blocked when the feeder is off. The values remain in the fields and are
    // still written by saveServerConfigToJson.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->comboBox_wire_feeder_comm_type, ui->comboBox_wire_feed_type,
             ui->doubleSpinBox_max_feed_speed, ui->doubleSpinBox_manual_feed_speed,
             ui->doubleSpinBox_manual_retract_speed, ui->spinBox_wire_feedback_detection}) {
        widget->setEnabled(isOn);
    }
}

void WeldSettingPage::initPlaneStatus() {
    // The retraction switch is hidden, so the operator could not unlock these fields with it; they
    // are opened regardless of its state.
    setRetractionPlanStatus(true);
    setFeederPlanStatus(ui->pushButton_Feeder->getIsEnabled());
}

// Reads afresh on each show, so values left from an earlier visit are replaced when the
// controller's settings are available. Below operator level 3 the whole page is disabled, whatever
// the individual locks say: level 2 can look but not edit.
void WeldSettingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readControllerValues();
    setEnabled(venkit::venKitInterface().getUserOperateLevel() >= 3);
    applyContentScale();
    applyCompactLayout();
}

// The operator level is left to the show: a link that has just come back may not have it yet.
void WeldSettingPage::readControllerValues() {
    // When no settings object comes back, the widgets keep what they had and the outcome is noted
    // as Kept. The locks are set after the load because they depend on switches the load may just
    // have changed: a main switch read as on locks the panels.
    const bool loaded =
        loadServerConfigFromJson(venkit::venKitInterface().getCorvaneData(kSettingKey));
    reads->noteRead(loaded ? PageReadState::Outcome::Loaded : PageReadState::Outcome::Kept);
    initPlaneStatus();
    setAllPlaneStatus(!getMainBtnStatus());
}

// Returns false with the page untouched if the value is not an object. Once it is an object, every
// listed field is overwritten, and a missing key gives 0 or off instead of keeping the old value.
// Each spin box also limits what it is given to its own range.
bool WeldSettingPage::loadServerConfigFromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject settings = value.toObject();
    ui->pushButton_main_enable->setIsEnabled(switchValue(settings.value("laser_main_enable")),
                                             false);
    // The two number readers differ on fractions: 80.6 fills laser_power with 80, but the same
    // number in pre_gas_time would give 0. Choose the reader with that in mind when adding a
    // field.
    ui->spinBox_laser_power->setValue(numberTruncated(settings.value("laser_power")));
    ui->spinBox_feedback_delay->setValue(numberTruncated(settings.value("feedback_delay")));
    ui->spinBox_pre_gas_time->setValue(integralNumber(settings.value("pre_gas_time")));
    ui->spinBox_delay_off_time->setValue(integralNumber(settings.value("delay_off_time")));
    ui->spinBox_detection_delay->setValue(integralNumber(settings.value("detection_delay")));
    ui->spinBox_manual_gas_time->setValue(integralNumber(settings.value("manual_gas_time")));
    ui->doubleSpinBox_retraction_distance->setValue(
        numberTruncated(settings.value("retraction_distance")));
    ui->doubleSpinBox_retraction_speed->setValue(
        numberTruncated(settings.value("retraction_speed")));
    ui->spinBox_detection_time->setValue(integralNumber(settings.value("detection_time")));
    ui->pushButton_Feeder->setIsEnabled(switchValue(settings.value("feeder_enable")), false);
    ui->doubleSpinBox_max_feed_speed->setValue(numberTruncated(settings.value("max_feed_speed")));
    ui->doubleSpinBox_manual_feed_speed->setValue(
        numberTruncated(settings.value("manual_feed_speed")));
    ui->doubleSpinBox_manual_retract_speed->setValue(
        numberTruncated(settings.value("manual_retract_speed")));
    ui->spinBox_wire_feedback_detection->setValue(
        integralNumber(settings.value("wire_feedback_detection")));
    ui->spinBox_laser_check_out_time->setValue(
        integralNumber(settings.value("laser_check_out_time")));
    return true;
}

bool WeldSettingPage::validateLaserCheckTime() const {
    // Equal times pass: with a feedback delay of 200, a check-out time of 200 is accepted and 201
    // is refused. Both saving and switching on depend on this check.
    if (ui->spinBox_laser_check_out_time->value() <= ui->spinBox_feedback_delay->value()) {
        return true;
    }
    tell(venkit::enThrowLogLevel::Error,
         "The detected time of the light output is later than the light output inspection "
         "time; saving failed!");
    return false;
}

// Builds the settings from the widgets as they stand, including disabled fields. The keys must
// match those in loadServerConfigFromJson, or a saved value would come back as 0 or off.
QJsonObject WeldSettingPage::saveServerConfigToJson() {
    // The communication types are fixed: only the analogue machines exist.
    const QJsonObject settings{
        {"laser_main_enable", ui->pushButton_main_enable->getIsEnabled()},
        {"laser_comm_type", 0},
        {"laser_power", ui->spinBox_laser_power->value()},
        {"feedback_delay", ui->spinBox_feedback_delay->value()},
        {"pre_gas_time", ui->spinBox_pre_gas_time->value()},
        {"delay_off_time", ui->spinBox_delay_off_time->value()},
        {"detection_delay", ui->spinBox_detection_delay->value()},
        {"manual_gas_time", ui->spinBox_manual_gas_time->value()},
        {"retraction_distance", ui->doubleSpinBox_retraction_distance->value()},
        {"retraction_speed", ui->doubleSpinBox_retraction_speed->value()},
        {"detection_time", ui->spinBox_detection_time->value()},
        {"feeder_enable", ui->pushButton_Feeder->getIsEnabled()},
        {"wire_feeder_comm_type", 0},
        {"max_feed_speed", ui->doubleSpinBox_max_feed_speed->value()},
        {"manual_feed_speed", ui->doubleSpinBox_manual_feed_speed->value()},
        {"manual_retract_speed", ui->doubleSpinBox_manual_retract_speed->value()},
        {"wire_feedback_detection", ui->spinBox_wire_feedback_detection->value()},
        {"laser_check_out_time", ui->spinBox_laser_check_out_time->value()},
    };
    // The command name is the only outer key, and the snapshot in the constructor unwraps by the
    // same name.
    return QJsonObject{{kSaveCommand, settings}};
}

bool WeldSettingPage::checkSaveResult(const QJsonArray& reply, const QString& command) {
    const bool saved = judgeSaveReply(reply, command, "WeldSettingPage");
    // A missing answer only adds this message; the result stays the one judgeSaveReply gave.
    if (!hasSaveAnswer(reply, command)) {
        // Without an answer the settings may not be stored; the operator must not take them as
        // saved.
        tell(venkit::enThrowLogLevel::Error, "Save failed. No response from controller.");
    }
    return saved;
}

void WeldSettingPage::onSave() {
    // The checks stop at the first failure, so the time check and its message come only once a
    // read has been made and the operator may save. Without the read check, values that never came
    // from the controller could overwrite its settings.
    if (!reads->hasRead() || !operatorMaySave() || !validateLaserCheckTime()) {
        return;
    }
    const QJsonArray reply = venkit::venKitInterface().commandCustomData(
        this, QString::fromLatin1(kPluginName), saveServerConfigToJson());
    // Only a reply judged good marks the page as saved; after a failed save the edits stay in the
    // fields for another try.
    if (checkSaveResult(reply, kSaveCommand)) {
        reads->noteSaved();
    }
}

void WeldSettingPage::onCancel() {
    // Without the controller's values the edits are still on the page; saying the cancel
    // worked would let them be saved later as if they were the controller's.
    if (!loadServerConfigFromJson(venkit::venKitInterface().getCorvaneData(kSettingKey))) {
        tell(venkit::enThrowLogLevel::Error, "Cancel failed. No response from controller.");
        return;
    }
    // The fields hold the controller's values again, so this counts as a fresh read, just as in
    // readControllerValues.
    reads->noteRead(PageReadState::Outcome::Loaded);
    tell(venkit::enThrowLogLevel::Info, "Cancel successful");
}

void WeldSettingPage::onSwitchMain(bool on) {
    // The robot's power state is read after the pause, so it is at least 300 ms newer than the
    // click.
    pause();
    // Switching off is never held back; only a switch-on waits for the robot to be unpowered.
    if (on && venkit::venKitInterface().getRobotEleStatus()) {
        tell(venkit::enThrowLogLevel::Error, "Do not modify while powered on!");
        // The value of on is true here, so this puts the switch back to off. The panel locks need
        // no undoing, since only switchOn and switchOff change them.
        ui->pushButton_main_enable->setIsEnabled(!on, false);
        return;
    }
    if (on) {
        switchOn();
    } else {
        switchOff();
    }
}

// The switch shows off only once the controller has released welding; a refused switch-off
// leaves welding enabled there, so the pages stay locked.
void WeldSettingPage::switchOff() {
    // The enable command takes its state as the text "FALSE" or "TRUE", not as a JSON boolean;
    // only the reply is parsed as one.
    const QJsonArray reply = venkit::venKitInterface().commandCustomData(
        this, QString::fromLatin1(kPluginName), kEnableCommand, QStringLiteral("FALSE"));
    if (!parseJsonBool(reply)) {
        tell(venkit::enThrowLogLevel::Error, "Laser weld shutdown failed!");
        ui->pushButton_main_enable->setIsEnabled(true, false);
        setAllPlaneStatus(false);
        return;
    }
    setAllPlaneStatus(true);
    ui->pushButton_main_enable->setIsEnabled(false, false);
}

// Checks the times, asks the controller to enable welding, then locks the panels and stores the
// settings. A failure at either of the first two steps returns with the switch off and the panels
// as they were.
void WeldSettingPage::switchOn() {
    // This comes before the command, so times that do not fit never lead to an enable request.
    if (!validateLaserCheckTime()) {
        ui->pushButton_main_enable->setIsEnabled(false, false);
        return;
    }
    const QJsonArray reply = venkit::venKitInterface().commandCustomData(
        this, QString::fromLatin1(kPluginName), kEnableCommand, QStringLiteral("TRUE"));
    // The second pause of a switch-on: with the one in onSwitchMain, the interface stands still
    // for at least 600 ms.
    pause();
    if (!parseJsonBool(reply)) {
        tell(venkit::enThrowLogLevel::Error, "Laser weld startup faild!");
        ui->pushButton_main_enable->setIsEnabled(false, false);
        return;
    }
    setAllPlaneStatus(false);
    // The switch must show on before the settings are built below, because laser_main_enable is
    // taken from it.
    ui->pushButton_main_enable->setIsEnabled(true, false);
    // Settings the page never read are not the controller's: they are not stored over its own.
    if (reads->hasRead()) {
        venkit::venKitInterface().commandCustomData(this, QString::fromLatin1(kPluginName),
                                                    saveServerConfigToJson());
    }
}

// The style sheet goes on before the sizes. The compact layout comes last because it takes the
// header height from size hints, which depend on the fonts set by applyContentScale.
void WeldSettingPage::initStyle() {
    setStyleSheet(UiScale::scaleStylesheet(pageStyleSheet(), this));
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        UiScale::configureComboBoxPopup(combo, 10);
    }
    for (QFrame* frame :
         {ui->frame_5, ui->frame, ui->frame_2, ui->frame_3, ui->frame_4, ui->frame_WireSticking}) {
        setPanelFrameStyle(frame);
    }
    applyContentScale();
    applyCompactLayout();
}

void WeldSettingPage::applyContentScale() {
    const int switchHeight = UiScale::pxFont(24, this);
    // The width is 1.9 times the height but never below the scaled 44. A height of 24 gives 45.6,
    // cut to 45; a height of 20 gives 38, so a scaled minimum of 44 would win.
    const int switchWidth = std::max(static_cast<int>(switchHeight * 1.9), UiScale::px(44, this));
    // Measured with the same size 10 content font that the panels receive below, so text fits its
    // row. A font height of 15 plus 4 makes 19 and is raised to 22; 24 plus 4 stays 28.
    const int rowHeight = std::max(
        QFontMetrics(UiScale::contentFont(this, 10)).height() + UiScale::pxLayout(4, this), 22);
    const int fieldWidth = UiScale::px(120, this);
    for (QFrame* frame :
         {ui->frame_5, ui->frame, ui->frame_2, ui->frame_3, ui->frame_4, ui->frame_WireSticking}) {
        UiScale::applyContentFonts(frame, 10);
        for (EnableButton* button : frame->findChildren<EnableButton*>()) {
            button->setFixedSize(switchWidth, switchHeight);
        }
        // Spin boxes and combo boxes are gathered in one list so that both get the same fixed
        // width and their edges line up down the panel.
        QList<QWidget*> fields;
        for (QAbstractSpinBox* box : frame->findChildren<QAbstractSpinBox*>()) {
            fields.append(box);
        }
        for (QComboBox* combo : frame->findChildren<QComboBox*>()) {
            fields.append(combo);
        }
        for (QWidget* field : fields) {
            field->setFixedWidth(fieldWidth);
            field->setMinimumHeight(rowHeight);
        }
        for (QLabel* label : frame->findChildren<QLabel*>()) {
            scaleLabel(label, this);
        }
    }
}

// Runs in the constructor, in initStyle and on each show, so its steps set absolute values and
// never add to the previous ones. Keep new steps that way, or the page would drift a little with
// every show.
void WeldSettingPage::applyCompactLayout() {
    setMinimumSize(0, 0);
    // QWIDGETSIZE_MAX is Qt's value for no upper limit; it lifts any fixed size set earlier, so
    // the page can follow its container.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->gridLayout_7->setAlignment(Qt::AlignTop);
    for (int row = 0; row < ui->gridLayout_7->rowCount(); ++row) {
        ui->gridLayout_7->setRowStretch(row, 0);
    }
    // Equal stretch shares the width evenly between the two columns, as far as the minimum widths
    // of their contents allow.
    ui->gridLayout_7->setColumnStretch(0, 1);
    ui->gridLayout_7->setColumnStretch(1, 1);
    ui->widget_3->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->widget_2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->horizontalLayout_header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    flattenSpacers(layout());
    for (QGridLayout* grid : findChildren<QGridLayout*>()) {
        grid->setVerticalSpacing(UiScale::pxLayout(6, this));
        grid->setHorizontalSpacing(UiScale::pxLayout(4, this));
    }
    for (QVBoxLayout* column : findChildren<QVBoxLayout*>()) {
        column->setSpacing(UiScale::pxLayout(4, this));
    }
    // Replaces only the minimum size; the maximum from applyContentScale's fixed size stays in
    // force.
    ui->pushButton_main_enable->setMinimumSize(50, 24);

    const QMargins margins = ui->horizontalLayout_header->contentsMargins();
    // The header takes the taller of label and switch, plus the margins and the frame line at top
    // and bottom, but at least 32. A content of 24 with margins of 4 and a frame width of 1 gives
    // 24 + 8 + 2 = 34; a content of 18 would give 28 and be raised to 32.
    const int content = std::max(ui->label_main_enable->sizeHint().height(),
                                 ui->pushButton_main_enable->sizeHint().height());
    ui->frame_5->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->frame_5->setMinimumHeight(
        std::max(content + margins.top() + margins.bottom() + 2 * ui->frame_5->frameWidth(), 32));

    alignColumnTop(ui->verticalLayout_left);
    alignColumnTop(ui->verticalLayout_right);
    ui->horizontalLayout_buttons->setAlignment(Qt::AlignVCenter);
    for (int row = 0; row <= 2; ++row) {
        ui->gridLayout_restart->setRowStretch(row, 0);
    }
    for (QFrame* panel :
         {ui->frame, ui->frame_2, ui->frame_3, ui->frame_4, ui->frame_WireSticking}) {
        panel->setMinimumSize(0, 0);
        // The vertical Minimum policy makes the size hint the lower bound, so a panel may grow but
        // its rows are not squeezed together when the page is short.
        panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    // Resizing a spacer does not by itself make a layout recompute. Dropping the grid's cached
    // sizes and then calling updateGeometry lets the parent layout see the new size hint as well.
    ui->gridLayout_7->invalidate();
    updateGeometry();
}
