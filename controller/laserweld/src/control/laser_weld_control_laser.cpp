// The equipment side of the control core: laser outputs in process units, the operator's
// buttons, the error stop and the forced stops, the feedback monitor while welding, the
// welder connection, the recipe speed of a move and the speed-matching tick.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <future>
#include <ios>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "control/laser_weld_control.h"
#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "hardware/welding_machine_base.h"
#include "hardware/welding_machine_manager.h"
#include "hardware/wire_machine_base.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

// Lines of the feedback checks and of the delayed closes carry this prefix instead of the
// control prefix.
#define CHECK_LOG(level) LOG(level) << "LASERCHECK::"

namespace {

using Curve = std::map<double, int>;
using CurveMember = Curve laserweld::LaserWeldCurve::*;

laserweld::LaserWeldSettingConfig settingsCopy() {
    auto object =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    return object ? object->get() : laserweld::LaserWeldSettingConfig();
}

Curve curveCopy(CurveMember member) {
    auto object = kemra::dataObject<laserweld::LaserWeldCurve>(laserweld::WELD_CURVE_CONFIG);
    if (!object) {
        return Curve();
    }
    return object->modify(
        [member](const laserweld::LaserWeldCurve& curves) { return curves.*member; });
}

void report(int id, const std::string& key, const std::string& arg) {
    tarnel_api::user_log::ReportUserLogAPI(id, key, arg);
}

// ---- laser outputs ----

// Halves away from zero, saturating at the int limits (a curve's command range may exceed
// them); NaN gives 0.
int roundToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(std::lround(value));
}

struct Command {
    double real = 0.0;  // analog outputs and registers
    int whole = 0;      // group outputs
};

// A prepared process value as command: 0 without a curve; a positive value through its
// curve, limited to the curve's command range; without a usable curve the value itself.
Command commandFor(double value, int whole, const std::function<bool(double*)>& toCommand,
                   CurveMember curve) {
    if (value == 0.0) {
        return Command{};
    }
    double command = 0.0;
    if (!toCommand(&command)) {
        return Command{value, whole};
    }
    command = ClampToCurveRange(curveCopy(curve), command);
    return Command{command, roundToInt(command)};
}

struct LaserOutput {
    int (WeldingMachineBase::*ioType)();
    int (WeldingMachineBase::*setReal)(const double&);
    int (WeldingMachineBase::*setWhole)(const int&);
    int (WeldingMachineBase::*readBack)(double*);
    bool (*toProcess)(const double&, int*);
    CurveMember curve;
};

using SetReal = int (WeldingMachineBase::*)(const double&);
using SetWhole = int (WeldingMachineBase::*)(const int&);

const LaserOutput kPowerOutput{&WeldingMachineBase::GetLaserPowerIOtype,
                               static_cast<SetReal>(&WeldingMachineBase::setLaserPower),
                               static_cast<SetWhole>(&WeldingMachineBase::setLaserPower),
                               &WeldingMachineBase::GetLaserPower,
                               &WeldCurve_CmdToPower,
                               &laserweld::LaserWeldCurve::power_nodes_data};
const LaserOutput kDutyOutput{&WeldingMachineBase::GetLaserDutyCycleIOtype,
                              static_cast<SetReal>(&WeldingMachineBase::setLaserDutyCycle),
                              static_cast<SetWhole>(&WeldingMachineBase::setLaserDutyCycle),
                              &WeldingMachineBase::GetLaserDutyCycle,
                              &WeldCurve_CmdToDuty,
                              &laserweld::LaserWeldCurve::dutycycle_nodes_data};
const LaserOutput kFrequencyOutput{&WeldingMachineBase::GetLaserFrequencyIOtype,
                                   static_cast<SetReal>(&WeldingMachineBase::setLaserFrequency),
                                   static_cast<SetWhole>(&WeldingMachineBase::setLaserFrequency),
                                   &WeldingMachineBase::GetLaserFrequency,
                                   &WeldCurve_CmdToFreq,
                                   &laserweld::LaserWeldCurve::frequency_nodes_data};

int outputType(const LaserWeldControl& control, const LaserOutput& output) {
    const std::shared_ptr<WeldingMachineBase> machine = control.welder();
    return ((*machine).*output.ioType)();
}

