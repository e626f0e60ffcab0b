#include "lumvex.h"

#include <QJsonValue>
#include <QPointer>
#include <QVariant>

#include "lumvexpage.h"
#include "page/pagelog.h"
#include "showstatusbar.h"
#include "tl/tllaserwelddefine.h"
#include "venkit/interfacemanager.h"

namespace venkit {

namespace {

const char* const kPluginName = "Lumvara";
const char* const kVirtualWeldingStatus = "laser_weld_data.virtual_welding_status";

// Only a JSON true means virtual welding.
void showWorkMode(ShowStatusBar* indicator, const QJsonValue& status) {
    if (status.toBool(false)) {
        indicator->SetVirtualWelding();
    } else {
        indicator->SetRealWelding();
    }
}

void runAll() {
    registerLumvara();
}

// Runs once when the library is loaded.
[[maybe_unused]] const bool loaded = (runAll(), true);

}  // namespace

int api() {
    return 1;
}

void registerLumvara() {
    venKitFactory().regist(QString::fromLatin1(kPluginName),
                           [](QObject* parent) -> PluginBase* { return new Lumvara(parent); });
}

// The page and the indicator belong to the framework's widgets once placed.
Lumvara::Lumvara(QObject* parent) : PluginBase(parent) {
    setDefaultGlobalSheet(false);
    setPluginLabel(tr("Laser Welding"));
}

// The watch's callback must not outlive the plugin.
Lumvara::~Lumvara() {
    if (watchingWorkMode) {
        venKitInterface().disconnectCorvaneData(QString::fromLatin1(kPluginName),
                                                QString::fromLatin1(kVirtualWeldingStatus),
                                                QString());
    }
}

void Lumvara::init() {
    pagelog::info() << "Lumvara::iniUi()";
    page = new LaserWeldPage(nullptr);
    CreateCenterWidget(QString::fromLatin1(kPluginName), page);
    pagelog::info() << "Lumvara::init()";
    initPhysicalButton();
    statusBar = new ShowStatusBar(nullptr);
    pagelog::info() << "Lumvara::initPhysicalButton()";
    CreateStatusBar(QString::fromLatin1(kPluginName), statusBar, 1);
    // Until the controller's status has been read.
    statusBar->SetRealWelding();
}

void Lumvara::afterInit() {
    pagelog::info() << "VenkitDemo::initData()";
    // Its registrations stay with the program editor after it is gone.
    TlLaserWeldDefine definitions(this);
}

void Lumvara::render() {
    page->initStyle();
    connect(&venKitInterface(), &InterfaceManager::sigNetworkConnect, this,
            [this] { refreshWorkMode(); });
    watchWorkMode();
    // A controller linked before the plugin was loaded sends no connect signal.
    refreshWorkMode();
}

void Lumvara::idle() {}

void Lumvara::refreshWorkMode() {
    showWorkMode(statusBar,
                 venKitInterface().getCorvaneData(QString::fromLatin1(kVirtualWeldingStatus)));
}

// The indicator follows the controller's status as it changes (a program run in virtual
// welding, another pendant or an SDK client switching it), not only at connection.
void Lumvara::watchWorkMode() {
    if (watchingWorkMode) {
        return;
    }
    const QPointer<ShowStatusBar> indicator = statusBar;
    watchingWorkMode = venKitInterface().connectCorvaneData(
        QString::fromLatin1(kPluginName), QString::fromLatin1(kVirtualWeldingStatus),
        [indicator](const QVariant& value) {
            if (indicator) {
                showWorkMode(indicator, QJsonValue::fromVariant(value));
            }
        },
        QString::fromLatin1(kPluginName));
}

}  // namespace venkit
