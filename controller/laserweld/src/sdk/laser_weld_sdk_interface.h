#pragma once
// The commands "laser_weld_sdk.<command>" through which SDK clients configure and drive
// welding: the settings and process data sets, the manual operations, laser on and off, speed
// matching, the status, and the weld move lsmovel. Each handler answers an int code.

#include <json/json.h>

#include <string>

#include "kemra/command.h"
#include "kemra/json.h"
#include "kx/module.h"
#include "tarnel_api/pose.h"

namespace laserweld::sdk {

// Result codes.
inline constexpr int SDK_OK = 0;
inline constexpr int SDK_NOT_DONE = -1;  // the control core did not carry out a manual action
inline constexpr int SDK_UNREADABLE = -101;
inline constexpr int SDK_NO_OBJECT = -102;
inline constexpr int SDK_BAD_ARGUMENT = -103;
inline constexpr int SDK_REFUSED = -201;
inline constexpr int SDK_MOVING = 1;  // lsmovel: sent, finished later by its last move

// Registers the fourteen commands under the module's full names; nothing without a module.
void RegisterCommands(kx::Module* module);

// The on/off switch of a command, first rule that applies: the key "enable", the legacy key
// (when given), a bare boolean, else off. False (flag untouched) when the value that applies
// is no switch.
bool readEnableFlag(const kemra::JsonRef& input, const char* legacyKey, bool* on);

// While the robot program is under way (Iface_program_IsActive) a command that would start or
// change a weld is refused: user log 1000002 with `busyKey`, true. False otherwise.
bool refusedWhileProgramRuns(const char* busyKey);

// ---- handlers ----
kemra::Result buildLaserWeldStatus();
int handleSetProcessParam(const Json::Value& input);
int handleSetSetting(const Json::Value& input);
int handleSetVirtualWelding(const Json::Value& input);
int handleSetRedLight(const Json::Value& input);
int handleSetFeedWire(const Json::Value& input);
int handleSetRetractWire(const Json::Value& input);
int handleSetManualGas(const Json::Value& input);
int handleLaserOn(const Json::Value& input);
int handleLaserOff(const Json::Value& input);
int handleLsParaMatch(const Json::Value& input);
int handleLsParaMatchOff();

// ---- command procedures: each hands the kept input "_input" (or null) to its handler ----
kemra::Result cmd_SetProcessParam(kemra::CommandObject* command);
kemra::Result cmd_SetSetting(kemra::CommandObject* command);
kemra::Result cmd_GetStatus(kemra::CommandObject* command);
kemra::Result cmd_SetVirtualWelding(kemra::CommandObject* command);
kemra::Result cmd_GetVirtualWelding(kemra::CommandObject* command);
kemra::Result cmd_SetRedLight(kemra::CommandObject* command);
kemra::Result cmd_SetFeedWire(kemra::CommandObject* command);
kemra::Result cmd_SetRetractWire(kemra::CommandObject* command);
kemra::Result cmd_SetManualGas(kemra::CommandObject* command);
kemra::Result cmd_LaserOn(kemra::CommandObject* command);
kemra::Result cmd_LaserOff(kemra::CommandObject* command);
kemra::Result cmd_LsParaMatch(kemra::CommandObject* command);
kemra::Result cmd_LsParaMatchOff(kemra::CommandObject* command);

// ---- lsmovel: linear weld moves along a path ----

// Keeps the input as the command's data object "origin".
kemra::Result lsMoveLInputParser(kemra::CommandObject* command, const Json::Value& input);
// Checks every element of the path first and sends nothing when one is refused; otherwise
// sends one linear move per element and answers 1, the last move's callbacks finishing the
// command.
kemra::Result handleLsMoveL(kemra::CommandObject* command);

// One element, checked and ready to send.
struct LsMoveElement {
    tarnel_api::const_data::pose::PointAPI target;
    tarnel_api::const_data::pose::SpeedAPI speed;
    tarnel_api::const_data::pose::ZoneAPI zone;
    std::string processName;  // empty: the current laser data id stays
    bool prepLaserOff = false;
};

// Reads one element; `laserDataId` is the id current at this element, changed by its
// "process_name". 0, -101 (no point, a field of the wrong kind) or -103 (an unknown set, no
// usable speed, a negative zone).
int prepareLsMoveL(const kemra::JsonRef& element, std::string& laserDataId, LsMoveElement& move);
// Sends one element with its weld hooks; the last one carries `command`. 0, or -201 when the
// runtime refuses it.
int sendOneLsMoveL(const LsMoveElement& move, const std::string& key, bool last,
                   kemra::CommandObject* command);
// From "traj" or else from the recipe `laserDataId`; false when there is no usable speed.
bool fillLsMoveSpeed(const kemra::JsonRef& element, const std::string& laserDataId,
                     tarnel_api::const_data::pose::SpeedAPI& speed);
// A joint target (array of numbers) or a Cartesian one (object with "trans"); false when it is
// missing, empty or not readable.
bool parseLsMovePoint(const kemra::JsonRef& point, tarnel_api::const_data::pose::PointAPI& out);
// The joint-speed percentage that goes with a linear speed.
double lsMoveJointSpeed(double linearSpeed);

}  // namespace laserweld::sdk
