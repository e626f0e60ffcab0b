#pragma once

#include <QString>

#include "tl/wmoveform.h"
#include "venkit/tlcontentbase.h"

class Ui_WMoveLInsertWidget : public Ui_WMoveForm {
  public:
    SetUpPointWidget* wgtTargetPoint = nullptr;

    void setupUi(QWidget* form);
};

// Insert editor of LsMoveL, the linear welding motion: teaches new points when building its line.
class WMoveLInsertWidget : public venkit::TLContentBase {
  public:
    explicit WMoveLInsertWidget(QWidget* parent = nullptr);
    ~WMoveLInsertWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckInsert() override;

  private:
    void initUI();

    Ui_WMoveLInsertWidget* ui = nullptr;
};
