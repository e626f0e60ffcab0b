// Parameter ramps (by time and by the path of the next move), speed matching, the motion
// callbacks of the weld moves, the arc-start and arc-end ramps, the laser-off trigger
// preparation with the end delays, and the wire feed speed output.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ios>
#include <optional>
#include <sstream>

#include "control/laser_weld_control.h"
#include "control/laser_weld_current_config.h"
#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "hardware/machine_defs.h"
#include "hardware/numeric_convert.h"
#include "hardware/wire_machine_base.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/user_log.h"

// The shared channel code logs under the name of the channel operation it runs for.
#define LW_LOG_AS(level, func) LOG(level) << "[LASERWELD::" << (func) << ":" << __LINE__ << "]:"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
using DoubleMs = std::chrono::duration<double, std::milli>;

// Floor of the delay ramp_RunAt hands to RunAfter. A tick that is 3 ms late would ask for -3 ms;
// it asks for 0.1 ms instead and still goes through the timer.
constexpr double kOverdueTickMs = 0.1;

// Hands the caller a copy of the settings to work on. Nullopt means the data object itself is not
// there, so a caller can tell missing settings from default ones.
std::optional<laserweld::LaserWeldSettingConfig> findSettings() {
    auto settings =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    if (!settings) {
        return std::nullopt;
    }
    return settings->get();
}

// For callers that go on without settings: they then work with the values of a default-constructed
// record, limits such as laser_power and max_feed_speed included.
laserweld::LaserWeldSettingConfig settingsOrDefault() {
    return findSettings().value_or(laserweld::LaserWeldSettingConfig());
}

// Looks the id up inside the modify callback and copies out that one record's params, so no
// iterator or reference leaves the callback. A missing data object and an unknown id both give
// nullopt.
std::optional<laserweld::LsParam> findRecipe(const std::string& id) {
    auto params = kemra::dataObject<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG);
    if (!params) {
        return std::nullopt;
    }
    return params->modify(
        [&](const laserweld::LaserWeldParameters& value) -> std::optional<laserweld::LsParam> {
            auto it = value.ls_data.find(id);
            if (it == value.ls_data.end()) {
                return std::nullopt;
            }
            return it->second.params;
        });
}

// An id that is not a key reads as a default record, as a lookup into a copy of the map does.
laserweld::LsParam recipeOrDefault(const std::string& id) {
    return findRecipe(id).value_or(laserweld::LsParam());
}

// Sums of recipe times can pass the int range; they saturate instead of wrapping.
int saturateMs(long long ms) {
    // A negative sum is a time that has already run out. In laserOff_RemainingDelays a wire time
    // of 300 ms that began 450 ms ago gives -150, which reads as no wait.
    if (ms <= 0) {
        return 0;
    }
    return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Whole milliseconds since a steady-clock time point, rounded down. A point that lies after the
// clock reading counts as 0, so the callers' subtractions do not lengthen a delay.
long long msSince(Clock::time_point then) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
    return std::max<long long>(elapsed, 0);
}

// Nearest integer, halves away from zero, saturating at the int limits.
int roundToInt(double value) {
    return numeric::toInt32(std::round(value));
}

// Text for the log, such as {a : 1, b : 0}, in the unspecified order of the map. It walks the map
// without a lock of its own; paramRamp_FindCancel holds the cancel mutex while it calls this.
std::string cancelTagsText(const std::unordered_map<std::string, bool>& tags) {
    std::string text = "{";
    for (const auto& entry : tags) {
        if (text.size() > 1) {
            text += ", ";
        }
        text += entry.first + " : " + (entry.second ? "1" : "0");
    }
    return text + "}";
}

using laserweld::current::sixDecimals;

// From the ramp-down's start until the laser step: the laser still burns at the ramp's values.
bool inRampDownPhase(uint16_t step) {
    // Compares step codes by their numeric order, so both ends and the codes between them have to
    // stay in that order in the enum.
    return step >= LASER_OFF_RAMP_START && step <= LASER_OFF_STOP_LASER;
}

// The next value of an arc-end tick. An end value above the present one (a negative step) is
// written at once and held: stepping on from there would climb past it.
double rampDownNext(double current, double delta, double target) {
    // From 1000 towards 200 with a delta of 300 the ticks give 700, 400 and then 200, since 100
    // would pass the end value. From 500 towards 800 the delta is negative and the first tick
    // gives 800.
    return delta < 0 ? target : std::max(target, current - delta);
}

int positiveOrZero(int ms) {
    return ms < 1 ? 0 : ms;
}

}  // namespace

// ---- channel descriptions of the arc-start and arc-end ramps ----

// How a channel rounds the value of a tick: power and frequency keep whole numbers, the wire
// speed is written whole but ramps on unrounded, the duty cycle is not rounded.
enum class RampRounding { None, Stored, Written };

// One row describes one channel, so weldRamp_UpTick and weldRamp_DownTick can serve several
// outputs with the same code. The timers capture a row by reference, so a row needs static
// storage: a temporary one would be gone when the next tick runs.
struct LaserWeldControl::WeldRampDef {
    // Selects the ramp state inside the control object. The row itself is constant and holds no
    // progress; current value, target and remaining time live in the channel.
    WeldRampChannel LaserWeldControl::*channel;
    int (*write)(LaserWeldControl& control, double value);
    const char* start_fn;
    const char* step_fn;
    // Nominal time between two writes. A ramp shorter than this uses its whole length as its one
    // tick.
    int tick_ms;
    RampRounding rounding;
    // Phase bit reported when the channel is done, also when it had nothing to ramp or its output
    // is disabled. An error or a pause does not report it.
    LaserWeldStep bit;
    const char* direct_log;
    const char* start_log;
    const char* end_log;
    const char* pause_log;  // arc-start channels
    const char* skip_log;   // arc-end channels: started after the laser advance close
    const char* abort_log;  // arc-end channels: advance close while ramping
    const char* key;
    const char* label;
    const char* report_log;
    bool decimals;  // the failed value is reported with six decimals

    static const WeldRampDef kPowerUp, kFreqUp, kDutyUp, kWireUp;
    static const WeldRampDef kPowerDown, kFreqDown, kDutyDown, kWireDown;
};

namespace {

int writePower(LaserWeldControl& c, double value) {
    return c.setLaserPower(value);
}
int writeFrequency(LaserWeldControl& c, double value) {
    return c.setLaserFrequency(value);
}
int writeDuty(LaserWeldControl& c, double value) {
    return c.setLaserDutyCycle(value);
}
// wireFeed_SetSpeed takes a whole speed, so the double of the ramp is converted here through the
// numeric helper and not by a bare cast.
int writeWire(LaserWeldControl& c, double value) {
    const int speed = numeric::toInt32(value);
    return c.wireFeed_SetSpeed(speed);
}

}  // namespace

// Power going up drops the fraction of the stored value in each tick, so the ramp can fall a
// little behind the straight line. The closing tick writes the exact target and makes up for it.
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kPowerUp{
    &LaserWeldControl::m_powerUpRamp,
    writePower,
    "weldRamp_StartPowerUp",
    "weldRamp_PowerUpStep",
    20,
    RampRounding::Stored,
    LASER_ON_LASER_RAMP_POWER_OK,
    "ramp_time=0, 直接设置目标功率",
    "Inter",
    "End PowerRampUp",
    "End PowerRampUp,maybe stopwitherror",
    "",
    "",
    "1003001.SetPower",
    "Power",
    "Report user log :1003001.SetPower",
    false};
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kFreqUp{
    &LaserWeldControl::m_freqUpRamp,
    writeFrequency,
    "weldRamp_StartFreqUp",
    "weldRamp_FreqUpStep",
    20,
    RampRounding::Stored,
    LASER_ON_LASER_RAMP_FREQUENCY_OK,
    "ramp_time=0, 直接设置目标频率",
    "Start FrequencyRampUp",
    "End weldRamp_FreqUpStep",
    "End weldRamp_FreqUpStep,maybe stopwitherror",
    "",
    "",
    "1003001.SetFrequency",
    "Frequency",
    "Report user log :1003001.SetFrequency",
    false};
// The duty cycle ticks every 5 ms and keeps its fractions, both in the stored value and in what is
// written. A failed value is therefore reported with decimals.
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kDutyUp{
    &LaserWeldControl::m_dutyUpRamp,
    writeDuty,
    "weldRamp_StartDutyUp",
    "weldRamp_DutyUpStep",
    5,
    RampRounding::None,
    LASER_ON_LASER_RAMP_DUTYCYCLE_OK,
    "ramp_time=0, 直接设置目标占空比",
    "Start DutyCycleRampUp",
    "End weldRamp_DutyUpStep",
    "End weldRamp_DutyUpStep,maybe stopwitherror",
    "",
    "",
    "1003001.SetDutyCycle",
    "DutyCycle",
    "Report user log :1003001.SetDutyCycle",
    true};
// The wire speed is written whole while the channel keeps the fraction. A stored 12.6 goes out as
// 12, and the next increment starts from 12.6, so rounding losses do not add up.
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kWireUp{
    &LaserWeldControl::m_wireUpRamp,
    writeWire,
    "weldRamp_StartWireSpeedUp",
    "weldRamp_WireSpeedUpStep",
    5,
    RampRounding::Written,
    LASER_ON_LASER_RAMP_FEEDSPEED_OK,
    "ramp_time=0, 直接设置目标送丝速度",
    "Inter",
    "End FeedSpeed RampUp",
    "End FeedSpeed,maybe stopwitherror",
    "",
    "",
    "1003001.SetFeedSpeed",
    "FeedSpeed",
    "Report user log :1003001.SetFeedSpeed",
    true};
