/*
 * Lets the control core call a laser source without a null check when there is none.
 * WeldingMachineManager installs this object when it is constructed, on deleteWeldMachine and
 * after a failed port check. Setters ignore their argument, and the getters with an out-parameter
 * are defined in the .cpp because they must also fill it.
 */
#pragma once
// Stands in while no laser source is connected: touches nothing and answers
// MACHINE_RET_DISABLED, which callers count as done.

#include "hardware/welding_machine_base.h"

class WeldingMachineEmpty : public WeldingMachineBase {
  public:
    WeldingMachineEmpty();

    bool isSimuMachine() override { return false; }
    // The way to tell this machine from a working one through the base interface; isSimuMachine is
    // false here as well.
    bool isEmpty() override { return true; }
    // The manager installs this machine without calling init, so the false does not stop it from
    // being used.
    bool init() override { return false; }
    bool checkPortExist(std::vector<std::string>& missing) override;

    int setLaserEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    // No channel type, matching setters that accept both the double and the int form and drop the
    // value.
    int GetLaserPowerIOtype() override { return IOTYPE_NONE; }
    int setLaserPower(const double&) override { return MACHINE_RET_DISABLED; }
    int setLaserPower(const int&) override { return MACHINE_RET_DISABLED; }
    int GetLaserFrequencyIOtype() override { return IOTYPE_NONE; }
    int setLaserFrequency(const double&) override { return MACHINE_RET_DISABLED; }
    int setLaserFrequency(const int&) override { return MACHINE_RET_DISABLED; }
    int GetLaserDutyCycleIOtype() override { return IOTYPE_NONE; }
    int setLaserDutyCycle(const double&) override { return MACHINE_RET_DISABLED; }
    int setLaserDutyCycle(const int&) override { return MACHINE_RET_DISABLED; }
    int setLaserRedLightEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int setLaserGasEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int setWireEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int GetLaserPowerFeedbackIOtype() override { return IOTYPE_NONE; }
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
