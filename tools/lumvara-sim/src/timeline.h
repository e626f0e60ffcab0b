#pragma once
// What the cell sees, in time order: the writes to the IO board, the step changes of the
// control core (from its " STEP_UPDATE = " log lines) and the user-log entries, plus what
// lumvara-sim itself does to the program.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "g3log/g3log.h"
#include "tarnel_api/io.h"

namespace lumvara_sim {

using Clock = std::chrono::steady_clock;

struct Event {
    enum class Kind { Io, Step, UserLog, Action };

    Kind kind = Kind::Io;
    Clock::time_point time;

    // Io
    tarnel_api::io::sim::Kind ioKind = tarnel_api::io::sim::Kind::DO;
    std::string signal;
    int index = 0;  // register cell
    double value = 0.0;

    // Step
    std::string step;

    // UserLog
    int id = 0;
    std::string key;
    std::string arg;

    // Action: "pause", "restart", "stop"; whether the runtime took it.
    std::string action;
    bool accepted = false;
};

// Collects from construction to destruction; replaces the logger's sink and threshold and the
// user log's listener meanwhile. Log lines at or above the threshold it found still go where
// they went (stderr, or LUMVARA_LOG_FILE).
class Timeline {
  public:
    Timeline();
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Forgets everything collected so far, the board's write log included.
    void restart();
    void add(Event event);
    // The events collected up to `upTo` that were not taken yet, in time order.
    std::vector<Event> take(Clock::time_point upTo = Clock::time_point::max());
    // The last step seen since restart, empty when none.
    std::string lastStep() const;
    // When `step` was first entered at or after `since`; nullopt when it was not.
    std::optional<Clock::time_point> stepEntered(const std::string& step,
                                                 Clock::time_point since) const;

  private:
    struct Store;

    // Shared with the sink and the listener, which may still be running on another thread
    // while they are being replaced.
    std::shared_ptr<Store> m_store;
    g3::Sink m_previousSink;
    int m_previousThreshold;
};

}  // namespace lumvara_sim
