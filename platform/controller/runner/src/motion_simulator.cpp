/*
 * Simulates robot motion in real time on a thread of its own. send() plans a path and queues a
 * command; run() wakes at each tick, moves the front command along through advance(), and collects
 * callbacks and state snapshots as actions. One mutex guards the queue, position, speed and
 * history, and the actions run with it released, so a callback can itself call send() or pause().
 * A new command is planned from the end of the queue, not from where the robot is now. stop() and
 * shutdown() fail what is queued and leave the failure callbacks to the motion thread.
 */
#include "runner/motion_simulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "g3log/g3log.h"
#include "runner/program_data.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;
// A step cut at a trigger's due point may stop a hair short of it.
constexpr double kDueSlack = 1e-4;  // s
using tarnel_api::const_data::pose::PointAPI;
using namespace tarnel_api::motion_cmd;
namespace pm = tarnel_api::plugin_motion;

// Points are given relative to a work object, while paths and m_position are in world coordinates.
geometry::Frame worldOf(const PointAPI& point, const tarnel_api::const_data::pose::WobjAPI& wobj) {
    return geometry::compose(geometry::wobjFrame(wobj), geometry::toFrame(point.pose));
}

PointAPI pointOf(const geometry::Frame& frame) {
    PointAPI point;
    point.pose = geometry::toPose(frame);
    return point;
}

}  // namespace

MotionSimulator::MotionSimulator(MotionOptions options)
    : m_options(options), m_position(options.start) {
    m_position.orientation = geometry::normalized(m_position.orientation);
    // Started in the body, once the members are constructed, because run() reads the position and
    // the queue at once.
    m_thread = std::thread(&MotionSimulator::run, this);
}

MotionSimulator::~MotionSimulator() {
    shutdown();
}

// Returns 0 once the command is queued, or one of the kRefused codes. The checks and the planning
// come before the first change to the queue and the previous target, so a refused move leaves both
// alone.
int MotionSimulator::send(const MotionCmdArgsAPI& args, bool step_back) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_shutdown)
        return kRefusedMoveType;
    const double speed = args.speed().tcp * 1000.0;
    // Speeds arrive in m/s and are kept in mm/s, so 0.25 becomes 250. The negated comparison also
    // refuses NaN, which fails every ordering test.
    if (!(speed >= MIN_TCP_SPEED_MM_S) || !std::isfinite(speed)) {
        LOG(WARN) << "motion refused: TCP speed " << speed << " mm/s, the least is 1 mm/s";
        return kRefusedSpeed;
    }
    const geometry::Frame from = queueEnd();
    Command command;
    const int refused =
        step_back ? planBack(args, from, command.path) : planForward(args, from, command.path);
    if (refused != 0)
        return refused;

    command.id = m_nextId++;
    command.args = args;
    command.stepBack = step_back;
    command.speed = speed;
    // One flag per trigger, matched by index, so that a trigger fires once per command.
    command.fired.assign(args.triggers().size(), false);
    const geometry::Frame inWobj =
        geometry::compose(geometry::inverse(geometry::wobjFrame(args.wobj())), from);
    // The first move has no earlier target, so its start point is the end of the queue expressed
    // in the move's own work object.
    command.startPoint = m_hasPrevious ? m_previousTarget : pointOf(inWobj);
    m_previousTarget =
        step_back ? pointOf(geometry::compose(geometry::inverse(geometry::wobjFrame(args.wobj())),
                                              command.path.end()))
                  : args.targetPoint();
    m_hasPrevious = true;
    m_queue.push_back(std::move(command));
    m_changed.notify_all();
    return 0;
}

