// The control singleton: construction and lifetime, the "LaserWeld" event loop with its timer
// registry, the worker threads of the forced stops, Reset, the step state machine and the
// recipe and run-state queries.

#include "control/laser_weld_control.h"

#include <pthread.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <ios>
#include <iterator>
#include <optional>
#include <system_error>

#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "evpp/event_loop.h"
#include "hardware/welding_machine_manager.h"
#include "kemra/data_object.h"
#include "kemra/loop.h"
#include "module/laser_weld_interface.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_call_frame.h"
#include "tarnel_api/tl_task.h"

namespace {

// Made once per process by the first Init; destroyed after the control object (below).
std::once_flag g_taskApiOnce;
std::unique_ptr<tarnel_api::tl_task::TLTaskAPI> g_taskApi;

// True for an incomplete set of channel bits. The bare start codes 0x3000 and 0x4000 and the full
// sets 0x300F and 0x400F are left out, so step_Update stores those as they are instead of merging
// them.
bool isRampBit(uint16_t code) {
    return (code >= 0x3001 && code <= 0x300E) || (code >= 0x4001 && code <= 0x400E);
}

}  // namespace

// ---- lifetime ----

std::atomic<LaserWeldControl*> LaserWeldControl::s_standIn{nullptr};

LaserWeldControl* LaserWeldControl::GetInstance() {
    if (LaserWeldControl* standIn = s_standIn.load()) {
        return standIn;
    }
    // Function-local, so it is made after (and destroyed before) the machine manager's and the
    // task object's process-wide owners.
    static std::mutex creationMutex;
    static std::unique_ptr<LaserWeldControl> instance;
    // Held through the whole construction, so a second caller waits for a finished object. Nothing
    // the constructor runs on this thread may call GetInstance, because the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(creationMutex);
    if (!instance) {
        instance.reset(new LaserWeldControl());
    }
    return instance.get();
}

// The order matters. Init sets the machine manager that welder() and wirer() dereference, and
// step_InitMap fills the name table before the loop thread exists, since step_Update reads it
// without a lock. Reset comes last because its final step_Update would ignore LASER_OVER without a
// row. The recipe id starts as an empty string, not a null pointer, because getLaserDataID
// dereferences it unchecked.
LaserWeldControl::LaserWeldControl()
    : m_laserDataID(std::make_shared<const std::string>()),
      m_RestartData(std::make_unique<GuardedValue<laserweld::QuickMoveData>>()) {
    LW_LOG(INFO) << "new LaserWeldControl";
    Init();
    step_InitMap();
    threadMgr_Start();
    Reset();
}

// The loops end first, so no queued step can switch an output on after the switch-off below. The
// workers are joined last, while the members they use still exist.
LaserWeldControl::~LaserWeldControl() {
    threadMgr_Stop();
    // Nothing of this object may stay on after it: no step runs any more to switch it off.
    offOutput_SwitchAll("shutdown");
    workerThread_JoinAll();
}

void LaserWeldControl::Init() {
    LW_LOG(INFO) << "Inter";
    m_machineMgr = WeldingMachineManager::instance();
    std::call_once(g_taskApiOnce,
                   [] { g_taskApi = std::make_unique<tarnel_api::tl_task::TLTaskAPI>(); });
}

// Needs Init to have run: the pointer is dereferenced without a test.
tarnel_api::tl_task::TLTaskAPI& LaserWeldControl::taskApi() const {
    return *g_taskApi;
}

std::shared_ptr<WeldingMachineBase> LaserWeldControl::welder() const {
    return m_machineMgr->getWelder();
}

std::shared_ptr<WireMachineBase> LaserWeldControl::wirer() const {
    return m_machineMgr->getWirer();
}

// ---- event loop and speed-matching loop ----

