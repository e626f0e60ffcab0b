// The welding flows: the state and guards that the laser chains share, the laser-on and
// laser-off chains of a path weld and of a spot weld, the restart and resume sequences, and
// the recipe switch while welding.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "control/laser_weld_control.h"
#include "control/laser_weld_current_config.h"
#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "evpp/event_loop.h"
#include "hardware/machine_io_tools.h"
#include "hardware/welding_machine_base.h"
#include "hardware/wire_machine_base.h"
#include "kemra/data_object.h"
#include "tarnel_api/move_type.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace {

using laserweld::current::recipeOf;
using laserweld::current::settingsNow;
using laserweld::current::sixDecimals;

// Returns the IO configuration by value, so the caller works on its own snapshot. When no data
// object is available, a default-constructed configuration is returned instead of a failure, and
// laserOn_ApplyJobOutputs then goes by its default enable flags.
laserweld::LaserWeldIOConfig ioConfigNow() {
    auto object = kemra::dataObject<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG);
    return object ? object->get() : laserweld::LaserWeldIOConfig();
}

// A recipe counts as a wire recipe here only when both the start and the end flag are set; one
// that feeds just at the start gives false. The recipe switch compares recipes with this test,
// while the laser-on and laser-off chains look at the start flag and the end flag separately.
bool wireEnabled(const laserweld::LsParam& recipe) {
    return recipe.wire_feed_enable_end && recipe.wire_feed_enable_start;
}

void reportUserLog(int id, const std::string& key, const std::string& arg) {
    tarnel_api::user_log::ReportUserLogAPI(id, key, arg);
}

// A 16-bit value has at most four hex digits, so the eight-character buffer always holds the text
// and its terminator. 0x300E becomes "300e", in lower case and without a prefix.
std::string hexText(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
    return text;
}

// Whole wire speed of a ramp value: truncated toward zero, saturated, 0 when not a number.
int truncatedSpeed(double value) {
    // This test has to come before the clamp: std::clamp passes a NaN through, and converting NaN
    // to int is undefined. Infinities are caught here too, so they give 0 and do not saturate.
    if (!std::isfinite(value)) {
        return 0;
    }
    // Limiting in double first keeps the cast below within the range of int. 12.9 becomes 12, -3.7
    // becomes -3, and 1e12 ends at the largest int.
    const double limited = std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(limited);
}

}  // namespace

// ---- restart and resume ----

void LaserWeldControl::restartHook_NotifyDone() {
    // Mode 0 means that no restart is waiting, and the call then does nothing. That is why the
    // chains can call this on their exits, including early refusals, without knowing whether a
    // restart started them.
    const uint8_t mode = m_restartChainMode.load();
    if (mode == 0) {
        return;
    }
    m_restartDone = true;
    LW_LOG(INFO) << "restartHook_NotifyDone: release B_START_RUN block kind="
                 << static_cast<int>(mode);
}

// Holds the calling thread until the chain that start() launches reports its end through
// restartHook_NotifyDone. A start() whose exits miss that call would leave the wait without its
// signal.
void LaserWeldControl::restartHook_BlockUntilSingleParamChain(const std::function<void()>& start) {
    LW_LOG(INFO) << "restartHook_BlockUntilSingleParamChain begin";
    // Mode and flag are set before start() because start() may finish inline: laserOn_ReStart
    // notifies at once when it refuses. Clearing the flag afterwards would erase that notification
    // and the wait would miss it.
    m_restartChainMode = 1;
    m_restartDone = false;
    start();
    restartHook_WaitChainDone();
    m_restartChainMode = 0;
    LW_LOG(INFO) << "restartHook_BlockUntilSingleParamChain done";
}

// Runs the gas and wire lead-in on the loop and blocks the caller until it has ended, returning
// whether it succeeded. It must not be called on the loop thread, which would then wait for a step
// that it has to run itself. In step running and virtual welding it returns true without touching
// an output.
bool LaserWeldControl::laserOn_ExecutePreSequence(const std::string& laserDataID) {
    LW_LOG(INFO) << "laserOn_ExecutePreSequence Inter";
    if (weldState_IsStepRunning()) {
        LW_LOG(WARN) << "weldState_IsStepRunning, skip pre gas/wire";
        m_before_finish = true;
        return true;
    }
    if (isVirtualWelding()) {
        LW_LOG(WARN) << "virtual welding, skip pre gas/wire";
        m_before_finish = true;
        return true;
    }
    // The three flags are cleared before the step is queued. The loop may run the step at once,
    // and clearing them later could wipe out its result.
    m_before_finish = false;
    m_preSeqDone = false;
    m_preSeqOk = false;
    if (!m_loopAccepting) {
        // Shutting down: no chain would ever end the wait.
        laserOn_FinishPreSequence(false);
    } else {
        // The id is captured by copy. A stop can end the wait early, so this function may have
        // returned, and the caller's string may be gone, before the queued step runs.
        queueInLoop([this, id = laserDataID] {
            // A stop or reset may have ended the wait before this step ran.
            if (m_preSeqDone) {
                LW_LOG(INFO) << "laserOn_ExecutePreSequence ended before the gas opened";
                return;
            }
            laserOn_StartPreGasWireChain(
                id, [this](bool ok) { laserOn_FinishPreSequence(ok); }, false, 0);
        });
    }
    // The predicate is tested before sleeping, so a finish that came before this point, such as
    // the inline one when the loop no longer accepts work, does not leave the thread waiting.
    std::unique_lock<std::mutex> lock(m_preSeqMutex);
    m_preSeqCv.wait(lock, [this] { return m_preSeqDone.load(); });
    return m_preSeqOk;
}

void LaserWeldControl::laserOn_FinishPreSequence(bool ok) {
    if (ok) {
        m_before_finish = true;
        LW_LOG(INFO) << "laserOn_FinishPreSequence success";
    } else {
        LW_LOG(WARN) << "laserOn_FinishPreSequence failed";
    }
    // The result is stored before the done flag, because the waiter reads m_preSeqOk as soon as it
    // sees m_preSeqDone.
    m_preSeqOk = ok;
    m_preSeqDone = true;
    // Notifying under the mutex closes the gap between the waiter's predicate test and its sleep.
    // Without the lock the notification could fall into that gap and be lost.
    std::lock_guard<std::mutex> lock(m_preSeqMutex);
    m_preSeqCv.notify_all();
}

// Starts an interrupted path weld again from the gas step. Each refusal calls
// restartHook_NotifyDone before returning, because restartHook_BlockUntilSingleParamChain may be
// holding a thread for this chain; a new early return needs the same call.
void LaserWeldControl::laserOn_ReStart() {
    LW_LOG(INFO) << "Inter";
    // A spot weld that is active or marked for resumption has its own restart,
    // laserOn_ExecuteInPlaceRestartSequence. Starting the path chain as well would put two chains
    // on the same outputs.
    if (m_inPlacePhase || m_inPlaceResumePending) {
        LW_LOG(WARN) << "laserOn_ReStart skip: inplace laser active or resume pending";
        restartHook_NotifyDone();
        return;
    }
    const uint16_t step = m_step.load();
    if (step < LASER_ON_GAS_OPEN || step > LASER_OVER) {
        LW_LOG(WARN) << "hasbeen in " << hexText(step);
        restartHook_NotifyDone();
        return;
    }
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "checkLaserDataID error";
        restartHook_NotifyDone();
        return;
    }
    if (!m_welding) {
        LW_LOG(WARN) << "laserOn_ReStart Exit , weldState_IsWelding is " << 0;
        restartHook_NotifyDone();
        return;
    }
    const std::string id = getLaserDataID();
    // The exchange reads the old wake state and re-arms the guard in one step. If the task had not
    // been woken before the interruption, wake is true and the new chain releases the motion at
    // its end. If it had been woken, wake is false, so the chain brings back the laser without
    // waking the task a second time.
    const bool wake = !m_taskWoken.exchange(false);
    m_before_finish = false;
    m_wire_feed_close = false;
    m_laserAdvanceClosed = false;
    m_inOffDelay = false;
    m_inPlaceWaitMs = 0;
    threadMgr_ClearTimer();
    // The monitor's pending tick was just cancelled; the restarted weld starts its own.
    laserFlow_StopPhase2CheckLoop("restart");
    // Ramps are started with the batch number current at that moment. Advancing it here leaves
    // ramps from before the interruption with an outdated number.
    ++param_ramp_batch;
    step_Update(LASER_ON_GAS_OPEN);
    laserOn_ExecuteInPlaceSequence(id, wake);
    LW_LOG(INFO) << "laserOn_ReStart over (chain queued, wake_motion=" << (wake ? 1 : 0) << ")";
}

// Repeats a spot weld from the gas with a wait of wait_ms. Timers, callback and flags of the
// interrupted run are cleared and the laser is reset first; only then is the new phase entered, so
// that the cleanup cannot hit the new run.
void LaserWeldControl::laserOn_ExecuteInPlaceRestartSequence(const std::string& laserDataID,
                                                             int wait_ms) {
    LW_LOG(INFO) << "laserOn_ExecuteInPlaceRestartSequence wait_ms=" << wait_ms;
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "laserOn_ExecuteInPlaceRestartSequence: laser_dataID invalid";
        restartHook_NotifyDone();
        return;
    }
    if (isVirtualWelding()) {
        LW_LOG(WARN) << "laserOn_ExecuteInPlaceRestartSequence: virtual welding skip";
        m_inPlaceResumePending = false;
        // No chain runs in virtual welding, so nothing would wake the task later; it is woken
        // here. m_taskWoken has to be cleared first, or laserFlow_AlarmTLTaskOnce would take the
        // call for a duplicate and skip it.
        if (!m_taskName.get().empty()) {
            m_taskWoken = false;
            laserFlow_AlarmTLTaskOnce();
        }
        restartHook_NotifyDone();
        return;
    }
    threadMgr_ClearTimer();
    ++param_ramp_batch;
    m_taskWoken = false;
    m_before_finish = false;
    m_wire_feed_close = false;
    m_laserAdvanceClosed = false;
    m_inOffDelay = false;
    m_inPlaceOffRunning = false;
    // Dropped here, outside the value's lock, without being called.
    std::function<void(bool)> dropped = m_inPlaceDoneCb.exchange({});
    m_is_gasing = false;
    m_inPlaceResumePending = false;
    ForceResetLaserOff();
    m_inPlaceWaitMs = wait_ms;
    cell_Start([this] { m_inPlaceActive = true; });
    // Entering the phase issues a new chain id, which makes steps of the interrupted chain stale.
    // It has to happen before the queueing below, since the queued step gives up when it finds the
    // phase flag cleared.
    inplaceLaser_EnterPhase();
    queueInLoop([this, id = laserDataID, wait_ms] {
        LW_LOG(INFO) << "RunInPlaceLaserRestartChainOnLoop begin";
        laserOn_RunInPlaceWaitSequenceOnLoop(id, false, wait_ms);
    });
}

void LaserWeldControl::laserOn_RestartInPlaceAfterPause(int wait_ms) {
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "laserOn_RestartInPlaceAfterPause: laser_dataID invalid";
        return;
    }
    laserOn_ExecuteInPlaceRestartSequence(getLaserDataID(), wait_ms);
}

// Starts the laser phase of a path weld without the gas and wire lead-in. With reopen set the task
// is not woken at the end, and if the weld has been left meanwhile the laser outputs are reset
// instead. The -1 passed on marks a path weld, and chain id 0 means that the steps are not tied to
// an id.
void LaserWeldControl::laserOn_ExecuteLaserPhase(const std::string& laserDataID, bool reopen) {
    LW_LOG(INFO) << "laserOn_ExecuteLaserPhase reopen=" << (reopen ? 1 : 0);
    if (!m_welding) {
        if (reopen) {
            ForceResetLaserOff();
        }
        return;
    }
    const bool wake = !reopen;
    queueInLoop([this, id = laserDataID, wake] {
        step_Update(LASER_ON);
        step_Update(LASER_ON_PARSE_ARGS);
        laserOn_StartPhaseChain(
            id, wake, [this, wake](bool ok) { laserOn_FinishInPlaceSequence(ok, wake); }, -1, 0);
    });
}

