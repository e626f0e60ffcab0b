#pragma once
// A fresh control core per test for the ramps, speed matching, motion callbacks, laser-off
// preparation and wire speed: IO machines on the simulated board, identity curves, and
// helpers that record what a ramp writes and when.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/laser_weld_control.h"
#include "control/laser_weld_move_record.h"
#include "g3log/capture.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/io.h"

// Reaches the state the ramp tests set up and observe; the class has no other way in.
class LaserWeldControlTestAccess {
  public:
    static std::unique_ptr<LaserWeldControl> make() {
        return std::unique_ptr<LaserWeldControl>(new LaserWeldControl());
    }
    static uint16_t step(const LaserWeldControl& c) { return c.m_step.load(); }
    static void setStep(LaserWeldControl& c, uint16_t step) { c.m_step = step; }
    static std::atomic<bool>& pause(LaserWeldControl& c) { return c.m_welding_motion_pause; }
    static std::atomic<bool>& welding(LaserWeldControl& c) { return c.m_welding; }
    static std::atomic<bool>& wireFeedClose(LaserWeldControl& c) { return c.m_wire_feed_close; }
    static std::atomic<bool>& advanceClosed(LaserWeldControl& c) { return c.m_laserAdvanceClosed; }
    static std::atomic<bool>& wakeReady(LaserWeldControl& c) { return c.m_motionWakeReady; }
    static std::atomic<bool>& offInterrupted(LaserWeldControl& c) {
        return c.laser_off_ignore_interrupted;
    }
    static std::atomic<bool>& stickChecking(LaserWeldControl& c) { return c.m_wireStickChecking; }
    static std::atomic<bool>& unifiedWake(LaserWeldControl& c) { return c.m_unifiedWakeScheduled; }
    static std::atomic<uint32_t>& rampBatch(LaserWeldControl& c) { return c.param_ramp_batch; }
    static std::atomic<uint32_t>& wireRampBatch(LaserWeldControl& c) { return c.m_wireRampBatch; }
    static bool tagRunning(LaserWeldControl& c, const std::string& tag) {
        std::lock_guard<std::mutex> lock(c.param_ramp_tag_mutex);
        return c.param_ramp_running_tags.count(tag) > 0;
    }
    static size_t preparedCount(LaserWeldControl& c) {
        boost::shared_lock<boost::shared_mutex> lock(c.param_ramp_prepared_mutex);
        return c.param_ramp_prepared.size();
    }
    static laserweld::QuickMoveData restartData(LaserWeldControl& c) {
        return c.m_RestartData->get();
    }
    // Loop only: the caller runs it on the event loop.
    static void setRampDownLeftMs(LaserWeldControl& c, int ms) { c.m_rampDownLeftMs = ms; }
    static int rampDownLeftMs(LaserWeldControl& c) { return c.m_rampDownLeftMs; }

    struct OffTiming {
        bool armed = false;
        bool wire_closed = false;
        int wire_advance_ms = 0;
    };
    static OffTiming offTiming(LaserWeldControl& c) {
        std::lock_guard<std::mutex> lock(c.m_offTimingMutex);
        return {c.m_offTriggerArmed, c.m_wireClosed, c.m_wireAdvanceMs};
    }
    // A trigger `trigger_ago` ago and, when `closed_ago` is given, a wire closed that long ago.
    static void setOffTiming(LaserWeldControl& c, bool armed, int advance_ms,
                             std::chrono::milliseconds trigger_ago,
                             std::optional<std::chrono::milliseconds> closed_ago) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(c.m_offTimingMutex);
        c.m_offTriggerArmed = armed;
        c.m_wireAdvanceMs = advance_ms;
        c.m_offTriggerAt = now - trigger_ago;
        c.m_wireClosed = closed_ago.has_value();
        c.m_wireClosedAt = now - closed_ago.value_or(std::chrono::milliseconds(0));
    }
    static double powerDownRemaining(LaserWeldControl& c) {
        return c.m_powerDownRamp.remaining_ms.load();
    }
};

using Access = LaserWeldControlTestAccess;

namespace paramtest {

namespace board = tarnel_api::io::sim;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Polls a condition that no event announces, with a generous deadline.
template <typename Pred>
bool waitUntil(Pred pred, Ms timeout = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(Ms(1));
    }
    return true;
}

double msBetween(Clock::time_point from, Clock::time_point to);

// One board write as the tests compare it.
struct Out {
    std::string name;
    double value;
    Clock::time_point time;
};

// The setter callback of a parameter ramp: keeps every value with its time, answers true
// until told otherwise, and counts the completions.
class Recorder {
  public:
    std::function<bool(double)> callback();
    std::function<void()> finisher();
    std::vector<double> values() const;
    std::vector<Clock::time_point> times() const;
    size_t size() const;
    int finished() const { return m_finished.load(); }
    // From now on the callback answers `answer`.
    void answer(bool answer) { m_answer = answer; }
    bool waitForSize(size_t n, Ms timeout = std::chrono::seconds(5)) const;
    bool waitForFinish(Ms timeout = std::chrono::seconds(5)) const;

  private:
    mutable std::mutex m_mutex;
    std::vector<double> m_values;
    std::vector<Clock::time_point> m_times;
    std::atomic<bool> m_answer{true};
    std::atomic<int> m_finished{0};
};

class ParamTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void recipe(const std::function<void(laserweld::LsParam&)>& change,
                const std::string& id = "LsData1");
    void settings(const std::function<void(laserweld::LaserWeldSettingConfig&)>& change);
    void io(const std::function<void(laserweld::LaserWeldIOConfig&)>& change);
    void curves(const std::function<void(laserweld::LaserWeldCurve&)>& change);
    void matchTables(const std::function<void(laserweld::LaserWeldParamMatch&)>& change);
    void setVirtualWelding(bool on);
    // Installs the IO machines of the present IO configuration and forgets the board's log.
    void connectMachines();

    // Runs `work` on the event loop and waits until it has run.
    void onLoop(const std::function<void()>& work);
    // Waits until the event loop has run everything queued before this call.
    void drainLoop() {
        onLoop([] {});
    }
    bool waitForStep(uint16_t step, Ms timeout = std::chrono::seconds(5)) {
        return waitUntil([&] { return Access::step(*control) == step; }, timeout);
    }

    // Every write to the board since the last clear, optionally of one signal only.
    static std::vector<Out> writes(const std::string& name = std::string());
    static std::vector<double> values(const std::string& name);
    static bool waitForWrite(const std::string& name, double value,
                             Ms timeout = std::chrono::seconds(5));
    static size_t reportCount(int id);

    g3::CapturedLog log;
    std::unique_ptr<LaserWeldControl> control;
};

}  // namespace paramtest
