#pragma once
// Collects log lines for a test while it is alive; restores the previous sink after.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "g3log/g3log.h"

namespace g3 {

class CapturedLog {
public:
    explicit CapturedLog(int threshold = DEBUG.value);
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::pair<int, std::string>> lines() const;
    // True when some line at `level` (any level when 0) contains `text`.
    bool contains(const std::string& text, int level = 0) const;
    size_t count(const std::string& text) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_lines;
    Sink m_previous;
    int m_previousThreshold;
};

}  // namespace g3