// Unlike its arc-start counterpart this row does not round the power, and a failed value is
// reported with six decimals. The skip and abort texts belong to the two places where an advance
// close of the laser ends an arc-end channel.
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kPowerDown{
    &LaserWeldControl::m_powerDownRamp,
    writePower,
    "weldRamp_StartPowerDown",
    "weldRamp_PowerDownStep",
    20,
    RampRounding::None,
    LASER_OFF_RAMP_POWER_OK,
    "ramp_time=0, 直接设置目标功率",
    "Start",
    "End",
    "",
    "skip power ramp, already advance-closed",
    "power ramp aborted, advance-closed",
    "1003001.SetPower",
    "Power",
    "Report user log :1003001.SetPower",
    true};
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kFreqDown{
    &LaserWeldControl::m_freqDownRamp,
    writeFrequency,
    "weldRamp_StartFreqDown",
    "weldRamp_FreqDownStep",
    20,
    RampRounding::None,
    LASER_OFF_RAMP_FREQUENCY_OK,
    "ramp_time=0, 直接设置目标频率",
    "Start weldRamp_StartFreqDown",
    "End",
    "",
    "skip freq ramp, already advance-closed",
    "freq ramp aborted, advance-closed",
    "1003001.SetFrequency",
    "Frequency",
    "Report user log :1003001.SetFrequency",
    true};
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kDutyDown{
    &LaserWeldControl::m_dutyDownRamp,
    writeDuty,
    "weldRamp_StartDutyDown",
    "weldRamp_DutyDownStep",
    5,
    RampRounding::None,
    LASER_OFF_RAMP_DUTYCYCLE_OK,
    "ramp_time=0, 直接设置目标占空比",
    "Start weldRamp_StartDutyDown",
    "End",
    "",
    "skip duty ramp, already advance-closed",
    "duty ramp aborted, advance-closed",
    "1003001.SetDutyCycle",
    "DutyCycle",
    "Report user log :1003001.SetDutyCycle",
    true};
// The wire ramp-down has its own tick (it carries a batch); this row serves its texts and its
// failure report.
const LaserWeldControl::WeldRampDef LaserWeldControl::WeldRampDef::kWireDown{
    &LaserWeldControl::m_wireDownRamp,
    writeWire,
    "weldRamp_StartWireSpeedDown",
    "weldRamp_WireSpeedDownStep",
    20,
    RampRounding::Written,
    LASER_OFF_RAMP_FEEDSPEED_OK,
    "ramp_time=0, 直接设置目标送丝速度",
    "Start weldRamp_StartWireSpeedDown batch=",
    "End",
    "",
    "",
    "",
    "1003001.SetFeedSpeed",
    "FeedSpeed",
    "Report user log :1003001.SetFeedSpeed",
    true};

// Values of a planned ramp-down, fixed when it is planned.
struct LaserWeldControl::RampDownPlan {
    Clock::time_point start;  // when the channels are due to start
    // Zero means no ramp: the channels write their end values directly when they start.
    int ramp_ms = 0;
    double start_power = 0.0;
    double end_power = 0.0;
    double start_frequency = 0.0;
    double end_frequency = 0.0;
    double start_duty = 0.0;
    double end_duty = 0.0;
    double start_wire = 0.0;
    double end_wire = 0.0;
    // When false, the wire channel is not ramped and weldRamp_StartDownChannels reports its bit at
    // once.
    bool ramp_wire = false;
};

// ---- parameter-ramp engine: request, cancel tags, running tags ----

LaserWeldControl::ParamRampOption::ParamRampOption(uint32_t batch, std::function<void()> finish,
                                                   std::string name, int step)
    : batch_id(batch), on_finish(std::move(finish)), tag(std::move(name)), step_ms(step) {
    // The running tags and the cancel tags are keyed by this text. Two unnamed ramps with an empty
    // tag would share one entry, and the end of one would make the other look finished, so an
    // unnamed ramp takes the next number of an atomic counter: "1", "2" and so on.
    if (tag.empty()) {
        static std::atomic<uint64_t> counter{0};
        tag = std::to_string(++counter);
    }
}

// Leaves a request that the ramp's next tick picks up; nothing is stopped here. With finish set
// the ramp jumps to its last value and calls on_finish, otherwise it stops where it is. The tag
// "all" addresses all ramps. emplace keeps an existing entry, so a second request for the same tag
// does not change its finish flag until the tag is cleared.
void LaserWeldControl::paramRamp_SetCancelTag(const std::string& tag, bool finish) {
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_cancel_mutex);
    param_ramp_cancel_tags.emplace(tag, finish);
}

// Requests stay in the map until they are cleared here, and a later ramp with the same tag would
// be cancelled by one left behind. "all" empties the whole map, not just the entry of that name.
void LaserWeldControl::paramRamp_ClearCancelTag(const std::string& tag) {
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_cancel_mutex);
    if (tag == "all") {
        param_ramp_cancel_tags.clear();
    } else {
        param_ramp_cancel_tags.erase(tag);
    }
}

void LaserWeldControl::paramRamp_RegisterTag(const std::string& tag) {
    std::lock_guard<std::mutex> lock(param_ramp_tag_mutex);
    param_ramp_running_tags.insert(tag);
}

// Wakes all waiters because they may wait for different tags. The erase is done under the mutex
// their condition is checked with, so no waiter can miss it.
void LaserWeldControl::paramRamp_UnregisterTag(const std::string& tag) {
    std::lock_guard<std::mutex> lock(param_ramp_tag_mutex);
    param_ramp_running_tags.erase(tag);
    param_ramp_tag_cv.notify_all();
}

// Blocks until the tag is no longer among the running ones; "all" waits until no ramp is running.
// A tag that was not registered counts as finished. A timeout below 1 ms waits without limit, and
// a timeout that runs out returns just like a finished ramp, so the caller cannot tell them apart.
void LaserWeldControl::paramRamp_WaitTagFinished(const std::string& tag, int timeout_ms) {
    std::unique_lock<std::mutex> lock(param_ramp_tag_mutex);
    auto finished = [&] {
        return tag == "all" ? param_ramp_running_tags.empty()
                            : param_ramp_running_tags.count(tag) == 0;
    };
    if (timeout_ms < 1) {
        param_ramp_tag_cv.wait(lock, finished);
    } else {
        param_ramp_tag_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), finished);
    }
}

// Reports whether a request addresses this tag. The entry for "all" is read first and the ramp's
// own entry second, so the own finish flag wins when both exist. The finish argument is left
// untouched when the result is false.
bool LaserWeldControl::paramRamp_FindCancel(const std::string& tag, bool* finish) {
    boost::shared_lock<boost::shared_mutex> lock(param_ramp_cancel_mutex);
    if (param_ramp_cancel_tags.empty()) {
        return false;
    }
    bool cancelled = false;
    auto all = param_ramp_cancel_tags.find("all");
    if (all != param_ramp_cancel_tags.end()) {
        cancelled = true;
        *finish = all->second;
        LW_LOG(WARN) << tag << " End , ramp is canceled, cancel_tag is all,param_ramp_cancel_tags:"
                     << cancelTagsText(param_ramp_cancel_tags);
    }
    auto own = tag.empty() ? param_ramp_cancel_tags.end() : param_ramp_cancel_tags.find(tag);
    if (own != param_ramp_cancel_tags.end()) {
        cancelled = true;
        *finish = own->second;
        LW_LOG(INFO) << tag << " End , ramp is canceled, cancel_tag:" << tag
                     << ",param_ramp_cancel_tags:" << cancelTagsText(param_ramp_cancel_tags);
    }
    return cancelled;
}

// Common gate of the time and the path ramps, run before a tick does its own work. True means the
// ramp is over and the caller must release its tag. The order matters: a stale batch, virtual
// welding or an ended weld stop the ramp without a write, a pause writes zero, and a cancel
// request is looked at last.
bool LaserWeldControl::paramRamp_EndsBeforeStep(uint32_t batch_id, const std::string& tag,
                                                double last_value,
                                                const std::function<bool(double)>& set_param_cb,
                                                const std::function<void()>& on_finish) {
    const uint32_t batch = param_ramp_batch.load();
    // A newer batch owns the outputs by now, so an old ramp leaves them alone.
    // weldRamp_RampDownByTime raises the number for this: a ramp still running from the weld ends
    // at its next tick and does not write over the arc-end values.
    if (batch_id != batch) {
        LW_LOG(INFO) << tag << " End ,batch_id(" << batch_id << ") != param_ramp_batch(" << batch
                     << ")";
        return true;
    }
    if (isVirtualWelding()) {
        LW_LOG(INFO) << tag << " End ,IsVirtuaWelding: "
                     << "1";
        return true;
    }
    if (!weldState_IsWelding()) {
        LW_LOG(INFO) << tag << " End , weldState_IsWelding is false";
        return true;
    }
    // A paused weld gets a zero and not the last value, and on_finish is not called, because the
    // ramp did not reach its end.
    if (m_welding_motion_pause.load()) {
        set_param_cb(0.0);
        LW_LOG(INFO) << tag << " End , m_welding_motion_pause true";
        return true;
    }
    bool finish = false;
    if (!paramRamp_FindCancel(tag, &finish)) {
        return false;
    }
    // A cancel with finish brings the output to the ramp's last value first and calls on_finish
    // afterwards, so the callback finds the end value written. A cancel without it leaves the
    // output at the value of the last tick.
    if (finish) {
        set_param_cb(last_value);
    }
    LW_LOG(INFO) << tag << " End "
                 << ",is_cancel:"
                 << "1"
                 << ",is_finish:" << (finish ? "1" : "0");
    if (finish && on_finish) {
        on_finish();
    }
    return true;
}

// ---- parameter-ramp engine by time ----

void LaserWeldControl::ramp_RunAt(std::function<void()> tick, Clock::time_point due) {
    // A tick whose time has passed runs at once, still as a registered timer (RunAfter makes
    // one of a delay from 0.1 ms on) that a stop cancels like any other.
    const double delay_ms = DoubleMs(due - Clock::now()).count();
    // The delay is worked out from an absolute due time, so the time spent in a tick, or a late
    // start of it, is not added to the following ones.
    RunAfter(std::move(tick), std::max(delay_ms, kOverdueTickMs));
}