int writeOutput(const LaserWeldControl& control, const LaserOutput& output, int ioType,
                const Command& command) {
    const std::shared_ptr<WeldingMachineBase> machine = control.welder();
    switch (ioType) {
        case IOTYPE_AO:
        case IOTYPE_REG:
            return ((*machine).*output.setReal)(command.real);
        case IOTYPE_GO:
            return ((*machine).*output.setWhole)(command.whole);
        default:
            return MACHINE_RET_UNSUPPORTED;
    }
}

int readOutput(const LaserWeldControl& control, const LaserOutput& output, int* value) {
    double command = 0.0;
    const int ret = ((*control.welder()).*output.readBack)(&command);
    if (ret != MACHINE_RET_OK) {
        return ret;
    }
    if (command == 0.0) {
        *value = 0;
        return MACHINE_RET_OK;
    }
    int process = 0;
    if (!output.toProcess(command, &process)) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    *value = process;
    return MACHINE_RET_OK;
}

// ---- manual wire ----

struct ManualWire {
    int laserweld::LaserWeldSettingConfig::*speed;
    const char* belowZeroLog;
    int (WireMachineBase::*signal)(const bool&);
    const char* failLog;
    int userLogId;
    const char* userLogKey;
    LaserWeldControl::OffOutput output;
};

const ManualWire kManualFeed{&laserweld::LaserWeldSettingConfig::manual_feed_speed,
                             "manual_feed_speed < 0",
                             &WireMachineBase::SetWireManualFeedEnable,
                             "SetWireManualFeedEnable iRet = ",
                             1002301,
                             "1002301.Enable",
                             LaserWeldControl::OffOutput::ManualFeed};
const ManualWire kManualRetract{&laserweld::LaserWeldSettingConfig::manual_retract_speed,
                                "manual_retract_speed < 0",
                                &WireMachineBase::SetWireManualRetractEnable,
                                "SetWireManualRetractEnable iRet = ",
                                1002304,
                                "1002304.Enable",
                                LaserWeldControl::OffOutput::ManualRetract};

// A release is never refused: whatever the settings say now, the output goes off.
bool releaseManualWire(LaserWeldControl& control, const ManualWire& channel) {
    control.offOutput_Write(LaserWeldControl::OffOutput::WireSpeed);
    const int ret = control.offOutput_Write(channel.output);
    if (ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED) {
        return true;
    }
    LW_LOG(ERROR) << channel.failLog << ret;
    return false;
}

bool manualWire(LaserWeldControl& control, const ManualWire& channel, bool on) {
    if (!on) {
        return releaseManualWire(control, channel);
    }
    const laserweld::LaserWeldSettingConfig setting = settingsCopy();
    if (!setting.feeder_enable) {
        LW_LOG(ERROR) << "wire feeder unable!";
        report(1002301, "1002301.Enable", "IO");
        return false;
    }
    const int configured = setting.*channel.speed;
    if (configured < 0) {
        LW_LOG(INFO) << channel.belowZeroLog;
        return false;
    }
    // Without a wire feeder the speed fails; the signal still says what happened.
    const int ret = control.cell_Start([&] {
        control.offOutput_Held(channel.output);
        control.wireFeed_SetSpeed(std::min(configured, setting.max_feed_speed));
        const std::shared_ptr<WireMachineBase> wire = control.wirer();
        const int written = control.offOutput_WriteValue(
            channel.output, false, [&] { return ((*wire).*channel.signal)(true); });
        // Marked again: a stop that switched it off meanwhile dropped the mark.
        if (written == MACHINE_RET_OK) {
            control.offOutput_Held(channel.output);
        } else {
            control.offOutput_HoldFailed(channel.output);
        }
        return written;
    });
    if (ret == MACHINE_RET_OK) {
        return true;
    }
    LW_LOG(ERROR) << channel.failLog << ret;
    report(channel.userLogId, channel.userLogKey, "IO");
    return false;
}

// ---- feedback monitor ----

struct MonitorFault {
    int id;
    const char* key;
    bool phaseArg;  // the wire-feeder alarm faults pass no phase
    const char* reason;
};

const MonitorFault kLaserAlarm{1002103, "1002103.LaserAlarm", true, "laser_alarm"};
const MonitorFault kLightReadError{1002102, "1002102.GetFeedback", true, "laser_getfeedback_error"};
const MonitorFault kLightLost{1002102, "1002102.FeedbackFailed", true, "laser_lose"};
const MonitorFault kGasReadError{1002202, "1002202.GetFeedback", true, "gas_getfeedback_error"};
const MonitorFault kGasLost{1002202, "1002202.FeedbackFailed", true, "gas_lose"};
const MonitorFault kWireReadError{1002304, "1002304.CheckFailed", true, "wire_getfeedback_error"};
const MonitorFault kWireLost{1002304, "1002304.CheckFailed", true, "wire_lose"};
const MonitorFault kReadyReadError{1002105, "1002105.GetReadyFailed", true,
                                   "ready_getfeedback_error"};
