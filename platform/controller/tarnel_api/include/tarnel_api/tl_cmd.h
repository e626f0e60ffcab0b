#pragma once
// Robot-language instructions that a plugin adds: name, scheduling settings, parameters and
// the executor the runtime calls for every program line with the instruction.
//
// Two stages: when the runtime prepares a line it calls the executor with the line's call frame
// and argument values; the executor answers a body, which the runtime runs when the line
// executes. The body's result tells the runtime how to go on.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tarnel_api/symbol_var.h"
#include "tarnel_api/tl_call_frame.h"

namespace tarnel_api::tl_cmd {

enum CommandProcessResultAPI : int {
    CMD_PROCESS_DONE = 0,    // done or passed over: go on with the next line
    CMD_PROCESS_ERROR = 1,   // the instruction failed: the run stops with an error
    CMD_PROCESS_FATAL = 2,   // refused: the run stops with an error
    CMD_PROCESS_WAIT = 3,    // the task stays at the line until AlarmTLTask wakes it
    CMD_PROCESS_MOTION = 4,  // a motion was queued: go on with the next line
};

// When the runtime may prepare and execute a line while earlier motions still run.
enum CmdLookAheadImplAPI : int {
    CMD_LOOKAHEAD_SYNC = 0,    // only once the robot has reached every queued target
    CMD_LOOKAHEAD_LOGIC = 2,   // at once, while queued motions run
    CMD_LOOKAHEAD_MOTION = 3,  // a motion instruction, prepared ahead of its execution
};

enum TaskLimitAPI : int {
    TASK_LIMIT_NONE = 0,
    TASK_LIMIT_MOTION_TASK = 1,  // only in a task that moves the robot
};

enum StepBackAPI : int {
    STEP_BACK_NONE = 0,      // stepping back passes over the line
    STEP_BACK_EXECUTOR = 2,  // stepping back runs the step-back executor
};

enum ArgRuleTypeAPI : int {
    ARG_REQUIRED = 0,
    ARG_OPTIONAL = 1,
};

using SymbolVarList = std::vector<std::shared_ptr<SymbolVarBaseAPI>>;
using CommandBody = std::function<CommandProcessResultAPI()>;
using CommandExecutor =
    std::function<CommandBody(std::shared_ptr<TLCallFrameAPI> frame, const SymbolVarList& args)>;

// One parameter: the value types it accepts, its rule and its default. A parameter given by
// alternatives alone is required and has no default.
class ArgTypeAPI {
  public:
    ArgTypeAPI(ValueTypeAPI type, ArgRuleTypeAPI rule, const SymbolVarBaseAPI& default_value);
    ArgTypeAPI(ValueTypeAPI type, ArgRuleTypeAPI rule,
               const std::shared_ptr<SymbolVarBaseAPI>& default_value);
    explicit ArgTypeAPI(std::vector<ValueTypeAPI> alternatives);
    ArgTypeAPI(std::vector<ValueTypeAPI> alternatives, ArgRuleTypeAPI rule,
               const SymbolVarBaseAPI& default_value);

    const std::vector<ValueTypeAPI>& types() const { return m_types; }
    ArgRuleTypeAPI rule() const { return m_rule; }
    const SymbolVarBaseAPI& defaultValue() const { return m_default; }
    bool accepts(ValueTypeAPI type) const;

  private:
    std::vector<ValueTypeAPI> m_types;
    ArgRuleTypeAPI m_rule = ARG_REQUIRED;
    SymbolVarBaseAPI m_default;
};

class TLCmdConfigAPI {
  public:
    void SetFuncName(const std::string& name) { m_name = name; }
    void SetLookAhead(const CmdLookAheadImplAPI& look_ahead) { m_lookAhead = look_ahead; }
    void SetTaskLimit(const TaskLimitAPI& limit) { m_taskLimit = limit; }
    void SetStepBack(const StepBackAPI& step_back) { m_stepBack = step_back; }

    const std::string& name() const { return m_name; }
    CmdLookAheadImplAPI lookAhead() const { return m_lookAhead; }
    TaskLimitAPI taskLimit() const { return m_taskLimit; }
    StepBackAPI stepBack() const { return m_stepBack; }

  private:
    std::string m_name;
    CmdLookAheadImplAPI m_lookAhead = CMD_LOOKAHEAD_SYNC;
    TaskLimitAPI m_taskLimit = TASK_LIMIT_NONE;
    StepBackAPI m_stepBack = STEP_BACK_NONE;
};

class ModernTLCmdAPI {
  public:
    explicit ModernTLCmdAPI(const TLCmdConfigAPI& config) : m_config(config) {}

    void SetParams(std::initializer_list<ArgTypeAPI> params) { m_params = params; }
    void SetParams(const std::vector<ArgTypeAPI>& params) { m_params = params; }
    void SetExecutor(const CommandExecutor& executor) { m_executor = executor; }
    void SetExecutorStb(const CommandExecutor& executor) { m_stepBackExecutor = executor; }
    // The finished command: a copy that the runtime accepts for registration.
    ModernTLCmdAPI Convert() const;

    const TLCmdConfigAPI& config() const { return m_config; }
    const std::string& name() const { return m_config.name(); }
    const std::vector<ArgTypeAPI>& params() const { return m_params; }
    const CommandExecutor& executor() const { return m_executor; }
    const CommandExecutor& stepBackExecutor() const { return m_stepBackExecutor; }
    bool converted() const { return m_converted; }

  private:
    TLCmdConfigAPI m_config;
    std::vector<ArgTypeAPI> m_params;
    CommandExecutor m_executor;
    CommandExecutor m_stepBackExecutor;
    bool m_converted = false;
};

// Keeps the command for the rest of the process; a later command of the same name replaces
// it. Answers 0, or -1 (nothing kept) for a null, unconverted or unnamed command or one
// without executor.
int RegPluginCmdsAPI(std::shared_ptr<ModernTLCmdAPI> command);

// The runtime's side.
namespace sim {

// Names of every accepted registration, in order.
std::vector<std::string> registrations();
std::shared_ptr<const ModernTLCmdAPI> find(const std::string& name);
// Forgets every command and registration.
void clear();

}  // namespace sim
}  // namespace tarnel_api::tl_cmd
