/*
 * Loads a robot program, checks it and runs it statement by statement on a thread of its own.
 * Public calls check the state under m_mutex and leave one request or a flag; taskMain takes the
 * request up and drives the session, with m_routine and m_pp marking the next statement. m_busy
 * bars loads and new requests while a request or a load is at work, which is what lets checkers,
 * executors and hooks run with the mutex released. m_changed carries every wake-up: requests,
 * flags, alarms, motion progress and state changes.
 */
#include "runner/program_runner.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "g3log/g3log.h"
#include "kemra/fobj.h"
#include "runner/builtin_moves.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"

namespace runner {
namespace {

using namespace tarnel_api::tl_cmd;
using tarnel_api::motion_cmd::CommandCheckFn;
using tarnel_api::motion_cmd::TriggerCallbackFn;
namespace hooks = tarnel_api::hooks;

std::string upper(std::string text) {
    // The cast through unsigned char matters because toupper is undefined for the negative values
    // that bytes above 127 take where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string hashOf(const Program& program, int line, const std::string& command) {
    return upper(program.name) + ".MOD_" + std::to_string(line) + "_" + command;
}

std::vector<std::string> texts(const std::vector<Expression>& args) {
    std::vector<std::string> out;
    for (const Expression& e : args)
        out.push_back(e.source);
    return out;
}

// One command as the checker gets it: the arguments are source text, not values, and a nested call
// carries the line of the statement around it.
struct CheckedCommand {
    int line;
    std::string command;
    std::vector<std::string> args;
};

// False when calls are nested deeper than MAX_EXPRESSION_DEPTH (`depth`: the calls around).
bool collectCalls(const std::vector<Expression>& args, int line, std::vector<CheckedCommand>& out,
                  int depth = 0) {
    for (const Expression& e : args) {
        if (e.kind != Expression::Kind::Call)
            continue;
        // A call with MAX_EXPRESSION_DEPTH calls around it is refused, which bounds the recursion.
        // On false, `out` keeps what was collected up to then.
        if (depth == MAX_EXPRESSION_DEPTH || !collectCalls(e.args, line, out, depth + 1))
            return false;
        // Added after the recursion, so inner calls come before outer ones: for f(g(1)) the list
        // gets g, then f, and after that the statement itself.
        out.push_back({line, e.name, texts(e.args)});
    }
    return true;
}

// Every command of the program in the order the checker sees them; false with a diagnostic
// when a line nests its calls too deep.
bool commandsOf(const Program& program, std::vector<CheckedCommand>& commands,
                std::vector<Diagnostic>& diagnostics) {
    for (const Routine& routine : program.routines) {
        commands.push_back({routine.line, "PROC", {routine.name}});
        for (const Statement& s : routine.statements) {
            if (!collectCalls(s.args, s.line, commands)) {
                diagnostics.push_back({program.path, s.line,
                                       "calls nested deeper than " +
                                           std::to_string(MAX_EXPRESSION_DEPTH) + " levels"});
                return false;
            }
            commands.push_back({s.line, s.name, texts(s.args)});
        }
        commands.push_back({routine.endLine, "ENDPROC", {}});
    }
    return true;
}

// There are three outcomes: a usable function, an empty one with `error` set when the name holds
// another type, and an empty one without error when nothing has that name. The caller must look at
// `error` first to tell the last two apart.
CommandCheckFn checker(const std::string& module, std::string& error) {
    const std::string name = module + ".command_check";
    auto fn = kemra::fobj<CommandCheckFn>(name);
    if (!fn && kemra::findFobj(name))
        error = "the function object " + name + " has another type";
    return fn ? *fn : CommandCheckFn();
}

// The checker over the whole program; false at the first refusal.
bool runChecker(const Program& program, const RunnerOptions& options, bool toMain,
                std::vector<Diagnostic>& diagnostics) {
    std::string error;
    const CommandCheckFn check = checker(options.motionModule, error);
    if (!error.empty()) {
        diagnostics.push_back({program.path, 0, error});
        return false;
    }
    // Without a checker in the motion module there is nothing to ask, and the program passes.
    if (!check)
        return true;
    std::vector<CheckedCommand> commands;
    if (!commandsOf(program, commands, diagnostics))
        return false;
    std::string out;
    // The checker is told that the pointer goes to main before it sees the commands; its answer to
    // this call is not looked at.
    if (toMain)
        check(hashOf(program, 0, "pptomain"), "pptomain", {}, options.taskName, 0, out);
    for (const CheckedCommand& c : commands) {
        if (!check(hashOf(program, c.line, c.command), c.command, c.args, options.taskName, 0,
                   out)) {
            diagnostics.push_back(
                {program.path, c.line, "the program checker refused " + c.command});
            return false;
        }
    }
    return true;
}

std::string resultText(int result) {
    switch (result) {
        case CMD_PROCESS_ERROR:
            return "1 (CMD_PROCESS_ERROR)";
        case CMD_PROCESS_FATAL:
            return "2 (CMD_PROCESS_FATAL)";
        default:
            return std::to_string(result);
    }
}

// Line -> instruction of every statement that a LaserOn follows in its routine. Built once per
// program, so that each move finds its own line at once.
std::unordered_map<int, std::string> linesBeforeLaserOn(const Program& program) {
    std::unordered_map<int, std::string> lines;
    for (const Routine& routine : program.routines) {
        const auto& statements = routine.statements;
        // Written as i + 1 < size because size - 1 would wrap round to a huge number for a routine
        // without statements.
        for (size_t i = 0; i + 1 < statements.size(); ++i) {
            if (statements[i + 1].name == "LaserOn")
                lines.emplace(statements[i].line, statements[i].name);
        }
    }
    return lines;
}

// Without opening it: a FIFO would block the open.
bool fileExists(const std::string& path) {
    // With the error_code form a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Goes by the wording of the binder's message, so a change to that text must be matched here.
bool namesUnknownPoint(const Diagnostic& diagnostic) {
    return diagnostic.message.find(": unknown point ") != std::string::npos;
}

// A dot counts as the start of an extension only after the last slash: "/a/part.mod" gives
// "/a/part.json", while "/a.b/part" gives "/a.b/part.json".
std::string besideData(const std::string& program) {
    const size_t slash = program.find_last_of('/');
    const size_t dot = program.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? program.substr(0, dot) : program) + ".json";
}

// Stepping and Stepped look alike from outside, both RS_STEP; Empty and Ready fall to the default
// and show as stopped.
tarnel_api::states::RunningStateAPI runningState(RunState state) {
    switch (state) {
        case RunState::Running:
            return tarnel_api::states::RS_RUNNING;
        case RunState::Paused:
            return tarnel_api::states::RS_PAUSED;
        case RunState::Stepping:
        case RunState::Stepped:
            return tarnel_api::states::RS_STEP;
        default:
            return tarnel_api::states::RS_STOPPED;
    }
}

}  // namespace

ProgramRunner::ProgramRunner(MotionSimulator& motion, RunnerOptions options)
    : m_motion(motion), m_options(std::move(options)) {
    m_builtins = builtinMoves(
        [this](const std::string& file, int line) { return beforeLaserOn(file, line); });
    // Taking the mutex before notifying closes the gap between a waiter's test of the motion and
    // its falling asleep, in which a wake-up would be lost. The runner calls the simulator with
    // m_mutex held, so the listener must not be invoked from inside such a call on the same
    // thread.
    m_motion.setListener([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    });
    setState(RunState::Empty);
    // Started last, so that the task finds the built-in moves, the listener and the state in
    // place.
    m_task = std::thread(&ProgramRunner::taskMain, this);
}

ProgramRunner::~ProgramRunner() {
    {
        // m_shutdown ends the wait for requests and m_stopRequested the waits inside a session, so
        // the task gets out of either one.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shutdown = true;
        m_stopRequested = true;
        m_changed.notify_all();
    }
    // The task uses m_motion until it ends, so it is joined before the listener is taken away.
    m_task.join();
    m_motion.setListener(nullptr);
    for (std::thread& t : m_pauseNotifiers)
        t.join();
}

// Loading ---------------------------------------------------------------------------------

bool ProgramRunner::load(const std::string& path, const std::string& dataPath) {
    ProgramData data = ProgramData::builtIn();
    const std::string dataFile = dataPath.empty() ? besideData(path) : dataPath;
    // Only a derived data path may be absent, in which case the built-in data serves; a path given
    // by the caller, or a file that exists, has to be readable.
    const bool dataMissing = dataPath.empty() && !fileExists(dataFile);
    std::string error;
    if (!dataMissing && !readProgramDataFile(dataFile, data, error)) {
        // A failure to read either file replaces the diagnostics but leaves the state and the
        // program loaded earlier as they were.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_diagnostics = {{dataFile, 0, error}};
        return false;
    }
    std::string text;
    std::vector<Diagnostic> diagnostics;
    if (!readProgramFile(path, text, diagnostics)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_diagnostics = diagnostics;
        return false;
    }
    return loadProgram(path, text, data, dataMissing ? dataFile : std::string());
}

bool ProgramRunner::loadText(const std::string& path, const std::string& text,
                             const ProgramData& data) {
    return loadProgram(path, text, data, {});
}

bool ProgramRunner::loadProgram(const std::string& path, const std::string& text,
                                const ProgramData& data, const std::string& missingData) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A paused or stepped run has to be stopped before a load, since m_routine points into the
        // program that would be replaced. This refusal leaves the diagnostics unchanged.
        const bool idle = m_state == RunState::Empty || m_state == RunState::Ready;
        if (!idle || m_busy || !m_requests.empty())
            return false;
        // Reserves the runner, so that parsing, binding and checking can go on below without the
        // lock while enqueue turns requests away.
        m_busy = true;
    }
    Program program;
    std::vector<Diagnostic> diagnostics;
    if (parseProgramText(path, text, program, diagnostics) && !program.routine("main")) {
        diagnostics.push_back({path, 0, "no routine main (PROC main), where a run starts"});
    } else if (diagnostics.empty()) {
        const Binder binder(data, m_options.recipes);
        for (const Routine& routine : program.routines) {
            for (const Statement& s : routine.statements) {
                // This is a trial binding whose values are thrown away; prepare binds again at run
                // time. The loops go on after an error, so that one load reports every bad
                // statement.
                SymbolVarList values;
                std::string error;
                auto cmd = command(s.name);
                if (!cmd) {
                    diagnostics.push_back({path, s.line, "unknown instruction " + s.name});
                } else if (!binder.bind(s, *cmd, values, error)) {
                    diagnostics.push_back({path, s.line, error});
                }
            }
        }
    }
    // The checker sees only programs that parsed and bound without a diagnostic.
    if (diagnostics.empty())
        runChecker(program, m_options, true, diagnostics);
    // The program's points come from that file: its absence is the first thing to mend.
    if (!missingData.empty() &&
        std::any_of(diagnostics.begin(), diagnostics.end(), namesUnknownPoint)) {
        // Without this entry in front, a missing points file would show only as a row of unknown
        // points.
        diagnostics.insert(diagnostics.begin(), {missingData, 0, "no points file (no such file)"});
    }
    for (const Diagnostic& d : diagnostics)
        LOG(ERROR) << "program refused: " << d.text();

    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy = false;
    m_diagnostics = diagnostics;
    const bool ok = diagnostics.empty();
    if (ok) {
        // The order counts: m_routine must point into m_program, not into the local copy, so
        // moveTo comes after the move.
        m_program = std::move(program);
        m_beforeLaserOn = linesBeforeLaserOn(m_program);
        m_data = data;
        m_lines.clear();
        m_lastEnd = RunEnd::None;
        m_lastError.clear();
        moveTo(m_program.mainRoutine(), 0);
    }
    // After a refusal the former program is still in m_program, but no request accepts the state
    // Empty, so it cannot be run.
    setState(ok ? RunState::Ready : RunState::Empty);
    return ok;
}