// Ramps a value in equal steps through set_param_cb. The first value is not written here; the
// first write comes one period later and is already one step on. If the callback is empty or a
// value is not finite, nothing is written and on_finish is not called.
void LaserWeldControl::paramRamp_StartByTime(double first_value, double last_value, int ramp_ms,
                                             std::function<bool(double)> set_param_cb,
                                             const ParamRampOption& option) {
    LW_LOG(INFO) << option.tag << " Inter";
    if (!set_param_cb) {
        LW_LOG(ERROR) << option.tag << "End , set_param_cb is empty";
        return;
    }
    // The difference is tested too: two finite values of opposite sign can be so large that their
    // difference is infinite, and the step would then be as well.
    if (!std::isfinite(first_value) || !std::isfinite(last_value) ||
        !std::isfinite(last_value - first_value)) {
        LW_LOG(ERROR) << option.tag << " End , value is not finite, first_value:" << first_value
                      << ",last_value:" << last_value;
        return;
    }
    int period = option.step_ms < 5 ? 5 : option.step_ms;
    int count = ramp_ms / period;
    // A ramp shorter than one period becomes a single step of its own length: 12 ms with a period
    // of 20 gives a count of 1 and a period of 12.
    if (count < 1) {
        count = 1;
        period = ramp_ms;
    }
    // Reached with a ramp time of zero or less. The last value is written at once and no tag is
    // registered, so a wait for this tag returns immediately.
    if (period <= 0) {
        set_param_cb(last_value);
        LW_LOG(WARN) << option.tag << " End , time_step == 0";
        if (option.on_finish) {
            option.on_finish();
        }
        return;
    }
    if (std::fabs(last_value - first_value) < 1e-7) {
        set_param_cb(last_value);
        LW_LOG(WARN) << option.tag << " End , first_value == last_calue";
        if (option.on_finish) {
            option.on_finish();
        }
        return;
    }
    ParamRampByTimeContext ctx;
    ctx.batch_id = option.batch_id;
    ctx.on_finish = option.on_finish;
    ctx.tag = option.tag;
    ctx.step_ms = option.step_ms;
    ctx.first_value = first_value;
    ctx.last_value = last_value;
    ctx.ramp_ms = ramp_ms;
    ctx.set_param_cb = std::move(set_param_cb);
    ctx.time_step = period;
    // With 103 ms and a period of 20 the count is 5, so the fifth tick reaches the last value. At
    // the sixth 3 ms are still left and the value is held by the clamp; the seventh, due at 140
    // ms, finds -17 ms and ends the ramp.
    ctx.delta = (last_value - first_value) / count;
    ctx.started = Clock::now();
    // Registered before the timer is armed. The other way round a quick tick could unregister the
    // tag first, and the later registration would leave it marked as running.
    paramRamp_RegisterTag(ctx.tag);
    const double remaining = ramp_ms;
    ramp_RunAt(
        [this, first_value, remaining, ctx] { paramRamp_StepByTime(first_value, remaining, ctx); },
        ctx.started + Ms(ctx.time_step));
    LW_LOG(INFO) << option.tag << " End";
}

void LaserWeldControl::paramRamp_StepByTime(double current, double remaining_ms,
                                            const ParamRampByTimeContext& ctx) {
    if (paramRamp_EndsBeforeStep(ctx.batch_id, ctx.tag, ctx.last_value, ctx.set_param_cb,
                                 ctx.on_finish)) {
        // Each way out of this method that arms no new timer has to release the tag, otherwise
        // paramRamp_WaitTagFinished would go on waiting for a ramp that no longer ticks.
        paramRamp_UnregisterTag(ctx.tag);
        return;
    }
    // The closing tick writes the exact last value, which removes what floating-point steps may
    // have left over. on_finish runs before the tag is released, so a waiter wakes only after the
    // callback is through.
    if (remaining_ms <= 0) {
        ctx.set_param_cb(ctx.last_value);
        LW_LOG(INFO) << ctx.tag << " End";
        if (ctx.on_finish) {
            ctx.on_finish();
        }
        paramRamp_UnregisterTag(ctx.tag);
        return;
    }
    const double next = current + ctx.delta;
    // The side of the clamp follows the direction of the ramp, so a surplus step stops at the last
    // value whether the ramp rises or falls.
    const double value =
        ctx.delta > 0 ? std::min(next, ctx.last_value) : std::max(next, ctx.last_value);
    // A refused write ends the ramp where it stands: no further tick and no on_finish, so a caller
    // must not rely on the callback as the only sign of the end.
    if (!ctx.set_param_cb(value)) {
        LW_LOG(ERROR) << ctx.tag << " End, set_param_cb(" << value << ") false";
        paramRamp_UnregisterTag(ctx.tag);
        return;
    }
    // With a 100 ms ramp and a step of 20 the first tick leaves 80, and the next is due at 100 -
    // 80 + 20 = 40 ms after the start.
    const double remaining = remaining_ms - ctx.time_step;
    // Tick k is handed ramp_ms - (k - 1) x time_step: this one is due at k x time_step.
    const auto due = ctx.started + std::chrono::duration_cast<Clock::duration>(
                                       DoubleMs(ctx.ramp_ms - remaining + ctx.time_step));
    ramp_RunAt([this, value, remaining, ctx] { paramRamp_StepByTime(value, remaining, ctx); }, due);
}

// ---- parameter-ramp engine by distance ----

void LaserWeldControl::paramRamp_PrepareByPos(double first_value, double last_value,
                                              const laserweld::LASER_CMD_DATA& cmd,
                                              std::function<bool(double)> set_param_cb,
                                              const ParamRampOption& option) {
    LW_LOG(INFO) << option.tag << " Inter";
    if (!set_param_cb) {
        LW_LOG(ERROR) << option.tag << "End , set_param_cb is empty";
        return;
    }
    if (!std::isfinite(first_value) || !std::isfinite(last_value) ||
        !std::isfinite(last_value - first_value)) {
        LW_LOG(ERROR) << option.tag << " End , value is not finite, first_value:" << first_value
                      << ",last_value:" << last_value;
        return;
    }
    // The ramp is only stored here, with its values fixed now. paramRamp_StartByPos arms it when
    // the move with the same command hash begins.
    ParamRampByPosContext ctx;
    ctx.batch_id = option.batch_id;
    ctx.on_finish = option.on_finish;
    ctx.tag = option.tag;
    ctx.step_ms = option.step_ms;
    ctx.first_value = first_value;
    ctx.last_value = last_value;
    ctx.cmd = cmd;
    // The distance queries use the line before the command's own. INT_MIN is kept as it is,
    // because subtracting one from it would overflow a signed int.
    ctx.cmd.line = cmd.line == INT_MIN ? INT_MIN : cmd.line - 1;
    ctx.set_param_cb = std::move(set_param_cb);
    ctx.tick_ms = option.step_ms < 5 ? 5 : option.step_ms;
    // Stays negative until paramRamp_StartByPos has asked for the real distance. A start distance
    // of zero or less cannot scale a ramp, and the first tick then goes straight to the last
    // value.
    ctx.start_distance = -1.0;
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_prepared_mutex);
    param_ramp_prepared.push_back(std::move(ctx));
}

// Starts the prepared ramps of one move, which may be several. A started ramp stays in the list,
// so paramRamp_FinishByPos can still find it when the move ends; its own end takes it out through
// paramRamp_ReleaseByPos.
void LaserWeldControl::paramRamp_StartByPos(const std::string& cmd_hash) {
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_prepared_mutex);
    for (auto it = param_ramp_prepared.begin(); it != param_ramp_prepared.end();) {
        if (!EqualsIgnoreCase(it->cmd.cmd_hash, cmd_hash)) {
            ++it;
            continue;
        }
        // The distance is stored in the list entry before the entry is copied below, so the
        // running ramp carries it as the length it is scaled by.
        const int ret =
            tarnel_api::plugin_motion::GetDistanceToDestination(it->start_distance, it->cmd.line);
        // A distance that is not a number cannot scale the ramp; it counts as a failed query.
        if (ret != 0 || !std::isfinite(it->start_distance)) {
            LW_LOG(ERROR) << it->tag << " GetDistanceToDestination(" << it->cmd.line
                          << ") error ,ret:" << ret << ",cmd_hash:" << cmd_hash;
            // A ramp whose distance is unknown is dropped before it ran: nothing is written and
            // on_finish is not called.
            it = param_ramp_prepared.erase(it);
            continue;
        }
        // The timer works on its own copy, since the list entry may be erased while the ramp is
        // still ticking.
        const ParamRampByPosContext ctx = *it;
        paramRamp_RegisterTag(ctx.tag);
        RunAfter([this, ctx] { paramRamp_StepByPos(ctx.first_value, ctx.start_distance, ctx); },
                 ctx.tick_ms);
        ++it;
    }
}

