/*
 * Takes the place of a real source when createSimuWeldMachine installs it, so control code runs
 * through the same base interface. It presents itself as present and analog: isEmpty is false and
 * the command channels report IOTYPE_AO.
 */
#pragma once
// A simulated laser source: touches no port, answers success with fixed values and logs the
// calls.

#include "hardware/welding_machine_base.h"

// Both the double and the int form of a setter must be overridden: they are pure virtual in the
// base, and leaving one out would make the class abstract.
class IOWeldingMachineSimu : public WeldingMachineBase {
  public:
    IOWeldingMachineSimu();

    bool isSimuMachine() override;
    bool isEmpty() override;
    bool init() override;
    bool checkPortExist(std::vector<std::string>& missing) override;

    int setLaserEnable(const bool& enable) override;
    // Answered inline and unlogged, unlike the feedback channel's type, which logs its answer.
    int GetLaserPowerIOtype() override { return IOTYPE_AO; }
    int setLaserPower(const double& value) override;
    int setLaserPower(const int& value) override;
    int GetLaserFrequencyIOtype() override { return IOTYPE_AO; }
    int setLaserFrequency(const double& value) override;
    int setLaserFrequency(const int& value) override;
    int GetLaserDutyCycleIOtype() override { return IOTYPE_AO; }
    int setLaserDutyCycle(const double& value) override;
    int setLaserDutyCycle(const int& value) override;
    int setLaserRedLightEnable(const bool& enable) override;
    int setLaserGasEnable(const bool& enable) override;
    int setWireEnable(const bool& enable) override;
    int GetLaserPowerFeedbackIOtype() override;
    int GetLaserPowerFeedback(double* value) override;
    int GetLaserPowerFeedback(int* value) override;
    int GetLightFeedBack(bool* value) override;
    int GetLaserAlarm(bool* value) override;
    int GetGasFeedBack(bool* value) override;
    int GetWireFeedBack(bool* value) override;
    int GetLaserPower(double* value) override;
    int GetLaserFrequency(double* value) override;
    int GetLaserDutyCycle(double* value) override;
};
