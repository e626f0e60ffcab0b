#pragma once

#include <QString>

#include "tl/wmoveform.h"
#include "venkit/tlcontentbase.h"

class Ui_WMoveCInsertWidget : public Ui_WMoveForm {
  public:
    SetUpPointWidget* wgtAuxPoint = nullptr;
    SetUpPointWidget* wgtTargetPoint = nullptr;

    void setupUi(QWidget* form);
};

// Insert editor of LsMoveC, the arc welding motion: teaches new points when building its line.
class WMoveCInsertWidget : public venkit::TLContentBase {
  public:
    explicit WMoveCInsertWidget(QWidget* parent = nullptr);
    ~WMoveCInsertWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckInsert() override;

  private:
    void initUI();

    Ui_WMoveCInsertWidget* ui = nullptr;
};
