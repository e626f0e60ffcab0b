// control_bench: path-weld cycles on the simulated IO board with known recipe delays and ramps.
// Prints how late each scheduled output change comes against its planned time, how late each
// ramp ends against its plan, and the CPU time the control core's threads use per second while
// welding and while idle. Not a test: build it without sanitizers and run it by hand.
//
//   control_bench [cycles]      (default 200)

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/laser_weld_control.h"
#include "g3log/g3log.h"
#include "safety_cell.h"
#include "safety_runtime.h"
#include "tarnel_api/io.h"
#include "tarnel_api/plugin_motion.h"

namespace {

namespace board = tarnel_api::io::sim;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// ---- the weld ----

constexpr int kPreGasMs = 20;
// analyse() counts this delay from the write of the start frequency on AO_F, not from the DO_EN
// write.
constexpr int kWireAfterLaserMs = 10;
constexpr int kStartDelayMs = 10;
// Ramp times have to be whole multiples of the 5 ms and 20 ms ticks, since rampWrites() divides by
// them: 60 gives 3 or 12 ticks, 40 gives 2 or 8. The ramp up also has to end before the laser-off
// trigger, or analyse() would take writes of the ramp down for writes of the ramp up.
constexpr int kRampUpMs = 60;
constexpr int kRampDownMs = 40;
constexpr int kLaserDelayMs = 20;
constexpr int kWireDelayMs = 20;
constexpr int kGasDelayMs = 30;
constexpr int kMoveMs = 150;  // the weld move; its laser-off trigger fires kRampDownMs early
// Slept between cycles outside the CPU meter, so it does not dilute the welding figure.
constexpr int kIdleGapMs = 40;
// Length of one idle stretch; main() measures two, one before the first weld and one after the
// last.
constexpr int kIdleMeasureMs = 3000;

// The recipe doubles as the key for finding events in the log: analyse() looks for 500 on AO_F as
// the start value and 300 as the end value. Changing frequency_start or frequency_end here needs
// the same change there, and start, weld and end values have to stay distinct.
safety::CellPlan benchCell() {
    safety::CellPlan plan;
    laserweld::LaserWeldSettingConfig& s = plan.setting;
    s.laser_main_enable = true;
    s.feeder_enable = true;
    s.pre_gas_time = kPreGasMs;
    s.delay_off_time = kGasDelayMs;
    // Feedback watched as in a real cell: start-up checks and the monitor read their inputs.
    s.feedback_delay = 100;
    s.laser_check_out_time = 30;
    s.detection_delay = 60;
    s.wire_feedback_detection = 60;
    plan.io = safety::cellIO(true, true);
    // The map key, the LsDataID field and the id main() passes to setLaserDataID() have to be the
    // same text.
    laserweld::LsParam& p = plan.params.ls_data["LsData1"].params;
    plan.params.ls_data["LsData1"].LsDataID = "LsData1";
    p.laser_power_start = 600;
    p.laser_power_weld = 1200;
    p.laser_power_end = 400;
    p.frequency_start = 500;
    p.frequency_weld = 1000;
    p.frequency_end = 300;
    p.duty_cycle_start = 50;
    p.duty_cycle_weld = 80;
    p.duty_cycle_end = 30;
    p.ramp_mode_start = 2;
    p.ramp_value_start = kRampUpMs;
    p.ramp_mode_end = 2;
    p.ramp_value_end = kRampDownMs;
    p.delay_time_start = kStartDelayMs;
    p.laser_off_mode = 1;
    p.delay_time_end = kLaserDelayMs;
    p.wire_feed_enable_start = true;
    p.wire_mode_start = 1;
    p.wire_feed_time_start = kWireAfterLaserMs;
    p.feeding_speed_start = 10;
    p.feeding_speed_run = 30;
    p.wire_feed_enable_end = true;
    p.wire_mode_end = 1;
    p.wire_feed_time_end = kWireDelayMs;
    p.wire_speed_end = 10;
    return plan;
}

// ---- what the board saw ----

struct Write {
    std::string name;
    double value;
    Clock::time_point time;
};

// Keeps fractions of a millisecond and the sign, so a change that came early shows as a negative
// lateness.
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The writes of one weld in log order, plus the laser-off trigger time. The ramps up and down use
// the same output names, so the trigger is what separates them: searches for the second half pass
// it as `from`. The searches trust the log to be in time order.
class Cycle {
  public:
    Cycle(std::vector<Write> writes, Clock::time_point trigger)
        : m_writes(std::move(writes)), m_trigger(trigger) {}

