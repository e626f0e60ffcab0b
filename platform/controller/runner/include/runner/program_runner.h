#pragma once
// Runs one robot program on a task of its own, as the controller does.
//
// Loading reads the program and its data, binds every line to its instruction (the plugin's,
// or the built-in MoveL, MoveC, MoveJ) and runs the program checker, the function object
// "<motion module>.command_check", over every command; a program with any fault is refused with
// file:line messages and nothing runs. A fresh run checks again.
//
// Each line: the instruction's executor when the line is prepared, its body when the line
// executes. Lines whose instruction has look-ahead 0 wait until the robot has reached every
// queued target; look-ahead 2 runs at once; motion lines (3) wait only for room in the motion
// queue. While a line holds the task (result 3), the next line is already prepared when its
// look-ahead allows. Results: 0 and 4 go on, 3 holds the task until AlarmTLTask wakes it or a
// pause releases it, 1 and 2 end the run with an error.
//
// Hooks are raised on the task thread: 5 when a run starts or continues (before any line), 6
// when it pauses, 7 when it ends (finished, stopped or failed); 2, 3, 4 when the program pointer
// is moved; 1 when a point is changed.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runner/binder.h"
#include "runner/motion_simulator.h"
#include "runner/program.h"
#include "runner/program_data.h"
#include "tarnel_api/tl_cmd.h"

namespace runner {

struct RunnerOptions {
    std::string taskName = "task1";
    std::string motionModule = "laser_weld_move";
    std::vector<RecipeRule> recipes;
    // Motion commands that may wait in the queue behind the running one.
    size_t motionLookAhead = 1;
};

enum class RunState {
    Empty,     // no program
    Ready,     // loaded, not running
    Running,   // continuous run
    Paused,    // continuous run paused
    Stepping,  // one line in step mode
    Stepped,   // between steps
};

enum class RunEnd { None, Finished, Stopped, Failed };

// One executed line, for observers.
struct LineRecord {
    int line = 0;
    std::string instruction;
    int result = 0;
    bool stepBack = false;
    std::chrono::steady_clock::time_point time;
};

class ProgramRunner {
  public:
    ProgramRunner(MotionSimulator& motion, RunnerOptions options = {});
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    // Reads, binds and checks the program; its data from `dataPath`, else from the file beside
    // the program with the extension ".json" when there is one. False with diagnostics; a
    // program without a routine main is refused.
    bool load(const std::string& path, const std::string& dataPath = "");
    bool loadText(const std::string& path, const std::string& text, const ProgramData& data);
    std::vector<Diagnostic> diagnostics() const;

    // Requests to the task; false when refused in the present state.
    bool start();
    bool restart();
    bool step();
    bool stepBack();
    bool pause();
    bool stop();
    bool ppToMain();
    bool ppToRoutine(const std::string& routine);
    bool ppToLine(int line);
    bool updatePoint(const std::string& name, const tarnel_api::const_data::pose::PointAPI& point);

    // From the runtime: AlarmTLTask for `task`.
    void alarm(const std::string& task);

    RunState state() const;
    RunEnd lastEnd() const;
    std::string lastError() const;
    // The line the program pointer is at (0 at the end of the routine).
    int programPointer() const;
    std::vector<LineRecord> lines() const;
    // True once no request is pending and no line runs (Running and Stepping are over).
    bool waitSettled(std::chrono::milliseconds timeout) const;
    bool waitState(RunState state, std::chrono::milliseconds timeout) const;

  private:
    enum class Request {
        Start,
        Restart,
        Step,
        StepBack,
        StopIdle,
        PPMain,
        PPRoutine,
        PPLine,
        Point
    };
    struct Pending {
        Request request;
        std::string text;
        int line = 0;
        tarnel_api::const_data::pose::PointAPI point;
    };
    struct Prepared {
        size_t index = 0;
        tarnel_api::tl_cmd::CommandBody body;
    };
    enum class Outcome { Next, Interrupted, Failed };

    // `missingData`: the program's data file when it is missing (it is named first when a point
    // is unknown).
    bool loadProgram(const std::string& path, const std::string& text, const ProgramData& data,
                     const std::string& missingData);
    bool enqueue(Pending pending, std::initializer_list<RunState> allowed);
    void taskMain();
    void handle(std::unique_lock<std::mutex>& lock, const Pending& pending);
    void runSession(std::unique_lock<std::mutex>& lock, bool stepping, bool fresh);
    bool checkProgram(std::unique_lock<std::mutex>& lock);
    Outcome executeLine(std::unique_lock<std::mutex>& lock, bool stepping);
    Outcome executeStepBack(std::unique_lock<std::mutex>& lock);
    bool prepare(size_t index, tarnel_api::tl_cmd::CommandBody& body, std::string& error,
                 bool stepBack = false);
    void prepareAhead(size_t index);
    bool waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
    bool handleInterrupt(std::unique_lock<std::mutex>& lock);
    void finishRun(std::unique_lock<std::mutex>& lock, RunEnd end, const std::string& error);
    void pauseRun(std::unique_lock<std::mutex>& lock);
    void setState(RunState state);
    void raise(std::unique_lock<std::mutex>& lock, int event);
    void moveTo(const Routine* routine, size_t index);
    std::shared_ptr<const tarnel_api::tl_cmd::ModernTLCmdAPI> command(
        const std::string& name) const;
    std::function<void()> beforeLaserOn(const std::string& file, int line) const;
    std::string moduleFile() const;
    std::string where(int line) const;

    MotionSimulator& m_motion;
    const RunnerOptions m_options;
    std::map<std::string, std::shared_ptr<const tarnel_api::tl_cmd::ModernTLCmdAPI>> m_builtins;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Program m_program;
    std::unordered_map<int, std::string> m_beforeLaserOn;  // of m_program, by line
    ProgramData m_data;
    std::vector<Diagnostic> m_diagnostics;
    const Routine* m_routine = nullptr;
    size_t m_pp = 0;  // next statement of m_routine
    RunState m_state = RunState::Empty;
    RunEnd m_lastEnd = RunEnd::None;
    std::string m_lastError;
    std::deque<Pending> m_requests;
    bool m_busy = false;  // a request is being handled
    bool m_pauseRequested = false;
    bool m_stopRequested = false;
    bool m_alarm = false;
    bool m_holding = false;      // a line's body runs or holds the task
    bool m_inStartHook = false;  // hook 5 is running
    bool m_shutdown = false;
    std::unique_ptr<Prepared> m_prepared;
    std::vector<LineRecord> m_lines;
    std::vector<std::thread> m_pauseNotifiers;
    std::thread m_task;
};

}  // namespace runner
