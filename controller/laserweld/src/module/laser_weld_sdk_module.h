#pragma once
// The runtime module "laser_weld_sdk": registers the commands "laser_weld_sdk.<command>" of
// SDK clients once the runtime idles it.

#include "kx/module.h"

class LaserWeldSdkModule : public kx::Module {
  public:
    void init() override;
    void idle() override;
};

// The module's entries in the runtime's module tables.
kemra::Module* createLaserWeldSdkModule();
int laserWeldSdkModuleVersion();
