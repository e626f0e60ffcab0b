// Start-up checks of the gas, wire and light feedback, the wire-stick check, the timed wire
// commands, the end-of-weld wire sequence (close, retract, fill feed) and the wake of the
// robot task after a laser off.

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "control/laser_weld_control.h"
#include "control/laser_weld_current_config.h"
#include "control/laser_weld_log.h"
#include "hardware/machine_defs.h"
#include "hardware/welding_machine_base.h"
#include "hardware/wire_machine_base.h"
#include "kemra/data_object.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

// The trace lines of the checks carry their own prefix in place of the function's.
#define CHECK_LOG(level) LOG(level) << "LASERCHECK::"
// Shared code logs under the name of the operation it runs for; timer steps as "operator()".
#define LW_LOG_AS(level, func) LOG(level) << "[LASERWELD::" << (func) << ":" << __LINE__ << "]:"
#define STEP_LOG(level) LW_LOG_AS(level, "operator()")

namespace {

using Clock = std::chrono::steady_clock;

// Serves both as the delay between two reads and as the amount each read takes from the gas and
// wire budgets, so those budgets count steps, not elapsed time.
constexpr int kSigCheckStepMs = 5;
constexpr int kStickStepMs = 10;
// A double because RunAfter is given its delays as double; the other step constants are int and
// are cast at the call.
constexpr double kStickAfterCloseMs = 100.0;
constexpr int kWakeStepMs = 20;
// Compared with the sum of 20 ms steps. The sum is raised before the test, so it reaches 2000 on
// the 100th test, which still reschedules, and 2020 on the 101st, which takes the timeout branch
// after about 2000 ms.
constexpr int kWakeLimitMs = 2000;
constexpr int kPauseIdleWaitMs = 2000;
// Longer than any end-wire sequence the recipe limits allow.
constexpr long long kWireEndRestLimitMs = 600000;

using laserweld::current::recipeOf;
using laserweld::current::settingsNow;

// Whole milliseconds since `since`, truncated.
int wholeMsSince(Clock::time_point since) {
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    // Saturates instead of wrapping: an interval beyond the int range, about 24.8 days, stays at
    // the maximum rather than turning negative and looking like a fresh start.
    return static_cast<int>(std::clamp<long long>(ms, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

void report(int id, const std::string& key, const std::string& arg) {
    tarnel_api::user_log::ReportUserLogAPI(id, key, arg);
}

// How long the fill feed of the end-wire sequence takes from its delay on.
long long fillRestMs(const laserweld::LsParam& recipe, int detection_ms) {
    // Widened to long long before adding, so two large recipe times cannot overflow int. Negative
    // times count as zero here.
    long long rest = static_cast<long long>(std::max(recipe.fill_delay_time_end, 0)) +
                     std::max(recipe.fill_wire_time_end, 0);
    // With the stick check enabled, the fill waits for the whole detection window first. A delay
    // of 100, a fill of 300 and a detection of 200 give 600 ms; without the stick check they give
    // 400.
    if (recipe.wire_stick_enable_end) {
        rest += std::max(detection_ms, 0);
    }
    return rest;
}

}  // namespace

// ---- start-up checks ----

struct LaserWeldControl::SigCheckDef {
    const char* kind;          // "Gas" or "Wire"
    const char* setting_name;  // the setting as the trace lines name it
    // A member pointer, so the value is taken from the settings at each start and a changed
    // setting applies from the next check on.
    int laserweld::LaserWeldSettingConfig::*setting;
    // Each check counts down in its own member, so gas and wire can be polled in the same period
    // without using up each other's budget.
    int LaserWeldControl::*left;
    int (*read)(LaserWeldControl&, bool*);
    // The named wrapper that the timer calls; it supplies the definition again, so the timer only
    // has to carry the step time and the token.
    void (LaserWeldControl::*step)(const int&, unsigned);
    int id;
    const char* read_error_key;
    const char* timeout_key;
    // Set for the input whose success must also report the gas time to the weld flow.
    bool marks_gas_time;

    static const SigCheckDef kGas;
    static const SigCheckDef kWire;
};

const LaserWeldControl::SigCheckDef LaserWeldControl::SigCheckDef::kGas{
    "Gas",
    "detection_delay_ms",
    &laserweld::LaserWeldSettingConfig::detection_delay,
    &LaserWeldControl::m_gasCheckLeftMs,
    [](LaserWeldControl& control, bool* on) { return control.welder()->GetGasFeedBack(on); },
    &LaserWeldControl::sigCheck_GasStep,
    1002202,
    "1002202.GetFeedback",
    "1002202.FeedbackFailed",
    true,
};

// A read error and a timeout share one user log key here, unlike gas. Only the trace reason,
// error_getfeedback or timeout, tells the two apart.
const LaserWeldControl::SigCheckDef LaserWeldControl::SigCheckDef::kWire{
    "Wire",
    "wire_feedback_detection_ms",
    &laserweld::LaserWeldSettingConfig::wire_feedback_detection,
    &LaserWeldControl::m_wireCheckLeftMs,
    [](LaserWeldControl& control, bool* on) { return control.wirer()->GetWireFeedBack(on); },
    &LaserWeldControl::sigCheck_WireStep,
    1002304,
    "1002304.CheckFailed",
    "1002304.CheckFailed",
    false,
};

void LaserWeldControl::sigCheck_StartGas() {
    sigCheck_StartInput(SigCheckDef::kGas);
}

void LaserWeldControl::sigCheck_StartWire() {
    sigCheck_StartInput(SigCheckDef::kWire);
}

void LaserWeldControl::sigCheck_GasStep(const int& step_ms, unsigned token) {
    sigCheck_InputStep(SigCheckDef::kGas, step_ms, token);
}

void LaserWeldControl::sigCheck_WireStep(const int& step_ms, unsigned token) {
    sigCheck_InputStep(SigCheckDef::kWire, step_ms, token);
}

// Loads the budget, then runs the first read within this call, so a feedback that is already on,
// disabled or faulty ends the check before the caller continues. Later reads come from timers.
void LaserWeldControl::sigCheck_StartInput(const SigCheckDef& def) {
    const int setting = settingsNow().*def.setting;
    this->*def.left = setting;
    // Zero or a negative setting turns the check off: no read is made and no error can follow from
    // it.
    if (setting < 1) {
        CHECK_LOG(WARN) << "Phase1/" << def.kind << "/END reason=skip_disabled " << def.setting_name
                        << "=" << setting;
        return;
    }
    // The token is taken once and handed from step to step. When m_phase1Token changes, the next
    // step of this check sees the mismatch and ends, so an old timer chain cannot act on a newer
    // start.
    const unsigned token = m_phase1Token.load();
    CHECK_LOG(INFO) << "Phase1/" << def.kind << "/START " << def.setting_name << "=" << setting
                    << " phase1_token=" << token;
    (this->*def.step)(kSigCheckStepMs, token);
}

// Called first in each gas, wire and laser step, before the input is read. True means the caller
// must return without rescheduling; neither reason is reported to the user log.
bool LaserWeldControl::sigCheck_Ended(const char* kind, unsigned token) {
    if (token != m_phase1Token.load()) {
        CHECK_LOG(INFO) << "Phase1/" << kind << "/END reason=abandoned phase1_token=" << token;
        return true;
    }
    // After an error stop or a pause the outputs are off: a check left running would only
    // report the missing feedback again, and a late gas success would rewrite the step.
    if (m_welding_motion_pause) {
        CHECK_LOG(INFO) << "Phase1/" << kind << "/END reason=motion_paused skip, motion paused";
        return true;
    }
    return false;
}

// One poll: disabled feedback ends quietly, a read error fails at once without a retry, a signal
// that is on ends with success, and only a signal that is off uses up budget.
void LaserWeldControl::sigCheck_InputStep(const SigCheckDef& def, int step_ms, unsigned token) {
    if (sigCheck_Ended(def.kind, token)) {
        return;
    }
    bool on = false;
    const int ret = def.read(*this, &on);
    // Tested before the general error test, because disabled is also different from MACHINE_RET_OK
    // and would otherwise stop the weld on a machine without this feedback.
    if (ret == MACHINE_RET_DISABLED) {
        CHECK_LOG(INFO) << "Phase1/" << def.kind << "/END reason=feedback_disabled";
        return;
    }
    if (ret != MACHINE_RET_OK) {
        CHECK_LOG(WARN) << "Phase1/" << def.kind << "/END reason=error_getfeedback iRet=" << ret;
        sigCheck_Fail(def.id, def.read_error_key);
        return;
    }
    if (on) {
        CHECK_LOG(INFO) << "Phase1/" << def.kind << "/END reason=success";
        if (def.marks_gas_time) {
            // Kept out when the weld has already moved on to a later phase.
            laserFlow_StepGasTimeOk();
        }
        return;
    }
    // A reference to the member, so the reduced budget is still there for the next timer step.
    // With a setting of 10 the value goes 10, 5, 0, -5: three reads, at about 0, 5 and 10 ms, and
    // the third one times out.
    int& left = this->*def.left;
    left -= step_ms;
    if (left >= 0) {
        // The step pointer, step time and token are copied into the timer, so nothing in it refers
        // to this call's locals.
        RunAfter([this, step = def.step, step_ms, token] { (this->*step)(step_ms, token); },
                 static_cast<double>(step_ms));
        return;
    }
    CHECK_LOG(WARN) << "Phase1/" << def.kind << "/END reason=timeout";
    sigCheck_Fail(def.id, def.timeout_key);
}

void LaserWeldControl::sigCheck_Fail(int id, const char* key) {
    // Built before StopWithError, so the text names the step in which the check failed whatever
    // the stop does to the step.
    const std::string arg = "Phase:" + step_Name();
    LW_LOG(WARN) << "Report user log :" << key << arg;
    report(id, key, arg);
    StopWithError();
}

// Unlike gas and wire, the light must stay on without a break for longer than the check-out time,
// and that run must be complete before the feedback window ends. Both times are measured on the
// steady clock, so late timers do not stretch the window.
void LaserWeldControl::sigCheck_StartLaser() {
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    m_laserWindowMs = setting.feedback_delay;
    m_laserCheckOutMs = setting.laser_check_out_time;
    // The run state of an earlier check is cleared here; a leftover active flag would count the
    // time since the old start as light-on time.
    m_laserTrueStreakMs = 0;
    m_laserTrueActive = false;
    if (setting.laser_check_out_time < 1 || setting.feedback_delay < 1) {
        CHECK_LOG(WARN) << "Phase1/Laser/END reason=skip_disabled feedback_delay_ms="
                        << setting.feedback_delay << " check_out_ms=" << m_laserCheckOutMs;
        return;
    }
    // A window shorter than the required run could never succeed, so it is raised to the check-out
    // time: a feedback delay of 50 with a check-out of 100 gives a window of 100.
    if (setting.feedback_delay < setting.laser_check_out_time) {
        m_laserWindowMs = setting.laser_check_out_time;
    }
    m_laserCheckStart = Clock::now();
    const unsigned token = m_phase1Token.load();
    CHECK_LOG(INFO) << "Phase1/Laser/START feedback_delay_ms=" << m_laserWindowMs
                    << " check_out_ms=" << m_laserCheckOutMs << " phase1_token=" << token;
    sigCheck_LaserStep(kSigCheckStepMs, token);
}

void LaserWeldControl::sigCheck_LaserStep(const int& step_ms, unsigned token) {
    if (sigCheck_Ended("Laser", token)) {
        return;
    }
    // Taken before the read, so the window test below uses the age of the check at the start of
    // this step, without the time the read itself takes.
    const int elapsed = wholeMsSince(m_laserCheckStart);
    bool on = false;
    const int ret = welder()->GetLightFeedBack(&on);
    if (ret == MACHINE_RET_DISABLED) {
        CHECK_LOG(INFO) << "Phase1/Laser/END reason=feedback_disabled elapsed_ms=" << elapsed;
        return;
    }
    if (ret != MACHINE_RET_OK) {
        sigCheck_LaserFailed(elapsed, ret);
        return;
    }
    if (on) {
        // Only the change from off to on starts the run; later on reads must leave the start time
        // alone or the run would never grow.
        if (!m_laserTrueActive) {
            m_laserTrueActive = true;
            m_laserTrueSince = Clock::now();
        }
        // Kept in a member for the timeout trace. It is 0 there when the last read found the light
        // off.
        m_laserTrueStreakMs = wholeMsSince(m_laserTrueSince);
        const int run = wholeMsSince(m_laserTrueSince);
        // Strictly greater: with a check-out of 20 and reads exactly 5 ms apart, a run of 20 is
        // not enough and the sixth on read, at 25, succeeds. This comes before the window test, so
        // a run completed in the last step still counts.
        if (run > m_laserCheckOutMs) {
            CHECK_LOG(INFO) << "Phase1/Laser/END reason=success elapsed_ms=" << elapsed
                            << " true_streak_ms=" << run << " check_out_ms=" << m_laserCheckOutMs
                            << " feedback_delay_ms=" << m_laserWindowMs;
            return;
        }
    } else {
        // A single off read discards the whole run; short on periods are not added together.
        m_laserTrueActive = false;
        m_laserTrueStreakMs = 0;
    }
    if (elapsed >= m_laserWindowMs) {
        sigCheck_LaserFailed(elapsed, MACHINE_RET_OK);
        return;
    }
    RunAfter([this, step_ms, token] { sigCheck_LaserStep(step_ms, token); },
             static_cast<double>(step_ms));
}

// A read error (`ret` not 0) or, with `ret` 0, the end of the window without a long enough run.
void LaserWeldControl::sigCheck_LaserFailed(int elapsed_ms, int ret) {
    // Set before the phase text is built, so the report is made after the step has been moved to
    // the laser error, unlike the gas and wire failures, which keep the current step.
    step_Update(LASER_ON_CHECK_LASER_ERROR);
    const std::string arg = "Phase:" + step_Name();
    if (ret != MACHINE_RET_OK) {
        CHECK_LOG(WARN) << "Phase1/Laser/END reason=error_getfeedback elapsed_ms=" << elapsed_ms
                        << " iRet=" << ret;
        LW_LOG_AS(WARN, "sigCheck_LaserStep")
            << "sigCheck_LaserStep GetFeedback failed elapsed_ms=" << elapsed_ms << " iRet=" << ret
            << arg;
        report(1002102, "1002102.GetFeedback", arg);
        StopWithError();
        return;
    }
    CHECK_LOG(WARN) << "Phase1/Laser/END reason=timeout elapsed_ms=" << elapsed_ms
                    << " feedback_delay_ms=" << m_laserWindowMs
                    << " true_streak_ms=" << m_laserTrueStreakMs
                    << " check_out_ms=" << m_laserCheckOutMs;
    LW_LOG_AS(WARN, "sigCheck_LaserStep")
        << "sigCheck_LaserStep timeout elapsed_ms=" << elapsed_ms
        << " feedback_delay_ms=" << m_laserWindowMs << " true_streak_ms=" << m_laserTrueStreakMs
        << " check_out_ms=" << m_laserCheckOutMs;
    LW_LOG_AS(WARN, "sigCheck_LaserStep") << "Report user log :1002102.FeedbackFailed" << arg;
    report(1002102, "1002102.FeedbackFailed", arg);
    StopWithError();
}

// ---- wire-stick check ----

void LaserWeldControl::sigCheck_StartStick() {
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "sigCheck_StartStick skip, motion paused";
        return;
    }
    if (!recipeOf(getLaserDataID()).wire_stick_enable_end) {
        CHECK_LOG(INFO) << "Phase1/Stick/END reason=skip_disabled";
        return;
    }
    // Budget counted in 10 ms steps: 30 goes 30, 20, 10, 0, -10, so the stick input is read four
    // times before the check ends without a finding.
    m_stickCheckLeftMs = settingsNow().detection_time;
    if (m_stickCheckLeftMs < 1) {
        CHECK_LOG(WARN) << "Phase1/Stick/END reason=skip_delay_zero detection_time_ms="
                        << m_stickCheckLeftMs;
        return;
    }
    CHECK_LOG(INFO) << "Phase1/Stick/START detection_time_ms=" << m_stickCheckLeftMs;
    // Raised before the first read and held until the check ends; the motion wake does not release
    // the robot task as finished while it is set.
    m_wireStickChecking.store(true);
    wirer()->SetWireCheckEnable(true);
    // Runs the first read within this call, so the check may already be over, and its flag
    // cleared, on return. These steps carry no phase-1 token; besides a result, only a pause ends
    // them.
    sigCheck_StickStep(kStickStepMs);
}

void LaserWeldControl::sigCheck_StickStep(const int& step_ms) {
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "sigCheck_StickStep skip, motion paused";
        // Simply returning would leave the wire check switched on and the running flag set, and
        // the flag would hold back the motion wake.
        sigCheck_StickEndQuietly();
        return;
    }
    bool stuck = false;
    const int ret = wirer()->GetWireStickFeedBack(&stuck);
    if (ret == MACHINE_RET_DISABLED) {
        CHECK_LOG(INFO) << "Phase1/Stick/END reason=feedback_disabled";
        sigCheck_StickEndQuietly();
        return;
    }
    if (ret != MACHINE_RET_OK) {
        CHECK_LOG(WARN) << "Phase1/Stick/END reason=error_getfeedback iRet=" << ret;
        sigCheck_StickFailed();
        return;
    }
    // Here the signal being on is the failure and a full countdown is the good result, the reverse
    // of the gas and wire checks.
    if (stuck) {
        CHECK_LOG(WARN) << "Phase1/Stick/END reason=alarm_wire_stick";
        sigCheck_StickFailed();
        return;
    }
    m_stickCheckLeftMs -= step_ms;
    if (m_stickCheckLeftMs >= 0) {
        RunAfter([this, step_ms] { sigCheck_StickStep(step_ms); }, static_cast<double>(step_ms));
        return;
    }
    CHECK_LOG(INFO) << "Phase1/Stick/END reason=timeout_no_stick";
    sigCheck_StickEndQuietly();
}

void LaserWeldControl::sigCheck_StickEndQuietly() {
    // Switched off before the flag is cleared, so a motion wake that sees the flag down comes
    // after this command.
    wirer()->SetWireCheckEnable(false);
    m_wireStickChecking.store(false);
}

// The forced stop of the error stop clears the running flag.
void LaserWeldControl::sigCheck_StickFailed() {
    // Serves both a stuck wire and a failed read; the two share one user log key and differ only
    // in the trace reason.
    const std::string arg = "Phase:" + step_Name();
    LW_LOG_AS(WARN, "sigCheck_StickStep") << "Report user log :1002305.WireStick" << arg;
    report(1002305, "1002305.WireStick", arg);
    StopWithError();
    wirer()->SetWireCheckEnable(false);
}

// ---- timed wire commands ----

struct LaserWeldControl::TimedWireDef {
    const char* command;
    const char* output_name;
    // The output the command switches on at the start and off again in the stop step; keeping it
    // in the definition makes sure both act on the same one.
    int (WireMachineBase::*output)(const bool&);
    int id;
    const char* key;

