#pragma once
// What one loop owes: the work handed to it and not finished yet, by when it fell or falls due.

#include <chrono>
#include <memory>
#include <mutex>
#include <set>

namespace evpp::detail {

struct PendingWork {
    using TimePoint = std::chrono::steady_clock::time_point;

    // Counted by EarliestPendingDue from construction until destruction.
    PendingWork();
    ~PendingWork();
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

    void setRunning(bool running);

    std::mutex mutex;
    std::multiset<TimePoint> due;
    bool running = false;  // the loop runs: what it owes will be done
};

// One entry of a loop's PendingWork, from construction until the last copy of the work that
// carries it is gone: after the work ran, or when it was cancelled or dropped.
class PendingMark {
  public:
    PendingMark(std::shared_ptr<PendingWork> work, PendingWork::TimePoint due);
    ~PendingMark();
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;

  private:
    const std::shared_ptr<PendingWork> work_;
    std::multiset<PendingWork::TimePoint>::iterator entry_;
};

}  // namespace evpp::detail