void LaserWeldControl::threadMgr_Start() {
    LW_LOG(INFO) << "Inter";
    if (!m_loopThread) {
        m_loopThread = std::make_shared<evpp::EventLoopThread>();
    }
    if (m_loopThread->IsRunning()) {
        // A second start while the loop runs changes nothing, and the speed-matching loop is not
        // created twice.
        return;
    }
    m_loopThread->Start(true);
    // Set only once Start has waited for the thread; until then runInLoop and queueInLoop drop
    // their work.
    m_loopAccepting = true;
    m_loopThread->loop()->QueueInLoop([] {
        LW_LOG(INFO) << "start laserweld thread";
        pthread_setname_np(pthread_self(), "LaserWeld");
    });
    m_paramMatchLoop = kemra::loop::create("param_match_loop", 0);
    if (!m_paramMatchLoop) {
        LW_LOG(ERROR) << "param_match_loop create failed";
        // The event loop stays up without speed matching, which is why threadMgr_Stop tests this
        // pointer.
        return;
    }
    m_paramMatchLoop->setPeriod(0.008);
    // The tick holds a bare this, so the loop must be stopped before the object goes; the
    // destructor does that through threadMgr_Stop.
    m_paramMatchLoop->setTick([this] { paramMatch_Loop(); });
    LW_LOG(WARN) << "param_match_loop start";
    m_paramMatchLoop->start();
}

void LaserWeldControl::threadMgr_Stop() {
    // Makes a stop before any start, or a second stop, do nothing.
    if (!m_loopThread || m_loopThread->IsStopped()) {
        return;
    }
    // Waits for the thread: no step runs once this returns.
    m_loopAccepting = false;
    m_loopThread->Stop(true);
    if (m_paramMatchLoop) {
        m_paramMatchLoop->stop();
    }
}

void LaserWeldControl::runInLoop(std::function<void()> work) {
    if (m_loopAccepting) {
        // Called on the loop thread, RunInLoop executes the work at once, before this returns;
        // from another thread it is queued.
        m_loopThread->loop()->RunInLoop(std::move(work));
    }
}

void LaserWeldControl::queueInLoop(std::function<void()> work) {
    if (m_loopAccepting) {
        // Queues even when called on the loop thread, so the work runs after the step now running
        // and not inside it.
        m_loopThread->loop()->QueueInLoop(std::move(work));
    }
}

bool LaserWeldControl::isInLoopThread() const {
    return m_loopThread && m_loopThread->loop()->IsInLoopThread();
}

// ---- timer registry ----

void LaserWeldControl::runAfterImpl(std::function<void()> step, double delay_ms,
                                    std::vector<std::weak_ptr<evpp::InvokeTimer>>* registry) {
    // Written as a negation so that NaN also takes the direct path, along with zero and negative
    // delays: 0.05 runs without a timer, 0.1 gets one.
    if (!(delay_ms >= 0.1)) {
        runInLoop(std::move(step));
        return;
    }
    if (!m_loopAccepting) {
        return;
    }
    // The timer may fire on the loop while this thread still records it.
    auto holder = std::make_shared<GuardedValue<std::weak_ptr<evpp::InvokeTimer>>>();
    evpp::InvokeTimerPtr timer =
        m_loopThread->loop()->RunAfter(delay_ms, [this, holder, step = std::move(step)] {
            step();
            // The entry goes only after the step has run, so a clear made during the step still
            // finds this timer in the registry.
            threadMgr_RemoveTimer(holder->get());
        });
    if (!timer) {
        return;
    }
    // If the timer fires before this line, its removal finds an empty holder and can match
    // nothing. The entry pushed below then stays until a later eraseTimers finds it expired.
    holder->set(timer);
    timer->set_cancel_callback([this, holder] { threadMgr_RemoveTimer(holder->get()); });
    std::lock_guard<std::mutex> lock(m_timerMutex);
    registry->push_back(timer);
}

void LaserWeldControl::runAfterMs(std::function<void()> step, int ms) {
    if (ms < 1) {
        runInLoop(std::move(step));
    } else {
        runAfterImpl(std::move(step), static_cast<double>(ms), &m_timers);
    }
}