    // The first write of `name` (with `value`, when given) at or after `from`.
    std::optional<Write> first(const std::string& name, std::optional<double> value,
                               Clock::time_point from = Clock::time_point()) const {
        // Values are compared exactly, which works because the callers look for whole numbers such
        // as 0, 1, 300 and 500 that a double holds without rounding.
        for (const Write& w : m_writes) {
            if (w.name == name && w.time >= from && (!value || w.value == *value)) {
                return w;
            }
        }
        return std::nullopt;
    }
    // The last write of `name` with `value` before `until`.
    std::optional<Write> lastBefore(const std::string& name, double value,
                                    Clock::time_point until) const {
        // Scans the whole log and lets later matches replace earlier ones. A write at exactly
        // `until` does not count.
        std::optional<Write> found;
        for (const Write& w : m_writes) {
            if (w.name == name && w.value == value && w.time < until) {
                found = w;
            }
        }
        return found;
    }
    // `count` writes of `name` from `from` on.
    std::vector<Write> run(const std::string& name, Clock::time_point from, size_t count) const {
        // Stops collecting at `count`, which keeps out later writes of the same output, such as
        // the power going to zero after the ramp down. It can return fewer, and addRamp() then
        // rejects the run.
        std::vector<Write> out;
        for (const Write& w : m_writes) {
            if (out.size() < count && w.name == name && w.time >= from) {
                out.push_back(w);
            }
        }
        return out;
    }
    Clock::time_point trigger() const { return m_trigger; }

