#include "lumvex.h"

#include <QJsonValue>

#include "lumvexpage.h"
#include "page/pagelog.h"
#include "showstatusbar.h"
#include "tl/tllaserwelddefine.h"
#include "venkit/interfacemanager.h"

namespace venkit {

namespace {

const char* const kPluginName = "Lumvara";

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

Lumvara::~Lumvara() = default;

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
}

void Lumvara::idle() {}

void Lumvara::refreshWorkMode() {
    const QJsonValue status =
        venKitInterface().getCorvaneData(QStringLiteral("laser_weld_data.virtual_welding_status"));
    if (status.toBool(false)) {
        statusBar->SetVirtualWelding();
    } else {
        statusBar->SetRealWelding();
    }
}

}  // namespace venkit
