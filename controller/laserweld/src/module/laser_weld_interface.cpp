// The control facade and the helpers that live beside it: the forwarders into the one
// LaserWeldControl, the command-cache forwarders into the motion module, the command key and
// string helpers, the characteristic curves, the curve checks, the trigger-id registry and the
// program scanners.

#include "module/laser_weld_interface.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "control/laser_weld_control.h"
#include "control/laser_weld_log.h"
#include "hardware/hardware_log.h"
#include "kemra/data_object.h"
#include "module/laser_weld_motion_records.h"
#include "module/lumvex_data_def.h"
#include "module/weld_data_ranges.h"
#include "tarnel_api/user_log.h"

namespace {

// The pointer is dereferenced unconditionally, so GetInstance must have an instance to hand out
// before any forwarder below is called.
LaserWeldControl& control() {
    return *LaserWeldControl::GetInstance();
}

constexpr int USER_LOG_CONFIGURATION_FAILED = 1003001;

// A set read from an older file may hold a value that the services refuse (they store none):
// no weld is started or switched onto it. Reported with the set and the field.
bool recipeInRange(const std::string& id) {
    // Absence is not a range failure: with no configuration object, or no set under this id, the
    // result is true. Callers therefore have to establish first that the set exists, as the two id
    // checks below do.
    auto params = kemra::dataObject<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG);
    if (!params)
        return true;
    // The set is copied out inside the callback, so the range check, the log and the user-log
    // report all run after modify has returned.
    std::optional<laserweld::LsParam> recipe;
    params->modify([&](const laserweld::LaserWeldParameters& value) {
        const auto set = value.ls_data.find(id);
        if (set != value.ls_data.end())
            recipe = set->second.params;
    });
    if (!recipe)
        return true;
    // An empty text means that the whole set is within its ranges; otherwise the same text goes
    // into both the log and the operator's message.
    const std::string outside = laserweld::ranges::processSetOutOfRange(id, *recipe);
    if (outside.empty())
        return true;
    LW_LOG(ERROR) << " laser_dataID " << id << " out of range: " << outside;
    tarnel_api::user_log::ReportUserLogAPI(
        USER_LOG_CONFIGURATION_FAILED, "1003001.Set",
        std::string(laserweld::WELD_PARAM_CONFIG) + " " + outside);
    return false;
}

}  // namespace

// ---- forwarders into the core ----

bool Iface_step_IsLaserOn() {
    return control().step_IsLaserOn();
}

bool Iface_program_IsActive() {
    return control().program_IsActive();
}

bool Iface_weld_IsActive() {
    return control().weld_IsActive();
}

// The requests of instructions, SDK commands and triggers also refuse a set out of range; the
// core's own steps only look for the set.
bool Iface_checkLaserDataID() {
    // The order matters: recipeInRange passes an unknown id, so the core has to refuse a missing
    // set first.
    return control().checkLaserDataID() && recipeInRange(control().getLaserDataID());
}

bool Iface_checkLaserDataID2(const std::string& laserDataID) {
    return control().checkLaserDataID(laserDataID) && recipeInRange(laserDataID);
}

std::string Iface_getLaserDataID() {
    return control().getLaserDataID();
}

// The constant 0 says nothing about whether the set exists or is in range; Iface_checkLaserDataID2
// answers that for an id before it is selected here.
int SetLaserWeldID(const std::string& laserDataID) {
    LW_LOG(WARN) << laserDataID;
    control().setLaserDataID(laserDataID);
    return 0;
}

bool Iface_IsFuncEnabled() {
    return control().isWeldEnable();
}

bool Iface_IsVirtualWelding() {
    return control().isVirtualWelding();
}

bool Iface_IsLaserTracking() {
    // Kept by the seam-tracking plugin; never created or written here.
    auto status = kemra::dataObject<bool>("laser_track.laser_tracking_status");
    // As long as no status object exists, this reads as not tracking.
    return status && status->get();
}

bool Iface_ChangeWhileCellIdle(const std::function<void()>& change) {
    return control().cell_ChangeWhileIdle(change);
}

void Iface_regHooks_PP2Main() {
    control().regHooks_PP2Main();
}

void Iface_regHooks_PP2Line() {
    control().regHooks_PP2Line();
}

void Iface_regHooks_PP2Func() {
    control().regHooks_PP2Func();
}

