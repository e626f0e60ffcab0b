#pragma once
// The laser-weld control core: one process-wide object that owns the welding process state,
// the "LaserWeld" event-loop thread on which every delayed step runs, the timer registry that
// lets a stop, pause or reset cancel every pending step at once, and the step state machine.
//
// The class is split over six source files; each section below lists what its file defines.

#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "control/guarded_value.h"
#include "control/laser_weld_records.h"
#include "module/lumvex_data_def.h"

namespace evpp {
class EventLoopThread;
class InvokeTimer;
}  // namespace evpp
namespace kemra::loop {
class Loop;
}
namespace tarnel_api::tl_task {
class TLTaskAPI;
}
namespace tarnel_api::tl_cmd {
class TLCallFrameAPI;
}
class WeldingMachineManager;
class WeldingMachineBase;
class WireMachineBase;

// Phase of the welding process. 0x3001..0x300E and 0x4001..0x400E are bit sets on top of the
// ramp start codes (bit 0 power, 1 frequency, 2 duty cycle, 3 wire speed); they are legal
// values of the current step although only the single bits have names.
enum LaserWeldStep : uint16_t {
    LASER_ERROR = 0x0000,
    LASER_ON_PREPARE_START = 0x1000,
    LASER_ON_GAS_OPEN = 0x1001,
    LASER_ON_GAS_TIME_OK = 0x1002,
    LASER_ON_VOLTAGE_CURRENT = 0x1003,
    LASER_ON_WIRE_FEED = 0x1004,
    LASER_ON_PREPARE_FINISH = 0x1005,
    LASER_ON = 0x1006,
    LASER_ON_PARSE_ARGS = 0x1007,
    LASER_ON_START_LASER = 0x1008,
    LASER_ON_CHECK_LASER_ERROR = 0x1009,
    LASER_ON_CHECK_LASER_OK = 0x100A,
    LASER_ON_RETRY_LASER_WIRE_FEEDBACK = 0x100B,
    LASER_ON_RETRY_LASER = 0x2000,
    LASER_ON_LASER_RAMP_POWER_READY = 0x2001,
    LASER_ON_LASER_RAMP_FREQUENCY_READY = 0x2002,
    LASER_ON_LASER_RAMP_DUTYCYCLE_READY = 0x2004,
    LASER_ON_LASER_RAMP_READY = 0x2007,
    LASER_ON_LASER_RAMP_START = 0x3000,
    LASER_ON_LASER_RAMP_POWER_OK = 0x3001,
    LASER_ON_LASER_RAMP_FREQUENCY_OK = 0x3002,
    LASER_ON_LASER_RAMP_DUTYCYCLE_OK = 0x3004,
    LASER_ON_LASER_RAMP_FEEDSPEED_OK = 0x3008,
    LASER_ON_LASER_RAMP_OK = 0x300F,
    LASER_ON_LASER_RAMP_ERROR = 0x3010,
    LASER_WELDING = 0x3100,
    LASER_OFF_RAMP_START = 0x4000,
    LASER_OFF_RAMP_POWER_OK = 0x4001,
    LASER_OFF_RAMP_FREQUENCY_OK = 0x4002,
    LASER_OFF_RAMP_DUTYCYCLE_OK = 0x4004,
    LASER_OFF_RAMP_FEEDSPEED_OK = 0x4008,
    LASER_OFF_RAMP_OK = 0x400F,
    LASER_OFF_RAMP_ERROR = 0x4010,
    LASER_OFF_PARSE_ARGS = 0x4011,
    LASER_OFF_STOP_WIRE = 0x4012,
    LASER_OFF_STOP_WIRE_OK = 0x4013,
    LASER_OFF_STOP_WIRE_ERROR = 0x4014,
    LASER_OFF_KEEP = 0x4015,
    LASER_OFF_STOP_LASER = 0x4016,
    LASER_OFF_STOP_LASER_ERROR = 0x4017,
    LASER_OFF_STOP_LASER_OK = 0x4018,
    LASER_OFF_STOP_GAS = 0x4019,
    LASER_OFF_STOP_GAS_ERROR = 0x401A,
    LASER_OFF_STOP_GAS_OK = 0x401B,
    LASER_OFF_AFTER_LASER_FINISH = 0x6004,
    LASER_OFF = 0x6008,
    LASER_OVER = 0x9000,
};

// One arc-start or arc-end ramp channel. The ticks run on the event loop; the advance close
// and the output reset end a ramp from other threads by zeroing its remaining time, so every
// field is atomic and the countdown never loses such a zero.
struct WeldRampChannel {
    std::atomic<double> current{0.0};
    std::atomic<double> target{0.0};
    std::atomic<double> remaining_ms{0.0};

    void start(double from, double to, double ramp_ms) {
        current = from;
        target = to;
        remaining_ms = ramp_ms;
    }
    // Takes `ms` off the remaining time unless someone ended the ramp meanwhile; returns what
    // is left.
    double consume(double ms) {
        double left = remaining_ms.load();
        while (left > 0.0 && !remaining_ms.compare_exchange_weak(left, left - ms)) {
        }
        return left > 0.0 ? left - ms : left;
    }
    void finish() { remaining_ms = 0.0; }
};

struct MonitorFinding;  // what a tick of the feedback monitor found

class LaserWeldControl {
  public:
    // ---- laser_weld_control: singleton, threads, timer registry, reset, steps, recipe ----

    // The one instance; created by the first call, while the creation lock is held.
    static LaserWeldControl* GetInstance();
    ~LaserWeldControl();
    LaserWeldControl(const LaserWeldControl&) = delete;
    LaserWeldControl& operator=(const LaserWeldControl&) = delete;

    void Init();
    void threadMgr_Start();
    // Stops the speed-matching loop and the event loop and waits for both threads.
    void threadMgr_Stop();

    // Runs `step` on the event loop after `delay_ms`; below 0.1 ms through RunInLoop without a
    // timer, otherwise as a registered timer that a stop, pause or reset can cancel.
    template <typename F>
    void RunAfter(F&& step, double delay_ms) {
        runAfterImpl(std::function<void()>(std::forward<F>(step)), delay_ms, &m_timers);
    }
    // Whole milliseconds: below 1 ms through RunInLoop, otherwise RunAfter.
    void runAfterMs(std::function<void()> step, int ms);
    // The loop's RunInLoop / QueueInLoop; work handed in after the loop stopped is dropped.
    void runInLoop(std::function<void()> work);
    void queueInLoop(std::function<void()> work);
    bool isInLoopThread() const;

