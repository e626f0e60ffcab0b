#pragma once
// The record walk of the motion module "laser_weld_move" that the program scanners beside the
// control facade use; defined with that module, like the entries declared in
// laser_weld_interface.h.

#include <functional>

#include "control/laser_weld_records.h"

// Calls `visit` for every cached command record, program after program in the cache's order,
// while the motion module's lock is held; calls nothing while no motion module exists.
void GetLaserWeldMotionModule(std::function<void(const laserweld::LASER_CMD_DATA&)> visit);
