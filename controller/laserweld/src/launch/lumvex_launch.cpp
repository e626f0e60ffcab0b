#include "launch/lumvex_launch.h"

#include <memory>
#include <utility>

#include "cmd/laser_weld_cmd.h"
#include "config/config.h"
#include "g3log/g3log.h"
#include "hook/hooks.h"
#include "kemra/module.h"
#include "module/laser_weld_interface.h"
#include "module/laser_weld_sdk_module.h"
#include "module/lumvex_data_module.h"

namespace plugin {

LumvexLaunch::LumvexLaunch() {
    LOG(INFO) << "construct LaserWeld launch";
}

LumvexLaunch::~LumvexLaunch() {
    LOG(INFO) << "deconstruct LaserWeld launch";
}

void LumvexLaunch::Init() {
    LOG(INFO) << "LASERWELD launch init";

    laserweld::registerInstructions();

    // The first of these creates the control core.
    Iface_regHooks_PP2Main();
    Iface_regHooks_PP2Line();
    Iface_regHooks_PP2Func();
    Iface_regHooks_ReStart();
    Iface_regHooks_Pause();
    Iface_regHooks_StopRun();
    HooksLaserWeld();

    config::Config& configuration = config::Config::instance();
    configuration.Init();
    configuration.Idle();
}

void LumvexLaunch::Start() {
    LOG(INFO) << "LaserWeld launch Start";
}

void LumvexLaunch::Stop() {
    LOG(INFO) << "LaserWeld launch Stop";
}

}  // namespace plugin

namespace {

// An existing entry of the same name is kept.
void registerModule(const char* name, kemra::ModuleCreator creator, int (*version)()) {
    kemra::moduleCreator().insert({name, std::move(creator)});
    kemra::ver().insert({name, version});
}

// Runs while the library is loaded: the runtime learns of the plugin only through this and the
// motion module's own registration.
[[maybe_unused]] const bool g_registered = [] {
    auto launch = std::make_shared<plugin::LumvexLaunch>();
    tarnel_api::launch::LaunchAPI::Register(0, launch);
    launch.reset();

    registerModule("laser_weld_sdk", createLaserWeldSdkModule, laserWeldSdkModuleVersion);
    registerModule("laser_weld_data", createLaserWeldDataModule, laserWeldDataModuleVersion);
    kemra::entry::modulePriority().insert({"laser_weld_data", LASER_WELD_DATA_MODULE_PRIORITY});
    return true;
}();

}  // namespace