int MotionSimulator::planForward(const MotionCmdArgsAPI& args, const geometry::Frame& from,
                                 MotionPath& path) const {
    // Both points are checked before the move type is looked at, so a linear move with a joint or
    // unreachable auxiliary point is refused as well.
    if (args.targetPoint().is_joint || args.auxPoint().is_joint)
        return kRefusedGeometry;
    const geometry::Frame target = worldOf(args.targetPoint(), args.wobj());
    const geometry::Vec3 aux = worldOf(args.auxPoint(), args.wobj()).position;
    if (!withinReach(target.position) || !withinReach(aux)) {
        LOG(WARN) << "motion refused: a point beyond " << reachText();
        return kRefusedGeometry;
    }
    std::string error;
    const MoveTypeAPI type = args.moveType();
    // A joint move is simulated as a straight line in space, just like a linear one.
    if (type == MOVE_TYPE_JOINT || type == MOVE_TYPE_LINEAR) {
        path = MotionPath::line(from, target);
        return 0;
    }
    if (type == MOVE_TYPE_CIRCULAR) {
        if (MotionPath::arc(from, aux, target, path, error))
            return 0;
    } else if (type == MOVE_TYPE_CIRCULAR_ORIENT) {
        if (MotionPath::circle(from, aux, target.position, args.angle(), path, error))
            return 0;
    } else {
        return kRefusedMoveType;
    }
    LOG(WARN) << "motion refused: " << error;
    return kRefusedGeometry;
}

int MotionSimulator::planBack(const MotionCmdArgsAPI& args, const geometry::Frame& from,
                              MotionPath& path) {
    const UpdatePointerAPI& pointer = args.updatePointer();
    auto it = std::find_if(m_history.rbegin(), m_history.rend(), [&](const Done& done) {
        return done.file == pointer.file && done.line == pointer.line;
    });
    if (it == m_history.rend())
        return kRefusedNoHistory;
    // Copied because the erase below destroys the record that the iterator refers to.
    const Done done = *it;
    // base() of a reverse iterator points one past its element, hence the step back.
    m_history.erase(std::prev(it.base()), m_history.end());
    std::string error;
    // An arc is retraced through its own auxiliary point. If the three points define no circle
    // from here, arc() leaves the path alone and a straight line takes its place. Moves by angle
    // have done.arc unset and go back in a line.
    if (done.arc && MotionPath::arc(from, done.via, done.start, path, error))
        return 0;
    path = MotionPath::line(from, done.start);
    return 0;
}

// Needs the mutex held, as the queue and the position change on the motion thread.
geometry::Frame MotionSimulator::queueEnd() const {
    return m_queue.empty() ? m_position : m_queue.back().path.end();
}

bool MotionSimulator::previousTarget(PointAPI& point) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_hasPrevious)
        return false;
    point = m_previousTarget;
    return true;
}

PointAPI MotionSimulator::currentPosition(const tarnel_api::const_data::pose::ToolAPI&,
                                          const tarnel_api::const_data::pose::WobjAPI& wobj) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return pointOf(geometry::compose(geometry::inverse(geometry::wobjFrame(wobj)), m_position));
}

// Sets the flag only; advance() then brakes over the next steps, so the robot may still be moving
// when this returns.
void MotionSimulator::pause() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = true;
    m_changed.notify_all();
}

void MotionSimulator::resume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = false;
    m_changed.notify_all();
}

// Fails every queued command, the one under way included. The speed drops to 0 at once, without
// braking, and the position stays where the last step left it. The failure callbacks are deferred
// to run(), because calling them here would run them under the mutex.
void MotionSimulator::stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Command& command : m_queue) {
        record(MotionEvent::Kind::Failed, command);
        if (auto failed = command.args.callback(CALLBACK_MOVE_FAILED)) {
            m_deferred.push_back(failed);
        }
        // Makes the next snapshot publish a distance of 0 for this line.
        m_finishedLines.push_back(command.args.updatePointer().line);
    }
    m_queue.clear();
    m_speed = 0.0;
    m_paused = false;
    m_changed.notify_all();
}

