#include "hardware/wire_machine_simu.h"

#include "hardware/hardware_log.h"

namespace {

template <typename T>
int logged(const char* what, const T& value) {
    HW_LOG(ERROR) << what << value;
    return MACHINE_RET_OK;
}

template <typename T>
int answer(T* out, const T& value) {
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

int IOWireMachineSimu::SetWireSpeed(const double& value) {
    return logged(" SetWireSpeed = ", value);
}
int IOWireMachineSimu::SetWireSpeed(const int& value) {
    return logged(" SetWireSpeed = ", value);
}
int IOWireMachineSimu::SetWireFeedEnable(const bool& enable) {
    return logged(" SetWireFeedEnable = ", enable);
}
int IOWireMachineSimu::SetWireRetractDirectionEnable(const bool& enable) {
    return logged(" SetWireRetractDirectionEnable = ", enable);
}
int IOWireMachineSimu::SetWireManualFeedEnable(const bool& enable) {
    return logged(" SetWireManualFeedEnable = ", enable);
}
int IOWireMachineSimu::SetWireManualRetractEnable(const bool& enable) {
    return logged(" SetWireManualRetractEnable = ", enable);
}
int IOWireMachineSimu::setWireEnable(const bool& enable) {
    return logged(" setWireEnable = ", enable);
}
int IOWireMachineSimu::SetWireCheckEnable(const bool& enable) {
    return logged(" SetWireCheckEnable = ", enable);
}
int IOWireMachineSimu::SetRampDownSignal(const bool& enable) {
    return logged(" SetRampDownSignal = ", enable);
}

int IOWireMachineSimu::GetWireSpeedFeedback(int* value) {
    *value = 20;
    return logged(" GetWireSpeedFeedback = ", *value);
}
int IOWireMachineSimu::GetWireFeedBack(bool* value) {
    *value = true;
    return logged(" GetWireFeedBack = ", *value);
}
int IOWireMachineSimu::GetWireFeedAlarmBack(bool* value) {
    *value = false;
    return logged(" GetWireFeedAlarmBack = ", *value);
}

int IOWireMachineSimu::GetWireSpeed(double* value) {
    return answer(value, 20.0);
}
int IOWireMachineSimu::GetWireStickFeedBack(bool* value) {
    return answer(value, false);
}
int IOWireMachineSimu::GetReadyFeedBack(bool* value) {
    return answer(value, true);
}
