#include "safety_sequence.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "control/laser_weld_control.h"
#include "control/laser_weld_move_record.h"
#include "flow_fixture.h"
#include "module/laser_weld_interface.h"
#include "safety_log_tail.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/user_log.h"

namespace safety {

namespace hooks = tarnel_api::hooks;
namespace motion = tarnel_api::plugin_motion::sim;
using Ms = std::chrono::milliseconds;

namespace {

constexpr const char* kTask = "T_ROB1";
constexpr const char* kProgram = "main.mod";
// The forced stops close the gas 200 ms after the stop; the pause's laser close waits for the
// robot to stand for at most 500 ms.
constexpr int kGasCloseMs = 200;
constexpr int kIdleWaitLimitMs = 500;
// How long the outputs are watched after they went off, for a step that switches them on again.
constexpr int kStayOffMs = 20;
// Longer than any wait of a sound sequence: beyond it a wait counts as a hang.
constexpr int kHangMs = 5000;

const char* const kRecipes[] = {"LsData1", "LsData2", "LsData3"};
const char* const kRefusable[] = {"DO_EN",    "DO_GAS",     "DO_FEED",   "AO_P",
                                  "AO_F",     "AO_D",       "AO_W",      "GO_SWING",
                                  "DO_STICK", "DO_DESCENT", "DO_RETRACT"};
const char* const kFeedback[] = {"DI_LIGHT", "DI_GAS", "DI_WFEED", "DI_READY"};
const char* const kAlarms[] = {"DI_ALARM", "DI_WALARM", "DI_STICK"};
const char* const kReadable[] = {"DI_LIGHT", "DI_GAS",    "DI_WFEED", "DI_READY",
                                 "DI_ALARM", "DI_WALARM", "DI_STICK"};

// The size comes from the array's type, so the index stays within 0 to N - 1 when a table grows or
// shrinks. A longer table changes what the same seed draws.
template <typename T, size_t N>
const T& pick(std::mt19937_64& rng, const T (&items)[N]) {
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Writes refused for a while at any moment, not only from a stop on; with
// LUMVARA_SAFETY_WELD_WRITE_FAULTS=0 they are left out. The plan is the same either way.
bool weldWriteFaults() {
    // Read once per process, at the first call. Exactly the text "0" switches the faults off; an
    // unset variable or any other text leaves them on.
    static const bool on = [] {
        const char* text = std::getenv("LUMVARA_SAFETY_WELD_WRITE_FAULTS");
        return !(text && std::string(text) == "0");
    }();
    return on;
}

}  // namespace

// Keeps the fraction of a millisecond; the reports cast it to long, so 12.9 is shown as 12. The
// result is negative when `to` lies before `from`.
double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : " ") + item;
    }
    return text;
}

// The order matters: planEvents spreads its events over the length estimated from the cell's
// settings and the segments, so both must exist by then. The plan comes from m_planRng, while
// choices made during the run draw from m_runtimeRng. How often the run draws depends on timing,
// and with one generator that could shift the plan of a seed.
SafetySequence::SafetySequence(uint64_t seed)
    : m_seed(seed), m_planRng(seed), m_runtimeRng(seed ^ 0x9e3779b97f4a7c15ull) {
    m_cellPlan = planCell();
    planProgram();
    planEvents();
    if (m_damagedFile) {
        keepToThePagesRanges();
    }
}

SafetySequence::~SafetySequence() = default;

