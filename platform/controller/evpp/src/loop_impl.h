#pragma once
// Inside of EventLoop and InvokeTimer: the asio objects behind them.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <thread>

#include "evpp/event_loop.h"

namespace evpp {

struct EventLoop::Impl {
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