namespace {

using TimerList = std::vector<std::weak_ptr<evpp::InvokeTimer>>;

// The caller holds m_timerMutex. Expired entries go along with the target, so each removal also
// tidies what earlier timers left behind.
void eraseTimers(TimerList& timers, const std::shared_ptr<evpp::InvokeTimer>& target) {
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const std::weak_ptr<evpp::InvokeTimer>& entry) {
                                    std::shared_ptr<evpp::InvokeTimer> live = entry.lock();
                                    return !live || live == target;
                                }),
                 timers.end());
}

}  // namespace

void LaserWeldControl::threadMgr_RemoveTimer(const std::weak_ptr<evpp::InvokeTimer>& timer) {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    std::shared_ptr<evpp::InvokeTimer> target = timer.lock();
    // The holder does not say which registry the timer was put in, so both are searched.
    eraseTimers(m_timers, target);
    eraseTimers(m_keptTimers, target);
}

void LaserWeldControl::threadMgr_PurgeTimers() {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    // Only the expired ones go: no live timer equals the null target.
    eraseTimers(m_timers, nullptr);
    eraseTimers(m_keptTimers, nullptr);
}

void LaserWeldControl::threadMgr_ClearTimer() {
    LW_LOG(INFO) << "Inter";
    TimerList timers;
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        // Swapping under the lock fixes the set to cancel: a timer registered after this point
        // lands in the emptied list and survives the clear.
        timers.swap(m_timers);
    }
    threadMgr_CancelAll(std::move(timers));
}

void LaserWeldControl::threadMgr_ClearKeptTimers() {
    TimerList timers;
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        timers.swap(m_keptTimers);
    }
    threadMgr_CancelAll(std::move(timers));
}

void LaserWeldControl::threadMgr_CancelAll(std::vector<std::weak_ptr<evpp::InvokeTimer>> timers) {
    // Strong references are gathered first, so that no timer is destroyed while its own Cancel
    // runs.
    std::vector<std::shared_ptr<evpp::InvokeTimer>> live;
    for (const auto& entry : timers) {
        if (std::shared_ptr<evpp::InvokeTimer> timer = entry.lock()) {
            live.push_back(std::move(timer));
        }
    }
    // Outside the lock: a cancel callback takes it to remove its entry.
    for (const auto& timer : live) {
        // Caught per timer, so one failing Cancel does not leave the rest pending. The count
        // logged below includes such a timer.
        try {
            timer->Cancel();
        } catch (const std::exception& e) {
            LW_LOG(ERROR) << "Cancel threw exception " << e.what();
        } catch (...) {
            LW_LOG(ERROR) << "Cancel threw exception";
        }
    }
    LW_LOG(INFO) << "Exit, canceled=" << live.size();
}

size_t LaserWeldControl::threadMgr_TimerCount() const {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    // Entries that have expired but are not yet swept count too; threadMgr_PurgeTimers first gives
    // the pending ones.
    return m_timers.size() + m_keptTimers.size();
}

// ---- worker threads of the forced stops ----

// Every sleeping worker needs m_workerMutex to wake: it is held only to change the list, never
// while a thread is joined or created, so that a slow thread exit or start under load cannot
// hold a stop's delayed close past its time.
void LaserWeldControl::workerThread_Start(std::function<void()> work) {
    // Collects ended workers under the lock, joins them outside it, then starts a new thread. The
    // caller's own thread runs the work when that is not possible, so the work may block the
    // caller.
    std::list<Worker> ended;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        // The workers that have ended; none is joined while it may still run.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            // Taken before the splice, which moves the node into the other list; stepping on from
            // it afterwards would walk that list instead.
            auto next = std::next(it);
            if (it->done->load()) {
                ended.splice(ended.end(), m_workers, it);
            }
            it = next;
        }
        start = !m_workerShutdown;
        if (start) {
            ++m_workersRunning;
            // Counted under the same lock as the shutdown test. A shutdown therefore either sees
            // this start and waits for it, or came first and makes the work run here.
            ++m_workersStarting;
        }
    }
    for (Worker& worker : ended) {
        worker.thread.join();
    }
    // The work is passed by reference and copied into the thread, so it can still be called below
    // when the spawn fails.
    if (start && workerThread_Spawn(work)) {
        return;
    }
    // Shutting down, or no thread to be had: do the work here, at once.
    work();
}

