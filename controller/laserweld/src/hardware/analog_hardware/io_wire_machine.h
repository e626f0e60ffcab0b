#pragma once
// The wire feeder driven through the ports and registers of "weld_io_config". The
// configuration is copied afresh for every operation, so a saved change takes effect with the
// next call.

#include "hardware/wire_machine_base.h"

class IOWireMachine : public WireMachineBase {
  public:
    IOWireMachine();

    bool init() override;
    bool checkPortExist(std::vector<std::string>& missing) override;
    bool isEmpty() override;
    bool isSimuMachine() override;

    int GetWireSpeedIOtype() override;
    int SetWireSpeed(const double& value) override;
    int SetWireSpeed(const int& value) override;
    int SetWireFeedEnable(const bool& enable) override;
    int SetWireRetractDirectionEnable(const bool& enable) override;
    int SetWireManualFeedEnable(const bool& enable) override;
    int SetWireManualRetractEnable(const bool& enable) override;
    int setWireEnable(const bool& enable) override;
    int SetWireCheckEnable(const bool& enable) override;
    int SetRampDownSignal(const bool& enable) override;
    int GetWireSpeedFeedback(int* value) override;
    int GetWireFeedBack(bool* value) override;
    int GetWireFeedAlarmBack(bool* value) override;
    int GetWireSpeed(double* value) override;
    int GetWireStickFeedBack(bool* value) override;
    int GetReadyFeedBack(bool* value) override;
};
