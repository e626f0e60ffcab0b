#pragma once
// A value that several threads read and write: every access copies in or out under its own
// lock, so no reader sees a half-written value and no lock is held while the caller works.

#include <mutex>
#include <utility>

template <typename T>
class GuardedValue {
  public:
    GuardedValue() = default;
    explicit GuardedValue(T value) : m_value(std::move(value)) {}
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    T get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void set(T value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
    }
    // Stores `value` and hands back the previous one, which the caller destroys unlocked.
    T exchange(T value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }
    // Reads or changes the value in place under the lock; returns what `change` returns.
    template <typename F>
    auto modify(F&& change) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return change(m_value);
    }

  private:
    mutable std::mutex m_mutex;
    T m_value{};
};