std::vector<Diagnostic> ProgramRunner::diagnostics() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_diagnostics;
}

// Requests ----------------------------------------------------------------------------------

bool ProgramRunner::enqueue(Pending pending, std::initializer_list<RunState> allowed) {
    // The state test and the push share one lock, so the state cannot change between them. With
    // m_busy and the queue test, no more than one request waits at a time.
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool ok = std::find(allowed.begin(), allowed.end(), m_state) != allowed.end();
    if (!ok || m_shutdown || m_busy || !m_requests.empty())
        return false;
    m_requests.push_back(std::move(pending));
    m_changed.notify_all();
    return true;
}

bool ProgramRunner::start() {
    // From Ready this begins a new run, from Stepped it goes on at the program pointer; handle
    // tells the two apart by the state.
    return enqueue({Request::Start, {}, 0, {}}, {RunState::Ready, RunState::Stepped});
}

bool ProgramRunner::restart() {
    return enqueue({Request::Restart, {}, 0, {}}, {RunState::Paused});
}

bool ProgramRunner::step() {
    return enqueue({Request::Step, {}, 0, {}},
                   {RunState::Ready, RunState::Stepped, RunState::Paused});
}

bool ProgramRunner::stepBack() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // executeStepBack goes to m_pp - 1, which would wrap round at the first statement.
        if (m_pp == 0)
            return false;
    }
    return enqueue({Request::StepBack, {}, 0, {}}, {RunState::Stepped, RunState::Paused});
}