// stop() comes first, so its failure callbacks are already deferred when the flag goes up, and
// run() hands them over before it leaves. After the join the thread is no longer joinable, so the
// destructor's later call skips that step.
void MotionSimulator::shutdown() {
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shutdown = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void MotionSimulator::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto last = Clock::now();
    auto published = last;  // when the last step was handed over
    const double maxStep = std::chrono::duration<double>(m_options.maxStep).count();
    // The first round publishes the start position before there is any move.
    std::vector<Action> actions{snapshot()};
    for (;;) {
        actions.insert(actions.end(), m_deferred.begin(), m_deferred.end());
        m_deferred.clear();
        // A paused robot that still has speed counts as moving, so the braking is carried through
        // to a standstill.
        const bool moving = !m_queue.empty() && !(m_paused && m_speed == 0.0);
        const auto now = Clock::now();
        // Time spent waiting for the control core, or kept from running, is not made up.
        bool stepping = false;
        if (moving) {
            stepping = !heldByControl(published, now);
        } else {
            m_held = false;
            m_overrun = false;
        }
        // The step is measured from the clock but capped at maxStep, so a thread that wakes late
        // does not make the robot jump.
        if (stepping)
            advance(std::min(std::chrono::duration<double>(now - last).count(), maxStep), actions);
        last = now;
        // Every step of a move publishes speed, position and distances, so that what the
        // plugin reads mid-move is current.
        if (!actions.empty() || stepping || moving != m_wasMoving)
            actions.push_back(snapshot());
        m_wasMoving = moving;
        if (!actions.empty()) {
            // Covers the time the mutex is released: the queue may already be empty while the
            // finish callback is still running, and idle() and waitIdle() must not report idle
            // then.
            m_busy = true;
            lock.unlock();
            runActions(actions);
            lock.lock();
            // Stamped after the actions have run, for heldByControl() to compare with
            // controlDue().
            if (stepping)
                published = Clock::now();
            m_busy = false;
            m_changed.notify_all();
            // After the callbacks, so that the listener sees the state they left.
            lock.unlock();
            {
                std::lock_guard<std::mutex> listening(m_listenerMutex);
                if (m_listener)
                    m_listener();
            }
            lock.lock();
        }
        // Leaves only when no deferred callback remains. A stop() during the actions above may
        // have added some, and these get another round.
        if (m_shutdown && m_deferred.empty())
            break;
        // An early notification does no harm here, since the next step is sized by the time that
        // really passed.
        if (moving) {
            m_changed.wait_for(lock, m_options.tick);
        } else {
            m_changed.wait(lock, [this] {
                return m_shutdown || !m_deferred.empty() ||
                       (!m_queue.empty() && !(m_paused && m_speed == 0.0));
            });
            // Without this reset the first step after a rest would count the time spent waiting.
            last = Clock::now();
        }
    }
}

// Decides whether the next step must wait. The robot is free while controlDue() is later than the
// last published step, or when no controlDue is set. Otherwise it is held for up to controlWait,
// and after that m_overrun lets it go on until controlDue() passes the last step. Needs the mutex
// held.
bool MotionSimulator::heldByControl(Clock::time_point published, Clock::time_point now) {
    if (!m_options.controlDue || m_options.controlDue() > published) {
        m_held = false;
        m_overrun = false;
        return false;
    }
    // The flag stays set for the whole delay, so the warning below is logged once and not at every
    // step.
    if (m_overrun)
        return false;
    if (!m_held) {
        m_held = true;
        m_heldSince = now;
    }
    if (now - m_heldSince < m_options.controlWait)
        return true;
    m_overrun = true;
    LOG(WARN) << "motion: the control core has been behind for "
              << std::chrono::duration_cast<std::chrono::milliseconds>(now - m_heldSince).count()
              << " ms; the robot goes on without waiting until it has caught up";
    return false;
}

// Each action has its own try block, so one that throws neither keeps the others from running nor
// ends the motion thread. The list is emptied for reuse.
void MotionSimulator::runActions(std::vector<Action>& actions) {
    for (const Action& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            LOG(ERROR) << "motion callback threw: " << e.what();
        } catch (...) {
            LOG(ERROR) << "motion callback threw";
        }
    }
    actions.clear();
}