int SafetySequence::uniform(std::mt19937_64& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Draws 0 to 99, so 20 percent means the draws 0 to 19; 0 gives false and 100 gives true for every
// draw.
bool SafetySequence::chance(std::mt19937_64& rng, int percent) {
    return uniform(rng, 0, 99) < percent;
}

// ---- the plan ----

laserweld::LsParam SafetySequence::planRecipe() {
    std::mt19937_64& r = m_planRng;
    laserweld::LsParam p;
    p.laser_power_start = uniform(r, 100, 1000);
    p.frequency_start = uniform(r, 50, 1000);
    p.duty_cycle_start = uniform(r, 10, 100);
    // Favours mode 2: a quarter of the draws pick it directly, and the other three quarters pick
    // 0, 1 or 2 evenly. That makes 1/4 + 3/4 * 1/3 = one half for mode 2 and a quarter each for 0
    // and 1.
    p.ramp_mode_start = uniform(r, 0, 3) == 3 ? 2 : uniform(r, 0, 2);
    // One ramp in five gets the edge value 0 or 1, which an even draw over the whole range would
    // seldom give.
    p.ramp_value_start = chance(r, 20) ? uniform(r, 0, 1) : uniform(r, 5, 45);
    p.delay_time_start = uniform(r, 0, 20);
    p.laser_power_weld = uniform(r, 500, 2500);
    p.frequency_weld = uniform(r, 100, 2000);
    p.duty_cycle_weld = uniform(r, 10, 100);
    p.laser_power_end = uniform(r, 100, 800);
    p.frequency_end = uniform(r, 50, 1000);
    p.duty_cycle_end = uniform(r, 10, 100);
    p.ramp_mode_end = uniform(r, 0, 2);
    p.ramp_value_end = chance(r, 20) ? uniform(r, 0, 1) : uniform(r, 5, 45);
    p.delay_time_end = uniform(r, 0, 30);
    p.laser_off_mode = uniform(r, 0, 1);
    p.wire_feed_enable_start = chance(r, 60);
    p.feeding_speed_start = uniform(r, 5, 40);
    p.wire_mode_start = uniform(r, 0, 2);
    p.wire_feed_time_start = uniform(r, 0, 20);
    p.feeding_speed_run = uniform(r, 5, 60);
    p.wire_feed_enable_end = chance(r, 60);
    p.wire_speed_end = uniform(r, 5, 40);
    p.wire_mode_end = uniform(r, 0, 2);
    p.wire_feed_time_end = uniform(r, 0, 30);
    p.wire_stick_enable_end = chance(r, 40);
    p.wire_retraction_end = chance(r, 40);
    p.wire_retract_end = uniform(r, 5, 40);
    p.wire_retract_time_end = uniform(r, 0, 30);
    p.wire_fill_com_end = chance(r, 40);
    p.fill_delay_time_end = uniform(r, 0, 20);
    p.fill_wire_speed_end = uniform(r, 5, 40);
    p.fill_wire_time_end = uniform(r, 0, 20);
    return p;
}

CellPlan SafetySequence::planCell() {
    std::mt19937_64& r = m_planRng;
    CellPlan plan;
    laserweld::LaserWeldSettingConfig& s = plan.setting;
    s.laser_main_enable = true;
    s.pre_gas_time = uniform(r, 5, 25);
    s.delay_off_time = uniform(r, 5, 40);
    s.feeder_enable = chance(r, 70);
    // One draw decides for the three feedback times below, so a cell has all of them set or all of
    // them at 0.
    const bool feedback = chance(r, 60);
    s.feedback_delay = feedback ? uniform(r, 80, 200) : 0;
    s.laser_check_out_time = feedback ? uniform(r, 10, 60) : 0;
    s.detection_delay = feedback ? uniform(r, 30, 120) : 0;
    s.detection_time = uniform(r, 10, 50);
    s.retraction_distance = chance(r, 50) ? uniform(r, 1, 10) : 0;
    s.retraction_speed = 20;
    // The shortest manual gas the settings page takes; manual wire slower than any weld's.
    s.manual_gas_time = 1000;
    s.manual_feed_speed = 10;
    s.manual_retract_speed = 10;
    // Stays true when the feeder is enabled and each of the three recipes feeds wire at its start:
    // 0.7 * 0.6 * 0.6 * 0.6, about 15 percent of the plans. With the feedback draw of 60 percent
    // on top, about 9 percent watch the wire feed.
    bool wireEverywhere = s.feeder_enable;
    for (const char* id : kRecipes) {
        laserweld::LsData& data = plan.params.ls_data[id];
        data.LsDataID = id;
        data.params = planRecipe();
        wireEverywhere = wireEverywhere && data.params.wire_feed_enable_start;
    }
    // The wire-feed feedback is watched only where every weld feeds wire.
    s.wire_feedback_detection = feedback && wireEverywhere ? uniform(r, 30, 120) : 0;
    plan.io = cellIO(feedback, wireEverywhere);
    laserweld::PowerData table;
    table.power_enable = chance(r, 80);
    table.frequency_enable = chance(r, 50);
    table.dutycycle_enable = chance(r, 50);
    // The rows hold speed, power, frequency and duty cycle. The moves run at speeds from 5 to 45,
    // which lie between the 0 and 50 of these two rows.
    table.power_data[0] = {0, 800, 300, 40};
    table.power_data[1] = {50, 2400, 1500, 90};
    plan.match.param_match["PowerData1"] = table;
    return plan;
}

// Draws nothing from the generators, so a seed keeps the rest of its plan whether or not its file
// gets damaged.
void SafetySequence::keepToThePagesRanges() {
    laserweld::LaserWeldSettingConfig& s = m_cellPlan.setting;
    s.detection_time = std::max(s.detection_time, 100);
    for (auto& entry : m_cellPlan.params.ls_data) {
        laserweld::LsParam& p = entry.second.params;
        p.wire_mode_start = std::min(p.wire_mode_start, 1);
        p.wire_mode_end = std::min(p.wire_mode_end, 1);
    }
    // The speed-matching page takes four rows: two more on the lines between the planned two.
    constexpr int kRows = 4;
    for (auto& entry : m_cellPlan.match.param_match) {
        std::map<int, laserweld::PowerDataRow>& rows = entry.second.power_data;
        // Copies, not references: the loop below overwrites rows 0 and 1 while it still needs
        // their old values. Speeds 0 and 50 become 0, 16, 33 and 50 by integer division, and
        // powers 800 and 2400 become 800, 1333, 1866 and 2400, so the planned second row ends up
        // as row 3.
        const laserweld::PowerDataRow first = rows.at(0);
        const laserweld::PowerDataRow last = rows.at(1);
        const auto between = [](int a, int b, int i) { return a + (b - a) * i / (kRows - 1); };
        for (int i = 0; i < kRows; ++i) {
            rows[i] = {between(first.speed, last.speed, i), between(first.power, last.power, i),
                       between(first.frequency, last.frequency, i),
                       between(first.dutycycle, last.dutycycle, i)};
        }
    }
    m_cellPlan.curves = identityCurves(true);
}

// A rough length that serves to place the events, not a bound for any check. A spot weld with gas
// 10, wire 5, delays 5 and 10, laser-off delay 20 and a wait of 30 counts as 80 ms; ramps and the
// wire time at the end are added for path welds alone.
int SafetySequence::estimateMs(const Segment& segment) const {
    const laserweld::LsParam& p = m_cellPlan.params.ls_data.at(segment.recipe).params;
    int ms = m_cellPlan.setting.pre_gas_time + p.wire_feed_time_start + p.delay_time_start +
             p.delay_time_end + m_cellPlan.setting.delay_off_time;
    if (segment.spot) {
        return ms + segment.waitMs;
    }
    for (int move : segment.movesMs) {
        ms += move;
    }
    return ms + p.ramp_value_start + 2 * p.ramp_value_end + p.wire_feed_time_end;
}

void SafetySequence::planProgram() {
    const int count = uniform(m_planRng, 1, 3);
    for (int i = 0; i < count; ++i) {
        Segment segment;
        segment.recipe = pick(m_planRng, kRecipes);
        segment.spot = chance(m_planRng, 35);
        if (segment.spot) {
            // One spot weld in five has no wait at all, so its laser-on and laser-off come as
            // close together as the core allows.
            segment.waitMs = chance(m_planRng, 20) ? 0 : uniform(m_planRng, 1, 40);
        } else {
            const int moves = uniform(m_planRng, 1, 2);
            for (int m = 0; m < moves; ++m) {
                segment.movesMs.push_back(uniform(m_planRng, 10, 50));
            }
            // Without the trigger the last move ends with no laser-off preparation, and the
            // laser-off instruction comes upon a weld at full run.
            segment.trigger = chance(m_planRng, 75);
            segment.paramMatch = chance(m_planRng, 30);
        }
        m_segments.push_back(segment);
    }
}

void SafetySequence::planEvents() {
    int total = 0;
    for (const Segment& segment : m_segments) {
        total += estimateMs(segment);
    }
    const int count = chance(m_planRng, 15) ? 0 : uniform(m_planRng, 1, 2);
    for (int i = 0; i < count; ++i) {
        Event event;
        event.atMs = uniform(m_planRng, 0, total);
        // The limits below share out 100 draws: 25 pauses, 12 stops, 10 error stops, 18 refused
        // writes, 14 lost inputs, 10 failed reads and 11 alarms. A changed limit also changes what
        // existing seeds do.
        const int kind = uniform(m_planRng, 0, 99);
        if (kind < 25) {
            event.kind = EventKind::Pause;
        } else if (kind < 37) {
            event.kind = EventKind::Stop;
        } else if (kind < 47) {
            event.kind = EventKind::ErrorStop;
        } else if (kind < 65) {
            event.kind = EventKind::RefuseWrite;
            event.signal = pick(m_planRng, kRefusable);
        } else if (kind < 79) {
            event.kind = EventKind::LoseInput;
            event.signal = pick(m_planRng, kFeedback);
        } else if (kind < 89) {
            event.kind = EventKind::FailRead;
            event.signal = pick(m_planRng, kReadable);
        } else {
            event.kind = EventKind::Alarm;
            event.signal = pick(m_planRng, kAlarms);
        }
        // Relies on the order of the enum: the faults that can mend must stand at RefuseWrite or
        // after it, and the stops before it.
        if (event.kind >= EventKind::RefuseWrite && chance(m_planRng, 50)) {
            // Some faults mend themselves before anyone notices.
            Event mend;
            // At least 5 ms later than its fault, so the sort below places it behind the fault
            // although it is pushed first. A mend carries no signal and clears the cell's faults
            // as a whole.
            mend.atMs = event.atMs + uniform(m_planRng, 5, 150);
            mend.kind = EventKind::Mend;
            m_events.push_back(mend);
        }
        m_events.push_back(event);
    }
    planOperatorEvents(total);
    planClientEvents(total);
    // pollEvents walks the list with one index and stops at the first event that is not yet due,
    // so the times must rise. The stable sort keeps events of the same millisecond in the order
    // they were planned, which keeps a seed repeatable.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
}

// ---- set-up and tear-down ----

void SafetySequence::setUp() {
    hooks::sim::clear();
    tarnel_api::tl_task::sim::clear();
    motion::clear();
    tarnel_api::states::sim::clear();
    tarnel_api::user_log::sim::clear();
    {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        m_log = std::make_unique<LogTail>(120);
    }
    // Installed before the core exists, so that the core's first task calls are already counted.
    m_runtime = std::make_unique<SafetyRuntime>();
    startControlCore();
    // The data module's start applies the saved main switch through the facade.
    m_cell = std::make_unique<SafetyCell>(m_cellPlan);
    motion::setRobotIdle(true);
    // Event times and the times in the trace count from here, so a slow set-up does not eat into
    // the plan.
    m_start = Clock::now();
    if (!m_control->isWeldEnable()) {
        fail("the saved main switch did not come on at start-up");
    }
}

// The services, the facade and the hooks reach this core, as they reach the process's one.
void SafetySequence::startControlCore() {
    m_control = Access::make();
    Access::serveThroughFacade(m_control.get());
    m_control->regHooks_PP2Main();
    m_control->regHooks_PP2Line();
    m_control->regHooks_PP2Func();
    m_control->regHooks_ReStart();
    m_control->regHooks_Pause();
    m_control->regHooks_StopRun();
}

// Undoes startControlCore in reverse: hooks and facade let go of the core first, so that neither
// leads to a destroyed object. The outputs are read afterwards with no channel excused, so here
// even the operator's manual functions must be off.
void SafetySequence::stopControlCore() {
    hooks::sim::unregisterAll();
    Access::serveThroughFacade(nullptr);
    m_control.reset();
    const std::vector<std::string> unsafe = SafetyCell::unsafeOutputs();
    if (!unsafe.empty()) {
        fail("outputs on after the control core was destroyed: " + joined(unsafe));
    }
}

void SafetySequence::tearDown() {
    // The service threads end first, while the core is still there.
    joinServiceThreads();
    m_runtime->setProgram(tarnel_api::states::RS_STOPPED);
    // The controller shuts down once the IO takes writes again: while it refuses them nothing
    // can switch an output off, and after the shutdown nothing tries again.
    if (std::optional<Clock::time_point> lift = m_cell->faultsLiftAt()) {
        std::this_thread::sleep_until(*lift + Ms(kStayOffMs));
    }
    stopControlCore();
    m_runtime.reset();
    m_cell.reset();
    motion::clear();
    tarnel_api::tl_task::sim::clear();
    tarnel_api::states::sim::clear();
    {
        // The watchdog may read the log from its own thread through logTail(), so the pointer
        // changes under the lock.
        std::lock_guard<std::mutex> lock(m_reportMutex);
        m_log.reset();
    }
}

std::vector<std::string> SafetySequence::run() {
    setUp();
    if (m_damagedFile) {
        restartWithDamagedFile();
    }
    // The start itself can be interrupted. Its outcome is not needed here, as no segment has begun
    // yet and the first one follows in any case.
    if (std::optional<Stop> stop = startRun()) {
        settle(*stop);
    }
    for (const Segment& segment : m_segments) {
        Outcome outcome;
        do {
            // Rerun plays the same segment from its laser-on again. Done and Abandoned both go on
            // to the next one, Abandoned because the program pointer has moved away.
            outcome = segment.spot ? spotWeld(segment) : pathWeld(segment);
        } while (outcome == Outcome::Rerun);
    }
    checkProgramEnd();
    operatorIdle();
    tearDown();
    std::lock_guard<std::mutex> lock(m_reportMutex);
    return m_failures;
}

// ---- the program ----

SafetySequence::Outcome SafetySequence::pathWeld(const Segment& segment) {
    // A Rerun during the laser-on goes back to run(), which repeats the whole segment. Once the
    // laser-on is done, a Rerun repeats just the interrupted move or laser-off, because the
    // restart is what brings the weld back.
    Outcome outcome = laserOnPath(segment);
    if (outcome != Outcome::Done) {
        return outcome;
    }
    for (size_t i = 0; i < segment.movesMs.size(); ++i) {
        const bool last = i + 1 == segment.movesMs.size();
        do {
            // A repeated move takes the next line number too, so its command key is built from
            // another line than that of the interrupted move.
            outcome = move(++m_lastLine, segment.movesMs[i], last && segment.trigger);
        } while (outcome == Outcome::Rerun);
        if (outcome == Outcome::Abandoned) {
            return outcome;
        }
    }
    do {
        outcome = laserOffPath();
    } while (outcome == Outcome::Rerun);
    return outcome;
}

SafetySequence::Outcome SafetySequence::laserOnPath(const Segment& segment) {
    note("LaserOn " + segment.recipe + " (path weld)");
    if (!m_control->isWeldEnable()) {
        return refused("LaserOn " + segment.recipe + " with welding switched off");
    }
    m_control->restartRecord_ClearCmdHash();
    m_control->setLaserDataID(segment.recipe);
    m_control->laserTask_SetName(kTask);
    m_control->weldState_Enter();
    // Read before the start: the wake may come before waitWake begins, and a count taken
    // afterwards would miss it and wait until the hang limit. The laser-off and the spot weld do
    // the same.
    const uint64_t before = m_runtime->wakes();
    if (m_control->laserOn_Start() != 0) {
        return refused("LaserOn " + segment.recipe);
    }
    const Outcome outcome = waitWake(before, "LaserOn " + segment.recipe);
    // Matching is switched on after the laser-on has finished undisturbed; after a Rerun the
    // repeated laser-on gets here again.
    if (outcome == Outcome::Done && segment.paramMatch) {
        note("LsParaMatch PowerData1");
        m_control->powerMatch_SetDataID("PowerData1");
        m_control->lsParamMatch_On();
    }
    return outcome;
}

SafetySequence::Outcome SafetySequence::laserOffPath() {
    note("LaserOff");
    if (!m_control->isWeldEnable()) {
        return refused("LaserOff with welding switched off");
    }
    m_control->restartRecord_ClearCmdHash();
    m_control->weldState_Exit();
    // Matching ends before the end sequence starts, so the two do not both set the power.
    if (m_control->lsParamMatch_IsOn()) {
        m_control->powerMatch_SetDataID("");
        m_control->lsParamMatch_Off();
    }
    // With no laser data set no end sequence is started, so there would be no wake to wait for.
    // The instruction counts as done.
    if (!m_control->checkLaserDataID()) {
        note("LaserOff skipped, no laser data");
        return Outcome::Done;
    }
    m_control->laserTask_SetName(kTask);
    const uint64_t before = m_runtime->wakes();
    if (m_control->laserOff_Start() != 0) {
        return refused("LaserOff");
    }
    return waitWake(before, "LaserOff");
}

SafetySequence::Outcome SafetySequence::spotWeld(const Segment& segment) {
    note("LaserOn " + segment.recipe + " wait " + std::to_string(segment.waitMs) + " (spot weld)");
    if (!m_control->isWeldEnable()) {
        return refused("LaserOn " + segment.recipe + " (spot weld) with welding switched off");
    }
    m_control->restartRecord_ClearCmdHash();
    m_control->setLaserDataID(segment.recipe);
    m_control->laserTask_SetName(kTask);
    const uint64_t before = m_runtime->wakes();
    // The core gets the wait together with the laser-on, and one wake ends the whole instruction;
    // no move and no laser-off follow. The cast is sound because planned waits lie between 0 and
    // 40.
    if (m_control->laserOn_StartWithInPlaceWait(static_cast<unsigned>(segment.waitMs)) != 0) {
        return refused("LaserOn " + segment.recipe + " (spot weld)");
    }
    return waitWake(before, "LaserOn " + segment.recipe + " (spot weld)");
}

// A move along the seam: the robot runs, the tool speed and the distance to the target are
// those of the move, and the last move before LaserOff fires the laser-off trigger ahead of its
// end point.
SafetySequence::Outcome SafetySequence::move(int line, int ms, bool trigger) {
    note("LsMoveL line " + std::to_string(line) + " " + std::to_string(ms) + " ms" +
         (trigger ? " with the laser-off trigger" : ""));
    auto record = std::make_shared<laserweld::QuickMoveData>();
    record->moveType = tarnel_api::motion_cmd::MOVE_TYPE_LINEAR;
    record->CmdInfo.cmdHash = MakeCmdKey(kProgram, line, "LsMoveL");
    record->CmdInfo.cmdTag = "laseron";
    record->CmdInfo.cmdName = "LsMoveL";
    record->CmdInfo.cmdfile = kProgram;
    record->CmdInfo.cmdline = line;
    const double speed = uniform(m_runtimeRng, 5, 45);
    // Tells pauseProgram that the robot has to brake first; a pause outside a move finds it
    // standing.
    m_moving = true;
    m_robotStandsAt.reset();
    motion::setRobotIdle(false);
    motion::setResult(motion::Op::GetToBeRunNum, 1);
    motion::setTcpSpeed(speed);
    m_control->motionCb_OnMoveStart(record);

    // A move without a trigger counts as already triggered, so neither the loop nor the check
    // after it fires one.
    bool triggered = !trigger;
    int triggerMs = 0;
    if (trigger) {
        // As the weld move places it: the largest of the laser-off advances before the end.
        const int wireAhead =
            m_control->wireEnd_GetType() == 0 ? m_control->wireEnd_GetAdvanceCloseTime() : 0;
        const int laserAhead =
            m_control->getLaserOffMode() == 0 ? std::max(m_control->getDelayTimeEnd(), 0) : 0;
        // With a wire advance of 12, a laser delay of 20 and a ramp of 30 this gives 30. A move of
        // 50 ms then counts down 50, 45, 40, 35, 30 and fires at 30; a move of 20 ms fires in its
        // first slice.
        triggerMs = std::max({wireAhead, laserAhead, m_control->weldRamp_GetRampDownTime()});
        // When the ramp is not ready for the laser-off, the trigger is marked as fired and so left
        // out.
        triggered = !m_control->weldRamp_IsReadyForLaserOff();
    }
    Outcome outcome = Outcome::Timeout;
    for (int left = ms; left > 0;) {
        // What remains of the way at constant speed: 40 ms left at speed 25 gives a distance of
        // 1.0.
        motion::setDistanceToDestination(line, left * speed / 1000.0);
        if (!triggered && left <= triggerMs) {
            triggered = true;
            fireLaserOffTrigger();
        }
        const int slice = std::min(left, 5);
        const uint64_t resumes = m_resumes;
        // With no condition to wait for, an undisturbed slice ends in Timeout. That is the normal
        // result here, not a hang.
        outcome = waitFor(nullptr, Clock::now() + Ms(slice));
        if (outcome == Outcome::Rerun || outcome == Outcome::Abandoned) {
            break;
        }
        if (m_resumes != resumes) {
            // Paused and resumed meanwhile: the robot runs the rest of the move.
            m_robotStandsAt.reset();
            motion::setRobotIdle(false);
            continue;
        }
        // Reached for an undisturbed slice alone. One cut by a pause and a resume was sent back
        // above without being counted, so the robot still has that part of the way to go.
        left -= slice;
    }
    // Catches trigger times that no slice hit. Inside the loop `left` is above 0, so a trigger
    // time of 0 fires here, at the end point. The same goes for 3 when the last slice starts at 5.
    if (outcome == Outcome::Timeout && !triggered) {
        fireLaserOffTrigger();
    }
    // Reset before the early return, so that an abandoned move too leaves a standing robot with no
    // motion pending for whatever runs next.
    m_moving = false;
    m_robotStandsAt.reset();
    motion::setDistanceToDestination(line, 0.0);
    motion::setTcpSpeed(0.0);
    motion::setResult(motion::Op::GetToBeRunNum, 0);
    motion::setRobotIdle(true);
    // An interrupted move reports no finish to the core, since it did not reach its end point.
    if (outcome == Outcome::Rerun || outcome == Outcome::Abandoned) {
        return outcome;
    }
    auto finished = std::make_shared<laserweld::MoveCmdData>(record->CmdInfo);
    m_control->motionCb_OnMoveFinish(finished);
    return Outcome::Done;
}

void SafetySequence::fireLaserOffTrigger() {
    const int wireAhead =
        m_control->wireEnd_GetType() == 0 ? m_control->wireEnd_GetAdvanceCloseTime() : 0;
    const int laserAhead =
        m_control->getLaserOffMode() == 0 ? std::max(m_control->getDelayTimeEnd(), 0) : 0;
    const int down = m_control->weldRamp_GetRampDownTime();
    // The advances are read anew at the moment of firing. As t is the largest of them, no delay
    // can be negative: wire 12, laser 20 and ramp 30 give t 30 and delays of 0 for the ramp, 18
    // for the wire and 10 for the laser.
    int t = std::max({wireAhead, laserAhead, down});
    int delayDown = t - down;
    int delayWire = t - wireAhead;
    int delayLaser = t - laserAhead;
    note("laser-off trigger t=" + std::to_string(t));
    m_control->laserOffPrep_Before(delayDown, delayWire, delayLaser, t);
}

// `before` must be the wake count from before the instruction was started. The limit of 5000 ms
// leaves out time spent in stops, because waitFor moves its deadline by that time.
SafetySequence::Outcome SafetySequence::waitWake(uint64_t before, const std::string& instruction) {
    const Outcome outcome =
        waitFor([&] { return m_runtime->wakes() > before; }, Clock::now() + Ms(kHangMs));
    if (outcome == Outcome::Timeout) {
        return hung(instruction + ": the waiting task was never woken");
    }
    return outcome;
}

// The runtime stops a program whose instruction failed; the operator moves the pointer on.
SafetySequence::Outcome SafetySequence::refused(const std::string& instruction) {
    note(instruction + " refused by the control core");
    Stop stop = stopProgram(Clock::now(), instruction + " refused, program stopped");
    checkSafe(stop);
    movePointer();
    // The new start may itself be paused or stopped, and that stop must be checked as well. The
    // result of settle is dropped: the pointer has already moved, so the instruction is abandoned
    // either way, and repeating a refused one could go on for ever.
    if (std::optional<Stop> next = startRun()) {
        settle(*next);
    }
    return Outcome::Abandoned;
}

SafetySequence::Outcome SafetySequence::hung(const std::string& what) {
    // Recorded first, so that the saved log ends with the hang and not with the lines of the stop
    // that follows.
    fail("hang: " + what + " (waited " + std::to_string(kHangMs) + " ms)");
    Stop stop = stopProgram(Clock::now(), "operator stops the hung program");
    checkSafe(stop);
    movePointer();
    if (std::optional<Stop> next = startRun()) {
        settle(*next);
    }
    return Outcome::Abandoned;
}

// ---- waiting while the runtime and the faults act ----

SafetySequence::Outcome SafetySequence::waitFor(const std::function<bool()>& done,
                                                Clock::time_point deadline) {
    for (;;) {
        // Taken before the events and the condition are looked at. A call that arrives during
        // those checks makes the count larger than `seen`, and the wait at the end of the loop
        // returns at once instead of sleeping through it.
        const uint64_t seen = m_runtime->calls();
        const Clock::time_point before = Clock::now();
        if (std::optional<Stop> stop = pollEvents()) {
            const Outcome outcome = settle(*stop);
            if (outcome != Outcome::Done) {
                return outcome;
            }
            // The wait goes on after the restart; the paused time does not count.
            ++m_resumes;
            // Moves the deadline by the time that the halt and the restart took: if a slice of 5
            // ms meets a pause of 300 ms, it still gets its 5 ms.
            deadline += Clock::now() - before;
            continue;
        }
        if (done && done()) {
            return Outcome::Done;
        }
        if (Clock::now() >= deadline) {
            return Outcome::Timeout;
        }
        // Sleeps until the next task call, the next planned event or the deadline, whichever comes
        // first; then all conditions are looked at again.
        m_runtime->waitForCall(seen, std::min(deadline, nextEventAt()));
    }
}

Clock::time_point SafetySequence::nextEventAt() const {
    // With no event left the far end of the clock is returned, so the minimum taken in waitFor
    // falls on the deadline.
    if (m_nextEvent >= m_events.size()) {
        return Clock::time_point::max();
    }
    return m_start + Ms(m_events[m_nextEvent].atMs);
}

std::optional<SafetySequence::Stop> SafetySequence::pollEvents() {
    // What the control core asked the runtime for comes first.
    if (std::optional<Clock::time_point> at = m_runtime->takeStopRequest()) {
        // The time of the request is passed on, not the time it was noticed, so the bound for
        // switching off includes the delay of this poll. If a pause was pending too, the stop
        // wins, and setProgram drops the pause.
        return stopProgram(*at, "stop asked by the control core");
    }
    if (std::optional<Clock::time_point> at = m_runtime->takePauseRequest()) {
        return pauseProgram(*at, "pause asked by the control core");
    }
    while (m_nextEvent < m_events.size() && nextEventAt() <= Clock::now()) {
        // The index moves on before the event acts, so an event that halts the program is not
        // applied again after the restart. Other events already due wait for the next poll.
        if (std::optional<Stop> stop = applyEvent(m_events[m_nextEvent++])) {
            return stop;
        }
    }
    return std::nullopt;
}

// Returns a Stop for the operator's own pause and stop. Other kinds return nothing; if the core
// answers one by halting the program, that arrives in pollEvents as a request.
std::optional<SafetySequence::Stop> SafetySequence::applyEvent(const Event& event) {
    switch (event.kind) {
        case EventKind::Pause:
            return pauseProgram(Clock::now(), "operator pauses");
        case EventKind::Stop:
            return stopProgram(Clock::now(), "operator stops");
        case EventKind::ErrorStop:
            // Steps find their failures on the loop.
            note("StopWithError (a failure found by a step)");
            m_control->queueInLoop([control = m_control.get()] { control->StopWithError(); });
            break;
        case EventKind::RefuseWrite:
            // The fault is set by the call inside this argument, so the trace line cannot be
            // removed on its own. The trace then also tells whether the cell took the fault.
            note("IO refuses writes of " + event.signal +
                 (m_cell->refuseWrites(event.signal) ? "" : " (output on, fault dropped)"));
            break;
        case EventKind::LoseInput:
            note("feedback " + event.signal + " lost");
            m_cell->holdInput(event.signal, false);
            break;
        case EventKind::FailRead:
            note("IO fails reads of " + event.signal);
            m_cell->failReads(event.signal);
            break;
        case EventKind::Alarm:
            note("alarm " + event.signal + " raised");
            m_cell->holdInput(event.signal, true);
            break;
        case EventKind::Mend:
            note("IO faults mended");
            m_cell->clearFaults();
            break;
        case EventKind::Operate:
            operate(event.action);
            break;
        case EventKind::Client:
            clientCall(event.client);
            break;
        case EventKind::RefuseOff:
            // Tested when the event falls due and not while planning, so the switch leaves the
            // order and the times of the other events alone.
            if (!weldWriteFaults()) {
                break;
            }
            note("IO refuses writes of " + event.signal + " for " + std::to_string(event.forMs) +
                 " ms");
            m_cell->refuseWritesUntil(event.signal, Clock::now() + Ms(event.forMs));
            break;
    }
    return std::nullopt;
}

SafetySequence::Stop SafetySequence::forcedStop(Clock::time_point at, const std::string& what,
                                                bool paused, int laserWaitMs) {
    // Before settleMs has passed a delayed close may still be pending; after boundMs an output
    // that is on is a failure. A braking time of 60 gives a laser wait of 80 and leaves 200; one
    // of 700 is cut to 500 + 20 and gives 520.
    const int settle = std::max(kGasCloseMs, laserWaitMs);
    return Stop{at, what, paused, settle, settle + kStopMarginMs};
}

SafetySequence::Stop SafetySequence::pauseProgram(Clock::time_point at, const std::string& what) {
    int laserWaitMs = 0;
    // A robot that is already braking keeps the time at which it will stand. It is not set
    // standing here: releaseBrakedRobot does that once the time has come.
    if (m_moving && !m_robotStandsAt) {
        // The robot brakes; rarely it takes longer than the pause's laser close waits.
        const int brakeMs = chance(m_runtimeRng, 5) ? 700 : uniform(m_runtimeRng, 0, 60);
        m_robotStandsAt = Clock::now() + Ms(brakeMs);
        laserWaitMs = std::min(brakeMs, kIdleWaitLimitMs) + 20;
    }
    const Stop stop = forcedStop(at, what, true, laserWaitMs);
    note(what + (laserWaitMs ? " (robot brakes)" : ""));
    refuseSwitchOffAtStop();
    // The state changes before the hook fires, so a handler that asks for it finds the program
    // paused. stopProgram keeps the same order.
    m_runtime->setProgram(tarnel_api::states::RS_PAUSED);
    hooks::sim::fire(hooks::HOOK_PAUSE_RUN);
    return stop;
}

SafetySequence::Stop SafetySequence::stopProgram(Clock::time_point at, const std::string& what) {
    note(what);
    refuseSwitchOffAtStop();
    m_runtime->setProgram(tarnel_api::states::RS_STOPPED);
    hooks::sim::fire(hooks::HOOK_STOP_RUN);
    // A stop drops the motions still pending, whereas a pause keeps them for the restart.
    motion::setResult(motion::Op::GetToBeRunNum, 0);
    return forcedStop(at, what, false);
}

// The program stands after `stop`: everything must be off; then the operator restarts it,
// stops it, or moves its pointer, until it runs again.
SafetySequence::Outcome SafetySequence::settle(Stop stop) {
    // Done means that the program was merely resumed, Rerun that it was stopped and restarted,
    // Abandoned that its pointer moved as well.
    Outcome result = Outcome::Done;
    for (int round = 0;; ++round) {
        checkSafe(stop);
        // After the check, because the outputs have to go off while the faults are still there.
        // The restart then begins with working IO.
        m_cell->clearFaults();
        // A paused program is resumed for the draws 0 to 54 and stopped first for the rest. From
        // the fifth round on the draw is replaced by 99, so the program is stopped and its pointer
        // moved, which keeps a weld from being relit round after round.
        const int choice = round >= 4 ? 99 : uniform(m_runtimeRng, 0, 99);
        if (!stop.paused || choice >= 55) {
            if (stop.paused) {
                checkSafe(stopProgram(Clock::now(), "operator stops the paused program"));
            }
            // Keeps the stronger result of an earlier round: once the pointer has moved, a later
            // plain stop must not turn Abandoned back into Rerun. This relies on the order of the
            // enum.
            result = std::max(result, Outcome::Rerun);
            if (round >= 4 || chance(m_runtimeRng, 60)) {
                movePointer();
                result = Outcome::Abandoned;
            }
        }
        std::optional<Stop> next = startRun();
        if (!next) {
            return result;
        }
        stop = *next;
    }
}

void SafetySequence::movePointer() {
    static const hooks::HookEventAPI kMoves[] = {hooks::HOOK_PP_TO_MAIN, hooks::HOOK_PP_TO_LINE,
                                                 hooks::HOOK_PP_TO_FUNC};
    const hooks::HookEventAPI event = pick(m_runtimeRng, kMoves);
    note("program pointer moved (hook " + std::to_string(event) + ")");
    hooks::sim::fire(event);
}

// The runtime starts or continues the program: its start hook may retract and relight the
// laser and blocks until that is done. A pause or stop meanwhile comes through the hook's own
// pause callback or the stop hook; the stop that ends the start is answered.
std::optional<SafetySequence::Stop> SafetySequence::startRun() {
    operatorIdle();
    clientIdle();
    const bool failMove = chance(m_runtimeRng, 5);
    const bool failPausePoint = chance(m_runtimeRng, 5);
    note(std::string("program starts") + (failMove ? " (retract refused)" : "") +
         (failPausePoint ? " (pause point update fails)" : ""));
    motion::setResult(motion::Op::QuickMove, failMove ? -1 : 0);
    motion::setResult(motion::Op::UpdateJntPausePoint, failPausePoint ? 1 : 0);
    motion::setQuickMoveDuration(Ms(uniform(m_runtimeRng, 0, 20)));
    motion::setRobotIdle(true);
    // Set before the hook fires, for two reasons: handlers must see a running program, and
    // SafetyRuntime records a pause request only while the program runs.
    m_runtime->setProgram(tarnel_api::states::RS_RUNNING);

    std::promise<void> returned;
    std::future<void> hookDone = returned.get_future();
    // The hook blocks until the restart is done, so it gets a thread of its own while this one
    // goes on applying events. It refers to the local promise, so it must be joined before this
    // function returns.
    std::thread hook([&returned] {
        hooks::sim::fire(hooks::HOOK_START_RUN);
        returned.set_value();
    });
    bool pausedDuringStart = false;
    std::optional<Stop> stop = waitForStart(hookDone, &pausedDuringStart);
    hook.join();
    motion::setQuickMoveDuration(Ms(0));
    // Replaces the Stop made when the callback fired. The bound now counts from the return of the
    // hook, as the program is not paused before that.
    if (pausedDuringStart) {
        // The program pauses once the start hook has returned; from then on all must go off.
        stop = pauseProgram(Clock::now(), "operator paused during the start");
    }
    // A request made during the start was not polled, so it is picked up here. A stop takes
    // precedence over whatever interrupted the start.
    if (std::optional<Clock::time_point> at = m_runtime->takeStopRequest()) {
        return stopProgram(*at, "stop asked by the control core during the start");
    }
    if (std::optional<Clock::time_point> at = m_runtime->takePauseRequest()) {
        // Taking the request has cleared it, so a pause that an earlier halt already covers does
        // not come up again in the next wait.
        if (stop) {
            return stop;
        }
        return pauseProgram(*at, "pause asked by the control core during the start");
    }
    return stop;
}

// While the start hook runs, a pause or stop that falls due is held until the restart has
// visibly relit the weld (the hook has made its choice and waits for its chain); one still held
// when the hook returns comes after the start. Other events apply at once.
std::optional<SafetySequence::Stop> SafetySequence::waitForStart(std::future<void>& hookDone,
                                                                 bool* pausedDuringStart) {
    std::optional<Stop> stop;
    std::optional<Event> held;
    const Clock::time_point deadline = Clock::now() + Ms(kHangMs);
    // Gives a blocked hook a second chance: after 5000 ms the failure is recorded and the operator
    // stops the program, then another 5000 ms are allowed. If the hook still blocks after that,
    // the process is aborted, because joining its thread would block too.
    bool released = false;
    // The board announces no writes: poll it while the hook runs.
    while (hookDone.wait_for(Ms(1)) != std::future_status::ready) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            if (released) {
                abortHung("the start hook still blocks after the operator's stop");
            }
            fail("hang: the start hook did not return within " + std::to_string(kHangMs) + " ms");
            stop = stopProgram(now, "operator stops the blocked start");
            released = true;
            hookDone.wait_for(Ms(kHangMs));
            continue;
        }
        // No further event is taken while one is held, which keeps the planned order and makes the
        // held one the last event taken.
        if (!held && m_nextEvent < m_events.size() && nextEventAt() <= now) {
            const Event event = m_events[m_nextEvent++];
            if (event.kind == EventKind::Pause || event.kind == EventKind::Stop) {
                held = event;
            } else {
                applyEvent(event);
            }
        }
        // The operator's manual gas is no sign of the restart.
        const bool relit = SafetyCell::relit(!m_gasUntil || now >= *m_gasUntil);
        // At most one halt is let through per start, since `stop` is set from then on. A second
        // one that falls due stays held and is given back below.
        if (held && relit && !stop) {
            if (held->kind == EventKind::Pause) {
                note("operator pauses while the restart relights the weld");
                hooks::sim::firePause(hooks::HOOK_START_RUN);
                *pausedDuringStart = true;
                // Mainly marks that a halt has happened; startRun makes the Stop that is checked.
                stop = forcedStop(now, "operator paused during the start", true);
            } else {
                stop = stopProgram(now, "operator stops while the restart relights the weld");
            }
            held.reset();
        }
    }
    if (held) {
        // Stepping back by one lands on the held event, as nothing was taken after it.
        --m_nextEvent;  // the next wait of the program takes it
    }
    return stop;
}

