/*
 * Simulates a wire feeder with constants and log lines, keeping no state between calls. Commands
 * are logged and dropped: after SetWireSpeed(35.0), GetWireSpeed still answers 20.0. The status
 * flags describe a feeder that runs without trouble: feeding and ready are true, alarm and
 * sticking are false. Calls that return a code give MACHINE_RET_OK.
 */
#include "hardware/wire_machine_simu.h"

#include "hardware/hardware_log.h"

namespace {

// Logs at ERROR level although the call succeeds, so the level of these lines does not signal a
// failure.
template <typename T>
int loggedAsError(const char* what, const T& value) {
    HW_LOG(ERROR) << what << value;
    return MACHINE_RET_OK;
}

// Both arguments must give the same T, so a double reading needs a literal such as 20.0, not 20.
template <typename T>
int answered(T* out, const T& value) {
    *out = value;
    return MACHINE_RET_OK;
}

}  // namespace

IOWireMachineSimu::IOWireMachineSimu() {
    HW_LOG(ERROR) << " new IOWireMachineSimu";
}

bool IOWireMachineSimu::init() {
    HW_LOG(ERROR) << " init";
    return true;
}

// Succeeds without logging; the list is cleared so that old entries are not taken for missing
// ports.
bool IOWireMachineSimu::checkPortExist(std::vector<std::string>& missing) {
    missing.clear();
    return true;
}

bool IOWireMachineSimu::isEmpty() {
    HW_LOG(ERROR) << " isEmpty";
    return false;
}

// Reports a digital output, which the control core's speed dispatch refuses.
int IOWireMachineSimu::GetWireSpeedIOtype() {
    HW_LOG(ERROR) << " GetWireSpeedIOtype DO";
    return IOTYPE_DO;
}

// Both forms end in the same helper and log the same text, so the log does not show which overload
// was called.
int IOWireMachineSimu::SetWireSpeed(const double& value) {
    return loggedAsError(" SetWireSpeed = ", value);
}
int IOWireMachineSimu::SetWireSpeed(const int& value) {
    return loggedAsError(" SetWireSpeed = ", value);
}
int IOWireMachineSimu::SetWireFeedEnable(const bool& enable) {
    return loggedAsError(" SetWireFeedEnable = ", enable);
}
int IOWireMachineSimu::SetWireRetractDirectionEnable(const bool& enable) {
    return loggedAsError(" SetWireRetractDirectionEnable = ", enable);
}
int IOWireMachineSimu::SetWireManualFeedEnable(const bool& enable) {
    return loggedAsError(" SetWireManualFeedEnable = ", enable);
}
int IOWireMachineSimu::SetWireManualRetractEnable(const bool& enable) {
    return loggedAsError(" SetWireManualRetractEnable = ", enable);
}
// Accepted independently of the feed and manual commands: no call here enables or blocks another.
int IOWireMachineSimu::setWireEnable(const bool& enable) {
    return loggedAsError(" setWireEnable = ", enable);
}
int IOWireMachineSimu::SetWireCheckEnable(const bool& enable) {
    return loggedAsError(" SetWireCheckEnable = ", enable);
}
int IOWireMachineSimu::SetRampDownSignal(const bool& enable) {
    return loggedAsError(" SetRampDownSignal = ", enable);
}

// The integer form of the speed that GetWireSpeed gives as 20.0. It is written before the helper
// reads it back for the log.
int IOWireMachineSimu::GetWireSpeedFeedback(int* value) {
    *value = 20;
    return loggedAsError(" GetWireSpeedFeedback = ", *value);
}
int IOWireMachineSimu::GetWireFeedBack(bool* value) {
    *value = true;
    return loggedAsError(" GetWireFeedBack = ", *value);
}
// False is the untroubled answer here, while GetWireFeedBack just above needs true for the same
// meaning.
int IOWireMachineSimu::GetWireFeedAlarmBack(bool* value) {
    *value = false;
    return loggedAsError(" GetWireFeedAlarmBack = ", *value);
}

// These last three getters fill the value without a log line.
int IOWireMachineSimu::GetWireSpeed(double* value) {
    return answered(value, 20.0);
}
int IOWireMachineSimu::GetWireStickFeedBack(bool* value) {
    return answered(value, false);
}
int IOWireMachineSimu::GetReadyFeedBack(bool* value) {
    return answered(value, true);
}
