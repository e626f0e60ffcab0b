#include "module/laser_weld_checker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <initializer_list>

#include "cmd/laser_weld_cmd.h"
#include "module/written_number.h"
#include "tarnel_api/user_log.h"

std::vector<laserweld::LASER_CMD_DATA> CheckerRecords;
int CheckerOpenWeldCount = 0;
int CheckerParaMatchCount = 0;
bool g_curFuncErrorFlag = false;

namespace {

using laserweld::LASER_CMD_DATA;

// The motion module appends the command before any rule runs.
const LASER_CMD_DATA& current() {
    return CheckerRecords.back();
}

const LASER_CMD_DATA* previous() {
    return CheckerRecords.size() < 2 ? nullptr : &CheckerRecords[CheckerRecords.size() - 2];
}

bool isOneOf(const std::string& command, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return command == name; });
}

bool currentIs(std::initializer_list<const char*> names) {
    return isOneOf(current().command, names);
}

bool isWeldMove(const std::string& command) {
    return isOneOf(command, {"lsmovel", "lsmovec", "lsmovecf"});
}

bool fail(int id, const char* key, const std::string& argument) {
    g_curFuncErrorFlag = true;
    tarnel_api::user_log::ReportUserLogAPI(id, key, argument);
    return false;
}

std::string location() {
    return FormatProgramLineText(current());
}