bool ProgramRunner::pause() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != RunState::Running && m_state != RunState::Stepping)
        return false;
    // Only a flag is set here: the task does the pausing itself, at its next wait or between two
    // lines.
    m_pauseRequested = true;
    m_changed.notify_all();
    // The start hook may hold the task; its pause handler runs beside it.
    if (m_inStartHook) {
        // Called directly, the handlers would run under m_mutex and block as soon as they called
        // the runner. Each pause during the hook adds a thread, which the destructor joins.
        m_pauseNotifiers.emplace_back([] { hooks::sim::firePause(hooks::HOOK_START_RUN); });
    }
    return true;
}

bool ProgramRunner::stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_state) {
        case RunState::Running:
        case RunState::Stepping:
            m_stopRequested = true;
            m_changed.notify_all();
            return true;
        case RunState::Paused:
        case RunState::Stepped:
            // While the pause hook runs the state is already Paused but the task is still busy;
            // the flag is then seen by handleInterrupt as soon as the hook returns.
            if (m_busy) {
                m_stopRequested = true;
                m_changed.notify_all();
            } else if (m_requests.empty()) {
                // The run is ended by the task instead of here, so the stop hook fires on the
                // task's thread and without the caller waiting for it.
                m_requests.push_back({Request::StopIdle, {}, 0, {}});
                m_changed.notify_all();
            }
            return true;
        default:
            return false;
    }
}

