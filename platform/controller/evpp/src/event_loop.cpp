#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <exception>

#include "g3log/g3log.h"
#include "loop_impl.h"

namespace evpp {
namespace {

// Beyond this a delay means "practically never"; it keeps the deadline arithmetic finite.
constexpr double kMaxDelayMs = 1e12;

std::chrono::steady_clock::duration toDuration(double delay_ms) {
    if (!(delay_ms > 0.0))
        return std::chrono::steady_clock::duration::zero();
    const std::chrono::duration<double, std::milli> ms(std::min(delay_ms, kMaxDelayMs));
    // Rounded up: a timer never fires before its delay.
    return std::chrono::ceil<std::chrono::steady_clock::duration>(ms);
}

}  // namespace

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {}

EventLoop::~EventLoop() = default;

void EventLoop::RunInLoop(Functor fn) {
    if (IsInLoopThread()) {
        fn();
    } else {
        QueueInLoop(std::move(fn));
    }
}

void EventLoop::QueueInLoop(Functor fn) {
    auto mark = std::make_shared<detail::PendingMark>(impl_->pending,
                                                      std::chrono::steady_clock::now());
    // The handler, and with it the mark, goes once the function has returned.
    boost::asio::post(impl_->io, [fn = std::move(fn), mark] { fn(); });
}

InvokeTimerPtr EventLoop::RunAfter(double delay_ms, Functor fn) {
    const auto deadline = std::chrono::steady_clock::now() + toDuration(delay_ms);
    if (fn) {
        // The timer lets go of its function after running it, or when it is cancelled.
        auto mark = std::make_shared<detail::PendingMark>(impl_->pending, deadline);
        fn = [fn = std::move(fn), mark] { fn(); };
    }
    InvokeTimerPtr timer(new InvokeTimer(weak_from_this(), deadline, std::move(fn)));
    RunInLoop([timer] { timer->Start(); });
    return timer;
}

bool EventLoop::IsInLoopThread() const {
    return impl_->thread_id.load() == std::this_thread::get_id();
}

void EventLoop::Run() {
    impl_->thread_id.store(std::this_thread::get_id());
    impl_->pending->setRunning(true);
    for (;;) {
        try {
            impl_->io.run();
            break;
        } catch (const std::exception& e) {
            // One failing function must not end the loop that every later step relies on.
            LOG(ERROR) << "evpp: function of the loop threw: " << e.what();
        } catch (...) {
            LOG(ERROR) << "evpp: function of the loop threw an unknown exception";
        }
    }
    // Work left behind never runs: the loop owes nothing any more.
    impl_->pending->setRunning(false);
    // A later thread may get the same id; it must not count as the loop thread.
    impl_->thread_id.store(std::thread::id());
}

void EventLoop::Stop() {
    impl_->pending->setRunning(false);
    impl_->work.reset();
    impl_->io.stop();
}

}  // namespace evpp
