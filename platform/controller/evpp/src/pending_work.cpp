/*
 * Keeps a process-wide set of the loops' PendingWork objects, each with the due times of its
 * unfinished work. A PendingMark adds one time when made and removes it when destroyed, and
 * EarliestPendingDue takes the smallest over the running loops.
 */
#include "pending_work.h"

#include <algorithm>
#include <unordered_set>

#include "evpp/pending_due.h"

namespace evpp {
namespace detail {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_set<PendingWork*> loops;
};

// Never destroyed: a loop may still go away while static objects are torn down.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

PendingWork::PendingWork() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.loops.insert(this);
}

PendingWork::~PendingWork() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.loops.erase(this);
}

void PendingWork::setRunning(bool value) {
    std::lock_guard<std::mutex> lock(mutex);
    running = value;
}

PendingMark::PendingMark(std::shared_ptr<PendingWork> work, PendingWork::TimePoint due)
    : work_(std::move(work)) {
    std::lock_guard<std::mutex> lock(work_->mutex);
    // Equal times get separate entries; keeping the iterator lets the destructor remove this one
    // alone.
    entry_ = work_->due.insert(due);
}

PendingMark::~PendingMark() {
    std::lock_guard<std::mutex> lock(work_->mutex);
    work_->due.erase(entry_);
}

}  // namespace detail

std::chrono::steady_clock::time_point EarliestPendingDue() {
    auto earliest = std::chrono::steady_clock::time_point::max();
    detail::Registry& r = detail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (detail::PendingWork* work : r.loops) {
        // Locked after the registry's mutex, which also keeps ~PendingWork from finishing while
        // its pointer is in use here. A stopped loop due at 25 is passed over for a running one
        // due at 40.
        std::lock_guard<std::mutex> owed(work->mutex);
        if (work->running && !work->due.empty())
            earliest = std::min(earliest, *work->due.begin());
    }
    return earliest;
}

}  // namespace evpp
