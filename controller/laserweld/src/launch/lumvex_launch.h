#pragma once
// The plugin's launch object: the runtime calls Init once after loading the library, which
// registers the instructions, the hooks and the user-log catalogues.

#include "tarnel_api/launch.h"

namespace plugin {

class LumvexLaunch : public tarnel_api::launch::LaunchAPI {
  public:
    LumvexLaunch();
    ~LumvexLaunch() override;
    LumvexLaunch(const LumvexLaunch&) = delete;
    LumvexLaunch& operator=(const LumvexLaunch&) = delete;

    void Init() override;
    void Start() override;
    void Stop() override;
};

}  // namespace plugin
