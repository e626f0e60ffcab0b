/*
 * Brings up the SDK module in two lifecycle steps: init only logs, while idle registers the
 * commands on the module instance itself.
 */
#include "module/laser_weld_sdk_module.h"

#include "g3log/g3log.h"
#include "sdk/laser_weld_sdk_interface.h"

void LaserWeldSdkModule::init() {
    LOG(INFO) << "LaserWeldSdkModule init";
}

void LaserWeldSdkModule::idle() {
    LOG(INFO) << "LaserWeldSdkModule idle — register SDK commands";
    laserweld::sdk::RegisterCommands(this);
}

kemra::Module* createLaserWeldSdkModule() {
    return new LaserWeldSdkModule();
}

int laserWeldSdkModuleVersion() {
    return 1;
}