// Moves the value by the share of the path covered since the last tick, so the ramp follows the
// real motion and not the clock. The current value and the last distance are passed from tick to
// tick; the context stays the same.
void LaserWeldControl::paramRamp_StepByPos(double current, double prev_distance,
                                           const ParamRampByPosContext& ctx) {
    if (paramRamp_EndsBeforeStep(ctx.batch_id, ctx.tag, ctx.last_value, ctx.set_param_cb,
                                 ctx.on_finish)) {
        paramRamp_ReleaseByPos(ctx);
        return;
    }
    const double span = ctx.last_value - ctx.first_value;
    const char* end_text = nullptr;
    double cur_dis = -1.0;
    // The tests run in this order because each protects a later one: a start distance of zero
    // would divide by zero further down, and so would an equal first and last value in the
    // progress test. The position is queried only when the ramp still has a way to go.
    if (prev_distance <= 0 || ctx.start_distance <= 0) {
        end_text = " End";
    } else if (std::fabs(span) < 1e-7) {
        end_text = " End last_value === first_value";
    } else if ((current - ctx.first_value) / span >= 1.0) {
        end_text = " End ";
    } else {
        const int ret = tarnel_api::plugin_motion::GetDistanceToDestination(cur_dis, ctx.cmd.line);
        // Without a position the ramp cannot go on. It ends like a completed one, at its last
        // value, and does not stay at a value halfway.
        if (ret != 0 || !std::isfinite(cur_dis)) {
            LW_LOG(ERROR) << ctx.tag << " GetDistanceToDestination error line:" << ctx.cmd.line
                          << ",ret:" << ret;
            end_text = " End";
        }
    }
    // Shared ending of the cases above: the last value goes out, on_finish runs, then the tag and
    // the prepared entry are released.
    if (end_text) {
        ctx.set_param_cb(ctx.last_value);
        LW_LOG(INFO) << ctx.tag << end_text;
        if (ctx.on_finish) {
            ctx.on_finish();
        }
        paramRamp_ReleaseByPos(ctx);
        return;
    }
    const double covered = prev_distance - cur_dis;
    // The machine stands still or the distance grew. The tick repeats with the old distance and
    // value, so tiny movements add up until they count and a growing distance does not turn the
    // ramp back.
    if (covered < 1e-7) {
        LW_LOG(WARN) << ctx.tag << " distance increased, last"
                     << ",last_dis = " << prev_distance << ",cur_dis = " << cur_dis;
        RunAfter([this, current, prev_distance,
                  ctx] { paramRamp_StepByPos(current, prev_distance, ctx); },
                 ctx.tick_ms);
        return;
    }
    // With a start distance of 50, a drop from 50 to 45 is a tenth of the path. A ramp from 1000
    // to 2000 then rises by 100 to 1100.
    const double fraction = std::min(covered / ctx.start_distance, 1.0);
    const double next = current + fraction * span;
    const double value = span > 0 ? std::min(next, ctx.last_value) : std::max(next, ctx.last_value);
    if (!ctx.set_param_cb(value)) {
        LW_LOG(ERROR) << ctx.tag << " End, set_param_cb(" << value << ") false";
        paramRamp_ReleaseByPos(ctx);
        return;
    }
    RunAfter([this, value, cur_dis, ctx] { paramRamp_StepByPos(value, cur_dis, ctx); },
             ctx.tick_ms);
}

// Called when the move has ended. It leaves a finishing cancel request, so the ramp's own next
// tick writes the last value and no second thread writes it here. The cancel mutex is taken inside
// the prepared mutex; code that needs both has to keep this order.
void LaserWeldControl::paramRamp_FinishByPos(const std::string& cmd_hash) {
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_prepared_mutex);
    for (auto it = param_ramp_prepared.begin(); it != param_ramp_prepared.end();) {
        if (EqualsIgnoreCase(it->cmd.cmd_hash, cmd_hash)) {
            paramRamp_SetCancelTag(it->tag, true);
            it = param_ramp_prepared.erase(it);
        } else {
            ++it;
        }
    }
}

bool LaserWeldControl::paramRamp_HasPreparedByPos(const std::string& cmd_hash) {
    boost::shared_lock<boost::shared_mutex> lock(param_ramp_prepared_mutex);
    return std::any_of(param_ramp_prepared.begin(), param_ramp_prepared.end(),
                       [&](const ParamRampByPosContext& ctx) {
                           return EqualsIgnoreCase(ctx.cmd.cmd_hash, cmd_hash);
                       });
}

// Tag and hash must both match, so the other ramps prepared for the same move stay in the list.
void LaserWeldControl::paramRamp_RemovePreparedByPos(const std::string& tag,
                                                     const std::string& cmd_hash) {
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_prepared_mutex);
    param_ramp_prepared.remove_if([&](const ParamRampByPosContext& ctx) {
        return ctx.tag == tag && EqualsIgnoreCase(ctx.cmd.cmd_hash, cmd_hash);
    });
}

// Forgets what is prepared but does not stop a running ramp, which works on its own copy. Stopping
// that takes a cancel tag, a new batch, a pause or the end of the weld.
void LaserWeldControl::paramRamp_ClearPreparedByPos() {
    boost::unique_lock<boost::shared_mutex> lock(param_ramp_prepared_mutex);
    param_ramp_prepared.clear();
}

void LaserWeldControl::paramRamp_ResetPrepared() {
    paramRamp_ClearPreparedByPos();
}

// Takes the prepared mutex through the removal, and that mutex is not recursive, so this must not
// be called while it is held.
void LaserWeldControl::paramRamp_ReleaseByPos(const ParamRampByPosContext& ctx) {
    paramRamp_UnregisterTag(ctx.tag);
    paramRamp_RemovePreparedByPos(ctx.tag, ctx.cmd.cmd_hash);
}

// ---- speed matching ----

void LaserWeldControl::powerMatch_SetDataID(const std::string& id) {
    // Replaces the whole string through an atomically stored pointer. A reader on another thread
    // gets the old id or the new one, not a mixture, and needs no lock.
    std::atomic_store(&m_powerDataID, std::make_shared<const std::string>(id));
}

// Reads as an empty string as long as no id has been set.
std::string LaserWeldControl::powerMatch_GetDataID() const {
    std::shared_ptr<const std::string> id = std::atomic_load(&m_powerDataID);
    return id ? *id : std::string();
}

bool LaserWeldControl::powerMatch_HasDataID() {
    const std::string id = powerMatch_GetDataID();
    auto tables = kemra::dataObject<laserweld::LaserWeldParamMatch>(laserweld::WELD_PARAM_MATCH);
    return tables && tables->modify([&](const laserweld::LaserWeldParamMatch& value) {
        return value.param_match.count(id) > 0;
    });
}

void LaserWeldControl::lsParamMatch_On() {
    LW_LOG(INFO) << " m_param_match_on";
    m_param_match_on = true;
}

// Ends speed matching and, during a weld, writes the recipe's weld values back, because the
// outputs still hold the values of the last matched speed. Outside a weld the flag changes and no
// output is touched.
void LaserWeldControl::lsParamMatch_Off() {
    LW_LOG(INFO) << "lsParamMatch_Off";
    m_param_match_on = false;
    if (!weldState_IsWelding()) {
        LW_LOG(INFO) << "lsParamMatch_Off skip, weldState_IsWelding is false";
        return;
    }
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "lsParamMatch_Off skip, LaserDataID invalid";
        return;
    }
    const std::string id = getLaserDataID();
    const auto recipe = findRecipe(id);
    const auto settings = findSettings();
    // No default record is used here: its values would go straight to a burning laser. Without a
    // recipe or settings the outputs keep what they have.
    if (!recipe || !settings) {
        return;
    }
    // The setting caps the recipe: 3000 in the recipe with a limit of 2500 gives 2500.
    const double power = std::min(recipe->laser_power_weld, settings->laser_power);
    const double frequency = recipe->frequency_weld;
    const double duty = recipe->duty_cycle_weld;
    LW_LOG(INFO) << "lsParamMatch_Off restore weld param,laser_id:" << id << ",power:" << power
                 << ",frequency:" << frequency << ",dutycycle:" << duty;
    setLaserPower(power);
    setLaserFrequency(frequency);
    setLaserDutyCycle(duty);
}

// Writes one output from the speed table of this id: channel 0 is the power, 1 the frequency, 2
// the duty cycle. False means no value could be worked out or the write failed. A disabled output
// counts as success, since there is nothing to match on it.
bool LaserWeldControl::powerMatch_SetChannel(int channel,
                                             const laserweld::LaserWeldParamMatch& tables,
                                             const std::string& id, double tcp_speed) {
    auto found = tables.param_match.find(id);
    if (found == tables.param_match.end()) {
        return false;
    }
    // A speed that is not a number has no place in the table.
    if (!std::isfinite(tcp_speed)) {
        return false;
    }
    const laserweld::PowerData& table = found->second;
    double value = 0.0;
    switch (channel) {
        case 0: {
            if (!ParamMatch_PowerAtSpeed(table, &value, tcp_speed)) {
                return false;
            }
            // Half is added before the conversion to a whole number, so the power is matched to
            // the nearest one. The frequency is treated the same way, while the duty cycle keeps
            // its fraction.
            const double power = numeric::toInt32(value + 0.5);
            const int ret = setLaserPower(power);
            return ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED;
        }
        case 1: {
            if (!ParamMatch_FrequencyAtSpeed(table, &value, tcp_speed)) {
                LW_LOG(WARN) << "Frequency match calculation failed or function is disabled";
                return false;
            }
            const double frequency = numeric::toInt32(value + 0.5);
            const int ret = setLaserFrequency(frequency);
            if (ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED) {
                return true;
            }
            LW_LOG(ERROR) << "Failed to set frequency, error code: " << ret;
            return false;
        }
        case 2: {
            if (!ParamMatch_DutyCycleAtSpeed(table, &value, tcp_speed)) {
                LW_LOG(WARN) << "Duty cycle match calculation failed or function is disabled";
                return false;
            }
            const int ret = setLaserDutyCycle(value);
            if (ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED) {
                return true;
            }
            LW_LOG(ERROR) << "Failed to set duty cycle, error code: " << ret;
            return false;
        }
        default:
            return false;
    }
}

// ---- motion callbacks ----

