#pragma once
// What the running event loops still owe, for a simulated world that must not run ahead of them.

#include <chrono>

namespace evpp {

// The earliest time at which work of a running loop fell due, or falls due, that has not
// finished yet: a queued function from when it was queued, a timer from its deadline, each
// until it has run or was dropped. time_point::max() when no running loop owes anything.
std::chrono::steady_clock::time_point EarliestPendingDue();

}  // namespace evpp