bool ProgramRunner::ppToMain() {
    return enqueue({Request::PPMain, {}, 0, {}},
                   {RunState::Ready, RunState::Paused, RunState::Stepped});
}

bool ProgramRunner::ppToRoutine(const std::string& routine) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unknown name is refused now, because handle passes the result of the lookup on to
        // moveTo without testing it.
        if (!m_program.routine(routine))
            return false;
    }
    return enqueue({Request::PPRoutine, routine, 0, {}},
                   {RunState::Ready, RunState::Paused, RunState::Stepped});
}

bool ProgramRunner::ppToLine(int line) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_routine)
            return false;
        const auto& statements = m_routine->statements;
        // The line must hold a statement of the routine the pointer is in; a blank line or a line
        // of another routine is refused.
        if (std::none_of(statements.begin(), statements.end(),
                         [line](const Statement& s) { return s.line == line; })) {
            return false;
        }
    }
    return enqueue({Request::PPLine, {}, line, {}},
                   {RunState::Ready, RunState::Paused, RunState::Stepped});
}

bool ProgramRunner::updatePoint(const std::string& name,
                                const tarnel_api::const_data::pose::PointAPI& point) {
    return enqueue({Request::Point, name, 0, point},
                   {RunState::Ready, RunState::Paused, RunState::Stepped});
}

void ProgramRunner::alarm(const std::string& task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An alarm counts only while a line is being executed or held. One kept from before would
    // release the next waiting line too early.
    if (task != m_options.taskName || !m_holding)
        return;
    m_alarm = true;
    m_changed.notify_all();
}

// The task ----------------------------------------------------------------------------------

void ProgramRunner::taskMain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The lock is given up only inside this wait and where handle releases it; handle must
        // return with it held again. A request still queued at shutdown is dropped.
        m_changed.wait(lock, [this] { return m_shutdown || !m_requests.empty(); });
        if (m_shutdown)
            break;
        const Pending pending = m_requests.front();
        m_requests.pop_front();
        m_busy = true;
        handle(lock, pending);
        m_busy = false;
        m_changed.notify_all();
    }
    // A run left paused ends with the runtime.
    if (m_state == RunState::Paused || m_state == RunState::Stepped) {
        finishRun(lock, RunEnd::Stopped, "");
    }
}

