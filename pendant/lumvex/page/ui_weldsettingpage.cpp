/*
 * Builds the weld settings form in code: a header with the main switch across the top, and below
 * it two columns of framed panels, with the buttons at the foot of the right one. setupUi creates
 * the outer grid and the columns, and the setup steps fill them using the file-local helpers,
 * which name, configure and parent the widgets. Order matters, because a step adds to layouts that
 * must already be stored in members or installed on the column. Widgets are created without text;
 * retranslateUi runs last and supplies it, and can be run again after a language change.
 */
#include "page/ui_weldsettingpage.h"

#include <QCoreApplication>
#include <QSpacerItem>

namespace {

// The label starts blank; retranslateUi gives it its text through the member that stores the
// result. Word wrap lets a long translation break onto a second line instead of forcing its grid
// column wider.
QLabel* makeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QLabel* makeTitle(QWidget* parent, const char* name) {
    QLabel* title = makeLabel(parent, name);
    // A dynamic property, not a built-in QLabel one. A style sheet can match it with a selector
    // such as QLabel[type="title"], so both the key and the value are part of the contract with
    // the styling.
    title->setProperty("type", QStringLiteral("title"));
    return title;
}

// Works in whole numbers. The minimum must not exceed the maximum, and a starting value outside
// the range is clamped to the nearer end.
QSpinBox* makeSpin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // Hides the up and down arrows; the value can still be typed or stepped from the keyboard.
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The range has to come before the value. A new QSpinBox allows 0 to 99, so setting 3000 first
    // would store 99, and widening the range afterwards would not bring 3000 back.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// Adds blank entries so that retranslateUi can later fill them by index. The count must match the
// indexes used there, since setItemText does nothing for an index that doesn't exist. The first
// entry added becomes the current one; with a count of 0 the combo stays empty and its current
// index is -1.
QComboBox* makeCombo(QWidget* parent, const char* name, int items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < items; ++i) {
        combo->addItem(QString());
    }
    return combo;
}

EnableButton* makeSwitch(QWidget* parent, const char* name) {
    auto* button = new EnableButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Appends a frame to the column's layout, so the order of the calls is the order of the panels
// from top to bottom. The column must already have a layout: layout() returns null otherwise, and
// the result is used without a check.
QFrame* makePanel(QWidget* column, const char* name) {
    auto* frame = new QFrame(column);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    column->layout()->addWidget(frame);
    return frame;
}

// Passing the frame to the constructor installs the grid as that frame's layout, so this can be
// done once per frame.
QGridLayout* makePanelGrid(QFrame* frame, const char* name) {
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QString::fromLatin1(name));
    // Stretch 5:2:1 shares out the width as label, input and unit. Leaving spacing aside, 800
    // pixels would give about 500, 200 and 100, as long as no widget needs more. Using the same
    // ratio in each panel keeps the inputs of a column roughly in line.
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    return grid;
}

// One settings row: label, spin box and unit label.
struct Row {
    // References to the form's pointer members, not copies. The pointers are read when addRow
    // runs, so the three widgets must be created before the call.
    QLabel*& label;
    QSpinBox*& spin;
    QLabel*& unit;
};

// The row must be free: QGridLayout accepts two widgets in the same cell and would show them on
// top of each other. Adding the widgets does not create them or set their text.
void addRow(QGridLayout* grid, int row, const Row& widgets) {
    grid->addWidget(widgets.label, row, 0);
    grid->addWidget(widgets.spin, row, 1);
    grid->addWidget(widgets.unit, row, 2);
}

// The form class is not a QObject, so it has no tr() of its own. Translations are looked up by
// this context plus the exact source text, spaces included; editing a string in retranslateUi
// therefore also changes its lookup key. When no translation is found, the source text itself is
// returned.
QString tr(const char* text) {
    return QCoreApplication::translate("WeldSettingPage", text);
}

}  // namespace