void LaserWeldControl::motionCb_OnMoveStart(std::shared_ptr<laserweld::QuickMoveData> move) {
    if (!move) {
        LW_LOG(ERROR) << "motionCb_OnMoveStart without a move";
        return;
    }
    // The work is moved to the loop, and the captured shared pointer keeps the move's data alive
    // until it runs there.
    queueInLoop([this, move] {
        // The restart data is stored before the early return below, so it follows the moves that
        // start a weld as well.
        m_RestartData->set(*move);
        const laserweld::MoveCmdData& info = move->CmdInfo;
        LW_LOG(INFO) << "motionCb_OnMoveStart Inter m_RestartData.CmdInfo.cmdfile = "
                     << info.cmdfile;
        LW_LOG(INFO) << "motionCb_OnMoveStart Inter m_RestartData.CmdInfo.cmdline = "
                     << info.cmdline;
        const bool virtual_welding = isVirtualWelding();
        const bool previous = cmdCache_IsPrevCmd(info.cmdfile, info.cmdline, info.cmdTag);
        if (!virtual_welding && previous) {
            // The laser-on chain runs this weld's ramp-up itself.
            LW_LOG(INFO) << "motionCb_OnMoveStart Inter weldRamp_StartRampUp";
            return;
        }
        // Starts the ramps prepared for this move's hash. A move without a prepared ramp passes
        // through with no effect.
        if (paramRamp_HasPreparedByPos(info.cmdHash)) {
            paramRamp_StartByPos(info.cmdHash);
        }
    });
}

void LaserWeldControl::motionCb_OnMoveFinish(std::shared_ptr<laserweld::MoveCmdData> move) {
    if (!move) {
        LW_LOG(ERROR) << "motionCb_OnMoveFinish without a move";
        return;
    }
    queueInLoop([this, move] {
        // A ramp that reached its end during the move has already left the list. What is still
        // found here is behind the path and is brought to its last value.
        if (paramRamp_HasPreparedByPos(move->cmdHash)) {
            paramRamp_FinishByPos(move->cmdHash);
        }
    });
}

// ---- arc-start ramps ----

void LaserWeldControl::weldRamp_StartRampUp() {
    LW_LOG(INFO) << "Inter";
    if (!weldState_IsWelding()) {
        LW_LOG(WARN) << "weldState_IsWelding is false";
        return;
    }
    if (!checkLaserDataID()) {
        LW_LOG(WARN) << "checkLaserDataID error";
        return;
    }
    // Missing settings or an unknown recipe read as default records here, so the step still moves
    // on and the laser-on flow is not left waiting.
    const laserweld::LaserWeldSettingConfig setting = settingsOrDefault();
    const laserweld::LsParam recipe = recipeOrDefault(getLaserDataID());
    // Has to come before the channels start. A channel with no ramp time reports its bit at once,
    // and weldRamp_SetBit drops a bit when the step is not in the ramp phase.
    step_Update(LASER_ON_LASER_RAMP_START);
    const int ramp_ms = recipe.ramp_value_start < 2 ? 0 : recipe.ramp_value_start;
    const int keep_power = std::min(recipe.laser_power_weld, setting.laser_power);
    // Mode 2 ramps by time, mode 1 leaves the change to the path ramps, and any other value writes
    // the weld values directly and goes to the welding step.
    if (recipe.ramp_mode_start == 2) {
        step_Update(LASER_ON_LASER_RAMP_START);
        const int start_power = std::min(recipe.laser_power_start, setting.laser_power);
        LW_LOG(INFO) << "ramp_up_mode =" << recipe.ramp_mode_start;
        LW_LOG(INFO) << "start_power =" << start_power;
        LW_LOG(INFO) << "keep_power =" << keep_power;
        LW_LOG(INFO) << "ramp_up_time =" << ramp_ms;
        weldRamp_StartPowerUp(ramp_ms, start_power, keep_power);
        weldRamp_StartFreqUp(ramp_ms, recipe.frequency_start, recipe.frequency_weld);
        weldRamp_StartDutyUp(ramp_ms, recipe.duty_cycle_start, recipe.duty_cycle_weld);
        if (recipe.wire_feed_enable_start && setting.feeder_enable) {
            const int start_feed = std::min(recipe.feeding_speed_start, setting.max_feed_speed);
            const int keep_feed = std::min(recipe.feeding_speed_run, setting.max_feed_speed);
            LW_LOG(INFO) << "start_feeding_speed =" << start_feed;
            LW_LOG(INFO) << "keep_feeding_speed =" << keep_feed;
            weldRamp_StartWireSpeedUp(ramp_ms, start_feed, keep_feed);
        } else {
            // A wire that is not fed still has to report its bit, because the ramp phase waits for
            // the bits of its channels.
            weldRamp_SetBit(LASER_ON_LASER_RAMP_FEEDSPEED_OK);
        }
    } else if (recipe.ramp_mode_start == 1) {
        // The ramp follows the path; the outputs keep the start values of the laser-on flow.
        step_Update(LASER_ON_LASER_RAMP_START);
        step_Update(LASER_ON_LASER_RAMP_OK);
    } else {
        setLaserPower(keep_power);
        setLaserDutyCycle(recipe.duty_cycle_weld);
        setLaserFrequency(recipe.frequency_weld);
        step_Update(LASER_WELDING);
    }
}

void LaserWeldControl::weldRamp_StartPowerUp(int ramp_ms, double start, double target) {
    weldRamp_StartUpChannel(WeldRampDef::kPowerUp, ramp_ms, start, target);
}

void LaserWeldControl::weldRamp_StartFreqUp(int ramp_ms, double start, double target) {
    weldRamp_StartUpChannel(WeldRampDef::kFreqUp, ramp_ms, start, target);
}

void LaserWeldControl::weldRamp_StartDutyUp(int ramp_ms, double start, double target) {
    weldRamp_StartUpChannel(WeldRampDef::kDutyUp, ramp_ms, start, target);
}

void LaserWeldControl::weldRamp_StartWireSpeedUp(int ramp_ms, double start, double target) {
    weldRamp_StartUpChannel(WeldRampDef::kWireUp, ramp_ms, start, target);
}

// Entry for a single tick from outside. It takes the present moment as its due time, so the ticks
// that follow are spaced from this call. The frequency, duty cycle and wire speed versions below
// work alike.
void LaserWeldControl::weldRamp_PowerUpStep(const double& delta, const int& step_ms) {
    weldRamp_UpTick(WeldRampDef::kPowerUp, delta, step_ms, Clock::now());
}

void LaserWeldControl::weldRamp_FreqUpStep(const double& delta, const int& step_ms) {
    weldRamp_UpTick(WeldRampDef::kFreqUp, delta, step_ms, Clock::now());
}

void LaserWeldControl::weldRamp_DutyUpStep(const double& delta, const int& step_ms) {
    weldRamp_UpTick(WeldRampDef::kDutyUp, delta, step_ms, Clock::now());
}

void LaserWeldControl::weldRamp_WireSpeedUpStep(const double& delta, const int& step_ms) {
    weldRamp_UpTick(WeldRampDef::kWireUp, delta, step_ms, Clock::now());
}

void LaserWeldControl::weldRamp_StartUpChannel(const WeldRampDef& def, int ramp_ms, double start,
                                               double target) {
    WeldRampChannel& channel = this->*def.channel;
    // The ticks read current value, target and remaining time from the channel and get only the
    // increment handed over, so the channel must be loaded before the first tick.
    channel.start(start, target, ramp_ms);
    if (ramp_ms < 1) {
        LW_LOG_AS(INFO, def.start_fn) << def.direct_log;
        def.write(*this, target);
        weldRamp_SetBit(def.bit);
        return;
    }
    int tick = def.tick_ms;
    // With 110 ms and a tick of 20 the divisor is 5. Increments go out at 0, 20, 40, 60, 80 and
    // 100 ms, the sixth held at the target by the clamp, and the tick at 120 ms closes the ramp.
    int divisor = ramp_ms / tick;
    if (divisor == 0) {
        tick = ramp_ms;
        divisor = 1;
    }
    const double delta = (target - start) / divisor;
    LW_LOG_AS(INFO, def.start_fn) << def.start_log;
    // The first increment is written within this call, so the output leaves the start value
    // without waiting for a timer.
    weldRamp_UpTick(def, delta, tick, Clock::now());
}

void LaserWeldControl::weldRamp_UpTick(const WeldRampDef& def, double delta, int step_ms,
                                       Clock::time_point due) {
    WeldRampChannel& channel = this->*def.channel;
    // Held over the tests and the write. The laser-off preparation takes the same mutex, so it
    // falls before or after a whole tick and not between a test and its write.
    std::lock_guard<std::recursive_mutex> trigger(m_offTriggerMutex);
    // The arc-start phase is over and the outputs belong to a later one, so a leftover tick ends
    // without a write and without a bit.
    if (m_step.load() >= LASER_ON_LASER_RAMP_OK) {
        LW_LOG_AS(INFO, def.step_fn) << "End m_step >= LASER_ON_LASER_RAMP_OK";
        return;
    }
    const double target = channel.target.load();
    if (channel.remaining_ms.load() <= 0.0) {
        def.write(*this, target);
        LW_LOG_AS(INFO, def.step_fn) << def.end_log;
        weldRamp_SetBit(def.bit);
        return;
    }
    // A pause puts the output to zero and lets the ramp end: no new timer is armed and no bit is
    // set, so the phase does not count as complete.
    if (m_welding_motion_pause.load()) {
        LW_LOG_AS(WARN, def.step_fn) << def.pause_log;
        def.write(*this, 0.0);
        return;
    }
    double next = channel.current.load() + delta;
    // From 0 to 1000 in 300 ms the increment is 66.67. The stored value goes 66, 132, 198 and so
    // on to 990 after fifteen ticks, and the closing tick then writes 1000.
    if (def.rounding == RampRounding::Stored) {
        next = std::trunc(next);
    }
    // A ramp time that is no multiple of the tick takes one increment more than the span
    // holds; the value stops at the target instead of passing it.
    next = delta >= 0 ? std::min(next, target) : std::max(next, target);
    const double written = def.rounding == RampRounding::Written ? std::trunc(next) : next;
    const int ret = def.write(*this, written);
    // The channel moves on only after the machine took the value, so its current value matches
    // what was last written.
    if (ret == MACHINE_RET_OK) {
        channel.current = next;
        channel.consume(step_ms);
        // Counted from the tick's own due time and not from now. After a late tick the next one
        // follows sooner, and the ramp ends at its planned time.
        const Clock::time_point next_due = due + Ms(step_ms);
        ramp_RunAt([this, &def, delta, step_ms,
                    next_due] { weldRamp_UpTick(def, delta, step_ms, next_due); },
                   next_due);
        return;
    }
    // An output that is not in use counts as done. Its bit lets the phase complete without it.
    if (ret == MACHINE_RET_DISABLED) {
        LW_LOG_AS(INFO, def.step_fn) << def.end_log;
        weldRamp_SetBit(def.bit);
        return;
    }
    weldRamp_Fail(def, LASER_ON_LASER_RAMP_ERROR, written);
}

