#pragma once

#include <QString>

#include "venkit/tlcontentbase.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QSpacerItem;
class QSpinBox;
class QVBoxLayout;

class Ui_TLParaSetInsertWidget {
  public:
    QVBoxLayout* verticalLayout = nullptr;
    QSpacerItem* verticalSpacerTop = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbxLaserDataID = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* cbxRampType = nullptr;
    QLabel* label = nullptr;
    QSpinBox* spinBox_ramp_time = nullptr;
    QSpacerItem* verticalSpacerBottom = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

namespace venkit {

// The text without one enclosing pair of double quotes, when it has both.
QString unwrapQuotes(const QString& text);

// Editor of LsParaSet: a process data set, optionally with a time ramp or a position ramp.
class TLParaSetInsertWidget : public TLContentBase {
    Q_OBJECT
  public:
    explicit TLParaSetInsertWidget(const QString& type, QWidget* parent = nullptr);
    ~TLParaSetInsertWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckInsert() override;
    bool CheckReplace() override;

    void initUI();

  private:
    void fillFromArguments(const QString& name, const QStringList& arguments);
    void updateRampTimeVisible(const QString& rampType);

    Ui_TLParaSetInsertWidget* ui = nullptr;
    // The last line had an empty argument and was not opened: the form does not show it, so it
    // may not replace it until the operator changes the form.
    bool lineNotOpened = false;
    // The comment of the line read last, with the blanks before it: written back with the line.
    QString comment;
};

}  // namespace venkit
