/*
 * Keeps the wire slot of WeldingMachineManager usable when no feeder is installed, so getWirer
 * yields an object that can be called. Commands are discarded whatever their value, while queries
 * fill their out-parameter in the .cpp before returning the disabled code.
 */
#pragma once
// Stands in while no wire feeder is connected: touches nothing and answers
// MACHINE_RET_DISABLED, which callers count as done.

#include "hardware/wire_machine_base.h"

class IOWireMachineEmpty : public WireMachineBase {
  public:
    IOWireMachineEmpty();

    // Used for a feeder that has no ports to check; the manager installs it without calling init.
    bool init() override { return false; }
    bool checkPortExist(std::vector<std::string>& missing) override;
    // True only says that no feeder is driven; it does not turn calls into errors, as they return
    // the disabled code.
    bool isEmpty() override { return true; }
    bool isSimuMachine() override { return false; }

    // No speed channel exists, so neither form of SetWireSpeed is preferred.
    int GetWireSpeedIOtype() override { return IOTYPE_NONE; }
    int SetWireSpeed(const double&) override { return MACHINE_RET_DISABLED; }
    int SetWireSpeed(const int&) override { return MACHINE_RET_DISABLED; }
    int SetWireFeedEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int SetWireRetractDirectionEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int SetWireManualFeedEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int SetWireManualRetractEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int setWireEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int SetWireCheckEnable(const bool&) override { return MACHINE_RET_DISABLED; }
    int SetRampDownSignal(const bool&) override { return MACHINE_RET_DISABLED; }
    int GetWireSpeedFeedback(int* value) override;
    int GetWireFeedBack(bool* value) override;
    int GetWireFeedAlarmBack(bool* value) override;
    int GetWireSpeed(double* value) override;
    int GetWireStickFeedBack(bool* value) override;
    int GetReadyFeedBack(bool* value) override;
};
