/*
 * Runs one weld program to its end and reports it. The timed actions are carried out on the
 * calling thread by a polling loop, which also prints the timeline with a small delay; an
 * interrupt only sets a flag that this loop reads. Run::execute() fixes the order: baselines and
 * time origin, load and start, loop(), settle() for what the control core still does afterwards,
 * then finish() for the verdict and exit code. A load or start that fails goes to refused()
 * instead.
 */
#include "program_run.h"

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

#include "kemra/data_object.h"
#include "tarnel_api/tl_task.h"

namespace lumvara_sim {
namespace {

namespace task = tarnel_api::tl_task::sim;
using std::chrono::milliseconds;

// Events are printed this long after they happened, so that late reporters still fall in
// their place.
constexpr milliseconds PRINT_LAG{20};
constexpr milliseconds POLL{10};
// After the run: how long the control core may take to finish its stop, and how long it must
// stay quiet to count as done. The stop at the end of every run closes the gas 200 ms later
// and may take up to 500 ms to switch the laser off, each from a thread of its own.
constexpr milliseconds SETTLE_LIMIT{5000};
// Has to exceed the longest delay above, 500 ms, or settle() could leave before the laser-off is
// reported.
constexpr milliseconds SETTLE_QUIET{600};

constexpr char VIRTUAL_WELDING_STATUS[] = "laser_weld_data.virtual_welding_status";
constexpr char STEP_ERROR[] = "LASER_ERROR";
constexpr char STEP_IDLE[] = "LASER_OVER";

// volatile sig_atomic_t is a type that a signal handler may portably write. Nothing here sets it
// back, so a signal that comes before loop() starts is seen on its first pass.
volatile std::sig_atomic_t g_interrupted = 0;

size_t controllerPauses() {
    return task::count(task::Op::PauseRun) + task::count(task::Op::PauseRunAndWaitIdle);
}

class Run {
  public:
    Run(const Options& options, Controller& controller, Timeline& timeline, Printer& printer)
        : m_options(options),
          m_runner(controller.runtime().runner()),
          m_motion(controller.runtime().motion()),
          m_timeline(timeline),
          m_printer(printer) {}

    int execute();

  private:
    bool load();
    void loop();
    bool due(const TimedAction& action, Clock::time_point now) const;
    void perform(const TimedAction& action);
    void print(Clock::time_point upTo);
    void settle();
    int finish();
    int refused();

