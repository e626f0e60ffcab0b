#pragma once
// The runtime's event loop: every function handed to a loop runs on its one thread, one at a
// time, in the order it was queued; timers run theirs after a delay.

#include <functional>
#include <memory>

#include "evpp/event_loop_thread.h"
#include "evpp/invoke_timer.h"

namespace evpp {

class EventLoop : public std::enable_shared_from_this<EventLoop> {
  public:
    using Functor = std::function<void()>;

    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs `fn` at once when called on the loop thread, else queues it.
    void RunInLoop(Functor fn);
    // Always queues `fn`, also on the loop thread.
    void QueueInLoop(Functor fn);
    // Runs `fn` on the loop thread once `delay_ms` has passed from this call (a negative or
    // NaN delay counts as 0).
    InvokeTimerPtr RunAfter(double delay_ms, Functor fn);
    bool IsInLoopThread() const;

  private:
    friend class EventLoopThread;
    friend class InvokeTimer;
    struct Impl;

    EventLoop();
    void Run();   // on the loop thread, until Stop
    void Stop();  // any thread; functions not started yet never run

    std::unique_ptr<Impl> impl_;
};

}  // namespace evpp