void ProgramRunner::handle(std::unique_lock<std::mutex>& lock, const Pending& pending) {
    // Read before the switch, because finishRun changes the state to Ready.
    const bool midRun = m_state == RunState::Paused || m_state == RunState::Stepped;
    switch (pending.request) {
        case Request::Start:
            return runSession(lock, false, m_state == RunState::Ready);
        case Request::Restart:
            return runSession(lock, false, false);
        case Request::Step:
            return runSession(lock, true, m_state == RunState::Ready);
        case Request::StepBack:
            executeStepBack(lock);
            return;
        case Request::StopIdle:
            return finishRun(lock, RunEnd::Stopped, "");
        case Request::PPMain: {
            if (midRun)
                finishRun(lock, RunEnd::Stopped, "");
            moveTo(m_program.mainRoutine(), 0);
            raise(lock, hooks::HOOK_PP_TO_MAIN);
            std::vector<Diagnostic> diagnostics;
            lock.unlock();
            // The outcome is only recorded in the diagnostics and does not block anything: the
            // state stays Ready, and the next start asks the checker again. m_busy keeps m_program
            // in place while the lock is released.
            runChecker(m_program, m_options, true, diagnostics);
            lock.lock();
            m_diagnostics = diagnostics;
            return;
        }
        case Request::PPRoutine:
            if (midRun)
                finishRun(lock, RunEnd::Stopped, "");
            // Has to follow finishRun, which sends the pointer to main.
            moveTo(m_program.routine(pending.text), 0);
            return raise(lock, hooks::HOOK_PP_TO_FUNC);
        case Request::PPLine:
            if (midRun)
                finishRun(lock, RunEnd::Stopped, "");
            for (size_t i = 0; i < m_routine->statements.size(); ++i) {
                if (m_routine->statements[i].line == pending.line)
                    moveTo(m_routine, i);
            }
            return raise(lock, hooks::HOOK_PP_TO_LINE);
        case Request::Point: {
            // Looked up before the assignment, since operator[] creates a missing point and the
            // hook is told whether the point was there before.
            const bool existed = m_data.points.count(pending.text) > 0;
            m_data.points[pending.text] = pending.point;
            lock.unlock();
            hooks::sim::fire(hooks::HOOK_POINT_CHANGED,
                             std::make_shared<hooks::HookPointArgsAPI>(pending.text, existed));
            lock.lock();
            return;
        }
    }
}

void ProgramRunner::runSession(std::unique_lock<std::mutex>& lock, bool stepping, bool fresh) {
    // Cleared while the lock is still held from taking the request. A shutdown that arrives later,
    // during the checker or a hook, therefore keeps its flag until handleInterrupt sees it.
    m_pauseRequested = false;
    m_stopRequested = false;
    // Only a run that begins in Ready is checked. A refused one stays in Ready and raises neither
    // the start nor the stop hook.
    if (fresh && !checkProgram(lock))
        return;
    setState(stepping ? RunState::Stepping : RunState::Running);
    if (!stepping) {
        // Tells pause that the task is in the start hook, where it cannot react to the flag by
        // itself.
        m_inStartHook = true;
        raise(lock, hooks::HOOK_START_RUN);
        m_inStartHook = false;
    }
    m_motion.resume();
    for (;;) {
        if (handleInterrupt(lock))
            return;
        if (m_pp >= m_routine->statements.size()) {
            // Behind the last statement motions may still be queued, so the run is finished only
            // once they are done. If a pause or stop cuts the wait short, the loop returns to
            // handleInterrupt, and a restart comes back to this wait.
            if (waitFor(lock, [this] { return m_motion.idle(); })) {
                return finishRun(lock, RunEnd::Finished, "");
            }
            continue;
        }
        const Outcome outcome = executeLine(lock, stepping);
        if (outcome == Outcome::Failed)
            return finishRun(lock, RunEnd::Failed, m_lastError);
        if (outcome == Outcome::Next && stepping) {
            // A pause or stop may have come while the body ran, without any wait noticing it; it
            // takes precedence over Stepped.
            if (!handleInterrupt(lock))
                setState(RunState::Stepped);
            return;
        }
    }
}