const MonitorFault kReadyLost{1002105, "1002105.GetReadyError", true, "ready_lose"};
const MonitorFault kWireAlarmReadError{1002306, "1002306.WireAlarm", false,
                                       "wire_alarm_getfeedback_error"};
const MonitorFault kWireAlarm{1002306, "1002306.WireAlarm", false, "wire_alarm"};

// Every tick counts as 4 ms, whatever time really passed.
constexpr int kMonitorTickMs = 4;
constexpr int kFeedbackLossLimitMs = 200;

enum class Sample { Ok, ReadError, Lost };

// A disabled input (0x11111110) leaves its counter alone; a present one clears it.
Sample sampleLoss(int ret, bool present, std::atomic<int>& lossMs, int limitMs) {
    if (ret == MACHINE_RET_DISABLED) {
        return Sample::Ok;
    }
    if (ret != MACHINE_RET_OK) {
        return Sample::ReadError;
    }
    if (present) {
        lossMs = 0;
        return Sample::Ok;
    }
    return lossMs.fetch_add(kMonitorTickMs) + kMonitorTickMs > limitMs ? Sample::Lost : Sample::Ok;
}

}  // namespace

// A fault found by a tick, with the texts it is reported with.
struct MonitorFinding {
    const MonitorFault* fault = nullptr;
    std::string detailLine;
    std::string phase;
};

namespace {

// A failed or lost sample of a counted input; true when it was a fault.
bool lossFault(MonitorFinding& found, Sample sample, const MonitorFault& readError,
               const MonitorFault& lost, const std::function<std::string()>& lostLine) {
    if (sample == Sample::ReadError) {
        found.fault = &readError;
        return true;
    }
    if (sample == Sample::Lost) {
        found.fault = &lost;
        found.detailLine = lostLine ? lostLine() : std::string();
        return true;
    }
    return false;
}

// Reports a fault found by the monitor and stops the weld.
void monitorFault(LaserWeldControl& control, const MonitorFinding& found) {
    if (!found.detailLine.empty()) {
        CHECK_LOG(WARN) << found.detailLine;
    }
    CHECK_LOG(WARN) << "Report user log :" << found.fault->key << " " << found.phase;
    report(found.fault->id, found.fault->key, found.fault->phaseArg ? found.phase : std::string());
    control.StopWithError();
}

}  // namespace

// ---- laser outputs ----

int LaserWeldControl::setLaserPower(const double& power) {
    const int ioType = outputType(*this, kPowerOutput);
    const double limited = std::min(power, static_cast<double>(settingsCopy().laser_power));
    // Refused before any rounding: NaN, and whatever rounds below zero.
    if (!(limited > -0.5)) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    const int value = roundToInt(limited);
    const Command command = commandFor(
        value, value, [value](double* out) { return WeldCurve_PowerToCmd(value, out); },
        kPowerOutput.curve);
    return offOutput_WriteValue(OffOutput::Power, value == 0,
                                [&] { return writeOutput(*this, kPowerOutput, ioType, command); });
}

int LaserWeldControl::setLaserDutyCycle(const double& duty) {
    const int ioType = outputType(*this, kDutyOutput);
    if (std::isnan(duty)) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    const double value = std::clamp(duty, 0.0, 100.0);
    const Command command = commandFor(
        value, roundToInt(value), [value](double* out) { return WeldCurve_DutyToCmd(value, out); },
        kDutyOutput.curve);
    return offOutput_WriteValue(OffOutput::DutyCycle, value == 0.0,
                                [&] { return writeOutput(*this, kDutyOutput, ioType, command); });
}

int LaserWeldControl::setLaserFrequency(const double& frequency) {
    const int ioType = outputType(*this, kFrequencyOutput);
    // No upper limit of its own, but it must fit an int before it is rounded.
    if (!(frequency > -0.5) || frequency >= static_cast<double>(INT_MAX)) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    const int value = roundToInt(frequency);
    const Command command = commandFor(
        value, value, [value](double* out) { return WeldCurve_FreqToCmd(value, out); },
        kFrequencyOutput.curve);
    return offOutput_WriteValue(OffOutput::Frequency, value == 0, [&] {
        return writeOutput(*this, kFrequencyOutput, ioType, command);
    });
}