namespace {

// Brings a point's external-axis values to `n`: cut, or padded from `fill`.
void fitExternalAxes(tarnel_api::const_data::pose::PointAPI& point, const char* tag, size_t n,
                     const std::vector<double>& fill, bool have_fill) {
    const size_t old = point.ext.size();
    if (old == n) {
        return;
    }
    if (old > n) {
        point.ext.resize(n);
        LW_LOG(INFO) << "quickMove extjoint truncate tag=" << tag << " from=" << old << " to=" << n;
        return;
    }
    // The fill has n values, as the caller builds it, and the point has fewer, so the copy stays
    // in bounds. The point's own values keep the front and the fill supplies the rest: {5} with
    // the fill {9, 8, 7} becomes {5, 8, 7}.
    std::vector<double> values = fill;
    std::copy(point.ext.begin(), point.ext.end(), values.begin());
    point.ext = std::move(values);
    LW_LOG(WARN) << "quickMove extjoint pad tag=" << tag << " from=" << old << " to=" << n
                 << " have_fill=" << (have_fill ? 1 : 0);
}

}  // namespace

// Gives the recorded points as many external-axis values as the robot now has external joints.
// Without external joints the record stays as it is. Both paths return true, so the result carries
// no failure.
bool LaserWeldControl::restartHook_PrepareQuickMovePoints(laserweld::QuickMoveData& record) {
    const int axes = tarnel_api::plugin_motion::GetRobotExternalJointNum();
    if (axes < 1) {
        return true;
    }
    const size_t n = static_cast<size_t>(axes);
    std::vector<double> fill(n, 0.0);
    bool have_fill = false;
    const tarnel_api::const_data::pose::PointAPI present = tarnel_api::plugin_motion::GetCurPos();
    // The order is a preference: the present position first, then the start, target and auxiliary
    // points. The first with at least n values supplies the padding; if none has enough, the
    // padding stays 0. The choice is made before a point is altered, so a padded point cannot
    // serve as a source.
    const std::vector<double>* sources[] = {&present.ext, &record.startPoint.ext,
                                            &record.targetPoint.ext, &record.auxPoint.ext};
    for (const std::vector<double>* source : sources) {
        if (source->size() >= n) {
            fill.assign(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(n));
            have_fill = true;
            break;
        }
    }
    fitExternalAxes(record.startPoint, "StartPoint", n, fill, have_fill);
    fitExternalAxes(record.targetPoint, "Point", n, fill, have_fill);
    // The auxiliary point is adjusted just for the two circular move types; for other moves it
    // stays as recorded, although its values may still have served as the source above.
    if (record.moveType == tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR ||
        record.moveType == tarnel_api::motion_cmd::MOVE_TYPE_CIRCULAR_ORIENT) {
        fitExternalAxes(record.auxPoint, "AuxPoint", n, fill, have_fill);
    }
    return true;
}

// ---- weld state, phase-1/phase-2 checks, task wake ----

void LaserWeldControl::weldState_Enter() {
    cell_Start([this] { m_welding = true; });
    {
        // The running flag is cleared under the monitor mutex, so this cannot cut into a start or
        // stop of the phase-2 check. A flag left set from an earlier weld would make
        // laserFlow_StartPhase2CheckSignal refuse as a duplicate.
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        m_phase2Running = false;
    }
    LW_LOG(INFO) << "WeldingCotrol Enter Welding";
}

// Clearing m_welding is what ends a path chain still under way: its next delayed step fails
// laserFlow_ShouldAbortStep and resets the laser. The monitor is stopped and the phase-1 checks
// are abandoned after that.
void LaserWeldControl::weldState_Exit() {
    m_welding = false;
    laserFlow_StopPhase2CheckLoop("weld_exit");
    laserFlow_AbandonPhase1SigCheck();
    LW_LOG(INFO) << "WeldingCotrol Exit Welding";
}

bool LaserWeldControl::weldState_IsStepRunning() {
    if (tarnel_api::states::StatesAPI().GetRunningState() != tarnel_api::states::RS_STEP) {
        return false;
    }
    LW_LOG(INFO) << "weldState_IsStepRunning GetRunningState is : RS_STEP ";
    return true;
}

void LaserWeldControl::laserTask_SetName(const std::string& name) {
    m_taskName.set(name);
    LW_LOG(INFO) << " laserTask_SetName name = " << name;
}

// Advancing the token makes a token read earlier stale for laserFlow_IsStaleChain. Nothing is
// cancelled here; a check that holds an old token has to notice that by itself.
void LaserWeldControl::laserFlow_AbandonPhase1SigCheck() {
    const uint32_t generation = ++m_phase1Token;
    LOG(INFO) << "LASERCHECK::"
              << "Phase1/Abandon gen=" << generation << " reason=Phase2Takeover";
}

void LaserWeldControl::laserFlow_StartPhase2CheckSignal() {
    uint32_t gen = 0;
    {
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        // The exchange lets one start win: a second call while the check runs leaves the lose
        // counters and the generation alone, where a reset would restart the time already counted.
        if (m_phase2Running.exchange(true)) {
            LOG(WARN) << "LASERCHECK::"
                      << "Phase2/START skip duplicate";
            return;
        }
        m_laserLoseMs = 0;
        m_gasLoseMs = 0;
        m_wireLoseMs = 0;
        m_readyLoseMs = 0;
        m_laserLoseLimitMs = settingsNow().laser_check_out_time;
        // A new generation for each start tells the ticks of this run from a late tick of an
        // earlier one. It is taken under the same lock as the counters, so both belong to the same
        // run.
        gen = ++m_monitorGen;
    }
    laserFlow_AbandonPhase1SigCheck();
    LOG(INFO) << "LASERCHECK::"
              << "Phase2/START check_out_ms=" << m_laserLoseLimitMs.load() << " step=LASER_WELDING";
    // The first tick runs after the block has released m_monitorMutex. The mutex is not recursive,
    // so holding it across the call would deadlock if the tick locked it as well.
    monitor_Tick(gen);
}

// Can be called at any time: the exchange makes a second stop silent, so the log shows one end per
// run. A null reason is logged as "unknown".
void LaserWeldControl::laserFlow_StopPhase2CheckLoop(const char* reason) {
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    if (m_phase2Running.exchange(false)) {
        LOG(INFO) << "LASERCHECK::"
                  << "Phase2/END reason=" << (reason ? reason : "unknown");
    }
}

bool LaserWeldControl::laserFlow_IsStaleChain(unsigned token) const {
    return token != m_phase1Token.load();
}

// Wakes the task at most once for each time m_taskWoken has been cleared. A sequence that wants a
// wake has to clear the flag at its start, as laserOn_Start and laserFlow_FinishChain do.
void LaserWeldControl::laserFlow_AlarmTLTaskOnce() {
    const std::string task = m_taskName.get();
    // The exchange decides between two callers that arrive together: the first sees false and goes
    // on, the other sees true and leaves. The guard is used up even if the task name turns out
    // empty below.
    if (m_taskWoken.exchange(true)) {
        LW_LOG(WARN) << "laserFlow_AlarmTLTaskOnce skip duplicate, task=" << task;
        return;
    }
    if (task.empty()) {
        LW_LOG(WARN) << "laserFlow_AlarmTLTaskOnce skip, task name empty";
        return;
    }
    LW_LOG(WARN) << "WakeupTL(once) " << task;
    threadMgr_PurgeTimers();
    taskApi().AlarmTLTask(task);
}

void LaserWeldControl::laserFlow_StepGasTimeOk() {
    const uint16_t step = m_step.load();
    // Between the gas time and the end of the weld the step belongs to a later phase.
    if (step > LASER_ON_GAS_TIME_OK && step < LASER_OVER) {
        LW_LOG(INFO) << "gas time ok kept out, step already " << hexText(step);
        return;
    }
    step_Update(LASER_ON_GAS_TIME_OK);
}

// ---- in-place phase and guards ----

void LaserWeldControl::inplaceLaser_EnterPhase() {
    // Whole against an error stop's drop on the loop: a drop cut in two by this entry left the
    // phase cleared and no resume marked, and the restart then forgot the spot weld.
    std::lock_guard<std::mutex> lock(m_inPlacePhaseMutex);
    // The flag, the resume mark and the new id change together under the lock that
    // inplaceLaser_NotifyPaused also takes. The new id is what stops older delayed steps: a step
    // holding 7 aborts once the counter shows 8.
    m_inPlacePhase = true;
    m_inPlaceResumePending = false;
    const uint32_t id = ++m_chainId;
    LW_LOG(INFO) << "inplaceLaser_EnterPhase chain_id=" << id;
}

void LaserWeldControl::inplaceLaser_ClearPhase() {
    // Clears just the flag and leaves the chain id alone. Steps of the on chain that carry an id
    // do not look at this flag in laserFlow_ShouldAbortStep, so clearing it does not stop them;
    // advancing m_chainId does.
    m_inPlacePhase = false;
    LW_LOG(INFO) << "inplaceLaser_ClearPhase";
}

// The pause flag counts during a restart chain too: the restart hook clears it before it starts
// the chain, so a set flag is a stop, pause or error stop that came during the restart.
bool LaserWeldControl::inplaceLaser_CheckPaused() {
    if (!m_welding_motion_pause) {
        return false;
    }
    LW_LOG(WARN) << "inplaceLaser_CheckPaused";
    return true;
}

// Drops the running spot weld and marks it for the restart. The completion callback is discarded
// without being called, so a later laserFlow_FinishChain for the same run finds none; the waiting
// restart is released directly at the end.
void LaserWeldControl::inplaceLaser_NotifyPaused() {
    {
        std::lock_guard<std::mutex> lock(m_inPlacePhaseMutex);
        // With neither the phase, the off chain nor the spot weld itself active there is nothing
        // to resume. Marking a resume anyway would make laserOn_ReStart refuse the restart of a
        // path weld.
        if (!m_inPlacePhase && !m_inPlaceOffRunning && !m_inPlaceActive) {
            return;
        }
        m_inPlaceResumePending = true;
        threadMgr_ClearTimer();
        ++param_ramp_batch;
        // Steps that were already queued or could not be cancelled still hold the old id and end
        // themselves at their next check, without touching the outputs.
        ++m_chainId;
        inplaceLaser_ClearPhase();
        m_inPlaceOffRunning = false;
    }
    std::function<void(bool)> dropped = m_inPlaceDoneCb.exchange({});
    LW_LOG(INFO) << "inplaceLaser_NotifyPaused: mark resume on restart";
    // The chain a restart may be waiting for has just been dropped.
    restartHook_NotifyDone();
}

// Decides whether a delayed step may still act. dual stands for a spot weld, whose steps carry a
// chain id; a path weld passes false and 0. A path weld goes on while m_welding holds, a spot weld
// while its id is current, and both end on a pause.
bool LaserWeldControl::laserFlow_ShouldAbortStep(bool dual, unsigned chain_id) {
    // The stale test has to come before the pause test. An outdated step that reached the pause
    // branch would call inplaceLaser_NotifyPaused and drop the newer chain.
    if (chain_id != 0 && dual && chain_id != m_chainId.load()) {
        return true;
    }
    if (inplaceLaser_CheckPaused()) {
        if (dual) {
            inplaceLaser_NotifyPaused();
        }
        return true;
    }
    if (!dual) {
        return !m_welding;
    }
    // A nonzero id has passed the comparison at the top and is enough by itself. The phase flag
    // decides just for a spot-weld step without an id.
    return chain_id == 0 && !m_inPlacePhase;
}

// The counterpart for the off chain of a spot weld. It keeps the same order, stale id before
// pause, but goes by m_inPlaceOffRunning. In the parallel off sequence several timers are pending,
// and once one of them has aborted and cleared this flag, the others end as well.
bool LaserWeldControl::laserFlow_ShouldAbortOffStep(unsigned chain_id) {
    if (chain_id != 0 && chain_id != m_chainId.load()) {
        return true;
    }
    if (inplaceLaser_CheckPaused()) {
        inplaceLaser_NotifyPaused();
        return true;
    }
    return !m_inPlaceOffRunning;
}

