// The runtime's hooks: program-pointer moves reset the core, pause and stop bring the
// equipment to a safe state, and a restart resumes the interrupted weld before the program
// goes on.

#include <cstdint>
#include <cstdlib>
#include <ios>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/laser_weld_control.h"
#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "hardware/welding_machine_base.h"
#include "hardware/wire_machine_base.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace hooks = tarnel_api::hooks;
namespace motion = tarnel_api::plugin_motion;

namespace {

using HookArgs = std::shared_ptr<const hooks::HookArgsBaseAPI>;

// Registers one runtime hook and returns the id that the callers log. The hook's own arguments are
// dropped because the bodies work from the control object. The bodies capture a bare this pointer,
// so the control object must outlive its registrations.
int registerHook(hooks::HookEventAPI event, const std::function<void()>& body,
                 const std::function<void()>& pauseBody = {}) {
    hooks::HookDataAPI data;
    data.SetEvent(event);
    // The run type and the pause hook are set only when a pause body is given. With the default
    // empty function, both keep whatever HookDataAPI starts with.
    if (pauseBody) {
        data.SetRunType(hooks::RUN_TYPE_NORMAL);
    }
    data.SetHook([body](HookArgs) { body(); });
    if (pauseBody) {
        data.SetHookPause([pauseBody](HookArgs) { pauseBody(); });
    }
    return hooks::RegisterHooksAPI(data);
}

// Load with mass 2, zero inertia and a centre of gravity of 0, 0, 5 prints as load:{mass:2
// inertia:{0,0,0} cog:{0,0,5}}.
std::ostream& operator<<(std::ostream& out, const tarnel_api::const_data::pose::LoadAPI& load) {
    return out << "load:{mass:" << load.mass << " inertia:{" << load.inertia[0] << ","
               << load.inertia[1] << "," << load.inertia[2] << "} cog:{" << load.cog[0] << ","
               << load.cog[1] << "," << load.cog[2] << "}}";
}

// Writes the three position values, then the four orientation values in stored index order, for
// example {{1,2,3}, {1,0,0,0}}.
std::ostream& operator<<(std::ostream& out, const tarnel_api::const_data::pose::PoseAPI& pose) {
    return out << "{{" << pose.position[0] << "," << pose.position[1] << "," << pose.position[2]
               << "}, {" << pose.orientation[0] << "," << pose.orientation[1] << ","
               << pose.orientation[2] << "," << pose.orientation[3] << "}}";
}

// Builds the comma-separated list for the log: "a" and "b" give "a,b", and an empty vector gives
// an empty string. The comma depends on the text so far, so empty names at the front leave no
// comma behind.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ",") + name;
    }
    return text;
}

// Appends the ports of `machine` that fail their check, unless it is the empty machine.
template <typename Machine>
void checkPorts(const std::shared_ptr<Machine>& machine, const char* kind,
                std::vector<std::string>& missing) {
    if (machine->isEmpty()) {
        LW_LOG(INFO) << "ReStart " << kind << " is empty, skip port check";
        return;
    }
    std::vector<std::string> ports;
    // The boolean is only logged. What holds back a restart is the list of names filled in here.
    const bool ok = machine->checkPortExist(ports);
    LW_LOG(INFO) << "ReStart " << kind << " port check result = " << ok
                 << ", missing count = " << ports.size();
    // Appending keeps what an earlier call found, so the welder's and the wire machine's ports end
    // up in one list and are reported together.
    missing.insert(missing.end(), ports.begin(), ports.end());
}

}  // namespace

// ---- registration ----

void LaserWeldControl::regHooks_PP2Main() {
    const int id = registerHook(hooks::HOOK_PP_TO_MAIN, [this] { ppHook_Body(); });
    LW_LOG(INFO) << "pp2Mian hook id = " << id;
}

void LaserWeldControl::regHooks_PP2Line() {
    const int id = registerHook(hooks::HOOK_PP_TO_LINE, [this] { ppHook_Body(); });
    LW_LOG(INFO) << "pp2Line hook id = " << id;
}

void LaserWeldControl::regHooks_PP2Func() {
    const int id = registerHook(hooks::HOOK_PP_TO_FUNC, [this] { ppHook_Body(); });
    LW_LOG(INFO) << "pp2Func hook id = " << id;
}