    void threadMgr_RemoveTimer(const std::weak_ptr<evpp::InvokeTimer>& timer);
    void threadMgr_PurgeTimers();
    // Cancels the pending steps of the welding flows; the manual gas's close is not one of them.
    void threadMgr_ClearTimer();
    size_t threadMgr_TimerCount() const;

    void Reset();

    void step_InitMap();
    void step_Update(const LaserWeldStep& step);
    std::string step_ElapsedText();
    // Name of a code; empty for a code without a row (combined ramp bits).
    std::string step_Name(uint16_t code) const;
    std::string step_Name() const { return step_Name(m_step.load()); }
    std::string step_Trace() const;

    void setLaserDataID(const std::string& id);
    std::string getLaserDataID() const;
    bool checkLaserDataID();
    bool checkLaserDataID(const std::string& id);
    bool findPreviousLaserDataID(std::string& id,
                                 std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame);
    bool step_IsLaserOn();
    // The robot program is under way: its task runs or is being stepped, or it stands paused
    // mid-run. Nothing from outside the program starts or changes a weld until it has ended.
    bool program_IsActive();
    bool isWeldEnable();
    bool isVirtualWelding();

    // Empties the command key of the restart record: no retract until the next weld move
    // starts (the LaserOn and LaserOff bodies call it first).
    void restartRecord_ClearCmdHash();

    // The process-wide task-control object (made once by Init).
    tarnel_api::tl_task::TLTaskAPI& taskApi() const;
    // A share of the current machine for the length of one call.
    std::shared_ptr<WeldingMachineBase> welder() const;
    std::shared_ptr<WireMachineBase> wirer() const;

    // Output generation: a laser chain that switches outputs on takes the next number; a
    // delayed close made for an older generation then leaves them alone. The gas has a
    // generation of its own, which manual gas takes too: the operator's gas owns the gas only,
    // and the laser and wire closes of a stop or a weld's end still run.
    uint32_t outputGen_Next() {
        std::lock_guard<std::mutex> lock(m_outputGenMutex);
        offOutput_NewGeneration();
        m_chainGasGen = ++m_gasGen;
        return ++m_outputGen;
    }
    uint32_t outputGen_NextGas() {
        std::lock_guard<std::mutex> lock(m_outputGenMutex);
        offOutput_NewGasOwner();
        return ++m_gasGen;
    }
    uint32_t outputGen_Current() const { return m_outputGen.load(); }
    uint32_t outputGen_CurrentGas() const { return m_gasGen.load(); }
    // The gas generation the last chain took.
    uint32_t outputGen_ChainGas() const { return m_chainGasGen.load(); }
    // A manual gas run took the gas after the last chain switched it on.
    bool outputGen_GasTakenSinceChain() const { return m_gasGen.load() != m_chainGasGen.load(); }
    // Runs `write` (a switch-off from another thread) unless a newer generation of `counter`
    // began; a new generation waits for it, so the write never lands after the next weld
    // switched on.
    template <typename Write>
    bool outputGen_WriteIfCurrent(const std::atomic<uint32_t>& counter, uint32_t gen,
                                  Write&& write) {
        std::lock_guard<std::mutex> lock(m_outputGenMutex);
        if (counter.load() != gen) {
            return false;
        }
        if (m_outputGenWriteSeam) {
            m_outputGenWriteSeam();
        }
        write();
        return true;
    }
    // The outputs every off path switches off, in the order it does so.
    enum class OffOutput : unsigned {
        LaserEnable,
        Power,
        DutyCycle,
        Frequency,
        Gas,
        WireFeed,
        RetractDirection,
        WireSpeed,
        ManualFeed,
        ManualRetract,
        RedLight,
    };
    static constexpr size_t kOffOutputCount = 11;
    // Switches one output off; a failed write is reported once and tried again every tick
    // for a while (laser_weld_control_off). Answers the write's result.
    int offOutput_Write(OffOutput output);
    // The same, unless the operator holds one of `holders` (bits of OffOutput) at the time of
    // the write: the check and the write go together against the operator's own writes.
    int offOutput_WriteUnlessHeld(OffOutput output, uint32_t holders);
    // Switches every output off; answers the OR of the machines' results (the laser and wire
    // speed setters' "not in use" left out).
    int offOutput_SwitchAll(const char* why);
    // Waits until no failed switch-off is being tried any more (bounded by the tries' time).
    void offOutput_WaitRetries();
    // An action switches the output on again: a switch-off still being tried stands down.
    void offOutput_TakeOver(OffOutput output);
    // A setter's write: a value other than off makes a switch-off still being tried stand
    // down first, and none of its tries lands after it. Off itself takes no lock, as the
    // tries write it through the setter.
    template <typename Write>
    int offOutput_WriteValue(OffOutput output, bool off, Write&& write) {
        if (off) {
            return write();
        }
        std::lock_guard<std::mutex> lock(m_offWriteMutex);
        offOutput_TakeOver(output);
        return write();
    }
    // The operator's action that holds the output on took effect; it lasts until switched off.
    // Marked before the action writes, so that a stop's repeat on the loop leaves it alone;
    // an action whose write fails drops the mark again.
    void offOutput_Held(OffOutput output);
    void offOutput_HoldFailed(OffOutput output);
    bool offOutput_Pending() const;
    // A weld chain, spot or path, is on or on its way on or off, or a path weld is paused.
    bool weld_IsActive() const;
    // A weld (running or paused), a manual gas or wire action, the red light, or a stop's
    // delayed close is on: the outputs belong to an IO assignment that must not change under
    // them.
    bool cell_IsActive() const;
    // Runs `change` (a change of the IO assignment) unless the cell is active; no weld, manual
    // action or red light starts between the test and the end of `change`. False, with nothing
    // run, when the cell was active.
    bool cell_ChangeWhileIdle(const std::function<void()>& change);
    // Runs `start`, the part of a start that makes the cell active, outside any change of the
    // IO assignment: the change either sees the cell active or is stored before `start` runs.
    template <typename Start>
    auto cell_Start(Start&& start) {
        std::lock_guard<std::mutex> lock(m_cellStartMutex);
        return start();
    }
    // Short-lived worker threads (the forced stops' delayed closes). They are tracked, not
    // detached: the destructor wakes and joins them, so none outlives the object.
    void workerThread_Start(std::function<void()> work);
    // False when no thread could be had.
    bool workerThread_Spawn(const std::function<void()>& work);
    // Sleeps up to `ms`; false when the object is shutting down (the worker then acts at once).
    bool workerThread_Sleep(int ms);
    bool workerThread_SleepUntil(std::chrono::steady_clock::time_point until);

