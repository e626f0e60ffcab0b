#pragma once
// A scripted control facade for the instruction tests: every facade call the instructions make
// is written to one journal, in order, and answered from the script. It also stands in for the
// control core's instance and move callbacks. Process-wide; reset() between tests.

#include <optional>
#include <string>
#include <vector>

#include "control/laser_weld_move_record.h"

namespace fake_facade {

struct Script {
    bool stepping = false;                             // Iface_weldState_IsStepRunning
    bool dataValid = true;                             // Iface_checkLaserDataID
    bool virtualWelding = false;                       // Iface_IsVirtualWelding
    bool funcEnabled = true;                           // Iface_IsFuncEnabled
    int laserOnStart = 0;                              // Iface_laserOn_Start
    int inPlaceStart = 0;                              // Iface_laserOn_StartWithInPlaceWait
    int laserOffStart = 0;                             // Iface_laserOff_Start
    bool weldCut = false;                              // Iface_laserOff_CutWithoutSet
    bool paramMatchOn = false;                         // Iface_lsParamMatch_IsOn
    bool powerMatchHas = true;                         // Iface_powerMatch_HasDataID
    std::string laserDataID;                           // Iface_getLaserDataID
    std::optional<laserweld::LASER_CMD_DATA> nextCmd;  // cmdcheck_getNextCmd
    double weldSpeed = 20.0;                           // Iface_getWeldSpeed
    bool taskRunning = false;                          // Iface_step_IsLaserOn
    bool nextIsLaserOff = false;                       // cmdCache_CheckNextCmd
    bool readyForLaserOff = true;                      // Iface_weldRamp_IsReadyForLaserOff
    int endWireType = -1;                              // getEndWireType
    double wireCloseMs = 0.0;                          // Iface_wireEnd_GetAdvanceCloseTime
    int laserOffMode = 1;                              // Iface_getLaserOffMode
    double delayEndMs = 0.0;                           // Iface_getDelayTimeEnd
    int rampDownMs = 0;                                // Iface_weldRamp_GetRampDownTime
};

// Replaces the script and empties the journal and the handed-over records.
void reset(const Script& script = Script());
Script& script();

// Calls in order, e.g. "SetLaserWeldID(LsData1)" or "Iface_IsFuncEnabled".
std::vector<std::string> journal();
bool called(const std::string& name);

// Records handed to the control core by the move callbacks.
std::vector<laserweld::QuickMoveData> movesStarted();
std::vector<laserweld::MoveCmdData> movesFinished();

}  // namespace fake_facade
