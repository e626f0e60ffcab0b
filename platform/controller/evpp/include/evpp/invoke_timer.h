#pragma once
// A one-shot timer of an EventLoop, made by EventLoop::RunAfter.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace evpp {

class EventLoop;

namespace detail {
struct AsioTimer;
}  // namespace detail

class InvokeTimer : public std::enable_shared_from_this<InvokeTimer> {
  public:
    using Functor = std::function<void()>;

    ~InvokeTimer();
    InvokeTimer(const InvokeTimer&) = delete;
    InvokeTimer& operator=(const InvokeTimer&) = delete;

    // Any thread. Once a Cancel has taken effect the function never runs, even when the timer
    // was expiring at that moment; the cancel callback then runs once on the loop thread (before
    // Cancel returns when called there). A timer that already fired ignores Cancel.
    void Cancel();
    void set_cancel_callback(const Functor& cb);

  private:
    friend class EventLoop;
    // kCancelling: Cancel took effect, its callback has not run yet.
    enum class State { kPending, kFired, kCancelling, kCancelled };

    InvokeTimer(std::weak_ptr<EventLoop> loop, std::chrono::steady_clock::time_point deadline,
                Functor fn);
    void Start();  // loop thread: arms the timer
    void OnExpired();
    void OnCancelled();

    const std::weak_ptr<EventLoop> loop_;
    const std::chrono::steady_clock::time_point deadline_;
    std::mutex mutex_;  // guards state_, functor_ and cancel_callback_
    State state_ = State::kPending;
    Functor functor_;
    Functor cancel_callback_;
    std::weak_ptr<detail::AsioTimer> timer_;  // loop thread only; owned by the pending wait
};

using InvokeTimerPtr = std::shared_ptr<InvokeTimer>;

}  // namespace evpp
