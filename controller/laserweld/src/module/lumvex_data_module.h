#pragma once
// The runtime module "laser_weld_data": creates the weld configuration as named data objects
// with their defaults, loads each from its JSON file and rewrites the file whenever the object
// changes; then serves the configuration and the manual operations to the pendant under the
// service group "Lumvara" and applies the saved main switch.

#include <json/json.h>

#include <memory>

#include "kemra/data_object.h"
#include "kx/module.h"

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

  private:
    template <typename T>
    void createValue(const char* name);
    void createStatus(const char* local);
    void bindAndPersist(const std::shared_ptr<kemra::DataObject>& object);
    static void applySavedMainSwitch();
};

// The module's entries in the runtime's module tables.
kemra::Module* createLaserWeldDataModule();
int laserWeldDataModuleVersion();
inline constexpr int LASER_WELD_DATA_MODULE_PRIORITY = 0xFB00;
