/*
 * Gathers the widgets of the weld setup form as public raw pointers, so that code holding the form
 * object can reach each control directly. The public entry points take the page widget, while the
 * private helpers divide the building into the header, one panel per group of settings, and the
 * buttons. The pointers have no initial values, so none may be read before building has assigned
 * it.
 */
#pragma once
// The weld setup page's form, built in code.

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "enablebutton.h"

class Ui_WeldSettingPage {
  public:
    QGridLayout* gridLayout_7;
    QFrame* frame_5;
    QHBoxLayout* horizontalLayout_header;
    QLabel* label_main_enable;
    // EnableButton is used where a setting is switched on or off: here, for retraction, for the
    // feeder and for stick detection. The actions at the bottom of the form are plain
    // QPushButtons.
    EnableButton* pushButton_main_enable;

    QWidget* widget_3;
    QVBoxLayout* verticalLayout_left;
    QWidget* widget_2;
    QVBoxLayout* verticalLayout_right;
    QHBoxLayout* horizontalLayout_buttons;
    QPushButton* pushButton_cancel;
    QPushButton* pushButton_save;

    // Laser unit.
    QFrame* frame;
    QGridLayout* gridLayout_laser;
    QLabel* label_laser_title;
    QLabel* label_Method;
    QComboBox* comboBox_laser_comm_type;
    QLabel* label_laser_power;
    QSpinBox* spinBox_laser_power;
    QLabel* label_laser_power_unit;
    QLabel* label_feedback_delay;
    QSpinBox* spinBox_feedback_delay;
    QLabel* label_feedback_delay_unit;
    QLabel* label_laser_check_out_time;
    QSpinBox* spinBox_laser_check_out_time;
    QLabel* label_laser_check_out_time_unit;

    // Assist gas.
    QFrame* frame_3;
    QGridLayout* gridLayout_gas;
    QLabel* label_gas_title;
    QLabel* label_pre_gas_time;
    QSpinBox* spinBox_pre_gas_time;
    QLabel* label_pre_gas_time_unit;
    QLabel* label_delay_off_time;
    QSpinBox* spinBox_delay_off_time;
    QLabel* label_delay_off_time_unit;
    QLabel* label_detection_delay;
    QSpinBox* spinBox_detection_delay;
    QLabel* label_detection_delay_unit;
    QLabel* label_manual_gas_time;
    QSpinBox* spinBox_manual_gas_time;
    QLabel* label_manual_gas_time_unit;

    // Restart function.
    QFrame* frame_4;
    QGridLayout* gridLayout_restart;
    QLabel* label_restart_title;
    EnableButton* pushButton_Retraction;
    QLabel* label_retraction_distance;
    // Despite its name this is a QSpinBox, as are the other doubleSpinBox_ fields, so it holds
    // whole numbers only. Code that needs fractions of the unit has to scale the value itself.
    QSpinBox* doubleSpinBox_retraction_distance;
    QLabel* label_retraction_distance_unit;
    QLabel* label_retraction_speed;
    QSpinBox* doubleSpinBox_retraction_speed;
    QLabel* label_retraction_speed_unit;

    // Wire feeder.
    QFrame* frame_2;
    QGridLayout* gridLayout_feeder;
    QLabel* label_feeder_title;
    EnableButton* pushButton_Feeder;
    QLabel* label_6;
    QComboBox* comboBox_wire_feeder_comm_type;
    QLabel* label_7;
    QComboBox* comboBox_wire_feed_type;
    QLabel* label_wire_feedback_detection;
    QSpinBox* spinBox_wire_feedback_detection;
    QLabel* label_wire_feedback_detection_unit;
    QLabel* label_max_feed_speed;
    QSpinBox* doubleSpinBox_max_feed_speed;
    QLabel* label_max_feed_speed_unit;
    QLabel* label_manual_feed_speed;
    QSpinBox* doubleSpinBox_manual_feed_speed;
    QLabel* label_manual_feed_speed_unit;
    QLabel* label_manual_retract_speed;
    QSpinBox* doubleSpinBox_manual_retract_speed;
    QLabel* label_manual_retract_speed_unit;

    // Wire stick detection.
    QFrame* frame_WireSticking;
    QGridLayout* gridLayout_sticking;
    QLabel* label_sticking_title;
    EnableButton* pushButton_WireSticking;
    QLabel* label_detection_time;
    QSpinBox* spinBox_detection_time;
    QLabel* label_detection_time_unit;
    QLabel* label_21;
    QComboBox* comboBox_detection_do;
    QLabel* label_25;
    QComboBox* comboBox_feedback_di;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);

  private:
    // The header helper takes the page itself, while the panel and button helpers take a column
    // widget, so the caller decides on which side a panel ends up.
    void setupHeader(QWidget* page);
    void setupLaserPanel(QWidget* column);
    void setupGasPanel(QWidget* column);
    void setupRestartPanel(QWidget* column);
    void setupFeederPanel(QWidget* column);
    void setupStickingPanel(QWidget* column);
    void setupButtons(QWidget* column);
};

namespace Ui {
// Adds nothing to the base class. It only offers the form under the Ui namespace, so a pointer to
// it converts to Ui_WeldSettingPage without a cast.
class WeldSettingPage : public Ui_WeldSettingPage {};
}  // namespace Ui