    // ---- laser_weld_control_hooks: runtime hooks of pause, stop, restart, program pointer ----

    void regHooks_PP2Main();
    void regHooks_PP2Line();
    void regHooks_PP2Func();
    void regHooks_ReStart();
    void regHooks_Pause();
    void regHooks_StopRun();
    void ppHook_Body();
    void restartHook_PauseFunc();
    void pauseHook_Body();
    void pauseHook_RampZero(bool laserOffPending);
    void stopHook_Body();
    void restartHook_Body();
    void restartHook_QuickMoveDone(const std::shared_ptr<std::atomic<bool>>& motionReset);
    void waitRobotIdle();
    // Ends both blocking waits of a restart (the chain wait and the pre-sequence wait) when a
    // stop, Reset or error stop abandons the chain that would have released them.
    void restartHook_ReleaseWaits(const char* reason);

    // ---- laser_weld_control_laser: outputs, buttons, stops, monitor, welder, speed match ----

    int setLaserPower(const double& power);
    int setLaserDutyCycle(const double& duty);
    int setLaserFrequency(const double& frequency);
    int getLaserPower(int* power);
    int getLaserDutyCycle(int* duty);
    int getLaserFrequency(int* frequency);

    bool phybtn_StartGas();
    bool phybtn_FeedWire(const bool& on);
    bool phybtn_RetractWire(const bool& on);
    bool phybtn_RedLight();
    void phybtn_StartMonitor(const bool& enable);

    void StopWithError();
    bool ForceResetLaserOff();
    // `repeat`: the hook's stop run again on the loop; what the operator took since the hook
    // stays on.
    bool forceLaserStopImpl(bool wait_robot_idle, bool repeat = false);
    bool forceLaserStopWaitIdle() { return forceLaserStopImpl(true); }
    bool forceLaserStopNow() { return forceLaserStopImpl(false); }

    void LaserOnCheckSignal();

    bool updateMainEnable(const bool& enable);
    bool connect2Welder();
    bool disconnectWelder();
    int getWeldSpeed(const std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>& frame);

    void paramMatch_Loop();

    // ---- laser_weld_control_laser_flow: restart, flow state, laser on/off, recipe switch ----

    // Identity of a chain step: in-place (dual) or not, and the chain id it started with.
    struct ChainCheck {
        bool dual = false;
        unsigned chain_id = 0;
    };
    // What aborting a laser-on chain needs: the check plus the chain's completion.
    struct ChainAbort {
        bool dual = false;
        unsigned chain_id = 0;
        std::function<void(bool)> completion;
    };

    void restartHook_NotifyDone();
    void restartHook_BlockUntilSingleParamChain(const std::function<void()>& start);
    bool laserOn_ExecutePreSequence(const std::string& laserDataID);
    void laserOn_FinishPreSequence(bool ok);
    void laserOn_ReStart();
    void laserOn_ExecuteInPlaceRestartSequence(const std::string& laserDataID, int wait_ms);
    void laserOn_RestartInPlaceAfterPause(int wait_ms);
    void laserOn_ExecuteLaserPhase(const std::string& laserDataID, bool reopen);
    bool restartHook_PrepareQuickMovePoints(laserweld::QuickMoveData& record);

    void weldState_Enter();
    void weldState_Exit();
    bool weldState_IsWelding() const { return m_welding.load(); }
    bool weldState_IsStepRunning();
    void laserTask_SetName(const std::string& name);
    void laserFlow_AbandonPhase1SigCheck();
    void laserFlow_StartPhase2CheckSignal();
    void laserFlow_StopPhase2CheckLoop(const char* reason);
    void laserFlow_AlarmTLTaskOnce();
    bool laserFlow_IsStaleChain(unsigned token) const;
    void inplaceLaser_EnterPhase();
    void inplaceLaser_ClearPhase();
    bool inplaceLaser_CheckPaused();
    void inplaceLaser_NotifyPaused();
    bool inplaceLaser_IsInPhase() const { return m_inPlacePhase.load(); }
    bool inplaceLaser_IsIdle() const { return !m_inPlacePhase && !m_inPlaceActive; }
    bool restartChain_IsActive() const { return m_restartChainMode.load() != 0; }
    bool restartChain_IsInPlace() const { return m_restartChainMode.load() == 2; }
    bool laserFlow_ShouldAbortStep(bool dual, unsigned chain_id);
    bool laserFlow_ShouldAbortOffStep(unsigned chain_id);
    void laserFlow_AbortChain(const ChainAbort& record);
    void laserFlow_GuardedStep(const ChainCheck& check, std::function<void(bool)> next,
                               const ChainAbort& abort);
    void laserFlow_FinishChain(bool ok);
    bool step_IsLaserOffPhase() const;
    bool pauseHook_IsLaserOffPending();
    int getLaserOffMode();
    int getDelayTimeEnd();
    // Switch-offs made by a step of a weld, a refused one tried again like a stop's. Answers
    // false when the program was stopped meanwhile: the step then ends there.
    bool offOutput_WriteInStep(std::initializer_list<OffOutput> outputs);
    // Power, duty cycle and frequency to zero (and, for Reset, the arc-end ramps ended).
    bool laserOutputs_SwitchOff();
    bool laserOutputs_Reset();

    int laserOn_Start();
    void laserOn_ExecuteInPlaceSequence(const std::string& laserDataID, bool wake_motion);
    void laserOn_RunInPlaceSequenceOnLoop(const std::string& laserDataID, bool wake_motion);
    void laserOn_StartPreGasWireChain(const std::string& laserDataID,
                                      std::function<void(bool)> completion, bool in_place,
                                      unsigned chain_id);
    void laserOn_StartPhaseChain(const std::string& laserDataID, bool wake_motion,
                                 std::function<void(bool)> completion, int in_place_wait_ms,
                                 unsigned chain_id);
    void laserOn_ApplyStartPower(const std::string& laserDataID);
    void laserOn_ApplyJobOutputs(const std::string& laserDataID);
    void laserOn_WriteJobGo(const std::string& port, int value, int type, int bias,
                            const char* label);
    void laserOn_FinishInPlaceSequence(bool success, bool wake_motion);

