// The plugin's start-up as the runtime sees it when the plugin's code is linked in: what its
// static initialisers registered, and what the launch object's Init registers, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "g3log/capture.h"
#include "hook/hooks.h"
#include "kemra/module.h"
#include "launch/lumvex_launch.h"
#include "module/laser_weld_sdk_module.h"
#include "module/laserweld_motion_module.h"
#include "module/lumvex_data_module.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/launch.h"
#include "tarnel_api/tl_cmd.h"
#include "tarnel_api/user_log.h"

namespace {

namespace hooks = tarnel_api::hooks;
namespace user_log = tarnel_api::user_log;

// What the static initialisers left for the runtime, taken once for the whole test run.
const std::vector<tarnel_api::launch::sim::Registration>& loadTimeLaunches() {
    // Taken by whichever test asks first and kept until the process ends, so the tests may run in
    // any order or alone.
    static const auto launches = tarnel_api::launch::sim::take();
    return launches;
}

TEST(LoadTime, RegistersOneLaunchObjectUnderZero) {
    const auto& launches = loadTimeLaunches();
    // An assertion that stops the test, because the lines below index element 0.
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].index, 0);
    // The cast makes a second share, but only as a temporary; it is gone before use_count is read.
    EXPECT_TRUE(std::dynamic_pointer_cast<plugin::LumvexLaunch>(launches[0].launch));
    // The runtime's copy is the only one.
    EXPECT_EQ(launches[0].launch.use_count(), 1);
}

TEST(LoadTime, ModulesAreKnownWithVersionOneAndOnlyTheDataModuleHasAPriority) {
    for (const char* name : {"laser_weld_data", "laser_weld_move", "laser_weld_sdk"}) {
        // Fatal on a missing name, so the version function is looked up only once its entry is
        // known to exist.
        ASSERT_EQ(kemra::moduleCreator().count(name), 1u) << name;
        ASSERT_EQ(kemra::ver().count(name), 1u) << name;
        EXPECT_EQ(kemra::ver().at(name)(), 1) << name;
    }
    // Absence is checked through count rather than a lookup that might add the entry.
    EXPECT_EQ(kemra::entry::modulePriority().count("laser_weld_move"), 0u);
    EXPECT_EQ(kemra::entry::modulePriority().count("laser_weld_sdk"), 0u);
    ASSERT_EQ(kemra::entry::modulePriority().count("laser_weld_data"), 1u);
    // Written as a literal, so a change to LASER_WELD_DATA_MODULE_PRIORITY must be made here too.
    EXPECT_EQ(kemra::entry::modulePriority().at("laser_weld_data"), 64256);
}

// Builds a module through its registered creator and tests its dynamic type. The unique_ptr
// destroys the module on return. A creator that returned null would also give false, since
// dynamic_cast passes null through.
template <typename T>
bool createsA(const char* name) {
    std::unique_ptr<kemra::Module> module(kemra::moduleCreator().at(name)());
    return dynamic_cast<T*>(module.get()) != nullptr;
}

TEST(LoadTime, CreatorsMakeTheirModules) {
    EXPECT_TRUE(createsA<LaserWeldDataModule>("laser_weld_data"));
    EXPECT_TRUE(createsA<LaserWeldMotionModule>("laser_weld_move"));
    EXPECT_TRUE(createsA<LaserWeldSdkModule>("laser_weld_sdk"));
}

// Keeps only the text of each line and drops the level, for tests that compare wording and order.
std::vector<std::string> logTexts(const g3::CapturedLog& log) {
    std::vector<std::string> texts;
    for (const auto& line : log.lines()) {
        texts.push_back(line.second);
    }
    return texts;
}

// The journal holds other hook operations too; this keeps the registrations in call order, so
// positions can be compared with the order in Init.
std::vector<hooks::sim::Call> hookRegistrations() {
    std::vector<hooks::sim::Call> out;
    for (const auto& call : hooks::sim::calls()) {
        if (call.op == hooks::sim::Op::Register) {
            out.push_back(call);
        }
    }
    return out;
}