int LaserWeldControl::getLaserPower(int* power) {
    return readOutput(*this, kPowerOutput, power);
}

int LaserWeldControl::getLaserDutyCycle(int* duty) {
    return readOutput(*this, kDutyOutput, duty);
}

int LaserWeldControl::getLaserFrequency(int* frequency) {
    return readOutput(*this, kFrequencyOutput, frequency);
}

// ---- physical buttons ----

bool LaserWeldControl::phybtn_StartGas() {
    const int gasMs = settingsCopy().manual_gas_time;
    // One atomic step, so two callers cannot both open a period.
    if (cell_Start([this] { return m_phybtn_gas.exchange(true); })) {
        LW_LOG(WARN) << " busy ,m_phybtn_gas =" << 1 << " Phase:" << step_Name();
        report(1002203, "1002203.Busy.phybtn", "");
        return false;
    }
    const int ret = welder()->setLaserGasEnable(true);
    if (ret != MACHINE_RET_OK) {
        LW_LOG(ERROR) << " open gas failed, ret=" << ret << " Phase:" << step_Name();
        report(1002201, "1002201.Enable", "");
        m_phybtn_gas = false;
        return false;
    }
    // Taken only once the gas is open: a pending close of a stopped weld still closes
    // whatever a failed attempt left.
    const uint32_t gen = outputGen_NextGas();
    LW_LOG(INFO) << " open gas start";
    auto close = [this, gen] { phybtn_CloseGas(gen); };
    if (static_cast<double>(gasMs) >= 0.1) {
        runAfterImpl(close, static_cast<double>(gasMs), &m_keptTimers);
    } else {
        runInLoop(close);
    }
    return true;
}

void LaserWeldControl::phybtn_CloseGas(uint32_t gen) {
    LW_LOG(INFO) << " open gas over";
    if (outputGen_CurrentGas() != gen) {
        // A weld switched the gas on meanwhile and closes it itself.
        LW_LOG(WARN) << " manual gas close leaves the gas to the weld started meanwhile";
        m_phybtn_gas = false;
        return;
    }
    const int ret = welder()->setLaserGasEnable(false);
    if (ret != MACHINE_RET_OK) {
        LW_LOG(ERROR) << " ManualStartGas close gas failed, ret=" << ret;
        report(1002201, "1002201.DisEnable", "");
    }
    m_phybtn_gas = false;
}

bool LaserWeldControl::phybtn_FeedWire(const bool& on) {
    return manualWire(*this, kManualFeed, on);
}

bool LaserWeldControl::phybtn_RetractWire(const bool& on) {
    return manualWire(*this, kManualRetract, on);
}

bool LaserWeldControl::phybtn_RedLight() {
    auto status = kemra::dataObject<bool>(laserweld::WELD_REDLIGHT_STATUS);
    const bool on = status && status->get();
    // The operator's own request: a refusal is answered, not tried again.
    offOutput_TakeOver(OffOutput::RedLight);
    const int ret = cell_Start([&] {
        if (on) {
            offOutput_Held(OffOutput::RedLight);
        }
        const int written = offOutput_WriteValue(
            OffOutput::RedLight, !on, [&] { return welder()->setLaserRedLightEnable(on); });
        if (on && written == MACHINE_RET_OK) {
            offOutput_Held(OffOutput::RedLight);
        } else if (on) {
            offOutput_HoldFailed(OffOutput::RedLight);
        }
        return written;
    });
    if (ret == MACHINE_RET_OK && !on) {
        offOutput_Done(OffOutput::RedLight);
    }
    return ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED;
}

void LaserWeldControl::phybtn_StartMonitor(const bool& enable) {
    LW_LOG(WARN) << "phybtn_StartMonitor ignored, RTT laser monitor removed, bEnable="
                 << (enable ? 1 : 0);
}

// ---- error stop and forced stops ----

void LaserWeldControl::StopWithError() {
    const std::string name = step_Name();
    LW_LOG(WARN) << " StopWithError = " << name;
    report(1000001, "1000001.StopWithError", "Phase:" + name);
    runInLoop([this] { errorStop_Run(); });
}