  private:
    std::vector<Write> m_writes;
    Clock::time_point m_trigger;
};

// ---- statistics ----

class Samples {
  public:
    void add(double value) { m_values.push_back(value); }
    size_t size() const { return m_values.size(); }
    // Nearest-rank quantile, so the result is a measured value and not an interpolation. With 10
    // values, 0.5 gives ceil(5) - 1 = index 4, the fifth smallest, and 0.99 gives ceil(9.9) - 1 =
    // index 9, the largest. It sorts a copy and leaves the samples in arrival order.
    double quantile(double q) const {
        if (m_values.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        // For q = 0 nothing is subtracted, as 0 - 1 would wrap around in size_t.
        const size_t index = static_cast<size_t>(std::ceil(q * sorted.size())) - (q > 0 ? 1 : 0);
        return sorted[std::min(index, sorted.size() - 1)];
    }
    void print(const char* label) const {
        std::printf("  %-38s %6zu  p50 %7.3f  p99 %7.3f  max %7.3f ms\n", label, size(),
                    quantile(0.5), quantile(0.99), quantile(1.0));
    }
    // Joins the raw values, so quantiles of the merged set are true quantiles over all samples and
    // not averages of the per-kind ones.
    void merge(const Samples& other) {
        m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    }

  private:
    std::vector<double> m_values;
};

// Lateness of scheduled output changes, by kind, and of the ramp ends.
struct Report {
    std::map<std::string, Samples> changes;
    std::map<std::string, Samples> rampEnds;
    // Changes or runs that could not be measured; a count above zero makes main() return 1.
    int unmatched = 0;
};

// Lateness is the measured gap minus the planned one. The anchor is itself a write seen on the
// board, so a late earlier step does not make this one look late: laser on 20.4 ms after the gas
// with 20 planned counts as 0.4 ms.
void addChange(Report& report, const char* kind, const std::optional<Write>& anchor,
               const std::optional<Write>& change, int delayMs) {
    // A missing write adds no sample, since a made-up number would distort the quantiles.
    if (!anchor || !change) {
        ++report.unmatched;
        return;
    }
    report.changes[kind].add(ms(change->time - anchor->time) - delayMs);
}

// A ramp channel: write k is due k ticks after the first, the last (the target) at the first
// write + the ramp time.
void addRamp(Report& report, const std::string& label, const std::vector<Write>& run, size_t count,
             int tickMs, int rampMs) {
    // A run with a write missing is dropped whole: each write after the gap would be compared with
    // the due time of the one before it and look a full tick early or late.
    if (run.size() != count) {
        ++report.unmatched;
        return;
    }
    // Starts at 1 because write 0 is the reference and would add a lateness of zero each time. At
    // 20 ms ticks, write 2 is due at 40 ms.
    for (size_t i = 1; i < run.size(); ++i) {
        const double due = static_cast<double>(i) * tickMs;
        report.changes["ramp tick (" + label + ")"].add(ms(run[i].time - run.front().time) - due);
    }
    // The last tick is due at the ramp time (3 * 20 = 60), so this figure is also among the tick
    // samples; it is kept apart to show ramp ends alone.
    report.rampEnds[label].add(ms(run.back().time - run.front().time) - rampMs);
}

// Writes per ramp: one per tick while time remains, then the target (ramp a multiple of tick).
size_t rampWrites(int rampMs, int tickMs) {
    // The extra one is the write at time zero: 60 ms at 20 ms ticks gives writes at 0, 20, 40 and
    // 60, so 4, and at 5 ms ticks 13.
    return static_cast<size_t>(rampMs / tickMs) + 1;
}

// Walks the cycle in time order: gas, laser, wire, ramp up, trigger, ramp down, laser-off tail.
// Each delay is measured from the write that starts it, found in the step before.
void analyse(const Cycle& c, Report& r) {
    const auto gasOn = c.first("DO_GAS", 1.0);
    const auto laserOn = c.first("DO_EN", 1.0);
    addChange(r, "pre-gas time -> laser on", gasOn, laserOn, kPreGasMs);
    const auto frequencyStart = c.first("AO_F", 500.0);
    const auto wireOn = c.first("DO_FEED", 1.0);
    addChange(r, "laser on -> wire on", frequencyStart, wireOn, kWireAfterLaserMs);
    // The wire-on time is the lower bound for all ramp-up searches, so without it the rest of the
    // cycle is left out.
    if (!wireOn) {
        ++r.unmatched;
        return;
    }
    const Clock::time_point rampStart = wireOn->time;
    // No value is given, since the first ramp write is recognised by its time alone.
    const auto firstRamp = c.first("AO_P", std::nullopt, rampStart);
    addChange(r, "start delay -> ramp start", wireOn, firstRamp, kStartDelayMs);
    addRamp(r, "power up", c.run("AO_P", rampStart, rampWrites(kRampUpMs, 20)),
            rampWrites(kRampUpMs, 20), 20, kRampUpMs);
    addRamp(r, "frequency up", c.run("AO_F", rampStart, rampWrites(kRampUpMs, 20)),
            rampWrites(kRampUpMs, 20), 20, kRampUpMs);
    addRamp(r, "duty cycle up", c.run("AO_D", rampStart, rampWrites(kRampUpMs, 5)),
            rampWrites(kRampUpMs, 5), 5, kRampUpMs);
    addRamp(r, "wire speed up", c.run("AO_W", rampStart, rampWrites(kRampUpMs, 5)),
            rampWrites(kRampUpMs, 5), 5, kRampUpMs);

    // weldOnce() takes this time just before it calls laserOffPrep_Before(), so writes made by
    // that call cannot lie before it.
    const Clock::time_point trigger = c.trigger();
    addRamp(r, "power down", c.run("AO_P", trigger, rampWrites(kRampDownMs, 20)),
            rampWrites(kRampDownMs, 20), 20, kRampDownMs);
    addRamp(r, "frequency down", c.run("AO_F", trigger, rampWrites(kRampDownMs, 20)),
            rampWrites(kRampDownMs, 20), 20, kRampDownMs);
    addRamp(r, "duty cycle down", c.run("AO_D", trigger, rampWrites(kRampDownMs, 5)),
            rampWrites(kRampDownMs, 5), 5, kRampDownMs);
    // The wire speed steps every 5 ms on the way up but every 20 ms on the way down, so 3 writes
    // are expected here against 13 above.
    addRamp(r, "wire speed down", c.run("AO_W", trigger, rampWrites(kRampDownMs, 20)),
            rampWrites(kRampDownMs, 20), 20, kRampDownMs);

    // The laser-off tail starts with the end values; the laser and the wire close after their
    // delays from there, the gas after its delay from the laser.
    const auto laserOff = c.first("DO_EN", 0.0, trigger);
    if (!laserOff) {
        ++r.unmatched;
        return;
    }
    // The ramp down also ends on 300, so the last such write before laser off is taken: it is the
    // one that opens the tail.
    const auto tail = c.lastBefore("AO_F", 300.0, laserOff->time);
    // Laser off is judged here by the power reaching zero, while the DO_EN write serves as the
    // anchor for the gas delay below.
    addChange(r, "laser delay -> laser off", tail, c.first("AO_P", 0.0, trigger), kLaserDelayMs);
    addChange(r, "wire delay -> wire off", tail, c.first("DO_FEED", 0.0, trigger), kWireDelayMs);
    addChange(r, "gas delay -> gas off", laserOff, c.first("DO_GAS", 0.0, laserOff->time),
              kGasDelayMs);
}

// ---- CPU time ----

// CPU time of the control core's threads (the event loop and the speed-matching loop), read
// from the kernel's per-thread accounting, in ms.
double coreThreadsCpuMs() {
    // The sum is cumulative since the threads started, so only the difference between two calls
    // means anything.
    double total = 0.0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) {
        return 0.0;
    }
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(dir + "/comm"), name);
        // Linux keeps at most 15 characters of a thread name, so param_match_loop shows up without
        // its last letter.
        if (name != "LaserWeld" && name != "param_match_loo") {
            continue;
        }
        unsigned long long onCpuNs = 0;
        // The first number in schedstat is the time spent on the CPU in nanoseconds. A thread that
        // ended after it was listed fails to open and adds nothing.
        if (std::ifstream(dir + "/schedstat") >> onCpuNs) {
            total += static_cast<double>(onCpuNs) / 1e6;
        }
    }
    closedir(tasks);
    return total;
}