void LaserWeldControl::weldRamp_SetBit(LaserWeldStep bit) {
    // A channel bit belongs to its ramp phase. Once an error stop, a stop or the laser-off tail
    // has moved the step on, OR-ing it in would make a code of no phase (LASER_OVER | bit).
    const uint16_t phase = bit & 0xF000;
    const uint16_t step = m_step.load();
    // A bit of phase 0x4000 is taken while the step lies between 0x4000 and 0x400E. With the step
    // at 0x5000, or below 0x4000, it is dropped.
    if (step < phase || step > (phase | 0x000E)) {
        LW_LOG(INFO) << "ramp bit " << std::hex << static_cast<uint16_t>(bit)
                     << " dropped, step=" << step << std::dec;
        return;
    }
    step_Update(bit);
}

// Common failure end of the channels. The error step is set first, so the phase named in the user
// log is the error phase, and the stop comes last, after the failed value has been reported. No
// further tick is armed.
void LaserWeldControl::weldRamp_Fail(const WeldRampDef& def, LaserWeldStep error_step,
                                     double value) {
    step_Update(error_step);
    const std::string value_text =
        def.decimals ? sixDecimals(value) : std::to_string(numeric::toInt32(value));
    const std::string arg = "Phase:" + step_Name() + "," + def.label + ":" + value_text;
    LW_LOG_AS(WARN, def.step_fn) << def.report_log << " " << arg;
    tarnel_api::user_log::ReportUserLogAPI(1003001, def.key, arg);
    StopWithError();
}

// ---- arc-end ramps ----

void LaserWeldControl::weldRamp_RampDownByTime(const int& delay_ms) {
    LW_LOG(INFO) << "Inter";
    const laserweld::LaserWeldSettingConfig setting = settingsOrDefault();
    // Without a valid recipe id nothing is started: the step, the batch and the outputs stay as
    // they are.
    if (!checkLaserDataID()) {
        return;
    }
    // Ends the parameter ramps of the weld. They find a different batch at their next tick and
    // stop without a write, so they do not work against the arc-end channels.
    ++param_ramp_batch;
    int power = 0;
    int frequency = 0;
    int duty = 0;
    int wire = 0;
    // The ramp starts from what the outputs hold now, which speed matching may have moved away
    // from the recipe. The variables start at 0 so that a reading that brings nothing is
    // recognised below.
    getLaserPower(&power);
    getLaserFrequency(&frequency);
    getLaserDutyCycle(&duty);
    wireFeed_GetSpeed(&wire);
    const laserweld::LsParam recipe = recipeOrDefault(getLaserDataID());

    RampDownPlan plan;
    // A delay below 2 ms counts as none. The due time is fixed here, so the time until the
    // channels start is already part of the plan.
    plan.start = Clock::now() + Ms(delay_ms >= 2 ? delay_ms : 0);
    plan.ramp_ms = recipe.ramp_value_end < 2 ? 0 : recipe.ramp_value_end;
    int end_wire = recipe.wire_speed_end;
    // Without a ramp time the wire goes to 0, except in wire mode 1, where it keeps the recipe's
    // end speed because it feeds on after the laser.
    if (recipe.ramp_value_end < 2 && recipe.wire_mode_end != 1) {
        end_wire = 0;
    }
    // A reading of 0 is taken as no reading, and the recipe's weld value stands in. Starting from
    // 0 would put the first tick straight on the end value and skip the ramp.
    power = power == 0 ? recipe.laser_power_weld : power;
    frequency = frequency == 0 ? recipe.frequency_weld : frequency;
    duty = duty == 0 ? recipe.duty_cycle_weld : duty;
    wire = wire == 0 ? recipe.feeding_speed_run : wire;
    plan.start_power = std::min(power, setting.laser_power);
    plan.end_power = std::min(recipe.laser_power_end, setting.laser_power);
    plan.start_frequency = frequency;
    plan.end_frequency = recipe.frequency_end;
    plan.start_duty = duty;
    plan.end_duty = recipe.duty_cycle_end;
    plan.start_wire = std::min(wire, setting.max_feed_speed);
    plan.end_wire = std::min(end_wire, setting.max_feed_speed);
    plan.ramp_wire = recipe.wire_feed_enable_end && setting.feeder_enable;

    // Set before the delay and before the channels: their bits and ticks are accepted only within
    // the ramp-down phase.
    step_Update(LASER_OFF_RAMP_START);
    // A failed signal is logged and the ramp-down goes on, since the outputs are written through
    // their own calls.
    const int ret = wirer()->SetRampDownSignal(true);
    if (ret != 0) {
        std::shared_ptr<WireMachineBase> machine = wirer();
        LW_LOG(ERROR) << "WIRER->SetRampDownSignal"
                      << "iRet:" << ret << ",isEmpty:" << machine->isEmpty()
                      << ",isSimuMachine:" << machine->isSimuMachine();
    }
    if (delay_ms >= 2) {
        // The plan is captured by value, so the values read at the trigger are used after the
        // delay, whatever the outputs hold by then.
        RunAfter([this, plan] { weldRamp_StartDownChannels(plan); }, delay_ms);
        return;
    }
    LW_LOG(INFO) << "Start";
    weldRamp_StartDownChannels(plan);
}

void LaserWeldControl::weldRamp_StartDownChannels(const RampDownPlan& plan) {
    // A delayed start on the loop must not pass its advance-close test while the trigger's
    // close, running at once on the trigger thread, is between its zeros and its flag.
    std::lock_guard<std::recursive_mutex> trigger(m_offTriggerMutex);
    wirer()->SetRampDownSignal(true);
    // Due from the planned start: a late delayed start does not make the ramp end late.
    weldRamp_StartDownChannel(WeldRampDef::kPowerDown, plan.ramp_ms, plan.start_power,
                              plan.end_power, plan.start);
    weldRamp_StartDownChannel(WeldRampDef::kDutyDown, plan.ramp_ms, plan.start_duty, plan.end_duty,
                              plan.start);
    weldRamp_StartDownChannel(WeldRampDef::kFreqDown, plan.ramp_ms, plan.start_frequency,
                              plan.end_frequency, plan.start);
    if (!plan.ramp_wire) {
        weldRamp_SetBit(LASER_OFF_RAMP_FEEDSPEED_OK);
        return;
    }
    // The wire was closed during the delay. A ramp started now would feed it again, so just its
    // bit is reported.
    if (m_wire_feed_close.load()) {
        LW_LOG(INFO) << "skip weldRamp_StartWireSpeedDown, m_wire_feed_close true";
        weldRamp_SetBit(LASER_OFF_RAMP_FEEDSPEED_OK);
        return;
    }
    LW_LOG(WARN) << "keep_keep_speed = " << plan.start_wire
                 << " ,end_feed_speed == " << plan.end_wire;
    weldRamp_StartWireDown(plan.ramp_ms, plan.start_wire, plan.end_wire, plan.start);
}

// Starts a ramp-down that is due now, without a planned start time. The frequency and duty cycle
// versions below do the same.
void LaserWeldControl::weldRamp_StartPowerDown(int ramp_ms, double start, double target) {
    weldRamp_StartDownChannel(WeldRampDef::kPowerDown, ramp_ms, start, target, Clock::now());
}

void LaserWeldControl::weldRamp_StartFreqDown(int ramp_ms, double start, double target) {
    weldRamp_StartDownChannel(WeldRampDef::kFreqDown, ramp_ms, start, target, Clock::now());
}

void LaserWeldControl::weldRamp_StartDutyDown(int ramp_ms, double start, double target) {
    weldRamp_StartDownChannel(WeldRampDef::kDutyDown, ramp_ms, start, target, Clock::now());
}

void LaserWeldControl::weldRamp_PowerDownStep(const double& delta, const int& step_ms) {
    weldRamp_DownTick(WeldRampDef::kPowerDown, delta, step_ms, Clock::now());
}

void LaserWeldControl::weldRamp_FreqDownStep(const double& delta, const int& step_ms) {
    weldRamp_DownTick(WeldRampDef::kFreqDown, delta, step_ms, Clock::now());
}

void LaserWeldControl::weldRamp_DutyDownStep(const double& delta, const int& step_ms) {
    weldRamp_DownTick(WeldRampDef::kDutyDown, delta, step_ms, Clock::now());
}

// Starts one arc-end channel unless the laser has already been closed ahead of time. The due time
// may lie in the past after a late start; the first tick runs at once, and the following ones
// catch up with the plan.
void LaserWeldControl::weldRamp_StartDownChannel(const WeldRampDef& def, int ramp_ms, double start,
                                                 double target, Clock::time_point due) {
    WeldRampChannel& channel = this->*def.channel;
    // The laser is already closed, so the channel is ended, its output is held at zero and its bit
    // is reported. Loading the ramp instead would bring the output up again.
    if (m_laserAdvanceClosed.load()) {
        channel.finish();
        def.write(*this, 0.0);
        weldRamp_SetBit(def.bit);
        LW_LOG_AS(INFO, def.start_fn) << def.skip_log;
        return;
    }
    channel.start(start, target, ramp_ms);
    if (ramp_ms < 1) {
        // As a tick does: a start armed before an error stop or pause writes no end value.
        if (m_welding_motion_pause.load()) {
            def.write(*this, 0.0);
            LW_LOG_AS(INFO, def.start_fn) << "End , m_welding_motion_pause true";
            return;
        }
        LW_LOG_AS(INFO, def.start_fn) << def.direct_log;
        def.write(*this, target);
        weldRamp_SetBit(def.bit);
        return;
    }
    int tick = def.tick_ms;
    int divisor = ramp_ms / tick;
    if (divisor == 0) {
        tick = ramp_ms;
        divisor = 1;
    }
    // Counted downwards: from 2000 to 500 in 100 ms with a tick of 20 the delta is 300. The ticks
    // write 1700, 1400, 1100, 800 and 500, and the one due at 100 ms closes the ramp.
    const double delta = (start - target) / divisor;
    LW_LOG_AS(INFO, def.start_fn) << def.start_log;
    weldRamp_DownTick(def, delta, tick, due);
}