void Iface_regHooks_ReStart() {
    control().regHooks_ReStart();
}

void Iface_regHooks_Pause() {
    control().regHooks_Pause();
}

void Iface_regHooks_StopRun() {
    control().regHooks_StopRun();
}

// ---- command-cache forwarders into the motion module ----

bool cmdCache_IsPrevCmd(const std::string& file, int line, const std::string& name) {
    // The last argument is the only difference between this lookup and the Flag1 variant below.
    return IsPrevCmd_Entry(file, line, name, false);
}

bool cmdCache_IsPrevCmdFlag1(const std::string& file, int line, const std::string& name) {
    return IsPrevCmd_Entry(file, line, name, true);
}

bool cmdCache_CheckNextCmd(const std::string& file, int line, const std::string& name) {
    return CheckNextCmd_Entry(file, line, name);
}

bool cmdCache_GetNextCmd(const std::string& file, int line, const std::string& name,
                         laserweld::LASER_CMD_DATA& next) {
    return cmdcheck_getNextCmd(file, line, name, next);
}

std::string cmdCache_GetLaserOnAfter(const std::string& trigger_key) {
    return GetLaserOnAfter_Entry(trigger_key);
}

// The output is assigned only when the position is found; on false the caller's string keeps its
// old content.
bool cmdCache_GetCmdNameAt(const std::string& file, int line, std::string& name) {
    laserweld::LASER_CMD_DATA record;
    if (!LookupCmd_Entry(file, line, record)) {
        return false;
    }
    name = record.command;
    return true;
}

bool cmdCache_GetCmdHashAt(const std::string& file, int line, std::string& hash) {
    laserweld::LASER_CMD_DATA record;
    if (!LookupCmd_Entry(file, line, record)) {
        return false;
    }
    hash = record.cmd_hash;
    return true;
}

// ---- string helpers ----

std::string MakeCmdKey(const std::string& file, int line, const std::string& name) {
    // Upper case on both text parts makes keys independent of how the program spells them:
    // "main.mod", 12 and "LaserOn" give "MAIN.MOD_12_LASERON". The name goes last and must hold no
    // "_", because nameOfKey recovers it by cutting at the last one; the file may contain
    // underscores.
    return ToUpperCopy(file) + "_" + std::to_string(line) + "_" + ToUpperCopy(name);
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    // Upper-casing works byte by byte and keeps the length, so differing sizes settle the answer
    // without making the two copies.
    return a.size() == b.size() && ToUpperCopy(a) == ToUpperCopy(b);
}

