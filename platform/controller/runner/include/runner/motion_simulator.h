#pragma once
// The robot's motion service: runs the accepted motion commands one after the other on its own
// thread, along lines and arcs at the commanded TCP speed with a limited acceleration. Every
// move starts and ends at rest (zones are accepted and not blended). The tool's own frame is
// not modelled: every tool's centre point is the robot's TCP.
//
// Callbacks, triggers and the runtime's "startMotionCallback" run on the motion thread:
// callback type 0 when a command starts, its triggers when it is their time from the target
// (a trigger that is not due yet at the target fires there), type 2 when it reached its target,
// type 3 for every command abandoned by a stop. While it runs it keeps the runtime's motion
// state (tarnel_api::plugin_motion) up to date: TCP speed in mm/s, position, robot idle, the
// distance to destination of each queued command (the distance query numbers program lines
// from 0: a command whose update pointer names line L answers to L - 1), and the commands to
// run. Its time is the wall clock's, or, given the control core's pace (controlDue), only as
// much of it as the control core keeps up with.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runner/geometry.h"
#include "runner/motion_path.h"
#include "tarnel_api/motion_cmd.h"

namespace runner {

struct MotionOptions {
    double acceleration = 2000.0;  // mm/s²
    std::chrono::milliseconds tick{2};
    geometry::Frame start{{0.0, 0.0, 500.0}, {1.0, 0.0, 0.0, 0.0}};  // world
    // One step of a move covers at most this much time: a motion thread that was kept from
    // running goes on from where it stood instead of leaping ahead.
    std::chrono::milliseconds maxStep{8};
    // When the control core's earliest unfinished work fell due (time_point::max() when it owes
    // nothing). Given, a move takes no step after a published one until the control core has
    // done all that was due by then, so it sees the motion in the steps it would in real time
    // however slowly it runs. Not given, the motion follows the wall clock alone.
    std::function<std::chrono::steady_clock::time_point()> controlDue{};
    // A control core behind for longer than this (stuck, or waiting for the robot itself) no
    // longer holds the motion until it has caught up.
    std::chrono::milliseconds controlWait{10000};
};

struct MotionEvent {
    enum class Kind { Start, Trigger, Finish, Failed };

    Kind kind = Kind::Start;
    uint64_t command = 0;  // 1 for the first command accepted
    bool stepBack = false;
    std::string file;
    int line = 0;
    std::chrono::steady_clock::time_point time;
    geometry::Vec3 position{};  // world
};

class MotionSimulator : public tarnel_api::motion_cmd::sim::Backend {
  public:
    // Answers of send besides 0.
    static constexpr int kRefusedMoveType = 1;
    static constexpr int kRefusedSpeed = 2;      // TCP speed below 1 mm/s or not finite
    static constexpr int kRefusedGeometry = 3;   // a point out of reach or no circle through them
    static constexpr int kRefusedNoHistory = 4;  // step back over a command not run forwards

    explicit MotionSimulator(MotionOptions options = {});
    ~MotionSimulator() override;
    MotionSimulator(const MotionSimulator&) = delete;
    MotionSimulator& operator=(const MotionSimulator&) = delete;

    int send(const tarnel_api::motion_cmd::MotionCmdArgsAPI& args, bool step_back) override;
    bool previousTarget(tarnel_api::const_data::pose::PointAPI& point) override;
    tarnel_api::const_data::pose::PointAPI currentPosition(
        const tarnel_api::const_data::pose::ToolAPI& tool,
        const tarnel_api::const_data::pose::WobjAPI& wobj) override;

    // Decelerates to a standstill on the path; resume goes on from there.
    void pause();
    void resume();
    // Halts at once and abandons every command (type 3 callbacks, in order).
    void stop();
    // Stops and ends the thread; no callback runs afterwards.
    void shutdown();

    bool paused() const;
    // No command queued or running.
    bool idle() const;
    // Commands accepted and not finished, the running one included.
    size_t pending() const;
    // The robot stands still.
    bool atRest() const;
    double tcpSpeed() const;  // mm/s
    geometry::Frame position() const;
    std::vector<MotionEvent> events() const;
    bool waitIdle(std::chrono::milliseconds timeout) const;

    // Called on the motion thread after every start, finish, failure and standstill; once this
    // returns, the previous listener is not running and never runs again.
    void setListener(std::function<void()> listener);
    void setStartMotionCallback(tarnel_api::motion_cmd::StartMotionCallbackFn callback);

  private:
    using Action = std::function<void()>;

    struct Command {
        uint64_t id = 0;
        tarnel_api::motion_cmd::MotionCmdArgsAPI args;
        bool stepBack = false;
        MotionPath path;
        double speed = 0.0;  // commanded, mm/s
        double done = 0.0;   // path length covered
        bool started = false;
        std::vector<bool> fired;
        tarnel_api::const_data::pose::PointAPI startPoint;
    };
    // A forward command, for stepping back over it.
    struct Done {
        std::string file;
        int line = 0;
        geometry::Frame start;
        geometry::Vec3 via{};
        bool arc = false;
    };

    void run();
    // Whether the control core still owes work due by `published`, the last step handed over.
    bool heldByControl(std::chrono::steady_clock::time_point published,
                       std::chrono::steady_clock::time_point now);
    void advance(double dt, std::vector<Action>& actions);
    void startFront(std::vector<Action>& actions);
    void finishFront(std::vector<Action>& actions);
    void fireDueTriggers(Command& command, bool all, std::vector<Action>& actions);
    double timeToNextTrigger(const Command& command) const;
    double remainingTime(const Command& command) const;
    int planForward(const tarnel_api::motion_cmd::MotionCmdArgsAPI& args,
                    const geometry::Frame& from, MotionPath& path) const;
    int planBack(const tarnel_api::motion_cmd::MotionCmdArgsAPI& args, const geometry::Frame& from,
                 MotionPath& path);
    geometry::Frame queueEnd() const;
    void record(MotionEvent::Kind kind, const Command& command);
    std::function<void()> snapshot();
    void runActions(std::vector<Action>& actions);

    const MotionOptions m_options;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Command> m_queue;
    std::vector<Done> m_history;
    geometry::Frame m_position;
    double m_speed = 0.0;  // mm/s
    bool m_paused = false;
    bool m_shutdown = false;
    bool m_wasMoving = false;
    std::chrono::steady_clock::time_point m_heldSince;  // motion thread only
    bool m_held = false;                                // motion thread only
    bool m_overrun = false;  // held past controlWait: goes on until the control core caught up
    bool m_busy = false;             // the motion thread runs callbacks
    std::vector<Action> m_deferred;  // callbacks of abandoned commands, for the motion thread
    std::vector<int> m_finishedLines;
    uint64_t m_nextId = 1;
    bool m_hasPrevious = false;
    tarnel_api::const_data::pose::PointAPI m_previousTarget;
    std::vector<MotionEvent> m_events;
    std::mutex m_listenerMutex;  // held while the listener runs or is replaced
    std::function<void()> m_listener;
    tarnel_api::motion_cmd::StartMotionCallbackFn m_startMotion;
    std::thread m_thread;
};

}  // namespace runner