    static const TimedWireDef kForward;
    static const TimedWireDef kBackward;
};

const LaserWeldControl::TimedWireDef LaserWeldControl::TimedWireDef::kForward{
    "wireFeed_Forward", "SetWireFeedEnable", &WireMachineBase::SetWireFeedEnable, 1002301,
    "1002301.Enable",
};

const LaserWeldControl::TimedWireDef LaserWeldControl::TimedWireDef::kBackward{
    "wireFeed_Backward",
    "SetWireRetractDirectionEnable",
    &WireMachineBase::SetWireRetractDirectionEnable,
    1002304,
    "1002304.Enable",
};

int LaserWeldControl::wireFeed_Forward(const int& speed, const int& time_ms) {
    LW_LOG(INFO) << "Inter";
    return wireTimed_Start(TimedWireDef::kForward, speed, time_ms);
}

int LaserWeldControl::wireFeed_Backward(const int& speed, const int& time_ms) {
    LW_LOG(INFO) << "Inter";
    return wireTimed_Start(TimedWireDef::kBackward, speed, time_ms);
}

// Returns 1 once the output is on and the stop step is scheduled, without waiting for the feed to
// end; the stop step wakes the robot task. On 0 no timer was set, an error was reported and the
// robot program was told to pause.
int LaserWeldControl::wireTimed_Start(const TimedWireDef& def, int speed, int time_ms) {
    const laserweld::LaserWeldSettingConfig setting = settingsNow();
    if (!setting.feeder_enable) {
        LW_LOG_AS(ERROR, def.command) << "wire feeder unable!";
        report(1002301, "1002301.Enable", "IO");
        taskApi().PauseRunAndWaitIdle(kPauseIdleWaitMs);
        return 0;
    }
    // The recipe or program may ask for more than the feeder setting allows: a speed of 120 with a
    // maximum of 80 runs at 80. The trace line further down shows the requested value.
    const int limited = std::min(setting.max_feed_speed, speed);
    const int speedRet = wireFeed_SetSpeed(limited);
    // A disabled speed channel is accepted, but the output below must answer OK, since without it
    // no wire would move.
    if (speedRet != MACHINE_RET_OK && speedRet != MACHINE_RET_DISABLED) {
        LW_LOG_AS(ERROR, def.command) << "wireFeed_SetSpeed iRet = " << speedRet;
        LW_LOG_AS(WARN, def.command) << "End";
        wireTimed_Fail(1002303, "1002303.Enable");
        return 0;
    }
    const int outRet = (wirer().get()->*def.output)(true);
    if (outRet != MACHINE_RET_OK) {
        LW_LOG_AS(ERROR, def.command) << def.output_name << " iRet = " << outRet;
        report(def.id, def.key, "IO");
        LW_LOG_AS(WARN, def.command) << "End";
        taskApi().PauseRunAndWaitIdle(kPauseIdleWaitMs);
        return 0;
    }
    LW_LOG_AS(INFO, def.command) << "iTime = " << time_ms << ", Speed= " << speed;
    // The definition may be captured by reference because both definitions are static objects that
    // outlive the timer; a local one would dangle.
    RunAfter([this, &def] { wireTimed_StopStep(def); }, static_cast<double>(time_ms));
    return 1;
}

void LaserWeldControl::wireTimed_StopStep(const TimedWireDef& def) {
    STEP_LOG(WARN) << "func inter";
    // The output goes off before the speed is set to zero, so the wire is told to stop even if the
    // speed command then fails.
    const int outRet = (wirer().get()->*def.output)(false);
    if (outRet != MACHINE_RET_OK) {
        STEP_LOG(ERROR) << "func " << def.output_name << " iRet = " << outRet;
        wireTimed_Fail(def.id, def.key);
        return;
    }
    // As at the start: a speed channel not in use (a feeder with a fixed speed) answers
    // disabled, and the feed still ran.
    const int speedRet = wireFeed_SetSpeed(0);
    if (speedRet == MACHINE_RET_OK || speedRet == MACHINE_RET_DISABLED) {
        // Reached only when the output is off and the speed command was accepted; the failure
        // branches pause the program and do not wake the task here.
        taskApi().AlarmTLTask(m_taskName.get());
        return;
    }
    STEP_LOG(ERROR) << "wireFeed_SetSpeed iRet = " << speedRet;
    STEP_LOG(WARN) << "End";
    wireTimed_Fail(1002303, "1002303.Enable");
}

// Timed commands fail by pausing the robot program, whereas the steps of the end-of-weld sequence
// fail through StopWithError.
void LaserWeldControl::wireTimed_Fail(int id, const char* key) {
    report(id, key, "IO");
    taskApi().PauseRunAndWaitIdle(kPauseIdleWaitMs);
}

// ---- end-of-weld wire sequence ----

// What a step of the sequence carries: the laser data id and the recipe its stage read, and
// the capped speed of the retract or the fill.
struct LaserWeldControl::WireEndStage {
    std::string id;
    // Held by value and copied into each timer, so a step works with the recipe its stage started
    // with even if the recipe is edited meanwhile.
    laserweld::LsParam recipe;
    int speed = 0;
};

int LaserWeldControl::wireEnd_GetType() {
    LW_LOG(WARN) << "Inter";
    const laserweld::LsParam recipe = recipeOf(getLaserDataID());
    const bool feeder = settingsNow().feeder_enable;
    // Gives -1 when the recipe has no end wire feed or the feeder is disabled, so the recipe's
    // mode is used only when both are on.
    const int mode = recipe.wire_feed_enable_end && feeder ? recipe.wire_mode_end : -1;
    LW_LOG(WARN) << "EndWireMode = " << mode;
    return mode;
}

int LaserWeldControl::wireEnd_GetAdvanceCloseTime() {
    const std::string id = getLaserDataID();
    // An empty or unknown id gives -1, which callers must tell apart from a real time.
    if (id.empty() || !checkLaserDataID(id)) {
        LW_LOG(ERROR) << "FAILED,checkLaserDataID";
        return -1;
    }
    const int ms = recipeOf(id).wire_feed_time_end;
    LW_LOG(ERROR) << "strLaserID = " << id;
    LW_LOG(ERROR) << "fushionParam.wire_feed_time_end = " << ms;
    return ms;
}

void LaserWeldControl::wireEnd_AdvanceClose(const int& time_ms, const int& /*trigger_time*/) {
    LW_LOG(INFO) << "Inter time=" << time_ms;
    const std::string id = getLaserDataID();
    if (id.empty() || !checkLaserDataID(id)) {
        return;
    }
    const laserweld::LsParam recipe = recipeOf(id);
    // A time of 1 ms or less, including a negative one, closes the wire within this call; from 2
    // ms on it is done by a timer, which tests for a pause when it fires.
    if (time_ms <= 1) {
        wireEnd_Close(id, recipe, false);
        return;
    }
    RunAfter(
        [this, id, recipe] {
            if (m_welding_motion_pause) {
                STEP_LOG(INFO) << "wireEnd_AdvanceClose skip, motion paused";
                return;
            }
            wireEnd_Close(id, recipe, true);
        },
        static_cast<double>(time_ms));
}

void LaserWeldControl::wireEnd_Close(const std::string& id, const laserweld::LsParam& recipe,
                                     bool delayed) {
    const char* func = delayed ? "operator()" : "wireEnd_AdvanceClose";
    // A wire speed ramp-down that is still going is aborted first, before the close puts its own
    // speed on the output.
    weldRamp_AbortWireSpeedDown();
    m_wire_feed_close.store(true);
    wireEnd_MarkWireClosed();
    step_Update(LASER_OFF_RAMP_FEEDSPEED_OK);
    const int ret = wirer()->SetWireFeedEnable(false);
    // The speed is written before the result of the feed switch is judged, so a failed switch-off
    // does not keep the speed output from being dealt with. A false result ends the sequence here.
    if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
        return;
    }
    if (ret != MACHINE_RET_OK && ret != MACHINE_RET_DISABLED) {
        LW_LOG_AS(ERROR, func) << "SetWireFeedEnable iRet = " << ret;
        wireEnd_Fail(1002301, "1002301.Enable", func);
        return;
    }
    LW_LOG_AS(WARN, func) << (delayed ? "Wire close" : "Wire ");
    // Chooses the rest of the sequence: retract, which may lead on to the fill feed and the stick
    // check, or else only the stick check after a fixed wait. From this point the fill is reached
    // only through the retract.
    if (recipe.wire_retraction_end) {
        if (delayed) {
            LW_LOG_AS(WARN, func) << "Wire wireDelay_Feedback";
        }
        wireDelay_Feedback(id, false);
        return;
    }
    LW_LOG_AS(WARN, func) << "Wire wire_stick_enable";
    if (recipe.wire_stick_enable_end) {
        wireEnd_StickCheckLater();
    }
}

