#pragma once
// The program checker's rules: whether a routine uses the welding instructions in a sound
// order. The motion module loads one program's state into the working state below, appends
// the command being checked and runs the rules on it; everything here runs under its lock.
// Numbers written in a line are read as the runtime reads them (module/written_number.h), so
// that a written value is refused at load exactly when the instruction would refuse it.

#include <string>
#include <vector>

#include "control/laser_weld_records.h"

// ---- working state of the check in progress ----
// The program's records in check order; the last one is the command being checked.
extern std::vector<laserweld::LASER_CMD_DATA> CheckerRecords;
// Open path welds: +1 for a path-weld LaserOn (no wait, or a negative one), -1 for a LaserOff.
extern int CheckerOpenWeldCount;
// Open LsParaMatch; below 0 only after an unpaired LsParaMatchOff.
extern int CheckerParaMatchCount;
// Set by a failing rule; the program's later commands are refused while it holds.
extern bool g_curFuncErrorFlag;

// ---- command hash, location text and name tests ----
// Fills program file, line and command from a hash FILE.MOD_line_command; false (and the
// record's line and command unchanged) when the hash has no such form.
bool ParseModFileLine(const std::string& cmd_hash, laserweld::LASER_CMD_DATA& record);
// The operator's view of the record's position: 程序<file>，第<line - 1>行.
std::string FormatProgramLineText(const laserweld::LASER_CMD_DATA& record);
std::string ToLowerCopy(const std::string& text);
// LsMoveL, LsMoveC or LsMoveCF in any case.
bool cmdcheck_isWeldMotionCmd(const std::string& name);

// ---- LsMoveCF angle, judged alike by the checker and the instruction ----
// Finite and from -359 to 3600 degrees, both ends included: the range the pendant offers.
bool cmdcheck_isMoveCFAngleValid(double angle);
// The user-log argument of a refused angle: the line's position and the angle as written.
std::string cmdcheck_moveCFAngleRefusal(const laserweld::LASER_CMD_DATA& at,
                                        const std::string& angle);
constexpr int kMoveCFAngleLogId = 1004110;
constexpr char kMoveCFAngleLogKey[] = "1004110.LaserCheck8";

// ---- LaserOn wait, judged alike by the checker and the instruction ----
// Below 0 a path weld; 0 to 5000 ms, both ends included, a spot weld; longer is refused.
bool cmdcheck_isLaserOnWaitValid(long long waitMs);
constexpr int kMaxInPlaceWaitMs = 5000;
constexpr int kLaserOnWaitLogId = 1004118;
constexpr char kLaserOnWaitLogKey[] = "1004118.ArgError.LaserOnWait";

// ---- LsWireFwd and LsWireBwd, judged alike by the checker and the instruction ----
// Speed 0 to 100 mm/s and time 0 to 10000 ms, both ends included.
bool cmdcheck_isWireSpeedValid(long long speed);
bool cmdcheck_isWireTimeValid(long long timeMs);
constexpr long long kMaxWireSpeed = 100;
constexpr long long kMaxWireTimeMs = 10000;
constexpr int kWireLogId = 1004111;
constexpr char kWireLogKey[] = "1004111.LaserCheck9";

// ---- LsParaSet ramp, judged alike by the checker and the instruction ----
enum class ParaSetRamp { Switch, Time, Pos, Unknown };
// Empty or unset: switch at once; "Time" and "Pos" exactly, letter case counting.
ParaSetRamp cmdcheck_paraSetRampOf(const std::string& rampType);
// The key refusing `ramp` with `value` (below 0: no value given), or null when it may go on.
// A "Pos" ramp also needs a weld move next, which only the program around it can tell.
const char* cmdcheck_paraSetRampRefusal(ParaSetRamp ramp, long long value);
constexpr int kParaSetLogId = 1004112;
constexpr int kMaxRampTimeMs = 1000;

// ---- rules (true: passed; a failure sets the flag and reports one user-log entry) ----
bool R1_SameFuncOnly();
bool R0_LaserOnArgCount();
bool R14_LaserOnWaitInRange();
bool R15_ParaSetRampArgs();
bool R16_WireArgsInRange();
bool R7_GlobalClosed();
bool R3_NoMoveCmd();
bool R3_NoAllowedCmd();
bool R10_NoDualLaserOnInsideWeldBlock();
bool R11_NoSingleLaserOnAfterDual();
bool R5_OffPrevValid();
bool R8_NoWeldOutside();
bool R12_MoveCFAngleInRange();
bool R9_ParaMatchPaired();
bool R9_NoParaMatchOutside();
bool R13_PosParaSetBeforeWeldMove();
bool R7_EndprocClosed();
bool R9_EndprocParaMatchClosed();

// ---- state updates (always true) ----
bool UpdateLaserState();
bool UpdateParaMatchState();

// ---- the rules in the order they run on the command being checked ----
// The name of the first failing rule, or null when all pass. An "endproc" runs its own two
// first.
const char* cmdcheck_firstFailingEndprocRule();
const char* cmdcheck_firstFailingRule();
