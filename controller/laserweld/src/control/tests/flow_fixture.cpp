/*
 * Builds the world each flow test runs in, then offers ways to drive a weld and read what it did.
 * SetUp fills the shared data store with recipes, settings, wiring and curves, creates the control
 * core, and installs machines that write to the simulated board. Tests then edit the stored
 * objects and run a path weld on and off, judging it by the board's timestamped write log, the
 * user reports and the step trace. Board, data store, hooks and machine manager outlive a single
 * test, so TearDown has to empty them again.
 */
#include "flow_fixture.h"

namespace flowtest {

namespace {

// The object is registered under its exact type T, and change() looks it up with the same T, so
// both ends must name the same type.
template <typename T>
void addObject(const std::string& name, T value) {
    kemra::data::mgr().add(std::make_shared<kemra::TDataObject<T>>(name, std::move(value)));
}

// A fatal assertion returns from this function only. When the object is not found, the test is
// marked failed but the caller carries on with the data unedited.
template <typename T, typename F>
void change(const std::string& name, F&& f) {
    auto object = kemra::dataObject<T>(name);
    ASSERT_TRUE(object) << name;
    object->modify(std::forward<F>(f));
}

// Runs at both ends of a test, so hooks, task calls, robot state or reports left by one test
// cannot satisfy a wait or count in the next.
void clearStandIns() {
    tarnel_api::hooks::sim::clear();
    task::clear();
    tarnel_api::plugin_motion::sim::clear();
    tarnel_api::states::sim::clear();
    userlog::clear();
}

// Short times so that a whole weld takes a fraction of a second.
laserweld::LsParam shortRecipe() {
    laserweld::LsParam p;
    p.delay_time_start = 20;
    p.ramp_value_start = 40;
    p.wire_feed_time_start = 20;
    p.delay_time_end = 20;
    p.ramp_value_end = 40;
    p.wire_feed_time_end = 20;
    return p;
}

// Every output and the wire feeder wired; the feedback inputs unused.
laserweld::LaserWeldIOConfig testIO() {
    laserweld::LaserWeldIOConfig c;
    c.laser_enable_port = "DO_EN";
    c.power_port = "AO_P";
    c.power_enabled = true;
    c.frequency_port = "AO_F";
    c.frequency_enabled = true;
    c.duty_cycle_port = "AO_D";
    c.duty_cycle_enabled = true;
    c.gas_protect_port = "DO_GAS";
    c.red_light_port = "DO_RED";
    c.wire_speed_port = "AO_W";
    c.wire_speed_enabled = true;
    c.wire_feed_port = "DO_FEED";
    c.wire_feed_enabled = true;
    c.retract_direction_port = "DO_RETRACT";
    c.retract_direction_enabled = true;
    c.descent_signal_port = "DO_DESCENT";
    c.descent_signal_enabled = true;
    c.adhesion_detection_en_port = "DO_STICK";
    c.swing_job_port = "GO_SWING";
    c.process_job_port = "GO_PROC";
    c.light_feedback_port = "DI_LIGHT";
    c.laser_alarm_port = "DI_ALARM";
    c.shield_gas_feedback_port = "DI_GAS";
    c.wire_feed_feedback_port = "DI_WFEED";
    c.wire_feeder_alarm_port = "DI_WALARM";
    c.adhesion_detection_feedback_port = "DI_STICK";
    c.external_alarm_port = "DI_READY";
    return c;
}

// Command value = process value, so the board shows process values.
laserweld::LaserWeldCurve identityCurves() {
    laserweld::LaserWeldCurve c;
    const laserweld::LaserWeldCurve::Points identity{{0.0, 0}, {10000.0, 10000}};
    // The node counts must agree with the number of points in `identity`, here two.
    c.laser_power_node = c.laser_feed_node = c.laser_dutycycle_node = c.laser_frequency_node = 2;
    c.power_nodes_data = c.feed_nodes_data = c.dutycycle_nodes_data = c.frequency_nodes_data =
        identity;
    return c;
}

}  // namespace

// The order matters: the board has to know its signals and the store has to hold the settings
// before the core is made and connectMachines() reads them. A fatal failure here makes gtest skip
// the test body, but TearDown still runs.
void FlowTest::SetUp() {
    clearStandIns();
    std::string error;
    Json::Value description;
    ASSERT_TRUE(tarnel_api::utils::LoadFromStringAPI(kBoard, description));
    ASSERT_TRUE(board::loadBoard(description, &error)) << error;

    laserweld::LaserWeldParameters params;
    for (const char* id : {"LsData1", "LsData2", "LsData3"}) {
        params.ls_data[id].LsDataID = id;
        params.ls_data[id].params = shortRecipe();
    }
    addObject(laserweld::WELD_PARAM_CONFIG, params);
    laserweld::LaserWeldSettingConfig setting;
    setting.laser_main_enable = true;
    setting.pre_gas_time = 30;
    setting.delay_off_time = 30;
    setting.feeder_enable = true;
    addObject(laserweld::WELD_SETTING_CONFIG, setting);
    addObject(laserweld::WELD_IO_CONFIG, testIO());
    addObject(laserweld::WELD_CURVE_CONFIG, identityCurves());
    addObject(laserweld::WELD_PARAM_MATCH, laserweld::LaserWeldParamMatch());
    addObject<bool>(laserweld::VIRTUAL_WELDING_STATUS, false);

    control = Access::make();
    control->setLaserDataID("LsData1");
    control->laserTask_SetName("T_ROB1");
    connectMachines();
}

void FlowTest::TearDown() {
    // The core goes first, while the machines, hooks and data objects it works with still exist.
    // If SetUp failed before creating it, the pointer is null and this does nothing.
    control.reset();
    WeldingMachineManager::instance()->deleteWeldMachine();
    WeldingMachineManager::instance()->deleteWireMachine();
    tarnel_api::hooks::sim::unregisterAll();
    kemra::data::mgr().clear();
    board::loadBoard(Json::objectValue);
    clearStandIns();
}

// SetUp creates LsData1 to LsData3; `id` should be one of these.
void FlowTest::recipe(const std::function<void(laserweld::LsParam&)>& edit, const std::string& id) {
    change<laserweld::LaserWeldParameters>(
        laserweld::WELD_PARAM_CONFIG,
        [&](laserweld::LaserWeldParameters& table) { edit(table.ls_data[id].params); });
}

void FlowTest::settings(const std::function<void(laserweld::LaserWeldSettingConfig&)>& edit) {
    change<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG, edit);
}

