#pragma once

#include <QString>
#include <QWidget>

#include "tarnel/basecontentwidget.h"

namespace venkit {

class TLContentBase;

// The program editor's editor around one plugin editor; forwards the editor calls to it.
class TLBaseWidget : public tarnel::BaseContentWidget {
    Q_OBJECT
  public:
    // Takes content (may be null) as a child of this widget.
    TLBaseWidget(TLContentBase* content, QWidget* parent);

    void FillWith(const QString& line) override;
    QString ToString() override;
    bool CheckInsert() override;
    bool CheckReplace() override;

  private:
    TLContentBase* content = nullptr;
};

}  // namespace venkit
