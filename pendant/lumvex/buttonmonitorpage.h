/*
 * Keeps the widgets apart from the behaviour: one class holds only pointers and builds the form,
 * the other is the dialog that owns such a holder and feeds it readings.
 */
#pragma once
// The dialog of live laser values: power, frequency, duty cycle, wire speed and weld speed.

#include <QDialog>
#include <QVariant>

class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QLabel;

class Ui_ButtonMonitorPage {
  public:
    // None of the pointers is set before setupUi has run, and deleting the holder does not delete
    // the widgets.
    QGridLayout* gridLayout_3;
    QFrame* frame;
    QGridLayout* gridLayout_2;
    QGridLayout* gridLayout;
    QLabel* label;
    QLabel* label_2;
    QLabel* label_3;
    QLabel* label_4;
    QLabel* label_9;
    QLabel* label_5;
    QLabel* label_10;
    QLabel* label_6;
    QLabel* label_11;
    QLabel* label_7;
    QLabel* label_12;
    QLabel* label_8;
    QLabel* label_13;
    QDoubleSpinBox* doubleSpinBox_Power;
    QDoubleSpinBox* doubleSpinBox_Frequency;
    QDoubleSpinBox* doubleSpinBox_3;
    QDoubleSpinBox* doubleSpinBox_4;
    QDoubleSpinBox* doubleSpinBox_5;

    void setupUi(QDialog* ButtonMonitorPage);
    void retranslateUi(QDialog* ButtonMonitorPage);

  private:
    QLabel* addLabel(QWidget* parent, const char* name);
    // The row is a row of gridLayout; the column is fixed.
    QDoubleSpinBox* addValue(QWidget* parent, const char* name, int row);
};

class ButtonMonitorPage : public QDialog {
    Q_OBJECT

  public:
    explicit ButtonMonitorPage(QWidget* parent = nullptr);
    ~ButtonMonitorPage() override;

    // Takes the map of the controller's "weld_monitor_data"; anything else is ignored.
    void onWelderStateChanged(const QVariant& value);
    void initStyle();
    void initConnect();

  private:
    void onFinished();

    // Owned: created in the constructor and deleted in the destructor.
    Ui_ButtonMonitorPage* ui;
};