// User plus system time of all threads, including this bench's own and those of the simulation.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto toMs = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return toMs(usage.ru_utime) + toMs(usage.ru_stime);
}

// Sums up over several measure() calls, and print() divides the totals, so long stretches weigh
// more than short ones. At least one measure() has to come before print(), which divides by the
// wall time.
struct CpuMeter {
    double wallMs = 0.0;
    double coreMs = 0.0;
    double processMs = 0.0;

    template <typename F>
    void measure(F&& f) {
        const Clock::time_point start = Clock::now();
        const double core = coreThreadsCpuMs();
        const double process = processCpuMs();
        f();
        coreMs += coreThreadsCpuMs() - core;
        processMs += processCpuMs() - process;
        wallMs += ms(Clock::now() - start);
    }
    void print(const char* label) const {
        // For example, 3 ms of CPU over 1500 ms of wall time prints as 2 ms/s, or 0.2 % of one
        // core.
        std::printf(
            "  %-8s core threads %6.2f ms/s (%5.2f %% of one core), whole process %6.2f "
            "ms/s, over %.1f s\n",
            label, 1000.0 * coreMs / wallMs, 100.0 * coreMs / wallMs, 1000.0 * processMs / wallMs,
            wallMs / 1000.0);
    }
};

// ---- driving the weld ----

template <typename Pred>
bool waitFor(Pred pred, Ms timeout) {
    // The predicate is tested before the deadline, so a condition that already holds succeeds
    // whatever the timeout.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(Ms(1));
    }
    return true;
}

// `before` has to be read ahead of the call that causes the wake. Read afterwards, it could
// already include that wake, and the wait would run out.
bool waitForWake(safety::SafetyRuntime& runtime, uint64_t before) {
    const Clock::time_point deadline = Clock::now() + Ms(5000);
    while (runtime.wakes() <= before) {
        if (Clock::now() > deadline) {
            return false;
        }
        // The deadline handed over is at most 50 ms ahead, so the loop comes back to look at
        // wakes() even when no further call arrives.
        runtime.waitForCall(runtime.calls(), std::min(deadline, Clock::now() + Ms(50)));
    }
    return true;
}

