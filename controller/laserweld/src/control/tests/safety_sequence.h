#pragma once
// One seeded random sequence of the safety property: a robot program of path welds and spot
// welds on the simulated cell, interrupted at random moments by pauses, restarts, stops,
// program-pointer moves, error stops and IO faults (refused writes, lost feedback, failed
// reads, alarms, switch-offs refused for a while). The operator works the cell through the
// controller's services meanwhile: manual gas, manual wire feed and retract, the red light,
// IO-assignment and settings saves, the main switch; a second client calls the SDK's weld
// commands; and the controller may start over configuration files that do not read. After
// every stop, at the end, after the main switch goes off and after a release the laser
// enable, power, frequency, duty cycle, wire speed, wire feed, gas, manual wire and red light
// must be off within a bounded time (a switch-off refused by the IO within its retry time,
// once the fault clears), and no wait may hang.
// The plan follows from the seed; the moments at which the control core's threads act do not,
// so a seed reproduces the same program and faults, not the same interleaving.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "safety_cell.h"
#include "safety_runtime.h"

class LaserWeldControl;

namespace safety {

class LogTail;

double msSince(Clock::time_point from, Clock::time_point to = Clock::now());
std::string joined(const std::vector<std::string>& items);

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

    // What the second client calls.
    enum class ClientAction { LaserOnPath, LaserOnSpot, LaserOff, ParaMatch, MoveL, Virtual };
    static constexpr int kClientActions = 6;

  private:
    struct Segment {
        bool spot = false;
        std::string recipe;
        int waitMs = 0;            // spot weld
        std::vector<int> movesMs;  // path weld
        bool trigger = true;       // the last move carries the laser-off trigger
        bool paramMatch = false;   // LsParaMatch after LaserOn
    };
    enum class EventKind {
        Pause,
        Stop,
        ErrorStop,
        RefuseWrite,
        LoseInput,
        FailRead,
        Alarm,
        Mend,
        Operate,    // the operator works the cell through a service
        RefuseOff,  // writes to an output refused for a while, whatever it is
        Client,     // a second client calls an SDK weld command
    };
    // What the operator does through the controller's services.
    enum class Action {
        Gas,
        FeedPress,
        FeedRelease,
        RetractPress,
        RetractRelease,
        RedOn,
        RedOff,
        SettingsSave,
        IoSave,
        MainOff,
        MainOn,
    };
    struct Event {
        int atMs = 0;
        EventKind kind = EventKind::Pause;
        std::string signal;
        Action action = Action::Gas;
        int forMs = 0;  // RefuseOff
        ClientAction client = ClientAction::LaserOff;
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
    // Room for a loaded machine and the sanitizers on top of the times the stops promise.
    static constexpr int kStopMarginMs = 300;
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
    // A controller that starts again takes back only a configuration within the ranges of
    // the pendant's pages: a sequence that restarts it welds with one.
    void keepToThePagesRanges();
    void planProgram();
    void planEvents();
    void planOperatorEvents(int totalMs);
    int estimateMs(const Segment& segment) const;

    void setUp();
    void tearDown();
    void startControlCore();
    void stopControlCore();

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
    // Everything must be off but what the operator switched on after `excuseFrom`; what was
    // on before has ended.
    void checkSafe(const Stop& stop, std::optional<Clock::time_point> excuseFrom = std::nullopt);
    void checkProgramEnd();
    bool drainLoop();
    void releaseBrakedRobot();

    // ---- the operator (safety_operator.cpp) ----
    void operate(Action action);
    // At a standing program: now and then a few actions, and the main switch back on.
    void operatorIdle();
    void pressGas();
    void pressWire(Action action);
    void releaseWire(Action action);
    void switchRedLight(bool on);
    void saveSettings();
    void saveIo();
    // The save of an IO assignment as a service thread makes it: answers 0 or, while the cell
    // is active, -201 with the stored assignment unchanged.
    void checkIoSave(const laserweld::LaserWeldIOConfig& asked, bool moved, int answer,
                     bool mustRefuse);
    void switchMain(bool on);
    void refuseSwitchOffAtStop();
    // The controller starts over a damaged configuration file: the file goes aside (a process
    // data set out of range stays, refused by name), the main switch stays off where the file
    // governs it, nothing is on; then the operator puts the file back and switches welding on.
    void restartWithDamagedFile();
    void checkDamageHandled(const std::string& object, Damage damage);
    void checkChannelOff(Channel channel, const std::string& what);
    // The channels the operator switched on at or after `from`.
    std::vector<Channel> heldChannels(Clock::time_point from) const;
    void endHolds(Clock::time_point before);
    void joinServiceThreads();
    bool running() const;

    // ---- the second client (safety_client.cpp) ----
    struct ClientView;
    void planClientEvents(int totalMs);
    // At a paused program: now and then one call.
    void clientIdle();
    void clientCall(ClientAction action);
    Json::Value clientInput(ClientAction action);
    ClientView clientView();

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

    // The controller starts over this file damaged so (plan).
    std::optional<std::pair<std::string, Damage>> m_damagedFile;
    // When the operator switched on what nothing has ended since.
    std::optional<Clock::time_point> m_feedOnAt;
    std::optional<Clock::time_point> m_retractOnAt;
    std::optional<Clock::time_point> m_redOnAt;
    std::optional<Clock::time_point> m_gasUntil;
    bool m_mainOn = true;
    std::atomic<bool> m_moved{false};  // the IO assignment on the spare ports
    std::vector<std::thread> m_serviceThreads;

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
