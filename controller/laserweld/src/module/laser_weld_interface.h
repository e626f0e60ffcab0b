#pragma once
// The control facade: free functions through which the instructions, the motion module, the
// data services, the SDK and the launch object reach the one LaserWeldControl. Each looks the
// instance up (the only lock) and calls one method on the caller's thread. Beside it live the
// characteristic-curve conversions, the curve checks, the trigger-id registry and small
// string helpers shared by several subsystems.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/laser_weld_records.h"
#include "kemra/json.h"
#include "module/lumvex_data_def.h"

namespace tarnel_api::tl_cmd {
class TLCallFrameAPI;
}

// ---- forwarders into the core ----
bool Iface_step_IsLaserOn();
// The robot program is under way: running, being stepped, or paused mid-run.
bool Iface_program_IsActive();
// A weld chain, spot or path, is on or on its way on or off, or a path weld is paused.
bool Iface_weld_IsActive();
bool Iface_checkLaserDataID();
bool Iface_checkLaserDataID2(const std::string& laserDataID);
std::string Iface_getLaserDataID();
int SetLaserWeldID(const std::string& laserDataID);  // always 0
bool Iface_IsFuncEnabled();
bool Iface_IsVirtualWelding();
// The boolean data object "laser_track.laser_tracking_status"; false when absent or not a bool.
bool Iface_IsLaserTracking();
// Runs `change` unless the cell is active (a weld, a manual gas or wire action, the red light),
// with no start between the test and the end of `change`; false when the cell was active.
bool Iface_ChangeWhileCellIdle(const std::function<void()>& change);
void Iface_regHooks_PP2Main();
void Iface_regHooks_PP2Line();
void Iface_regHooks_PP2Func();
void Iface_regHooks_ReStart();
void Iface_regHooks_Pause();
void Iface_regHooks_StopRun();

// ---- command-cache forwarders into the motion module ----
bool cmdCache_IsPrevCmd(const std::string& file, int line, const std::string& name);
bool cmdCache_IsPrevCmdFlag1(const std::string& file, int line, const std::string& name);
bool cmdCache_CheckNextCmd(const std::string& file, int line, const std::string& name);
bool cmdCache_GetNextCmd(const std::string& file, int line, const std::string& name,
                         laserweld::LASER_CMD_DATA& next);
std::string cmdCache_GetLaserOnAfter(const std::string& trigger_key);
bool cmdCache_GetCmdNameAt(const std::string& file, int line, std::string& name);
bool cmdCache_GetCmdHashAt(const std::string& file, int line, std::string& hash);

// ---- string helpers ----
// UPPER(file) "_" line "_" UPPER(name), e.g. MAIN.MOD_12_LSMOVEL.
std::string MakeCmdKey(const std::string& file, int line, const std::string& name);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
std::string ToUpperCopy(std::string text);
bool CmdKeyNameEquals(const std::string& key, const std::string& name);

// ---- forwarders of the welding flows ----
int Iface_laserOn_Start();
int Iface_laserOn_StartWithInPlaceWait(unsigned in_place_wait_ms);
void Iface_laserOn_RestartInPlaceAfterPause(int wait_ms);
int Iface_laserOff_Start();
// An active weld without a known current set is cut at once; false when none was.
bool Iface_laserOff_CutWithoutSet();
// An SDK laser_off during the program cuts its weld as an error stop; false when none was.
bool Iface_laserOff_CutByClient();
void Iface_laserOff_AdvanceClose(const int& time_ms, const int& trigger_ms);
void Iface_weldState_Enter();
void Iface_weldState_Exit();
bool Iface_weldState_IsWelding();
bool Iface_weldState_IsStepRunning();
int Iface_laserTask_SetName(const std::string& task_name);                   // always 0
int ReSetLaserWeldID(const std::string& from_id, const std::string& to_id);  // always 0
int setPowerDataID(const std::string& table);                                // always 0
std::string Iface_powerMatch_GetDataID();
bool Iface_powerMatch_HasDataID();

void Iface_lsPara_SetRampByTime(const std::string& from_id, const std::string& to_id, int ramp_ms);
void Iface_lsPara_SetRampByPos(const std::string& from_id, const std::string& to_id,
                               const laserweld::LASER_CMD_DATA& next_cmd);
