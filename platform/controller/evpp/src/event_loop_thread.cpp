/*
 * Runs one EventLoop on a thread of its own, with a status that both sides read and change under
 * the mutex in Shared. Start sets kStarting and creates the thread; ThreadMain then runs pre, the
 * loop and post, and a function queued in the loop turns kStarting into kRunning. Stop sets
 * kStopping before it stops the loop, and ThreadMain sets kStopped as its last step. A second
 * lock, thread_mutex_, covers the thread object, so that a join does not block the status changes
 * the ending thread still has to make.
 */
#include <pthread.h>

#include <condition_variable>

#include "evpp/event_loop.h"

namespace evpp {

// State that the thread shares with its owner, so that the thread never touches the owner.
struct EventLoopThread::Shared {
    enum class Status { kInitial, kStarting, kRunning, kStopping, kStopped };

    // Built with new because make_shared has no access to EventLoop's private constructor.
    std::shared_ptr<EventLoop> loop{new EventLoop};
    std::string name;
    mutable std::mutex mutex;
    std::condition_variable changed;
    Status status = Status::kInitial;

    void setStatus(Status s) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            status = s;
        }
        changed.notify_all();
    }
};

EventLoopThread::EventLoopThread() : shared_(std::make_shared<Shared>()) {}

EventLoopThread::~EventLoopThread() {
    Stop(true);
    std::lock_guard<std::mutex> lock(thread_mutex_);
    if (thread_.joinable()) {
        // Only when destroyed by a function of its own loop: that function is the last one.
        thread_.detach();
    }
}

void EventLoopThread::set_name(const std::string& name) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->name = name;
}

void EventLoopThread::ThreadMain(const std::shared_ptr<Shared>& shared, const Functor& pre,
                                 const Functor& post) {
    std::string name;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        name = shared->name;
    }
    // Linux refuses a longer name outright, so it is cut here instead of being lost.
    if (!name.empty())
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    if (pre && pre() != 0) {
        shared->setStatus(Shared::Status::kStopped);
        return;
    }
    // Announced from inside the loop: once Start returns, work handed in counts as owed.
    shared->loop->QueueInLoop([shared] {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // A Stop may have set kStopping in the meantime; overwriting it would report a
            // stopping loop as running.
            if (shared->status == Shared::Status::kStarting)
                shared->status = Shared::Status::kRunning;
        }
        shared->changed.notify_all();
    });
    shared->loop->Run();
    if (post)
        post();
    shared->setStatus(Shared::Status::kStopped);
}

bool EventLoopThread::Start(bool wait_thread_started, Functor pre, Functor post) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->status != Shared::Status::kInitial)
            return false;
        shared_->status = Shared::Status::kStarting;
    }
    try {
        std::lock_guard<std::mutex> lock(thread_mutex_);
        thread_ =
            std::thread(&EventLoopThread::ThreadMain, shared_, std::move(pre), std::move(post));
    } catch (...) {
        shared_->setStatus(Shared::Status::kInitial);  // no thread: a later Start may try again
        throw;
    }
    if (!wait_thread_started)
        return true;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // Functions queued before Start run ahead of the announcement, so this waits for them too. It
    // also ends when pre failed or a Stop came in between, and Start then answers false.
    shared_->changed.wait(lock, [this] { return shared_->status != Shared::Status::kStarting; });
    return shared_->status == Shared::Status::kRunning;
}

void EventLoopThread::Stop(bool wait_thread_exit) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        switch (shared_->status) {
            case Shared::Status::kInitial:
                // There is no thread to end; a later Start finds kStopped and answers false.
                shared_->status = Shared::Status::kStopped;
                return;
            case Shared::Status::kStarting:
            case Shared::Status::kRunning:
                shared_->status = Shared::Status::kStopping;
                break;
            // Goes on to the join as well, so that Stop(false) followed by Stop(true) still waits
            // for the thread.
            case Shared::Status::kStopping:
            case Shared::Status::kStopped:
                break;
        }
    }
    shared_->loop->Stop();
    if (!wait_thread_exit || shared_->loop->IsInLoopThread())
        return;
    // Of two callers waiting here, the second finds the thread no longer joinable.
    std::lock_guard<std::mutex> lock(thread_mutex_);
    if (thread_.joinable())
        thread_.join();
}

bool EventLoopThread::IsRunning() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->status == Shared::Status::kRunning;
}

bool EventLoopThread::IsStopped() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->status == Shared::Status::kStopped;
}

EventLoop* EventLoopThread::loop() const {
    return shared_->loop.get();
}

}  // namespace evpp