void LaserWeldControl::regHooks_ReStart() {
    // The start hook is the only one here with a pause body. Its main body can block until the
    // laser chain is done, and the pause body is what releases that wait when the start itself is
    // paused.
    const int id = registerHook(
        hooks::HOOK_START_RUN, [this] { restartHook_Body(); }, [this] { restartHook_PauseFunc(); });
    LW_LOG(INFO) << "B_START_RUN hook id = " << id;
}

void LaserWeldControl::regHooks_Pause() {
    const int id = registerHook(hooks::HOOK_PAUSE_RUN, [this] { pauseHook_Body(); });
    LW_LOG(INFO) << "B_PAUSE_RUN hook id = " << id;
}

void LaserWeldControl::regHooks_StopRun() {
    const int id = registerHook(hooks::HOOK_STOP_RUN, [this] { stopHook_Body(); });
    LW_LOG(INFO) << "E_STOP_RUN hook id = " << id;
}

// ---- program pointer ----

void LaserWeldControl::ppHook_Body() {
    LW_LOG(INFO) << "callback Inter";
    Reset();
}

// ---- pause and stop ----

void LaserWeldControl::pauseHook_Body() {
    LW_LOG(INFO) << "B_PAUSE_RUN callback Inter";
    // The exchange sets the flag and tests it in one step, so of several pauses in a row only the
    // first does the stop work. The flag then stays set until a start clears it, which is also how
    // the start knows there is something to resume.
    if (m_welding_motion_pause.exchange(true)) {
        LW_LOG(INFO) << "B_PAUSE_RUN has been pause";
        return;
    }
    pauseHook_Stop();
}

void LaserWeldControl::pauseHook_Stop() {
    LW_LOG(INFO) << "B_PAUSE_RUN weldState_IsWelding=" << weldState_IsWelding()
                 << " step=" << std::hex << m_step.load() << std::dec
                 << " task=" << m_taskName.get();
    // Both states are read here, before anything is stopped, and the first is handed to the loop
    // by value. Read later on the loop, it could already reflect the stop below.
    const bool laserOffPending = pauseHook_IsLaserOffPending();
    const bool welding = weldState_IsWelding();
    if (laserOffPending || welding) {
        // Queued before the quick stop and before the repeated one, so on the loop the ramp is
        // zeroed first and the repeated stop comes after it.
        queueInLoop([this, laserOffPending] { pauseHook_RampZero(laserOffPending); });
    }
    inplaceLaser_NotifyPaused();
    forceLaserStopWaitIdle();
    hookStop_RepeatOnLoop(true);
    m_RestartData->modify([](laserweld::QuickMoveData& record) { record.motionFlag = false; });
    pauseHook_LogRestartData("B_PAUSE_RUN");
}

// Runs on the loop. It drops the pending timers, moves the ramp batches on, writes the outputs and
// then settles what happens to a laser off that the pause cut short.
void LaserWeldControl::pauseHook_RampZero(bool laserOffPending) {
    threadMgr_ClearTimer();
    // A restart waiting on a chain whose steps were just cancelled must not wait forever.
    restartHook_ReleaseWaits("pause");
    ++param_ramp_batch;
    ++m_wireRampBatch;
    m_unifiedWakeScheduled = false;
    // A refused zero is tried again: the laser close that waits for the robot may be skipped
    // for a weld that started meanwhile, and then these are the pause's only switch-offs.
    offOutput_Write(OffOutput::Power);
    offOutput_Write(OffOutput::DutyCycle);
    offOutput_Write(OffOutput::Frequency);
    offOutput_Write(OffOutput::WireSpeed);
    // The weld is still on and its wake is not ready, so nothing is released now. The mark set
    // here is picked up by restartHook_ResumeOutsideWeld, which raises AlarmTLTask for the task if
    // the weld is over by then. This case wins even when a laser off is pending.
    if (weldState_IsWelding() && !m_motionWakeReady) {
        laser_off_ignore_interrupted = true;
        LW_LOG(INFO) << "B_PAUSE_RUN ramp zero done (welding, rampdown pending)";
        return;
    }
    if (laserOffPending) {
        pauseHook_ReleaseLaserOffTlOnPause();
        return;
    }
    LW_LOG(INFO) << "B_PAUSE_RUN ramp zero on loop done";
}

