/*
 * Declares the plain class through which a page reaches its form: public pointers to widgets and
 * layouts, two public methods and a set of private build steps. The class is no widget itself; it
 * works on the page handed to setupUi and retranslateUi. The pointers have no initialisers here,
 * so setupUi has to run before they are used and before retranslateUi. The subclass in namespace
 * Ui makes the form available as Ui::WeldParameterPage.
 */
#pragma once
// The weld data page's form, built in code: the lists of process data sets and speed-matching
// tables, the process data editor and the speed-matching editor.

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "enablebutton.h"
#include "stackedwidgetfit.h"

// Declares no base class, constructor or destructor. Destroying the form object therefore deletes
// no widgets, and a copy would point at the same widgets as the original. A widget with a parent
// is deleted by that parent, after which the pointer kept here dangles.
class Ui_WeldParameterPage {
  public:
    QGridLayout* gridLayout_5;
    // The page groups below are numbered by their index in this stack: 0, 1 and 2. Code that
    // switches pages by number depends on them being added in that order.
    StackedWidgetFit* stackedWidget;
    QHBoxLayout* horizontalLayout_3;
    QPushButton* pushButton_Config;
    QPushButton* pushButton_back;
    QPushButton* pushButton_save;

    // Page 0: the lists.
    QWidget* page_main;
    QVBoxLayout* verticalLayout_main;
    QTabWidget* tabWidget;
    QWidget* tab;
    QVBoxLayout* verticalLayout_tab;
    QTableWidget* tableWidget;
    QWidget* tab_2;
    QVBoxLayout* verticalLayout_tab_2;
    QTableWidget* tableWidget_2;

    // Page 1: the process data editor and its header.
    QWidget* page_config;
    QGridLayout* gridLayout_9;
    QFrame* frame_config_header;
    QHBoxLayout* horizontalLayout_8;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QLabel* label_ID;
    QHBoxLayout* horizontalLayout_2;
    QLabel* label_2;
    QComboBox* comboBox_modetype;
    QHBoxLayout* horizontalLayout_4;
    QLabel* label_3;
    QLineEdit* lineEdit;
    QTabWidget* tabWidget_config;

    // Starting process.
    QWidget* tab_config_start;
    QVBoxLayout* verticalLayout_9;
    QGroupBox* groupBox;
    QHBoxLayout* horizontalLayout_start;
    QFrame* frame;
    QGridLayout* gridLayout_3;
    QLabel* label_5;
    // A QSpinBox, like the other members with the doubleSpinBox_ prefix in this class. value()
    // returns an int, so a setting such as 2.5 can't be held, and code expecting a QDoubleSpinBox*
    // won't compile against it.
    QSpinBox* doubleSpinBox_laser_power_start_2;
    QLabel* label_5_unit;
    QLabel* label_6;
    QSpinBox* doubleSpinBox_frequency_start_2;
    QLabel* label_6_unit;
    QLabel* label_7;
    QSpinBox* doubleSpinBox_duty_cycle_start_2;
    QLabel* label_7_unit;
    QLabel* label_8;
    QComboBox* comboBox_ramp_mode_start;
    QLabel* label_73;
    QSpinBox* spinBox_ramp_value_start;
    QLabel* label_73_unit;
    QLabel* label_9;
    QSpinBox* spinBox_delay_time_start_2;
    QLabel* label_9_unit;
    QFrame* frame_16;
    QGridLayout* gridLayout_19;
    QHBoxLayout* horizontalLayout_16;
    QLabel* label_59;
    EnableButton* pushButton_wire_feed_enable_start;
    QLabel* label_75;
    QSpinBox* doubleSpinBox_feeding_speed_start;
    QLabel* label_75_unit;
    QLabel* label_76;
    QHBoxLayout* horizontalLayout_wire_start_time;
    QComboBox* comboBox_wire_mode_start;
    QSpinBox* spinBox_wire_feed_time_start;
    QLabel* label_76_unit;

    // Welding process.
    QWidget* tab_config_weld;
    QVBoxLayout* verticalLayout_8;
    QGroupBox* groupBox_2;
    QHBoxLayout* horizontalLayout_weld;
    QFrame* frame_2;
    QGridLayout* gridLayout_7;
    QLabel* label_work_mode;
    QComboBox* comboBox_work_mode;
    QLabel* label_12;
    QSpinBox* doubleSpinBox_welding_speed_3;
    QLabel* label_12_unit;
    QLabel* label_78;
    QSpinBox* doubleSpinBox_feeding_speed_run;
    QLabel* label_78_unit;
    QLabel* label_13;
    QSpinBox* doubleSpinBox_laser_power_weld_3;
    QLabel* label_13_unit;
    QLabel* label_14;
    QSpinBox* doubleSpinBox_frequency_weld_3;
    QLabel* label_14_unit;
    QLabel* label_15;
    QSpinBox* doubleSpinBox_duty_cycle_weld_2;
    QLabel* label_15_unit;
    QLabel* label_swing_job;
    // This spin box and spinBox_process_job have no unit label declared, unlike the number fields
    // above them in this group, so code that pairs values with units has to leave these two out.
    QSpinBox* spinBox_swing_job;
    QLabel* label_process_job;
    QSpinBox* spinBox_process_job;