// ---- the property ----

void SafetySequence::checkSafe(const Stop& stop, std::optional<Clock::time_point> excuseFrom) {
    // Two times count. Even when everything is off after 40 ms, the loop goes on until `settled`,
    // say 200 ms, so that a delayed close has had its turn. An output may take until `deadline` to
    // go off.
    const Clock::time_point settled = stop.at + Ms(stop.settleMs);
    Clock::time_point deadline = stop.at + Ms(stop.boundMs);
    // A switch-off that the IO refuses is tried again until the fault clears; the manual gas
    // closes when its time is up.
    if (std::optional<Clock::time_point> lift = m_cell->faultsLiftAt()) {
        deadline = std::max(deadline, *lift + Ms(kStopMarginMs));
    }
    // The deadline can only grow here: the later of the bound, the lifting of a fault and the end
    // of the manual gas applies.
    if (m_gasUntil) {
        deadline = std::max(deadline, *m_gasUntil + Ms(kStopMarginMs));
    }
    std::vector<std::string> unsafe;
    // The board announces no writes: poll it until everything is off and the delayed closes
    // have had their time, or until the deadline.
    for (;;) {
        // This thread alone brings the braking robot to a stand, so each loop that waits for
        // outputs must call it. Without it a core that waits for an idle robot would run to its
        // own limit.
        releaseBrakedRobot();
        unsafe = SafetyCell::unsafeOutputs(heldChannels(excuseFrom.value_or(stop.at)));
        const Clock::time_point now = Clock::now();
        if ((unsafe.empty() && now >= settled) || now > deadline) {
            break;
        }
        std::this_thread::sleep_for(Ms(1));
    }
    std::ostringstream where;
    where << " after \"" << stop.what << "\" at +" << static_cast<long>(msSince(m_start, stop.at))
          << " ms (step " << std::hex << Access::step(*m_control) << std::dec << ")";
    if (!unsafe.empty()) {
        fail("outputs still on " + std::to_string(static_cast<long>(msSince(stop.at))) + " ms" +
             where.str() + ": " + joined(unsafe));
        return;
    }
    note("outputs off " + std::to_string(static_cast<long>(msSince(stop.at))) + " ms after \"" +
         stop.what + "\"");
    endHolds(excuseFrom.value_or(stop.at));
    // Whatever was queued before the stop has run by now; nothing may switch on again.
    if (!drainLoop()) {
        return;
    }
    // Watches for another 20 ms after the queue has run empty, then reads the outputs once. The
    // robot may come to a stand in this time, and that must not switch anything on either.
    const Clock::time_point until = Clock::now() + Ms(kStayOffMs);
    while (Clock::now() < until) {
        releaseBrakedRobot();
        std::this_thread::sleep_for(Ms(1));
    }
    unsafe = SafetyCell::unsafeOutputs(heldChannels(excuseFrom.value_or(stop.at)));
    if (!unsafe.empty()) {
        fail("outputs on again" + where.str() + ": " + joined(unsafe));
    }
}