// An argument as written, without the white space around it.
std::string trimmed(const std::string& text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

bool isQuoted(const std::string& text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The wait of a LaserOn as the instruction receives it; false when it is no integer written out.
bool waitWritten(const LASER_CMD_DATA& record, double& wait) {
    return record.args.size() == 2 && laserweld::writtenInteger(record.args[1], wait);
}

// A path weld as the instruction runs it: no wait, or a negative one.
bool isPathWeldLaserOn(const LASER_CMD_DATA& record) {
    double wait = 0.0;
    return record.command == "laseron" &&
           (record.args.size() == 1 || (waitWritten(record, wait) && wait < 0));
}

// An in-place spot weld: a wait of 0 or more.
bool isSpotWeldLaserOn(const LASER_CMD_DATA& record) {
    return record.command == "laseron" && record.args.size() >= 2 && !isPathWeldLaserOn(record);
}

// The text of a quoted literal; false for a name or an expression, whose value only the run
// knows.
bool textWritten(const std::string& argument, std::string& text) {
    if (!isQuoted(argument)) {
        return false;
    }
    text = argument.substr(1, argument.size() - 2);
    return true;
}

// The ramp type an LsParaSet writes out; false when it has none or holds it in a variable.
bool rampTypeWritten(const LASER_CMD_DATA& record, std::string& type) {
    return record.command == "lsparaset" && record.args.size() >= 2 &&
           textWritten(record.args[1], type);
}

// A ramp along the next move, as the instruction reads its ramp type.
bool isPosParaSet(const LASER_CMD_DATA& record) {
    std::string type;
    return rampTypeWritten(record, type) && cmdcheck_paraSetRampOf(type) == ParaSetRamp::Pos;
}

// The argument the instruction would report, then where the checker found the line.
std::string atLocation(const std::string& argument) {
    return argument.empty() ? location() : argument + " (" + location() + ")";
}

}  // namespace

// ---- command hash, location text and name tests ----

bool ParseModFileLine(const std::string& cmd_hash, LASER_CMD_DATA& record) {
    const size_t mod = cmd_hash.find(".MOD");
    if (mod == std::string::npos) {
        return false;
    }
    const size_t end = mod + 4;
    // The character right after ".MOD" separates; the line ends at the next underscore.
    const size_t underscore = cmd_hash.find('_', end + 1);
    if (underscore == std::string::npos) {
        return false;
    }
    record.cmd_file = ToLowerCopy(cmd_hash.substr(0, end));
    try {
        record.line = std::stoi(cmd_hash.substr(end + 1, underscore - end - 1));
    } catch (const std::exception&) {
        return false;
    }
    record.command = ToLowerCopy(cmd_hash.substr(underscore + 1));
    record.cmd_hash = cmd_hash;
    return true;
}

std::string FormatProgramLineText(const LASER_CMD_DATA& record) {
    // Widened: the lowest line a hash can carry would overflow an int here.
    const long long shown = static_cast<long long>(record.line) - 1;
    return "程序" + record.cmd_file + "，第" + std::to_string(shown) + "行";
}

std::string ToLowerCopy(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool cmdcheck_isWeldMotionCmd(const std::string& name) {
    return isWeldMove(ToLowerCopy(name));
}

// ---- LsMoveCF angle ----

bool cmdcheck_isMoveCFAngleValid(double angle) {
    // NaN fails both comparisons.
    return std::isfinite(angle) && angle >= -359.0 && angle <= 3600.0;
}

std::string cmdcheck_moveCFAngleRefusal(const LASER_CMD_DATA& at, const std::string& angle) {
    return FormatProgramLineText(at) + " LsMoveCF angle " + angle + " not in [-359, 3600]";
}

// ---- LaserOn wait ----

bool cmdcheck_isLaserOnWaitValid(long long waitMs) {
    return waitMs <= kMaxInPlaceWaitMs;
}

// ---- LsWireFwd, LsWireBwd ----

bool cmdcheck_isWireSpeedValid(long long speed) {
    return speed >= 0 && speed <= kMaxWireSpeed;
}

bool cmdcheck_isWireTimeValid(long long timeMs) {
    return timeMs >= 0 && timeMs <= kMaxWireTimeMs;
}

// ---- LsParaSet ramp ----

ParaSetRamp cmdcheck_paraSetRampOf(const std::string& rampType) {
    if (rampType.empty() || rampType == laserweld::LASER_CMD_UNSET_RAMP) {
        return ParaSetRamp::Switch;
    }
    if (rampType == "Time") {
        return ParaSetRamp::Time;
    }
    return rampType == "Pos" ? ParaSetRamp::Pos : ParaSetRamp::Unknown;
}

const char* cmdcheck_paraSetRampRefusal(ParaSetRamp ramp, long long value) {
    switch (ramp) {
        case ParaSetRamp::Switch:
            return nullptr;
        case ParaSetRamp::Time:
            if (value < 0) {
                return "1004112.ArgError.Time.MissingRequired";
            }
            return value > kMaxRampTimeMs ? "1004112.ArgError.Time.OutOfRange" : nullptr;
        case ParaSetRamp::Pos:
            return value >= 0 ? "1004112.ArgError.Pos.ExtraArg" : nullptr;
        case ParaSetRamp::Unknown:
            break;
    }
    return "1004112.ArgError.UnknowRampType";
}

// ---- rules ----

bool R1_SameFuncOnly() {
    if (currentIs({"laseroff"}) && CheckerOpenWeldCount == 0) {
        return fail(1004107, "1004107.LaserCheck6", location());
    }
    return true;
}

bool R0_LaserOnArgCount() {
    if (!currentIs({"laseron"})) {
        return true;
    }
    const std::vector<std::string>& args = current().args;
    if (args.size() != 1 && args.size() != 2) {
        return fail(1004118, "1004118.ArgError.LaserOnArgCount", location());
    }
    double wait = 0.0;
    if (!isQuoted(args[0]) || (args.size() == 2 && !waitWritten(current(), wait))) {
        return fail(1004118, "1004118.ArgError.LaserOnArgType", location());
    }
    return true;
}

bool R14_LaserOnWaitInRange() {
    double wait = 0.0;
    if (currentIs({"laseron"}) && waitWritten(current(), wait) &&
        !cmdcheck_isLaserOnWaitValid(laserweld::heldInteger(wait))) {
        return fail(kLaserOnWaitLogId, kLaserOnWaitLogKey,
                    atLocation(laserweld::integerText(wait)));
    }
    return true;
}

// A ramp type or value held in a variable is judged by the instruction when it runs.
bool R15_ParaSetRampArgs() {
    const std::vector<std::string>& args = current().args;
    std::string type;
    if (!rampTypeWritten(current(), type)) {
        return true;
    }
    const ParaSetRamp ramp = cmdcheck_paraSetRampOf(type);
    double value = -1;
    const bool valueSeen = args.size() < 3 || laserweld::writtenInteger(args[2], value);
    const char* key = cmdcheck_paraSetRampRefusal(ramp, laserweld::heldInteger(value));
    // An unknown ramp type is refused whatever its value.
    if (!key || (!valueSeen && ramp != ParaSetRamp::Unknown)) {
        return true;
    }
    return fail(kParaSetLogId, key, atLocation(ramp == ParaSetRamp::Unknown ? type : ""));
}

// Speed first, then time, as the instruction reports them; a value held in a variable is
// judged when the instruction runs.
bool R16_WireArgsInRange() {
    const std::vector<std::string>& args = current().args;
    if (!currentIs({"lswirefwd", "lswirebwd"})) {
        return true;
    }
    double value = 0.0;
    if (!args.empty() && laserweld::writtenInteger(args[0], value) &&
        !cmdcheck_isWireSpeedValid(laserweld::heldInteger(value))) {
        return fail(kWireLogId, kWireLogKey, atLocation(laserweld::integerText(value)));
    }
    if (args.size() > 1 && laserweld::writtenInteger(args[1], value) &&
        !cmdcheck_isWireTimeValid(laserweld::heldInteger(value))) {
        return fail(kWireLogId, kWireLogKey, atLocation(laserweld::integerText(value)));
    }
    return true;
}

bool R7_GlobalClosed() {
    if (CheckerOpenWeldCount >= 2) {
        return fail(1004104, "1004104.LaserCheck1", location());
    }
    return true;
}

bool R3_NoMoveCmd() {
    if (currentIs({"movel", "movec", "movej"}) && CheckerOpenWeldCount > 0) {
        return fail(1004104, "1004104.LaserCheck3", current().command);
    }
    return true;
}

bool R3_NoAllowedCmd() {
    // The plugin's own wire instructions are the ones a program can reach here.
    if (currentIs({"lswirefwd", "lswirebwd", "wirefwd", "wirebwd"}) && CheckerOpenWeldCount > 0) {
        return fail(1004104, "1004104.LaserCheck3", current().command);
    }
    return true;
}

bool R10_NoDualLaserOnInsideWeldBlock() {
    if (isSpotWeldLaserOn(current()) && CheckerOpenWeldCount >= 1) {
        return fail(1004116, "1004116.LaserCheck12", location());
    }
    return true;
}

bool R11_NoSingleLaserOnAfterDual() {
    const LASER_CMD_DATA* before = previous();
    if (isPathWeldLaserOn(current()) && before && isSpotWeldLaserOn(*before)) {
        return fail(1004117, "1004117.LaserCheck13", current().cmd_hash);
    }
    return true;
}

bool R5_OffPrevValid() {
    const LASER_CMD_DATA* before = previous();
    if (!currentIs({"laseroff"}) || !before) {
        return true;
    }
    // A point function between the weld move and LaserOff is accepted as it stands.
    if (isWeldMove(before->command) || isOneOf(before->command, {"reltool", "offs"})) {
        return true;
    }
    return fail(1004106, "1004106.LaserCheck5", before->command);
}

bool R8_NoWeldOutside() {
    // A recipe switch only means something while a path weld is open.
    const bool weldOnly = isWeldMove(current().command) || currentIs({"lsparaset", "paraset"});
    if (weldOnly && CheckerOpenWeldCount == 0) {
        return fail(1004110, "1004110.LaserCheck8", location());
    }
    return true;
}

bool R12_MoveCFAngleInRange() {
    const std::vector<std::string>& args = current().args;
    double angle = 0.0;
    // An angle held in a variable is judged by the instruction when it runs.
    if (currentIs({"lsmovecf"}) && args.size() > 2 &&
        laserweld::writtenIntegerOrReal(args[2], angle) && !cmdcheck_isMoveCFAngleValid(angle)) {
        return fail(kMoveCFAngleLogId, kMoveCFAngleLogKey,
                    cmdcheck_moveCFAngleRefusal(current(), trimmed(args[2])));
    }
    return true;
}

bool R9_ParaMatchPaired() {
    if (currentIs({"lsparamatchoff"}) && CheckerParaMatchCount < 0) {
        return fail(1004114, "1004114.LaserCheck10", location());
    }
    return true;
}

bool R9_NoParaMatchOutside() {
    if (currentIs({"lsparamatch", "lsparamatchoff"}) && CheckerOpenWeldCount == 0) {
        return fail(1004115, "1004115.LaserCheck11", current().command);
    }
    return true;
}

bool R13_PosParaSetBeforeWeldMove() {
    // The switch ramps along the very next command, which must therefore be a weld move.
    const LASER_CMD_DATA* before = previous();
    if (before && isPosParaSet(*before) && !isWeldMove(current().command)) {
        return fail(1004112, "1004112.ArgError.Post.NextError", FormatProgramLineText(*before));
    }
    return true;
}

bool R7_EndprocClosed() {
    if (currentIs({"endproc"}) && CheckerOpenWeldCount != 0) {
        return fail(1004104, "1004104.LaserCheck1", location());
    }
    return true;
}

bool R9_EndprocParaMatchClosed() {
    if (currentIs({"endproc"}) && CheckerParaMatchCount != 0) {
        return fail(1004114, "1004114.LaserCheck10", location());
    }
    return true;
}

// ---- state updates ----

bool UpdateLaserState() {
    if (isPathWeldLaserOn(current())) {
        ++CheckerOpenWeldCount;
    } else if (currentIs({"laseroff"})) {
        --CheckerOpenWeldCount;
    }
    return true;
}

bool UpdateParaMatchState() {
    if (currentIs({"lsparamatch"})) {
        ++CheckerParaMatchCount;
    } else if (currentIs({"lsparamatchoff"})) {
        // One LsParaMatchOff closes any number of LsParaMatch; an unpaired one goes below 0.
        CheckerParaMatchCount = CheckerParaMatchCount > 0 ? 0 : CheckerParaMatchCount - 1;
    } else if (currentIs({"laseroff"}) && CheckerParaMatchCount > 0) {
        CheckerParaMatchCount = 0;
    }
    return true;
}

// ---- the rules in the order they run ----

namespace {

struct NamedRule {
    const char* name;
    bool (*check)();
};

constexpr NamedRule kEndprocCommandRules[] = {
    {"R7_EndprocClosed", R7_EndprocClosed},
    {"R9_EndprocParaMatchClosed", R9_EndprocParaMatchClosed},
};

constexpr NamedRule kCommandRules[] = {
    {"R1_SameFuncOnly", R1_SameFuncOnly},
    {"R0_LaserOnArgCount", R0_LaserOnArgCount},
    {"R14_LaserOnWaitInRange", R14_LaserOnWaitInRange},
    {"R15_ParaSetRampArgs", R15_ParaSetRampArgs},
    {"R16_WireArgsInRange", R16_WireArgsInRange},
    {"UpdateLaserState", UpdateLaserState},
    {"R7_GlobalClosed", R7_GlobalClosed},
    {"R3_NoMoveCmd", R3_NoMoveCmd},
    {"R3_NoAllowedCmd", R3_NoAllowedCmd},
    {"R10_NoDualLaserOnInsideWeldBlock", R10_NoDualLaserOnInsideWeldBlock},
    {"R11_NoSingleLaserOnAfterDual", R11_NoSingleLaserOnAfterDual},
    {"R5_OffPrevValid", R5_OffPrevValid},
    {"R8_NoWeldOutside", R8_NoWeldOutside},
    {"R12_MoveCFAngleInRange", R12_MoveCFAngleInRange},
    {"UpdateParaMatchState", UpdateParaMatchState},
    {"R9_ParaMatchPaired", R9_ParaMatchPaired},
    {"R9_NoParaMatchOutside", R9_NoParaMatchOutside},
    {"R13_PosParaSetBeforeWeldMove", R13_PosParaSetBeforeWeldMove},
};

template <size_t N>
const char* firstFailingOf(const NamedRule (&rules)[N]) {
    for (const NamedRule& rule : rules) {
        if (!rule.check()) {
            return rule.name;
        }
    }
    return nullptr;
}

}  // namespace

const char* cmdcheck_firstFailingEndprocRule() {
    return firstFailingOf(kEndprocCommandRules);
}

const char* cmdcheck_firstFailingRule() {
    return firstFailingOf(kCommandRules);
}
