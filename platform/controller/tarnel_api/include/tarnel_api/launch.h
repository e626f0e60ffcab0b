#pragma once
// Plugin launch: a plugin registers one launch object while it is being loaded; the runtime
// then calls Init once, Start when it starts and Stop when it stops.

#include <memory>
#include <vector>

namespace tarnel_api::launch {

class LaunchAPI {
  public:
    virtual void Init() {}
    virtual void Start() {}
    virtual void Stop() {}
    virtual ~LaunchAPI() = default;

    // Keeps the object under `index` (0 for a plugin's main launch object); answers 0.
    static int Register(int index, std::shared_ptr<LaunchAPI> launch);
};

// The runtime's side.
namespace sim {

struct Registration {
    int index = 0;
    std::shared_ptr<LaunchAPI> launch;
};

// Every object registered and not yet taken, in registration order.
std::vector<Registration> registrations();
// Hands the registered objects over to the caller and forgets them.
std::vector<Registration> take();

}  // namespace sim
}  // namespace tarnel_api::launch