// One write of a falling channel, then a timer for the next. The order of the tests decides what a
// late tick may do: an advance close is tested before the pause, and both come before the value is
// worked out.
void LaserWeldControl::weldRamp_DownTick(const WeldRampDef& def, double delta, int step_ms,
                                         Clock::time_point due) {
    WeldRampChannel& channel = this->*def.channel;
    std::lock_guard<std::recursive_mutex> trigger(m_offTriggerMutex);
    // The close took over this output, so the tick writes nothing. The bit is still reported,
    // otherwise the ramp-down phase would lack this channel.
    if (m_laserAdvanceClosed.load()) {
        channel.finish();
        weldRamp_SetBit(def.bit);
        LW_LOG_AS(INFO, def.step_fn) << def.abort_log;
        return;
    }
    // After an error stop or a pause the output goes to zero, not on towards the end value, and no
    // bit is set.
    if (m_welding_motion_pause.load()) {
        def.write(*this, 0.0);
        LW_LOG_AS(INFO, def.step_fn) << "End , m_welding_motion_pause true";
        return;
    }
    // The wait's countdown may hand over before a ramp's last tick; once the laser step has
    // switched the laser off (or a later weld owns the outputs), that tick writes nothing.
    if (!inRampDownPhase(m_step.load())) {
        channel.finish();
        LW_LOG_AS(INFO, def.step_fn) << "End, laser-off phase over";
        return;
    }
    const double target = channel.target.load();
    if (channel.remaining_ms.load() <= 0.0) {
        def.write(*this, target);
        LW_LOG_AS(WARN, def.step_fn) << def.end_log;
        weldRamp_SetBit(def.bit);
        return;
    }
    const double next = rampDownNext(channel.current.load(), delta, target);
    const int ret = def.write(*this, next);
    if (ret == MACHINE_RET_OK) {
        channel.current = next;
        channel.consume(step_ms);
        const Clock::time_point next_due = due + Ms(step_ms);
        ramp_RunAt([this, &def, delta, step_ms,
                    next_due] { weldRamp_DownTick(def, delta, step_ms, next_due); },
                   next_due);
        return;
    }
    // A disabled output has nothing to ramp. It reports its bit and arms no further tick.
    if (ret == MACHINE_RET_DISABLED) {
        LW_LOG_AS(WARN, def.step_fn) << def.end_log;
        weldRamp_SetBit(def.bit);
        return;
    }
    weldRamp_Fail(def, LASER_OFF_RAMP_ERROR, next);
}

void LaserWeldControl::weldRamp_StartWireSpeedDown(int ramp_ms, double start, double target) {
    weldRamp_StartWireDown(ramp_ms, start, target, Clock::now());
}

void LaserWeldControl::weldRamp_StartWireDown(int ramp_ms, double start, double target,
                                              Clock::time_point due) {
    const WeldRampDef& def = WeldRampDef::kWireDown;
    // Makes the ticks of an earlier wire ramp stale. They share the one channel, and without the
    // number an old timer would take steps out of the new ramp. It is raised before the tests
    // below, so a start that is skipped also ends the old ramp.
    const unsigned batch = ++m_wireRampBatch;
    m_wireDownRamp.start(start, target, ramp_ms);
    if (m_wire_feed_close.load()) {
        weldRamp_SetBit(LASER_OFF_RAMP_FEEDSPEED_OK);
        LW_LOG_AS(INFO, def.start_fn) << "weldRamp_StartWireSpeedDown skip, m_wire_feed_close true";
        return;
    }
    if (ramp_ms < 1) {
        if (m_welding_motion_pause.load()) {
            def.write(*this, 0.0);
            LW_LOG_AS(INFO, def.start_fn) << "End , m_welding_motion_pause true";
            return;
        }
        LW_LOG_AS(INFO, def.start_fn) << def.direct_log;
        // The wire speed goes out whole, so the end value loses its fraction just as the ticks'
        // values do.
        def.write(*this, std::trunc(target));
        weldRamp_SetBit(def.bit);
        return;
    }
    int tick = def.tick_ms;
    int divisor = ramp_ms / tick;
    if (divisor == 0) {
        tick = ramp_ms;
        divisor = 1;
    }
    const double delta = (start - target) / divisor;
    LW_LOG_AS(INFO, def.start_fn) << def.start_log << batch;
    weldRamp_WireDownTick(delta, tick, batch, due);
}

void LaserWeldControl::weldRamp_WireSpeedDownStep(const double& delta, const int& step_ms,
                                                  unsigned batch) {
    weldRamp_WireDownTick(delta, step_ms, batch, Clock::now());
}

void LaserWeldControl::weldRamp_WireDownTick(double delta, int step_ms, unsigned batch,
                                             Clock::time_point due) {
    // The trigger's wire close may run at once on its own thread.
    std::lock_guard<std::recursive_mutex> trigger(m_offTriggerMutex);
    const WeldRampDef& def = WeldRampDef::kWireDown;
    // Tested before the pause: a stale tick must not write at all, not even a zero, because a
    // newer ramp or an abort has taken over the wire.
    if (batch != m_wireRampBatch.load()) {
        LW_LOG_AS(INFO, def.step_fn) << "wire ramp step stale, batch=" << batch;
        return;
    }
    if (m_welding_motion_pause.load()) {
        wireFeed_SetSpeed(0);
        LW_LOG_AS(INFO, def.step_fn) << "End , m_welding_motion_pause true";
        return;
    }
    // The wire has been closed by the trigger. A further ramp value would start it again, so the
    // tick ends without a write.
    if (m_wire_feed_close.load()) {
        LW_LOG_AS(INFO, def.step_fn) << "End , m_wire_feed_close true";
        return;
    }
    const double target = m_wireDownRamp.target.load();
    if (m_wireDownRamp.remaining_ms.load() <= 0.0) {
        def.write(*this, std::trunc(target));
        LW_LOG_AS(INFO, def.step_fn) << "End";
        weldRamp_SetBit(LASER_OFF_RAMP_FEEDSPEED_OK);
        return;
    }
    const double next = rampDownNext(m_wireDownRamp.current.load(), delta, target);
    // From 10 to 5 in 60 ms the delta is 1.67. The channel holds 8.33, 6.67 and 5, and the machine
    // gets 8, 6 and 5.
    const double written = std::trunc(next);
    const int ret = def.write(*this, written);
    if (ret == MACHINE_RET_OK) {
        m_wireDownRamp.current = next;
        m_wireDownRamp.consume(step_ms);
        const Clock::time_point next_due = due + Ms(step_ms);
        ramp_RunAt([this, delta, step_ms, batch,
                    next_due] { weldRamp_WireDownTick(delta, step_ms, batch, next_due); },
                   next_due);
        return;
    }
    if (ret == MACHINE_RET_DISABLED) {
        LW_LOG_AS(INFO, def.step_fn) << "End";
        weldRamp_SetBit(LASER_OFF_RAMP_FEEDSPEED_OK);
        return;
    }
    weldRamp_Fail(def, LASER_OFF_RAMP_ERROR, written);
}

// Counts down the ramp-down time in its own steps and hands over to laserOff_DelayStop. It does
// not ask the channels whether they have finished, which is why their ticks check the phase
// themselves.
void LaserWeldControl::weldRamp_WaitRampDownOver(const int& step_ms) {
    // An interrupted ramp-down leaves a mark and ends here: neither the motion wake nor the
    // delayed stop is started.
    if (m_welding_motion_pause.load()) {
        laser_off_ignore_interrupted = true;
        LW_LOG(WARN) << "weldRamp_WaitRampDownOver interrupted by pause"
                     << ", task=" << m_taskName.get() << ", step=" << std::hex << m_step.load()
                     << std::dec << ", in_off_delay=" << (m_inOffDelay.load() ? 1 : 0)
                     << ", before_finish=" << (m_before_finish.load() ? 1 : 0)
                     << ", is_gasing=" << (m_is_gasing.load() ? 1 : 0);
        return;
    }
    // Ends once the countdown is below zero, not at zero. With 100 ms and a step of 20 six calls
    // count down to -20, and the seventh hands over.
    if (m_rampDownLeftMs < 0) {
        LW_LOG(WARN) << "ramp has been over time end";
    } else if (m_step.load() <= 0x400E) {
        m_rampDownLeftMs -= step_ms;
        const int ms = step_ms;
        RunAfter([this, ms] { weldRamp_WaitRampDownOver(ms); }, ms);
        return;
    } else {
        LW_LOG(WARN) << "laserOff_DelayStop has been start";
    }
    // Both endings, time run out or a step past the ramp-down codes, come through here. The wake
    // mark and the ramp-down signal are set before the delays start.
    m_motionWakeReady = true;
    wirer()->SetRampDownSignal(false);
    laserOff_DelayStop(getLaserDataID());
}

// Ends the wire ramp without writing a speed or reporting a bit. The raised batch makes a tick
// that is already armed stale, so the caller can set the wire afterwards without it being
// overwritten.
void LaserWeldControl::weldRamp_AbortWireSpeedDown() {
    m_wireDownRamp.finish();
    const unsigned batch = ++m_wireRampBatch;
    LW_LOG(INFO) << "wire ramp down aborted, batch=" << batch;
}

