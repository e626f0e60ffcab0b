#pragma once

#include <QString>

#include "tl/wmoveform.h"
#include "venkit/tlcontentbase.h"

// The same form as the insert editor's, its labels translated in this editor's context.
class Ui_WMoveCFPropertyWidget : public Ui_WMoveForm {
  public:
    SetUpPointWidget* wgtAuxPoint1 = nullptr;
    SetUpPointWidget* wgtAuxPoint2 = nullptr;

    void setupUi(QWidget* form);
};

// Property editor of LsMoveCF, the full-circle welding motion: reads a line back; never teaches
// points.
class WMoveCFPropertyWidget : public venkit::TLContentBase {
  public:
    explicit WMoveCFPropertyWidget(QWidget* parent = nullptr);
    ~WMoveCFPropertyWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckReplace() override;

  private:
    void initUI();

    Ui_WMoveCFPropertyWidget* ui = nullptr;
};
