/*
 * Replaces the control core for the instruction tests: a facade call is written to a journal as
 * text and answered at once, without any laser or wire action. Answers come from the current
 * Script or are fixed in the function. The script, the journal and the records passed to the move
 * callbacks are process-wide state behind one mutex, so a test calls reset() first, runs an
 * instruction, then reads the journal or the record copies. Arguments worth checking are part of
 * the journal text, which makes call order and values comparable as plain strings.
 */
#include "fake_facade.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <ostream>
#include <utility>

#include "cmd/control_link.h"
#include "module/laser_weld_interface.h"

namespace {

// Guards the four variables below. It is not recursive, so a function that already holds it must
// not call note() or answer().
std::mutex g_mutex;
fake_facade::Script g_script;
std::vector<std::string> g_journal;
// Copies of the records, not the shared pointers, so a test sees the values as they were at the
// callback.
std::vector<laserweld::QuickMoveData> g_started;
std::vector<laserweld::MoveCmdData> g_finished;

void note(const std::string& entry) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_journal.push_back(entry);
}

// Notes the call and answers from the script.
template <typename T>
T answer(const std::string& entry, T fake_facade::Script::*field) {
    // One lock covers both the journal entry and the read of the script field. The field is
    // returned by value, so a string answer stays valid after a later reset().
    std::lock_guard<std::mutex> lock(g_mutex);
    g_journal.push_back(entry);
    return g_script.*field;
}

// The lambda takes unsigned char because std::toupper is undefined for negative char values other
// than EOF.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

namespace fake_facade {

// Everything is replaced under one lock, so no call can be journalled between the new script and
// the emptied journal.
void reset(const Script& script) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script = script;
    g_journal.clear();
    g_started.clear();
    g_finished.clear();
}

// Lets a test change single answers after reset() while keeping the rest of the script and the
// journal. The reference is handed out without holding the lock, so make such changes before
// running the instruction.
Script& script() {
    return g_script;
}

std::vector<std::string> journal() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_journal;
}

// Matches by prefix, so arguments may be left out. A short name also matches longer ones:
// "Iface_laserOn_Start" is found in "Iface_laserOn_StartWithInPlaceWait(0)". To tell the two
// apart, also check that the longer name was not called.
bool called(const std::string& name) {
    const auto entries = journal();
    // rfind with start position 0 can match at the beginning of the entry alone, which makes it a
    // prefix test.
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
}

std::vector<laserweld::QuickMoveData> movesStarted() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_started;
}

std::vector<laserweld::MoveCmdData> movesFinished() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_finished;
}

}  // namespace fake_facade

// ---- the control core's instance and move callbacks ----

namespace laserweld::control_link {

// The move callbacks below ignore the instance they are given, so a null pointer is enough here.
LaserWeldControl* instance() {
    note("instance");
    return nullptr;
}

// Takes the lock itself instead of calling note(), so the journal entry and the stored record
// appear together. The move must not be null, because it is dereferenced for the hash and the
// copy.
void moveStarted(LaserWeldControl*, std::shared_ptr<QuickMoveData> move) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_journal.push_back("moveStarted(" + move->CmdInfo.cmdHash + ")");
    g_started.push_back(*move);
}

void moveFinished(LaserWeldControl*, std::shared_ptr<MoveCmdData> move) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_journal.push_back("moveFinished(" + move->cmdHash + ")");
    g_finished.push_back(*move);
}

void clearRestartKey() {
    note("clearRestartKey");
}

}  // namespace laserweld::control_link

// ---- the facade ----

using fake_facade::Script;

int SetLaserWeldID(const std::string& id) {
    note("SetLaserWeldID(" + id + ")");
    return 0;
}

int ReSetLaserWeldID(const std::string& from_id, const std::string& to_id) {
    note("ReSetLaserWeldID(" + from_id + "," + to_id + ")");
    return 0;
}

std::string Iface_getLaserDataID() {
    return answer("Iface_getLaserDataID", &Script::laserDataID);
}

bool Iface_checkLaserDataID() {
    return answer("Iface_checkLaserDataID", &Script::dataValid);
}

bool Iface_weldState_IsStepRunning() {
    return answer("Iface_weldState_IsStepRunning", &Script::stepping);
}

bool Iface_IsVirtualWelding() {
    return answer("Iface_IsVirtualWelding", &Script::virtualWelding);
}

bool Iface_IsFuncEnabled() {
    return answer("Iface_IsFuncEnabled", &Script::funcEnabled);
}

int Iface_laserTask_SetName(const std::string& task_name) {
    note("Iface_laserTask_SetName(" + task_name + ")");
    return 0;
}

void Iface_weldState_Enter() {
    note("Iface_weldState_Enter");
}

void Iface_weldState_Exit() {
    note("Iface_weldState_Exit");
}

int Iface_laserOn_Start() {
    return answer("Iface_laserOn_Start", &Script::laserOnStart);
}

// The wait is part of the entry, which lets a test tell a wait of 0 from one of 5000 although both
// get the same scripted answer.
int Iface_laserOn_StartWithInPlaceWait(unsigned in_place_wait_ms) {
    return answer("Iface_laserOn_StartWithInPlaceWait(" + std::to_string(in_place_wait_ms) + ")",
                  &Script::inPlaceStart);
}