// Expects the caller to have raised m_workersRunning and m_workersStarting. A failed start takes
// the first back here, otherwise the thread lowers it when its work is done; the second is lowered
// here either way.
bool LaserWeldControl::workerThread_Spawn(const std::function<void()>& work) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::thread> thread;
    try {
        thread.emplace([this, work, done] {
            if (m_workerStartSeam) {
                m_workerStartSeam();
            }
            // The work must not throw: an exception leaving a thread function ends the process.
            work();
            *done = true;
            --m_workersRunning;
            if (m_workerEndSeam) {
                m_workerEndSeam();
            }
        });
    } catch (const std::system_error& e) {
        --m_workersRunning;
        LW_LOG(ERROR) << "worker thread failed to start: " << e.what();
    }
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        if (thread) {
            // Listed before m_workersStarting drops, in one locked section, so
            // workerThread_JoinAll cannot take the list without this thread.
            m_workers.push_back(Worker{std::move(*thread), done});
        }
        --m_workersStarting;
    }
    // The shutdown waits for the threads being started.
    m_workerCv.notify_all();
    return thread.has_value();
}

bool LaserWeldControl::workerThread_Sleep(int ms) {
    // A negative time counts as zero, so the call returns at once with the shutdown state.
    return workerThread_SleepUntil(std::chrono::steady_clock::now() +
                                   std::chrono::milliseconds(std::max(ms, 0)));
}

bool LaserWeldControl::workerThread_SleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_workerMutex);
    // The predicate ignores spurious wake-ups and the notifications of other starts. With the
    // shutdown already set it returns without sleeping.
    m_workerCv.wait_until(lock, until, [this] { return m_workerShutdown; });
    return !m_workerShutdown;
}

// Must not run on a worker, which would then join itself. After the flag is set no new worker is
// counted, so the list taken below is final.
void LaserWeldControl::workerThread_JoinAll() {
    std::list<Worker> workers;
    {
        std::unique_lock<std::mutex> lock(m_workerMutex);
        m_workerShutdown = true;
        // Waits for starts in progress before the swap. A thread listed after it would never be
        // joined, and destroying a joinable std::thread ends the process. The wait releases the
        // mutex, which workerThread_Spawn needs to record its thread.
        m_workerCv.wait(lock, [this] { return m_workersStarting == 0; });
        workers.swap(m_workers);
    }
    // Wakes the sleeping workers, which see the shutdown flag and return false from their sleep;
    // without it the joins would last as long as the longest sleep.
    m_workerCv.notify_all();
    for (Worker& worker : workers) {
        worker.thread.join();
    }
}

// ---- reset ----

void LaserWeldControl::Reset() {
    // Goes back to idle in stages: the flow flags and marks first, then the prepared ramps and
    // pending timers, then the outputs and blocked waits, and the step last.
    LW_LOG(INFO) << "Inter";
    weldState_Exit();
    restartRecord_ClearCmdHash();
    m_taskName.set(std::string());
    setLaserDataID(std::string());

    m_is_gasing = false;
    m_welding_motion_pause = false;
    // A manual gas run whose closing step is about to be cancelled is closed here.
    if (m_phybtn_gas.exchange(false)) {
        LW_LOG(WARN) << "Reset closes the manual gas";
    }
    m_wire_feed_close = false;
    m_laserAdvanceClosed = false;
    m_before_finish = false;
    m_taskWoken = false;
    m_inOffDelay = false;
    laser_off_ignore_interrupted = false;
    m_laserOffReleasedOnPause = false;
    m_param_match_on = false;
    m_inPlaceResumePending = false;
    inplaceLaser_Abandon();
    m_chainId = 0;
    m_restartChainMode = 0;
    m_unifiedWakeScheduled = false;
    // Nothing is pending any more: an idle pause afterwards stays idle.
    m_motionWakeReady = true;
    m_wireStickChecking = false;
    m_wireEndRunning = false;
    m_wireStepDue = 0;
    {
        std::lock_guard<std::mutex> lock(m_offTimingMutex);
        m_offTriggerArmed = false;
        m_wireClosed = false;
    }

    paramRamp_ResetPrepared();
    ClearCommandCheckCache_Entry();
    threadMgr_ClearTimer();
    // Only a reset clears these. The manual gas's closing step is among them, which is why its
    // running mark was dropped above.
    threadMgr_ClearKeptTimers();
    // Idle from here on: nothing of an earlier weld or manual action stays on.
    offOutput_SwitchAll("Reset");
    // The cancelled steps can no longer end a blocked restart; end it here.
    restartHook_ReleaseWaits("reset");
    step_Update(LASER_OVER);
}

