/*
 * Swaps in a sink that stores lines in a shared, locked list, and puts the old sink and threshold
 * back at the end. Nested captures must therefore end in reverse order.
 */
#include "g3log/capture.h"

namespace g3 {

CapturedLog::CapturedLog(int level) : m_previousThreshold(threshold()) {
    m_previous = setSink([lines = m_lines](int lvl, const std::string& text) {
        std::lock_guard<std::mutex> lock(lines->mutex);
        lines->lines.emplace_back(lvl, text);
    });
    // Set after the sink, so that lines let through by a lower threshold do not reach the previous
    // sink.
    setThreshold(level);
}

CapturedLog::~CapturedLog() {
    setThreshold(m_previousThreshold);
    setSink(std::move(m_previous));
}

std::vector<std::pair<int, std::string>> CapturedLog::lines() const {
    std::lock_guard<std::mutex> lock(m_lines->mutex);
    return m_lines->lines;
}

bool CapturedLog::contains(const std::string& text, int level) const {
    std::lock_guard<std::mutex> lock(m_lines->mutex);
    for (const auto& [lvl, line] : m_lines->lines) {
        if ((level == 0 || lvl == level) && line.find(text) != std::string::npos) return true;
    }
    return false;
}

size_t CapturedLog::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_lines->mutex);
    size_t n = 0;
    for (const auto& entry : m_lines->lines) {
        // Counts lines, not occurrences: a line holding the text twice adds one.
        if (entry.second.find(text) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace g3