void LaserWeldControl::wireEnd_StickCheckLater() {
    // Covers the 100 ms before the stick check starts; without it the motion wake could find
    // nothing running and let the robot move before the check.
    m_wireEndRunning = true;
    RunAfter(
        [this] {
            // The check's own flag takes over before the sequence's is cleared.
            sigCheck_StartStick();
            m_wireEndRunning = false;
        },
        kStickAfterCloseMs);
}

void LaserWeldControl::wireEnd_Fail(int id, const char* key, const char* func) {
    report(id, key, "IO");
    LW_LOG_AS(WARN, func) << "End";
    StopWithError();
}

// A pause that came while `output` was switched on may already have cancelled the step that
// would switch it off again; the output is then switched off here.
bool LaserWeldControl::wireEnd_OffIfPaused(int (WireMachineBase::*output)(const bool&),
                                           const char* what) {
    // Call it right after switching an output on. On true the output is already off and the
    // running flag cleared, so the caller must return without scheduling its off step.
    if (!m_welding_motion_pause) {
        return false;
    }
    LW_LOG(WARN) << what << " switched off at once, motion paused";
    wireFeed_SetSpeed(0);
    (wirer().get()->*output)(false);
    m_wireEndRunning = false;
    return true;
}

void LaserWeldControl::wireDelay_Feedback(const std::string& LaserDataID, const bool& /*flag*/) {
    LW_LOG(INFO) << "Inter";
    // Set before the pause test: a stop that comes after the test finds it and clears it.
    m_wireEndRunning = true;
    if (m_welding_motion_pause) {
        LW_LOG(INFO) << "wireDelay_Feedback skip, motion paused";
        m_wireEndRunning = false;
        return;
    }
    WireEndStage stage{LaserDataID, recipeOf(LaserDataID), 0};
    // Capped like the timed commands: a recipe speed of 90 with a maximum of 60 retracts at 60.
    stage.speed = std::min(stage.recipe.wire_retract_end, settingsNow().max_feed_speed);
    LW_LOG(INFO) << "wireFeed_Backward Start speed = " << stage.speed;
    wireFeed_SetSpeed(stage.speed);
    // Disabled counts as a failure here, unlike at the wire close, because a retract that cannot
    // be switched on cannot be carried out.
    if (wirer()->SetWireRetractDirectionEnable(true) != MACHINE_RET_OK) {
        m_wireEndRunning = false;
        report(1002304, "1002304.Enable", "IO");
        StopWithError();
        return;
    }
    if (wireEnd_OffIfPaused(&WireMachineBase::SetWireRetractDirectionEnable, "retract")) {
        return;
    }
    LW_LOG(INFO) << "fushionParam.wire_retract_time_end = " << stage.recipe.wire_retract_time_end;
    // Plans up to the end of the fill, not just the retract. A retract of 200, a delay of 100, a
    // fill of 300 and a detection of 150 with the stick check on give 750 ms.
    long long rest = std::max(stage.recipe.wire_retract_time_end, 0);
    if (stage.recipe.wire_fill_com_end) {
        rest += fillRestMs(stage.recipe, settingsNow().detection_time);
    }
    wireEnd_PlanRest(rest);
    RunAfter([this, stage] { wireDelay_RetractEndStep(stage); },
             static_cast<double>(stage.recipe.wire_retract_time_end));
}