void LaserWeldControl::restartRecord_ClearCmdHash() {
    // Changed in place, so the rest of the restart record keeps its values.
    m_RestartData->modify([](laserweld::QuickMoveData& record) { record.CmdInfo.cmdHash.clear(); });
}

void LaserWeldControl::inplaceLaser_Abandon() {
    // Steps still pending carry the older id and no longer match, so they can tell that their
    // chain was given up.
    ++m_chainId;
    m_inPlacePhase = false;
    m_inPlaceOffRunning = false;
    m_inPlaceActive = false;
    m_inPlaceResumePending = false;
    // Destroyed here, outside the value's lock, without being called.
    std::function<void(bool)> dropped = m_inPlaceDoneCb.exchange({});
}

void LaserWeldControl::restartHook_ReleaseWaits(const char* reason) {
    LW_LOG(INFO) << "release restart waits, reason=" << (reason ? reason : "unknown")
                 << " kind=" << static_cast<int>(m_restartChainMode.load());
    m_restartDone = true;
    // The result is stored before the done flag, so a waiter that sees done also reads the failure
    // and not an older success.
    m_preSeqOk = false;
    m_preSeqDone = true;
    // Taking the mutex before notifying closes the gap between a waiter's test of the flag and its
    // sleep; without it the notification could fall into that gap and be lost.
    std::lock_guard<std::mutex> lock(m_preSeqMutex);
    m_preSeqCv.notify_all();
}

// ---- step state machine ----