void LaserWeldControl::errorStop_Run() {
    // The pause hook stands down while the flag set below is on, so this stop does its part:
    // a LaserOff cut short is woken by the restart, and a spot weld is resumed by it. A spot
    // weld whose failing step ends its own chain would otherwise leave its task waiting.
    if (pauseHook_IsLaserOffPending()) {
        laser_off_ignore_interrupted = true;
    }
    inplaceLaser_NotifyPaused();
    step_Update(LASER_ERROR);
    // Taken before the program pauses: from then on the operator may open the gas by hand.
    const uint32_t gasGen = outputGen_CurrentGas();
    // Counted before the flag is set: a restart hook that clears the flag meanwhile sees one.
    ++m_errorStops;
    m_welding_motion_pause = true;
    taskApi().PauseRunAndWaitIdle(2000);
    forceStop_Run(false, false, gasGen);
    // The chain a restart may wait for ends here; its steps stand down without a word.
    restartHook_ReleaseWaits("error_stop");
}

bool LaserWeldControl::ForceResetLaserOff() {
    LW_LOG(WARN) << "ForceResetLaserOff";
    const int error = offOutput_SwitchAll("ForceResetLaserOff");
    if (error != 0) {
        LW_LOG(ERROR) << "ForceResetLaserOff error ret = " << error;
    }
    step_Update(LASER_OVER);
    LW_LOG(WARN) << "ForceResetLaserOff Finish";
    return true;
}

bool LaserWeldControl::forceLaserStopImpl(bool wait_robot_idle, bool repeat) {
    // The hook's stop run again closes only gas that a chain opened: gas that the operator
    // opened since the hook is the operator's.
    return forceStop_Run(wait_robot_idle, repeat,
                         repeat ? outputGen_ChainGas() : outputGen_CurrentGas());
}

bool LaserWeldControl::forceStop_Run(bool wait_robot_idle, bool repeat, uint32_t gas_gen) {
    LW_LOG(WARN) << "quick laser off, wait_robot_idle=" << (wait_robot_idle ? 1 : 0);
    m_before_finish = true;
    {
        // Every caller has set the pause flag: a speed-matching tick still writing finishes
        // here, and the next one writes nothing.
        std::lock_guard<std::mutex> barrier(m_paramMatchMutex);
    }
    const uint32_t gen = outputGen_Current();
    const auto stopAt = std::chrono::steady_clock::now();
    // The delayed closes start once this stop's own writes and step are done, so that a stop
    // held up on its way (a loaded machine) is never overtaken by them; the count keeps the
    // cell active until they run.
    ++m_workersRunning;
    if (!wait_robot_idle) {
        offOutput_Write(OffOutput::LaserEnable);
        offOutput_Write(OffOutput::Power);
    }
    offOutput_Write(OffOutput::DutyCycle);
    offOutput_Write(OffOutput::Frequency);
    // The manual wire sets the wire speed too.
    const uint32_t manualWire = repeat ? (1u << static_cast<unsigned>(OffOutput::ManualFeed)) |
                                             (1u << static_cast<unsigned>(OffOutput::ManualRetract))
                                       : 0u;
    const uint32_t redLight = repeat ? 1u << static_cast<unsigned>(OffOutput::RedLight) : 0u;
    offOutput_WriteUnlessHeld(OffOutput::WireSpeed, manualWire);
    offOutput_Write(OffOutput::WireFeed);
    offOutput_Write(OffOutput::RetractDirection);
    offOutput_WriteUnlessHeld(OffOutput::ManualFeed, manualWire);
    offOutput_WriteUnlessHeld(OffOutput::ManualRetract, manualWire);
    offOutput_WriteUnlessHeld(OffOutput::RedLight, redLight);
    const int ret = wirer()->SetRampDownSignal(false);
    if (ret != MACHINE_RET_OK) {
        LW_LOG(ERROR) << "quick laser off error ret = " << std::dec << ret;
    }
    m_wireStickChecking = false;
    m_wireEndRunning = false;
    m_wireStepDue = 0;
    step_Update(LASER_OVER);
    if (wait_robot_idle) {
        workerThread_Start([this, gen, stopAt] { forceStop_CloseLaserWhenIdle(gen, stopAt); });
    }
    workerThread_Start([this, gas_gen, stopAt] { forceStop_CloseGasLater(gas_gen, stopAt); });
    --m_workersRunning;
    return true;
}