void LaserWeldControl::wireDelay_RetractEndStep(const WireEndStage& stage) {
    // Even when paused the step switches the retract off, since no later step of this sequence
    // would do it.
    if (m_welding_motion_pause) {
        STEP_LOG(INFO) << "wireDelay_Feedback retract done skip tail, motion paused";
        wireFeed_SetSpeed(0);
        wirer()->SetWireRetractDirectionEnable(false);
        m_wireEndRunning = false;
        return;
    }
    STEP_LOG(INFO) << "wireFeed_Backward Over";
    // The sequence stops here on false, so the running flag must be cleared on this path too or
    // the motion wake would keep waiting for it.
    if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
        m_wireEndRunning = false;
        return;
    }
    if (wirer()->SetWireRetractDirectionEnable(false) != MACHINE_RET_OK) {
        m_wireEndRunning = false;
        wireEnd_Fail(1002304, "1002304.Enable", "operator()");
        return;
    }
    STEP_LOG(INFO) << "WireFeedback fushionParam.wire_stick_enable_en = "
                   << (stage.recipe.wire_stick_enable_end ? 1 : 0);
    // Tested before the stick check because the fill path runs that check itself. The running flag
    // stays set across the hand-over, so there is no gap between retract and fill.
    if (stage.recipe.wire_fill_com_end) {
        wireDelay_FillFeed(stage.id, false);
        return;
    }
    if (stage.recipe.wire_stick_enable_end) {
        sigCheck_StartStick();
    }
    // Cleared after the stick check has raised its own flag; the other order would leave a moment
    // in which neither is set and the motion wake could go through.
    m_wireEndRunning = false;
}