void LaserWeldControl::step_InitMap() {
    LW_LOG(INFO) << "Inter";
    // step_Update refuses a code that has no row here, so a new step needs one. Combined ramp bits
    // need none, as they arise only inside step_Update.
    static const std::pair<uint16_t, const char*> rows[] = {
        {LASER_ERROR, "LASER_ERROR"},
        {LASER_ON, "LASER_ON"},
        {LASER_ON_PARSE_ARGS, "LASER_ON_PARSE_ARGS"},
        {LASER_ON_PREPARE_START, "LASER_ON_PREPARE_START"},
        {LASER_ON_GAS_OPEN, "LASER_ON_GAS_OPEN"},
        {LASER_ON_GAS_TIME_OK, "LASER_ON_GAS_TIME_OK"},
        {LASER_ON_VOLTAGE_CURRENT, "LASER_ON_VOLTAGE_CURRENT"},
        {LASER_ON_WIRE_FEED, "LASER_ON_WIRE_FEED"},
        {LASER_ON_PREPARE_FINISH, "LASER_ON_PREPARE_FINISH"},
        {LASER_ON_START_LASER, "LASER_ON_START_LASER"},
        {LASER_ON_CHECK_LASER_ERROR, "LASER_ON_CHECK_LASER_ERROR"},
        {LASER_ON_CHECK_LASER_OK, "LASER_ON_CHECK_LASER_OK"},
        {LASER_ON_RETRY_LASER_WIRE_FEEDBACK, "LASER_ON_RETRY_LASER_WIRE_FEEDBACK"},
        {LASER_ON_RETRY_LASER, "LASER_ON_RETRY_LASER"},
        {LASER_ON_LASER_RAMP_POWER_READY, "LASER_ON_LASER_RAMP_POWER_READY"},
        {LASER_ON_LASER_RAMP_FREQUENCY_READY, "LASER_ON_LASER_RAMP_FREQUENCY_READY"},
        {LASER_ON_LASER_RAMP_DUTYCYCLE_READY, "LASER_ON_LASER_RAMP_DUTYCYCLE_READY"},
        {LASER_ON_LASER_RAMP_READY, "LASER_ON_LASER_RAMP_READY"},
        {LASER_ON_LASER_RAMP_START, "LASER_ON_LASER_RAMP_START"},
        {LASER_ON_LASER_RAMP_POWER_OK, "LASER_ON_LASER_RAMP_POWER_OK"},
        {LASER_ON_LASER_RAMP_FREQUENCY_OK, "LASER_ON_LASER_RAMP_FREQUENCY_OK"},
        {LASER_ON_LASER_RAMP_DUTYCYCLE_OK, "LASER_ON_LASER_RAMP_DUTYCYCLE_OK"},
        {LASER_ON_LASER_RAMP_FEEDSPEED_OK, "LASER_ON_LASER_RAMP_FEEDSPEED_OK"},
        {LASER_ON_LASER_RAMP_OK, "LASER_ON_LASER_RAMP_OK"},
        {LASER_ON_LASER_RAMP_ERROR, "LASER_ON_LASER_RAMP_ERROR"},
        {LASER_WELDING, "LASER_WELDING"},
        {LASER_OFF_RAMP_START, "LASER_OFF_RAMP_START"},
        {LASER_OFF_RAMP_POWER_OK, "LASER_OFF_RAMP_POWER_OK"},
        {LASER_OFF_RAMP_FREQUENCY_OK, "LASER_OFF_RAMP_FREQUENCY_OK"},
        {LASER_OFF_RAMP_DUTYCYCLE_OK, "LASER_OFF_RAMP_DUTYCYCLE_OK"},
        {LASER_OFF_RAMP_FEEDSPEED_OK, "LASER_OFF_RAMP_FEEDSPEED_OK"},
        {LASER_OFF_RAMP_OK, "LASER_OFF_RAMP_OK"},
        {LASER_OFF_RAMP_ERROR, "LASER_OFF_RAMP_ERROR"},
        {LASER_OFF_PARSE_ARGS, "LASER_OFF_PARSE_ARGS"},
        {LASER_OFF_STOP_WIRE, "LASER_OFF_STOP_WIRE"},
        {LASER_OFF_STOP_WIRE_OK, "LASER_OFF_STOP_WIRE_OK"},
        {LASER_OFF_STOP_WIRE_ERROR, "LASER_OFF_STOP_WIRE_ERROR"},
        {LASER_OFF_KEEP, "LASER_OFF_KEEP"},
        {LASER_OFF_STOP_LASER, "LASER_OFF_STOP_LASER"},
        {LASER_OFF_STOP_LASER_ERROR, "LASER_OFF_STOP_LASER_ERROR"},
        {LASER_OFF_STOP_LASER_OK, "LASER_OFF_STOP_LASER_OK"},
        {LASER_OFF_STOP_GAS, "LASER_OFF_STOP_GAS"},
        {LASER_OFF_STOP_GAS_ERROR, "LASER_OFF_STOP_GAS_ERROR"},
        {LASER_OFF_STOP_GAS_OK, "LASER_OFF_STOP_GAS_OK"},
        {LASER_OFF_AFTER_LASER_FINISH, "LASER_OFF_AFTER_LASER_FINISH"},
        {LASER_OFF, "LASER_OFF"},
        {LASER_OVER, "LASER_OVER"},
    };
    for (const auto& row : rows) {
        m_stepNames[row.first] = row.second;
    }
    LW_LOG(INFO) << "step map size:" << m_stepNames.size();
}

std::string LaserWeldControl::step_Name(uint16_t code) const {
    auto it = m_stepNames.find(code);
    // A combined value such as 0x3003 has no row and gives an empty name.
    return it == m_stepNames.end() ? std::string() : it->second;
}