void LaserWeldControl::laserFlow_AbortChain(const ChainAbort& record) {
    // A stale spot-weld chain leaves without a reset, since the outputs may belong to a newer
    // chain. This also happens after a pause: laserFlow_ShouldAbortStep has just moved the id from
    // 7 to 8, so the record holding 7 returns here and its completion is not called.
    // inplaceLaser_NotifyPaused has already released a waiting restart.
    if (record.chain_id != 0 && record.dual && m_chainId.load() != record.chain_id) {
        return;
    }
    if (record.dual) {
        inplaceLaser_ClearPhase();
    }
    ForceResetLaserOff();
    if (record.completion) {
        record.completion(false);
    }
}

// Either next(true) or the abort runs, never both. next therefore does not see false; a failure
// reaches the chain through the completion in the abort record.
void LaserWeldControl::laserFlow_GuardedStep(const ChainCheck& check,
                                             std::function<void(bool)> next,
                                             const ChainAbort& abort) {
    if (laserFlow_ShouldAbortStep(check.dual, check.chain_id)) {
        laserFlow_AbortChain(abort);
        return;
    }
    next(true);
}

// The common end of a spot weld. Taking the callback out by exchange makes sure that it is called
// once, even if a second path reaches this function. On failure the step stays where it is and the
// task is not woken from here.
void LaserWeldControl::laserFlow_FinishChain(bool ok) {
    m_inPlaceActive = false;
    inplaceLaser_ClearPhase();
    std::function<void(bool)> done = m_inPlaceDoneCb.exchange({});
    // The task is woken before the spot weld's callback lets a waiting restart return.
    if (ok) {
        step_Update(LASER_OVER);
        // An earlier wake in the same weld may have left the guard set, and the wake below would
        // then be skipped as a duplicate.
        m_taskWoken = false;
        laserFlow_AlarmTLTaskOnce();
    }
    if (done) {
        done(ok);
    }
    restartHook_NotifyDone();
}

// ---- queries ----

bool LaserWeldControl::step_IsLaserOffPhase() const {
    const uint16_t step = m_step.load();
    return step >= LASER_OFF_RAMP_START && step < LASER_OVER;
}

// Tells the pause handling whether a path weld is still in its laser-off tail. A spot weld answers
// false, because it is resumed through m_inPlaceResumePending. pauseHook_ReleaseLaserOffTlOnPause
// clears each condition tested after that, so a new condition here needs its counterpart there.
bool LaserWeldControl::pauseHook_IsLaserOffPending() {
    if (m_inPlaceOffRunning || m_inPlaceActive) {
        return false;
    }
    if (step_IsLaserOffPhase() || m_inOffDelay || !m_motionWakeReady) {
        return true;
    }
    return m_wireStickChecking;
}

// Without a valid set the answer is 1, the mode in which laserOff_DelayStop holds the laser for
// delay_time_end after the stop.
int LaserWeldControl::getLaserOffMode() {
    if (!checkLaserDataID()) {
        return 1;
    }
    return recipeOf(getLaserDataID()).laser_off_mode;
}

// -1 means that no valid set is selected, which a caller must keep apart from a configured delay
// of 0.
int LaserWeldControl::getDelayTimeEnd() {
    if (!checkLaserDataID()) {
        return -1;
    }
    return recipeOf(getLaserDataID()).delay_time_end;
}

// Each output in the list is attempted, even after an earlier one was refused. Success is judged
// by whether the error-stop counter moved, not by the single writes. After false the caller has to
// leave its step at once, as the stop has taken over the outputs.
bool LaserWeldControl::offOutput_WriteInStep(std::initializer_list<OffOutput> outputs) {
    const uint32_t stops = m_errorStops.load();
    for (const OffOutput output : outputs) {
        offOutput_Write(output);
    }
    // A refused write stops the program, at once when on the loop: that stop switched
    // everything off and ended the step's chain.
    return m_errorStops.load() == stops;
}

bool LaserWeldControl::laserOutputs_SwitchOff() {
    return offOutput_WriteInStep({OffOutput::Power, OffOutput::DutyCycle, OffOutput::Frequency});
}

bool LaserWeldControl::laserOutputs_Reset() {
    // The ramps are finished before the zeros are written. In the reverse order a ramp could still
    // put a value on top of a zero. The three step updates follow only when the writes went
    // through.
    m_powerDownRamp.finish();
    m_dutyDownRamp.finish();
    m_freqDownRamp.finish();
    if (!laserOutputs_SwitchOff()) {
        return false;
    }
    step_Update(LASER_OFF_RAMP_POWER_OK);
    step_Update(LASER_OFF_RAMP_DUTYCYCLE_OK);
    step_Update(LASER_OFF_RAMP_FREQUENCY_OK);
    return true;
}

// ---- laser on, path weld ----

int LaserWeldControl::laserOn_Start() {
    LW_LOG(INFO) << "Inter";
    const uint16_t step = m_step.load();
    // The 16-bit difference is read as signed, so a step below the gas step is refused: one below
    // gives 0xFFFF, which reads as -1. The gas step itself gives 0 and passes. A step 0x8000 or
    // more above it also reads as negative and is refused.
    if (static_cast<int16_t>(static_cast<uint16_t>(step - LASER_ON_GAS_OPEN)) < 0) {
        LW_LOG(WARN) << " hasbeen in " << hexText(step);
        return -1;
    }
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "checkLaserDataID error";
        return -1;
    }
    // The welding state is entered before the chain is queued, because each guard of a path chain
    // tests m_welding and would abort the first step otherwise.
    weldState_Enter();
    m_inPlaceActive = false;
    m_inPlaceResumePending = false;
    const std::string id = getLaserDataID();
    m_taskWoken = false;
    m_before_finish = false;
    laserOn_ExecuteInPlaceSequence(id, true);
    LW_LOG(INFO) << "over (chain queued, TL wakeup at chain end via laserFlow_AlarmTLTaskOnce)";
    // 0 says that the start has been accepted, not that the laser is on. The task is woken later,
    // after the start delay.
    return 0;
}

// Starts the chain of a path weld, first start and restart alike: the steps queued here run with
// in_place false. wake_motion tells whether this chain has to release the waiting task at its end.
void LaserWeldControl::laserOn_ExecuteInPlaceSequence(const std::string& laserDataID,
                                                      bool wake_motion) {
    LW_LOG(INFO) << "laserOn_ExecuteInPlaceSequence wake_motion=" << (wake_motion ? 1 : 0);
    // Whatever the end of the previous weld left behind does not apply to this one.
    m_laserAdvanceClosed = false;
    {
        // The armed trigger and the wire-closed mark are reset together under their mutex, so
        // another holder of the lock cannot see one of them new and the other still from the last
        // weld.
        std::lock_guard<std::mutex> lock(m_offTimingMutex);
        m_offTriggerArmed = false;
        m_wireClosed = false;
    }
    m_laserOffReleasedOnPause = false;
    m_wire_feed_close = false;
    m_inOffDelay = false;
    if (weldState_IsStepRunning() || isVirtualWelding()) {
        // No chain runs in these modes, so the lead-in counts as finished and the task is released
        // from here, if the caller asked for it.
        m_before_finish = true;
        if (wake_motion) {
            laserFlow_AlarmTLTaskOnce();
        }
        restartHook_NotifyDone();
        return;
    }
    m_before_finish = false;
    if (!m_loopAccepting) {
        restartHook_NotifyDone();
        return;
    }
    queueInLoop([this, id = laserDataID, wake_motion] {
        laserOn_RunInPlaceSequenceOnLoop(id, wake_motion);
    });
}

void LaserWeldControl::laserOn_RunInPlaceSequenceOnLoop(const std::string& laserDataID,
                                                        bool wake_motion) {
    LW_LOG(INFO) << "laserOn_RunInPlaceSequenceOnLoop wake_motion=" << (wake_motion ? 1 : 0);
    auto done = [this, id = laserDataID, wake_motion](bool ok) {
        laserOn_PreChainDone(id, wake_motion, ok);
    };
    // The weld may have been left or stopped while this step was queued.
    if (laserFlow_ShouldAbortStep(false, 0)) {
        // The record {false, 0, done} describes a path weld without an id, so the abort is not
        // held back as stale: the laser is reset and done(false) runs.
        laserFlow_AbortChain({false, 0, done});
        return;
    }
    laserOn_StartPreGasWireChain(laserDataID, done, false, 0);
}

// Opens the gas, writes the start power, waits pre_gas_time and then feeds wire if the recipe
// starts it before the laser. The completion reports the end. With pre_gas_time 200 and
// wire_feed_time_start 300, a wire in mode 0 starts at 200 ms and the completion runs at 500 ms;
// without wire it runs at 200 ms.
void LaserWeldControl::laserOn_StartPreGasWireChain(const std::string& laserDataID,
                                                    std::function<void(bool)> completion,
                                                    bool in_place, unsigned chain_id) {
    LW_LOG(INFO) << "laserOn_StartPreGasWireChain Inter inplace=" << (in_place ? 1 : 0)
                 << " chain_id=" << chain_id;
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    const laserweld::LsParam recipe = recipeOf(laserDataID);
    // The stage is shared because its timers outlive this call. The completion has been moved into
    // it, so from here on it must be called through the stage.
    auto stage = std::make_shared<LaserOnStage>();
    stage->id = laserDataID;
    stage->completion = std::move(completion);
    stage->in_place = in_place;
    stage->chain_id = chain_id;
    // Start mode 0 feeds the wire in this chain, before the laser. Mode 1 belongs to
    // laserOn_StartPhaseChain, which feeds it after the laser is enabled. The two tests exclude
    // each other, so a recipe does not start its wire twice.
    stage->wire =
        setting.feeder_enable && recipe.wire_feed_enable_start && recipe.wire_mode_start == 0;
    stage->wire_speed = std::min(recipe.feeding_speed_start, setting.max_feed_speed);
    stage->wire_feed_time = recipe.wire_feed_time_start;

    laserOn_ApplyJobOutputs(laserDataID);
    m_is_gasing = true;
    // From here on the outputs belong to this chain; older delayed closes leave them alone.
    outputGen_Next();
    const int ret = welder()->setLaserGasEnable(true);
    // MACHINE_RET_DISABLED counts as a failure here as well. The error stop comes before
    // completion(false), and for a spot weld that completion clears the phase.
    if (ret != MACHINE_RET_OK) {
        const std::string arg = "Phase:" + step_Name();
        LW_LOG(WARN) << "Report user log :1002201.Enable" << arg;
        reportUserLog(1002201, "1002201.Enable", arg);
        StopWithError();
        stage->completion(false);
        return;
    }
    // The gas and laser-enable steps of a spot weld do not report a step of their own; a
    // successful laserFlow_FinishChain moves the step to LASER_OVER at the end.
    if (!in_place) {
        step_Update(LASER_ON_GAS_OPEN);
    }
    laserOn_ApplyStartPower(laserDataID);
    sigCheck_StartGas();
    LW_LOG(INFO) << "pre_gas_time(RunAfter) = " << setting.pre_gas_time;
    LaserOnStagePtr shared = stage;
    runAfterMs([this, shared] { laserOn_AfterPreGasStep(shared); }, setting.pre_gas_time);
}

void LaserWeldControl::laserOn_AfterPreGasStep(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    if (stage->wire) {
        laserOn_PreWireStep(stage);
        return;
    }
    laserFlow_GuardedStep(
        stage->check(), [stage](bool) { stage->completion(true); }, stage->abort());
}

// Sets the speed before enabling the feed, so the wire does not start at an old speed. On false
// the error has been reported and the chain aborted with its completion, so the caller must simply
// return; calling the completion again would report the end twice.
bool LaserWeldControl::laserOn_StartWire(const LaserOnStagePtr& stage) {
    const int speedRet = wireFeed_SetSpeed(stage->wire_speed);
    // A disabled speed output is accepted, while the feed enable below has to return
    // MACHINE_RET_OK.
    if (speedRet != MACHINE_RET_OK && speedRet != MACHINE_RET_DISABLED) {
        LW_LOG(WARN) << "Report user log :1002303.Enable IO, ret=" << speedRet;
        reportUserLog(1002303, "1002303.Enable", "IO");
        StopWithError();
        laserFlow_AbortChain(stage->abort());
        return false;
    }
    const int feedRet = wirer()->SetWireFeedEnable(true);
    if (feedRet != MACHINE_RET_OK) {
        LW_LOG(WARN) << "Report user log :1002301.Enable IO, ret=" << feedRet;
        reportUserLog(1002301, "1002301.Enable", "IO");
        StopWithError();
        laserFlow_AbortChain(stage->abort());
        return false;
    }
    sigCheck_StartWire();
    return true;
}