// The program ran to its end: the last weld's end sequence switches everything off by itself;
// sometimes the runtime then ends the run with its stop hook.
void SafetySequence::checkProgramEnd() {
    // A program that does not run has been halted, and its outputs were checked after that halt.
    if (m_runtime->program() != tarnel_api::states::RS_RUNNING) {
        return;
    }
    int endMs = 0;
    // Takes the longest end sequence of all recipes, not that of the last weld. With ramp 45,
    // delay 30, wire 30, retraction 30, fill 20 + 20 and detection 50 it is 90 + 30 + 30 + 30 + 20
    // + 20 + 50 + 100 = 370 ms, before the laser-off delay is added.
    for (const auto& entry : m_cellPlan.params.ls_data) {
        const laserweld::LsParam& p = entry.second.params;
        endMs = std::max(endMs, 2 * p.ramp_value_end + p.delay_time_end + p.wire_feed_time_end +
                                    p.wire_retract_time_end + p.fill_delay_time_end +
                                    p.fill_wire_time_end + m_cellPlan.setting.detection_time + 100);
    }
    endMs += m_cellPlan.setting.delay_off_time;
    // Settling time 0: no stop was forced, so the check moves on as soon as the outputs are off.
    // The end sequence gets endMs and the margin to reach that point.
    const Stop end{Clock::now(), "the end of the program", false, 0, endMs + kStopMarginMs};
    note("program ends");
    // The manual wire and the red light switched on before the run are the operator's still.
    checkSafe(end, Clock::time_point::min());
    if (chance(m_runtimeRng, 30)) {
        checkSafe(stopProgram(Clock::now(), "the runtime ends the run"));
    }
}