std::string LaserWeldControl::step_Trace() const {
    std::lock_guard<std::mutex> lock(m_stepMutex);
    return m_stepTrace;
}

// Runs in three parts: the new step is computed and stored under m_stepMutex, the effects of
// entering or leaving welding follow unlocked, and the trace is written under the lock again.
// Another update may come between, so the trace uses this call's own values and not m_step.
void LaserWeldControl::step_Update(const LaserWeldStep& step) {
    const uint16_t code = step;
    auto row = m_stepNames.find(code);
    if (row == m_stepNames.end()) {
        LW_LOG(INFO) << " unknow step:" << std::hex << code;
        // An unknown code leaves step and trace untouched.
        return;
    }
    LW_LOG(INFO) << " STEP_UPDATE = " << row->second;
    uint16_t next = 0;
    bool enteredWelding = false;
    bool leftWelding = false;
    {
        std::lock_guard<std::mutex> lock(m_stepMutex);
        const uint16_t prev = m_step.load();
        // Ramp bits gather in any order: 0x3003 with 0x3004 gives 0x3007, and 0x3008 then
        // completes 0x300F, which moves on to LASER_WELDING. A bit must arrive only in its own
        // ramp phase: 0x3100 with 0x3001 would become 0x3101, which is no longer LASER_WELDING.
        next = isRampBit(code) ? static_cast<uint16_t>(prev | code) : code;
        if (next == LASER_ON_LASER_RAMP_OK) {
            LW_LOG(INFO) << " Update = "
                         << "LASER_ON_LASER_RAMP_OK";
            next = LASER_WELDING;
            LW_LOG(INFO) << " Auto advance to LASER_WELDING";
        }
        m_step = next;
        // Compared with the previous step, so a repeated LASER_WELDING does not start the monitor
        // again.
        enteredWelding = next == LASER_WELDING && prev != LASER_WELDING;
        leftWelding = prev == LASER_WELDING && next != LASER_WELDING;
    }
    // The caller must not hold m_paramMatchMutex here, or leaving LASER_WELDING would block on
    // itself.
    if (leftWelding) {
        // A speed-matching tick that passed its step test before this finishes its writes
        // here: none lands after what the laser-off (or stop) writes next.
        std::lock_guard<std::mutex> barrier(m_paramMatchMutex);
    }
    // Unlocked: the monitor's first tick reads the step and may stop the weld.
    if (enteredWelding) {
        laserFlow_StartPhase2CheckSignal();
    }
    std::lock_guard<std::mutex> lock(m_stepMutex);
    if (next == LASER_OFF_RAMP_OK) {
        LW_LOG(INFO) << " Update = "
                     << "LASER_OFF_RAMP_OK";
    }
    // A laser-on starts a fresh trace at its argument parsing; other steps are appended with the
    // time since the step before.
    if (m_stepTrace.empty() || next == LASER_ON_PARSE_ARGS) {
        m_stepTrace = row->second;
    } else {
        // On the automatic advance the text names the ramp bit that completed the set, not
        // LASER_WELDING.
        m_stepTrace += "--" + step_ElapsedText() + "-->" + row->second;
    }
    if (next == LASER_OFF) {
        // Clears the entry just added as well, so the next step begins a new trace.
        m_stepTrace.clear();
    }
}

// Measures from the previous call and restarts the clock, so calling it for another purpose would
// shorten the next time in the trace. The clock is shared by all instances and has its own mutex.
std::string LaserWeldControl::step_ElapsedText() {
    static std::mutex clockMutex;
    static std::chrono::system_clock::time_point last = std::chrono::system_clock::now();
    int64_t ns = 0;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        const auto now = std::chrono::system_clock::now();
        ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
        last = now;
    }
    const int64_t us = ns / 1000;
    char text[32];
    // Below one millisecond the text is in microseconds, otherwise in whole milliseconds cut
    // toward zero: 999999 ns gives 999us and 1500000 ns gives 1ms. The system clock can be set
    // back, so negative spans are handled as well.
    if (us > -1000 && us < 1000) {
        std::snprintf(text, sizeof text, "%" PRId64 "us", us);
    } else {
        std::snprintf(text, sizeof text, "%" PRId64 "ms", ns / 1000000);
    }
    return text;
}

