/*
 * Runs named periodic callbacks, each loop on its own thread, and keeps the loops in a
 * process-wide registry. start launches run, which sleeps until a deadline, calls the tick
 * unlocked and derives the next deadline from a fixed anchor, so the time a tick takes adds no
 * drift. m_mutex guards settings and state flags, m_threadMutex the thread handle; where both are
 * held, m_threadMutex comes first. start refuses without a positive period and a tick.
 */
#include "kemra/loop.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "g3log/g3log.h"

namespace kemra::loop {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Loop>> loops;
};

// Never destroyed: loops live as long as the process, as the runtime's own loops do, and a
// plugin may still stop its loop while static objects are torn down.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

Loop::Loop(std::string name, int type) : m_name(std::move(name)), m_type(type) {}

Loop::~Loop() {
    stop();
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool Loop::setPeriod(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        LOG(ERROR) << "loop " << m_name << ": refused period " << seconds;
        return false;
    }
    const auto period = std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
    std::lock_guard<std::mutex> lock(m_mutex);
    // A period below half a clock tick rounds to zero; it is raised to one tick because
    // nextDeadline divides by it.
    m_period = std::max(period, Clock::duration(1));
    return true;
}

double Loop::period() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::chrono::duration<double>(m_period).count();
}

void Loop::setTick(Tick tick) {
    // An empty tick is stored as null, which start refuses. Sharing the callable lets run finish a
    // call while a new tick is being set.
    auto shared = tick ? std::make_shared<const Tick>(std::move(tick)) : nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tick = std::move(shared);
}

bool Loop::start() {
    std::lock_guard<std::mutex> threadLock(m_threadMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_active || !m_finished || m_period <= Clock::duration::zero() || !m_tick)
            return false;
    }
    if (m_thread.joinable())
        m_thread.join();  // a thread that has finished
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the thread exists, so a stop that follows at once waits for run to finish
        // instead of returning early.
        m_active = true;
        m_finished = false;
    }
    m_thread = std::thread(&Loop::run, this);
    return true;
}

void Loop::stop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_active = false;
    m_wake.notify_all();
    // A tick may stop its own loop: waiting here for m_finished would never end. The join is left
    // to a later start, stop or the destructor.
    if (m_threadId == std::this_thread::get_id())
        return;
    m_wake.wait(lock, [this] { return m_finished; });
    // Released before m_threadMutex is taken, since start locks the two in the opposite order.
    lock.unlock();
    std::lock_guard<std::mutex> threadLock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool Loop::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

// The result is later than now and a whole number of periods from the anchor. With anchor 0 and
// period 10 ms, now = 25 ms gives (2 + 1) * 10 = 30 ms, and now = 20 ms also gives 30 ms.
Loop::Clock::time_point Loop::nextDeadline(Clock::time_point anchor, Clock::duration period,
                                           Clock::time_point now) {
    if (now < anchor)
        return anchor + period;
    return anchor + ((now - anchor) / period + 1) * period;
}

void Loop::run() {
    // Linux allows 15 characters and a terminator; a longer name would be refused.
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_mutex);
    m_threadId = std::this_thread::get_id();
    Clock::duration period = m_period;
    Clock::time_point anchor = Clock::now();
    Clock::time_point deadline = anchor + period;
    m_due = deadline;
    while (m_active) {
        if (m_wake.wait_until(lock, deadline, [this] { return !m_active; }))
            break;
        auto tick = m_tick;
        lock.unlock();
        try {
            if (tick)
                (*tick)();
        } catch (const std::exception& e) {
            LOG(ERROR) << "loop " << m_name << ": tick threw: " << e.what();
        } catch (...) {
            LOG(ERROR) << "loop " << m_name << ": tick threw an unknown exception";
        }
        lock.lock();
        if (m_period != period) {  // a new period counts from the deadline just served
            // If the period goes from 10 to 25 ms during the tick due at 30 ms, the next deadline
            // is 55 ms.
            anchor = deadline;
            period = m_period;
        }
        // Deadlines missed by a slow tick are skipped, never made up in a burst.
        deadline = nextDeadline(anchor, period, std::max(Clock::now(), deadline));
        // Moved on only after the tick has returned, so during a tick earliestPendingDue still
        // sees the deadline being served.
        m_due = deadline;
    }
    m_due = Clock::time_point::max();
    m_threadId = std::thread::id();
    m_finished = true;
    m_wake.notify_all();
}

std::shared_ptr<Loop> create(const std::string& name, int type) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto& slot = r.loops[name];
    // For a name already present the existing loop is returned and type is ignored.
    if (!slot)
        slot.reset(new Loop(name, type));
    return slot;
}

std::shared_ptr<Loop> find(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.loops.find(name);
    return it == r.loops.end() ? nullptr : it->second;
}

std::chrono::steady_clock::time_point earliestPendingDue() {
    auto earliest = Loop::Clock::time_point::max();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& entry : r.loops) {
        std::lock_guard<std::mutex> owed(entry.second->m_mutex);
        earliest = std::min(earliest, entry.second->m_due);
    }
    return earliest;
}

}  // namespace kemra::loop