void LaserWeldControl::wireDelay_FillFeed(const std::string& LaserDataID, const bool& /*flag*/) {
    LW_LOG(INFO) << "Inter";
    WireEndStage stage{LaserDataID, recipeOf(LaserDataID), 0};
    stage.speed = std::min(stage.recipe.fill_wire_speed_end, settingsNow().max_feed_speed);
    // Plans again from the actual end of the retract, so a retract timer that fired late moves the
    // planned end later too.
    wireEnd_PlanRest(fillRestMs(stage.recipe, settingsNow().detection_time));
    RunAfter([this, stage] { wireDelay_FillStartStep(stage); },
             static_cast<double>(stage.recipe.fill_delay_time_end));
}

void LaserWeldControl::wireDelay_FillStartStep(const WireEndStage& stage) {
    if (m_welding_motion_pause) {
        STEP_LOG(INFO) << "WireFillFeed skip, motion paused";
        m_wireEndRunning = false;
        return;
    }
    if (stage.recipe.wire_stick_enable_end) {
        sigCheck_StartStick();
        const int detection = settingsNow().detection_time;
        STEP_LOG(WARN) << "stick_check_time = " << detection;
        // The fill delay has already passed at this point, so only the stick window and the fill
        // itself remain: a detection of 150 and a fill of 300 plan 450 ms.
        wireEnd_PlanRest(static_cast<long long>(std::max(detection, 0)) +
                         std::max(stage.recipe.fill_wire_time_end, 0));
        // The fill waits for the whole stick window, whatever the check finds.
        RunAfter(
            [this, stage] {
                if (m_welding_motion_pause) {
                    STEP_LOG(INFO) << "WireFillFeed skip after stick, motion paused";
                    m_wireEndRunning = false;
                    return;
                }
                wireDelay_FillFeedOn(stage, "operator()");
            },
            static_cast<double>(detection));
        return;
    }
    // Tested again right before the feed is switched on, to catch a pause that came after the test
    // at the top of the step.
    if (m_welding_motion_pause) {
        STEP_LOG(INFO) << "WireFillFeed skip direct, motion paused";
        m_wireEndRunning = false;
        return;
    }
    wireDelay_FillFeedOn(stage, "operator()");
}