    int laserOn_StartWithInPlaceWait(unsigned in_place_wait_ms);
    void laserOn_ExecuteInPlaceWaitSequence(const std::string& laserDataID, bool unused,
                                            int wait_ms);
    void laserOn_RunInPlaceWaitSequenceOnLoop(const std::string& laserDataID, bool unused,
                                              int wait_ms);

    int laserOff_Start();
    // A weld whose current set is no process data set has no end values to ramp down with:
    // it is cut at once, naming the set; the program's as an error stop, a client's by a reset.
    // False when no weld was active.
    bool laserOff_CutWithoutSet();
    // An SDK client's laser_off while the program welds: the weld is cut as an error stop, so
    // the run cannot go on as if the seam were welded. False when no weld was active.
    bool laserOff_CutByClient();
    void laserOff_QueueRampDownChain();
    void laserOff_DelayStop(const std::string& LaserDataID);
    void laserOff_DelayStopGas(const bool& flag);
    void laserOff_ScheduleUnifiedMotionWake(int wake_ms);
    void laserOff_AdvanceClose(const int& time_ms, const int& trigger_ms);
    void pauseHook_ReleaseLaserOffTlOnPause();

    void laserOff_StartAfterInplaceWait(const std::string& LaserDataID,
                                        std::function<void(bool)> done);
    void laserOff_QueueDirectForDualInplace(const std::string& LaserDataID);
    void laserOff_RunInplaceSequenceOnLoop(const std::string& LaserDataID, unsigned chain_id);
    void laserOff_InplaceEndWireClose(const std::string& LaserDataID);
    void laserOff_AbortInplaceChain(unsigned chain_id);

    enum LsParaRampChannel : int { Power = 0, Frequency = 1, DutyCycle = 2, WireFeedSpeed = 3 };
    struct LsParaRampTransition {
        int start_power = 0;
        int start_frequency = 0;
        int start_duty = 0;
        int start_wire_speed = 0;
        int target_power = 0;
        int target_frequency = 0;
        int target_duty = 0;
        int target_wire_speed = 0;
        bool from_wire_enabled = false;
        bool to_wire_enabled = false;
    };
    void laserTask_ReSetDataID(const std::string& from_id, const std::string& to_id);
    void lsPara_SetRampByTime(const std::string& from_id, const std::string& to_id, int ramp_ms);
    void lsPara_SetRampByPos(const std::string& from_id, const std::string& to_id,
                             const laserweld::LASER_CMD_DATA& next_cmd);
    bool lsPara_PrepareRampTransition(const std::string& from_id, const std::string& to_id,
                                      LsParaRampTransition* plan, bool* feeder_enable);
    // A switch while the arc-start ramps run ends them (the step goes on to LASER_WELDING);
    // no tick of theirs writes after this returns.
    void lsPara_EndArcStartRamps();
    void lsPara_StartRampByTime(int first, int last, int ramp_ms, LsParaRampChannel channel,
                                int step_ms);
    void lsPara_StartRampByPos(int first, int last, const laserweld::LASER_CMD_DATA& next_cmd,
                               LsParaRampChannel channel, int step_ms);
    std::function<bool(double)> lsPara_MakeRampSetCallback(LsParaRampChannel channel);
    static const char* lsPara_RampChannelName(LsParaRampChannel channel);

    // Values a laser-on chain carries from step to step; each stage fixes its own copy.
    struct LaserOnStage {
        std::string id;
        bool wake_motion = false;
        std::function<void(bool)> completion;
        bool in_place = false;
        unsigned chain_id = 0;
        int in_place_wait_ms = -1;
        bool wire = false;  // pre stage: wire before the laser; laser stage: after it
        int wire_speed = 0;
        int wire_feed_time = 0;
        int duty_start = 0;
        int frequency_start = 0;
        int delay_time_start = 0;
        bool early_close = false;
        int advance_ms = 0;
        ChainCheck check() const { return {in_place, chain_id}; }
        ChainAbort abort() const { return {in_place, chain_id, completion}; }
    };
    using LaserOnStagePtr = std::shared_ptr<const LaserOnStage>;
    void laserOn_AfterPreGasStep(const LaserOnStagePtr& stage);
    void laserOn_PreWireStep(const LaserOnStagePtr& stage);
    void laserOn_PreChainDone(const std::string& laserDataID, bool wake_motion, bool ok);
    void laserOn_LaserEnableStep(const LaserOnStagePtr& stage);
    void laserOn_WireAndStartDelayStep(const LaserOnStagePtr& stage);
    void laserOn_AfterStartDelayStep(const LaserOnStagePtr& stage);
    // Wire speed, wire feed on and its check; false when it failed and the chain was aborted.
    bool laserOn_StartWire(const LaserOnStagePtr& stage);
    void laserOn_DualPreChainDone(const std::string& laserDataID, int wait_ms, unsigned chain_id,
                                  bool ok);
    void laserOn_InPlaceChainDone(bool ok);
    void laserOn_InPlaceWaitDone(const LaserOnStagePtr& stage);
    // The gas check's success: marks the gas time unless the weld has moved past it.
    void laserFlow_StepGasTimeOk();

    void laserOff_LaserStep(bool feeder_enable, const laserweld::LsParam& recipe,
                            bool wire_mode_one, uint32_t gen);
    void laserOff_WireStep(const laserweld::LsParam& recipe, const std::string& laserDataID,
                           uint32_t gen);
    void laserOff_GasStep(uint32_t gen);
    void laserOff_AdvanceCloseStep();

