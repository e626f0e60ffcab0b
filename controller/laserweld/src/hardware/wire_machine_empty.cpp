/*
 * Gives an absent wire feeder's answers: flags become false, numbers get a fixed value, and the
 * return code is MACHINE_RET_DISABLED.
 */
#include "hardware/wire_machine_empty.h"

#include "g3log/g3log.h"

namespace {

int disabledWithFalse(bool* out) {
    *out = false;
    return MACHINE_RET_DISABLED;
}

}  // namespace

IOWireMachineEmpty::IOWireMachineEmpty() {
    LOG(ERROR) << "LaserWeldDataModule new IOWireMachineEmpty";
}

bool IOWireMachineEmpty::checkPortExist(std::vector<std::string>& missing) {
    // Cleared although the check fails, so the caller sees no stale ports; the result, not the
    // list, carries the failure.
    missing.clear();
    return false;
}

// The reading and the return code are the same number here.
int IOWireMachineEmpty::GetWireSpeedFeedback(int* value) {
    *value = MACHINE_RET_DISABLED;
    return MACHINE_RET_DISABLED;
}

int IOWireMachineEmpty::GetWireFeedBack(bool* value) {
    return disabledWithFalse(value);
}
int IOWireMachineEmpty::GetWireFeedAlarmBack(bool* value) {
    return disabledWithFalse(value);
}

// Unlike the simulated feeder's 20.0, this gives 200.0, and the code marks it as no real reading.
int IOWireMachineEmpty::GetWireSpeed(double* value) {
    *value = 200.0;
    return MACHINE_RET_DISABLED;
}

int IOWireMachineEmpty::GetWireStickFeedBack(bool* value) {
    return disabledWithFalse(value);
}
int IOWireMachineEmpty::GetReadyFeedBack(bool* value) {
    return disabledWithFalse(value);
}