    const Options& m_options;
    runner::ProgramRunner& m_runner;
    runner::MotionSimulator& m_motion;
    Timeline& m_timeline;
    Printer& m_printer;
    Clock::time_point m_origin;
    Clock::time_point m_lastAction;  // the start until an action is taken
    // finish() compares against these two counts, so pauses and stops from before the run, such as
    // those of a setup call, are not blamed on it.
    size_t m_pausesBefore = 0;
    size_t m_stopsBefore = 0;
    bool m_weStopped = false;
    bool m_interrupted = false;
    bool m_endedPaused = false;
    bool m_errorStep = false;
    Summary m_summary;
};

int Run::execute() {
    m_summary.virtualWelding = m_options.virtualWelding;
    if (m_options.virtualWelding) {
        auto status = kemra::dataObject<bool>(VIRTUAL_WELDING_STATUS);
        if (status) {
            status->set(true);
        }
    } else if (auto status = kemra::dataObject<bool>(VIRTUAL_WELDING_STATUS)) {
        m_summary.virtualWelding = status->get();
    }
    m_pausesBefore = controllerPauses();
    m_stopsBefore = task::count(task::Op::StopRun);
    m_origin = Clock::now();
    m_lastAction = m_origin;
    // Set before load(), because refused() already prints events and measures from m_origin.
    m_printer.setOrigin(m_origin);
    m_timeline.restart();
    if (!load()) {
        return refused();
    }
    if (!m_runner.start()) {
        m_summary.error = "the runtime did not start the program";
        return refused();
    }
    loop();
    // Taken before settle(), so the waiting there does not lengthen the reported run.
    m_summary.ms = static_cast<long>(
        std::chrono::duration_cast<milliseconds>(Clock::now() - m_origin).count());
    settle();
    return finish();
}

bool Run::load() {
    return m_runner.load(m_options.program, m_options.points);
}

void Run::loop() {
    size_t next = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // An action not yet due holds back those behind it. perform() moves m_lastAction, so a
        // step-anchored action that follows needs its step entered after that moment.
        for (; next < m_options.actions.size() && due(m_options.actions[next], now); ++next) {
            perform(m_options.actions[next]);
        }
        if (g_interrupted && !m_interrupted) {
            m_interrupted = true;
            m_runner.stop();
        }
        print(now - PRINT_LAG);
        if (!m_runner.waitSettled(POLL)) {
            continue;
        }
        const runner::RunState state = m_runner.state();
        if (state != runner::RunState::Paused) {
            return;
        }
        if (next >= m_options.actions.size() || m_interrupted) {
            // Nothing will restart it: the run ends here, with the laser off.
            m_endedPaused = true;
            m_runner.stop();
            m_runner.waitState(runner::RunState::Ready, std::chrono::seconds(10));
            return;
        }
        // A paused program can count as settled at once, so without this sleep the loop could spin
        // until the next action is due.
        std::this_thread::sleep_for(POLL);
    }
}

bool Run::due(const TimedAction& action, Clock::time_point now) const {
    if (action.step.empty()) {
        return now >= m_origin + milliseconds(action.ms);
    }
    // With LASER_WELDING+400, a step entered at 1200 ms makes the action due from 1600 ms. Until
    // the step is entered there is no time to compare and the action waits; if the program ends
    // first, it is not taken.
    const std::optional<Clock::time_point> entered =
        m_timeline.stepEntered(action.step, m_lastAction);
    return entered && now >= *entered + milliseconds(action.ms);
}

void Run::perform(const TimedAction& action) {
    // The action is stamped before it runs: its effects may land before the call returns.
    const Clock::time_point asked = Clock::now();
    // Moved even when the runner refuses the action, so the next step is counted from the attempt.
    m_lastAction = asked;
    bool accepted = false;
    switch (action.kind) {
        case TimedAction::Kind::Pause:
            accepted = m_runner.pause();
            break;
        case TimedAction::Kind::Restart:
            accepted = m_runner.restart();
            break;
        case TimedAction::Kind::Stop:
            accepted = m_runner.stop();
            m_weStopped = m_weStopped || accepted;
            break;
    }
    Event event;
    event.kind = Event::Kind::Action;
    event.time = asked;
    event.action = actionName(action.kind);
    event.accepted = accepted;
    m_timeline.add(std::move(event));
}

// The only place that counts events, so the summary counts one only once it is taken for printing.
void Run::print(Clock::time_point upTo) {
    for (const Event& event : m_timeline.take(upTo)) {
        switch (event.kind) {
            case Event::Kind::Io:
                ++m_summary.ioWrites;
                break;
            case Event::Kind::Step:
                ++m_summary.steps;
                // Sticky: a later step does not clear it.
                m_errorStep = m_errorStep || event.step == STEP_ERROR;
                break;
            case Event::Kind::UserLog:
                ++m_summary.userLogEntries;
                break;
            case Event::Kind::Action:
                break;
        }
        m_printer.event(event);
    }
}

// A stopped or failed weld is switched off by the control core after the run has ended
// (the gas closes late); the timeline shows that too.
void Run::settle() {
    const Clock::time_point deadline = Clock::now() + SETTLE_LIMIT;
    Clock::time_point quietSince = Clock::now();
    size_t seen = 0;
    while (Clock::now() < deadline) {
        print(Clock::now() - PRINT_LAG);
        const size_t count = m_summary.ioWrites + m_summary.steps + m_summary.userLogEntries;
        // A newly counted event restarts the quiet time: if the last is seen 300 ms in, the wait
        // ends at 900 ms at the earliest. A core that does not become idle and quiet is left after
        // SETTLE_LIMIT.
        if (count != seen) {
            seen = count;
            quietSince = Clock::now();
        }
        const std::string step = m_timeline.lastStep();
        const bool idle = step.empty() || step == STEP_IDLE;
        if (idle && m_motion.idle() && Clock::now() - quietSince >= SETTLE_QUIET) {
            break;
        }
        std::this_thread::sleep_for(POLL);
    }
    print(Clock::time_point::max());
}

int Run::finish() {
    const bool controllerPaused = controllerPauses() > m_pausesBefore;
    const bool controllerStopped = task::count(task::Op::StopRun) > m_stopsBefore;
    switch (m_runner.lastEnd()) {
        case runner::RunEnd::Failed:
            m_summary.end = "failed";
            m_summary.error = m_runner.lastError();
            break;
        case runner::RunEnd::Stopped:
            // The runner only knows that it was stopped; m_endedPaused tells that loop() made this
            // stop to end a pause.
            m_summary.end = m_endedPaused ? "paused" : "stopped";
            break;
        default:
            m_summary.end = "finished";
            break;
    }
    // The first match wins: an interrupt renames the end, and an error from the runner stands
    // before the reasons below. A pause from --pause-at with no restart, no error step and no
    // controller pause leaves the error empty, so it exits with EXIT_DONE.
    if (m_interrupted) {
        m_summary.end = "interrupted";
    } else if (m_summary.error.empty() && m_errorStep) {
        m_summary.error = "the control core stopped the weld with an error";
    } else if (m_summary.error.empty() && m_endedPaused && controllerPaused) {
        m_summary.error = "paused by the controller";
    } else if (m_summary.error.empty() && m_summary.end == "stopped" && !m_weStopped &&
               controllerStopped) {
        m_summary.error = "stopped by the controller";
    }
    // A failed run is not ok even if the runner gives no error text.
    m_summary.ok = m_summary.error.empty() && m_summary.end != "failed" && !m_interrupted;
    m_printer.summary(m_summary);
    if (m_interrupted) {
        return EXIT_INTERRUPTED;
    }
    return m_summary.ok ? EXIT_DONE : EXIT_RUN_ERROR;
}

int Run::refused() {
    print(Clock::time_point::max());
    for (const runner::Diagnostic& diagnostic : m_runner.diagnostics()) {
        m_printer.diagnostic(diagnostic.text());
    }
    m_summary.ms = static_cast<long>(
        std::chrono::duration_cast<milliseconds>(Clock::now() - m_origin).count());
    m_summary.end = "refused";
    m_summary.ok = false;
    // Empty after a failed load; a failed start has set its own reason.
    if (m_summary.error.empty()) {
        m_summary.error = "the program was refused";
    }
    m_printer.summary(m_summary);
    return EXIT_RUN_ERROR;
}

}  // namespace

void interruptRun() {
    // Runs inside a signal handler, so it does no more than this store; loop() makes the actual
    // stop.
    g_interrupted = 1;
}

int runProgram(const Options& options, Controller& controller, Timeline& timeline,
               Printer& printer) {
    return Run(options, controller, timeline, printer).execute();
}

}  // namespace lumvara_sim
