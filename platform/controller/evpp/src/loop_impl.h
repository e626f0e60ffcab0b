#pragma once
// Inside of EventLoop and InvokeTimer: the asio objects behind them.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <thread>

#include "evpp/event_loop.h"
#include "pending_work.h"

namespace evpp {

struct EventLoop::Impl {
    // Shared with the marks of the work, which may outlive the loop in a timer someone holds.
    const std::shared_ptr<detail::PendingWork> pending = std::make_shared<detail::PendingWork>();
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        io.get_executor()};
    std::atomic<std::thread::id> thread_id{};
};

namespace detail {

struct AsioTimer {
    explicit AsioTimer(boost::asio::io_context& io) : timer(io) {}
    boost::asio::steady_timer timer;
};

}  // namespace detail
}  // namespace evpp
