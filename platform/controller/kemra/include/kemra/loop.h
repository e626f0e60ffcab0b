#pragma once
// The runtime's periodic loops: each ticks on its own thread at absolute deadlines of the
// steady clock, so a slow tick never shifts the ones after it. The runtime owns its loops.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kemra::loop {

class Loop {
  public:
    using Tick = std::function<void()>;

    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    const std::string& name() const { return m_name; }
    int type() const { return m_type; }

    // Seconds between ticks; false (and no change) unless finite and above 0. A running loop
    // takes a new period from its next deadline on.
    bool setPeriod(double seconds);
    double period() const;
    void setTick(Tick tick);

    // Starts the thread; the first tick comes one period after the start. False when the loop
    // runs already or has no valid period or no tick.
    bool start();
    // Waits for the thread, so no tick runs after it returns; called from a tick it only ends
    // the loop after that tick.
    void stop();
    bool isRunning() const;

  private:
    friend std::shared_ptr<Loop> create(const std::string& name, int type);
    friend std::chrono::steady_clock::time_point earliestPendingDue();
    using Clock = std::chrono::steady_clock;

    Loop(std::string name, int type);
    void run();
    // The next deadline after `now` on the grid anchor + k * period.
    static Clock::time_point nextDeadline(Clock::time_point anchor, Clock::duration period,
                                          Clock::time_point now);

    const std::string m_name;
    const int m_type;
    mutable std::mutex m_mutex;  // guards the members below
    std::condition_variable m_wake;
    Clock::duration m_period{};
    std::shared_ptr<const Tick> m_tick;
    bool m_active = false;   // started and not asked to stop
    bool m_finished = true;  // the thread has left its loop
    std::thread::id m_threadId;
    // While the thread runs: the deadline of the next tick, owed until that tick has returned.
    Clock::time_point m_due = Clock::time_point::max();
    std::mutex m_threadMutex;  // serialises starting and joining the thread
    std::thread m_thread;
};

// The loop of that name, made on first use; later calls answer the same loop. `type` is kept
// as given (the runtime's loop kind; 0 is the plain periodic loop).
std::shared_ptr<Loop> create(const std::string& name, int type);
// The loop of that name, or null.
std::shared_ptr<Loop> find(const std::string& name);
// The earliest deadline of a tick that a running loop has not finished yet (a simulated world
// must not run ahead of it); time_point::max() when no loop runs.
std::chrono::steady_clock::time_point earliestPendingDue();

}  // namespace kemra::loop
