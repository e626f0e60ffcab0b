// A plugin as small as can be: its static initialisers register a launch object and two
// modules; every step of its start-up writes one log line.
#include <memory>

#include "g3log/g3log.h"
#include "kemra/module.h"
#include "tarnel_api/launch.h"

namespace {

class FakeLaunch : public tarnel_api::launch::LaunchAPI {
  public:
    void Init() override { LOG(INFO) << "fake: launch Init"; }
    void Start() override { LOG(INFO) << "fake: launch Start"; }
    void Stop() override { LOG(INFO) << "fake: launch Stop"; }
};

class FakeModule : public kemra::Module {
  public:
    void init() override { LOG(INFO) << "fake: init " << name(); }
    void idle() override { LOG(INFO) << "fake: idle " << name(); }
};

kemra::Module* createFakeModule() {
    return new FakeModule;
}

[[maybe_unused]] const bool registered = [] {
    tarnel_api::launch::LaunchAPI::Register(0, std::make_shared<FakeLaunch>());
    for (const char* name : {"fake_motion", "fake_data"}) {
        kemra::moduleCreator().insert({name, createFakeModule});
        kemra::ver().insert({name, [] { return 1; }});
    }
    kemra::entry::modulePriority().insert({"fake_data", 64256});
    return true;
}();

}  // namespace
