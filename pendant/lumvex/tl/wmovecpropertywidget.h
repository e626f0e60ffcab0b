#pragma once

#include <QString>

#include "tl/wmoveform.h"
#include "venkit/tlcontentbase.h"

// The same form as the insert editor's, its labels translated in this editor's context.
class Ui_WMoveCPropertyWidget : public Ui_WMoveForm {
  public:
    SetUpPointWidget* wgtAuxPoint = nullptr;
    SetUpPointWidget* wgtTargetPoint = nullptr;

    void setupUi(QWidget* form);
};

// Property editor of LsMoveC, the arc welding motion: reads a line back; never teaches points.
class WMoveCPropertyWidget : public venkit::TLContentBase {
  public:
    explicit WMoveCPropertyWidget(QWidget* parent = nullptr);
    ~WMoveCPropertyWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckReplace() override;

  private:
    void initUI();

    Ui_WMoveCPropertyWidget* ui = nullptr;
};
