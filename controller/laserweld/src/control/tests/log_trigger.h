#pragma once
// Runs an action on the thread that writes the first log line containing a text, while the
// line is written: the test acts at a given point of a step, however late its own thread runs.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "g3log/g3log.h"

class OnLogLine {
  public:
    // `action` must not log: it runs inside the sink.
    OnLogLine(std::string text, std::function<void()> action)
        : m_state(std::make_shared<State>(std::move(text), std::move(action))) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->previous = g3::setSink(
            [state = m_state](int level, const std::string& line) { state->onLine(level, line); });
    }
    // The log may still run the replaced sink on another thread: the state is shared with it,
    // and it acts no more.
    ~OnLogLine() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->fired = true;
        g3::setSink(std::move(m_state->previous));
    }
    OnLogLine(const OnLogLine&) = delete;
    OnLogLine& operator=(const OnLogLine&) = delete;

  private:
    struct State {
        State(std::string t, std::function<void()> a) : text(std::move(t)), action(std::move(a)) {}
        void onLine(int level, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            if (previous) {
                previous(level, line);
            }
            if (!fired && line.find(text) != std::string::npos) {
                fired = true;
                action();
            }
        }
        const std::string text;
        const std::function<void()> action;
        std::mutex mutex;
        g3::Sink previous;
        bool fired = false;
    };
    std::shared_ptr<State> m_state;
};
