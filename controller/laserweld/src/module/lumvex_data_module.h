#pragma once
// The runtime module "laser_weld_data": creates the weld configuration as named data objects
// with their defaults, loads each from its JSON file and rewrites the file whenever the object
// changes; then serves the configuration and the manual operations to the pendant under the
// service group "Lumvara" and applies the saved main switch.

#include <json/json.h>

#include <memory>
#include <string>

#include "kemra/data_object.h"
#include "kx/module.h"
#include "module/lumvex_data_def.h"
#include "module/weld_data_files.h"

class LaserWeldDataModule : public kx::Module {
  public:
    LaserWeldDataModule();

    // Creates, loads and binds the eight data objects.
    void init() override;
    // Registers the services, then connects the welder when the saved main switch is on.
    void idle() override;

    // The body of set_weld_enable: "TRUE" switches welding on, anything else off, once the
    // curves of the enabled analogue channels are complete and the wire feeder is supported.
    static bool setMainEnable(const Json::Value& request);
    // The checks that switching welding on must pass, at start-up as from the pendant:
    // complete curves, a supported wire feeder, valid register channels and no port shared
    // by two outputs. A failing check is logged and reported.
    static bool mainSwitchMayGoOn();

  private:
    template <typename T>
    void createValue(const char* name);
    void createStatus(const char* local);
    // Adopts the object, loads its file through `apply` (which takes a document only when it
    // reads whole and in range) and rewrites the file on every change event.
    void bindAndPersist(const std::shared_ptr<kemra::DataObject>& object,
                        const laserweld::files::Apply& apply);
    static void applySavedMainSwitch();
    // Logs and reports each set out of the services' ranges, by name and field.
    static void reportSetsOutOfRange(const laserweld::LaserWeldParameters& sets);
};

// The module's entries in the runtime's module tables.
kemra::Module* createLaserWeldDataModule();
int laserWeldDataModuleVersion();
inline constexpr int LASER_WELD_DATA_MODULE_PRIORITY = 0xFB00;