int Iface_laserOff_Start() {
    return answer("Iface_laserOff_Start", &Script::laserOffStart);
}

bool Iface_laserOff_CutWithoutSet() {
    return answer("Iface_laserOff_CutWithoutSet", &Script::weldCut);
}

void Iface_lsPara_SetRampByTime(const std::string& from_id, const std::string& to_id, int ramp_ms) {
    note("Iface_lsPara_SetRampByTime(" + from_id + "," + to_id + "," + std::to_string(ramp_ms) +
         ")");
}

void Iface_lsPara_SetRampByPos(const std::string& from_id, const std::string& to_id,
                               const laserweld::LASER_CMD_DATA& next_cmd) {
    note("Iface_lsPara_SetRampByPos(" + from_id + "," + to_id + "," + next_cmd.cmd_hash + ")");
}

// Without a scripted command the result is false and next stays as the caller passed it. The
// position is journalled, so tests can check which line the search started from.
bool cmdcheck_getNextCmd(const std::string& file, int line, const std::string& name,
                         laserweld::LASER_CMD_DATA& next) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_journal.push_back("cmdcheck_getNextCmd(" + file + "," + std::to_string(line) + "," + name +
                        ")");
    if (g_script.nextCmd) {
        next = *g_script.nextCmd;
    }
    return g_script.nextCmd.has_value();
}

int Iface_wireFeed_Forward(const int& speed, const int& time_ms) {
    note("Iface_wireFeed_Forward(" + std::to_string(speed) + "," + std::to_string(time_ms) + ")");
    return 0;
}

int Iface_wireFeed_Backward(const int& speed, const int& time_ms) {
    note("Iface_wireFeed_Backward(" + std::to_string(speed) + "," + std::to_string(time_ms) + ")");
    return 0;
}

int setPowerDataID(const std::string& table) {
    note("setPowerDataID(" + table + ")");
    return 0;
}

bool Iface_powerMatch_HasDataID() {
    return answer("Iface_powerMatch_HasDataID", &Script::powerMatchHas);
}

int Iface_lsParamMatch_On() {
    note("Iface_lsParamMatch_On");
    return 1;
}

int Iface_lsParamMatch_Off() {
    note("Iface_lsParamMatch_Off");
    return 1;
}

bool Iface_lsParamMatch_IsOn() {
    return answer("Iface_lsParamMatch_IsOn", &Script::paramMatchOn);
}

// The frame is ignored and left out of the entry, so the scripted speed applies to whatever line
// asks.
double Iface_getWeldSpeed(std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>) {
    return answer("Iface_getWeldSpeed", &Script::weldSpeed);
}

bool Iface_step_IsLaserOn() {
    return answer("Iface_step_IsLaserOn", &Script::taskRunning);
}

// Builds a key without a journal entry, so computing one does not disturb the expected call lists.
// For example "main.mod", 2 and "LsMoveL" give MAIN.MOD_2_LSMOVEL.
std::string MakeCmdKey(const std::string& file, int line, const std::string& name) {
    return upper(file) + "_" + std::to_string(line) + "_" + upper(name);
}

bool cmdCache_CheckNextCmd(const std::string& file, int line, const std::string& name) {
    return answer("cmdCache_CheckNextCmd(" + file + "," + std::to_string(line) + "," + name + ")",
                  &Script::nextIsLaserOff);
}

bool Iface_weldRamp_IsReadyForLaserOff() {
    return answer("Iface_weldRamp_IsReadyForLaserOff", &Script::readyForLaserOff);
}

int getEndWireType() {
    return answer("getEndWireType", &Script::endWireType);
}

double Iface_wireEnd_GetAdvanceCloseTime() {
    return answer("Iface_wireEnd_GetAdvanceCloseTime", &Script::wireCloseMs);
}

int Iface_getLaserOffMode() {
    return answer("Iface_getLaserOffMode", &Script::laserOffMode);
}

double Iface_getDelayTimeEnd() {
    return answer("Iface_getDelayTimeEnd", &Script::delayEndMs);
}

int Iface_weldRamp_GetRampDownTime() {
    return answer("Iface_weldRamp_GetRampDownTime", &Script::rampDownMs);
}

// The four values arrive by reference and are left unchanged, so the caller goes on with its own
// numbers and the journal shows what it passed in.
void Iface_laserOffPrep_Before(int& delay_down_time, int& delay_wire_time, int& delay_laser_time,
                               int& trigger_time) {
    note("Iface_laserOffPrep_Before(" + std::to_string(delay_down_time) + "," +
         std::to_string(delay_wire_time) + "," + std::to_string(delay_laser_time) + "," +
         std::to_string(trigger_time) + ")");
}

// The control core's point printer, shortened to what the tests look for.
std::ostream& operator<<(std::ostream& out, const tarnel_api::const_data::pose::PointAPI& point) {
    return out << "point:{pose:{{" << point.pose.position[0] << "," << point.pose.position[1] << ","
               << point.pose.position[2] << "}}";
}