bool ProgramRunner::checkProgram(std::unique_lock<std::mutex>& lock) {
    std::vector<Diagnostic> diagnostics;
    lock.unlock();
    const bool ok = runChecker(m_program, m_options, false, diagnostics);
    lock.lock();
    m_diagnostics = diagnostics;
    if (!ok) {
        m_lastEnd = RunEnd::Failed;
        // There is a first diagnostic to take, as runChecker adds one on each path that returns
        // false.
        m_lastError = diagnostics.front().text();
        LOG(ERROR) << "run refused: " << m_lastError;
    }
    return ok;
}

ProgramRunner::Outcome ProgramRunner::executeLine(std::unique_lock<std::mutex>& lock,
                                                  bool stepping) {
    const Statement& statement = m_routine->statements[m_pp];
    // Used without a null test, which relies on loadProgram having refused unknown instructions.
    const auto cmd = command(statement.name);
    const CmdLookAheadImplAPI lookAhead = cmd->config().lookAhead();
    // A SYNC command starts only when all motion has ended, a MOTION command as soon as few enough
    // motions are pending: with motionLookAhead 2 and three pending it waits until one is done.
    // Any other setting starts at once.
    if (lookAhead == CMD_LOOKAHEAD_SYNC && !waitFor(lock, [this] { return m_motion.idle(); })) {
        return Outcome::Interrupted;
    }
    if (lookAhead == CMD_LOOKAHEAD_MOTION &&
        !waitFor(lock, [this] { return m_motion.pending() <= m_options.motionLookAhead; })) {
        return Outcome::Interrupted;
    }
    CommandBody body;
    // The body may have been made ready while the line before was held; the index test makes sure
    // that it belongs to this statement.
    if (m_prepared && m_prepared->index == m_pp) {
        body = std::move(m_prepared->body);
    } else {
        std::string error;
        lock.unlock();
        const bool prepared = prepare(m_pp, body, error);
        lock.lock();
        if (!prepared) {
            m_lastError = error;
            return Outcome::Failed;
        }
    }
    m_prepared.reset();
    // The hold begins before the body runs, so an alarm raised during the body is kept and the
    // wait further down returns at once.
    m_alarm = false;
    m_holding = true;
    lock.unlock();
    int result;
    // An exception from the command is turned into a fatal result and so fails the run through the
    // default case.
    try {
        result = body();
    } catch (const std::exception& e) {
        LOG(ERROR) << where(statement.line) << ": " << statement.name << " threw: " << e.what();
        result = CMD_PROCESS_FATAL;
    }
    lock.lock();
    // Recorded before the result is judged, so failed lines appear too. The list is emptied only
    // by a successful load and grows over several runs.
    m_lines.push_back(
        {statement.line, statement.name, result, false, std::chrono::steady_clock::now()});
    m_changed.notify_all();
    switch (result) {
        case CMD_PROCESS_DONE:
            ++m_pp;
            m_holding = false;
            return Outcome::Next;
        case CMD_PROCESS_MOTION:
            ++m_pp;
            m_holding = false;
            // In a continuous run the next line may overlap this motion, but a step is complete
            // only when the motion has ended. The pointer has already moved on, so after a pause
            // here the line is not executed twice.
            if (stepping && !waitFor(lock, [this] { return m_motion.idle(); })) {
                return Outcome::Interrupted;
            }
            return Outcome::Next;
        case CMD_PROCESS_WAIT: {
            const size_t next = m_pp + 1;
            // The time of the hold is used to prepare the next line. The lock has to be free,
            // because prepareAhead takes it itself.
            lock.unlock();
            prepareAhead(next);
            lock.lock();
            // A pause releases the hold: the line counts as done.
            const bool woken = waitFor(lock, [this] { return m_alarm; });
            ++m_pp;
            m_holding = false;
            m_alarm = false;
            return woken ? Outcome::Next : Outcome::Interrupted;
        }
        default:
            m_holding = false;
            m_lastError =
                where(statement.line) + ": " + statement.name + " returned " + resultText(result);
            return Outcome::Failed;
    }
}