void LaserWeldControl::forceStop_CloseGasLater(uint32_t gas_gen,
                                               std::chrono::steady_clock::time_point stop_at) {
    // Cut short when the object shuts down: the gas is closed at once then.
    workerThread_SleepUntil(stop_at + std::chrono::milliseconds(200));
    CHECK_LOG(WARN) << "CLOSE GAS!!!";
    int ret = MACHINE_RET_OK;
    if (!outputGen_WriteIfCurrent(m_gasGen, gas_gen,
                                  [&] { ret = offOutput_Write(OffOutput::Gas); })) {
        CHECK_LOG(WARN) << "CLOSE GAS skipped, outputs switched on again since the stop";
        return;
    }
    if (ret != MACHINE_RET_OK && ret != MACHINE_RET_DISABLED) {
        CHECK_LOG(ERROR) << "Close gas failed setLaserGasEnable = " << ret;
    }
}

void LaserWeldControl::forceStop_CloseLaserWhenIdle(uint32_t gen,
                                                    std::chrono::steady_clock::time_point stop_at) {
    constexpr int kPollMs = 10;
    constexpr int kMaxWaitMs = 500;
    int elapsed = 0;
    while (!tarnel_api::plugin_motion::IsRobotIdle()) {
        // Each poll is due at its own time from the stop: late polls do not lengthen the wait.
        const bool running =
            workerThread_SleepUntil(stop_at + std::chrono::milliseconds(elapsed + kPollMs));
        CHECK_LOG(WARN) << "CLOSE LASER elapsed = " << elapsed;
        elapsed += kPollMs;
        if (elapsed >= kMaxWaitMs) {
            CHECK_LOG(WARN) << "CLOSE LASER elapsed over = " << kMaxWaitMs;
            break;
        }
        if (!running) {
            break;
        }
    }
    int ret = MACHINE_RET_OK;
    int power = MACHINE_RET_OK;
    const bool written = outputGen_WriteIfCurrent(m_outputGen, gen, [&] {
        ret = offOutput_Write(OffOutput::LaserEnable);
        power = offOutput_Write(OffOutput::Power);
    });
    if (!written) {
        CHECK_LOG(WARN) << "CLOSE LASER skipped, outputs switched on again since the stop";
        return;
    }
    if (ret != MACHINE_RET_OK && ret != MACHINE_RET_DISABLED) {
        // Tried again by the switch-off retries; the power did not wait for it.
        CHECK_LOG(ERROR) << "Close laser failed setLaserEnable = " << ret;
    }
    CHECK_LOG(WARN) << "Close laser SetPower ret = " << power;
}

// ---- feedback monitor ----

void LaserWeldControl::LaserOnCheckSignal() {
    monitor_Tick(m_monitorGen.load());
}

// A tick runs whole under the monitor's lock: a tick of an ended or replaced monitor does
// nothing, and no start of the next monitor comes between its test and its end.
void LaserWeldControl::monitor_Tick(uint32_t gen) {
    MonitorFinding found;
    const char* endReason = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        if (!m_phase2Running || gen != m_monitorGen.load()) {
            return;
        }
        m_before_finish = false;
        if (!monitor_CheckInputs(settingsCopy(), found)) {
            found.phase = "Phase:" + step_Name();
            endReason = found.fault->reason;
        } else if (m_step.load() != LASER_WELDING) {
            endReason = monitor_EndOnStep(m_step.load());
            if (m_monitorEndSeam) {
                m_monitorEndSeam();
            }
        }
        m_phase2Running = endReason == nullptr;
    }
    if (found.fault) {
        monitorFault(*this, found);
    }
    if (endReason) {
        LOG(INFO) << "LASERCHECK::"
                  << "Phase2/END reason=" << endReason;
        return;
    }
    RunAfter([this, gen] { monitor_Tick(gen); }, static_cast<double>(kMonitorTickMs));
}

bool LaserWeldControl::monitor_CheckInputs(const laserweld::LaserWeldSettingConfig& setting,
                                           MonitorFinding& found) {
    bool alarm = false;
    int ret = welder()->GetLaserAlarm(&alarm);
    if (ret != MACHINE_RET_DISABLED && alarm) {
        found.fault = &kLaserAlarm;
        return false;
    }
    const int limitMs = m_laserLoseLimitMs.load();
    if (setting.feedback_delay > 0 && limitMs > 0) {
        bool light = false;
        ret = welder()->GetLightFeedBack(&light);
        const Sample sample = sampleLoss(ret, light, m_laserLoseMs, limitMs);
        if (sample == Sample::ReadError) {
            found.fault = &kLightReadError;
            found.detailLine = "LaserOnCheckSignal GetFeedback failed iRet=" + std::to_string(ret);
            return false;
        }
        if (lossFault(found, sample, kLightReadError, kLightLost, [&] {
                return "LaserOnCheckSignal phase2 laser lose lose_ms=" +
                       std::to_string(m_laserLoseMs.load()) +
                       " limit_ms=" + std::to_string(limitMs);
            })) {
            return false;
        }
    }
    if (setting.detection_delay > 0) {
        bool gas = false;
        ret = welder()->GetGasFeedBack(&gas);
        if (lossFault(found, sampleLoss(ret, gas, m_gasLoseMs, kFeedbackLossLimitMs), kGasReadError,
                      kGasLost, [] { return std::string("LaserOnCheckSignal phase2 gas lose"); })) {
            return false;
        }
    }
    return monitor_CheckWireInputs(setting, found);
}