TEST(LaunchInit, RegistersInstructionsThenHooksThenCatalogues) {
    // Journals are shared by the tests in this process. Clearing them leaves only what this Init
    // does, which the exact comparisons below depend on.
    tarnel_api::tl_cmd::sim::clear();
    hooks::sim::clear();
    user_log::sim::clear();
    g3::CapturedLog log;

    // Uses the object registered at load. A new one would log its construction first, and the
    // check of the first log line would fail.
    loadTimeLaunches().at(0).launch->Init();

    const std::vector<std::string> instructions = {
        "LaserOn",     "LsParaSet",      "LaserOff", "LsWireFwd", "LsWireBwd",
        "LsParaMatch", "LsParaMatchOff", "LsMoveL",  "LsMoveC",   "LsMoveCF"};
    // Compares whole vectors, so an added, missing or reordered instruction fails.
    EXPECT_EQ(tarnel_api::tl_cmd::sim::registrations(), instructions);

    const auto registered = hookRegistrations();
    std::vector<int> events;
    for (const auto& call : registered) {
        events.push_back(call.event);
    }
    // The order follows Init: the six interface hooks give 2 to 7, and HooksLaserWeld comes last
    // with 1.
    EXPECT_EQ(events, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
    // Needed before back() is used, which is undefined on an empty vector.
    ASSERT_FALSE(registered.empty());
    // Only the run start carries a run type and a pause handler; the logging hook neither.
    EXPECT_TRUE(registered[3].runTypeSet);
    EXPECT_FALSE(registered.back().runTypeSet);
    EXPECT_FALSE(registered.back().hasPause);

    const auto calls = user_log::sim::calls();
    // Three is the least that can hold one Chinese entry, one English entry and the final
    // registration.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().call, user_log::sim::Call::ConfigChinese);
    EXPECT_EQ(calls.back().call, user_log::sim::Call::Register);
    const auto firstEnglish = std::find_if(calls.begin(), calls.end(), [](const auto& e) {
        return e.call == user_log::sim::Call::ConfigEnglish;
    });
    // Without an English entry the range below would run over the whole journal and fail for a
    // less clear reason.
    ASSERT_NE(firstEnglish, calls.end());
    // Only the part before the first English entry is checked. Chinese, Chinese, English, Register
    // passes; Chinese, Register, English, Register fails, because a Register stands in the prefix.
    EXPECT_TRUE(std::all_of(calls.begin(), firstEnglish, [](const auto& e) {
        return e.call == user_log::sim::Call::ConfigChinese;
    }));
    // Hooks and catalogues are kept in separate journals, so only their time stamps can order
    // them. Equal stamps are accepted.
    EXPECT_GE(calls.front().time, registered.back().time);

    const auto texts = logTexts(log);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "LASERWELD launch init");
    // Exactly one, since of the hooks registered in Init only the logging hook writes this text.
    EXPECT_EQ(log.count("register hook id:"), 1u);
    EXPECT_TRUE(
        log.contains("register hook id:" + std::to_string(registered.back().id), g3::INFO.value));
}

TEST(LaunchInit, StartAndStopOnlyLog) {
    g3::CapturedLog log;
    // Removes what an earlier Init may have recorded; otherwise the emptiness checks below would
    // depend on test order.
    tarnel_api::tl_cmd::sim::clear();
    hooks::sim::clear();
    auto& launch = *loadTimeLaunches().at(0).launch;
    launch.Start();
    launch.Stop();
    // Exact equality also proves that neither call logs anything else.
    EXPECT_EQ(logTexts(log),
              (std::vector<std::string>{"LaserWeld launch Start", "LaserWeld launch Stop"}));
    EXPECT_TRUE(tarnel_api::tl_cmd::sim::registrations().empty());
    EXPECT_TRUE(hooks::sim::calls().empty());
}

TEST(LaunchObject, LogsItsConstructionAndItsEnd) {
    // Capturing starts before the object exists, as the first expected line comes from its
    // constructor.
    g3::CapturedLog log;
    auto launch = std::make_shared<plugin::LumvexLaunch>();
    EXPECT_TRUE(log.contains("construct LaserWeld launch", g3::INFO.value));
    // Checked before the reset, which drops the only share and so runs the destructor at once. The
    // shorter text is also part of the longer one, so the construction check has to come before it
    // as well.
    EXPECT_FALSE(log.contains("deconstruct LaserWeld launch"));
    launch.reset();
    EXPECT_TRUE(log.contains("deconstruct LaserWeld launch", g3::INFO.value));
}

// A non-null argument of the wrong type, to reach the failed cast without passing null.
struct OtherArgs : hooks::HookArgsBaseAPI {};

TEST(LoggingHook, LogsThePointAndItsOperation) {
    g3::CapturedLog log;
    HooksLaserWeld_OnHook(std::make_shared<hooks::HookPointArgsAPI>("p12", 2));
    // Compares complete lines with their level: name "p12" and operation 2 give one INFO line,
    // "p12 operate:2".
    EXPECT_EQ(log.lines(),
              (std::vector<std::pair<int, std::string>>{{g3::INFO.value, "p12 operate:2"}}));
}

// Null and a foreign type must give the same line, so two calls leave two equal entries; neither
// may throw or stay silent.
TEST(LoggingHook, AnythingButPointArgumentsIsAnError) {
    g3::CapturedLog log;
    HooksLaserWeld_OnHook(nullptr);
    HooksLaserWeld_OnHook(std::make_shared<OtherArgs>());
    const std::pair<int, std::string> line{g3::ERROR.value,
                                           "this is point change callback: nullptr"};
    EXPECT_EQ(log.lines(), (std::vector<std::pair<int, std::string>>{line, line}));
}

TEST(LoggingHook, RunsWhenTheRuntimeRaisesEventOne) {
    // An earlier Init may have left the same hook registered, and then the event would reach more
    // than the one hook expected.
    hooks::sim::unregisterAll();
    HooksLaserWeld();
    g3::CapturedLog log;
    // The result is the number of hooks run, so 1 shows that HooksLaserWeld registered the
    // callback once for this event.
    EXPECT_EQ(hooks::sim::fire(hooks::HOOK_POINT_CHANGED,
                               std::make_shared<hooks::HookPointArgsAPI>("pHome", 1)),
              1u);
    EXPECT_TRUE(log.contains("pHome operate:1", g3::INFO.value));
    // Leaves no hook behind for tests that run later in the process.
    hooks::sim::unregisterAll();
}

}  // namespace
