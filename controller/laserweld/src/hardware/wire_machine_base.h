#pragma once
// The wire feeder as the control core sees it: one operation per channel. Implementations
// keep no state, so one instance serves every thread.

#include <string>
#include <vector>

#include "hardware/machine_defs.h"

class WireMachineBase {
  public:
    virtual ~WireMachineBase() = default;

    // Checks every configured port once, right after creation.
    virtual bool init() = 0;
    // Clears `missing`, then lists the port of each failing channel in order.
    virtual bool checkPortExist(std::vector<std::string>& missing) = 0;
    virtual bool isEmpty() = 0;
    virtual bool isSimuMachine() = 0;

    virtual int GetWireSpeedIOtype() = 0;
    virtual int SetWireSpeed(const double& value) = 0;
    virtual int SetWireSpeed(const int& value) = 0;
    virtual int SetWireFeedEnable(const bool& enable) = 0;
    virtual int SetWireRetractDirectionEnable(const bool& enable) = 0;
    virtual int SetWireManualFeedEnable(const bool& enable) = 0;
    virtual int SetWireManualRetractEnable(const bool& enable) = 0;
    virtual int setWireEnable(const bool& enable) = 0;
    virtual int SetWireCheckEnable(const bool& enable) = 0;
    virtual int SetRampDownSignal(const bool& enable) = 0;
    virtual int GetWireSpeedFeedback(int* value) = 0;
    virtual int GetWireFeedBack(bool* value) = 0;
    virtual int GetWireFeedAlarmBack(bool* value) = 0;
    // Read-back of the present speed output, in command units.
    virtual int GetWireSpeed(double* value) = 0;
    virtual int GetWireStickFeedBack(bool* value) = 0;
    virtual int GetReadyFeedBack(bool* value) = 0;
};
