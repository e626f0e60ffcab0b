/*
 * Passes four calls from the instruction code through to LaserWeldControl, whose full definition
 * is then needed only here; the two move callbacks hand their record on by move.
 */
#include "cmd/control_link.h"

#include <utility>

#include "control/laser_weld_control.h"

namespace laserweld::control_link {

LaserWeldControl* instance() {
    return LaserWeldControl::GetInstance();
}

void moveStarted(LaserWeldControl* control, std::shared_ptr<QuickMoveData> move) {
    control->motionCb_OnMoveStart(std::move(move));
}

void moveFinished(LaserWeldControl* control, std::shared_ptr<MoveCmdData> move) {
    control->motionCb_OnMoveFinish(std::move(move));
}

void clearRestartKey() {
    LaserWeldControl::GetInstance()->restartRecord_ClearCmdHash();
}

}  // namespace laserweld::control_link