void LaserWeldControl::laserOn_PreWireStep(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    if (!laserOn_StartWire(stage)) {
        return;
    }
    LW_LOG(INFO) << "wire_feed_time_start(RunAfter) = " << stage->wire_feed_time;
    // The completion is guarded once more when the timer expires, because a pause or stop may have
    // come while the wire was feeding.
    runAfterMs(
        [this, stage] {
            laserFlow_GuardedStep(
                stage->check(), [stage](bool) { stage->completion(true); }, stage->abort());
        },
        stage->wire_feed_time);
}

void LaserWeldControl::laserOn_PreChainDone(const std::string& laserDataID, bool wake_motion,
                                            bool ok) {
    if (!ok) {
        laserOn_FinishInPlaceSequence(false, wake_motion);
        return;
    }
    // The lead-in is over, which m_before_finish makes visible before the laser phase begins.
    m_before_finish = true;
    step_Update(LASER_ON);
    // A step already past LASER_ON means that a laser phase is under way. Starting a second one
    // would enable the laser and its ramps twice, so the task is just woken and the sequence ends
    // as a success.
    if (wake_motion && m_step.load() > LASER_ON) {
        LW_LOG(WARN) << "laserOn_RunInPlaceSequenceOnLoop: laser phase already started";
        laserFlow_AlarmTLTaskOnce();
        laserOn_FinishInPlaceSequence(true, wake_motion);
        return;
    }
    step_Update(LASER_ON_PARSE_ARGS);
    laserOn_StartPhaseChain(
        laserDataID, wake_motion,
        [this, wake_motion](bool success) { laserOn_FinishInPlaceSequence(success, wake_motion); },
        -1, 0);
}

// Runs the laser phase for both kinds of weld. in_place_wait_ms also tells them apart: a negative
// value is a path weld, 0 or more is a spot weld, so a spot weld without waiting must pass 0. The
// stage copies the recipe values, so a recipe edited during the delays does not change this run.
void LaserWeldControl::laserOn_StartPhaseChain(const std::string& laserDataID, bool wake_motion,
                                               std::function<void(bool)> completion,
                                               int in_place_wait_ms, unsigned chain_id) {
    LW_LOG(INFO) << "laserOn_StartPhaseChain wake_motion=" << (wake_motion ? 1 : 0)
                 << " in_place_wait_ms=" << in_place_wait_ms << " chain_id=" << chain_id;
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    const laserweld::LsParam recipe = recipeOf(laserDataID);
    auto stage = std::make_shared<LaserOnStage>();
    stage->id = laserDataID;
    stage->wake_motion = wake_motion;
    stage->completion = std::move(completion);
    stage->in_place = in_place_wait_ms >= 0;
    stage->chain_id = chain_id;
    stage->in_place_wait_ms = in_place_wait_ms;
    stage->wire =
        setting.feeder_enable && recipe.wire_feed_enable_start && recipe.wire_mode_start == 1;
    stage->wire_speed = std::min(recipe.feeding_speed_start, setting.max_feed_speed);
    stage->wire_feed_time = recipe.wire_feed_time_start;
    stage->duty_start = recipe.duty_cycle_start;
    stage->frequency_start = recipe.frequency_start;
    stage->delay_time_start = recipe.delay_time_start;
    // In off mode 0 the end delay is used as an advance: the laser of a spot weld closes
    // delay_time_end before its wait is over. Negative delays count as 0, which turns the early
    // close off.
    stage->early_close = recipe.laser_off_mode == 0;
    stage->advance_ms = std::max(recipe.delay_time_end, 0);

    LaserOnStagePtr shared = stage;
    // With neither a start delay nor a wait the laser would be enabled and closed again straight
    // away, so the enable step is left out. A wire in start mode 1 is not started then either. The
    // chain goes straight on to the off sequence.
    if (stage->in_place && stage->delay_time_start < 1 && in_place_wait_ms == 0) {
        LW_LOG(INFO) << "dual inplace skip laser on: delay_time_start=0, in_place_wait_ms=0";
        runInLoop([this, shared] {
            laserFlow_GuardedStep(
                shared->check(), [this, shared](bool) { laserOn_AfterStartDelayStep(shared); },
                shared->abort());
        });
        return;
    }
    runInLoop([this, shared] { laserOn_LaserEnableStep(shared); });
}

// The start power was already written while the gas was flowing, so the enable comes with a power
// set. Duty cycle and frequency follow once the enable has been accepted.
void LaserWeldControl::laserOn_LaserEnableStep(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    if (!stage->in_place) {
        step_Update(LASER_ON_START_LASER);
    }
    const int ret = welder()->setLaserEnable(true);
    if (ret != MACHINE_RET_OK) {
        const std::string arg = "Phase:" + step_Name();
        LW_LOG(WARN) << "Report user log :1002101.Enable" << arg;
        reportUserLog(1002101, "1002101.Enable", arg);
        StopWithError();
        laserFlow_AbortChain(stage->abort());
        return;
    }
    setLaserDutyCycle(static_cast<double>(stage->duty_start));
    setLaserFrequency(static_cast<double>(stage->frequency_start));
    if (!stage->in_place) {
        step_Update(LASER_ON_RETRY_LASER);
    }
    sigCheck_StartLaser();
    if (stage->wire) {
        LW_LOG(INFO) << "delay wire_feed_time_start(RunAfter) = " << stage->wire_feed_time;
        // In start mode 1 the laser burns alone for wire_feed_time_start before the wire starts.
        // The start delay is added after that: with 100 and 50 the wire starts 100 ms after the
        // enable and the chain goes on at 150 ms.
        runAfterMs([this, stage] { laserOn_WireAndStartDelayStep(stage); }, stage->wire_feed_time);
        return;
    }
    laserOn_WireAndStartDelayStep(stage);
}

void LaserWeldControl::laserOn_WireAndStartDelayStep(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    if (stage->wire) {
        if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
            laserFlow_AbortChain(stage->abort());
            return;
        }
        if (!laserOn_StartWire(stage)) {
            return;
        }
    }
    LW_LOG(INFO) << "delay_time_start(RunAfter) = " << stage->delay_time_start;
    runAfterMs(
        [this, stage] {
            laserFlow_GuardedStep(
                stage->check(), [this, stage](bool) { laserOn_AfterStartDelayStep(stage); },
                stage->abort());
        },
        stage->delay_time_start);
}

void LaserWeldControl::laserOn_AfterStartDelayStep(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    if (!stage->in_place) {
        // For a path weld the ramp up is started before the task is woken, so the power is already
        // on its way when the motion begins.
        weldRamp_StartRampUp();
        if (stage->wake_motion) {
            laserFlow_AlarmTLTaskOnce();
        }
        stage->completion(true);
        return;
    }
    const int wait = stage->in_place_wait_ms;
    if (stage->early_close && stage->advance_ms >= 1 && wait >= 1) {
        // The early close is planned back from the end of the wait: with a wait of 1000 and an
        // advance of 300 it comes at 700 ms. If the advance is longer, as with 200 and 300, the
        // result is limited to 0 and the laser closes at once.
        const int early = std::max(wait - stage->advance_ms, 0);
        LW_LOG(INFO) << "dual inplace early laser on_in_wait_ms=" << early << " wait_ms=" << wait
                     << " advance_ms=" << stage->advance_ms;
        auto step = [this, stage] { laserOff_InplaceEarlyCloseStep(stage); };
        if (early == 0) {
            runInLoop(step);
        } else {
            runAfterMs(step, early);
        }
    }
    // The early close above does not end the chain. The off sequence still starts when the full
    // wait is over, or right here when there is none.
    if (wait < 1) {
        if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
            laserFlow_AbortChain(stage->abort());
            return;
        }
        laserOff_StartAfterInplaceWait(stage->id, stage->completion);
        return;
    }
    LW_LOG(INFO) << "in_place_wait_ms(RunAfter)=" << wait;
    runAfterMs([this, stage] { laserOn_InPlaceWaitDone(stage); }, wait);
}

// Last stop of a start chain. After a failure the running program is paused, so that it does not
// carry on without the laser. Nothing is done when the weld has been left or a pause is already
// set, since the program is being held for another reason then.
void LaserWeldControl::laserOn_FinishInPlaceSequence(bool success, bool wake_motion) {
    LW_LOG(INFO) << "laserOn_FinishInPlaceSequence success=" << (success ? 1 : 0)
                 << " wake_motion=" << (wake_motion ? 1 : 0);
    // The release comes first because the early returns below would otherwise skip it and keep a
    // restart waiting.
    restartHook_NotifyDone();
    if (success || !m_welding || m_welding_motion_pause) {
        return;
    }
    const std::string task = m_taskName.get();
    if (task.empty()) {
        return;
    }
    LW_LOG(WARN) << "in-place sequence failed, PauseRunAndWaitIdle task=" << task;
    taskApi().PauseRunAndWaitIdle(2000);
}

void LaserWeldControl::laserOn_ApplyStartPower(const std::string& laserDataID) {
    if (!checkLaserDataID(laserDataID)) {
        LW_LOG(WARN) << "laserOn_ApplyStartPower checkLaserDataID error";
        return;
    }
    // The recipe's start power is capped by the machine setting: a recipe value of 1500 with a
    // setting of 1200 writes 1200.
    const int power = std::min(recipeOf(laserDataID).laser_power_start, settingsNow().laser_power);
    LW_LOG(INFO) << "laserOn_ApplyStartPower power=" << power;
    setLaserPower(static_cast<double>(power));
}

// Writes the job numbers of a recipe, both at the start of a chain and in a recipe switch. It
// stays silent in virtual welding, in step running and for an invalid set. The process job is
// written only in work mode 1.
void LaserWeldControl::laserOn_ApplyJobOutputs(const std::string& laserDataID) {
    if (isVirtualWelding() || weldState_IsStepRunning() || !checkLaserDataID(laserDataID)) {
        return;
    }
    const laserweld::LaserWeldIOConfig io = ioConfigNow();
    const laserweld::LsParam recipe = recipeOf(laserDataID);
    if (io.swing_job_enabled) {
        laserOn_WriteJobGo(io.swing_job_port, recipe.swing_job, io.swing_job_type,
                           io.swing_job_bias, "swing");
    }
    if (io.process_job_enabled && recipe.work_mode == 1) {
        laserOn_WriteJobGo(io.process_job_port, recipe.process_job, io.process_job_type,
                           io.process_job_bias, "process");
    }
}

void LaserWeldControl::laserOn_WriteJobGo(const std::string& port, int value, int type, int bias,
                                          const char* label) {
    if (port.empty()) {
        return;
    }
    // The job number is kept between 0 and 99: -5 is written as 0 and 150 as 99.
    const unsigned job = static_cast<unsigned>(std::clamp(value, 0, 99));
    int ret = MACHINE_RET_OK;
    // The bias is handed on for a register port only; a group output receives the plain job
    // number, although the log line shows the bias in both cases. A disabled register returns
    // without a log line.
    if (type == CHANNEL_REGISTER) {
        ret = writeRegisterFromUInt(port, job, bias);
        if (ret == MACHINE_RET_DISABLED) {
            return;
        }
    } else if (!analogIO().SetGOValue(port, job)) {
        ret = MACHINE_RET_IO_FAILED;
    }
    // Logged from a lambda: readers of the log find these lines under "operator()".
    auto logResult = [&] {
        if (ret == MACHINE_RET_OK) {
            LW_LOG(INFO) << "jobGo write " << label << " port=" << port << " value=" << job
                         << " bias=" << bias;
        } else {
            LW_LOG(INFO) << "jobGo write " << label << " skipped, ret=" << ret << " port=" << port;
        }
    };
    logResult();
}

// ---- laser on, spot weld ----