    // Ending process.
    QWidget* tab_config_end;
    QVBoxLayout* verticalLayout_11;
    QGroupBox* groupBox_3;
    QGridLayout* gridLayout_8;
    QVBoxLayout* verticalLayout_2;
    QVBoxLayout* verticalLayout;
    QFrame* frame_3;
    QGridLayout* gridLayout_6;
    QLabel* label_17;
    QSpinBox* doubleSpinBox_laser_power_end_2;
    QLabel* label_17_unit;
    QLabel* label_18;
    QSpinBox* doubleSpinBox_frequency_end_2;
    QLabel* label_18_unit;
    QLabel* label_19;
    QSpinBox* doubleSpinBox_duty_cycle_end_2;
    QLabel* label_19_unit;
    QLabel* label_20;
    QComboBox* comboBox_ramp_mode_end;
    QLabel* label_74;
    QSpinBox* spinBox_ramp_value_end;
    QLabel* label_74_unit;
    QLabel* label_21;
    QHBoxLayout* horizontalLayout_laser_off;
    QComboBox* comboBox_laser_off_mode;
    QSpinBox* spinBox_delay_time_end_2;
    QLabel* label_laser_off_time_unit;
    QFrame* frame_17;
    QGridLayout* gridLayout_20;
    QHBoxLayout* horizontalLayout_17;
    QLabel* label_80;
    EnableButton* pushButton_wire_feed_enable_end;
    QLabel* label_81;
    QSpinBox* doubleSpinBox_wire_speed_end;
    QLabel* label_81_unit;
    QLabel* label_82;
    QHBoxLayout* horizontalLayout_wire_end_time;
    QComboBox* comboBox_wire_mode_end;
    QSpinBox* spinBox_wire_feed_time_end;
    QLabel* label_82_unit;
    QFrame* frame_wire_stick_row;
    QHBoxLayout* horizontalLayout_21;
    QLabel* label_85;
    EnableButton* pushButton_wire_stick_enable_end;
    QFrame* frame_19;
    QGridLayout* gridLayout_22;
    QHBoxLayout* horizontalLayout_22;
    QLabel* label_84;
    EnableButton* pushButton_wire_retraction_end;
    QLabel* label_86;
    QSpinBox* doubleSpinBox_wire_retract_end;
    QLabel* label_86_unit;
    QLabel* label_87;
    QSpinBox* spinBox_wire_retract_time_end;
    QLabel* label_87_unit;
    QFrame* frame_20;
    QGridLayout* gridLayout_23;
    QHBoxLayout* horizontalLayout_23;
    QLabel* label_88;
    EnableButton* pushButton_wire_fill_com_end;
    QLabel* label_89;
    QSpinBox* spinBox_fill_delay_time_end;
    QLabel* label_89_unit;
    QLabel* label_90;
    QSpinBox* doubleSpinBox_fill_wire_speed_end;
    QLabel* label_90_unit;
    QLabel* label_91;
    QSpinBox* spinBox_fill_wire_time_end;
    QLabel* label_91_unit;

    // Page 2: the speed-matching editor.
    QWidget* page_chart;
    QVBoxLayout* verticalLayout_chart;
    QHBoxLayout* horizontalLayout_chart;
    QLabel* label_58;
    QLabel* label_ProcessID;
    QTableWidget* tableWidget_matching;

    void setupUi(QWidget* page);
    // Public as well as setupUi, so a page can call it by itself, for instance on
    // QEvent::LanguageChange.
    void retranslateUi(QWidget* page);

  private:
    void setupButtons(QWidget* page);
    // Steps without a parameter can reach the form just through its members, so whatever they
    // attach to must have been assigned by an earlier step.
    void setupLists();
    void setupConfigPage();
    void setupHeader();
    void setupStartTab();
    void setupWeldTab();
    void setupEndTab();
    // Both column steps take their container from the caller, which has to create it first.
    void setupEndLeftColumn(QWidget* box);
    void setupEndRightColumn(QWidget* box);
    void setupChartPage();
    void retranslateLists();
    void retranslateEditor();
};

namespace Ui {
// A real class and not a typedef, so another header can forward declare it in namespace Ui and
// hold a pointer without including this one. Public inheritance keeps the widget pointers
// reachable through this name.
class WeldParameterPage : public Ui_WeldParameterPage {};
}  // namespace Ui