// Meant to run once for a page without a layout, because Qt refuses to install a second one. The
// widgets become descendants of the page and are deleted with it.
void Ui_WeldSettingPage::setupUi(QWidget* page) {
    // A name already given by the caller is kept, so style sheets or lookups that rely on it go on
    // working.
    if (page->objectName().isEmpty()) {
        page->setObjectName(QStringLiteral("WeldSettingPage"));
    }
    // Just a starting size; a layout that contains the page will override it, and the expanding
    // policy then lets the page take up spare room in both directions.
    page->resize(613, 487);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout_7 = new QGridLayout(page);
    gridLayout_7->setObjectName(QStringLiteral("gridLayout_7"));
    // Needs gridLayout_7, which it fills at row 0. The two columns go into row 1.
    setupHeader(page);

    widget_3 = new QWidget(page);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    // Installs the layout on widget_3 before the panel steps run, because makePanel finds it
    // through column->layout().
    verticalLayout_left = new QVBoxLayout(widget_3);
    verticalLayout_left->setObjectName(QStringLiteral("verticalLayout_left"));
    // Without this the style's default margins would set the panels in from the edges of the
    // header frame, which sits directly in the outer grid.
    verticalLayout_left->setContentsMargins(0, 0, 0, 0);
    gridLayout_7->addWidget(widget_3, 1, 0);
    setupLaserPanel(widget_3);
    setupGasPanel(widget_3);
    setupRestartPanel(widget_3);

    widget_2 = new QWidget(page);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    verticalLayout_right = new QVBoxLayout(widget_2);
    verticalLayout_right->setObjectName(QStringLiteral("verticalLayout_right"));
    verticalLayout_right->setContentsMargins(0, 0, 0, 0);
    gridLayout_7->addWidget(widget_2, 1, 1);
    setupFeederPanel(widget_2);
    setupStickingPanel(widget_2);
    // Takes up the spare height between the last panel and the buttons, which keeps the buttons at
    // the bottom. It must be added after the panels and before setupButtons, since a vertical
    // layout keeps the order of insertion. The layout takes ownership of the spacer.
    verticalLayout_right->addItem(
        new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setupButtons(widget_2);

    // Has to come last: it dereferences the labels, combos and buttons made by the steps above.
    retranslateUi(page);
}

void Ui_WeldSettingPage::setupHeader(QWidget* page) {
    frame_5 = new QFrame(page);
    frame_5->setObjectName(QStringLiteral("frame_5"));
    frame_5->setFrameShape(QFrame::StyledPanel);
    horizontalLayout_header = new QHBoxLayout(frame_5);
    horizontalLayout_header->setObjectName(QStringLiteral("horizontalLayout_header"));
    // A margin of -1 leaves that side at the style's default, so just the left margin is fixed, at
    // 15 pixels.
    horizontalLayout_header->setContentsMargins(15, -1, -1, -1);
    label_main_enable = makeLabel(frame_5, "label_main_enable");
    pushButton_main_enable = makeSwitch(frame_5, "pushButton_main_enable");
    horizontalLayout_header->addWidget(label_main_enable);
    horizontalLayout_header->addWidget(pushButton_main_enable);
    // Absorbs the spare width, so the label and switch stay together on the left however wide the
    // page gets.
    horizontalLayout_header->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Spans one row and both columns, so the header runs across the full width above the panels.
    gridLayout_7->addWidget(frame_5, 0, 0, 1, 2);
}

void Ui_WeldSettingPage::setupLaserPanel(QWidget* column) {
    frame = makePanel(column, "frame");
    gridLayout_laser = makePanelGrid(frame, "gridLayout_laser");
    label_laser_title = makeTitle(frame, "label_laser_title");
    // Spans the three columns, as no switch shares the title row of this panel.
    gridLayout_laser->addWidget(label_laser_title, 0, 0, 1, 3);
    label_Method = makeLabel(frame, "label_Method");
    // Two entries, matching indexes 0 and 1 in retranslateUi. The combo has no unit label, so it
    // is placed directly and not through addRow.
    comboBox_laser_comm_type = makeCombo(frame, "comboBox_laser_comm_type", 2);
    gridLayout_laser->addWidget(label_Method, 1, 0);
    gridLayout_laser->addWidget(comboBox_laser_comm_type, 1, 1);
    label_laser_power = makeLabel(frame, "label_laser_power");
    spinBox_laser_power = makeSpin(frame, "spinBox_laser_power", 0, 9999, 3000);
    label_laser_power_unit = makeLabel(frame, "label_laser_power_unit");
    addRow(gridLayout_laser, 2, {label_laser_power, spinBox_laser_power, label_laser_power_unit});
    label_feedback_delay = makeLabel(frame, "label_feedback_delay");
    spinBox_feedback_delay = makeSpin(frame, "spinBox_feedback_delay", 0, 2000, 1000);
    label_feedback_delay_unit = makeLabel(frame, "label_feedback_delay_unit");
    addRow(gridLayout_laser, 3,
           {label_feedback_delay, spinBox_feedback_delay, label_feedback_delay_unit});
    label_laser_check_out_time = makeLabel(frame, "label_laser_check_out_time");
    spinBox_laser_check_out_time = makeSpin(frame, "spinBox_laser_check_out_time", 0, 500, 200);
    label_laser_check_out_time_unit = makeLabel(frame, "label_laser_check_out_time_unit");
    // Placed in row 5, straight after row 3. Row 4 holds nothing, and an empty grid row takes up
    // no height.
    addRow(gridLayout_laser, 5,
           {label_laser_check_out_time, spinBox_laser_check_out_time,
            label_laser_check_out_time_unit});
}

void Ui_WeldSettingPage::setupGasPanel(QWidget* column) {
    frame_3 = makePanel(column, "frame_3");
    gridLayout_gas = makePanelGrid(frame_3, "gridLayout_gas");
    label_gas_title = makeTitle(frame_3, "label_gas_title");
    gridLayout_gas->addWidget(label_gas_title, 0, 0, 1, 3);
    label_pre_gas_time = makeLabel(frame_3, "label_pre_gas_time");
    spinBox_pre_gas_time = makeSpin(frame_3, "spinBox_pre_gas_time", 0, 2000, 300);
    label_pre_gas_time_unit = makeLabel(frame_3, "label_pre_gas_time_unit");
    addRow(gridLayout_gas, 1, {label_pre_gas_time, spinBox_pre_gas_time, label_pre_gas_time_unit});
    label_delay_off_time = makeLabel(frame_3, "label_delay_off_time");
    spinBox_delay_off_time = makeSpin(frame_3, "spinBox_delay_off_time", 0, 2000, 300);
    label_delay_off_time_unit = makeLabel(frame_3, "label_delay_off_time_unit");
    addRow(gridLayout_gas, 2,
           {label_delay_off_time, spinBox_delay_off_time, label_delay_off_time_unit});
    label_detection_delay = makeLabel(frame_3, "label_detection_delay");
    spinBox_detection_delay = makeSpin(frame_3, "spinBox_detection_delay", 0, 2000, 300);
    label_detection_delay_unit = makeLabel(frame_3, "label_detection_delay_unit");
    addRow(gridLayout_gas, 3,
           {label_detection_delay, spinBox_detection_delay, label_detection_delay_unit});
    label_manual_gas_time = makeLabel(frame_3, "label_manual_gas_time");
    // Unlike the other times in this panel, this one has a minimum above zero. With the unit in ms
    // the range is 1 to 10 seconds, starting at 5, and a later setValue(300) would be raised to
    // 1000.
    spinBox_manual_gas_time = makeSpin(frame_3, "spinBox_manual_gas_time", 1000, 10000, 5000);
    label_manual_gas_time_unit = makeLabel(frame_3, "label_manual_gas_time_unit");
    addRow(gridLayout_gas, 4,
           {label_manual_gas_time, spinBox_manual_gas_time, label_manual_gas_time_unit});
}

void Ui_WeldSettingPage::setupRestartPanel(QWidget* column) {
    frame_4 = makePanel(column, "frame_4");
    gridLayout_restart = makePanelGrid(frame_4, "gridLayout_restart");
    label_restart_title = makeTitle(frame_4, "label_restart_title");
    pushButton_Retraction = makeSwitch(frame_4, "pushButton_Retraction");
    // The title takes a single column here because the panel's switch sits beside it in column 1.
    // A title spanning three columns would overlap the switch.
    gridLayout_restart->addWidget(label_restart_title, 0, 0);
    gridLayout_restart->addWidget(pushButton_Retraction, 0, 1);
    label_retraction_distance = makeLabel(frame_4, "label_retraction_distance");
    // A plain QSpinBox in spite of the member's name, so distance and speed are set in whole mm
    // and mm/s.
    doubleSpinBox_retraction_distance =
        makeSpin(frame_4, "doubleSpinBox_retraction_distance", 0, 50, 5);
    label_retraction_distance_unit = makeLabel(frame_4, "label_retraction_distance_unit");
    addRow(gridLayout_restart, 1,
           {label_retraction_distance, doubleSpinBox_retraction_distance,
            label_retraction_distance_unit});
    label_retraction_speed = makeLabel(frame_4, "label_retraction_speed");
    doubleSpinBox_retraction_speed =
        makeSpin(frame_4, "doubleSpinBox_retraction_speed", 0, 100, 20);
    label_retraction_speed_unit = makeLabel(frame_4, "label_retraction_speed_unit");
    addRow(gridLayout_restart, 2,
           {label_retraction_speed, doubleSpinBox_retraction_speed, label_retraction_speed_unit});
}

void Ui_WeldSettingPage::setupFeederPanel(QWidget* column) {
    frame_2 = makePanel(column, "frame_2");
    gridLayout_feeder = makePanelGrid(frame_2, "gridLayout_feeder");
    label_feeder_title = makeTitle(frame_2, "label_feeder_title");
    pushButton_Feeder = makeSwitch(frame_2, "pushButton_Feeder");
    gridLayout_feeder->addWidget(label_feeder_title, 0, 0);
    gridLayout_feeder->addWidget(pushButton_Feeder, 0, 1);
    label_6 = makeLabel(frame_2, "label_6");
    // Three entries, one more than the laser panel's communication combo. Index 2 exists for the
    // feeder alone, so the two combos' indexes are not fully interchangeable.
    comboBox_wire_feeder_comm_type = makeCombo(frame_2, "comboBox_wire_feeder_comm_type", 3);
    gridLayout_feeder->addWidget(label_6, 1, 0);
    gridLayout_feeder->addWidget(comboBox_wire_feeder_comm_type, 1, 1);
    label_7 = makeLabel(frame_2, "label_7");
    comboBox_wire_feed_type = makeCombo(frame_2, "comboBox_wire_feed_type", 2);
    gridLayout_feeder->addWidget(label_7, 2, 0);
    gridLayout_feeder->addWidget(comboBox_wire_feed_type, 2, 1);
    label_wire_feedback_detection = makeLabel(frame_2, "label_wire_feedback_detection");
    spinBox_wire_feedback_detection =
        makeSpin(frame_2, "spinBox_wire_feedback_detection", 0, 2000, 1000);
    label_wire_feedback_detection_unit = makeLabel(frame_2, "label_wire_feedback_detection_unit");
    addRow(gridLayout_feeder, 3,
           {label_wire_feedback_detection, spinBox_wire_feedback_detection,
            label_wire_feedback_detection_unit});
    label_max_feed_speed = makeLabel(frame_2, "label_max_feed_speed");
    // The ranges of the three speeds are fixed separately here: up to 1000 for this one and up to
    // 500 for the two manual speeds, all in mm/s.
    doubleSpinBox_max_feed_speed = makeSpin(frame_2, "doubleSpinBox_max_feed_speed", 0, 1000, 200);
    label_max_feed_speed_unit = makeLabel(frame_2, "label_max_feed_speed_unit");
    addRow(gridLayout_feeder, 4,
           {label_max_feed_speed, doubleSpinBox_max_feed_speed, label_max_feed_speed_unit});
    label_manual_feed_speed = makeLabel(frame_2, "label_manual_feed_speed");
    doubleSpinBox_manual_feed_speed =
        makeSpin(frame_2, "doubleSpinBox_manual_feed_speed", 0, 500, 10);
    label_manual_feed_speed_unit = makeLabel(frame_2, "label_manual_feed_speed_unit");
    addRow(
        gridLayout_feeder, 5,
        {label_manual_feed_speed, doubleSpinBox_manual_feed_speed, label_manual_feed_speed_unit});
    label_manual_retract_speed = makeLabel(frame_2, "label_manual_retract_speed");
    doubleSpinBox_manual_retract_speed =
        makeSpin(frame_2, "doubleSpinBox_manual_retract_speed", 0, 500, 10);
    label_manual_retract_speed_unit = makeLabel(frame_2, "label_manual_retract_speed_unit");
    addRow(gridLayout_feeder, 6,
           {label_manual_retract_speed, doubleSpinBox_manual_retract_speed,
            label_manual_retract_speed_unit});
}

void Ui_WeldSettingPage::setupStickingPanel(QWidget* column) {
    frame_WireSticking = makePanel(column, "frame_WireSticking");
    gridLayout_sticking = makePanelGrid(frame_WireSticking, "gridLayout_sticking");
    label_sticking_title = makeTitle(frame_WireSticking, "label_sticking_title");
    pushButton_WireSticking = makeSwitch(frame_WireSticking, "pushButton_WireSticking");
    gridLayout_sticking->addWidget(label_sticking_title, 0, 0);
    gridLayout_sticking->addWidget(pushButton_WireSticking, 0, 1);
    label_detection_time = makeLabel(frame_WireSticking, "label_detection_time");
    // The lower bound is 100 ms, so a value of 0 can't be entered to mean "off"; the panel has its
    // own switch in the title row.
    spinBox_detection_time = makeSpin(frame_WireSticking, "spinBox_detection_time", 100, 1000, 200);
    label_detection_time_unit = makeLabel(frame_WireSticking, "label_detection_time_unit");
    addRow(gridLayout_sticking, 1,
           {label_detection_time, spinBox_detection_time, label_detection_time_unit});
    label_21 = makeLabel(frame_WireSticking, "label_21");
    // Created with no entries, as is comboBox_feedback_di below. retranslateUi sets no item text
    // for either, so entries have to be added by other code, and running retranslateUi again
    // leaves their texts as they are.
    comboBox_detection_do = makeCombo(frame_WireSticking, "comboBox_detection_do", 0);
    gridLayout_sticking->addWidget(label_21, 2, 0);
    gridLayout_sticking->addWidget(comboBox_detection_do, 2, 1);
    label_25 = makeLabel(frame_WireSticking, "label_25");
    comboBox_feedback_di = makeCombo(frame_WireSticking, "comboBox_feedback_di", 0);
    gridLayout_sticking->addWidget(label_25, 3, 0);
    gridLayout_sticking->addWidget(comboBox_feedback_di, 3, 1);
}

void Ui_WeldSettingPage::setupButtons(QWidget* column) {
    // Created without a parent because it is nested; addLayout at the end of this method gives it
    // one. The buttons get the column as parent directly.
    horizontalLayout_buttons = new QHBoxLayout();
    horizontalLayout_buttons->setObjectName(QStringLiteral("horizontalLayout_buttons"));
    horizontalLayout_buttons->setSpacing(20);
    horizontalLayout_buttons->setContentsMargins(20, -1, -1, -1);
    pushButton_cancel = new QPushButton(column);
    pushButton_cancel->setObjectName(QStringLiteral("pushButton_cancel"));
    // A dynamic property that style sheets can select on, set the same way on both buttons.
    pushButton_cancel->setProperty("normal", true);
    pushButton_save = new QPushButton(column);
    pushButton_save->setObjectName(QStringLiteral("pushButton_save"));
    pushButton_save->setProperty("normal", true);
    horizontalLayout_buttons->addWidget(pushButton_cancel);
    horizontalLayout_buttons->addWidget(pushButton_save);
    // Appends to the right column's layout, so the column passed in must be the widget that owns
    // verticalLayout_right.
    verticalLayout_right->addLayout(horizontalLayout_buttons);
}

// Changes texts and nothing else: spin box values stay, and because items are renamed in place by
// index, the current choice in each combo stays too. The indexes must match the item counts passed
// to makeCombo.
void Ui_WeldSettingPage::retranslateUi(QWidget* page) {
    page->setWindowTitle(tr("Form"));
    label_main_enable->setText(tr("Enable:"));
    label_laser_title->setText(tr("Laser unit"));
    label_Method->setText(tr("Communication mode"));
    comboBox_laser_comm_type->setItemText(0, tr("Analogue"));
    comboBox_laser_comm_type->setItemText(1, tr("Bus"));
    label_laser_power->setText(tr("Laser power"));
    label_laser_power_unit->setText(tr("W"));
    label_feedback_delay->setText(tr("Laser detect time"));
    label_laser_check_out_time->setText(tr("Laser check out time"));
    label_gas_title->setText(tr("Assist Gas"));
    label_pre_gas_time->setText(tr("Gas on advance time"));
    label_delay_off_time->setText(tr("Gas off delay time"));
    label_detection_delay->setText(tr("Gas detect  time"));
    label_manual_gas_time->setText(tr("Gas purge time"));
    label_restart_title->setText(tr("Restart function"));
    label_retraction_distance->setText(tr("Overlap Distance"));
    // This unit and the laser power unit are set singly because no other row shares them; the
    // loops at the end cover the remaining twelve.
    label_retraction_distance_unit->setText(tr("mm"));
    label_retraction_speed->setText(tr("Return speed"));
    label_feeder_title->setText(tr("Wire Feeder"));
    label_6->setText(tr("Communication mode"));
    comboBox_wire_feeder_comm_type->setItemText(0, tr("Analogue"));
    comboBox_wire_feeder_comm_type->setItemText(1, tr("Bus"));
    comboBox_wire_feeder_comm_type->setItemText(2, tr("ProcessID"));
    label_7->setText(tr("Feeding mode"));
    comboBox_wire_feed_type->setItemText(0, tr("Wire Feeding + Retraction"));
    comboBox_wire_feed_type->setItemText(1, tr("Wire Feeding + Direction"));
    label_wire_feedback_detection->setText(tr("Wire feed check time"));
    label_max_feed_speed->setText(tr("Max. speed"));
    label_manual_feed_speed->setText(tr("Manual feed forward speed"));
    label_manual_retract_speed->setText(tr("Manual feed backward speed"));
    label_sticking_title->setText(tr("Wire stick detect function"));
    label_detection_time->setText(tr("Detect duration"));
    label_21->setText(tr("Trigger signal | DO"));
    label_25->setText(tr("Wire stick FBK| DI"));
    pushButton_cancel->setText(tr("Cancel"));
    pushButton_save->setText(tr("Save"));
    // Groups the eight labels measured in milliseconds. A new time row has to be added to this
    // list as well, or its unit label stays blank.
    for (QLabel* unit :
         {label_feedback_delay_unit, label_laser_check_out_time_unit, label_pre_gas_time_unit,
          label_delay_off_time_unit, label_detection_delay_unit, label_manual_gas_time_unit,
          label_wire_feedback_detection_unit, label_detection_time_unit}) {
        unit->setText(tr("ms"));
    }
    // The same for the four speeds. The list holds copies of the pointers, read at the time of the
    // call, so the labels must exist by then.
    for (QLabel* unit : {label_retraction_speed_unit, label_max_feed_speed_unit,
                         label_manual_feed_speed_unit, label_manual_retract_speed_unit}) {
        unit->setText(tr("mm/s"));
    }
}