void LaserWeldControl::wireDelay_FillFeedOn(const WireEndStage& stage, const char* func) {
    LW_LOG_AS(INFO, func) << "WireFillFeed Start speed = " << stage.speed;
    wireFeed_SetSpeed(stage.speed);
    if (wirer()->SetWireFeedEnable(true) != MACHINE_RET_OK) {
        m_wireEndRunning = false;
        wireEnd_Fail(1002301, "1002301.Enable", func);
        return;
    }
    // Must stand between switching on and scheduling: a pause may already have cancelled timers,
    // and the feed would then have no step left to stop it.
    if (wireEnd_OffIfPaused(&WireMachineBase::SetWireFeedEnable, "fill feed")) {
        return;
    }
    wireEnd_PlanRest(std::max(stage.recipe.fill_wire_time_end, 0));
    RunAfter([this] { wireDelay_FillFinishStep(); },
             static_cast<double>(stage.recipe.fill_wire_time_end));
}

void LaserWeldControl::wireDelay_FillFinishStep() {
    // Cleared first so that each way out, paused, failed or finished, leaves the sequence marked
    // as ended.
    m_wireEndRunning = false;
    if (m_welding_motion_pause) {
        STEP_LOG(INFO) << "WireFillFeed finish skip, motion paused";
        // On a pause the speed and the feed are switched off directly and errors are not reported,
        // as the weld is already stopped.
        wireFeed_SetSpeed(0);
        wirer()->SetWireFeedEnable(false);
        return;
    }
    STEP_LOG(INFO) << "WireFillFeed Over";
    if (!offOutput_WriteInStep({OffOutput::WireSpeed})) {
        return;
    }
    if (wirer()->SetWireFeedEnable(false) != MACHINE_RET_OK) {
        wireEnd_Fail(1002301, "1002301.Enable", "operator()");
    }
}

