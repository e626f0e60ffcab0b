#include <gtest/gtest.h>

#include <algorithm>

#include "g3log/capture.h"
#include "kemra/module.h"
#include "runner/runtime.h"

namespace {

size_t indexOf(const std::vector<std::pair<int, std::string>>& lines, const std::string& text) {
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const auto& line) { return line.second == text; });
    return static_cast<size_t>(it - lines.begin());
}

TEST(PluginHost, LoadsRegistersAndStartsInOrder) {
    g3::CapturedLog log;
    {
        runner::Runtime runtime;
        std::string error;
        ASSERT_TRUE(runtime.loadPlugin(RUNNER_FAKE_PLUGIN, error)) << error;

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
