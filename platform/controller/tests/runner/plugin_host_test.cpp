#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

#include "g3log/capture.h"
#include "kemra/module.h"
#include "runner/runtime.h"

namespace {

size_t indexOf(const std::vector<std::pair<int, std::string>>& lines, const std::string& text) {
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const auto& line) { return line.second == text; });
    return static_cast<size_t>(it - lines.begin());
}

// A library stays loaded for the life of the process, and a second dlopen of it runs no static
// initialiser: each load gets a copy of its own, so the test also passes when repeated.
class FreshPlugin {
  public:
    FreshPlugin() {
        static std::atomic<int> count{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("runner_fake_plugin-" + std::to_string(::getpid()) + "-" +
                  std::to_string(count++) + ".so");
        std::filesystem::copy_file(RUNNER_FAKE_PLUGIN, m_path);
    }
    ~FreshPlugin() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    FreshPlugin(const FreshPlugin&) = delete;
    FreshPlugin& operator=(const FreshPlugin&) = delete;
    std::string path() const { return m_path.string(); }

  private:
    std::filesystem::path m_path;
};

TEST(PluginHost, LoadsRegistersAndStartsInOrder) {
    g3::CapturedLog log;
    FreshPlugin plugin;
    {
        runner::Runtime runtime;
        std::string error;
        ASSERT_TRUE(runtime.loadPlugin(plugin.path(), error)) << error;

        EXPECT_EQ(kemra::ver().at("fake_motion")(), 1);
        EXPECT_EQ(kemra::entry::modulePriority().at("fake_data"), 64256);
        EXPECT_EQ(kemra::entry::modulePriority().count("fake_motion"), 0u);
        kemra::Module* motion = kemra::entry::module("fake_motion");
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->name(), "fake_motion");
        EXPECT_EQ(motion->name("command_check"), "fake_motion.command_check");

        // Init, then every init (highest priority first), then every idle, then Start.
        const auto lines = log.lines();
        const std::vector<std::string> order = {"fake: launch Init",      "fake: init fake_data",
                                                "fake: init fake_motion", "fake: idle fake_data",
                                                "fake: idle fake_motion", "fake: launch Start"};
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_LT(indexOf(lines, order[i]), lines.size()) << order[i];
            if (i > 0) {
                EXPECT_LT(indexOf(lines, order[i - 1]), indexOf(lines, order[i]));
            }
        }
    }
    // The runtime's end stops the launch object and deletes the modules.
    EXPECT_TRUE(log.contains("fake: launch Stop"));
    EXPECT_EQ(kemra::entry::module("fake_motion"), nullptr);
}

TEST(PluginHost, RefusesALibraryThatCannotBeLoaded) {
    runner::Runtime runtime;
    std::string error;
    EXPECT_FALSE(runtime.loadPlugin("/nonexistent/libnothing.so", error));
    EXPECT_NE(error.find("/nonexistent/libnothing.so"), std::string::npos) << error;
}

}  // namespace