int LaserWeldControl::laserOn_StartWithInPlaceWait(unsigned in_place_wait_ms) {
    LW_LOG(INFO) << "Inter in_place_wait_ms=" << in_place_wait_ms;
    // Waits above 5000 ms are refused. The parameter is unsigned, so a caller's -1 arrives as a
    // huge number and is refused here too, which keeps the later conversion to int in range.
    if (in_place_wait_ms > 5000) {
        LW_LOG(WARN) << "in_place_wait_ms out of range: " << in_place_wait_ms;
        return -1;
    }
    if (m_inPlacePhase) {
        LW_LOG(WARN) << "already in inplace laser phase";
        return -1;
    }
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "checkLaserDataID error";
        return -1;
    }
    const std::string id = getLaserDataID();
    const int wait = static_cast<int>(in_place_wait_ms);
    m_taskWoken = false;
    m_before_finish = false;
    m_inPlaceWaitMs = wait;
    // The spot weld is marked active before the sequence starts, because
    // laserOn_ExecuteInPlaceWaitSequence takes the mark back when no chain is going to run.
    // Setting it afterwards would leave it standing with nothing to clear it.
    cell_Start([this] { m_inPlaceActive = true; });
    laserOn_ExecuteInPlaceWaitSequence(id, false, wait);
    LW_LOG(INFO) << "over (dual laserOn_Start full chain queued, wait_ms=" << wait << ")";
    return 0;
}

void LaserWeldControl::laserOn_ExecuteInPlaceWaitSequence(const std::string& laserDataID,
                                                          bool /*unused*/, int wait_ms) {
    LW_LOG(INFO) << "laserOn_ExecuteInPlaceWaitSequence wait_ms=" << wait_ms;
    if (weldState_IsStepRunning() || isVirtualWelding()) {
        m_before_finish = true;
        // No chain runs, so no spot weld owns the process.
        m_inPlaceActive = false;
        return;
    }
    m_before_finish = false;
    m_laserAdvanceClosed = false;
    // Phase and chain id must exist before the step is queued. On the loop
    // laserOn_RunInPlaceWaitSequenceOnLoop reads the id and gives up if the phase flag is not set.
    inplaceLaser_EnterPhase();
    queueInLoop([this, id = laserDataID, wait_ms] {
        laserOn_RunInPlaceWaitSequenceOnLoop(id, false, wait_ms);
    });
}

void LaserWeldControl::laserOn_RunInPlaceWaitSequenceOnLoop(const std::string& laserDataID,
                                                            bool /*unused*/, int wait_ms) {
    const unsigned chain = m_chainId.load();
    LW_LOG(INFO) << "laserOn_RunInPlaceWaitSequenceOnLoop wait_ms=" << wait_ms
                 << " chain_id=" << chain;
    // A pause between queueing and running clears the phase, and the step ends here before the gas
    // is opened.
    if (!m_inPlacePhase) {
        LW_LOG(WARN) << "laserOn_RunInPlaceWaitSequenceOnLoop: not in inplace laser phase";
        laserOn_FinishInPlaceSequence(false, false);
        return;
    }
    // An error stop or pause that came while this step was queued ends it before the gas.
    if (laserFlow_ShouldAbortStep(true, chain)) {
        laserOn_FinishInPlaceSequence(false, false);
        return;
    }
    laserOn_StartPreGasWireChain(
        laserDataID,
        [this, id = laserDataID, wait_ms, chain](bool ok) {
            laserOn_DualPreChainDone(id, wait_ms, chain, ok);
        },
        true, chain);
}

void LaserWeldControl::laserOn_DualPreChainDone(const std::string& laserDataID, int wait_ms,
                                                unsigned chain_id, bool ok) {
    if (!ok) {
        inplaceLaser_ClearPhase();
        laserOn_FinishInPlaceSequence(false, false);
        return;
    }
    // The gas and wire lead-in takes time, so the id is tested again before the laser phase. The
    // id handed on is the one this chain began with, not the current one, which would make a stale
    // chain look valid.
    if (laserFlow_ShouldAbortStep(true, chain_id)) {
        laserOn_FinishInPlaceSequence(false, false);
        return;
    }
    m_before_finish = true;
    // On success this completion does not run when the laser comes on. It is passed to
    // laserOff_StartAfterInplaceWait, and laserFlow_FinishChain calls it once the off chain is
    // through.
    laserOn_StartPhaseChain(
        laserDataID, false, [this](bool success) { laserOn_InPlaceChainDone(success); }, wait_ms,
        chain_id);
}

void LaserWeldControl::laserOn_InPlaceChainDone(bool ok) {
    // On success laserFlow_FinishChain has already cleared the phase before it calls this; just
    // the failures that come straight from a start step need it here.
    if (!ok) {
        inplaceLaser_ClearPhase();
    }
    laserOn_FinishInPlaceSequence(ok, false);
}

void LaserWeldControl::laserOn_InPlaceWaitDone(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    laserOff_StartAfterInplaceWait(stage->id, stage->completion);
}

void LaserWeldControl::laserOff_InplaceEarlyCloseStep(const LaserOnStagePtr& stage) {
    if (laserFlow_ShouldAbortStep(stage->in_place, stage->chain_id)) {
        laserFlow_AbortChain(stage->abort());
        return;
    }
    // Closes the laser at once while the wait runs on. The off chain later finds
    // m_laserAdvanceClosed set and does not write its end values over the zeros.
    laserOff_AdvanceClose(0, 0);
}

// ---- laser off, path weld ----

int LaserWeldControl::laserOff_Start() {
    const uint16_t step = m_step.load();
    LW_LOG(INFO) << "Inter";
    LW_LOG(INFO) << "m_step = " << hexText(step);
    // In these two steps there is no weld to end. In other steps 0 means that the ramp-down has
    // been accepted, not that the laser is off.
    if (step == LASER_OFF || step == LASER_ERROR) {
        LW_LOG(ERROR) << "has been end";
        return -1;
    }
    if (!checkLaserDataID()) {
        return -1;
    }
    laserOff_QueueRampDownChain();
    return 0;
}

void LaserWeldControl::laserOff_QueueRampDownChain() {
    // Without a valid set neither the ramp nor the delays are known, so the laser is cut at once
    // and the chain ends as failed.
    if (!checkLaserDataID()) {
        laserOff_CutWithoutSet();
        laserFlow_FinishChain(false);
        return;
    }
    const laserweld::LsParam recipe = recipeOf(getLaserDataID());
    const int ramp = recipe.ramp_value_end < 2 ? 0 : recipe.ramp_value_end;
    // A ramp below 2 ms counts as none. With ramp 300 and wire_feed_time_end 200, wire end type 0
    // gives 500 ms and the other types give 600 ms; with ramp 1 the results are 200 and 0.
    const int rampDownTime = wireEnd_GetType() == 0 ? recipe.wire_feed_time_end + ramp : 2 * ramp;
    LW_LOG(INFO) << "laserOff_QueueRampDownChain ramp_down_time=" << rampDownTime;
    queueInLoop([this, rampDownTime] {
        // The ramp down has normally begun by now. If the step shows that it has not, it is
        // started here, since the wait below would have no ramp to wait for.
        if (m_step.load() < LASER_OFF_RAMP_START) {
            LW_LOG(WARN) << "RampDown fallback start in laserOff_QueueRampDownChain";
            weldRamp_RampDownByTime(0);
        }
        m_rampDownLeftMs = rampDownTime;
        weldRamp_WaitRampDownOver(10);
    });
}

// Runs the closing part of a weld after the ramp down. It writes the end values, then sets up
// timers that wake the motion, close the laser and, in wire end mode 1, close the wire. The gas
// follows from the laser step.
void LaserWeldControl::laserOff_DelayStop(const std::string& LaserDataID) {
    LW_LOG(INFO) << "Inter";
    m_unifiedWakeScheduled = false;
    m_inOffDelay = true;
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "finish , m_welding_motion_pause true";
        laser_off_ignore_interrupted = true;
        // The exchange makes sure that one path ends the spot weld. inplaceLaser_NotifyPaused
        // drops the callback, so laserFlow_FinishChain then only clears what is left and releases
        // a waiting restart.
        if (m_inPlaceOffRunning.exchange(false)) {
            inplaceLaser_NotifyPaused();
            laserFlow_FinishChain(false);
        }
        return;
    }
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    const laserweld::LsParam recipe = recipeOf(LaserDataID);
    const bool advanceClosed = m_laserAdvanceClosed;
    // Off mode 1 holds the laser at its end values for delay_time_end. In the other modes, or when
    // the laser was closed in advance, the laser step is due without delay.
    const int laserDelay =
        advanceClosed ? 0 : (recipe.laser_off_mode == 1 ? recipe.delay_time_end : 0);
    const int endWireSpeed = std::min(setting.max_feed_speed, recipe.wire_speed_end);
    // After an advance close the outputs stand at zero; writing the end values would bring the
    // power back up.
    if (!advanceClosed) {
        setLaserPower(static_cast<double>(std::min(setting.laser_power, recipe.laser_power_end)));
        setLaserDutyCycle(static_cast<double>(recipe.duty_cycle_end));
        setLaserFrequency(static_cast<double>(recipe.frequency_end));
    }
    const bool endWire = setting.feeder_enable && recipe.wire_feed_enable_end;
    const bool wireModeOne = recipe.wire_mode_end == 1;
    if (endWire && !wireModeOne && !m_wire_feed_close) {
        wireFeed_SetSpeed(endWireSpeed);
    } else if (m_wire_feed_close) {
        LW_LOG(INFO) << "laserOff_DelayStop keep wire speed 0, m_wire_feed_close true";
    }
    const std::pair<int, int> remaining =
        laserOff_RemainingDelays(recipe, setting.feeder_enable, laserDelay, setting.delay_off_time);
    // The motion goes on when the later of the two is due: 300 ms for the laser and 500 ms for the
    // wire wake it after 500 ms.
    const int wake = std::max(remaining.first, remaining.second);
    LW_LOG(INFO) << "LaserOff chain ms: laser=" << remaining.first << " wire=" << remaining.second
                 << " wake=" << wake;
    laserOff_ScheduleUnifiedMotionWake(wake);
    step_Update(LASER_OFF_STOP_LASER);

    // The closes below belong to this weld; a weld started meanwhile keeps its outputs.
    const uint32_t gen = outputGen_Current();
    const bool feederEnable = setting.feeder_enable;
    // The flag is read again instead of the copy taken above, because an advance close may have
    // finished meanwhile. The laser step then runs within this call and not from a timer.
    if (m_laserAdvanceClosed) {
        LW_LOG(INFO) << "laserOff_DelayStop skip laser delay, already advance-closed";
        laserOff_LaserStep(feederEnable, recipe, wireModeOne, gen);
    } else {
        LW_LOG(INFO) << "Inter laser_delay_time " << laserDelay;
        RunAfter([this, feederEnable, recipe, wireModeOne,
                  gen] { laserOff_LaserStep(feederEnable, recipe, wireModeOne, gen); },
                 static_cast<double>(laserDelay));
    }
    if (endWire && wireModeOne) {
        LW_LOG(INFO) << " wire_feed_time_end = " << recipe.wire_feed_time_end;
        // The mark is stored as gen + 1, so that 0 can stand for no wire step due even when the
        // generation itself is 0.
        m_wireStepDue = gen + 1;
        RunAfter([this, recipe, id = LaserDataID, gen] { laserOff_WireStep(recipe, id, gen); },
                 static_cast<double>(recipe.wire_feed_time_end));
    }
}