// ---- recipe id and run-state queries ----

void LaserWeldControl::setLaserDataID(const std::string& id) {
    // Replaces the whole string object instead of editing it, so a reader that loaded the old one
    // keeps it intact.
    std::atomic_store(&m_laserDataID, std::make_shared<const std::string>(id));
}

std::string LaserWeldControl::getLaserDataID() const {
    // The local share keeps the string alive while it is copied, even if setLaserDataID replaces
    // it meanwhile.
    std::shared_ptr<const std::string> id = std::atomic_load(&m_laserDataID);
    return *id;
}

namespace {

bool isRecipe(const std::string& id) {
    auto params = kemra::dataObject<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG);
    // False when the parameter object is missing. The lookup works on a reference, so the data
    // sets need not be copied for one test.
    return params && params->modify([&](const laserweld::LaserWeldParameters& value) {
        return value.ls_data.count(id) > 0;
    });
}

}  // namespace

bool LaserWeldControl::checkLaserDataID() {
    // One copy serves both tests and the log, so a change of the id in between cannot mix two ids.
    const std::string id = getLaserDataID();
    if (id.empty()) {
        LW_LOG(ERROR) << " laser_dataID is empty";
        return false;
    }
    return checkLaserDataID(id);
}

bool LaserWeldControl::checkLaserDataID(const std::string& id) {
    if (!isRecipe(id)) {
        LW_LOG(ERROR) << " laser_dataID " << id << " not exist";
        return false;
    }
    LW_LOG(INFO) << " laser_dataID " << id << " exist";
    return true;
}

// On false, id keeps its old value. True only means that a command was found, so id can still be
// empty and the caller has to test it.
bool LaserWeldControl::findPreviousLaserDataID(
    std::string& id, std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame) {
    LW_LOG(INFO) << " findPreviousLaserDataID Inter";
    if (!frame) {
        return false;
    }
    laserweld::LASER_CMD_DATA found;
    if (!FindPrevLaserDataCmd_Entry(frame->GetCmdFile(), frame->GetCmdLine(),
                                    {"LaserOn", "LsParaSet"}, found)) {
        return false;
    }
    if (found.args.empty()) {
        // The command stands there without arguments: found, but naming no data set.
        id.clear();
        return true;
    }
    std::string name = found.args.front();
    if (!name.empty() && name.front() == '"' && name.back() == '"') {
        name.pop_back();
        // A lone quote is both first and last character, so it is already gone after pop_back and
        // there is nothing left to erase. A normal "A1" in quotes becomes A1.
        if (!name.empty()) {
            name.erase(name.begin());
        }
    }
    id = name;
    return true;
}

bool LaserWeldControl::step_IsLaserOn() {
    // The answer comes from the task object, not from m_step: it tells whether the task runs,
    // whatever phase the weld is in.
    const bool running = taskApi().IsTaskRunning();
    LW_LOG(INFO) << " laserOn_Start hasbeen in " << (running ? 1 : 0);
    return running;
}

bool LaserWeldControl::program_IsActive() {
    // One of the two is enough. A paused program is not in RS_STOPPED and so counts as active, and
    // the task is asked only when the robot state says stopped.
    return tarnel_api::states::StatesAPI().GetRunningState() != tarnel_api::states::RS_STOPPED ||
           taskApi().IsTaskRunning();
}

bool LaserWeldControl::isWeldEnable() {
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    // Missing settings count as disabled, so no weld is enabled without a configuration.
    return settings && settings->get().laser_main_enable;
}

bool LaserWeldControl::isVirtualWelding() {
    auto status = kemra::dataObject<bool>(laserweld::VIRTUAL_WELDING_STATUS);
    // A missing status counts as real welding.
    return status && status->get();
}