bool Iface_paramRamp_HasPreparedByPos(const std::string& cmd_hash);
void Iface_paramRamp_StartByPos(const std::string& cmd_hash);
void Iface_paramRamp_FinishByPos(const std::string& cmd_hash);
void Iface_weldRamp_StartRampUp();
void Iface_weldRamp_RampDownByTime(const int& delay_ms);
bool Iface_weldRamp_IsRampDownByTime();
int Iface_weldRamp_GetRampDownTime();
bool Iface_weldRamp_IsReadyForLaserOff();
void Iface_laserOffPrep_Before(int& delay_down_time, int& delay_wire_time, int& delay_laser_time,
                               int& trigger_time);
int Iface_getLaserOffMode();
double Iface_getDelayTimeEnd();
double Iface_wireEnd_GetAdvanceCloseTime();
int getEndWireType();
void Iface_wireEnd_AdvanceClose(const int& time_ms, const int& trigger_time);
int Iface_lsParamMatch_On();   // always 1
int Iface_lsParamMatch_Off();  // always 1
bool Iface_lsParamMatch_IsOn();
double Iface_getWeldSpeed(std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame);
int Iface_wireFeed_Forward(const int& speed, const int& time_ms);
int Iface_wireFeed_Backward(const int& speed, const int& time_ms);

int Iface_phybtn_StartGas();
int Iface_phybtn_RetractWire(const bool& on);
int Iface_phybtn_FeedWire(const bool& on);
void Iface_phybtn_RedLight();
void Iface_phybtn_StartMonitor(const bool& enable);
int Iface_updateMainEnable(const bool& enable);

// ---- characteristic curves and speed-matching lookup ----
// Least-squares line through the curve: process value = slope x command + intercept.
bool linearRegression(const std::map<double, int>& curve, double* slope, double* intercept);
bool WeldCurve_PowerToCmd(const int& power, double* command);
bool WeldCurve_FeedToCmd(const int& speed, double* command);
bool WeldCurve_DutyToCmd(const double& duty, double* command);
bool WeldCurve_FreqToCmd(const int& frequency, double* command);
bool WeldCurve_CmdToPower(const double& command, int* power);
bool WeldCurve_CmdToFeed(const double& command, int* speed);
bool WeldCurve_CmdToDuty(const double& command, int* duty);
bool WeldCurve_CmdToFreq(const double& command, int* frequency);
double ClampToCurveRange(const std::map<double, int>& curve, double command);
double InterpolateCurve(const std::map<int, int>& table, double x);
bool ParamMatch_PowerAtSpeed(const laserweld::PowerData& table, double* power, double speed);
bool ParamMatch_FrequencyAtSpeed(const laserweld::PowerData& table, double* frequency,
                                 double speed);
bool ParamMatch_DutyCycleAtSpeed(const laserweld::PowerData& table, double* duty, double speed);

// ---- curve payloads and the main-switch curve check ----
bool ParseWeldCurveJson(const kemra::JsonRef& payload, int* node_count,
                        std::map<double, int>* curve);
bool CheckWeldCurveSave();

// ---- trigger-id registry and program scanners ----
bool RegisterTriggerId(const std::string& file, int line, int* trigger_id);
bool LookupTriggerId(int trigger_id, std::string& laserDataID, laserweld::LASER_CMD_DATA& record);
void EraseTriggerId(int trigger_id);
void ClearTriggerIdMap();
namespace laserweld {
bool cmdcheck_isLasering(const std::string& cmd_hash);
std::vector<std::string> cmdcheck_getPrevCommands(const std::string& name);
}  // namespace laserweld

// ---- entries of the motion module "laser_weld_move" (defined with that module) ----
bool IsPrevCmd_Entry(const std::string& file, int line, const std::string& name,
                     bool skipParaMatch);
bool CheckNextCmd_Entry(const std::string& file, int line, const std::string& name);
bool cmdcheck_getNextCmd(const std::string& file, int line, const std::string& name,
                         laserweld::LASER_CMD_DATA& next);
bool LookupCmd_Entry(const std::string& file, int line, laserweld::LASER_CMD_DATA& record);
bool FindCmdLine_Entry(const std::string& file, int line, int* index);
std::string GetLaserOnAfter_Entry(const std::string& trigger_key);
bool FindPrevLaserDataCmd_Entry(const std::string& file, int line,
                                const std::vector<std::string>& names,
                                laserweld::LASER_CMD_DATA& found);
void ClearCommandCheckCache_Entry();
