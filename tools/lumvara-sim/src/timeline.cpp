/*
 * Collects step changes, user-log entries and board writes into one shared Store and hands them
 * out sorted by time. Log lines and user-log entries arrive through callbacks the constructor
 * installs, on whatever thread logs; board writes are pulled from the board when take() runs.
 * Taking events removes them, but the step history behind lastStep() and stepEntered() stays until
 * restart(). The callbacks hold the Store, not the Timeline, so one still running as the
 * destructor swaps them out finds its data alive.
 */
#include "timeline.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "tarnel_api/user_log.h"

namespace lumvara_sim {
namespace {

namespace board = tarnel_api::io::sim;
namespace userlog = tarnel_api::user_log::sim;

constexpr char STEP_LINE[] = "[LASERWELD::step_Update:";
constexpr char STEP_UPDATE[] = "]: STEP_UPDATE = ";
constexpr char AUTO_ADVANCE[] = "]: Auto advance to ";

// The step a control-core line announces, or empty.
std::string stepOf(const std::string& text) {
    // With start position 0, rfind can match at the front alone, so this is a prefix test.
    if (text.rfind(STEP_LINE, 0) != 0) {
        return {};
    }
    // What follows the marker up to the end of the line is the step: "[LASERWELD::step_Update:12]:
    // STEP_UPDATE = LASER_WELDING" gives "LASER_WELDING". A prefixed line with neither marker
    // gives empty.
    for (const char* marker : {STEP_UPDATE, AUTO_ADVANCE}) {
        const size_t at = text.find(marker);
        if (at != std::string::npos) {
            return text.substr(at + std::char_traits<char>::length(marker));
        }
    }
    return {};
}

}  // namespace

struct Timeline::Store {
    std::mutex mutex;
    std::vector<Event> events;  // not taken yet
    // An index into the board's write log, so it must return to 0 whenever that log is cleared.
    size_t writesSeen = 0;
    std::string lastStep;
    std::vector<std::pair<std::string, Clock::time_point>> steps;  // since restart, as entered
    // Log lines from this level on go where they went before (an empty sink: the default).
    int passOnFrom = 0;
    g3::Sink passOn;

    void log(int level, const std::string& text) {
        std::string step = stepOf(text);
        // Done before the level check below, so a step counts even when its line is not passed on.
        // add() locks the mutex itself and std::mutex is not recursive, so this must stay outside
        // the lock.
        if (!step.empty()) {
            Event event;
            event.kind = Event::Kind::Step;
            event.time = Clock::now();
            event.step = std::move(step);
            add(std::move(event));
        }
        // Copied under the mutex but called after its release, so a slow sink does not hold up
        // add() or take().
        g3::Sink sink;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (level < passOnFrom) {
                return;
            }
            sink = passOn;
        }
        if (sink) {
            sink(level, text);
        } else {
            g3::writeDefault(level, text);
        }
    }

    void add(Event event) {
        std::lock_guard<std::mutex> lock(mutex);
        if (event.kind == Event::Kind::Step) {
            lastStep = event.step;
            steps.emplace_back(event.step, event.time);
        }
        events.push_back(std::move(event));
    }

    // The board keeps every write; only the new ones become events. Under the mutex.
    void collectWrites() {
        // With 3 writes seen and 5 on the board, indexes 3 and 4 become events and the count moves
        // to 5.
        const std::vector<board::Write> writes = board::writes();
        for (size_t i = writesSeen; i < writes.size(); ++i) {
            Event event;
            event.kind = Event::Kind::Io;
            event.time = writes[i].time;
            event.ioKind = writes[i].kind;
            event.signal = writes[i].name;
            event.index = writes[i].index;
            event.value = writes[i].value;
            events.push_back(std::move(event));
        }
        writesSeen = writes.size();
    }
};

Timeline::Timeline() : m_store(std::make_shared<Store>()), m_previousThreshold(g3::threshold()) {
    std::shared_ptr<Store> store = m_store;
    // Set before setSink, since a line may reach log() as soon as the sink is in place.
    store->passOnFrom = m_previousThreshold;
    m_previousSink =
        g3::setSink([store](int level, const std::string& text) { store->log(level, text); });
    {
        // The old sink is known once setSink has returned, when log() may already be running
        // elsewhere; hence the lock.
        std::lock_guard<std::mutex> lock(store->mutex);
        store->passOn = m_previousSink;
    }
    // The step lines are INFO lines.
    g3::setThreshold(std::min(m_previousThreshold, g3::INFO.value));
    userlog::setListener([store](const userlog::Entry& entry) {
        Event event;
        event.kind = Event::Kind::UserLog;
        event.time = entry.time;
        event.id = entry.id;
        event.key = entry.key;
        event.arg = entry.arg;
        store->add(std::move(event));
    });
}

Timeline::~Timeline() {
    userlog::setListener(nullptr);
    g3::setSink(m_previousSink);
    g3::setThreshold(m_previousThreshold);
}

void Timeline::restart() {
    std::lock_guard<std::mutex> lock(m_store->mutex);
    // Clearing the log and zeroing the count belong together: with an old count of 5, the next 5
    // writes would be skipped.
    board::clearLog();
    m_store->writesSeen = 0;
    m_store->events.clear();
    m_store->lastStep.clear();
    m_store->steps.clear();
}

void Timeline::add(Event event) {
    m_store->add(std::move(event));
}

std::vector<Event> Timeline::take(Clock::time_point upTo) {
    std::lock_guard<std::mutex> lock(m_store->mutex);
    m_store->collectWrites();
    std::vector<Event>& events = m_store->events;
    // Writes are appended late, so the list is out of order until sorted; a stable sort keeps
    // arrival order among equal times.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    // An event exactly at upTo is taken: of times 10, 20 and 30 with upTo 20, the first two go and
    // 30 waits for a later call.
    const auto end = std::find_if(events.begin(), events.end(),
                                  [upTo](const Event& e) { return e.time > upTo; });
    std::vector<Event> taken(std::make_move_iterator(events.begin()), std::make_move_iterator(end));
    events.erase(events.begin(), end);
    return taken;
}

std::string Timeline::lastStep() const {
    std::lock_guard<std::mutex> lock(m_store->mutex);
    return m_store->lastStep;
}

std::optional<Clock::time_point> Timeline::stepEntered(const std::string& step,
                                                       Clock::time_point since) const {
    std::lock_guard<std::mutex> lock(m_store->mutex);
    for (const auto& entered : m_store->steps) {
        if (entered.first == step && entered.second >= since) {
            return entered.second;
        }
    }
    return std::nullopt;
}

}  // namespace lumvara_sim
