#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "odrel/bmodule.h"

class QLabel;

namespace tarnel {

// A setting page module: wgt() is a column of the title widget (a label showing the title)
// and the content widget (empty, without a layout). wgt() is created with parentWidget as its
// parent; the page destroys it with itself unless it is gone already.
class BaseSettingPage : public odrel::BModule {
    Q_OBJECT
  public:
    BaseSettingPage(const QString& name, const QString& title, QWidget* parentWidget,
                    QObject* owner);
    ~BaseSettingPage() override;

    QString name() const override { return m_name; }
    QWidget* wgt() override { return m_wgt.data(); }
    QWidget* titleWgt() const;
    QWidget* contentWgt() const { return m_content.data(); }

  private:
    QString m_name;
    QPointer<QWidget> m_wgt;
    QPointer<QLabel> m_title;
    QPointer<QWidget> m_content;
};

}  // namespace tarnel
