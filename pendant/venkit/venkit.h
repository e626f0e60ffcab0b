#pragma once
// The application module that hosts one plugin: owns the plugin object and its setting page,
// forwards the application's lifecycle and places the plugin's widgets and buttons.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "odrel/bmodule.h"
#include "tarnel/physicalbutton.h"
#include "venkit/plugincommon.h"
#include "venkit/pluginsettingpage.h"

class QWidget;

namespace venkit {

class Venkit : public odrel::BModule {
  public:
    Venkit(const QString& pluginName, QObject* parent);
    ~Venkit() override;

    QString name() const override;
    void setup() override;
    void init() override;
    void afterInit() override;
    void render() override;
    void idle() override;
    void detach() override;

    // Set once by the module creator right after construction.
    void setPlugin(PluginBase* pluginObject);
    const QString& pluginName() const { return registeredName; }

    void createCenterWidgte(QWidget* widget);
    void getPluginNoUniqueWidget(QWidget*& out);
    bool createStatusBar(QWidget* widget, int index);
    bool createRightExpandWidgte(QWidget* widget, const QString& key);
    void switchRightExpandWidgte(const QString& key);
    bool createPhyBtnPage(const QString& pageName, const QList<tarnel::PhysicalButton>& first,
                          const QList<tarnel::PhysicalButton>& second, QStringList list);
    bool changePhyBtnStatus(const QString& pageName, bool enabled);
    bool changeModelWindowStatus(bool open);
    bool changeFullScreen(bool full);
    bool ThrowLog(enThrowLogLevel level, const QString& text);
    bool cancelPage(const QString& group, const QString& navValue);

  private:
    QString pageKey() const;
    QString sideBarKey(const QString& key) const;
    void registerNavigation();
    void releasePhyBtnPages();

    // Guarded: either may be deleted before this module.
    QPointer<PluginBase> plugin;
    QPointer<PluginSettingPage> settingPage;
    QString registeredName;
    bool modelWindowOpen = false;
    // Button pages registered for the plugin; their callbacks reach into the plugin object.
    QStringList phyBtnPages;
};

}  // namespace venkit