std::string ToUpperCopy(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // bytes of non-ASCII text can have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

namespace {

// The command name of a key or hash: the text after its last "_", or the whole text.
std::string nameOfKey(const std::string& key) {
    // Searching from the end keeps underscores in the file part harmless: "A_B.MOD_12_LASERON"
    // yields "LASERON".
    const size_t cut = key.rfind('_');
    return cut == std::string::npos ? key : key.substr(cut + 1);
}

}  // namespace

// The part cut from the key never contains "_", so a name with an underscore in it matches no key.
bool CmdKeyNameEquals(const std::string& key, const std::string& name) {
    return EqualsIgnoreCase(nameOfKey(key), name);
}

// ---- forwarders of the welding flows ----

int Iface_laserOn_Start() {
    return control().laserOn_Start();
}

int Iface_laserOn_StartWithInPlaceWait(unsigned in_place_wait_ms) {
    return control().laserOn_StartWithInPlaceWait(in_place_wait_ms);
}

void Iface_laserOn_RestartInPlaceAfterPause(int wait_ms) {
    control().laserOn_RestartInPlaceAfterPause(wait_ms);
}

int Iface_laserOff_Start() {
    return control().laserOff_Start();
}

bool Iface_laserOff_CutWithoutSet() {
    return control().laserOff_CutWithoutSet();
}

bool Iface_laserOff_CutByClient() {
    return control().laserOff_CutByClient();
}

void Iface_laserOff_AdvanceClose(const int& time_ms, const int& trigger_ms) {
    control().laserOff_AdvanceClose(time_ms, trigger_ms);
}

void Iface_weldState_Enter() {
    control().weldState_Enter();
}

void Iface_weldState_Exit() {
    control().weldState_Exit();
}

bool Iface_weldState_IsWelding() {
    return control().weldState_IsWelding();
}

bool Iface_weldState_IsStepRunning() {
    return control().weldState_IsStepRunning();
}

int Iface_laserTask_SetName(const std::string& task_name) {
    control().laserTask_SetName(task_name);
    return 0;
}

// Like SetLaserWeldID, this gives a constant 0, which does not tell whether either id is known.
int ReSetLaserWeldID(const std::string& from_id, const std::string& to_id) {
    LW_LOG(WARN) << from_id << ">>>" << to_id;
    control().laserTask_ReSetDataID(from_id, to_id);
    return 0;
}

int setPowerDataID(const std::string& table) {
    LW_LOG(WARN) << table;
    control().powerMatch_SetDataID(table);
    return 0;
}

std::string Iface_powerMatch_GetDataID() {
    return control().powerMatch_GetDataID();
}

bool Iface_powerMatch_HasDataID() {
    return control().powerMatch_HasDataID();
}

void Iface_lsPara_SetRampByTime(const std::string& from_id, const std::string& to_id, int ramp_ms) {
    control().lsPara_SetRampByTime(from_id, to_id, ramp_ms);
}

void Iface_lsPara_SetRampByPos(const std::string& from_id, const std::string& to_id,
                               const laserweld::LASER_CMD_DATA& next_cmd) {
    control().lsPara_SetRampByPos(from_id, to_id, next_cmd);
}

bool Iface_paramRamp_HasPreparedByPos(const std::string& cmd_hash) {
    return control().paramRamp_HasPreparedByPos(cmd_hash);
}

void Iface_paramRamp_StartByPos(const std::string& cmd_hash) {
    control().paramRamp_StartByPos(cmd_hash);
}

void Iface_paramRamp_FinishByPos(const std::string& cmd_hash) {
    control().paramRamp_FinishByPos(cmd_hash);
}

void Iface_weldRamp_StartRampUp() {
    control().weldRamp_StartRampUp();
}

void Iface_weldRamp_RampDownByTime(const int& delay_ms) {
    control().weldRamp_RampDownByTime(delay_ms);
}

bool Iface_weldRamp_IsRampDownByTime() {
    return control().weldRamp_IsRampDownByTime();
}

int Iface_weldRamp_GetRampDownTime() {
    return control().weldRamp_GetRampDownTime();
}

bool Iface_weldRamp_IsReadyForLaserOff() {
    return control().weldRamp_IsReadyForLaserOff();
}

void Iface_laserOffPrep_Before(int& delay_down_time, int& delay_wire_time, int& delay_laser_time,
                               int& trigger_time) {
    control().laserOffPrep_Before(delay_down_time, delay_wire_time, delay_laser_time, trigger_time);
}

int Iface_getLaserOffMode() {
    return control().getLaserOffMode();
}

double Iface_getDelayTimeEnd() {
    return control().getDelayTimeEnd();
}

double Iface_wireEnd_GetAdvanceCloseTime() {
    return control().wireEnd_GetAdvanceCloseTime();
}

int getEndWireType() {
    HW_LOG(ERROR) << " trigger getEndWireType";
    return control().wireEnd_GetType();
}

void Iface_wireEnd_AdvanceClose(const int& time_ms, const int& trigger_time) {
    control().wireEnd_AdvanceClose(time_ms, trigger_time);
}

// The result is a constant 1, where the data-id setters above return a constant 0; neither carries
// an outcome from the core.
int Iface_lsParamMatch_On() {
    control().lsParamMatch_On();
    return 1;
}

int Iface_lsParamMatch_Off() {
    control().lsParamMatch_Off();
    return 1;
}

bool Iface_lsParamMatch_IsOn() {
    return control().lsParamMatch_IsOn();
}

double Iface_getWeldSpeed(std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame) {
    return control().getWeldSpeed(frame);
}

int Iface_wireFeed_Forward(const int& speed, const int& time_ms) {
    return control().wireFeed_Forward(speed, time_ms);
}

int Iface_wireFeed_Backward(const int& speed, const int& time_ms) {
    return control().wireFeed_Backward(speed, time_ms);
}

int Iface_phybtn_StartGas() {
    return control().phybtn_StartGas();
}

int Iface_phybtn_RetractWire(const bool& on) {
    return control().phybtn_RetractWire(on);
}

int Iface_phybtn_FeedWire(const bool& on) {
    return control().phybtn_FeedWire(on);
}

void Iface_phybtn_RedLight() {
    control().phybtn_RedLight();
}

void Iface_phybtn_StartMonitor(const bool& enable) {
    control().phybtn_StartMonitor(enable);
}

int Iface_updateMainEnable(const bool& enable) {
    return control().updateMainEnable(enable);
}

// ---- characteristic curves ----

namespace {

using Curve = std::map<double, int>;
using CurveMember = Curve laserweld::LaserWeldCurve::*;

// The fitted line of one stored curve; false when it cannot be fitted or is flat.
bool fitStoredCurve(CurveMember member, double* slope, double* intercept) {
    // The member pointer selects which of the stored curves is fitted, so the conversions in both
    // directions share this one path. The line is fitted anew on each call and nothing is cached,
    // so a changed curve takes effect with the next conversion.
    auto object = kemra::dataObject<laserweld::LaserWeldCurve>(laserweld::WELD_CURVE_CONFIG);
    if (!object) {
        return false;
    }
    // The callback returns a copy of the curve, so the fit works on a fixed set of nodes after
    // modify has finished.
    const Curve curve = object->modify(
        [member](const laserweld::LaserWeldCurve& curves) { return curves.*member; });
    *slope = 0.0;
    *intercept = 0.0;
    // A slope of zero is refused because processToCommand divides by it. The inverse direction
    // shares the test, so a flat curve converts neither way.
    return linearRegression(curve, slope, intercept) && *slope != 0.0;
}

// Solves the fitted line for the command. With the nodes 0 -> 0 and 10 -> 1000 the slope is 100
// and the intercept 0, so a value of 250 gives the command 2.5. The result is not limited to the
// commands of the curve; ClampToCurveRange does that separately. On false the output is left
// unchanged.
bool processToCommand(CurveMember member, double value, double* command) {
    double slope = 0.0;
    double intercept = 0.0;
    if (!fitStoredCurve(member, &slope, &intercept)) {
        return false;
    }
    const double result = (value - intercept) / slope;
    // A very small slope can push the quotient to infinity, and a duty that is not a number would
    // pass straight through the arithmetic; neither may reach the output.
    if (!std::isfinite(result)) {
        return false;
    }
    *command = result;
    return true;
}

// Truncated toward zero; a value beyond the int range saturates.
bool commandToProcess(CurveMember member, double command, int* value) {
    double slope = 0.0;
    double intercept = 0.0;
    if (!fitStoredCurve(member, &slope, &intercept)) {
        return false;
    }
    const double result = slope * command + intercept;
    // This has to come before the range tests: a NaN compares false with both limits and would end
    // up in the cast to int.
    if (!std::isfinite(result)) {
        return false;
    }
    // Converting a double outside the int range is undefined behaviour, so both ends are caught
    // before the cast.
    if (result >= static_cast<double>(INT_MAX)) {
        *value = INT_MAX;
    } else if (result <= static_cast<double>(INT_MIN)) {
        *value = INT_MIN;
    } else {
        *value = static_cast<int>(result);
    }
    return true;
}

}  // namespace

// Least-squares line through the nodes, with the map's key as x and its value as y. It need not
// pass through any node: 0 -> 0, 5 -> 480 and 10 -> 1000 give slope 100 and intercept about -6.67.
// On false the outputs are untouched, except for nodes too close together, where they become 1 and
// 0; callers must go by the return value.
bool linearRegression(const std::map<double, int>& curve, double* slope, double* intercept) {
    if (curve.empty()) {
        LW_LOG(INFO) << "failed map is empty";
        return false;
    }
    if (curve.size() < 2) {
        LW_LOG(INFO) << "failed map is <2";
        return false;
    }
    const double n = static_cast<double>(curve.size());
    double sx = 0.0;
    double sy = 0.0;
    double sxy = 0.0;
    double sxx = 0.0;
    for (const auto& [x, yInt] : curve) {
        const double y = yInt;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const double d = n * sxx - sx * sx;
    // For two nodes d is the square of their distance, so commands less than about 1e-6 apart are
    // refused. The absolute value is needed because rounding can leave d slightly below zero. A d
    // that is NaN gets past this test and is stopped by the finite check below.
    if (std::fabs(d) < 1e-12) {
        *slope = 1.0;
        *intercept = 0.0;
        return false;
    }
    // In the three-node example n is 3 and the sums are 15, 1480, 12400 and 125, so d is 150. The
    // slope is (37200 - 22200) / 150 = 100 and the intercept (1480 - 1500) / 3.
    const double fittedSlope = (n * sxy - sx * sy) / d;
    const double fittedIntercept = (sy - fittedSlope * sx) / n;
    // Command values so large that the sums overflow give no line.
    if (!std::isfinite(fittedSlope) || !std::isfinite(fittedIntercept)) {
        LW_LOG(INFO) << "failed line is not finite";
        return false;
    }
    *slope = fittedSlope;
    *intercept = fittedIntercept;
    return true;
}

// The four conversions to a command differ only in the curve they pick. False means that the curve
// is missing, cannot be fitted or gives no finite result.
bool WeldCurve_PowerToCmd(const int& power, double* command) {
    return processToCommand(&laserweld::LaserWeldCurve::power_nodes_data, power, command);
}

bool WeldCurve_FeedToCmd(const int& speed, double* command) {
    return processToCommand(&laserweld::LaserWeldCurve::feed_nodes_data, speed, command);
}

bool WeldCurve_DutyToCmd(const double& duty, double* command) {
    return processToCommand(&laserweld::LaserWeldCurve::dutycycle_nodes_data, duty, command);
}

bool WeldCurve_FreqToCmd(const int& frequency, double* command) {
    return processToCommand(&laserweld::LaserWeldCurve::frequency_nodes_data, frequency, command);
}

// The way back uses the same fitted line as WeldCurve_PowerToCmd, not the stored nodes, so even
// the command of a node can read back as a value other than the one stored with it.
bool WeldCurve_CmdToPower(const double& command, int* power) {
    return commandToProcess(&laserweld::LaserWeldCurve::power_nodes_data, command, power);
}

bool WeldCurve_CmdToFeed(const double& command, int* speed) {
    return commandToProcess(&laserweld::LaserWeldCurve::feed_nodes_data, command, speed);
}

// The duty comes back as an int although WeldCurve_DutyToCmd accepts fractions: 37.5 converted
// there and back returns 37.
bool WeldCurve_CmdToDuty(const double& command, int* duty) {
    return commandToProcess(&laserweld::LaserWeldCurve::dutycycle_nodes_data, command, duty);
}

bool WeldCurve_CmdToFreq(const double& command, int* frequency) {
    return commandToProcess(&laserweld::LaserWeldCurve::frequency_nodes_data, command, frequency);
}

double ClampToCurveRange(const std::map<double, int>& curve, double command) {
    if (curve.empty()) {
        return command;
    }
    // The map is sorted by command, so its first and last keys are the smallest and largest; that
    // also meets std::clamp's condition that the lower bound is not above the upper one.
    return std::clamp(command, curve.begin()->first, curve.rbegin()->first);
}

// Piecewise linear between neighbouring keys and held at the end values outside them, with no
// extrapolation. For 10 -> 100 and 20 -> 300, x = 15.5 gives 100 + 5.5 * 200 / 10 = 210, and x =
// 50 gives 300.
double InterpolateCurve(const std::map<int, int>& table, double x) {
    // NaN has to leave here, since it would fail both end tests and reach the conversion to int.
    if (table.empty() || std::isnan(x)) {
        return 0.0;
    }
    // The two end tests also protect the search below: beyond them x lies strictly between the
    // first and last key, so it fits an int, a key above it exists and that key has a predecessor.
    if (x <= table.begin()->first) {
        return table.begin()->second;
    }
    if (x >= table.rbegin()->first) {
        return table.rbegin()->second;
    }
    // The first key above x; rounding down (not toward zero) keeps this right below zero too.
    const auto next = table.upper_bound(static_cast<int>(std::floor(x)));
    // With keys -3, -2 and 0 and x = -2.5, floor gives -3 and the pair is -3 and -2. Truncation
    // would give -2 and select the wrong pair, -2 and 0.
    const auto prev = std::prev(next);
    return prev->second + (x - prev->first) * static_cast<double>(next->second - prev->second) /
                              static_cast<double>(next->first - prev->first);
}

namespace {

// The column pointer picks which value of the rows is matched against the speed. The output is
// zeroed before any test, so a refused match leaves 0 and not the caller's earlier value.
bool matchAtSpeed(const laserweld::PowerData& table, bool enabled,
                  int laserweld::PowerDataRow::*column, double* out, double speed) {
    *out = 0.0;
    if (!enabled || table.power_data.empty() || !std::isfinite(speed)) {
        return false;
    }
    // The rows are keyed anew by their speed, which sorts them for the interpolation. When rows
    // share a speed, the last one visited wins.
    std::map<int, int> bySpeed;
    for (const auto& row : table.power_data) {
        bySpeed[row.second.speed] = row.second.*column;
    }
    // This counts distinct speeds, not rows: two rows that are both at speed 20 leave one entry
    // and give no match.
    if (bySpeed.size() < 2) {
        return false;
    }
    *out = InterpolateCurve(bySpeed, speed);
    return true;
}

}  // namespace

bool ParamMatch_PowerAtSpeed(const laserweld::PowerData& table, double* power, double speed) {
    return matchAtSpeed(table, table.power_enable, &laserweld::PowerDataRow::power, power, speed);
}

bool ParamMatch_FrequencyAtSpeed(const laserweld::PowerData& table, double* frequency,
                                 double speed) {
    return matchAtSpeed(table, table.frequency_enable, &laserweld::PowerDataRow::frequency,
                        frequency, speed);
}

bool ParamMatch_DutyCycleAtSpeed(const laserweld::PowerData& table, double* duty, double speed) {
    return matchAtSpeed(table, table.dutycycle_enable, &laserweld::PowerDataRow::dutycycle, duty,
                        speed);
}

// ---- curve payloads and the main-switch curve check ----

namespace {

// Ties the payload key that holds a curve's node count to the key that holds its nodes.
struct CurveKeys {
    const char* count;
    const char* data;
};

// In the order a payload is searched.
const CurveKeys kCurveKeys[] = {
    {"laser_power_node", "power_nodes_data"},
    {"laser_feed_node", "feed_nodes_data"},
    {"laser_frequency_node", "frequency_nodes_data"},
    {"laser_dutycycle_node", "dutycycle_nodes_data"},
};

void readCurvePairs(const kemra::JsonRef& data, int count, std::map<double, int>* curve) {
    // The smaller number governs: pairs past the announced count are ignored, and an announced
    // count past the array does not read beyond it.
    const int present = std::min(count, data.arraySize());
    for (int i = 0; i < present; ++i) {
        // A pair is command first, value second. A repeated command overwrites the earlier pair,
        // so the map can end up smaller than the count.
        const kemra::JsonRef pair = data.at(i);
        (*curve)[pair.at(0).toDouble(0.0)] = pair.at(1).toInt(0);
    }
    // Counted pairs beyond the array all read as 0.0 -> 0, the last of them winning.
    if (count > present) {
        (*curve)[0.0] = 0;
    }
}

}  // namespace

// Nodes are added to whatever the map already holds, so the caller should pass an empty one. A
// count below 1 still succeeds and leaves the map as it was. After an unreadable value the result
// is false, but the count and some nodes may already have been written.
bool ParseWeldCurveJson(const kemra::JsonRef& payload, int* node_count,
                        std::map<double, int>* curve) {
    // The first known count key decides the kind; if a payload carries several, the later ones in
    // the table are not read.
    const auto kind = std::find_if(std::begin(kCurveKeys), std::end(kCurveKeys),
                                   [&](const CurveKeys& keys) { return payload.has(keys.count); });
    if (kind == std::end(kCurveKeys)) {
        return false;
    }
    // A value of the wrong JSON type is a bad payload, not a crash.
    try {
        *node_count = payload.at(kind->count).toInt(0);
        if (*node_count >= 1) {
            readCurvePairs(payload.at(kind->data), *node_count, curve);
        }
    } catch (const std::exception& e) {
        LW_LOG(WARN) << "curve payload unreadable: " << e.what();
        return false;
    }
    return true;
}

namespace {

// Member pointers bind a channel's enable switch to its stored count and nodes, so a single loop
// can check the channels and a new one needs only a table row.
struct CurveChannel {
    bool laserweld::LaserWeldIOConfig::*enabled;
    int laserweld::LaserWeldCurve::*count;
    CurveMember curve;
};

// In the order they are checked.
const CurveChannel kCurveChannels[] = {
    {&laserweld::LaserWeldIOConfig::power_enabled, &laserweld::LaserWeldCurve::laser_power_node,
     &laserweld::LaserWeldCurve::power_nodes_data},
    {&laserweld::LaserWeldIOConfig::frequency_enabled,
     &laserweld::LaserWeldCurve::laser_frequency_node,
     &laserweld::LaserWeldCurve::frequency_nodes_data},
    {&laserweld::LaserWeldIOConfig::duty_cycle_enabled,
     &laserweld::LaserWeldCurve::laser_dutycycle_node,
     &laserweld::LaserWeldCurve::dutycycle_nodes_data},
    {&laserweld::LaserWeldIOConfig::wire_speed_enabled, &laserweld::LaserWeldCurve::laser_feed_node,
     &laserweld::LaserWeldCurve::feed_nodes_data},
};

// Without an IO configuration each channel counts as disabled, and CheckWeldCurveSave then passes
// whatever the curves hold.
bool channelEnabled(bool laserweld::LaserWeldIOConfig::*enabled) {
    auto io = kemra::dataObject<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG);
    return io &&
           io->modify([enabled](const laserweld::LaserWeldIOConfig& c) { return c.*enabled; });
}

// Two is also the least that linearRegression accepts, so a smaller curve could not be converted.
bool usableSize(int size) {
    return size >= 2 && size <= 10;
}

}  // namespace

bool CheckWeldCurveSave() {
    auto object = kemra::dataObject<laserweld::LaserWeldCurve>(laserweld::WELD_CURVE_CONFIG);
    // If no curve object exists, a default-constructed one is judged in its place, so the enabled
    // channels are still checked.
    const laserweld::LaserWeldCurve curves = object ? object->get() : laserweld::LaserWeldCurve();
    for (const CurveChannel& channel : kCurveChannels) {
        if (!channelEnabled(channel.enabled)) {
            continue;
        }
        if (!usableSize(curves.*channel.count)) {
            if (channel.count == &laserweld::LaserWeldCurve::laser_power_node) {
                LW_LOG(INFO) << "failed laser_power_node is error";
            }
            return false;
        }
        // The node map is tested apart from the announced count because repeated commands collapse
        // into one entry: a count of 3 can leave a single usable node.
        if (!usableSize(static_cast<int>((curves.*channel.curve).size()))) {
            LW_LOG(INFO) << "failed map is error";
            return false;
        }
    }
    return true;
}

// ---- trigger-id registry ----

namespace {

// Registry ids lie below this base: sequence number 1 becomes -1000000001. Anything above the base
// is recognised as foreign without a search.
constexpr int kTriggerIdBase = -1000000000;

std::mutex g_triggerMutex;
// Maps a sequence number to the file and line it was registered for. An entry lives until its
// first lookup, an erase or a clear.
std::unordered_map<int, std::pair<std::string, int>> g_triggerIds;  // under g_triggerMutex
// Numbers are drawn without the mutex, hence the atomic. It starts at 1, so the base itself, which
// decodes to key 0, belongs to no entry.
std::atomic<int> g_triggerSequence{1};

// The registry key of an id; false for values that are no registry ids.
bool triggerKey(int trigger_id, int* key) {
    // The subtraction below cannot overflow: even the smallest 32-bit int gives the key
    // 1147483648, which still fits.
    if (trigger_id > kTriggerIdBase) {
        return false;
    }
    *key = kTriggerIdBase - trigger_id;
    return true;
}

// Quoted recipe names lose their quotes.
std::string unquoted(std::string text) {
    // The length test keeps a lone quote from counting as both the opening and the closing one;
    // such a text is returned as it is.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

}  // namespace

// Only the position is stored, not the recipe, which LookupTriggerId works out later. A position
// the command cache does not know is refused and leaves the output id unchanged. The index found
// is not used; the search serves only as a test.
bool RegisterTriggerId(const std::string& file, int line, int* trigger_id) {
    int index = 0;
    if (!FindCmdLine_Entry(file, line, &index)) {
        return false;
    }
    const int n = g_triggerSequence.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(g_triggerMutex);
        // The entry is in place before the id is handed out, so whoever receives the id can look
        // it up at once.
        g_triggerIds[n] = {file, line};
    }
    *trigger_id = kTriggerIdBase - n;
    return true;
}

// An id can be looked up once. The entry is removed as soon as it is found, so a second call
// returns false, and so does a retry after the search for the command has failed.
bool LookupTriggerId(int trigger_id, std::string& laserDataID, laserweld::LASER_CMD_DATA& record) {
    int key = 0;
    if (!triggerKey(trigger_id, &key)) {
        return false;
    }
    // The position is moved out under the lock and used after it is released, so the command
    // search runs without holding g_triggerMutex.
    std::pair<std::string, int> position;
    {
        std::lock_guard<std::mutex> lock(g_triggerMutex);
        const auto it = g_triggerIds.find(key);
        if (it == g_triggerIds.end()) {
            return false;
        }
        position = std::move(it->second);
        g_triggerIds.erase(it);
    }
    if (!FindPrevLaserDataCmd_Entry(position.first, position.second, {"LaserOn", "LsParaSet"},
                                    record)) {
        return false;
    }
    // A command without arguments still returns true with an empty id, so the caller has to test
    // the id as well as the result. A first argument written as "A1" with its quotes gives A1.
    laserDataID = record.args.empty() ? std::string() : unquoted(record.args.front());
    return true;
}

// Drops an id that will not be looked up. Foreign, already used and unknown ids are ignored, so
// calling this after a lookup does no harm.
void EraseTriggerId(int trigger_id) {
    int key = 0;
    if (!triggerKey(trigger_id, &key)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_triggerMutex);
    g_triggerIds.erase(key);
}

// The sequence is not reset, so an id handed out before the clear stays unknown and does not come
// to mean a later registration.
void ClearTriggerIdMap() {
    std::lock_guard<std::mutex> lock(g_triggerMutex);
    g_triggerIds.clear();
}

// ---- program scanners ----

namespace {

// Copies the records the motion module passes to the callback. The scanners work on this copy, so
// their iterators stay valid however the cache changes meanwhile.
std::vector<laserweld::LASER_CMD_DATA> cachedRecords() {
    std::vector<laserweld::LASER_CMD_DATA> records;
    GetLaserWeldMotionModule(
        [&records](const laserweld::LASER_CMD_DATA& record) { records.push_back(record); });
    return records;
}

// The name is taken from the hash and not from the record's command field, as in the scanners
// below.
bool isNamed(const laserweld::LASER_CMD_DATA& record, const char* name) {
    return EqualsIgnoreCase(nameOfKey(record.cmd_hash), name);
}

}  // namespace

namespace laserweld {

// True only strictly between a LaserOn and the next LaserOff. For LsMoveL, LaserOn, LsMoveL,
// LaserOff only the third record qualifies; the two laser commands themselves do not. The hash is
// compared exactly, letter case included, and an unknown one gives false.
bool cmdcheck_isLasering(const std::string& cmd_hash) {
    const std::vector<LASER_CMD_DATA> records = cachedRecords();
    const auto current =
        std::find_if(records.begin(), records.end(),
                     [&](const LASER_CMD_DATA& record) { return record.cmd_hash == cmd_hash; });
    if (current == records.end()) {
        return false;
    }
    // Only a LaserOn with a later LaserOff brackets anything; an open LaserOn does not.
    for (auto on = records.begin(); on != records.end();) {
        if (!isNamed(*on, "LASERON")) {
            ++on;
            continue;
        }
        const auto off = std::find_if(std::next(on), records.end(), [](const LASER_CMD_DATA& r) {
            return isNamed(r, "LASEROFF");
        });
        // With no LaserOff left after this LaserOn, no later LaserOn can have one either, so the
        // scan can stop.
        if (off == records.end()) {
            return false;
        }
        if (on < current && current < off) {
            return true;
        }
        // Resuming behind the LaserOff means that a second LaserOn inside a bracket opens no
        // bracket of its own.
        on = std::next(off);
    }
    return false;
}

// Collects, in cache order and in lower case, the name of the record just before each match;
// repeats are kept. Neighbours are taken as they stand in the cache, without comparing their
// files.
std::vector<std::string> cmdcheck_getPrevCommands(const std::string& name) {
    const std::vector<LASER_CMD_DATA> records = cachedRecords();
    std::vector<std::string> previous;
    // Starts at 1 because the first record has no predecessor; if it matches, it adds nothing, so
    // the result can be shorter than the number of matches.
    for (size_t i = 1; i < records.size(); ++i) {
        if (EqualsIgnoreCase(nameOfKey(records[i].cmd_hash), name)) {
            std::string before = nameOfKey(records[i - 1].cmd_hash);
            std::transform(before.begin(), before.end(), before.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            previous.push_back(std::move(before));
        }
    }
    return previous;
}

}  // namespace laserweld
