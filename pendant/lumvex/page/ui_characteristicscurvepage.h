/*
 * Declares the form as plain public pointers, which setupUi fills and retranslateUi captions; code
 * using the form reaches the widgets directly through them.
 */
#pragma once
// The characteristic-curve page's form: four tabs of one structure (node count, node table,
// chart, Compute / Cancel / Save). Widgets carry their member names as object names.

#include <QString>

// Pointers need only these declarations; code that calls into a widget must include its header
// itself.
class CustomChart;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

// The members are null until setupUi runs and do not own their widgets, which die with the page.
class Ui_CharacteristicsCurvePage {
  public:
    QGridLayout* gridLayout_4 = nullptr;
    QTabWidget* tabWidget = nullptr;

    QWidget* laserpower = nullptr;
    QLabel* label_nodenum = nullptr;
    QComboBox* comboBox_node = nullptr;
    QTableWidget* tableWidget_laserpower = nullptr;
    CustomChart* Chart_laserpower = nullptr;
    // Button suffixes do not follow the tab order: plain names belong to laserpower, _5 to
    // feedspeed, _2 to frequency and _3 to dutycycle.
    QPushButton* pushButton_compute = nullptr;
    QPushButton* pushButton_cancel = nullptr;
    QPushButton* pushButton_Save_laserpower = nullptr;

    QWidget* feedspeed = nullptr;
    QLabel* label_nodenum_3 = nullptr;
    QComboBox* comboBox_node_2 = nullptr;
    QTableWidget* tableWidget_feedspeed = nullptr;
    CustomChart* Chart_feedspeed = nullptr;
    QPushButton* pushButton_compute_5 = nullptr;
    QPushButton* pushButton_cancel_5 = nullptr;
    QPushButton* pushButton_Save_speed = nullptr;

    QWidget* frequency = nullptr;
    QLabel* label_nodenum2 = nullptr;
    QComboBox* comboBox_node_3 = nullptr;
    QTableWidget* tableWidget_frequency = nullptr;
    CustomChart* Chart_frequency = nullptr;
    QPushButton* pushButton_compute_2 = nullptr;
    QPushButton* pushButton_cancel_2 = nullptr;
    QPushButton* pushButton_Save_frequency = nullptr;

    QWidget* dutycycle = nullptr;
    QLabel* label_nodenum3 = nullptr;
    QComboBox* comboBox_node_4 = nullptr;
    QTableWidget* tableWidget_dutycycle = nullptr;
    CustomChart* Chart_dutycycle = nullptr;
    QPushButton* pushButton_compute_3 = nullptr;
    QPushButton* pushButton_cancel_3 = nullptr;
    QPushButton* pushButton_Save_dutycycle = nullptr;

    void setupUi(QWidget* page);
    // Call only after setupUi; it can be repeated when the language changes.
    void retranslateUi(QWidget* page);
};

namespace Ui {
class CharacteristicsCurvePage : public Ui_CharacteristicsCurvePage {};
}  // namespace Ui
