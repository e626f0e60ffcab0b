#pragma once
// Controller logger: LOG(level) << ... with the runtime's numeric levels.

#include <functional>
#include <sstream>
#include <string>

namespace g3 {

struct Level {
    int value;
    const char* text;
};

inline constexpr Level DEBUG{100, "DEBUG"};
inline constexpr Level INFO{300, "INFO"};
inline constexpr Level WARN{500, "WARNING"};
inline constexpr Level ERROR{501, "ERROR"};
inline constexpr Level FATAL{1000, "FATAL"};

// Receives every line that passes the threshold: level value and text.
using Sink = std::function<void(int level, const std::string& text)>;

// Replaces the sink; an empty sink restores the default (stderr, or the file named by
// LUMVARA_LOG_FILE). Returns the previous sink.
Sink setSink(Sink sink);

// Writes a line where lines go without a sink: stderr, or the file named by LUMVARA_LOG_FILE.
void writeDefault(int level, const std::string& text);

// Lines below this level are dropped before reaching the sink (default: LUMVARA_LOG_LEVEL or WARN).
void setThreshold(int level);
int threshold();

// One log statement; the line goes to the sink when the statement ends.
class LogCapture {
  public:
    LogCapture(const Level& level, const char* file, int line);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::ostringstream& stream() { return m_stream; }

  private:
    int m_level;
    std::ostringstream m_stream;
};

}  // namespace g3

#define LOG(level)                               \
    if (::g3::level.value < ::g3::threshold()) { \
    } else                                       \
        ::g3::LogCapture(::g3::level, __FILE__, __LINE__).stream()
