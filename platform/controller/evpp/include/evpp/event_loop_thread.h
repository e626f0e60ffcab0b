#pragma once
// A thread that runs one EventLoop from Start to Stop.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace evpp {

class EventLoop;

class EventLoopThread {
  public:
    using Functor = std::function<int()>;

    EventLoopThread();
    // Stops the loop and waits for the thread: no function of the loop runs afterwards.
    ~EventLoopThread();
    EventLoopThread(const EventLoopThread&) = delete;
    EventLoopThread& operator=(const EventLoopThread&) = delete;

    // Names the thread when it starts (at most 15 characters are kept).
    void set_name(const std::string& name);

    // Starts the thread once. `pre` runs on it before the loop, `post` after the loop ended; a
    // `pre` that answers non-zero ends the thread without running the loop. With
    // `wait_thread_started` the call returns once the loop runs, answering whether it does.
    bool Start(bool wait_thread_started = true, Functor pre = Functor(), Functor post = Functor());
    // Stops the loop: a function already running finishes, queued ones and pending timers never
    // run. With `wait_thread_exit` it returns after the thread ended (except when called on the
    // loop thread itself, which cannot wait for itself).
    void Stop(bool wait_thread_exit = false);

    bool IsRunning() const;
    // True once the thread has ended after Stop (or Stop came before Start); not before Start.
    bool IsStopped() const;
    // Valid from construction; work queued before Start runs once the loop runs.
    EventLoop* loop() const;

  private:
    struct Shared;
    static void ThreadMain(const std::shared_ptr<Shared>& shared, const Functor& pre,
                           const Functor& post);

    std::shared_ptr<Shared> shared_;  // also held by the thread
    std::mutex thread_mutex_;         // serialises starting and joining the thread
    std::thread thread_;
};

}  // namespace evpp
