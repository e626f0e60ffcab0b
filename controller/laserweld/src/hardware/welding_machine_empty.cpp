/*
 * Answers for a laser source that is absent: out-parameters get a fixed value and the return code
 * is MACHINE_RET_DISABLED. The value is written even though nothing was read, so a caller that
 * ignores the code still gets a defined number or flag. The small helpers pair the write with the
 * code so that the two cannot drift apart.
 */
#include "hardware/welding_machine_empty.h"

#include "g3log/g3log.h"

namespace {

int disabledWith(bool* out, bool value) {
    *out = value;
    return MACHINE_RET_DISABLED;
}

int disabledWith(double* out, double value) {
    *out = value;
    return MACHINE_RET_DISABLED;
}

}  // namespace

WeldingMachineEmpty::WeldingMachineEmpty() {
    LOG(ERROR) << "LaserWeldDataModule new WeldingMachineEmpty";
}

// False with an empty list: here a failed check names no port, so callers must not infer success
// from an empty `missing`.
bool WeldingMachineEmpty::checkPortExist(std::vector<std::string>& missing) {
    missing.clear();
    return false;
}

int WeldingMachineEmpty::GetLaserPowerFeedback(double* value) {
    // The int code converts to double, so the reading itself equals the return code. The double
    // pointer selects the overload.
    return disabledWith(value, MACHINE_RET_DISABLED);
}

int WeldingMachineEmpty::GetLaserPowerFeedback(int* value) {
    *value = MACHINE_RET_DISABLED;
    return MACHINE_RET_DISABLED;
}

int WeldingMachineEmpty::GetLightFeedBack(bool* value) {
    return disabledWith(value, false);
}
int WeldingMachineEmpty::GetLaserAlarm(bool* value) {
    return disabledWith(value, false);
}
int WeldingMachineEmpty::GetGasFeedBack(bool* value) {
    return disabledWith(value, false);
}
int WeldingMachineEmpty::GetWireFeedBack(bool* value) {
    return disabledWith(value, false);
}
int WeldingMachineEmpty::GetLaserPower(double* value) {
    // The same 200.0, 2000.0 and 80.0 that IOWeldingMachineSimu reports; only the return code
    // tells the two machines apart.
    return disabledWith(value, 200.0);
}
int WeldingMachineEmpty::GetLaserFrequency(double* value) {
    return disabledWith(value, 2000.0);
}
int WeldingMachineEmpty::GetLaserDutyCycle(double* value) {
    return disabledWith(value, 80.0);
}
