#pragma once

#include <QString>

#include "tl/wmoveform.h"
#include "venkit/tlcontentbase.h"

// The same form as the insert editor's, its labels translated in this editor's context.
class Ui_WMoveLPropertyWidget : public Ui_WMoveForm {
  public:
    SetUpPointWidget* wgtTargetPoint = nullptr;

    void setupUi(QWidget* form);
};

// Property editor of LsMoveL, the linear welding motion: reads a line back; never teaches points.
class WMoveLPropertyWidget : public venkit::TLContentBase {
  public:
    explicit WMoveLPropertyWidget(QWidget* parent = nullptr);
    ~WMoveLPropertyWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckReplace() override;

  private:
    void initUI();

    Ui_WMoveLPropertyWidget* ui = nullptr;
};