// Closes in a fixed order: output values to zero, wire if it has no step of its own, laser enable
// off, then the gas delay. Each failure returns before the next part, after an error stop has been
// raised.
void LaserWeldControl::laserOff_LaserStep(bool feeder_enable, const laserweld::LsParam& recipe,
                                          bool wire_mode_one, uint32_t gen) {
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "laserOff_DelayStop laser_delay skip, motion paused";
        return;
    }
    // A weld started during the delay has taken a new generation in laserOn_StartPreGasWireChain.
    // If this step belongs to 4 and the current one is 5, closing now would switch off the new
    // weld.
    if (gen != outputGen_Current()) {
        LW_LOG(INFO) << "laserOff_DelayStop laser_delay skip, a new weld owns the outputs";
        return;
    }
    if (!m_laserAdvanceClosed && !laserOutputs_SwitchOff()) {
        return;
    }
    // Unless the end wire closes in a step of its own (mode 1), the wire stops here: a recipe
    // without end-wire handling must not leave the wire feeding after the weld. A feeder that
    // a settings save switched off during the weld may still feed: it is stopped all the same.
    const bool wireStepCloses = feeder_enable && recipe.wire_feed_enable_end && wire_mode_one;
    if (!wireStepCloses && !m_wire_feed_close) {
        // The speed ramp is aborted before the zero is written, so that it cannot set the wire
        // moving again afterwards.
        weldRamp_AbortWireSpeedDown();
        if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
            return;
        }
        const int ret = wirer()->SetWireFeedEnable(false);
        // A disabled feeder is accepted here, because this close also runs for recipes and
        // settings without a feeder.
        if (ret != MACHINE_RET_OK && ret != MACHINE_RET_DISABLED) {
            LW_LOG(WARN) << "SetWireFeedEnable(false) fallback failed, ret = " << ret;
            reportUserLog(1002301, "1002301.Enable", "IO");
            StopWithError();
            return;
        }
        m_wire_feed_close = true;
        wireEnd_MarkWireClosed();
        LW_LOG(INFO) << "laserOff_DelayStop wire feed closed (fallback)";
    }
    const int ret = welder()->setLaserEnable(false);
    if (ret != MACHINE_RET_OK) {
        step_Update(LASER_OFF_STOP_LASER_ERROR);
        const std::string arg = "Phase:" + step_Name();
        LW_LOG(ERROR) << "Report user log :1002101.Enable" << arg;
        reportUserLog(1002101, "1002101.Enable", arg);
        StopWithError();
        return;
    }
    step_Update(LASER_OFF_STOP_LASER_OK);
    // The gas delay starts when the laser is off, so the two delays add up: a laser delay of 300
    // and a gas delay of 1000 close the gas after 1300 ms.
    laserOff_DelayStopGas(false);
}

void LaserWeldControl::laserOff_WireStep(const laserweld::LsParam& recipe,
                                         const std::string& laserDataID, uint32_t gen) {
    uint32_t due = gen + 1;
    // Clears the due mark only if it is still the one this step set. For generation 4 that is 5; a
    // mark left by a later weld differs and stays. The local is not const because a failed
    // exchange writes the value it found into it.
    m_wireStepDue.compare_exchange_strong(due, 0);
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "laserOff_DelayStop wire_delay skip, motion paused";
        return;
    }
    if (gen != outputGen_Current()) {
        LW_LOG(INFO) << "laserOff_DelayStop wire_delay skip, a new weld owns the outputs";
        return;
    }
    weldRamp_AbortWireSpeedDown();
    // Set before the zero is written: the recipe-switch callback from lsPara_MakeRampSetCallback
    // checks this flag and then writes 0 and ends, where it would otherwise bring the speed back.
    m_wire_feed_close = true;
    if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
        return;
    }
    const int ret = wirer()->SetWireFeedEnable(false);
    if (ret != MACHINE_RET_OK) {
        reportUserLog(1002301, "1002301.Enable", "IO");
        LW_LOG(WARN) << "End";
        StopWithError();
        return;
    }
    wireEnd_MarkWireClosed();
    LW_LOG(WARN) << "Wire ";
    // Retraction takes precedence. A recipe with both options set goes through wireDelay_Feedback,
    // and the stick check is not scheduled from here.
    if (recipe.wire_retraction_end) {
        wireDelay_Feedback(laserDataID, false);
        return;
    }
    LW_LOG(WARN) << "Wire wire_stick_enable";
    if (recipe.wire_stick_enable_end) {
        wireEnd_StickCheckLater();
    }
}

void LaserWeldControl::laserOff_DelayStopGas(const bool& /*flag*/) {
    const int gasDelay = settingsNow().delay_off_time;
    LW_LOG(INFO) << "idelay_gas_time：" << gasDelay;
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "finish , m_welding_motion_pause true";
        return;
    }
    // The generation is taken when the delay starts and compared when it ends, so gas opened by a
    // new weld in between is not closed by this timer.
    const uint32_t gen = outputGen_Current();
    RunAfter([this, gen] { laserOff_GasStep(gen); }, static_cast<double>(gasDelay));
}

void LaserWeldControl::laserOff_GasStep(uint32_t gen) {
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "laserOff_DelayStopGas skip, motion paused";
        return;
    }
    if (gen != outputGen_Current()) {
        LW_LOG(INFO) << "laserOff_DelayStopGas skip, a new weld owns the gas";
        return;
    }
    m_inOffDelay = false;
    m_is_gasing = false;
    LW_LOG(INFO) << "m_is_gasing：" << m_is_gasing.load();
    step_Update(LASER_OFF_STOP_GAS);
    // A manual gas run opened meanwhile closes the gas at the end of its own period.
    const bool operatorsGas = outputGen_GasTakenSinceChain();
    if (operatorsGas) {
        LW_LOG(INFO) << "laserOff_DelayStopGas leaves the gas to the manual gas run";
    }
    // Gas left to the manual run counts as a success, so the steps and the end of the chain go on
    // as usual.
    const int ret = operatorsGas ? MACHINE_RET_OK : welder()->setLaserGasEnable(false);
    if (ret == MACHINE_RET_OK) {
        step_Update(LASER_OFF_STOP_GAS_OK);
        if (m_inPlaceOffRunning.exchange(false)) {
            laserFlow_FinishChain(true);
        }
        return;
    }
    step_Update(LASER_OFF_STOP_GAS_ERROR);
    const std::string arg = "Phase:" + step_Name();
    LW_LOG(ERROR) << "Report user log :1002201.Enable" << arg;
    reportUserLog(1002201, "1002201.Enable", arg);
    if (m_inPlaceOffRunning.exchange(false)) {
        laserFlow_FinishChain(false);
    }
    StopWithError();
}

void LaserWeldControl::laserOff_ScheduleUnifiedMotionWake(int wake_ms) {
    // A spot weld is woken by laserFlow_FinishChain, so it gets no timer here. For a path weld the
    // exchange keeps it to one wake per laser-off; laserOff_DelayStop clears the flag beforehand.
    if (m_inPlaceOffRunning || m_unifiedWakeScheduled.exchange(true)) {
        return;
    }
    const int wake = std::max(0, wake_ms);
    LW_LOG(INFO) << "unified motion wake scheduled in " << wake << "ms";
    RunAfter(
        [this] {
            // The pause is tested when the timer expires, not when it is set, since it may come
            // during the delay. The motion is then left alone and laser_off_ignore_interrupted
            // records that the wake was skipped.
            if (m_welding_motion_pause) {
                laser_off_ignore_interrupted = true;
                LW_LOG(INFO) << "unified motion wake skipped, motion paused";
                return;
            }
            motionWake_Start();
        },
        static_cast<double>(wake));
}

// Below 2 ms the close runs inside this call, so the laser is already off, or the error already
// raised, on return. Otherwise it runs from a timer and the caller gets no result.
void LaserWeldControl::laserOff_AdvanceClose(const int& time_ms, const int& /*trigger_ms*/) {
    LW_LOG(INFO) << "Inter time=" << time_ms;
    if (time_ms < 2) {
        laserOff_AdvanceCloseStep();
        return;
    }
    RunAfter([this] { laserOff_AdvanceCloseStep(); }, static_cast<double>(time_ms));
}

void LaserWeldControl::laserOff_AdvanceCloseStep() {
    // Serialised with the arc-end ramps: none writes between these zeros and the flag below.
    std::lock_guard<std::recursive_mutex> trigger(m_offTriggerMutex);
    if (!laserOutputs_Reset()) {
        return;
    }
    const int ret = welder()->setLaserEnable(false);
    if (ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED) {
        // The flag is set once the enable is confirmed off. After a failure it stays false, so the
        // regular off steps would still write the zeros themselves. A disabled output counts as
        // off.
        m_laserAdvanceClosed = true;
        m_inOffDelay = false;
        LW_LOG(INFO) << "AdvanceCloseLaser done (power/duty/freq=0, enable off)";
        return;
    }
    LW_LOG(ERROR) << "AdvanceCloseLaser setLaserEnable failed, ret=" << ret;
    reportUserLog(1002101, "1002101.Enable", "Phase:" + step_Name());
    StopWithError();
}

// Gives up the laser-off tail when a pause comes, so that the waiting task is released. The flags,
// together with the step LASER_OVER, make pauseHook_IsLaserOffPending return false afterwards.
void LaserWeldControl::pauseHook_ReleaseLaserOffTlOnPause() {
    m_inOffDelay = false;
    m_wireStickChecking = false;
    m_wireEndRunning = false;
    m_motionWakeReady = true;
    m_unifiedWakeScheduled = false;
    std::shared_ptr<WireMachineBase> wire = wirer();
    wire->SetRampDownSignal(false);
    wire->SetWireCheckEnable(false);
    step_Update(LASER_OVER);
    const std::string task = m_taskName.get();
    if (task.empty()) {
        LW_LOG(WARN) << "pause LaserOff tail aborted, task name empty, set ignore_interrupted";
        laser_off_ignore_interrupted = true;
        return;
    }
    LW_LOG(INFO) << "pause release LaserOff IGNORE via AlarmTLTask, task=" << task;
    m_laserOffReleasedOnPause = true;
    laser_off_ignore_interrupted = false;
    threadMgr_PurgeTimers();
    // The task is alarmed directly and not through laserFlow_AlarmTLTaskOnce, so a wake that has
    // already happened in this weld does not suppress it.
    taskApi().AlarmTLTask(task);
}

// ---- laser off, spot weld ----

void LaserWeldControl::laserOff_StartAfterInplaceWait(const std::string& LaserDataID,
                                                      std::function<void(bool)> done) {
    LW_LOG(INFO) << "laserOff_StartAfterInplaceWait laser_dataID=" << LaserDataID;
    // A callback left from an earlier chain is dropped here without being called.
    std::function<void(bool)> dropped = m_inPlaceDoneCb.exchange(std::move(done));
    // Flag and callback are in place before the off chain is queued: laserFlow_ShouldAbortOffStep
    // ends a step while the flag is false, and an immediate failure in the next call already needs
    // the callback.
    m_inPlaceOffRunning = true;
    m_wire_feed_close = false;
    m_inOffDelay = false;
    laserOff_QueueDirectForDualInplace(LaserDataID);
}

// The spot weld ends with the set it started with, whatever has been made current since.
void LaserWeldControl::laserOff_QueueDirectForDualInplace(const std::string& LaserDataID) {
    if (!checkLaserDataID(LaserDataID)) {
        laserOff_CutWithoutSet();
        laserFlow_FinishChain(false);
        return;
    }
    // The id is read here and not on the loop. A pause between queueing and running advances the
    // counter, and the queued step then recognises itself as stale.
    const unsigned chain = m_chainId.load();
    queueInLoop([this, id = LaserDataID, chain] {
        LW_LOG(INFO) << "laserOff_QueueDirectForDualInplace: inplace off chain";
        laserOff_RunInplaceSequenceOnLoop(id, chain);
    });
}