// More than a query: for a real weld it also clears the wake mark, which weldRamp_WaitRampDownOver
// sets again when the ramp-down is over. A virtual weld returns false and leaves the mark alone.
bool LaserWeldControl::weldRamp_IsReadyForLaserOff() {
    LW_LOG(INFO) << "Inter";
    const bool virtual_welding = isVirtualWelding();
    LW_LOG(INFO) << "virtual_welding_status= " << virtual_welding;
    if (virtual_welding) {
        return false;
    }
    m_motionWakeReady = false;
    return true;
}

// Gives the recipe's raw end ramp time. The ramps themselves treat a value below 2 as no ramp.
int LaserWeldControl::weldRamp_GetRampDownTime() {
    return recipeOrDefault(getLaserDataID()).ramp_value_end;
}

bool LaserWeldControl::weldRamp_IsRampDownByTime() {
    if (!checkLaserDataID()) {
        return false;
    }
    return recipeOrDefault(getLaserDataID()).ramp_mode_end == 2;
}

// ---- laser-off trigger preparation and end delays ----

void LaserWeldControl::laserOffPrep_Before(int& delay_down_time, int& delay_wire_time,
                                           int& delay_laser_time, int& trigger_time) {
    LW_LOG(WARN) << "LASERWELD TriggerWire:: delay_down_time = " << delay_down_time;
    LW_LOG(WARN) << "LASERWELD TriggerWire:: delay_wire_time = " << delay_wire_time;
    LW_LOG(WARN) << "LASERWELD TriggerWire:: delay_laser_time = " << delay_laser_time;
    LW_LOG(WARN) << "LASERWELD TriggerWire:: trigger_time = " << trigger_time;
    // Held to the end of the method, so a tick or a close on another thread sees the marks either
    // before or after the whole preparation. It has to be recursive: the ramp-down started below
    // takes it again on this thread.
    std::lock_guard<std::recursive_mutex> trigger(m_offTriggerMutex);
    const laserweld::LsParam recipe = recipeOrDefault(getLaserDataID());
    const bool feeder_enable = settingsOrDefault().feeder_enable;

    // Cleared before the ramp-down starts. A mark left from the previous weld would make each
    // laser channel skip its ramp and write zero.
    m_laserAdvanceClosed = false;
    m_unifiedWakeScheduled = false;
    // The wire is closed ahead of the end only in wire mode 0 with the feeder in use; otherwise
    // the advance time is stored as 0.
    const bool wire_ahead =
        recipe.wire_mode_end == 0 && recipe.wire_feed_enable_end && feeder_enable;
    const int wire_ms = positiveOrZero(delay_wire_time);
    {
        // The trigger time, the advance and the closed mark belong together.
        // laserOff_RemainingDelays reads them under the same mutex and must not combine the values
        // of two welds.
        std::lock_guard<std::mutex> lock(m_offTimingMutex);
        m_offTriggerAt = Clock::now();
        m_offTriggerArmed = true;
        m_wireClosed = false;
        m_wireAdvanceMs = wire_ahead ? wire_ms : 0;
    }
    m_wireStickChecking = false;
    m_wireEndRunning = false;

    const int down_ms = positiveOrZero(delay_down_time);
    // Comes before the advance closes. A close with no delay then finds the ramps planned and can
    // end them, where the reverse order would load a ramp after the close.
    weldRamp_RampDownByTime(down_ms);
    if (recipe.laser_off_mode == 0) {
        const int laser_ms = positiveOrZero(delay_laser_time);
        laserOff_AdvanceClose(laser_ms, trigger_time);
    }
    if (wire_ahead) {
        wireEnd_AdvanceClose(wire_ms, trigger_time);
    }
}

// Time and mark change together under the mutex, so a reader that sees the wire closed also finds
// the matching time.
void LaserWeldControl::wireEnd_MarkWireClosed() {
    std::lock_guard<std::mutex> lock(m_offTimingMutex);
    m_wireClosedAt = Clock::now();
    m_wireClosed = true;
}

// Time the wire needs after it is closed. With retraction it is the retract time plus the stick
// detection and the filling, where enabled: 300 + 200 + (100 + 150) gives 750 ms. Without
// retraction only the stick check counts, its detection time plus 100 ms, so 200 gives 300.
int LaserWeldControl::wireEnd_CalcDelayMs(const laserweld::LsParam& recipe, bool feeder_enable) {
    if (!feeder_enable || !recipe.wire_feed_enable_end) {
        return 0;
    }
    const long long detection = settingsOrDefault().detection_time;
    if (!recipe.wire_retraction_end) {
        return recipe.wire_stick_enable_end ? saturateMs(detection + 100) : 0;
    }
    long long total = recipe.wire_retract_time_end;
    if (recipe.wire_stick_enable_end) {
        total += detection;
    }
    if (recipe.wire_fill_com_end) {
        // One operand is widened before the addition, so two large recipe times do not overflow
        // int before the sum is saturated.
        total += static_cast<long long>(recipe.fill_delay_time_end) + recipe.fill_wire_time_end;
    }
    return saturateMs(total);
}

// Works out how long the end still takes on two tracks that run side by side: first the laser
// delay plus the gas time, second the wire. What the wire has already done since the trigger is
// taken off, so the wait is not longer than needed.
std::pair<int, int> LaserWeldControl::laserOff_RemainingDelays(const laserweld::LsParam& recipe,
                                                               bool feeder_enable, int laser_ms,
                                                               int gas_ms) {
    const long long laser = std::max(laser_ms, 0);
    const int first = saturateMs(laser + std::max(gas_ms, 0));
    if (!feeder_enable || !recipe.wire_feed_enable_end) {
        return {first, 0};
    }
    const long long w = wireEnd_CalcDelayMs(recipe, true);
    // In this mode the wire feeds on for its own time and is closed after that, so the full wire
    // time follows the feed time and nothing has been used up yet.
    if (recipe.wire_mode_end == 1) {
        return {first, saturateMs(std::max(recipe.wire_feed_time_end, 0) + w)};
    }
    std::lock_guard<std::mutex> lock(m_offTimingMutex);
    // The wire is already closed and its time is running. With 750 ms needed and a close 200 ms
    // ago 550 are left; after more than 750 ms it is 0.
    if (m_wire_feed_close.load() && m_wireClosed) {
        return {first, saturateMs(w - msSince(m_wireClosedAt))};
    }
    // Without a trigger time there is nothing to take off, so the full wire time is returned.
    if (!m_offTriggerArmed) {
        return {first, saturateMs(w)};
    }
    // The close is still to come. With an advance of 300 ms and a trigger 100 ms ago, 200 are
    // left; a laser delay of 150 is shorter and counts instead, so the wire track takes 150 ms
    // plus its own time.
    const long long ahead = std::max<long long>(m_wireAdvanceMs - msSince(m_offTriggerAt), 0);
    return {first, saturateMs(std::min(ahead, laser) + w)};
}

// ---- wire feed speed ----

int LaserWeldControl::wireFeed_SetSpeed(const int& speed) {
    const int io_type = wirer()->GetWireSpeedIOtype();
    if (speed < 0) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    // A speed of 0 keeps both commands at 0 and does not pass through the curve, so switching the
    // wire off does not depend on the curve data.
    double command = 0.0;
    int int_command = 0;
    if (speed > 0) {
        double converted = 0.0;
        // With a usable curve the speed is converted and then kept within the range of the curve's
        // points. Without one the speed itself is the command.
        if (WeldCurve_FeedToCmd(speed, &converted)) {
            auto curves =
                kemra::dataObject<laserweld::LaserWeldCurve>(laserweld::WELD_CURVE_CONFIG);
            if (curves) {
                converted = curves->modify([&](const laserweld::LaserWeldCurve& value) {
                    return ClampToCurveRange(value.feed_nodes_data, converted);
                });
            }
            // Refused before it is rounded: a curve with a non-finite point gives no command.
            if (!std::isfinite(converted)) {
                return MACHINE_RET_OUT_OF_RANGE;
            }
            command = converted;
            // The whole-number command is for ports that take no fraction; it is rounded to the
            // nearest, so 4.5 becomes 5.
            int_command = roundToInt(converted);
        } else {
            command = speed;
            int_command = speed;
        }
    }
    // The write is passed on as a callback together with the note whether it is a switch-off. The
    // command is complete by then, and a value refused above does not reach the pending switch-off
    // handling.
    return offOutput_WriteValue(OffOutput::WireSpeed, speed == 0, [&] {
        switch (io_type) {
            case IOTYPE_AO:
            case IOTYPE_REG:
                return wirer()->SetWireSpeed(command);
            case IOTYPE_GO:
                return wirer()->SetWireSpeed(int_command);
            // A port type that carries no speed is reported as unsupported. For a switch-off this
            // counts as off, so it is not tried again.
            default:
                return MACHINE_RET_UNSUPPORTED;
        }
    });
}

// Reads the machine's command back as a feed speed. The result is written only on success;
// weldRamp_RampDownByTime relies on that, since its 0 then stays and the recipe's speed is used.
int LaserWeldControl::wireFeed_GetSpeed(int* speed) {
    double command = 0.0;
    const int ret = wirer()->GetWireSpeed(&command);
    if (ret != MACHINE_RET_OK) {
        return ret;
    }
    // Mirrors the write side: a command of 0 is a speed of 0, whatever the curve would make of it.
    if (command == 0.0) {
        *speed = 0;
        return MACHINE_RET_OK;
    }
    // Refused before the curve is asked, because a command that is not finite has no place on it.
    if (!std::isfinite(command)) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    int value = 0;
    if (!WeldCurve_CmdToFeed(command, &value)) {
        return MACHINE_RET_OUT_OF_RANGE;
    }
    *speed = value;
    return MACHINE_RET_OK;
}
