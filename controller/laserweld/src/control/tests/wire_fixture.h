#pragma once
// A fresh control core per test, with IO machines on the simulated board, identity curves and
// short recipe times, for the checks, the wire commands and the end-of-weld sequence.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/laser_weld_control.h"
#include "g3log/capture.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/io.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

// Reaches the state the tests set up and observe; the class has no other way in.
class LaserWeldControlTestAccess {
  public:
    static std::unique_ptr<LaserWeldControl> make() {
        return std::unique_ptr<LaserWeldControl>(new LaserWeldControl());
    }
    static uint16_t step(const LaserWeldControl& c) { return c.m_step.load(); }
    static void setStep(LaserWeldControl& c, uint16_t step) { c.m_step = step; }
    static std::atomic<bool>& pause(LaserWeldControl& c) { return c.m_welding_motion_pause; }
    static std::atomic<bool>& wireClosed(LaserWeldControl& c) { return c.m_wire_feed_close; }
    static std::atomic<bool>& stickChecking(LaserWeldControl& c) { return c.m_wireStickChecking; }
    static std::atomic<bool>& inOffDelay(LaserWeldControl& c) { return c.m_inOffDelay; }
    static std::atomic<bool>& wakeReady(LaserWeldControl& c) { return c.m_motionWakeReady; }
};

using Access = LaserWeldControlTestAccess;

namespace wiretest {

namespace board = tarnel_api::io::sim;
namespace task = tarnel_api::tl_task::sim;
namespace userlog = tarnel_api::user_log::sim;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Polls a condition that no event announces, with a generous deadline.
template <typename Pred>
bool waitUntil(Pred pred, Ms timeout = Ms(5000)) {
    const auto deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(Ms(1));
    }
    return true;
}

// One board write as the tests compare it.
struct Out {
    std::string name;
    double value;
    Clock::time_point time;
};

class WireTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void recipe(const std::function<void(laserweld::LsParam&)>& change,
                const std::string& id = "LsData1");
    void settings(const std::function<void(laserweld::LaserWeldSettingConfig&)>& change);
    void io(const std::function<void(laserweld::LaserWeldIOConfig&)>& change);

    // Runs `work` on the event loop and waits until it has run.
    void onLoop(const std::function<void()>& work);
    // Waits until the event loop has run everything queued before this call.
    void drainLoop() {
        onLoop([] {});
    }
    bool waitForStep(uint16_t step, Ms timeout = Ms(5000)) {
        return waitUntil([&] { return Access::step(*control) == step; }, timeout);
    }
    bool waitForLog(const std::string& text, Ms timeout = Ms(5000)) {
        return waitUntil([&] { return log.contains(text); }, timeout);
    }

    // Every write to the board since the last clear, optionally of one signal only.
    static std::vector<Out> writes(const std::string& name = std::string());
    // The first write of `name` with `value` at or after `from`; nullopt when none.
    static std::optional<Out> firstWrite(const std::string& name, double value,
                                         Clock::time_point from = Clock::time_point());
    static std::optional<double> lastValue(const std::string& name);
    static bool waitForWrite(const std::string& name, double value, Ms timeout = Ms(5000));
    // Index of the first write of `name` with `value` at or after index `from`; -1 when none.
    static int indexOf(const std::vector<Out>& list, const std::string& name, double value,
                       int from = 0);
    static double msBetween(Clock::time_point a, Clock::time_point b);
    // Reads of the input `name` so far.
    static size_t readsOf(const std::string& name);
    static void setInput(const std::string& name, bool on);

    static bool reported(int id, const std::string& key, const std::string& arg);
    static size_t reportCount(int id);
    // The number after `field` in the first captured line that contains `line`; -1 when none.
    long long fieldOf(const std::string& line, const std::string& field) const;

    g3::CapturedLog log;
    std::unique_ptr<LaserWeldControl> control;
};

}  // namespace wiretest