    // What the in-place laser-off fixes when it starts.
    struct InplaceOffPlan {
        std::string id;
        unsigned chain_id = 0;
        int gas_delay = 0;
        int laser_delay = 0;
        int end_power = 0;
        int duty_end = 0;
        int frequency_end = 0;
        int end_wire_speed = 0;
        int wire_mode = -1;  // 0 early close, 1 parallel close, -1 none
        int wire_delay = 0;
    };
    void laserOff_InplaceEarlyCloseStep(const LaserOnStagePtr& stage);
    bool laserOff_InplaceDelayPhase(const InplaceOffPlan& plan);
    bool laserOff_InplaceLaserOffStep(const InplaceOffPlan& plan);
    // Stops a wire that no end-wire close stops; false when that failed and ended the chain.
    bool laserOff_InplaceStopWire(const InplaceOffPlan& plan);
    bool laserOff_InplaceWireCloseStep(const InplaceOffPlan& plan);
    void laserOff_InplaceGasStep(const InplaceOffPlan& plan);
    void laserOff_InplaceGasOffStep(unsigned chain_id);
    // Ends the spot weld once the end-wire sequence it started has run its course.
    void laserOff_InplaceFinishAfterWire(unsigned chain_id);

    // ---- laser_weld_control_param: parameter ramps, speed matching, motion callbacks,
    //      arc-start and arc-end ramps, laser-off preparation, wire speed ----

    struct ParamRampOption {
        ParamRampOption(uint32_t batch, std::function<void()> finish, std::string name, int step);
        uint32_t batch_id;
        std::function<void()> on_finish;
        std::string tag;
        int step_ms;
    };
    struct ParamRampByTimeContext {
        uint32_t batch_id = 0;
        std::function<void()> on_finish;
        std::string tag;
        int step_ms = 0;
        double first_value = 0.0;
        double last_value = 0.0;
        int ramp_ms = 0;
        std::function<bool(double)> set_param_cb;
        int time_step = 0;
        double delta = 0.0;
        // Tick k is due at started + k x time_step, however late the ticks before it ran.
        std::chrono::steady_clock::time_point started{};
    };
    struct ParamRampByPosContext {
        uint32_t batch_id = 0;
        std::function<void()> on_finish;
        std::string tag;
        int step_ms = 0;
        double first_value = 0.0;
        double last_value = 0.0;
        laserweld::LASER_CMD_DATA cmd;
        std::function<bool(double)> set_param_cb;
        int tick_ms = 0;
        double start_distance = -1.0;
    };

    void paramRamp_StartByTime(double first_value, double last_value, int ramp_ms,
                               std::function<bool(double)> set_param_cb,
                               const ParamRampOption& option);
    void paramRamp_StepByTime(double current, double remaining_ms,
                              const ParamRampByTimeContext& ctx);
    void paramRamp_SetCancelTag(const std::string& tag, bool finish);
    void paramRamp_ClearCancelTag(const std::string& tag);
    void paramRamp_RegisterTag(const std::string& tag);
    void paramRamp_UnregisterTag(const std::string& tag);
    void paramRamp_WaitTagFinished(const std::string& tag, int timeout_ms);

    void paramRamp_PrepareByPos(double first_value, double last_value,
                                const laserweld::LASER_CMD_DATA& cmd,
                                std::function<bool(double)> set_param_cb,
                                const ParamRampOption& option);
    void paramRamp_StartByPos(const std::string& cmd_hash);
    void paramRamp_StepByPos(double current, double prev_distance,
                             const ParamRampByPosContext& ctx);
    void paramRamp_FinishByPos(const std::string& cmd_hash);
    bool paramRamp_HasPreparedByPos(const std::string& cmd_hash);
    void paramRamp_RemovePreparedByPos(const std::string& tag, const std::string& cmd_hash);
    void paramRamp_ClearPreparedByPos();
    void paramRamp_ResetPrepared();
    void paramRamp_ReleaseByPos(const ParamRampByPosContext& ctx);

    void powerMatch_SetDataID(const std::string& id);
    std::string powerMatch_GetDataID() const;
    bool powerMatch_HasDataID();
    void lsParamMatch_On();
    void lsParamMatch_Off();
    bool lsParamMatch_IsOn() const { return m_param_match_on.load(); }
    bool powerMatch_SetChannel(int channel, const laserweld::LaserWeldParamMatch& tables,
                               const std::string& id, double tcp_speed);

    void motionCb_OnMoveStart(std::shared_ptr<laserweld::QuickMoveData> move);
    void motionCb_OnMoveFinish(std::shared_ptr<laserweld::MoveCmdData> move);

    void weldRamp_StartRampUp();
    void weldRamp_StartPowerUp(int ramp_ms, double start, double target);
    void weldRamp_StartFreqUp(int ramp_ms, double start, double target);
    void weldRamp_StartDutyUp(int ramp_ms, double start, double target);
    void weldRamp_StartWireSpeedUp(int ramp_ms, double start, double target);
    void weldRamp_PowerUpStep(const double& delta, const int& step_ms);
    void weldRamp_FreqUpStep(const double& delta, const int& step_ms);
    void weldRamp_DutyUpStep(const double& delta, const int& step_ms);
    void weldRamp_WireSpeedUpStep(const double& delta, const int& step_ms);

    void weldRamp_RampDownByTime(const int& delay_ms);
    void weldRamp_StartPowerDown(int ramp_ms, double start, double target);
    void weldRamp_StartFreqDown(int ramp_ms, double start, double target);
    void weldRamp_StartDutyDown(int ramp_ms, double start, double target);
    void weldRamp_StartWireSpeedDown(int ramp_ms, double start, double target);
    void weldRamp_PowerDownStep(const double& delta, const int& step_ms);
    void weldRamp_FreqDownStep(const double& delta, const int& step_ms);
    void weldRamp_DutyDownStep(const double& delta, const int& step_ms);
    void weldRamp_WireSpeedDownStep(const double& delta, const int& step_ms, unsigned batch);
    void weldRamp_WaitRampDownOver(const int& step_ms);
    void weldRamp_AbortWireSpeedDown();
    bool weldRamp_IsReadyForLaserOff();
    int weldRamp_GetRampDownTime();
    bool weldRamp_IsRampDownByTime();

    void laserOffPrep_Before(int& delay_down_time, int& delay_wire_time, int& delay_laser_time,
                             int& trigger_time);
    void wireEnd_MarkWireClosed();
    int wireEnd_CalcDelayMs(const laserweld::LsParam& recipe, bool feeder_enable);
    std::pair<int, int> laserOff_RemainingDelays(const laserweld::LsParam& recipe,
                                                 bool feeder_enable, int laser_ms, int gas_ms);

    int wireFeed_SetSpeed(const int& speed);
    int wireFeed_GetSpeed(int* speed);

