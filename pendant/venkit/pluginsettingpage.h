#pragma once
// The plugin's page in the application's centre area: title hidden, the content area holding
// the plugin's centre widget, which can be moved to a full-screen window and back.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "tarnel/basesettingpage.h"

namespace venkit {

class PluginSettingPage : public tarnel::BaseSettingPage {
    Q_OBJECT

  public:
    PluginSettingPage(const QString& name, const QString& title, QWidget* parent, QObject* owner);
    ~PluginSettingPage() override;

    void createCenterWidget(QWidget* widget);
    // True when the state changed.
    bool changeFullWidget(bool full);

  private:
    void enterFullScreen();
    void leaveFullScreen();

    // Guarded: the plugin may delete its widget while the page lives.
    QPointer<QWidget> centerWidget;
    QPointer<QWidget> savedParent;
    QString savedStyleSheet;
    Qt::WindowFlags savedWindowFlags;
    bool fullScreen = false;
};

}  // namespace venkit