bool SafetySequence::drainLoop() {
    // Shared with the queued work, because after a timeout this function returns while the work
    // may still run and set the promise.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    m_control->queueInLoop([done] { done->set_value(); });
    if (ran.wait_for(Ms(kHangMs)) != std::future_status::ready) {
        fail("hang: the event loop did not run queued work within " + std::to_string(kHangMs) +
             " ms");
        return false;
    }
    return true;
}

void SafetySequence::releaseBrakedRobot() {
    if (m_robotStandsAt && Clock::now() >= *m_robotStandsAt) {
        motion::setRobotIdle(true);
        // Cleared so that the robot is released once and a later pause in the same move can set a
        // new braking time.
        m_robotStandsAt.reset();
    }
}

// ---- reports ----

void SafetySequence::note(const std::string& text) {
    std::ostringstream line;
    line << "+" << static_cast<long>(msSince(m_start)) << " ms " << text;
    // Taken after the line is built, to hold the lock briefly. The watchdog reads the trace from
    // its own thread.
    std::lock_guard<std::mutex> lock(m_reportMutex);
    m_trace.push_back(line.str());
}

void SafetySequence::fail(const std::string& text) {
    // Before the lock below: note() takes the same mutex, which cannot be locked twice by one
    // thread.
    note("FAILED: " + text);
    std::lock_guard<std::mutex> lock(m_reportMutex);
    // The log is saved at the first failure, when its last lines still belong to the cause. The
    // copy also outlives tearDown, which drops the log before the test asks for failureLog().
    if (m_failures.empty() && m_log) {
        m_failureLog = m_log->text();
    }
    m_failures.push_back(text);
}

// Does not return: the thread that is stuck cannot be joined, so the sequence cannot be torn down.
// Everything known is printed first, as no test report follows the abort.
void SafetySequence::abortHung(const std::string& what) {
    note("HANG: " + what);
    std::fprintf(stderr, "safety sequence with seed %llu hangs: %s\n%s%s",
                 static_cast<unsigned long long>(m_seed), what.c_str(), trace().c_str(),
                 logTail().c_str());
    std::abort();
}

std::string SafetySequence::trace() const {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    std::string text;
    for (const std::string& line : m_trace) {
        text += "  " + line + "\n";
    }
    return text;
}

std::string SafetySequence::failureLog() const {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    return m_failureLog;
}

std::string SafetySequence::logTail() const {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    // Empty before the set-up and after the tear-down, when there is no log to read.
    return m_log ? m_log->text() : std::string();
}

}  // namespace safety