    // ---- laser_weld_control_wire: start-up checks, stick check, timed wire, wire end, wake ----

    void sigCheck_StartGas();
    void sigCheck_StartWire();
    void sigCheck_StartLaser();
    void sigCheck_GasStep(const int& step_ms, unsigned token);
    void sigCheck_WireStep(const int& step_ms, unsigned token);
    void sigCheck_LaserStep(const int& step_ms, unsigned token);
    void sigCheck_StartStick();
    void sigCheck_StickStep(const int& step_ms);

    int wireFeed_Forward(const int& speed, const int& time_ms);
    int wireFeed_Backward(const int& speed, const int& time_ms);

    int wireEnd_GetType();
    int wireEnd_GetAdvanceCloseTime();
    void wireEnd_AdvanceClose(const int& time_ms, const int& trigger_time);
    void wireDelay_Feedback(const std::string& LaserDataID, const bool& flag);
    void wireDelay_FillFeed(const std::string& LaserDataID, const bool& flag);

    void motionWake_Start();
    void motionWake_WaitStep(const int& step_ms);

  private:
    friend class LaserWeldControlTestAccess;  // tests make and destroy instances of their own

    // While set, GetInstance answers this core: a test's own core served through the facade.
    static std::atomic<LaserWeldControl*> s_standIn;

    LaserWeldControl();
    // `registry`: m_timers, which every stop clears, or m_keptTimers, which only a reset clears.
    void runAfterImpl(std::function<void()> step, double delay_ms,
                      std::vector<std::weak_ptr<evpp::InvokeTimer>>* registry);
    void threadMgr_ClearKeptTimers();
    static void threadMgr_CancelAll(std::vector<std::weak_ptr<evpp::InvokeTimer>> timers);
    void workerThread_JoinAll();
    // Leaves a spot weld that a stop or reset abandons: its pending steps turn stale, its
    // completion is dropped, and the next spot weld is accepted.
    void inplaceLaser_Abandon();
    // The restart hook's wait for its chain (no time limit; every chain end releases it).
    void restartHook_WaitChainDone();
    void pauseHook_LogRestartData(const char* hook);
    // The pause hook after it has set the pause flag.
    void pauseHook_Stop();
    // Runs the hook's quick laser off once more on the loop, after the step running there.
    void hookStop_RepeatOnLoop(bool wait_robot_idle);
    // Parts of the restart hook; a path-weld resume answers false when it ended the hook.
    // Clears the pause flag for the resume; false, with the flag set again, when an error stop
    // came after the hook took `error_stops` at its start: the program is to pause, not go on.
    bool restartHook_ClearPause(uint32_t error_stops);
    void restartHook_ResumeInPlace(uint32_t error_stops);
    bool restartHook_ResumePathWeld(uint32_t error_stops);
    void restartHook_ResumeOutsideWeld();
    bool restartHook_Retract(const laserweld::LaserWeldSettingConfig& setting);
    bool restartHook_QuickMoveFailed(int ret,
                                     const std::shared_ptr<std::atomic<bool>>& motionReset);
    void restartHook_FinishRetractWait();

    // ---- core (laser_weld_control) ----
    mutable std::mutex m_timerMutex;           // guards m_timers and m_keptTimers only
    std::atomic<uint16_t> m_step{LASER_OVER};  // written only by step_Update
    mutable std::mutex m_stepMutex;            // step read-modify-write, trace and its clock
    GuardedValue<std::string> m_taskName;
    std::string m_stepTrace;  // the constructor's Reset starts it with "LASER_OVER"
    std::atomic<bool> m_welding_motion_pause{false};
    std::shared_ptr<const std::string> m_laserDataID;  // atomic load and store only
    std::shared_ptr<const std::string> m_powerDataID;  // atomic load and store only
    std::shared_ptr<evpp::EventLoopThread> m_loopThread;
    std::atomic<bool> m_loopAccepting{false};
    std::shared_ptr<kemra::loop::Loop> m_paramMatchLoop;
    std::vector<std::weak_ptr<evpp::InvokeTimer>> m_timers;
    // The manual gas's close: a stop that cancels the weld's steps must not leave the period
    // marked as running, with the next request busy and the IO assignment locked.
    std::vector<std::weak_ptr<evpp::InvokeTimer>> m_keptTimers;
    std::unordered_map<uint16_t, std::string> m_stepNames;
    WeldingMachineManager* m_machineMgr = nullptr;
    std::atomic<uint32_t> m_outputGen{0};
    std::atomic<uint32_t> m_gasGen{0};
    std::atomic<uint32_t> m_chainGasGen{0};  // the gas generation the last chain took
    std::mutex m_outputGenMutex;  // a generation change against a switch-off's check and write
    std::function<void()> m_outputGenWriteSeam;  // tests: runs between that check and write
    // Held by the starts that make the cell active (cell_Start) and by a change of the IO
    // assignment from its test of the cell to its store.
    std::mutex m_cellStartMutex;
    std::function<void()> m_cellChangeSeam;  // tests: runs once a change found the cell idle
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_workerMutex;
    std::condition_variable m_workerCv;
    std::list<Worker> m_workers;              // under m_workerMutex
    bool m_workerShutdown = false;            // under m_workerMutex
    int m_workersStarting = 0;                // under m_workerMutex
    std::function<void()> m_workerStartSeam;  // tests: runs first in every worker thread
    std::function<void()> m_workerEndSeam;    // tests: runs last, once the worker is done
    // Workers started and not yet done, each of which may still write an output, and stops
    // about to start theirs.
    std::atomic<int> m_workersRunning{0};

    // ---- restart (laser_flow) ----
    std::atomic<uint8_t> m_restartChainMode{0};  // 0 none, 1 laser restart, 2 in-place restart
    std::atomic<bool> m_restartDone{false};
    std::mutex m_preSeqMutex;
    std::condition_variable m_preSeqCv;
    std::atomic<bool> m_preSeqDone{false};
    std::atomic<bool> m_preSeqOk{false};

