/*
 * Answers robot queries from settable values and logs each call with its time and thread. An
 * accepted quickMove also queues its callback on a separate motion thread, which runs it once the
 * duration has passed and no hold is left, then logs QuickMoveDone. The answers have their own
 * mutex, apart from the one that guards the motion queue. sim::clear resets queue, answers and log
 * in that order.
 */
#include "tarnel_api/plugin_motion.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "call_log.h"

namespace tarnel_api::plugin_motion {
namespace {

using Clock = std::chrono::steady_clock;

sim::Call makeCall(sim::Op op) {
    sim::Call call;
    call.op = op;
    call.time = Clock::now();
    call.thread = std::this_thread::get_id();
    return call;
}

// The motion service's own thread: runs the completions of quick moves in the order the moves
// were accepted, each when its move has "finished".
class MotionThread {
  public:
    using Done = std::function<void()>;
    using Finished = std::function<void()>;

    explicit MotionThread(Finished finished) : m_finished(std::move(finished)) {}

    void add(Done done, Clock::time_point due, bool held) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Tested under the mutex so that two first moves cannot both start a thread. The new
            // thread blocks on the same mutex until the entry below is queued.
            if (!m_thread.joinable())
                m_thread = std::thread(&MotionThread::run, this);
            m_queue.push_back({std::move(done), due, held});
        }
        m_changed.notify_all();
    }

    // Counts only the entries whose hold it lifts; moves queued without a hold keep their due
    // time.
    size_t release() {
        size_t released = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto now = Clock::now();
            for (auto& p : m_queue) {
                if (!p.held)
                    continue;
                p.held = false;
                // A move due in 500 ms becomes due now, while an overdue one keeps its earlier
                // time. It may still have to wait for an entry ahead of it.
                p.due = std::min(p.due, now);
                ++released;
            }
        }
        m_changed.notify_all();
        return released;
    }

    // A completion that is already running has left the queue and is not counted.
    size_t pending() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }

    // Also waits for a completion that is running, so that nothing of it turns up afterwards
    // (unless called by that completion).
    void drop() {
        // Declared outside the locked block so that the dropped callbacks are destroyed after the
        // mutex is released; destroying what they captured may run code that calls back in here.
        std::deque<Pending> dropped;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            dropped.swap(m_queue);
            // A completion that calls this would otherwise wait for its own end forever. Before
            // the first move m_thread has the empty id, which matches no caller, and the wait ends
            // at once because m_running is false.
            if (m_thread.get_id() != std::this_thread::get_id()) {
                m_changed.wait(lock, [this] { return !m_running; });
            }
        }
        m_changed.notify_all();
    }

  private:
    struct Pending {
        Done done;
        Clock::time_point due;
        bool held;
    };

    void run() {
        pthread_setname_np(pthread_self(), "motion");
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // Only the front entry is looked at, which keeps the order of acceptance. If the first
            // move is due at 100 ms and the second at 50 ms, the second completes after the first,
            // and a held front blocks all behind it.
            if (m_queue.empty() || m_queue.front().held) {
                m_changed.wait(lock);
                continue;
            }
            if (Clock::now() < m_queue.front().due) {
                m_changed.wait_until(lock, m_queue.front().due);
                continue;
            }
            // Taken out of the queue before unlocking, since the callback runs without the mutex
            // and may itself call quickMove, pendingQuickMoves or clear.
            Done done = std::move(m_queue.front().done);
            m_queue.pop_front();
            m_running = true;
            lock.unlock();
            if (done)
                done();
            // Reported after the callback has returned, and also for a move that came with an
            // empty callback.
            m_finished();
            // Frees what the callback captured while m_running is still true, so that a waiting
            // drop returns only after those objects are let go.
            done = nullptr;
            lock.lock();
            m_running = false;
            // Wakes a drop that waits for m_running to become false.
            m_changed.notify_all();
        }
    }

    const Finished m_finished;
    // Guards the queue, m_running and the start of m_thread.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Pending> m_queue;
    bool m_running = false;  // a completion is running
    std::thread m_thread;    // started with the first quick move; runs until the process ends
};

// The default values are also what sim::clear restores: an idle robot, zero speed, no known
// distances and quick moves that finish at once.
struct Answers {
    // An operation without an entry answers 0.
    std::map<sim::Op, int> results;
    bool idle = true;
    double tcpSpeed = 0.0;
    const_data::pose::PointAPI curPos;
    std::map<int, double> distances;
    std::chrono::milliseconds quickMoveDuration{0};
    bool hold = false;
};

struct State {
    std::mutex mutex;
    Answers answers;
    detail::CallLog<sim::Call> log;
    // The callback keeps a pointer to this State, which stays valid because the object is never
    // moved or destroyed.
    MotionThread motion{[this] { log.add(makeCall(sim::Op::QuickMoveDone)); }};
};

