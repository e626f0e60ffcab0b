/*
 * Delivers a log statement's text, gathered in a LogCapture, to the current sink when that object
 * is destroyed, or to writeDefault when there is none. The threshold is an atomic of its own,
 * while the sink is guarded by a mutex.
 */
#include "g3log/g3log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace g3 {
namespace {

int levelFromEnv() {
    const char* env = std::getenv("LUMVARA_LOG_LEVEL");
    // Text that is no number gives 0, which lets through all the levels named in the header.
    return env ? std::atoi(env) : WARN.value;
}

std::atomic<int>& thresholdValue() {
    static std::atomic<int> value{levelFromEnv()};
    return value;
}

const char* levelName(int level) {
    for (const Level& l : {DEBUG, INFO, WARN, ERROR, FATAL}) {
        if (l.value == level)
            return l.text;
    }
    return "LOG";
}

struct SinkHolder {
    std::mutex mutex;
    Sink sink;
};

SinkHolder& holder() {
    static SinkHolder h;
    return h;
}

}  // namespace

void writeDefault(int level, const std::string& text) {
    static std::mutex fileMutex;
    static const char* path = std::getenv("LUMVARA_LOG_FILE");
    // An empty path counts as unset and leads to stderr.
    if (path && *path) {
        std::lock_guard<std::mutex> lock(fileMutex);
        // Opened once, at the first write, and appended to from then on.
        static std::ofstream file(path, std::ios::app);
        file << levelName(level) << ' ' << text << '\n';
        file.flush();
        return;
    }
    std::fprintf(stderr, "%s %s\n", levelName(level), text.c_str());
}

Sink setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(holder().mutex);
    Sink old = std::move(holder().sink);
    holder().sink = std::move(sink);
    return old;
}

void setThreshold(int level) {
    thresholdValue().store(level);
}
int threshold() {
    return thresholdValue().load(std::memory_order_relaxed);
}

LogCapture::LogCapture(const Level& level, const char*, int) : m_level(level.value) {}

LogCapture::~LogCapture() {
    const std::string text = m_stream.str();
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(holder().mutex);
        // Copied so that the call runs without the lock: a sink may log or call setSink itself. A
        // sink just replaced can thus still receive a line.
        sink = holder().sink;
    }
    if (sink) {
        sink(m_level, text);
    } else {
        writeDefault(m_level, text);
    }
}

}  // namespace g3