bool LaserWeldControl::monitor_CheckWireInputs(const laserweld::LaserWeldSettingConfig& setting,
                                               MonitorFinding& found) {
    int ret = MACHINE_RET_OK;
    if (setting.wire_feedback_detection > 0) {
        bool fed = false;
        ret = wirer()->GetWireFeedBack(&fed);
        if (lossFault(found, sampleLoss(ret, fed, m_wireLoseMs, kFeedbackLossLimitMs),
                      kWireReadError, kWireLost,
                      [] { return std::string("LaserOnCheckSignal phase2 wire lose"); })) {
            return false;
        }
    }
    bool ready = false;
    ret = wirer()->GetReadyFeedBack(&ready);
    if (lossFault(found, sampleLoss(ret, ready, m_readyLoseMs, kFeedbackLossLimitMs),
                  kReadyReadError, kReadyLost, nullptr)) {
        return false;
    }
    bool alarm = false;
    ret = wirer()->GetWireFeedAlarmBack(&alarm);
    if (ret == MACHINE_RET_DISABLED) {
        return true;
    }
    if (ret != MACHINE_RET_OK || alarm) {
        found.fault = ret != MACHINE_RET_OK ? &kWireAlarmReadError : &kWireAlarm;
        return false;
    }
    return true;
}

const char* LaserWeldControl::monitor_EndOnStep(uint16_t step) {
    switch (step) {
        case LASER_ERROR:
            CHECK_LOG(INFO) << "LaserOnCheckSignal LASER_ERROR return";
            return "step_laser_error";
        case LASER_OFF:
            CHECK_LOG(INFO) << "LaserOnCheckSignal LASER_OFF return";
            return "step_laser_off";
        case LASER_ON_CHECK_LASER_ERROR:
        case LASER_ON_LASER_RAMP_ERROR:
        case LASER_OFF_STOP_LASER_ERROR:
        case LASER_OFF_STOP_GAS_ERROR:
        case LASER_OVER:
            CHECK_LOG(INFO) << "LaserOnCheckSignal LASER_OVER return";
            return "step_laser_over";
        default:
            CHECK_LOG(INFO) << "LaserOnCheckSignal exit step=" << std::hex << step << std::dec;
            return "step_exit";
    }
}

// ---- welder connection and recipe speed ----

bool LaserWeldControl::updateMainEnable(const bool& enable) {
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    if (settings) {
        settings->modify([enable](laserweld::LaserWeldSettingConfig& value) {
            value.laser_main_enable = enable;
        });
        settings->trigger(kemra::EVENT_VALUE_CHANGED);
    }
    if (enable) {
        return connect2Welder();
    }
    return disconnectWelder();
}

bool LaserWeldControl::connect2Welder() {
    const laserweld::LaserWeldSettingConfig setting = settingsCopy();
    WeldingMachineManager* manager = WeldingMachineManager::instance();
    if (!setting.laser_main_enable) {
        disconnectWelder();
        LW_LOG(INFO) << "LaserWeldDataModule Disconnect weld machine, delete WeldMachine";
        return true;
    }
    // A connection in place stays; only the machines that the settings call for and that
    // are missing are created, so success always means they are all connected.
    bool created = false;
    if (manager->getWelder()->isEmpty()) {
        if (!manager->createWeldMachine(setting)) {
            LW_LOG(ERROR) << "Create WeldMachine failed";
            welder_SwitchMainOff(setting);
            return false;
        }
        created = true;
    }
    if (!setting.feeder_enable) {
        if (created) {
            LW_LOG(ERROR) << "Wire feeder function not activated, feeder_enable="
                          << setting.feeder_enable;
        }
    } else if (manager->getWirer()->isEmpty()) {
        if (!manager->createWireMachine(setting)) {
            LW_LOG(ERROR) << "Create WireMachine failed";
            welder_SwitchMainOff(setting);
            return false;
        }
        created = true;
    }
    if (created) {
        LW_LOG(INFO) << "Connect to welder success";
    }
    return true;
}

