#pragma once
// The call record shared by the stand-ins: entries in call order, and a wait for them.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace tarnel_api::detail {

template <typename Entry>
class CallLog {
  public:
    void add(Entry entry) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back(std::move(entry));
        }
        m_changed.notify_all();
    }

    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

    template <typename Op>
    size_t count(Op op) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(op);
    }

    // True once at least `n` entries of `op` are recorded; false when `timeout` passes first.
    template <typename Op>
    bool waitFor(Op op, size_t n, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return countLocked(op) >= n; });
    }

  private:
    template <typename Op>
    size_t countLocked(Op op) const {
        return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                                 [op](const Entry& e) { return e.op == op; }));
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Entry> m_entries;
};

}  // namespace tarnel_api::detail