// Records the expected end of the sequence as a clock tick count, which fits an atomic number. The
// time from now is limited to 0 to 600000 ms, so a bad recipe value cannot put the end far into
// the future.
void LaserWeldControl::wireEnd_PlanRest(long long ms) {
    const auto rest = std::chrono::milliseconds(std::clamp<long long>(ms, 0, kWireEndRestLimitMs));
    const Clock::rep until = (Clock::now() + rest).time_since_epoch().count();
    // The end only ever moves later. A plan of 750 ms followed after 200 ms by one of 550 leaves
    // it unchanged; if that step runs 10 ms late, the end moves back by 10 ms.
    if (until > m_wireEndUntil.load()) {
        m_wireEndUntil = until;
    }
}

int LaserWeldControl::wireEnd_RestMs() const {
    const Clock::time_point until{Clock::duration(m_wireEndUntil.load())};
    // Rounded up, so 0.2 ms left is reported as 1 and 0 means the planned end has been reached. A
    // past end gives a negative difference, which the clamp turns into 0.
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(rest, 0, kWireEndRestLimitMs));
}

// ---- motion wake after laser off ----

void LaserWeldControl::motionWake_Start() {
    m_motionWakeWaitedMs = 0;
    motionWake_WaitStep(kWakeStepMs);
}

