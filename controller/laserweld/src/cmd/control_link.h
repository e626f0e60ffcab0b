#pragma once
// The instructions' reach into the control core beside its facade: the instance that a weld
// move's callbacks keep, the two move callbacks, and the key of the restart record.

#include <memory>

#include "control/laser_weld_records.h"

class LaserWeldControl;

namespace laserweld::control_link {

LaserWeldControl* instance();
// Hand the record to the control core, which queues its handling on its event loop.
void moveStarted(LaserWeldControl* control, std::shared_ptr<QuickMoveData> move);
void moveFinished(LaserWeldControl* control, std::shared_ptr<MoveCmdData> move);
// With the key empty, a restart makes no retract move until the next weld move starts.
void clearRestartKey();

}  // namespace laserweld::control_link
