/*
 * Offers the laser operations of WeldingMachineBase on top of configured IO channels, with no data
 * members of its own. Setters and value getters answer with a result code, and getters hand the
 * reading back through a pointer that must refer to valid storage.
 */
#pragma once
// The laser source driven through the ports and registers of "weld_io_config". The
// configuration is copied afresh for every operation, so a saved change takes effect with the
// next call.

#include "hardware/welding_machine_base.h"

class IOWeldingMachine : public WeldingMachineBase {
  public:
    IOWeldingMachine();

    bool isSimuMachine() override;
    bool isEmpty() override;
    bool init() override;
    bool checkPortExist(std::vector<std::string>& missing) override;

    int setLaserEnable(const bool& enable) override;
    int GetLaserPowerIOtype() override;
    // The argument type picks the overload: 50.0 goes to the analog path and 50 to the group path.
    // An unsigned argument is ambiguous and does not compile.
    int setLaserPower(const double& value) override;
    int setLaserPower(const int& value) override;
    int GetLaserFrequencyIOtype() override;
    int setLaserFrequency(const double& value) override;
    int setLaserFrequency(const int& value) override;
    int GetLaserDutyCycleIOtype() override;
    int setLaserDutyCycle(const double& value) override;
    int setLaserDutyCycle(const int& value) override;
    int setLaserRedLightEnable(const bool& enable) override;
    int setLaserGasEnable(const bool& enable) override;
    int setWireEnable(const bool& enable) override;
    int GetLaserPowerFeedbackIOtype() override;
    int GetLaserPowerFeedback(double* value) override;
    int GetLaserPowerFeedback(int* value) override;
    // The four bool getters fill in the value even for a disabled channel: true for gas, false for
    // the others.
    int GetLightFeedBack(bool* value) override;
    int GetLaserAlarm(bool* value) override;
    int GetGasFeedBack(bool* value) override;
    int GetWireFeedBack(bool* value) override;
    int GetLaserPower(double* value) override;
    int GetLaserFrequency(double* value) override;
    int GetLaserDutyCycle(double* value) override;
};
