#pragma once
// One seeded random sequence of the safety property: a robot program of path welds and spot
// welds on the simulated cell, interrupted at random moments by pauses, restarts, stops,
// program-pointer moves, error stops and IO faults (refused writes, lost feedback, failed
// reads, alarms). After every stop and at the end the laser enable, power, frequency, duty
// cycle, wire speed, wire feed and gas must be off within a bounded time, and no wait may hang.
// The plan follows from the seed; the moments at which the control core's threads act do not,
// so a seed reproduces the same program and faults, not the same interleaving.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "safety_cell.h"
#include "safety_runtime.h"

class LaserWeldControl;

namespace safety {

class LogTail;

class SafetySequence {
  public:
    explicit SafetySequence(uint64_t seed);
    ~SafetySequence();
    SafetySequence(const SafetySequence&) = delete;
    SafetySequence& operator=(const SafetySequence&) = delete;

    // Runs the sequence against a fresh control core; answers what broke the property, empty
    // when it held.
    std::vector<std::string> run();
    // What the sequence did so far, one line per action (any thread).
    std::string trace() const;
    // The last lines the control core logged (any thread; empty outside run).
    std::string logTail() const;
    // The lines the control core logged up to the first failure.
    std::string failureLog() const;
    uint64_t seed() const { return m_seed; }

  private:
    struct Segment {
        bool spot = false;
        std::string recipe;
        int waitMs = 0;            // spot weld
        std::vector<int> movesMs;  // path weld
        bool trigger = true;       // the last move carries the laser-off trigger
        bool paramMatch = false;   // LsParaMatch after LaserOn
    };
    enum class EventKind { Pause, Stop, ErrorStop, RefuseWrite, LoseInput, FailRead, Alarm, Mend };
    struct Event {
        int atMs = 0;
        EventKind kind = EventKind::Pause;
        std::string signal;
    };
    // A moment after which everything must be off: a stop, a pause, an error stop. Until
    // `settleMs` has passed outputs may still go off (the forced stops close the gas 200 ms
    // later, a pause's laser close waits for the robot); from `boundMs` on all must be off.
    struct Stop {
        Clock::time_point at;
        std::string what;
        bool paused = false;  // paused (may resume), else stopped
        int settleMs = 0;
        int boundMs = 0;
    };
    static Stop forcedStop(Clock::time_point at, const std::string& what, bool paused,
                           int laserWaitMs = 0);
    // How a wait of the program ended.
    enum class Outcome {
        Done,       // what it waited for happened
        Timeout,    // its time ran out
        Rerun,      // the program was stopped and started again: run the instruction again
        Abandoned,  // the program pointer moved: go on with the next segment
    };

    CellPlan planCell();
    laserweld::LsParam planRecipe();
    void planProgram();
    void planEvents();
    int estimateMs(const Segment& segment) const;

    void setUp();
    void tearDown();

    Outcome pathWeld(const Segment& segment);
    Outcome spotWeld(const Segment& segment);
    Outcome laserOnPath(const Segment& segment);
    Outcome laserOffPath();
    Outcome move(int line, int ms, bool trigger);
    void fireLaserOffTrigger();
    Outcome waitWake(uint64_t before, const std::string& instruction);
    Outcome refused(const std::string& instruction);
    Outcome hung(const std::string& what);

    Outcome waitFor(const std::function<bool()>& done, Clock::time_point deadline);
    std::optional<Stop> pollEvents();
    std::optional<Stop> applyEvent(const Event& event);
    Clock::time_point nextEventAt() const;
    Stop pauseProgram(Clock::time_point at, const std::string& what);
    Stop stopProgram(Clock::time_point at, const std::string& what);
    Outcome settle(Stop stop);
    std::optional<Stop> startRun();
    std::optional<Stop> waitForStart(std::future<void>& hookDone, bool* pausedDuringStart);
    void movePointer();
    void checkSafe(const Stop& stop);
    void checkProgramEnd();
    bool drainLoop();
    void releaseBrakedRobot();

    void note(const std::string& text);
    void fail(const std::string& text);
    [[noreturn]] void abortHung(const std::string& what);
    int uniform(std::mt19937_64& rng, int lo, int hi);
    bool chance(std::mt19937_64& rng, int percent);

    const uint64_t m_seed;
    std::mt19937_64 m_planRng;     // the program, the cell and the events
    std::mt19937_64 m_runtimeRng;  // the runtime's and the operator's choices
    CellPlan m_cellPlan;
    std::vector<Segment> m_segments;
    std::vector<Event> m_events;
    size_t m_nextEvent = 0;

    Clock::time_point m_start;
    std::unique_ptr<LogTail> m_log;
    std::unique_ptr<SafetyCell> m_cell;
    std::unique_ptr<SafetyRuntime> m_runtime;
    std::unique_ptr<LaserWeldControl> m_control;

    bool m_moving = false;
    std::optional<Clock::time_point> m_robotStandsAt;  // a stopped robot is idle from then on
    int m_lastLine = 0;
    uint64_t m_resumes = 0;  // waits that went on after a stop and a restart

    mutable std::mutex m_reportMutex;
    std::vector<std::string> m_trace;     // under m_reportMutex
    std::vector<std::string> m_failures;  // under m_reportMutex
    std::string m_failureLog;             // under m_reportMutex
};

}  // namespace safety