// Builds the plan for the end of a spot weld and picks its order by the wire mode. Mode 1 closes
// laser and wire on separate timers, mode 0 closes the wire before the laser, and a negative mode
// stops the wire together with the laser. In all three the gas comes last.
void LaserWeldControl::laserOff_RunInplaceSequenceOnLoop(const std::string& LaserDataID,
                                                         unsigned chain_id) {
    LW_LOG(INFO) << "laserOff_RunInplaceSequenceOnLoop laser_dataID=" << LaserDataID
                 << " chain_id=" << chain_id;
    m_inOffDelay = true;
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "laserOff_RunInplaceSequenceOnLoop: motion paused, abort off";
        if (m_inPlaceOffRunning.exchange(false)) {
            inplaceLaser_NotifyPaused();
            laserFlow_FinishChain(false);
        }
        return;
    }
    if (laserFlow_ShouldAbortOffStep(chain_id)) {
        laserOff_AbortInplaceChain(chain_id);
        return;
    }
    if (!checkLaserDataID(LaserDataID)) {
        laserOff_CutWithoutSet();
        laserOff_AbortInplaceChain(chain_id);
        return;
    }
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    const laserweld::LsParam recipe = recipeOf(LaserDataID);
    InplaceOffPlan plan;
    plan.id = LaserDataID;
    plan.chain_id = chain_id;
    plan.gas_delay = std::max(0, setting.delay_off_time);
    // Any nonzero off mode holds the laser for delay_time_end; in mode 0 that time has already
    // been used as an advance during the wait. Negative delays count as 0.
    plan.laser_delay = recipe.laser_off_mode != 0 ? std::max(0, recipe.delay_time_end) : 0;
    plan.end_power = std::min(recipe.laser_power_end, setting.laser_power);
    plan.duty_end = recipe.duty_cycle_end;
    plan.frequency_end = recipe.frequency_end;
    plan.end_wire_speed = std::min(recipe.wire_speed_end, setting.max_feed_speed);
    // An end mode other than 0 or 1 leaves the plan's mode as it was, so the wire is treated as
    // having no close of its own and stops with the laser.
    if (setting.feeder_enable && recipe.wire_feed_enable_end &&
        (recipe.wire_mode_end == 0 || recipe.wire_mode_end == 1)) {
        plan.wire_mode = recipe.wire_mode_end;
    }
    plan.wire_delay = std::max(0, recipe.wire_feed_time_end);

    m_motionWakeReady = true;
    wirer()->SetRampDownSignal(false);

    if (plan.wire_mode == 1) {
        if (!laserOff_InplaceDelayPhase(plan)) {
            return;
        }
        const int phase = std::max(plan.laser_delay, plan.wire_delay);
        LW_LOG(INFO) << "inplace parallel off phase_ms=" << phase
                     << " laser_delay=" << plan.laser_delay << " wire_delay=" << plan.wire_delay;
        runAfterMs([this, plan] { laserOff_InplaceLaserOffStep(plan); }, plan.laser_delay);
        // A wire without delay is closed inside this step. If that fails, the laser timer set
        // above is still pending, but it ends itself, because the abort has cleared
        // m_inPlaceOffRunning or the chain id has moved on.
        if (plan.wire_delay == 0) {
            if (!laserOff_InplaceWireCloseStep(plan)) {
                return;
            }
        } else {
            runAfterMs([this, plan] { laserOff_InplaceWireCloseStep(plan); }, plan.wire_delay);
        }
        // The gas step is planned for the later of the two closes: laser 200 and wire 500 give 500
        // ms.
        runAfterMs([this, plan] { laserOff_InplaceGasStep(plan); }, phase);
        return;
    }
    if (plan.wire_mode == 0 && !laserOff_InplaceWireCloseStep(plan)) {
        return;
    }
    if (!laserOff_InplaceDelayPhase(plan)) {
        return;
    }
    if (plan.wire_mode == 0) {
        LW_LOG(INFO) << "inplace early wire close, laser_delay_ms=" << plan.laser_delay;
    } else {
        LW_LOG(INFO) << "inplace no wire close, laser_delay_ms=" << plan.laser_delay;
    }
    runAfterMs(
        [this, plan] {
            // The gas step follows only a successful laser step. On false the chain has already
            // been ended, and going on would work on a finished spot weld.
            if (laserOff_InplaceLaserOffStep(plan)) {
                laserOff_InplaceGasStep(plan);
            }
        },
        plan.laser_delay);
}

// Writes the values held during the laser delay. On false the chain has been aborted and the
// caller must return.
bool LaserWeldControl::laserOff_InplaceDelayPhase(const InplaceOffPlan& plan) {
    if (laserFlow_ShouldAbortOffStep(plan.chain_id)) {
        laserOff_AbortInplaceChain(plan.chain_id);
        return false;
    }
    if (!m_laserAdvanceClosed) {
        setLaserPower(static_cast<double>(plan.end_power));
        setLaserDutyCycle(static_cast<double>(plan.duty_end));
        setLaserFrequency(static_cast<double>(plan.frequency_end));
    }
    // Just in mode 1 does the wire run on for its own delay and need an end speed. In mode 0 it
    // has been closed before this call, and a new speed would undo the zero.
    if (plan.wire_mode == 1 && !m_wire_feed_close) {
        wireFeed_SetSpeed(plan.end_wire_speed);
    }
    LW_LOG(INFO) << "inplace laser off delay phase begin";
    return true;
}

// Switches the laser off and, when the wire has no close of its own, the wire with it. Each false
// return comes after laserOff_AbortInplaceChain, so the caller has nothing left to clean up.
bool LaserWeldControl::laserOff_InplaceLaserOffStep(const InplaceOffPlan& plan) {
    if (laserFlow_ShouldAbortOffStep(plan.chain_id)) {
        laserOff_AbortInplaceChain(plan.chain_id);
        return false;
    }
    if (m_laserAdvanceClosed) {
        LW_LOG(INFO) << "inplace skip laser param write, already advance-closed in wait";
    } else if (!laserOutputs_SwitchOff()) {
        // The refused write has already caused an error stop, which may have dropped this chain
        // and advanced the id; the abort then finds itself stale and returns without effect.
        laserOff_AbortInplaceChain(plan.chain_id);
        return false;
    }
    if (plan.wire_mode < 0 && !laserOff_InplaceStopWire(plan)) {
        return false;
    }
    const int ret = welder()->setLaserEnable(false);
    if (ret == MACHINE_RET_OK) {
        LW_LOG(INFO) << "inplace laser off at delay_time_end";
        return true;
    }
    LW_LOG(ERROR) << "inplace setLaserEnable(false) failed";
    reportUserLog(1002101, "1002101.Enable", "Phase:" + step_Name());
    StopWithError();
    laserOff_AbortInplaceChain(plan.chain_id);
    return false;
}

bool LaserWeldControl::laserOff_InplaceStopWire(const InplaceOffPlan& plan) {
    // No end-wire close is configured: a wire started for the spot weld stops with the laser,
    // also when a settings save switched the feeder off meanwhile.
    if (m_wire_feed_close) {
        return true;
    }
    if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
        laserOff_AbortInplaceChain(plan.chain_id);
        return false;
    }
    const int ret = wirer()->SetWireFeedEnable(false);
    if (ret != MACHINE_RET_OK && ret != MACHINE_RET_DISABLED) {
        LW_LOG(WARN) << "inplace SetWireFeedEnable(false) failed ret=" << ret;
        reportUserLog(1002301, "1002301.Enable", "IO");
        StopWithError();
        laserOff_AbortInplaceChain(plan.chain_id);
        return false;
    }
    m_wire_feed_close = true;
    LW_LOG(INFO) << "inplace wire stopped with the laser";
    return true;
}

bool LaserWeldControl::laserOff_InplaceWireCloseStep(const InplaceOffPlan& plan) {
    if (laserFlow_ShouldAbortOffStep(plan.chain_id)) {
        laserOff_AbortInplaceChain(plan.chain_id);
        return false;
    }
    laserOff_InplaceEndWireClose(plan.id);
    return true;
}

void LaserWeldControl::laserOff_InplaceEndWireClose(const std::string& LaserDataID) {
    // The flag makes the close happen once. It is set below before the zero is written, so that a
    // recipe ramp still running ends and does not feed on.
    if (m_wire_feed_close) {
        return;
    }
    const laserweld::LsParam recipe = recipeOf(LaserDataID);
    weldRamp_AbortWireSpeedDown();
    m_wire_feed_close = true;
    if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
        return;
    }
    const int ret = wirer()->SetWireFeedEnable(false);
    if (ret != MACHINE_RET_OK && ret != MACHINE_RET_DISABLED) {
        reportUserLog(1002301, "1002301.Enable", "IO");
        LW_LOG(WARN) << "InplaceEndWireClose SetWireFeedEnable failed ret=" << ret;
        StopWithError();
        return;
    }
    if (recipe.wire_retraction_end) {
        wireDelay_Feedback(LaserDataID, false);
    } else if (recipe.wire_stick_enable_end) {
        wireEnd_StickCheckLater();
    }
}

void LaserWeldControl::laserOff_InplaceGasStep(const InplaceOffPlan& plan) {
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "inplace skip delay stop gas, motion paused";
        return;
    }
    if (laserFlow_ShouldAbortOffStep(plan.chain_id)) {
        laserOff_AbortInplaceChain(plan.chain_id);
        return;
    }
    LW_LOG(INFO) << "inplace schedule gas off delay_off_time=" << plan.gas_delay << "ms";
    const unsigned chain = plan.chain_id;
    // The gas delay counts from the moment laser and wire are due to be closed: a phase of 500 and
    // a gas delay of 800 close the gas after 1300 ms. The id alone is passed on, as the last step
    // needs nothing else from the plan.
    RunAfter([this, chain] { laserOff_InplaceGasOffStep(chain); },
             static_cast<double>(plan.gas_delay));
}

void LaserWeldControl::laserOff_InplaceGasOffStep(unsigned chain_id) {
    if (laserFlow_ShouldAbortOffStep(chain_id)) {
        laserOff_AbortInplaceChain(chain_id);
        return;
    }
    m_inOffDelay = false;
    m_is_gasing = false;
    LW_LOG(INFO) << "inplace m_is_gasing：" << m_is_gasing.load();
    const int ret = welder()->setLaserGasEnable(false);
    if (ret == MACHINE_RET_OK) {
        // Closed gas does not yet end the spot weld. The task is woken once the end wire is
        // through as well.
        laserOff_InplaceFinishAfterWire(chain_id);
        return;
    }
    LW_LOG(ERROR) << "inplace setLaserGasEnable(false) failed";
    reportUserLog(1002201, "1002201.Enable", "Phase:" + step_Name());
    // The error stop comes first: it hands the spot weld, still running, to the restart.
    StopWithError();
    if (m_inPlaceOffRunning.exchange(false)) {
        laserFlow_FinishChain(false);
    }
}

// The end wire's retract and fill may outlast the gas; the task goes on only once the wire
// stands, or the program would move, or end, with the wire still to be fed.
void LaserWeldControl::laserOff_InplaceFinishAfterWire(unsigned chain_id) {
    const int rest = wireEnd_RestMs();
    // A step of the wire that runs late is waited for beyond its plan.
    if (rest > 0 || m_wireEndRunning) {
        LW_LOG(INFO) << "inplace end waits for the end wire, rest_ms=" << rest;
        // One more millisecond: the wire's own step due at that moment runs first.
        runAfterMs(
            [this, chain_id] {
                if (laserFlow_ShouldAbortOffStep(chain_id)) {
                    laserOff_AbortInplaceChain(chain_id);
                    return;
                }
                laserOff_InplaceFinishAfterWire(chain_id);
            },
            rest + 1);
        return;
    }
    if (m_inPlaceOffRunning.exchange(false)) {
        laserFlow_FinishChain(true);
    }
}

// Ends the off chain as failed unless a newer chain has taken over. Several timers of one chain
// may arrive here; the first takes the callback, so later calls do not report the end again.
void LaserWeldControl::laserOff_AbortInplaceChain(unsigned chain_id) {
    if (chain_id != 0 && chain_id != m_chainId.load()) {
        return;
    }
    m_inPlaceOffRunning = false;
    m_inOffDelay = false;
    laserFlow_FinishChain(false);
}

// ---- recipe switch while welding ----

namespace {

// Texts for one ramp channel. key is the user-log key, label is put in front of the value in its
// argument, and rampName and endText go to the log only.
struct RampChannelText {
    const char* name;
    const char* rampName;
    const char* endText;
    const char* label;
    const char* key;
};

const RampChannelText* rampChannelText(LaserWeldControl::LsParaRampChannel channel) {
    static const RampChannelText texts[] = {
        {"Power", "PowerRamp", "End power PowerRampUp", ",Power:", "1003001.SetPower"},
        {"Frequency", "FrequencyRamp", "End Frequency FrequencyRampUp",
         ",Frequency:", "1003001.SetFrequency"},
        {"DutyCycle", "DutyCycleRamp", "End DutyCycle DutyCycleRampUp",
         ",DutyCycle:", "1003001.SetDutyCycle"},
        {"WireFeedSpeed", "WireFeedSpeedRamp", "End WireFeedSpeedRamp",
         ",FeedSpeed:", "1003001.SetFeedSpeed"},
    };
    // The channel's numeric value is the row index, so the rows must stay in the order of the
    // enumeration, and a new channel needs a row and a higher bound here. A value outside gives
    // null, which both callers handle.
    const int index = static_cast<int>(channel);
    return index >= 0 && index < 4 ? &texts[index] : nullptr;
}

}  // namespace

const char* LaserWeldControl::lsPara_RampChannelName(LsParaRampChannel channel) {
    const RampChannelText* text = rampChannelText(channel);
    return text ? text->name : "Unknown";
}

