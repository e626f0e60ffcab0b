#pragma once

#include <QString>

#include "venkit/tlcontentbase.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class QVBoxLayout;

class Ui_TLLaserOnInsertWidget {
  public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* labelLaserData = nullptr;
    QComboBox* cbxLaserDataID = nullptr;
    QLabel* labelStartMode = nullptr;
    QComboBox* cbxStartMode = nullptr;
    QLabel* labelInPlaceWait = nullptr;
    QSpinBox* spinInPlaceWait = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

namespace venkit {

// Editor of LaserOn: a process data set and either a path weld or a spot weld with a wait.
class TLLaserOnInsertWidget : public TLContentBase {
    Q_OBJECT
  public:
    explicit TLLaserOnInsertWidget(const QString& type, QWidget* parent = nullptr);
    ~TLLaserOnInsertWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckInsert() override;
    bool CheckReplace() override;

    bool isInPlaceMode() const;
    void updateInPlaceWaitVisible();
    void initUI();

  private:
    void fillFromArguments(const QStringList& arguments);

    Ui_TLLaserOnInsertWidget* ui = nullptr;
    // The last line had an empty argument and was not opened: the form does not show it, so it
    // may not replace it until the operator changes the form.
    bool lineNotOpened = false;
    // The comment of the line read last, with the blanks before it: written back with the line.
    QString comment;
};

}  // namespace venkit