void LaserWeldControl::welder_SwitchMainOff(laserweld::LaserWeldSettingConfig setting) {
    setting.laser_main_enable = false;
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    if (!settings) {
        return;
    }
    settings->set(setting);
    settings->trigger(kemra::EVENT_VALUE_CHANGED);
}

bool LaserWeldControl::disconnectWelder() {
    WeldingMachineManager* manager = WeldingMachineManager::instance();
    if (manager->getWelder()->isEmpty() && manager->getWirer()->isEmpty()) {
        return true;
    }
    // A step of a running weld holds the machines while it runs: one that ran between the
    // switch-off and the drop left its output on with nothing left to switch it off.
    if (isInLoopThread() || !m_loopAccepting) {
        welder_DropOnLoop();
        return true;
    }
    auto dropped = std::make_shared<std::promise<void>>();
    std::future<void> done = dropped->get_future();
    runInLoop([this, dropped] {
        welder_DropOnLoop();
        dropped->set_value();
    });
    // A loop shutting down may never run it.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (!m_loopAccepting) {
            welder_DropOnLoop();
            break;
        }
    }
    return true;
}

void LaserWeldControl::welder_DropOnLoop() {
    // Once the empty machines are in, nothing can reach the outputs any more: switch them
    // off first, so dropping the welder mid-weld never leaves the laser or gas on. Leaving
    // the weld step first lets a speed-matching tick in flight finish before the switch-off.
    step_Update(LASER_OVER);
    ForceResetLaserOff();
    // A switch-off still being tried needs the machines it writes to.
    offOutput_WaitRetries();
    WeldingMachineManager* manager = WeldingMachineManager::instance();
    manager->deleteWeldMachine();
    manager->deleteWireMachine();
}

int LaserWeldControl::getWeldSpeed(
    const std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>& frame) {
    auto params = kemra::dataObject<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG);
    std::map<std::string, laserweld::LsData> recipes;
    if (params) {
        recipes = params->get().ls_data;
    }
    std::string id;
    if (checkLaserDataID()) {
        id = getLaserDataID();
    } else if (!findPreviousLaserDataID(id, frame)) {
        LW_LOG(ERROR) << "findPreviousLaserDataID Failed, Not Found LaserOn/LsParaSet Command";
        report(1004109, "1004109.NotFound", "");
        return 0;
    } else if (!checkLaserDataID(id)) {
        LW_LOG(ERROR) << "laserDataID is not exist, LaserDataID:" << id;
        report(1004109, "1004109.NotExit", "");
        return 0;
    }
    return recipes[id].params.welding_speed;
}

std::ostream& operator<<(std::ostream& out, const tarnel_api::const_data::pose::PointAPI& point) {
    const auto& pose = point.pose;
    out << "point:{pose:{{" << pose.position[0] << "," << pose.position[1] << ","
        << pose.position[2] << "}, {" << pose.orientation[0] << "," << pose.orientation[1] << ","
        << pose.orientation[2] << "," << pose.orientation[3] << "}}";
    out << " is_joint: " << (point.is_joint ? 1 : 0) << " joint:{{";
    for (double value : point.joint) {
        out << value << " ";
    }
    out << "} ext:{";
    for (double value : point.ext) {
        out << value << " ";
    }
    out << "}} arm_angle:" << point.arm_angle << " confdata:{";
    for (size_t i = 0; i < point.confdata.size(); ++i) {
        out << (i == 0 ? "" : " ") << point.confdata[i];
    }
    return out;
}

// ---- speed matching ----

void LaserWeldControl::paramMatch_Loop() {
    std::lock_guard<std::mutex> lock(m_paramMatchMutex);
    if (m_step.load() != LASER_WELDING || !m_param_match_on.load() || m_welding_motion_pause) {
        return;
    }
    if (!powerMatch_HasDataID()) {
        return;
    }
    const std::string id = powerMatch_GetDataID();
    auto object = kemra::dataObject<laserweld::LaserWeldParamMatch>(laserweld::WELD_PARAM_MATCH);
    if (!object) {
        return;
    }
    const laserweld::LaserWeldParamMatch tables = object->get();
    if (tables.param_match.count(id) == 0) {
        return;
    }
    const double speed = tarnel_api::plugin_motion::getTcpSpeedVel();
    for (int channel = 0; channel < 3; ++channel) {
        powerMatch_SetChannel(channel, tables, id, speed);
    }
}