void FlowTest::io(const std::function<void(laserweld::LaserWeldIOConfig&)>& edit) {
    change<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG, edit);
}

void FlowTest::connectMachines() {
    auto setting =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG)->get();
    ASSERT_TRUE(WeldingMachineManager::instance()->createWeldMachine(setting));
    ASSERT_TRUE(WeldingMachineManager::instance()->createWireMachine(setting));
    // Cleared last, so that anything written or reported while the machines were created does not
    // count as output of the weld under test.
    board::clearLog();
    userlog::clear();
}

std::vector<Out> FlowTest::writes(const std::string& name) {
    std::vector<Out> out;
    for (const auto& w : board::writes()) {
        if (name.empty() || w.name == name) {
            out.push_back({w.name, w.value, w.time});
        }
    }
    return out;
}

// Values are compared exactly, which suits whole numbers passed through the identity curves. The
// default `from` is the clock's epoch, so it admits the entire log.
std::optional<Out> FlowTest::firstWrite(const std::string& name, double value,
                                        Clock::time_point from) {
    for (const Out& w : writes(name)) {
        if (w.value == value && w.time >= from) {
            return w;
        }
    }
    return std::nullopt;
}

// Reads the log, not the signal: after a clearLog() the result is nullopt until the next write,
// even if the output is still on.
std::optional<double> FlowTest::lastValue(const std::string& name) {
    const std::vector<Out> list = writes(name);
    if (list.empty()) {
        return std::nullopt;
    }
    return list.back().value;
}

// A matching write already in the log counts, so this returns at once for a second weld unless the
// log was cleared in between. Use firstWrite() with a start time to tell welds apart.
bool FlowTest::waitForWrite(const std::string& name, double value, Ms timeout) {
    return waitUntil([&] { return firstWrite(name, value).has_value(); }, timeout);
}

int FlowTest::indexOf(const std::vector<Out>& list, const std::string& name, double value) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name && list[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

double FlowTest::msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void FlowTest::drainLoop() {
    std::atomic<bool> done{false};
    // The marker queues behind the work already waiting, so once it has run, that work has run
    // too. Anything queued after it may still be pending.
    control->queueInLoop([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
}

bool FlowTest::reported(int id, const std::string& key, const std::string& arg) {
    for (const auto& entry : userlog::reports()) {
        if (entry.id == id && entry.key == key && entry.arg == arg) {
            return true;
        }
    }
    return false;
}

size_t FlowTest::reportCount(int id) {
    size_t n = 0;
    for (const auto& entry : userlog::reports()) {
        n += entry.id == id ? 1 : 0;
    }
    return n;
}

// Splits at "-->" and cuts each part at its first "--". For example, "A--12-->B" gives the parts
// "A--12" and "B", hence the names A and B. An empty trace yields one empty name, not an empty
// list.
std::vector<std::string> FlowTest::traceNames() const {
    std::vector<std::string> names;
    const std::string trace = control->step_Trace();
    size_t begin = 0;
    while (begin <= trace.size()) {
        size_t end = trace.find("-->", begin);
        std::string part = trace.substr(begin, end == std::string::npos ? end : end - begin);
        const size_t elapsed = part.find("--");
        names.push_back(part.substr(0, elapsed));
        if (end == std::string::npos) {
            break;
        }
        begin = end + 3;
    }
    return names;
}

// A failed assertion leaves only this helper, so the calling test goes on and its later checks may
// fail as a consequence.
void FlowTest::weldUntilWelding() {
    control->weldState_Enter();
    ASSERT_EQ(control->laserOn_Start(), 0);
    ASSERT_TRUE(waitForStep(LASER_WELDING)) << std::hex << Access::step(*control);
}

void FlowTest::laserOffUntilOver() {
    // Taken before the switch-off starts, so a gas close logged by an earlier weld cannot end the
    // wait below.
    const Clock::time_point start = Clock::now();
    control->weldState_Exit();
    ASSERT_EQ(control->laserOff_Start(), 0);
    ASSERT_TRUE(waitUntil([&] { return firstWrite("DO_GAS", 0.0, start).has_value(); }));
    ASSERT_TRUE(waitForStep(LASER_OVER)) << std::hex << Access::step(*control);
}

}  // namespace flowtest
