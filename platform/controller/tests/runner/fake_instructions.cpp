/*
 * Registers the instructions that the runner's tests call and keeps the shared log they write to.
 * An instruction is an executor that receives the evaluated arguments and returns a CommandBody;
 * what is read in the executor belongs to preparation, what is read in the body belongs to
 * execution, and the log lets a test see the order of the two. The log and FakeMove's trigger time
 * are process-wide, so a test calls registerInstructions() and clearLog() before it runs a
 * program, then polls with eventually() and logged().
 */
#include "fake_instructions.h"

#include <algorithm>
#include <mutex>
#include <sstream>
#include <thread>

#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_cmd.h"

namespace fake {
namespace {

using namespace tarnel_api::tl_cmd;
using namespace tarnel_api::motion_cmd;

// Guards both entries and triggerTime, since instruction bodies, motion callbacks and the test
// itself may be on different threads. It is not recursive: write() must not be called with it
// held.
std::mutex logMutex;
std::vector<std::string> entries;
double triggerTime = -1.0;

void write(const std::string& entry) {
    std::lock_guard<std::mutex> lock(logMutex);
    entries.push_back(entry);
}

// Wraps the steps of a registration. The registered object is a new one built from Convert(), so
// it does not depend on the local command.
void define(const std::string& name, CmdLookAheadImplAPI lookAhead, std::vector<ArgTypeAPI> params,
            CommandExecutor executor) {
    TLCmdConfigAPI config;
    config.SetFuncName(name);
    config.SetLookAhead(lookAhead);
    ModernTLCmdAPI command(config);
    command.SetParams(params);
    command.SetExecutor(executor);
    RegPluginCmdsAPI(std::make_shared<ModernTLCmdAPI>(command.Convert()));
}

// An instruction with one text argument that logs and answers `result`.
void textInstruction(const std::string& name, CmdLookAheadImplAPI lookAhead,
                     CommandProcessResultAPI result) {
    define(name, lookAhead, {ArgTypeAPI(VALUE_STRING, ARG_REQUIRED, SymbolVarBaseAPI())},
           [name, result](std::shared_ptr<TLCallFrameAPI>, const SymbolVarList& args) {
               // The text is read here and captured by value, so the body logs the argument as it
               // was at preparation. Mark with "a" gives "prepare Mark a" first and "Mark a" once
               // the body runs.
               const std::string text = args[0]->GetStringVal();
               write("prepare " + name + " " + text);
               return CommandBody([name, text, result] {
                   write(name + " " + text);
                   return result;
               });
           });
}

// Gives the position only, as "x,y,z"; orientation is left out, so two points differing just in
// orientation log alike.
std::string describe(const tarnel_api::const_data::pose::PointAPI& p) {
    std::ostringstream out;
    out << p.pose.position[0] << "," << p.pose.position[1] << "," << p.pose.position[2];
    return out.str();
}

void defineMove() {
    const SymbolVarBaseAPI none;
    define("FakeMove", CMD_LOOKAHEAD_MOTION,
           {ArgTypeAPI(VALUE_ROBTARGET, ARG_REQUIRED, none), ArgTypeAPI({VALUE_SPEED, VALUE_NULL}),
            ArgTypeAPI(VALUE_ZONE, ARG_REQUIRED, none), ArgTypeAPI(VALUE_TOOL, ARG_REQUIRED, none),
            ArgTypeAPI(VALUE_WOBJ, ARG_REQUIRED, none)},
           [](std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args) {
               // Unlike the text instructions, the whole move is built in the body, from the
               // captured frame and args; nothing is logged at preparation.
               return CommandBody([frame, args] {
                   const std::string line = std::to_string(frame->GetCmdLine());
                   MotionCmdArgsAPI motion;
                   motion.SetTargetPoint(args[0]->GetPointAPI());
                   motion.SetMoveType(MOVE_TYPE_LINEAR);
                   motion.SetTool(args[3]->GetToolAPI());
                   motion.SetWobj(args[4]->GetWobjAPI());
                   motion.SetZone(args[2]->GetZoneAPI());
                   motion.SetSpeed(args[1]->GetSpeedAPI(), FORCE_SPEED_ON);
                   motion.SetUpdatePointer(frame->GetCmdTask(), frame->GetCmdFile(),
                                           frame->GetCmdLine());
                   motion.SetCallback(CALLBACK_MOVE_START, [line] { write("start " + line); });
                   motion.SetCallback(CALLBACK_MOVE_FINISH, [line] { write("finish " + line); });
                   motion.SetCallback(CALLBACK_MOVE_FAILED, [line] { write("failed " + line); });
                   // The time is copied out so that the lock is released before SendCmd: a
                   // callback run during that call would take the same mutex in write().
                   double t;
                   {
                       std::lock_guard<std::mutex> lock(logMutex);
                       t = triggerTime;
                   }
                   // Zero counts as a trigger, at the target itself; only a negative time leaves
                   // it out.
                   if (t >= 0)
                       motion.SetTriggers({{1, false, t, [line] { write("trigger " + line); }}});
                   // An accepted move answers CMD_PROCESS_MOTION rather than DONE, and any nonzero
                   // code from SendCmd becomes an error.
                   return MotionCmdAPI().SendCmd(motion) == 0 ? CMD_PROCESS_MOTION
                                                              : CMD_PROCESS_ERROR;
               });
           });
}

void defineOthers() {
    const SymbolVarBaseAPI none;
    SymbolVarBaseAPI five;
    five.ResetInt(5);
    define(
        "Opt", CMD_LOOKAHEAD_LOGIC,
        {ArgTypeAPI(VALUE_STRING, ARG_REQUIRED, none), ArgTypeAPI(VALUE_INT, ARG_OPTIONAL, five)},
        [](std::shared_ptr<TLCallFrameAPI>, const SymbolVarList& args) {
            std::string entry = "Opt " + args[0]->GetStringVal();
            // The optional argument is logged only if it is present in args, so "Opt a" and "Opt a
            // 5" show whether the default of 5 was filled in.
            if (args.size() > 1)
                entry += " " + std::to_string(args[1]->GetIntVal());
            return CommandBody([entry] {
                write(entry);
                return CMD_PROCESS_DONE;
            });
        });
    define("Place", CMD_LOOKAHEAD_LOGIC,
           {ArgTypeAPI(VALUE_ROBTARGET, ARG_REQUIRED, none), ArgTypeAPI({VALUE_SPEED, VALUE_NULL}),
            ArgTypeAPI({VALUE_DOUBLE, VALUE_INT})},
           [](std::shared_ptr<TLCallFrameAPI>, const SymbolVarList& args) {
               std::ostringstream entry;
               // A null speed is logged as NULL and must be tested for before GetSpeedAPI() is
               // called. The entry is complete at preparation; the body only writes it.
               entry << "Place " << describe(args[0]->GetPointAPI()) << " "
                     << (args[1]->isNull() ? std::string("NULL")
                                           : std::to_string(args[1]->GetSpeedAPI().tcp))
                     << " " << args[2]->GetDoubleVal();
               return CommandBody([text = entry.str()] {
                   write(text);
                   return CMD_PROCESS_DONE;
               });
           });
    define(
        "State", CMD_LOOKAHEAD_SYNC, {}, [](std::shared_ptr<TLCallFrameAPI>, const SymbolVarList&) {
            return CommandBody([] {
                // Queried in the body, so the entry shows the running state at execution, not at
                // preparation.
                write("State " + std::to_string(tarnel_api::states::StatesAPI().GetRunningState()));
                return CMD_PROCESS_DONE;
            });
        });
    define("Result", CMD_LOOKAHEAD_SYNC, {ArgTypeAPI(VALUE_INT, ARG_REQUIRED, none)},
           [](std::shared_ptr<TLCallFrameAPI>, const SymbolVarList& args) {
               const int result = args[0]->GetIntVal();
               return CommandBody([result] {
                   write("Result " + std::to_string(result));
                   // The program chooses the answer: its integer is cast unchecked, so it has to
                   // be the number of an existing CommandProcessResultAPI value.
                   return static_cast<CommandProcessResultAPI>(result);
               });
           });
    define(
        "Sync", CMD_LOOKAHEAD_SYNC, {}, [](std::shared_ptr<TLCallFrameAPI>, const SymbolVarList&) {
            return CommandBody([] {
                write("Sync queued " + std::to_string(tarnel_api::plugin_motion::GetToBeRunNum()));
                return CMD_PROCESS_DONE;
            });
        });
}

}  // namespace

void registerInstructions() {
    // Several tests in one process may call this; the registrations must happen once, whichever
    // comes first.
    static std::once_flag once;
    std::call_once(once, [] {
        textInstruction("Mark", CMD_LOOKAHEAD_LOGIC, CMD_PROCESS_DONE);
        // Hold shares its look-ahead with Recipe and LaserOn but answers CMD_PROCESS_WAIT instead
        // of DONE.
        textInstruction("Hold", CMD_LOOKAHEAD_SYNC, CMD_PROCESS_WAIT);
        textInstruction("Recipe", CMD_LOOKAHEAD_SYNC, CMD_PROCESS_DONE);
        textInstruction("LaserOn", CMD_LOOKAHEAD_SYNC, CMD_PROCESS_DONE);
        defineMove();
        defineOthers();
    });
}

std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(logMutex);
    return entries;
}

// Also switches the trigger off, so setTriggerTime() has to come after this call.
void clearLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    entries.clear();
    triggerTime = -1.0;
}

bool logged(const std::string& entry) {
    std::lock_guard<std::mutex> lock(logMutex);
    // Compares whole entries: "prepare Mark a" does not satisfy a search for "Mark a".
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

void setTriggerTime(double seconds) {
    std::lock_guard<std::mutex> lock(logMutex);
    triggerTime = seconds;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it is tried at least once even with a zero
    // timeout. No lock is held here, which lets conditions call logged() or log().
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace fake
