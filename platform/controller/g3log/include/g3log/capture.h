#pragma once
// Collects log lines for a test while it is alive; restores the previous sink after.

#include <memory>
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
    // Shared with the sink: a line that another thread is still delivering after this
    // capture ended lands here instead of in freed memory.
    struct Lines {
        std::mutex mutex;
        std::vector<std::pair<int, std::string>> lines;
    };
    std::shared_ptr<Lines> m_lines = std::make_shared<Lines>();
    Sink m_previous;
    int m_previousThreshold;
};

}  // namespace g3
