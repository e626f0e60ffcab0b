#pragma once
// The laser-welding plugin object: its main page, physical buttons, status-bar indicator and
// the program-editor definitions of the welding instructions.

#include <QJsonArray>
#include <QString>
#include <QtGlobal>

#include "venkit/plugincommon.h"

class LaserWeldPage;
class ShowStatusBar;

namespace venkit {

// Interface version of the plugin library.
Q_DECL_EXPORT int api();

// Makes the plugin known to the framework under "Lumvara"; done once when the library loads.
void registerLumvara();

class Q_DECL_EXPORT Lumvara : public PluginBase {
    Q_OBJECT

  public:
    explicit Lumvara(QObject* parent = nullptr);
    ~Lumvara() override;

    void initPhysicalButton();

  private:
    void init() override;
    void afterInit() override;
    void render() override;
    void idle() override;

    void refreshWorkMode();
    void watchWorkMode();
    // Button handlers; the pendant calls them with true on press and false on release.
    void onWorkMode(bool pressed);
    void onWiring(bool pressed);
    void onRedLight(bool pressed);
    void onProtectGas(bool pressed);
    void onRetractWire(bool pressed);

    bool operatorAllowed();
    QJsonArray sendCommand(const QString& service, bool value);

    LaserWeldPage* page = nullptr;
    ShowStatusBar* statusBar = nullptr;
    bool watchingWorkMode = false;
};

}  // namespace venkit
