#pragma once
// A fresh control core per test, over fresh weld data objects and quiet runtime stand-ins.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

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
#include "tarnel_api/tl_call_frame.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

// Reaches what the tests need to set up and observe; the class has no other way in.
class LaserWeldControlTestAccess {
  public:
    static std::unique_ptr<LaserWeldControl> make() {
        return std::unique_ptr<LaserWeldControl>(new LaserWeldControl());
    }
    static uint16_t step(const LaserWeldControl& c) { return c.m_step.load(); }
    // Places the process in a step for a test's starting point.
    static void setStep(LaserWeldControl& c, uint16_t step) { c.m_step = step; }
    static std::atomic<bool>& pause(LaserWeldControl& c) { return c.m_welding_motion_pause; }
    static std::atomic<bool>& welding(LaserWeldControl& c) { return c.m_welding; }
    static std::atomic<bool>& gasing(LaserWeldControl& c) { return c.m_is_gasing; }
    static std::atomic<bool>& manualGas(LaserWeldControl& c) { return c.m_phybtn_gas; }
    static std::atomic<bool>& inOffDelay(LaserWeldControl& c) { return c.m_inOffDelay; }
    static std::atomic<bool>& wakeReady(LaserWeldControl& c) { return c.m_motionWakeReady; }
    static std::atomic<bool>& offInterrupted(LaserWeldControl& c) {
        return c.laser_off_ignore_interrupted;
    }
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
    static std::atomic<bool>& restartDone(LaserWeldControl& c) { return c.m_restartDone; }
    static std::atomic<uint8_t>& restartMode(LaserWeldControl& c) { return c.m_restartChainMode; }
    static std::atomic<bool>& preSeqDone(LaserWeldControl& c) { return c.m_preSeqDone; }
    static std::atomic<uint32_t>& chainId(LaserWeldControl& c) { return c.m_chainId; }
    static std::atomic<bool>& stickChecking(LaserWeldControl& c) { return c.m_wireStickChecking; }
    static void setDoneCb(LaserWeldControl& c, std::function<void(bool)> cb) {
        c.m_inPlaceDoneCb.set(std::move(cb));
    }
    static bool hasDoneCb(LaserWeldControl& c) {
        return static_cast<bool>(c.m_inPlaceDoneCb.get());
    }
    static std::string taskName(LaserWeldControl& c) { return c.m_taskName.get(); }
    static void setTaskName(LaserWeldControl& c, const std::string& name) {
        c.m_taskName.set(name);
    }
    static void setRestartHash(LaserWeldControl& c, const std::string& hash, uint16_t moveType) {
        c.m_RestartData->modify([&](laserweld::QuickMoveData& record) {
            record.CmdInfo.cmdHash = hash;
            record.moveType = static_cast<tarnel_api::motion_cmd::MoveTypeAPI>(moveType);
        });
    }
    static std::string restartHash(LaserWeldControl& c) {
        return c.m_RestartData->get().CmdInfo.cmdHash;
    }
    static void waitRestart(LaserWeldControl& c) { c.restartHook_WaitChainDone(); }
    // The pause hook's work after its flag, for a test that sets the flag itself first.
    static void pauseAfterFlag(LaserWeldControl& c) { c.pauseHook_Stop(); }
    // Set before the monitor starts: runs in a tick that ends on the step, before it ends.
    static void onMonitorEnd(LaserWeldControl& c, std::function<void()> f) {
        c.m_monitorEndSeam = std::move(f);
    }
    // Set before the restart hook runs: runs in it once its checks passed, before it resumes.
    static void onRestart(LaserWeldControl& c, std::function<void()> f) {
        c.m_restartSeam = std::move(f);
    }
    // Set before any worker thread starts: runs first in each of them.
    static void onWorkerStart(LaserWeldControl& c, std::function<void()> f) {
        c.m_workerStartSeam = std::move(f);
    }
    // Set before any worker thread starts: runs last in each of them, once it counts as done.
    static void onWorkerEnd(LaserWeldControl& c, std::function<void()> f) {
        c.m_workerEndSeam = std::move(f);
    }
    // Delayed closes and switch-off retries still running on their threads.
    static int workersRunning(const LaserWeldControl& c) { return c.m_workersRunning.load(); }
};

using Access = LaserWeldControlTestAccess;

// Polls a condition that no event announces, with a generous deadline.
template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearStandIns();
        laserweld::LaserWeldParameters params;
        for (const char* id : {"LsData1", "LsData2", "LsData3"}) {
            params.ls_data[id].LsDataID = id;
        }
        addObject<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG, params);
        addObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG,
                                                     laserweld::LaserWeldSettingConfig());
        addObject<bool>(laserweld::VIRTUAL_WELDING_STATUS, false);
        control = Access::make();
    }

    void TearDown() override {
        control.reset();
        if (ioMachines) {
            WeldingMachineManager::instance()->deleteWeldMachine();
            WeldingMachineManager::instance()->deleteWireMachine();
            tarnel_api::io::sim::loadBoard(Json::objectValue);
        }
        tarnel_api::hooks::sim::unregisterAll();
        kemra::data::mgr().clear();
        clearStandIns();
    }

    // The IO-driven welding machine on the shipped laser-cell board with the default IO
    // assignment, so that outputs are really written.
    void installIoWelder() {
        std::string error;
        ASSERT_TRUE(tarnel_api::io::sim::loadBoardFile(LASER_CELL_BOARD, &error)) << error;
        addObject<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG,
                                                laserweld::LaserWeldIOConfig());
        ioMachines = true;
        ASSERT_TRUE(WeldingMachineManager::instance()->createWeldMachine(
            laserweld::LaserWeldSettingConfig()));
    }

    template <typename T>
    static void addObject(const std::string& name, T value) {
        kemra::data::mgr().add(std::make_shared<kemra::TDataObject<T>>(name, std::move(value)));
    }
    template <typename T, typename F>
    static void change(const std::string& name, F&& f) {
        kemra::dataObject<T>(name)->modify(std::forward<F>(f));
    }

    static void clearStandIns() {
        tarnel_api::hooks::sim::clear();
        tarnel_api::tl_task::sim::clear();
        tarnel_api::plugin_motion::sim::clear();
        tarnel_api::states::sim::clear();
        tarnel_api::user_log::sim::clear();
    }

    // Waits until the event loop has run everything queued before this call.
    void drainLoop() {
        std::atomic<bool> done{false};
        control->queueInLoop([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    }

    g3::CapturedLog log;
    std::unique_ptr<LaserWeldControl> control;
    bool ioMachines = false;
};