    // ---- flow state (laser_flow) ----
    std::atomic<bool> m_welding{false};
    std::atomic<bool> m_taskWoken{false};
    std::atomic<bool> m_before_finish{false};
    std::atomic<bool> m_inPlacePhase{false};
    std::atomic<bool> m_inPlaceResumePending{false};
    std::atomic<bool> m_inPlaceActive{false};
    std::atomic<bool> m_inPlaceOffRunning{false};
    std::atomic<uint32_t> m_chainId{0};
    // An in-place entry and an in-place drop each run whole (phase, resume mark, chain id).
    std::mutex m_inPlacePhaseMutex;
    GuardedValue<std::function<void(bool)>> m_inPlaceDoneCb;
    std::atomic<int> m_inPlaceWaitMs{0};
    std::atomic<bool> m_is_gasing{false};
    std::atomic<bool> m_laserAdvanceClosed{false};
    std::atomic<bool> m_inOffDelay{false};
    std::atomic<bool> m_unifiedWakeScheduled{false};
    std::atomic<bool> m_laserOffReleasedOnPause{false};
    std::atomic<bool> laser_off_ignore_interrupted{false};
    int m_rampDownLeftMs = 0;  // loop only

    // ---- buttons and monitor (laser) ----
    std::atomic<bool> m_phybtn_gas{false};
    std::atomic<bool> m_phase2Running{false};
    std::atomic<int> m_laserLoseLimitMs{0};
    std::atomic<int> m_laserLoseMs{0};
    std::atomic<int> m_gasLoseMs{0};
    std::atomic<int> m_wireLoseMs{0};
    std::atomic<int> m_readyLoseMs{0};
    // Each start of the monitor takes the next number; a tick armed by an earlier start then
    // stands down, so two monitors never count the same losses.
    std::atomic<uint32_t> m_monitorGen{0};
    // Held by a tick from its generation test to its end, and by the monitor's start and stop.
    std::mutex m_monitorMutex;
    std::function<void()> m_monitorEndSeam;  // tests: runs as a tick decides to end on the step
    // Error stops so far: the restart hook sees one that comes while it runs, when the pause
    // flag it is about to clear was already set.
    std::atomic<uint32_t> m_errorStops{0};
    std::function<void()> m_restartSeam;  // tests: runs in the restart hook once its checks passed
    // Held by a speed-matching tick from its checks to its last write; a forced stop passes
    // it before its zeros, so no tick that began before the stop writes after them.
    std::mutex m_paramMatchMutex;

    // Switch-offs that failed and are being tried again (laser_weld_control_off).
    mutable std::mutex m_offMutex;
    uint32_t m_offPending = 0;  // one bit per OffOutput; under m_offMutex, as the two below
    std::chrono::steady_clock::time_point m_offUntil{};
    bool m_offRetrying = false;
    // The manual feed, manual retract and red light that an operator holds on, one bit per
    // OffOutput; cleared when the output is switched off.
    std::atomic<uint32_t> m_operatorHeld{0};
    std::condition_variable m_offCv;  // notified when the tries end
    // Held by a switch-off's write and its bookkeeping, by a write of another value with the
    // take-over before it, and by a new output generation; taken before m_offMutex, after
    // m_outputGenMutex.
    std::mutex m_offWriteMutex;
    void offOutput_Done(OffOutput output);
    void offOutput_Released(OffOutput output);
    // Under m_offMutex: the output is off, or its write failed (answers true the first time).
    bool offOutput_Record(OffOutput output, bool off);
    void offOutput_Failed(OffOutput output, int ret, bool first);
    bool offOutput_Retry(size_t index);
    void offOutput_RetryLoop();
    // A chain switches outputs on: the switch-offs still being tried of the weld's on/off
    // signals stand down (the setters' values stand down on their own write).
    void offOutput_NewGeneration();
    // Manual gas switches the gas on: only the gas's switch-off still being tried stands down.
    void offOutput_NewGasOwner();

    // Helpers of laser_weld_control_laser. The delayed closes carry the output (or gas)
    // generation of their stop or manual gas run and leave alone what a later one switched on.
    void phybtn_CloseGas(uint32_t gen);
    void errorStop_Run();
    // The quick laser off; its delayed gas close closes the gas of generation `gas_gen` only,
    // so gas that the operator opened after the stop began keeps its period.
    bool forceStop_Run(bool wait_robot_idle, bool repeat, uint32_t gas_gen);
    // Both are due at times counted from `stop_at`, the stop's own moment, not from when their
    // thread gets to run.
    void forceStop_CloseGasLater(uint32_t gas_gen, std::chrono::steady_clock::time_point stop_at);
    void forceStop_CloseLaserWhenIdle(uint32_t gen, std::chrono::steady_clock::time_point stop_at);
    void monitor_Tick(uint32_t gen);
    // False when a fault was found; it is left in `found`.
    bool monitor_CheckInputs(const laserweld::LaserWeldSettingConfig& setting,
                             MonitorFinding& found);
    bool monitor_CheckWireInputs(const laserweld::LaserWeldSettingConfig& setting,
                                 MonitorFinding& found);
    // The monitor's end reason for a step other than welding.
    static const char* monitor_EndOnStep(uint16_t step);
    void welder_SwitchMainOff(laserweld::LaserWeldSettingConfig setting);
    // Switches every output off and drops the machines between two steps on the loop.
    void welder_DropOnLoop();

    // ---- parameter ramps and speed matching (param) ----
    std::atomic<uint32_t> param_ramp_batch{0};
    std::unordered_map<std::string, bool> param_ramp_cancel_tags;
    boost::shared_mutex param_ramp_cancel_mutex;
    std::unordered_set<std::string> param_ramp_running_tags;
    std::mutex param_ramp_tag_mutex;
    std::condition_variable param_ramp_tag_cv;
    std::list<ParamRampByPosContext> param_ramp_prepared;
    boost::shared_mutex param_ramp_prepared_mutex;
    std::atomic<bool> m_param_match_on{false};