// Polls until the laser off is complete and then wakes the robot task. The first test runs within
// motionWake_Start, so the wake can happen without any wait.
void LaserWeldControl::motionWake_WaitStep(const int& step_ms) {
    if (m_welding_motion_pause) {
        // The waiting LaserOff is not woken here: the restart owes it its wake, whether or
        // not the pause hook still finds a laser off pending after this step.
        laser_off_ignore_interrupted = true;
        LW_LOG(INFO) << "motion_pause...";
        step_Update(LASER_OVER);
        return;
    }
    // All five must hold in the same test. The wire sequence hands over between its own flag and
    // the stick flag with an overlap, so this test does not slip through between two stages.
    if (m_motionWakeReady && !m_wireStickChecking && !m_inOffDelay && !m_wireEndRunning &&
        m_wireStepDue == 0) {
        // Set before the wake, so the task does not resume while the step still shows the laser
        // off in progress.
        step_Update(LASER_OVER);
        LW_LOG(INFO) << "AlarmTLTask...";
        motionWake_Wake();
        return;
    }
    m_motionWakeWaitedMs += step_ms;
    if (m_motionWakeWaitedMs <= kWakeLimitMs) {
        RunAfter([this, step_ms] { motionWake_WaitStep(step_ms); }, static_cast<double>(step_ms));
        return;
    }
    // Read once into locals, so the trace line and the decision below use the same values even if
    // a timer changes the flags in between.
    const bool offDelay = m_inOffDelay;
    const bool stick = m_wireStickChecking;
    LW_LOG(WARN) << "motionWake timeout, in_off_delay=" << (offDelay ? 1 : 0)
                 << " wirestick=" << (stick ? 1 : 0);
    // After the limit, a running end sequence, a due wire step or a missing ready flag no longer
    // holds the wake back. An off delay or a stick check still does, and polling then ends without
    // a wake from here.
    if (offDelay || stick) {
        return;
    }
    step_Update(LASER_OVER);
    LW_LOG(INFO) << "Over time WakeupTL...";
    motionWake_Wake();
}

void LaserWeldControl::motionWake_Wake() {
    // Done before the alarm, so the purge is over before the woken task can go on and start new
    // timers.
    threadMgr_PurgeTimers();
    taskApi().AlarmTLTask(m_taskName.get());
}
