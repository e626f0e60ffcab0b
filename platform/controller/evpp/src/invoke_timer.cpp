/*
 * Lets an expiry and a Cancel compete for one timer: whichever first moves state_ away from
 * kPending under mutex_ wins, and the other has no effect. Start arms the asio timer, whose wait
 * ends in OnExpired; Cancel leads to OnCancelled on the loop thread. Functions are moved out under
 * the lock and called after it, so they may use the timer again without deadlock.
 */
#include <boost/asio/post.hpp>

#include "loop_impl.h"

namespace evpp {

InvokeTimer::InvokeTimer(std::weak_ptr<EventLoop> loop,
                         std::chrono::steady_clock::time_point deadline, Functor fn)
    : loop_(std::move(loop)), deadline_(deadline), functor_(std::move(fn)) {}

InvokeTimer::~InvokeTimer() = default;

void InvokeTimer::set_cancel_callback(const Functor& cb) {
    std::lock_guard<std::mutex> lock(mutex_);
    // In kCancelling the callback has not been taken yet, so one set now still runs.
    if (state_ == State::kPending || state_ == State::kCancelling)
        cancel_callback_ = cb;
}

void InvokeTimer::Start() {
    auto loop = loop_.lock();
    if (!loop)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::kPending)
        return;
    auto timer = std::make_shared<detail::AsioTimer>(loop->impl_->io);
    // An absolute time: with a delay of 100 ms of which 30 ms went by in the queue, the wait lasts
    // 70 ms.
    timer->timer.expires_at(deadline_);
    timer_ = timer;
    // The wait owns the asio timer and this object until it completes or the loop goes away.
    timer->timer.async_wait([self = shared_from_this(), timer](const boost::system::error_code&) {
        self->OnExpired();
    });
}

void InvokeTimer::OnExpired() {
    Functor fn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::kPending)
            return;  // cancelled, also when the expiry raced it
        state_ = State::kFired;
        fn = std::move(functor_);
        cancel_callback_ = nullptr;
    }
    if (fn)
        fn();
}

void InvokeTimer::Cancel() {
    // Declared outside the lock's scope, so the function's captures are destroyed with mutex_
    // free.
    Functor dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::kPending)
            return;
        state_ = State::kCancelling;
        dropped = std::move(functor_);
    }
    auto loop = loop_.lock();
    if (!loop)
        return;
    if (loop->IsInLoopThread()) {
        OnCancelled();
    } else {
        boost::asio::post(loop->impl_->io, [self = shared_from_this()] { self->OnCancelled(); });
    }
}

void InvokeTimer::OnCancelled() {
    // Cancelling still completes the wait, but its handler runs later and OnExpired then finds
    // kCancelled.
    if (auto timer = timer_.lock())
        timer->timer.cancel();
    Functor cb;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::kCancelled;
        cb = std::move(cancel_callback_);
        cancel_callback_ = nullptr;
    }
    if (cb)
        cb();
}

}  // namespace evpp