// Moves the front command by one step of dt seconds. Needs the mutex held and a queue that is not
// empty, which run() ensures through its moving flag.
void MotionSimulator::advance(double dt, std::vector<Action>& actions) {
    Command& command = m_queue.front();
    if (!command.started)
        startFront(actions);
    // A step ends where the next trigger falls due, so that it fires its full time before the
    // target however late the thread ran.
    if (!m_paused)
        dt = std::min(dt, timeToNextTrigger(command));
    const double a = m_options.acceleration;
    const double rest = command.path.length() - command.done;
    const double target = m_paused ? 0.0 : command.speed;
    // The speed changes by at most a * dt: at 1000 mm/s² and 0.01 s that is 10 mm/s. Braking under
    // a pause is clamped to exactly 0.0, which the comparisons with 0.0 in run() and atRest() rely
    // on.
    double v =
        m_speed < target ? std::min(m_speed + a * dt, target) : std::max(m_speed - a * dt, target);
    // Slow enough to stop at the target; a small creep keeps the last bit finite.
    const double stopping = std::sqrt(2.0 * a * std::max(rest, 0.0));
    // With 1000 mm/s² and 20 mm left, stopping is sqrt(2 * 1000 * 20) = 200 mm/s. A pause leaves
    // out the creep, so that the robot can come to rest short of the target.
    v = std::min(v, m_paused ? stopping : std::max(stopping, a * dt));
    const double step = v * dt;
    m_speed = v;
    // Reaching or passing the end lands exactly on it, and a path of no length finishes here in
    // its first step. finishFront() removes the command, so the reference must not be used after
    // it.
    if (step >= rest) {
        command.done = command.path.length();
        m_position = command.path.end();
        finishFront(actions);
        return;
    }
    command.done += step;
    m_position = command.path.at(command.done);
    if (!m_paused)
        fireDueTriggers(command, false, actions);
}

// Queues the actions in a fixed order: the snapshot, the move's start callback, the start-motion
// callback, then the triggers already due.
void MotionSimulator::startFront(std::vector<Action>& actions) {
    Command& command = m_queue.front();
    command.started = true;
    record(MotionEvent::Kind::Start, command);
    // The runtime knows the move's distance before its start callback asks for it.
    actions.push_back(snapshot());
    if (auto started = command.args.callback(CALLBACK_MOVE_START))
        actions.push_back(started);
    if (m_startMotion) {
        pm::MotionDataAPI motion;
        motion.speed = command.args.speed();
        motion.zone = command.args.zone();
        motion.targetPoint = command.args.targetPoint();
        motion.startPoint = command.startPoint;
        motion.auxPoint = command.args.auxPoint();
        motion.tool = command.args.tool();
        motion.wobj = command.args.wobj();
        motion.moveType = command.args.moveType();
        // The data is copied into the action, because the command may have left the queue by the
        // time it runs.
        actions.push_back([callback = m_startMotion, motion] { callback(motion); });
    }
    // A trigger set for longer than the whole move takes fires right at the start.
    fireDueTriggers(command, false, actions);
}

void MotionSimulator::finishFront(std::vector<Action>& actions) {
    Command& command = m_queue.front();
    // Triggers still waiting fire now, ahead of the finish callback, so none is lost with the
    // command.
    fireDueTriggers(command, true, actions);
    record(MotionEvent::Kind::Finish, command);
    if (auto finished = command.args.callback(CALLBACK_MOVE_FINISH))
        actions.push_back(finished);
    // Steps back are not recorded, so the history holds forward moves only, in the order they
    // finished.
    if (!command.stepBack) {
        Done done;
        done.file = command.args.updatePointer().file;
        done.line = command.args.updatePointer().line;
        done.start = command.path.start();
        done.via = worldOf(command.args.auxPoint(), command.args.wobj()).position;
        done.arc = command.args.moveType() == MOVE_TYPE_CIRCULAR;
        m_history.push_back(done);
    }
    m_finishedLines.push_back(command.args.updatePointer().line);
    m_queue.pop_front();
    // Each command ends at a standstill, and the next one accelerates from 0.
    m_speed = 0.0;
}

void MotionSimulator::fireDueTriggers(Command& command, bool all, std::vector<Action>& actions) {
    const auto& triggers = command.args.triggers();
    const double remaining = all ? 0.0 : remainingTime(command);
    for (size_t i = 0; i < triggers.size(); ++i) {
        // A trigger set to 0.5 s fires once 0.5001 s or less remain. Negative times count as 0,
        // which means at the target.
        if (command.fired[i] || (!all && remaining > std::max(triggers[i].time, 0.0) + kDueSlack))
            continue;
        command.fired[i] = true;
        // The event is recorded even for a trigger without a callback.
        record(MotionEvent::Kind::Trigger, command);
        if (triggers[i].callback)
            actions.push_back(triggers[i].callback);
    }
}

