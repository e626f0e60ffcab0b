/*
 * Collects plugin registrations in one process-wide list behind a mutex. Register appends,
 * sim::registrations copies the list and leaves it alone, and sim::take empties it for its caller.
 */
#include "tarnel_api/launch.h"

#include <mutex>

namespace tarnel_api::launch {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<sim::Registration> registrations;
};

// Never destroyed: plugins register from their static initialisers.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

}  // namespace

int LaunchAPI::Register(int index, std::shared_ptr<LaunchAPI> launch) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().registrations.push_back({index, std::move(launch)});
    return 0;
}

namespace sim {

std::vector<Registration> registrations() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().registrations;
}

std::vector<Registration> take() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    std::vector<Registration> taken;
    // Swapping under the lock makes reading and emptying one step, so a registration made
    // meanwhile is kept for the next take.
    taken.swap(registry().registrations);
    return taken;
}

}  // namespace sim
}  // namespace tarnel_api::launch