void LaserWeldControl::stopHook_Body() {
    LW_LOG(INFO) << "E_STOP_RUN callback Inter ";
    // Unlike the pause hook, this does not leave early when the flag is already set: a stop after
    // a pause still has to drop the timers, give up the spot weld and release the waits.
    m_welding_motion_pause = true;
    m_RestartData->modify([](laserweld::QuickMoveData& record) { record.motionFlag = false; });
    threadMgr_ClearTimer();
    // A stopped program resumes no spot weld; the next one must not be refused.
    inplaceLaser_Abandon();
    restartHook_ReleaseWaits("stop");
    // A stop does not wait for the robot to stand still, whereas the pause uses the waiting
    // variant. The argument of the repeat on the loop follows the same split: false here, true
    // there.
    forceLaserStopNow();
    hookStop_RepeatOnLoop(false);
    pauseHook_LogRestartData("E_STOP_RUN");
}

// The hook's quick laser off ran beside the loop: a step already running there may write
// after it, or open the gas under a new output generation that the delayed close then leaves
// alone. Once that step is done the same stop runs again on the loop; the steps after it see
// the pause flag, and a later weld's steps are queued behind it.
void LaserWeldControl::hookStop_RepeatOnLoop(bool wait_robot_idle) {
    queueInLoop([this, wait_robot_idle] { forceLaserStopImpl(wait_robot_idle, true); });
}

void LaserWeldControl::pauseHook_LogRestartData(const char* hook) {
    // One copy is taken up front, so all the lines below describe the same record even if another
    // thread changes it meanwhile.
    const laserweld::QuickMoveData record = m_RestartData->get();
    LW_LOG(INFO) << hook << " StartPoint = " << record.startPoint;
    LW_LOG(INFO) << hook << " TarPoint = " << record.targetPoint;
    LW_LOG(INFO) << hook << " Tool = "
                 << "hold:" << record.tool.hold << " frame:" << record.tool.frame << " "
                 << record.tool.load;
    LW_LOG(INFO) << hook << " Wobj = "
                 << "hold:" << record.wobj.hold << " frame:" << record.wobj.frame << " "
                 << record.wobj.load << " uframe:" << record.wobj.uframe
                 << " program:" << record.wobj.program << " mech_unit:" << record.wobj.mech_unit
                 << " id:" << record.wobj.id;
}

// ---- restart ----

void LaserWeldControl::restartHook_PauseFunc() {
    LW_LOG(INFO) << "B_START_RUN SetHookPause pause_func";
    restartHook_ReleaseWaits("pause_func");
}