double MotionSimulator::timeToNextTrigger(const Command& command) const {
    const auto& triggers = command.args.triggers();
    const double remaining = remainingTime(command);
    double next = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < triggers.size(); ++i) {
        if (!command.fired[i])
            next = std::min(next, std::max(remaining - std::max(triggers[i].time, 0.0), 0.0));
    }
    return next;
}

// Time to the target for speeding up, cruising and braking to 0. From rest with 100 mm to go, 200
// mm/s and 1000 mm/s², the ramps take 20 mm and 0.2 s each and the remaining 60 mm take 0.3 s, so
// the result is 0.7 s.
double MotionSimulator::remainingTime(const Command& command) const {
    const double a = m_options.acceleration;
    const double rest = command.path.length() - command.done;
    if (rest <= 0)
        return 0.0;
    const double v = std::max(m_speed, 0.0);
    // The square root is the top speed when there is no room to cruise: speeding up from v and
    // braking to 0 then use up the whole rest.
    const double peak = std::min(command.speed, std::sqrt(a * rest + v * v / 2.0));
    // Faster than the profile allows, so the estimate is even braking over the rest, at a mean
    // speed of v / 2.
    if (peak < v)
        return 2.0 * rest / v;
    const double cruise =
        std::max(0.0, rest - (peak * peak - v * v) / (2 * a) - peak * peak / (2 * a));
    return (peak - v) / a + cruise / peak + peak / a;
}

void MotionSimulator::record(MotionEvent::Kind kind, const Command& command) {
    MotionEvent event;
    event.kind = kind;
    event.command = command.id;
    event.stepBack = command.stepBack;
    event.file = command.args.updatePointer().file;
    event.line = command.args.updatePointer().line;
    event.time = Clock::now();
    event.position = m_position.position;
    m_events.push_back(event);
}

// The runtime's view of the motion, taken under the lock and handed over outside it.
std::function<void()> MotionSimulator::snapshot() {
    // The distance query numbers lines from 0, the update pointers from 1.
    std::vector<std::pair<int, double>> distances;
    for (const Command& command : m_queue) {
        if (!command.stepBack) {
            distances.emplace_back(command.args.updatePointer().line - 1,
                                   command.path.length() - command.done);
        }
    }
    for (int line : m_finishedLines)
        distances.emplace_back(line - 1, 0.0);
    // Cleared so that a finished line is published as 0 once and not in each later snapshot.
    m_finishedLines.clear();
    const double speed = m_speed;
    const bool idle = speed == 0.0 && (m_queue.empty() || m_paused);
    const int toRun = static_cast<int>(m_queue.size());
    const PointAPI position = pointOf(m_position);
    // The action holds copies of the values and not the simulator, so it can run without the
    // mutex.
    return [=] {
        // Distances of finished commands first, so that a line queued again keeps its own.
        for (auto it = distances.rbegin(); it != distances.rend(); ++it) {
            // Going backwards also lets the command nearest the front win when one line is queued
            // twice.
            pm::sim::setDistanceToDestination(it->first, it->second);
        }
        pm::sim::setTcpSpeed(speed);
        pm::sim::setCurPos(position);
        pm::sim::setRobotIdle(idle);
        pm::sim::setResult(pm::sim::Op::GetToBeRunNum, toRun);
    };
}

bool MotionSimulator::paused() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paused;
}

bool MotionSimulator::idle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && m_deferred.empty() && !m_busy;
}

size_t MotionSimulator::pending() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

bool MotionSimulator::atRest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed == 0.0;
}

double MotionSimulator::tcpSpeed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed;
}

geometry::Frame MotionSimulator::position() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_position;
}

std::vector<MotionEvent> MotionSimulator::events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

// Returns false on a timeout. A paused simulator with commands still queued does not count as
// idle, so the wait then lasts until someone resumes or stops it.
bool MotionSimulator::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [this] { return m_queue.empty() && m_deferred.empty() && !m_busy; });
}

void MotionSimulator::setListener(std::function<void()> listener) {
    // run() holds this mutex while it calls the listener, so the old listener is no longer running
    // once this returns. For the same reason a listener must not call setListener().
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listener = std::move(listener);
}

void MotionSimulator::setStartMotionCallback(StartMotionCallbackFn callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startMotion = std::move(callback);
}

}  // namespace runner