// One path weld: LaserOn, one weld move whose laser-off trigger fires the ramp-down time before
// its end, LaserOff; returns the trigger's time, or nothing when a wait ran out.
std::optional<Clock::time_point> weldOnce(LaserWeldControl& control,
                                          safety::SafetyRuntime& runtime) {
    control.weldState_Enter();
    uint64_t wakes = runtime.wakes();
    if (control.laserOn_Start() != 0 || !waitForWake(runtime, wakes)) {
        return std::nullopt;
    }
    const Clock::time_point moveStart = Clock::now();
    tarnel_api::plugin_motion::sim::setRobotIdle(false);
    const int t = control.weldRamp_GetRampDownTime();
    control.weldRamp_IsReadyForLaserOff();
    // With a ramp-down time of 40 ms the trigger falls 110 ms into the move. Sleeping until a
    // fixed point from moveStart keeps the time spent in the calls above from adding to it.
    std::this_thread::sleep_until(moveStart + Ms(kMoveMs - t));
    int down = 0;
    int wire = t;
    int laser = t;
    int trigger = t;
    const Clock::time_point triggered = Clock::now();
    control.laserOffPrep_Before(down, wire, laser, trigger);
    std::this_thread::sleep_until(moveStart + Ms(kMoveMs));
    tarnel_api::plugin_motion::sim::setRobotIdle(true);
    control.weldState_Exit();
    wakes = runtime.wakes();
    if (control.laserOff_Start() != 0 || !waitForWake(runtime, wakes)) {
        return std::nullopt;
    }
    // The gas closes after the laser, so the cycle is over only when no output is left unsafe.
    // Returning earlier would cut the last writes off this cycle's log and start the next weld
    // with outputs still on.
    if (!waitFor([] { return safety::SafetyCell::unsafeOutputs().empty(); }, Ms(5000))) {
        return std::nullopt;
    }
    return triggered;
}

// Copies the log and then empties it, so each cycle is analysed on its own writes. Call it once
// the outputs have settled, as a write landing between copy and clear is lost.
std::vector<Write> takeWrites() {
    std::vector<Write> out;
    for (const board::Write& w : board::writes()) {
        out.push_back({w.name, w.value, w.time});
    }
    board::clearLog();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to one cycle.
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // The control core logs at its usual level, into nothing.
    g3::setSink([](int, const std::string&) {});

    safety::SafetyCell cell(benchCell());
    safety::SafetyRuntime runtime;
    runtime.setProgram(tarnel_api::states::RS_RUNNING);
    LaserWeldControl& control = *LaserWeldControl::GetInstance();
    control.setLaserDataID("LsData1");
    control.laserTask_SetName("T_ROB1");

    CpuMeter idle;
    CpuMeter welding;
    idle.measure([] { std::this_thread::sleep_for(Ms(kIdleMeasureMs)); });
    // Drops what set-up wrote, so the first cycle's searches cannot match it.
    board::clearLog();

    Report report;
    int failed = 0;
    for (int i = 0; i < cycles; ++i) {
        std::optional<Clock::time_point> trigger;
        welding.measure([&] { trigger = weldOnce(control, runtime); });
        // Taken for a failed cycle too, otherwise its writes would be searched as part of the next
        // one.
        std::vector<Write> writes = takeWrites();
        if (!trigger) {
            ++failed;
            continue;
        }
        analyse(Cycle(std::move(writes), *trigger), report);
        std::this_thread::sleep_for(Ms(kIdleGapMs));
    }
    idle.measure([] { std::this_thread::sleep_for(Ms(kIdleMeasureMs)); });

    std::printf("control_bench: %d path-weld cycles (%d failed) on the simulated IO board\n",
                cycles, failed);
    std::printf(
        "recipe: pre-gas %d, wire after laser %d, start delay %d, ramp up %d (power and "
        "frequency 20 ms ticks, duty cycle and wire 5 ms), move %d with the laser-off "
        "trigger %d ms early, ramp down %d (duty cycle 5 ms, others 20 ms), laser delay "
        "%d, wire delay %d, gas delay %d ms\n\n",
        kPreGasMs, kWireAfterLaserMs, kStartDelayMs, kRampUpMs, kMoveMs, kRampDownMs, kRampDownMs,
        kLaserDelayMs, kWireDelayMs, kGasDelayMs);
    // The ramp ends are not merged in, because each is already there as the last tick of its ramp.
    Samples all;
    for (const auto& kind : report.changes) {
        all.merge(kind.second);
    }
    std::printf("lateness of scheduled output changes against their planned time:\n");
    all.print("all scheduled changes");
    for (const auto& kind : report.changes) {
        kind.second.print(kind.first.c_str());
    }
    std::printf("\nlateness of each ramp's end against its plan:\n");
    for (const auto& ramp : report.rampEnds) {
        ramp.second.print(ramp.first.c_str());
    }
    if (report.unmatched > 0) {
        std::printf("\n%d planned changes were not found on the board\n", report.unmatched);
    }
    std::printf("\nCPU time of the control core's threads (LaserWeld, param_match_loop):\n");
    welding.print("welding");
    idle.print("idle");
    return failed == 0 && report.unmatched == 0 ? 0 : 1;
}