void LaserWeldControl::restartHook_WaitChainDone() {
    // Polls every 100 ms, so the end of the chain may be noticed that much late. The caller must
    // clear the flag before it starts the chain; a flag still set from an earlier run would end
    // the wait at once.
    while (!m_restartDone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void LaserWeldControl::waitRobotIdle() {
    // At most 3001 questions, 1 ms apart; then go on whether or not the robot stands still.
    for (int asked = 1; !motion::IsRobotIdle() && asked <= 3000; ++asked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LaserWeldControl::restartHook_QuickMoveDone(
    const std::shared_ptr<std::atomic<bool>>& motionReset) {
    // The trajectory and the pause point are updated only after the robot has had time to settle,
    // which adds up to about three seconds if it never reports idle.
    waitRobotIdle();
    // After a MotionReset the first trajectory is left alone. In the other cases, including an
    // empty command hash or a quick move that was refused, it is updated before the pause point.
    if (!*motionReset) {
        const int ret = motion::UpdateFirstTrajectory();
        LW_LOG(INFO) << " UpdateFirstTrajectory ret =" << ret;
    }
    if (motion::UpdateJntPausePoint() != 0) {
        const std::string arg = "Phase:" + step_Name();
        LW_LOG(ERROR) << " Report user log :1001101.UpdateJntPausePoint " << arg;
        tarnel_api::user_log::ReportUserLogAPI(1001101, "1001101.UpdateJntPausePoint", arg);
        StopWithError();
        // No laser chain is started on this path, so nothing else would report its end. Without
        // this call the start hook would stay in its wait.
        restartHook_NotifyDone();
        return;
    }
    // This only queues the chain. The start hook keeps waiting in restartHook_FinishRetractWait
    // until the chain reports its end or the wait is released.
    laserOn_ReStart();
    LW_LOG(INFO) << " quickMove retract done, laser restart chain queued";
}

void LaserWeldControl::restartHook_Body() {
    LW_LOG(INFO) << "B_START_RUN inter";
    // Taken before any check, so that an error stop arriving at any point of the start shows up as
    // a changed count in restartHook_ClearPause.
    const uint32_t errorStops = m_errorStops.load();
    LW_LOG(INFO) << "ReStart start check machine ports";
    std::vector<std::string> missing;
    checkPorts(welder(), "welder", missing);
    checkPorts(wirer(), "wirer", missing);
    if (!missing.empty()) {
        LW_LOG(WARN) << "ReStart missing ports = " << joined(missing);
        // The flag is set before the run is paused again, so a later start, once the ports are
        // there, still finds a weld to resume.
        m_welding_motion_pause = true;
        taskApi().PauseRun();
        return;
    }
    LW_LOG(INFO) << "ReStart machine ports check pass";

    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "Restart CheckLaserID error";
        // Without valid laser data nothing can be relit. Clearing the flag lets the program go on
        // without a resume; the virtual welding and laser tracking cases below do the same.
        m_welding_motion_pause = false;
        return;
    }
    if (isVirtualWelding()) {
        LW_LOG(WARN) << "Restart virtual welding, no resume";
        m_welding_motion_pause = false;
        return;
    }
    if (Iface_IsLaserTracking()) {
        LW_LOG(WARN) << "Restart laser tracking active, no retract and no laser restart";
        m_welding_motion_pause = false;
        return;
    }
    // The seam callback is optional and runs before the pause flag is tested, so a start that has
    // nothing to resume calls it too.
    if (m_restartSeam) {
        m_restartSeam();
    }
    LW_LOG(INFO) << "ReStart m_welding_motion_pause =" << m_welding_motion_pause.load();
    m_restartDone = false;
    // No pause, stop or error stop left the flag set, so this is a plain start and the program may
    // go on at once.
    if (!m_welding_motion_pause) {
        LW_LOG(INFO) << "B_START_RUN exit";
        return;
    }
    if (m_inPlaceResumePending) {
        restartHook_ResumeInPlace(errorStops);
        return;
    }
    // A path weld or nothing resumes: no spot weld owns the process any more.
    m_inPlaceActive = false;
    // The pause flag was cleared before the wait; set again now, it is a stop, pause or error
    // stop that came meanwhile, and the relit chain must still see it.
    if (restartHook_ResumePathWeld(errorStops)) {
        LW_LOG(INFO) << "B_START_RUN exit";
    }
}

bool LaserWeldControl::restartHook_ClearPause(uint32_t error_stops) {
    // Clear first, compare second. An error stop whose flag was wiped by this line has already
    // raised the count, so the comparison catches it and the flag is put back. With the order
    // reversed, a stop between the two steps would be lost.
    m_welding_motion_pause = false;
    if (m_errorStops.load() == error_stops) {
        return true;
    }
    m_welding_motion_pause = true;
    LW_LOG(WARN) << "ReStart resumes nothing, an error stop came during the start";
    return false;
}

void LaserWeldControl::restartHook_ResumeInPlace(uint32_t error_stops) {
    LW_LOG(INFO) << "ReStart resume inplace laser, wait_ms=" << m_inPlaceWaitMs.load();
    if (!restartHook_ClearPause(error_stops)) {
        return;
    }
    if (checkLaserDataID()) {
        m_restartChainMode = 2;
        // Cleared before the sequence is started, because the chain may finish before the wait
        // below begins and its result must not be overwritten.
        m_restartDone = false;
        laserOn_ExecuteInPlaceRestartSequence(getLaserDataID(), m_inPlaceWaitMs.load());
        restartHook_WaitChainDone();
        m_restartChainMode = 0;
        LW_LOG(INFO) << " Restart inplace laser chain done, unblock B_START_RUN";
    } else {
        LW_LOG(WARN) << "Restart inplace resume dropped, laser_dataID invalid";
        // Both marks are dropped together, so the next start does not try to resume this spot weld
        // again.
        m_inPlaceResumePending = false;
        m_inPlaceActive = false;
    }
    LW_LOG(INFO) << "B_START_RUN exit (inplace resume)";
}

bool LaserWeldControl::restartHook_ResumePathWeld(uint32_t error_stops) {
    // Must be read before the step is moved to LASER_OVER below, since it tells which phase the
    // pause interrupted.
    const bool offPhase = step_IsLaserOffPhase();
    LW_LOG(INFO) << "ReStart before LASER_OVER step=" << std::hex << m_step.load() << std::dec
                 << " skip_quickmove_for_ramp=" << offPhase
                 << " rampdown_finish=" << m_motionWakeReady.load();
    if (!restartHook_ClearPause(error_stops)) {
        return true;
    }
    step_Update(LASER_OVER);
    LW_LOG(INFO) << "ReStart after pause clear, weldState_IsWelding=" << weldState_IsWelding()
                 << " step=" << std::hex << m_step.load() << std::dec;
    if (!weldState_IsWelding()) {
        restartHook_ResumeOutsideWeld();
        return false;
    }
    // With no motion left to run there is no path to retract along, so the laser is relit where
    // the robot stands and the hook blocks until that chain ends.
    if (motion::GetToBeRunNum() == 0) {
        LW_LOG(WARN) << "Restart::GetToBeRunNum ==0 ,SKIP quickmove";
        restartHook_BlockUntilSingleParamChain([this] { laserOn_ReStart(); });
        return true;
    }
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    // If the settings object is not found, a default-constructed configuration decides whether and
    // how far to retract.
    const laserweld::LaserWeldSettingConfig setting =
        settings ? settings->get() : laserweld::LaserWeldSettingConfig();
    LW_LOG(INFO) << "ReStart is_gasing=" << m_is_gasing.load();
    LW_LOG(INFO) << " i_retract_speed =" << setting.retraction_speed;
    if (offPhase) {
        LW_LOG(WARN) << "Restart skip quickMove: in laser-off ramp-down";
    }
    // The retract needs both a positive speed and a positive distance: speed 50 with distance 0
    // relights in place. An interrupted ramp-down also skips it, whatever the settings say.
    if (offPhase || setting.retraction_speed <= 0 || setting.retraction_distance <= 0) {
        restartHook_BlockUntilSingleParamChain([this] { laserOn_ReStart(); });
        return true;
    }
    return restartHook_Retract(setting);
}

void LaserWeldControl::restartHook_ResumeOutsideWeld() {
    LW_LOG(INFO) << "ReStart outside weld, laser_off_ignore_interrupted="
                 << laser_off_ignore_interrupted.load() << " task=" << m_taskName.get()
                 << " in_off_delay=" << m_inOffDelay.load() << " is_gasing=" << m_is_gasing.load();
    // Pre gas is run again only if gas was on, no spot weld is waiting to resume, the pause did
    // not fall in the laser-off delay and the laser data is valid.
    if (m_is_gasing && !m_inPlaceResumePending) {
        if (m_inOffDelay) {
            LW_LOG(INFO) << "Restart skip pre gas, pause came in the laser-off delay";
        } else if (!checkLaserDataID()) {
            LW_LOG(WARN) << "Restart skip pre gas, laser_dataID invalid";
        } else {
            laserOn_ExecutePreSequence(getLaserDataID());
        }
    }
    if (m_laserOffReleasedOnPause.exchange(false)) {
        // A step that stood down after the release marked the same LaserOff once more.
        laser_off_ignore_interrupted = false;
        LW_LOG(INFO) << "Restart skip AlarmTLTask, LaserOff IGNORE already released on pause";
        return;
    }
    // The exchange uses the mark up, so one interrupted laser off is recovered at most once, even
    // if the task name turns out to be empty below.
    if (!laser_off_ignore_interrupted.exchange(false)) {
        return;
    }
    const std::string task = m_taskName.get();
    if (task.empty()) {
        LW_LOG(WARN) << " Restart recover interrupted laserOff_Start IGNORE failed, task name is "
                        "empty";
        return;
    }
    LW_LOG(WARN) << "Restart recover interrupted laserOff_Start IGNORE, AlarmTLTask task=" << task;
    taskApi().AlarmTLTask(task);
}

bool LaserWeldControl::restartHook_Retract(const laserweld::LaserWeldSettingConfig& setting) {
    laserweld::QuickMoveData record = m_RestartData->get();
    LW_LOG(INFO) << " m_RestartData cmdHash =" << record.CmdInfo.cmdHash;
    m_restartChainMode = 1;
    m_restartDone = false;
    // Shared ownership, because the callback may run after this function has returned and has to
    // see the value set further down.
    auto motionReset = std::make_shared<std::atomic<bool>>(false);
    if (record.CmdInfo.cmdHash.empty()) {
        LW_LOG(INFO) << " m_RestartData.cmdHash is empty, skip quickMove";
        // With no recorded command there is nothing to move back along. The finishing step is
        // called directly, so the laser is still relit.
        restartHook_QuickMoveDone(motionReset);
        restartHook_FinishRetractWait();
        return true;
    }
    restartHook_PrepareQuickMovePoints(record);
    if (record.moveType == tarnel_api::motion_cmd::MOVE_TYPE_LINEAR &&
        motion::GetRobotExternalJointNum() == 0) {
        LW_LOG(WARN) << "ReStart linear move without external axes, MotionReset";
        motion::MotionReset();
        *motionReset = true;
    } else {
        LW_LOG(WARN) << "ReStart quickMove with motionFlag";
        record.motionFlag = true;
    }
    // The changed record is stored before the move starts, so code that reads it during the move
    // sees the new points and motion flag.
    m_RestartData->set(record);
    LW_LOG(INFO) << " m_RestartData.cmdHash is not empty , call quickMove"
                 << record.CmdInfo.cmdHash;
    const int ret = motion::quickMove(
        record, static_cast<double>(setting.retraction_distance), setting.retraction_speed,
        [this, motionReset] { restartHook_QuickMoveDone(motionReset); });
    if (ret == 0) {
        restartHook_FinishRetractWait();
        return true;
    }
    return restartHook_QuickMoveFailed(ret, motionReset);
}

bool LaserWeldControl::restartHook_QuickMoveFailed(
    int ret, const std::shared_ptr<std::atomic<bool>>& motionReset) {
    LW_LOG(INFO) << " quickMove failed! iRet =" << ret;
    // Widened first: the magnitude of the most negative code does not fit an int.
    const long long magnitude = std::llabs(static_cast<long long>(ret));
    if (magnitude > 10000) {
        tarnel_api::user_log::ReportUserLogAPI(ret, "", "");
    }
    // These two codes do not end the weld: it is relit without a retract, as if the move had
    // finished. For 50518 the code itself has been reported above, since 50518 is more than 10000;
    // 55001 gets a second entry.
    if (ret == 50518 || ret == 55001) {
        LW_LOG(INFO) << "B_START_RUN exit error code " << ret;
        if (ret == 55001) {
            tarnel_api::user_log::ReportUserLogAPI(1001102, "1001102.QuickMove.55001", "");
        }
        restartHook_QuickMoveDone(motionReset);
        restartHook_FinishRetractWait();
        return true;
    }
    LW_LOG(ERROR) << " Report user log :"
                  << "1001102.QuickMove,iRet:" << ret;
    // Other codes stop with an error. For example, -1 gives one entry, while -20000 is first
    // reported under its own code and then under 1001102 with the text 20000.
    if (ret == -1) {
        tarnel_api::user_log::ReportUserLogAPI(1001102, "1001102.QuickMove.-1", "");
    } else {
        tarnel_api::user_log::ReportUserLogAPI(1001102, "1001102.QuickMove",
                                               std::to_string(magnitude));
    }
    StopWithError();
    m_restartChainMode = 0;
    // The callers skip the wait after a failure, so the chain mode and the done flag are put back
    // here instead of in restartHook_FinishRetractWait.
    m_restartDone = true;
    return false;
}

void LaserWeldControl::restartHook_FinishRetractWait() {
    restartHook_WaitChainDone();
    // The mode is reset only after the wait, so it holds for as long as the chain is running.
    m_restartChainMode = 0;
    LW_LOG(INFO) << "ReStart retract+laser chain finish, unblock B_START_RUN";
}
