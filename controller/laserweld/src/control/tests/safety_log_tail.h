/*
 * Swaps the g3log sink for one that feeds a bounded deque and puts the former sink and threshold
 * back on destruction, so instances that overlap must end in the reverse order of their creation.
 * Logging and reading threads share the deque under one mutex.
 */
#pragma once
// Keeps the last lines the control core logged while it is alive, for a failure report.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "g3log/g3log.h"

namespace safety {

class LogTail {
  public:
    explicit LogTail(size_t keep) : m_keep(keep) {
        m_previousThreshold = g3::threshold();
        m_previous = g3::setSink([this](int, const std::string& text) { add(text); });
        g3::setThreshold(g3::INFO.value);
    }
    ~LogTail() {
        // Done before the members go, since the installed sink holds this and writes into the
        // deque.
        g3::setSink(m_previous);
        g3::setThreshold(m_previousThreshold);
    }
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    std::string text() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out;
        for (const std::string& line : m_lines) {
            out += "  | " + line + "\n";
        }
        return out;
    }

  private:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
        if (m_lines.size() > m_keep) {
            m_lines.pop_front();
        }
    }

    const size_t m_keep;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
    g3::Sink m_previous;
    int m_previousThreshold = 0;
};

}  // namespace safety