// Never destroyed: the plugin's detached threads may still ask while the process ends, and the
// motion thread lives as long as the process.
State& state() {
    static State* s = new State;
    return *s;
}

// Hands out a copy, so callers read it and write the log without holding the mutex.
Answers answers() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().answers;
}

int resultOf(sim::Op op) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().answers.results.find(op);
    return it == state().answers.results.end() ? 0 : it->second;
}

int intCall(sim::Op op) {
    sim::Call call = makeCall(op);
    call.result = resultOf(op);
    state().log.add(call);
    return call.result;
}

}  // namespace

int GetToBeRunNum() {
    return intCall(sim::Op::GetToBeRunNum);
}

int GetRobotExternalJointNum() {
    return intCall(sim::Op::GetRobotExternalJointNum);
}

void MotionReset() {
    state().log.add(makeCall(sim::Op::MotionReset));
}

// A nonzero result means the move was refused: it is logged, but done is neither queued nor run.
int quickMove(const MotionDataAPI& motion, const double& distance, const int& speed,
              const std::function<void()>& done) {
    sim::Call call = makeCall(sim::Op::QuickMove);
    call.motion = motion;
    call.distance = distance;
    call.speed = speed;
    call.result = resultOf(sim::Op::QuickMove);
    // Logged before it is queued, so that even with a duration of 0 the QuickMove entry comes
    // ahead of its QuickMoveDone.
    state().log.add(call);
    if (call.result == 0) {
        std::chrono::milliseconds duration;
        bool hold;
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            // Duration and hold are fixed for this move here; later changes to the settings affect
            // only later moves.
            duration = state().answers.quickMoveDuration;
            hold = state().answers.hold;
        }
        // The duration counts from the start of the call: with 200 ms, the move is due 200 ms
        // after call.time, however long the logging took.
        state().motion.add(done, call.time + duration, hold);
    }
    return call.result;
}

bool IsRobotIdle() {
    sim::Call call = makeCall(sim::Op::IsRobotIdle);
    call.result = answers().idle ? 1 : 0;
    state().log.add(call);
    return call.result != 0;
}

int UpdateFirstTrajectory() {
    return intCall(sim::Op::UpdateFirstTrajectory);
}

int UpdateJntPausePoint() {
    return intCall(sim::Op::UpdateJntPausePoint);
}

double getTcpSpeedVel() {
    const double speed = answers().tcpSpeed;
    state().log.add(makeCall(sim::Op::GetTcpSpeedVel));
    return speed;
}

// For a line without a set distance the result is NO_SUCH_MOVE and the caller's distance stays
// unchanged.
int GetDistanceToDestination(double& distance, const int& line) {
    sim::Call call = makeCall(sim::Op::GetDistanceToDestination);
    call.line = line;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto it = state().answers.distances.find(line);
        if (it == state().answers.distances.end()) {
            call.result = sim::NO_SUCH_MOVE;
        } else {
            call.distance = it->second;
            distance = it->second;
        }
    }
    state().log.add(call);
    return call.result;
}

const_data::pose::PointAPI GetCurPos() {
    auto pos = answers().curPos;
    state().log.add(makeCall(sim::Op::GetCurPos));
    return pos;
}

namespace sim {

std::vector<Call> calls() {
    return state().log.entries();
}

size_t count(Op op) {
    return state().log.count(op);
}

bool waitForCalls(Op op, size_t n, std::chrono::milliseconds timeout) {
    return state().log.waitFor(op, n, timeout);
}

// Takes effect only for operations answered through resultOf. IsRobotIdle, getTcpSpeedVel,
// GetDistanceToDestination, GetCurPos and MotionReset do not look at it.
void setResult(Op op, int result) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.results[op] = result;
}

void setRobotIdle(bool idle) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.idle = idle;
}

void setTcpSpeed(double speed) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.tcpSpeed = speed;
}

void setCurPos(const const_data::pose::PointAPI& point) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.curPos = point;
}

void setDistanceToDestination(int line, double distance) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.distances[line] = distance;
}

void setQuickMoveDuration(std::chrono::milliseconds duration) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.quickMoveDuration = duration;
}

// Passing false does not free moves that are already held; releaseQuickMoves does that.
void holdQuickMoves(bool hold) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().answers.hold = hold;
}

size_t releaseQuickMoves() {
    return state().motion.release();
}

size_t pendingQuickMoves() {
    return state().motion.pending();
}

void clear() {
    // Comes before the log is cleared, because a running completion still logs QuickMoveDone when
    // it ends. If that completion itself calls clear, its entry is added after the log was
    // emptied.
    state().motion.drop();
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().answers = Answers();
    }
    state().log.clear();
}

}  // namespace sim
}  // namespace tarnel_api::plugin_motion