    // ---- arc ramps and laser-off preparation (param) ----
    WeldRampChannel m_powerUpRamp;
    WeldRampChannel m_freqUpRamp;
    WeldRampChannel m_dutyUpRamp;
    WeldRampChannel m_wireUpRamp;
    WeldRampChannel m_powerDownRamp;
    WeldRampChannel m_freqDownRamp;
    WeldRampChannel m_dutyDownRamp;
    WeldRampChannel m_wireDownRamp;
    std::atomic<uint32_t> m_wireRampBatch{0};
    // No laser off is pending until a move places its laser-off trigger.
    std::atomic<bool> m_motionWakeReady{true};
    // Held by a laser-off trigger for its actions, by an arc-start ramp tick from its step test
    // to its write, and by the arc-end ramp starts and ticks and the laser advance close: a
    // step on the loop cannot write between the trigger's closes and the flags they set, nor
    // after them. Recursive: the trigger's short delays start the ramps on its own thread.
    std::recursive_mutex m_offTriggerMutex;
    std::mutex m_offTimingMutex;  // guards the five members below (trigger thread and loop)
    std::chrono::steady_clock::time_point m_offTriggerAt{};
    std::chrono::steady_clock::time_point m_wireClosedAt{};
    bool m_offTriggerArmed = false;
    bool m_wireClosed = false;
    int m_wireAdvanceMs = 0;

    // Helpers of laser_weld_control_param. A channel's texts, setter, tick and bit come from
    // its WeldRampDef; a delayed ramp-down carries its RampDownPlan.
    struct WeldRampDef;
    struct RampDownPlan;
    bool paramRamp_FindCancel(const std::string& tag, bool* finish);
    // The end checks both ramp engines run before a step; true when the ramp ended.
    bool paramRamp_EndsBeforeStep(uint32_t batch_id, const std::string& tag, double last_value,
                                  const std::function<bool(double)>& set_param_cb,
                                  const std::function<void()>& on_finish);
    // A ramp's ticks are due at fixed times from its start (`due` is the planned time of the
    // tick that runs), so a late tick does not make the ones after it late.
    void ramp_RunAt(std::function<void()> tick, std::chrono::steady_clock::time_point due);
    void weldRamp_StartUpChannel(const WeldRampDef& def, int ramp_ms, double start, double target);
    void weldRamp_UpTick(const WeldRampDef& def, double delta, int step_ms,
                         std::chrono::steady_clock::time_point due);
    void weldRamp_StartDownChannel(const WeldRampDef& def, int ramp_ms, double start, double target,
                                   std::chrono::steady_clock::time_point due);
    void weldRamp_DownTick(const WeldRampDef& def, double delta, int step_ms,
                           std::chrono::steady_clock::time_point due);
    void weldRamp_StartWireDown(int ramp_ms, double start, double target,
                                std::chrono::steady_clock::time_point due);
    void weldRamp_WireDownTick(double delta, int step_ms, unsigned batch,
                               std::chrono::steady_clock::time_point due);
    void weldRamp_StartDownChannels(const RampDownPlan& plan);
    void weldRamp_Fail(const WeldRampDef& def, LaserWeldStep error_step, double value);
    // ORs a channel bit into the step while the step is still in that ramp's phase.
    void weldRamp_SetBit(LaserWeldStep bit);

    // ---- start-up checks, stick check, wire end, motion wake (wire) ----
    int m_laserCheckOutMs = 0;  // loop only, as every check counter below
    int m_laserTrueStreakMs = 0;
    int m_laserWindowMs = 0;
    std::chrono::steady_clock::time_point m_laserCheckStart{};
    std::chrono::steady_clock::time_point m_laserTrueSince{};
    bool m_laserTrueActive = false;
    std::atomic<uint32_t> m_phase1Token{0};
    int m_gasCheckLeftMs = 0;
    int m_wireCheckLeftMs = 0;
    std::atomic<bool> m_wireStickChecking{false};
    int m_stickCheckLeftMs = 0;
    std::atomic<bool> m_wire_feed_close{false};
    int m_motionWakeWaitedMs = 0;
    // When the end-of-weld wire sequence is planned to be over (steady clock ticks); each of its
    // steps pushes it to the end of the steps it arms.
    std::atomic<std::chrono::steady_clock::rep> m_wireEndUntil{0};
    // The end-of-weld wire sequence has a step still to come (retract, fill or stick check).
    // Its steps are armed one from the other, so a loaded loop runs them past their plan: the
    // task waiting for the weld's end goes on only once this is clear.
    std::atomic<bool> m_wireEndRunning{false};
    // A weld end's wire step is armed and has not run: its output generation + 1, else 0. The
    // task's wake waits for it whatever the two timers' order (a loop held between arming the
    // wake and the step would let the wake come first).
    std::atomic<uint32_t> m_wireStepDue{0};

    // Helpers of laser_weld_control_wire. The gas and wire checks share their steps through a
    // SigCheckDef, the timed feed and retract through a TimedWireDef; the steps of the
    // end-of-weld sequence carry a WireEndStage.
    struct SigCheckDef;
    struct TimedWireDef;
    struct WireEndStage;
    // True when a check step must end: its token is stale or the weld was stopped or paused.
    bool sigCheck_Ended(const char* kind, unsigned token);
    void sigCheck_StartInput(const SigCheckDef& def);
    void sigCheck_InputStep(const SigCheckDef& def, int step_ms, unsigned token);
    void sigCheck_LaserFailed(int elapsed_ms, int ret);
    void sigCheck_StickFailed();
    void sigCheck_StickEndQuietly();
    void sigCheck_Fail(int id, const char* key);
    int wireTimed_Start(const TimedWireDef& def, int speed, int time_ms);
    void wireTimed_StopStep(const TimedWireDef& def);
    void wireTimed_Fail(int id, const char* key);
    void wireEnd_Close(const std::string& id, const laserweld::LsParam& recipe, bool delayed);
    void wireEnd_Fail(int id, const char* key, const char* func);
    bool wireEnd_OffIfPaused(int (WireMachineBase::*output)(const bool&), const char* what);
    void wireDelay_RetractEndStep(const WireEndStage& stage);
    void wireDelay_FillStartStep(const WireEndStage& stage);
    void wireDelay_FillFeedOn(const WireEndStage& stage, const char* func);
    void wireDelay_FillFinishStep();
    // The end-of-weld wire sequence runs for at most `ms` more; how much of that is left.
    void wireEnd_PlanRest(long long ms);
    int wireEnd_RestMs() const;
    // The stick check 100 ms after the wire closed, counted as part of the end-wire sequence.
    void wireEnd_StickCheckLater();
    void motionWake_Wake();

    // ---- restart record ----
    // The last weld move that started: written on the loop, read and changed by the hooks and
    // the instructions. Held apart so that this header needs no motion types
    // (laser_weld_move_record.h has them).
    std::unique_ptr<GuardedValue<laserweld::QuickMoveData>> m_RestartData;
};
