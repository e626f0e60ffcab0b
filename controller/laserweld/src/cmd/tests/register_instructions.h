#pragma once
// The ten instructions, registered with the runtime as the plugin's launch does, for tests and
// fuzz targets that run program lines without loading the plugin.

#include "cmd/laser_weld_cmd.h"
#include "cmd/motion_cmd.h"

inline void registerInstructions() {
    laserweld::creatLaserOnCmd();
    laserweld::creatLsParaSetCmd();
    laserweld::creatLaserOffCmd();
    laserweld::creatLsWireFwdCmd();
    laserweld::creatLsWireBwdCmd();
    laserweld::creatLsParaMatchCmd();
    laserweld::creatLsParaMatchOffCmd();
    motion_cmd::creatLsMoveLCmd();
    motion_cmd::creatLsMoveCCmd();
    motion_cmd::creatLsMoveCFCmd();
}
