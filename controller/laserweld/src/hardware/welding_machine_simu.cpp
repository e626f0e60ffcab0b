/*
 * Simulates a laser source without holding any state: setters log their argument and forget it,
 * getters answer constants. After setLaserPower(50.0), GetLaserPower therefore still gives 200.0.
 * Operations that take or return a value report MACHINE_RET_OK, so callers follow their success
 * path. Helpers keep that code in one place; one logs, the other fills an out-parameter silently.
 */
#include "hardware/welding_machine_simu.h"

#include "hardware/hardware_log.h"

namespace {

// One template serves bool, int and double, so both overloads of a setter log in the same form.
template <typename T>
int logged(const char* what, const T& value) {
    HW_LOG(WARN) << what << value;
    return MACHINE_RET_OK;
}

// T is deduced from both arguments and must agree: a double* needs 200.0, as a plain 200 would
// deduce int and not compile.
template <typename T>
int answer(T* out, const T& value) {
    *out = value;
    return MACHINE_RET_OK;
}

}  // namespace

IOWeldingMachineSimu::IOWeldingMachineSimu() {
    LOG(WARN) << "LASERWELD new IOWeldingMachineSimu";
}

bool IOWeldingMachineSimu::isSimuMachine() {
    HW_LOG(WARN) << " isSimuMachine ";
    return true;
}

// Not empty, although no hardware is behind it; callers that must tell it from a real source need
// isSimuMachine.
bool IOWeldingMachineSimu::isEmpty() {
    HW_LOG(WARN) << " isEmpty ";
    return false;
}

bool IOWeldingMachineSimu::init() {
    HW_LOG(WARN) << " init ";
    return true;
}

// True with a cleared list: entries left by an earlier check of another machine do not survive.
bool IOWeldingMachineSimu::checkPortExist(std::vector<std::string>& missing) {
    HW_LOG(WARN) << " checkPort ";
    missing.clear();
    return true;
}

// From here on the setters differ only in the logged text. Nothing is stored, so the order of
// calls does not matter.
int IOWeldingMachineSimu::setLaserEnable(const bool& enable) {
    return logged(" setLaserEnable = ", enable);
}
int IOWeldingMachineSimu::setLaserPower(const double& value) {
    return logged(" setLaserPower = ", value);
}
int IOWeldingMachineSimu::setLaserPower(const int& value) {
    return logged(" setLaserPower = ", value);
}
int IOWeldingMachineSimu::setLaserFrequency(const double& value) {
    return logged(" setLaserFrequency = ", value);
}
int IOWeldingMachineSimu::setLaserFrequency(const int& value) {
    return logged(" setLaserFrequency = ", value);
}
int IOWeldingMachineSimu::setLaserDutyCycle(const double& value) {
    return logged(" setLaserDutyCycle = ", value);
}
int IOWeldingMachineSimu::setLaserDutyCycle(const int& value) {
    return logged(" setLaserDutyCycle = ", value);
}
int IOWeldingMachineSimu::setLaserRedLightEnable(const bool& enable) {
    return logged(" setLaserRedLightEnable = ", enable);
}
int IOWeldingMachineSimu::setLaserGasEnable(const bool& enable) {
    return logged(" setLaserGasEnable = ", enable);
}
int IOWeldingMachineSimu::setWireEnable(const bool& enable) {
    return logged(" setWireEnable = ", enable);
}

// Analog input, the counterpart of the analog outputs the header reports for the three command
// channels.
int IOWeldingMachineSimu::GetLaserPowerFeedbackIOtype() {
    HW_LOG(WARN) << " GetLaserPowerFeedbackIOtype = " << IOTYPE_AI;
    return IOTYPE_AI;
}

int IOWeldingMachineSimu::GetLaserPowerFeedback(double* value) {
    *value = 200.0;
    // Logs what was just written, so the assignment must come first; reading *value earlier would
    // use whatever the caller left there.
    return logged(" GetLaserPowerFeedback = ", *value);
}
int IOWeldingMachineSimu::GetLaserPowerFeedback(int* value) {
    *value = 200;
    return logged(" GetLaserPowerFeedback = ", *value);
}
int IOWeldingMachineSimu::GetLightFeedBack(bool* value) {
    *value = true;
    return logged(" GetLightFeedBack = ", *value);
}
int IOWeldingMachineSimu::GetLaserAlarm(bool* value) {
    *value = true;
    return logged(" GetLaserAlarm = ", *value);
}

// This getter and those below answer without logging.
int IOWeldingMachineSimu::GetGasFeedBack(bool* value) {
    return answer(value, true);
}
int IOWeldingMachineSimu::GetWireFeedBack(bool* value) {
    return answer(value, true);
}
int IOWeldingMachineSimu::GetLaserPower(double* value) {
    // Fixed, whatever setLaserPower was given; the same holds for frequency and duty cycle.
    return answer(value, 200.0);
}
int IOWeldingMachineSimu::GetLaserFrequency(double* value) {
    return answer(value, 2000.0);
}
int IOWeldingMachineSimu::GetLaserDutyCycle(double* value) {
    return answer(value, 80.0);
}
