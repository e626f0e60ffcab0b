#pragma once
// A fresh control core per test, driving IO machines on the simulated board, with short
// recipe times, identity curves and observation helpers for the welding flows.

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
#include "hardware/welding_machine_manager.h"
#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/io.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"
#include "tarnel_api/utils.h"

// Reaches the state the flow tests set up and observe; the class has no other way in.
class LaserWeldControlTestAccess {
  public:
    static std::unique_ptr<LaserWeldControl> make() {
        return std::unique_ptr<LaserWeldControl>(new LaserWeldControl());
    }
    // The facade, the services and the commands reach `c` (null: the process-wide core again).
    static void serveThroughFacade(LaserWeldControl* c) { LaserWeldControl::s_standIn = c; }
    static uint16_t step(const LaserWeldControl& c) { return c.m_step.load(); }
    static void setStep(LaserWeldControl& c, uint16_t step) { c.m_step = step; }
    static std::atomic<bool>& pause(LaserWeldControl& c) { return c.m_welding_motion_pause; }
    static std::atomic<bool>& welding(LaserWeldControl& c) { return c.m_welding; }
    static std::atomic<bool>& wireClosed(LaserWeldControl& c) { return c.m_wire_feed_close; }
    static std::atomic<bool>& inOffDelay(LaserWeldControl& c) { return c.m_inOffDelay; }
    static std::atomic<bool>& advanceClosed(LaserWeldControl& c) { return c.m_laserAdvanceClosed; }
    static std::atomic<bool>& offReleased(LaserWeldControl& c) {
        return c.m_laserOffReleasedOnPause;
    }
    static std::atomic<bool>& inPlacePhase(LaserWeldControl& c) { return c.m_inPlacePhase; }
    static std::atomic<bool>& inPlaceActive(LaserWeldControl& c) { return c.m_inPlaceActive; }
    static std::atomic<bool>& inPlaceOffRunning(LaserWeldControl& c) {
        return c.m_inPlaceOffRunning;
    }
    static std::atomic<bool>& resumePending(LaserWeldControl& c) {
        return c.m_inPlaceResumePending;
    }
    static std::atomic<bool>& taskWoken(LaserWeldControl& c) { return c.m_taskWoken; }
    static std::atomic<bool>& restartDone(LaserWeldControl& c) { return c.m_restartDone; }
    static std::atomic<uint8_t>& restartMode(LaserWeldControl& c) { return c.m_restartChainMode; }
    static std::atomic<uint32_t>& chainId(LaserWeldControl& c) { return c.m_chainId; }
    static std::mutex& paramMatchMutex(LaserWeldControl& c) { return c.m_paramMatchMutex; }
    static std::atomic<int>& inPlaceWaitMs(LaserWeldControl& c) { return c.m_inPlaceWaitMs; }
    static std::atomic<bool>& wakeReady(LaserWeldControl& c) { return c.m_motionWakeReady; }
    static std::atomic<bool>& stickChecking(LaserWeldControl& c) { return c.m_wireStickChecking; }
    static std::atomic<uint32_t>& phase1Token(LaserWeldControl& c) { return c.m_phase1Token; }
    // Runs in a delayed switch-off between its generation test and its write.
    static void onOutputGenWrite(LaserWeldControl& c, std::function<void()> seam) {
        c.m_outputGenWriteSeam = std::move(seam);
    }
    static bool hasDoneCb(LaserWeldControl& c) {
        return static_cast<bool>(c.m_inPlaceDoneCb.get());
    }
    static void setDoneCb(LaserWeldControl& c, std::function<void(bool)> cb) {
        c.m_inPlaceDoneCb.set(std::move(cb));
    }
};

using Access = LaserWeldControlTestAccess;

namespace flowtest {

namespace board = tarnel_api::io::sim;
namespace task = tarnel_api::tl_task::sim;
namespace userlog = tarnel_api::user_log::sim;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

inline const char* const kBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_MFEED": false, "DO_MRETRACT": false, "DO_STICK": false,
           "DO_DESCENT": false},
    "GO": {"GO_SWING": 0, "GO_PROC": 0},
    "DI": {"DI_LIGHT": false, "DI_ALARM": false, "DI_GAS": false, "DI_WFEED": false,
           "DI_WALARM": false, "DI_STICK": false, "DI_READY": false}
  },
  "registers": {
    "R_JOB": {"type": "int32", "size": 4, "io": ["GO"]}
  }
})";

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

// One board write as the tests compare it.
struct Out {
    std::string name;
    double value;
    Clock::time_point time;
};

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Recipe LsData1 (and the others) start from short times; tests change what they need.
    void recipe(const std::function<void(laserweld::LsParam&)>& change,
                const std::string& id = "LsData1");
    void settings(const std::function<void(laserweld::LaserWeldSettingConfig&)>& change);
    void io(const std::function<void(laserweld::LaserWeldIOConfig&)>& change);
    // Installs the IO machines of the present settings and forgets the board's log.
    void connectMachines();

    // Every write to the board since the last clear, optionally of one signal only.
    static std::vector<Out> writes(const std::string& name = std::string());
    // The first write of `name` with `value` at or after `from`; nullopt when none.
    static std::optional<Out> firstWrite(const std::string& name, double value,
                                         Clock::time_point from = Clock::time_point());
    static std::optional<double> lastValue(const std::string& name);
    static bool waitForWrite(const std::string& name, double value, Ms timeout = Ms(5000));
    // Index of the first write of `name` with `value` in `list`; -1 when none.
    static int indexOf(const std::vector<Out>& list, const std::string& name, double value);
    static double msBetween(Clock::time_point a, Clock::time_point b);

    bool waitForStep(uint16_t step, Ms timeout = Ms(5000)) {
        return waitUntil([&] { return Access::step(*control) == step; }, timeout);
    }
    // Waits until the event loop has run everything queued before this call.
    void drainLoop();
    static bool reported(int id, const std::string& key, const std::string& arg);
    static size_t reportCount(int id);
    // Step names of the trace, without the elapsed times between them.
    std::vector<std::string> traceNames() const;

    // Reset as a program-pointer move does, then what the next LaserOn's executor sets again.
    void resetCore() {
        control->Reset();
        control->setLaserDataID("LsData1");
        control->laserTask_SetName("T_ROB1");
    }
    // Path weld: LaserOn without a wait, then the weld reaches LASER_WELDING.
    void weldUntilWelding();
    // The current weld's LaserOff, waiting until the laser and gas are off and the step is over.
    void laserOffUntilOver();

    g3::CapturedLog log;
    std::unique_ptr<LaserWeldControl> control;
};

}  // namespace flowtest