ProgramRunner::Outcome ProgramRunner::executeStepBack(std::unique_lock<std::mutex>& lock) {
    m_pauseRequested = false;
    m_stopRequested = false;
    setState(RunState::Stepping);
    m_motion.resume();
    // At least one statement lies behind the pointer, as stepBack refuses at zero.
    const size_t index = m_pp - 1;
    const Statement& statement = m_routine->statements[index];
    const auto cmd = command(statement.name);
    // A command without a step-back executor is not undone: the pointer simply moves back over it.
    if (cmd->config().stepBack() == STEP_BACK_EXECUTOR && cmd->stepBackExecutor()) {
        CommandBody body;
        std::string error;
        lock.unlock();
        const bool prepared = prepare(index, body, error, true);
        int result = CMD_PROCESS_FATAL;
        if (prepared)
            result = body();
        lock.lock();
        m_lines.push_back(
            {statement.line, statement.name, result, true, std::chrono::steady_clock::now()});
        // CMD_PROCESS_WAIT counts as a failure here, since stepping back does not hold a line for
        // an alarm.
        if (!prepared || (result != CMD_PROCESS_DONE && result != CMD_PROCESS_MOTION)) {
            m_lastError = prepared ? where(statement.line) + ": stepping back over " +
                                         statement.name + " returned " + resultText(result)
                                   : error;
            finishRun(lock, RunEnd::Failed, m_lastError);
            return Outcome::Failed;
        }
        if (result == CMD_PROCESS_MOTION && !waitFor(lock, [this] { return m_motion.idle(); })) {
            // Set before handleInterrupt, because a stop handled there moves the pointer to main
            // and must have the last word.
            m_pp = index;
            handleInterrupt(lock);
            return Outcome::Interrupted;
        }
    }
    m_pp = index;
    if (!handleInterrupt(lock))
        setState(RunState::Stepped);
    return Outcome::Next;
}

// Binds the statement against m_data as it stands now and lets the executor build the body,
// without running it. Call it with the lock released: the executor is foreign code and may call
// back into the runner.
bool ProgramRunner::prepare(size_t index, CommandBody& body, std::string& error, bool stepBack) {
    const Statement& statement = m_routine->statements[index];
    const auto cmd = command(statement.name);
    SymbolVarList values;
    std::string why;
    if (!Binder(m_data, m_options.recipes).bind(statement, *cmd, values, why)) {
        error = where(statement.line) + ": " + why;
        return false;
    }
    // The frame names the file as moduleFile gives it, the same form that beforeLaserOn compares
    // with.
    auto frame = std::make_shared<TLCallFrameAPI>(m_options.taskName, moduleFile(), statement.line);
    const CommandExecutor& executor = stepBack ? cmd->stepBackExecutor() : cmd->executor();
    try {
        body = executor(frame, values);
    } catch (const std::exception& e) {
        error =
            where(statement.line) + ": the executor of " + statement.name + " threw: " + e.what();
        return false;
    }
    // An empty body is reported as an error, so that callers may run whatever a successful prepare
    // hands them.
    if (!body)
        error =
            where(statement.line) + ": the executor of " + statement.name + " gave nothing to run";
    return static_cast<bool>(body);
}

void ProgramRunner::prepareAhead(size_t index) {
    if (index >= m_routine->statements.size())
        return;
    const auto cmd = command(m_routine->statements[index].name);
    // A SYNC command is not prepared early; executeLine prepares it once the motion has ended.
    if (cmd->config().lookAhead() == CMD_LOOKAHEAD_SYNC)
        return;
    auto prepared = std::make_unique<Prepared>();
    prepared->index = index;
    std::string error;
    // A failure shows again when the line is prepared in its turn.
    if (!prepare(index, prepared->body, error))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_prepared = std::move(prepared);
}

bool ProgramRunner::waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    // Returns with the lock held. An interruption wins: the result is false even if `done` holds
    // at the same moment, and the caller leaves the rest to handleInterrupt.
    m_changed.wait(lock, [&] { return m_stopRequested || m_pauseRequested || done(); });
    return !m_stopRequested && !m_pauseRequested;
}

// Returns true when the session is over, be it stopped or paused. The stop flag is tested after
// pauseRun because the pause hook releases the lock, and a stop may arrive meanwhile.
bool ProgramRunner::handleInterrupt(std::unique_lock<std::mutex>& lock) {
    if (m_pauseRequested && !m_stopRequested)
        pauseRun(lock);
    if (m_stopRequested) {
        finishRun(lock, RunEnd::Stopped, "");
        return true;
    }
    return m_state == RunState::Paused;
}