// Switches to another recipe at once, without a ramp. to_id becomes the current set before
// anything is checked, so steps that read the current set from then on use the new one.
void LaserWeldControl::laserTask_ReSetDataID(const std::string& from_id, const std::string& to_id) {
    setLaserDataID(to_id);
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    const laserweld::LsParam from = recipeOf(from_id);
    const laserweld::LsParam to = recipeOf(to_id);
    const bool fromWire = wireEnabled(from);
    // The switch changes the wire speed but neither starts nor stops the feeder, so both recipes
    // must agree on using wire. A mismatch is reported and stops the program.
    if (fromWire != wireEnabled(to)) {
        LW_LOG(ERROR) << "Report user log :1004113.WireEnableState.Mismatch";
        reportUserLog(1004113, "1004113.WireEnableState.Mismatch", "");
        StopWithError();
        return;
    }
    // Otherwise the arc-start ramps would carry on to the old recipe's values.
    lsPara_EndArcStartRamps();
    setLaserPower(static_cast<double>(std::min(to.laser_power_weld, setting.laser_power)));
    setLaserFrequency(static_cast<double>(to.frequency_weld));
    setLaserDutyCycle(static_cast<double>(to.duty_cycle_weld));
    if (fromWire && setting.feeder_enable) {
        wireFeed_SetSpeed(std::min(to.feeding_speed_run, setting.max_feed_speed));
    }
}

// Ends the arc-start ramps by moving the step past them. Steps outside the tested range are left
// alone, so a weld already further on is not set back.
void LaserWeldControl::lsPara_EndArcStartRamps() {
    // An arc-start tick tests the step and writes under this lock.
    std::lock_guard<std::recursive_mutex> ticks(m_offTriggerMutex);
    const uint16_t step = m_step.load();
    if (step >= LASER_ON_LASER_RAMP_START && step <= 0x300E) {
        step_Update(LASER_ON_LASER_RAMP_OK);
        LW_LOG(INFO) << " convert LASER_ON_LASER_RAMP_OK";
    }
}

// Checks a recipe switch and fills in the start and target values for the ramps. Both pointers
// must be valid. After false the plan may be partly filled and must not be used. The refusals up
// to the id checks change nothing; after them the arc-start ramps are ended and the batch is
// advanced.
bool LaserWeldControl::lsPara_PrepareRampTransition(const std::string& from_id,
                                                    const std::string& to_id,
                                                    LsParaRampTransition* plan,
                                                    bool* feeder_enable) {
    if (!weldState_IsWelding()) {
        LW_LOG(WARN) << "weldState_IsWelding is false";
        return false;
    }
    if (weldState_IsStepRunning()) {
        LW_LOG(WARN) << "weldState_IsStepRunning is true";
        return false;
    }
    if (!checkLaserDataID(from_id)) {
        LW_LOG(WARN) << "checkLaserDataID error,from_laser_data_id:" << from_id;
        return false;
    }
    if (!checkLaserDataID(to_id)) {
        LW_LOG(WARN) << "checkLaserDataID error,to_laser_data_id:" << to_id;
        return false;
    }
    lsPara_EndArcStartRamps();
    // The ramps of this switch take the new number in lsPara_StartRampByTime and
    // lsPara_StartRampByPos, which tells them from those of an earlier switch still under way.
    ++param_ramp_batch;
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    *feeder_enable = setting.feeder_enable;
    const laserweld::LsParam from = recipeOf(from_id);
    const laserweld::LsParam to = recipeOf(to_id);

    getLaserPower(&plan->start_power);
    getLaserFrequency(&plan->start_frequency);
    getLaserDutyCycle(&plan->start_duty);
    wireFeed_GetSpeed(&plan->start_wire_speed);
    // The ramp starts from the value actually set, so it joins on without a jump. A reading of 0
    // is replaced by the old recipe's weld value. With a reading of 0, an old value of 1000, a new
    // one of 1500 and a limit of 1200, the power goes from 1000 to 1200.
    if (plan->start_power == 0) {
        plan->start_power = from.laser_power_weld;
    }
    if (plan->start_frequency == 0) {
        plan->start_frequency = from.frequency_weld;
    }
    if (plan->start_duty == 0) {
        plan->start_duty = from.duty_cycle_weld;
    }
    if (plan->start_wire_speed == 0) {
        plan->start_wire_speed = from.feeding_speed_run;
    }
    plan->from_wire_enabled = wireEnabled(from);
    plan->to_wire_enabled = wireEnabled(to);
    plan->target_power = to.laser_power_weld;
    plan->target_frequency = to.frequency_weld;
    plan->target_duty = to.duty_cycle_weld;
    plan->target_wire_speed = to.feeding_speed_run;
    plan->start_power = std::min(plan->start_power, setting.laser_power);
    plan->target_power = std::min(plan->target_power, setting.laser_power);
    plan->target_wire_speed = std::min(plan->target_wire_speed, setting.max_feed_speed);
    if (plan->from_wire_enabled == plan->to_wire_enabled) {
        return true;
    }
    LW_LOG(ERROR) << "Report user log :1004113.WireEnableState.Mismatch";
    reportUserLog(1004113, "1004113.WireEnableState.Mismatch", "");
    StopWithError();
    return false;
}

void LaserWeldControl::lsPara_SetRampByTime(const std::string& from_id, const std::string& to_id,
                                            int ramp_ms) {
    LW_LOG(INFO) << "Inter";
    LsParaRampTransition plan;
    bool feederEnable = false;
    if (!lsPara_PrepareRampTransition(from_id, to_id, &plan, &feederEnable)) {
        return;
    }
    laserOn_ApplyJobOutputs(to_id);
    const bool wire = feederEnable && plan.to_wire_enabled;
    LW_LOG(INFO) << "b_feeder_enable && wire_switch:" << wire;
    LW_LOG(INFO) << "ramp_time =" << ramp_ms;
    LW_LOG(INFO) << "power:" << plan.start_power << " >>> " << plan.target_power;
    LW_LOG(INFO) << "frequency:" << plan.start_frequency << " >>> " << plan.target_frequency;
    LW_LOG(INFO) << "dutycycle:" << plan.start_duty << " >>> " << plan.target_duty;
    if (wire) {
        LW_LOG(INFO) << "feed_speed:" << plan.start_wire_speed << " >>> " << plan.target_wire_speed;
    }
    // Without a ramp time the targets are written at once and no ramp is started. The preparation
    // has still ended the arc-start ramps and advanced the batch.
    if (ramp_ms < 1) {
        setLaserPower(static_cast<double>(plan.target_power));
        setLaserDutyCycle(static_cast<double>(plan.target_duty));
        setLaserFrequency(static_cast<double>(plan.target_frequency));
        if (wire) {
            wireFeed_SetSpeed(plan.target_wire_speed);
        }
        return;
    }
    paramRamp_ClearCancelTag("all");
    lsPara_StartRampByTime(plan.start_power, plan.target_power, ramp_ms, Power, 20);
    lsPara_StartRampByTime(plan.start_frequency, plan.target_frequency, ramp_ms, Frequency, 20);
    lsPara_StartRampByTime(plan.start_duty, plan.target_duty, ramp_ms, DutyCycle, 5);
    if (wire) {
        lsPara_StartRampByTime(plan.start_wire_speed, plan.target_wire_speed, ramp_ms,
                               WireFeedSpeed, 5);
    }
}

// Same preparation as lsPara_SetRampByTime, but the ramps are prepared against the position of
// next_cmd instead of a time.
void LaserWeldControl::lsPara_SetRampByPos(const std::string& from_id, const std::string& to_id,
                                           const laserweld::LASER_CMD_DATA& next_cmd) {
    LW_LOG(INFO) << "Inter";
    LsParaRampTransition plan;
    bool feederEnable = false;
    if (!lsPara_PrepareRampTransition(from_id, to_id, &plan, &feederEnable)) {
        return;
    }
    laserOn_ApplyJobOutputs(to_id);
    const bool wire = feederEnable && plan.to_wire_enabled;
    LW_LOG(INFO) << "b_feeder_enable && keep_wire_switch:" << wire;
    LW_LOG(INFO) << "next_cmd_hash =" << next_cmd.cmd_hash;
    LW_LOG(INFO) << "power:" << plan.start_power << " >>> " << plan.target_power;
    LW_LOG(INFO) << "frequency:" << plan.start_frequency << " >>> " << plan.target_frequency;
    LW_LOG(INFO) << "dutycycle:" << plan.start_duty << " >>> " << plan.target_duty;
    if (wire) {
        LW_LOG(INFO) << "feed_speed:" << plan.start_wire_speed << " >>> " << plan.target_wire_speed;
    }
    paramRamp_ClearCancelTag("all");
    // Ramps prepared for an earlier command are dropped before the new ones are added; otherwise
    // two would drive the same output.
    paramRamp_ClearPreparedByPos();
    lsPara_StartRampByPos(plan.start_power, plan.target_power, next_cmd, Power, 5);
    lsPara_StartRampByPos(plan.start_frequency, plan.target_frequency, next_cmd, Frequency, 5);
    lsPara_StartRampByPos(plan.start_duty, plan.target_duty, next_cmd, DutyCycle, 5);
    if (wire) {
        lsPara_StartRampByPos(plan.start_wire_speed, plan.target_wire_speed, next_cmd,
                              WireFeedSpeed, 5);
    }
}

void LaserWeldControl::lsPara_StartRampByTime(int first, int last, int ramp_ms,
                                              LsParaRampChannel channel, int step_ms) {
    // The batch number is read here, so the caller must have advanced it before, as
    // lsPara_PrepareRampTransition does. The tag joins the kind of ramp and the channel, for
    // example "RampTime-Power", which keeps it apart from the "RampPos-" ramps.
    const ParamRampOption option(param_ramp_batch.load(), nullptr,
                                 std::string("RampTime-") + lsPara_RampChannelName(channel),
                                 step_ms);
    paramRamp_StartByTime(static_cast<double>(first), static_cast<double>(last), ramp_ms,
                          lsPara_MakeRampSetCallback(channel), option);
}

void LaserWeldControl::lsPara_StartRampByPos(int first, int last,
                                             const laserweld::LASER_CMD_DATA& next_cmd,
                                             LsParaRampChannel channel, int step_ms) {
    const ParamRampOption option(param_ramp_batch.load(), nullptr,
                                 std::string("RampPos-") + lsPara_RampChannelName(channel),
                                 step_ms);
    paramRamp_PrepareByPos(static_cast<double>(first), static_cast<double>(last), next_cmd,
                           lsPara_MakeRampSetCallback(channel), option);
}

// Builds the function that writes one ramp value to its channel. It returns true to let the ramp
// go on and false to end it. It captures this, so the ramp must not outlive the control object.
std::function<bool(double)> LaserWeldControl::lsPara_MakeRampSetCallback(
    LsParaRampChannel channel) {
    return [this, channel](double value) {
        const RampChannelText* text = rampChannelText(channel);
        if (!text) {
            return true;
        }
        int ret = MACHINE_RET_OK;
        switch (channel) {
            case Power:
                ret = setLaserPower(value);
                break;
            case Frequency:
                ret = setLaserFrequency(value);
                break;
            case DutyCycle:
                ret = setLaserDutyCycle(value);
                break;
            case WireFeedSpeed:
                // Once the wire has been closed, a late ramp value must not start it again: 0 is
                // written and the ramp ends.
                if (m_wire_feed_close) {
                    wireFeed_SetSpeed(0);
                    LW_LOG(INFO) << "WireFeedSpeedRamp End , m_wire_feed_close true";
                    return false;
                }
                ret = wireFeed_SetSpeed(truncatedSpeed(value));
                break;
        }
        if (ret == MACHINE_RET_OK) {
            return true;
        }
        LW_LOG(ERROR) << text->rampName << " Error, ret:" << ret;
        // A disabled output ends its ramp quietly, without a user log or an error stop. Other
        // failures are reported with the step and the refused value, and they stop the program.
        if (ret == MACHINE_RET_DISABLED) {
            LW_LOG(INFO) << text->endText;
            return false;
        }
        const std::string arg = "Phase:" + step_Name() + text->label + sixDecimals(value);
        LW_LOG(WARN) << "Report user log :" << text->key << arg;
        reportUserLog(1003001, text->key, arg);
        StopWithError();
        return false;
    };
}
