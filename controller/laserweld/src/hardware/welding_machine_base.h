#pragma once
// The laser source as the control core sees it: one operation per channel. Implementations
// keep no state, so one instance serves every thread.

#include <string>
#include <vector>

#include "hardware/machine_defs.h"

class WeldingMachineBase {
  public:
    virtual ~WeldingMachineBase() = default;

    virtual bool isSimuMachine() = 0;
    virtual bool isEmpty() = 0;
    // Checks every configured port once, right after creation.
    virtual bool init() = 0;
    // Clears `missing`, then lists the port of each failing channel in order.
    virtual bool checkPortExist(std::vector<std::string>& missing) = 0;

    virtual int setLaserEnable(const bool& enable) = 0;
    virtual int GetLaserPowerIOtype() = 0;
    virtual int setLaserPower(const double& value) = 0;
    virtual int setLaserPower(const int& value) = 0;
    virtual int GetLaserFrequencyIOtype() = 0;
    virtual int setLaserFrequency(const double& value) = 0;
    virtual int setLaserFrequency(const int& value) = 0;
    virtual int GetLaserDutyCycleIOtype() = 0;
    virtual int setLaserDutyCycle(const double& value) = 0;
    virtual int setLaserDutyCycle(const int& value) = 0;
    virtual int setLaserRedLightEnable(const bool& enable) = 0;
    virtual int setLaserGasEnable(const bool& enable) = 0;
    virtual int setWireEnable(const bool& enable) = 0;
    virtual int GetLaserPowerFeedbackIOtype() = 0;
    virtual int GetLaserPowerFeedback(double* value) = 0;
    virtual int GetLaserPowerFeedback(int* value) = 0;
    virtual int GetLightFeedBack(bool* value) = 0;
    virtual int GetLaserAlarm(bool* value) = 0;
    virtual int GetGasFeedBack(bool* value) = 0;
    virtual int GetWireFeedBack(bool* value) = 0;
    // Read-backs of the present output values, in command units.
    virtual int GetLaserPower(double* value) = 0;
    virtual int GetLaserFrequency(double* value) = 0;
    virtual int GetLaserDutyCycle(double* value) = 0;
};