void ProgramRunner::pauseRun(std::unique_lock<std::mutex>& lock) {
    m_pauseRequested = false;
    m_motion.pause();
    // The state changes before the hook is raised, so handlers already find the runner paused.
    setState(RunState::Paused);
    raise(lock, hooks::HOOK_PAUSE_RUN);
}

void ProgramRunner::finishRun(std::unique_lock<std::mutex>& lock, RunEnd end,
                              const std::string& error) {
    m_motion.stop();
    m_prepared.reset();
    m_pauseRequested = false;
    m_stopRequested = false;
    m_lastEnd = end;
    // `error` may refer to m_lastError itself, as in runSession; the assignment then leaves the
    // text as it is.
    m_lastError = error;
    if (end == RunEnd::Failed) {
        LOG(ERROR) << "run failed: " << error;
    }
    moveTo(m_program.mainRoutine(), 0);
    setState(RunState::Ready);
    // Raised last, when the pointer, the state and the outcome of the run are settled for the
    // handlers to read.
    raise(lock, hooks::HOOK_STOP_RUN);
}

// Call with m_mutex held, except in the constructor, where the task does not exist yet. Paused and
// Stepped are published as a task that is not running.
void ProgramRunner::setState(RunState state) {
    m_state = state;
    tarnel_api::states::sim::setRunningState(runningState(state));
    tarnel_api::tl_task::sim::setTaskRunning(state == RunState::Running ||
                                             state == RunState::Stepping);
    m_changed.notify_all();
}

void ProgramRunner::raise(std::unique_lock<std::mutex>& lock, int event) {
    // Handlers may call the runner, which would block on a held mutex. Other threads can set flags
    // meanwhile, so callers must test these again afterwards.
    lock.unlock();
    hooks::sim::fire(static_cast<hooks::HookEventAPI>(event));
    lock.lock();
}

void ProgramRunner::moveTo(const Routine* routine, size_t index) {
    m_routine = routine;
    m_pp = index;
    // The prepared body is known only by its index, which could match a statement of another
    // routine, so it is dropped with each jump.
    m_prepared.reset();
}

std::shared_ptr<const ModernTLCmdAPI> ProgramRunner::command(const std::string& name) const {
    // A built-in move hides a registered command of the same name.
    auto builtin = m_builtins.find(name);
    if (builtin != m_builtins.end())
        return builtin->second;
    return sim::find(name);
}

// Gives an empty function unless the line stands directly before a LaserOn in this program and the
// motion module offers a trigger callback. It takes no lock; m_program and m_routine hold still
// because load is refused while the task is busy.
std::function<void()> ProgramRunner::beforeLaserOn(const std::string& file, int line) const {
    if (file != moduleFile() || !m_routine)
        return {};
    const auto before = m_beforeLaserOn.find(line);
    if (before == m_beforeLaserOn.end())
        return {};
    auto callback = kemra::fobj<TriggerCallbackFn>(m_options.motionModule + ".trigger_callback");
    if (!callback)
        return {};
    const std::string key = hashOf(m_program, line, before->second);
    // Captures the callback and the key but not the runner, so it can be called later whatever the
    // pointer does by then.
    return [callback, key] { (*callback)(key, 0.0); };
}

std::string ProgramRunner::moduleFile() const {
    return m_program.name + ".mod";
}

std::string ProgramRunner::where(int line) const {
    return m_program.path + ":" + std::to_string(line);
}

// Observation -------------------------------------------------------------------------------

RunState ProgramRunner::state() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

RunEnd ProgramRunner::lastEnd() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastEnd;
}

std::string ProgramRunner::lastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

int ProgramRunner::programPointer() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero stands for no program as well as for a pointer behind the last statement, for example
    // after stepping over the final line.
    if (!m_routine || m_pp >= m_routine->statements.size())
        return 0;
    return m_routine->statements[m_pp].line;
}

std::vector<LineRecord> ProgramRunner::lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool ProgramRunner::waitSettled(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A paused or stepped run counts as settled. Called from a hook on the task's thread this runs
    // into the timeout, since m_busy stays set until the hook returns.
    return m_changed.wait_for(lock, timeout, [this] { return m_requests.empty() && !m_busy; });
}

bool ProgramRunner::waitState(RunState state, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tests the state found on waking, so a state that lasts only briefly can pass unseen; to
    // await the end of a request, use waitSettled.
    return m_changed.wait_for(lock, timeout, [&] { return m_state == state; });
}

}  // namespace runner
