#pragma once

#include <QString>

#include "tl/wmoveform.h"
#include "venkit/tlcontentbase.h"

class Ui_WMoveCFInsertWidget : public Ui_WMoveForm {
  public:
    SetUpPointWidget* wgtAuxPoint1 = nullptr;
    SetUpPointWidget* wgtAuxPoint2 = nullptr;

    void setupUi(QWidget* form);
};

// Insert editor of LsMoveCF, the full-circle welding motion: teaches new points when building its
// line.
class WMoveCFInsertWidget : public venkit::TLContentBase {
  public:
    explicit WMoveCFInsertWidget(QWidget* parent = nullptr);
    ~WMoveCFInsertWidget() override;

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckInsert() override;

  private:
    void initUI();

    Ui_WMoveCFInsertWidget* ui = nullptr;
};
