/*
 * Builds a simulated surrounding for one laser-weld control and gives tests the means to drive it
 * and read back what it did. SetUp loads the board, then the shared data objects, then the control
 * and its machines, and clears the logs last, so that a test starts from empty records. Tests edit
 * the shared data objects, queue work on the control's event loop, and then search the recorded
 * board writes, input reads and user reports. The simulators outlive a single test, so SetUp and
 * TearDown both reset them.
 */
#include "wire_fixture.h"

#include <cstdlib>

#include "hardware/welding_machine_manager.h"
#include "kemra/data_object.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/states.h"
#include "tarnel_api/utils.h"

namespace wiretest {

namespace {

// The port names in testIO must match the names here. The inputs start false, so a feedback input
// that a test enables stays off until setInput raises it.
const char* const kBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_STICK": false, "DO_DESCENT": false},
    "DI": {"DI_LIGHT": false, "DI_GAS": false, "DI_WFEED": false, "DI_STICK": false}
  }
})";

// T is part of the stored type, so a later change must ask for the same T. The value is taken by
// copy, which leaves the caller's object usable, as SetUp needs for its setting.
template <typename T>
void addObject(const std::string& name, T value) {
    kemra::data::mgr().add(std::make_shared<kemra::TDataObject<T>>(name, std::move(value)));
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. If the object is
// missing, the test is marked failed and the edit is skipped, but the caller carries on.
template <typename T, typename F>
void change(const std::string& name, F&& f) {
    auto object = kemra::dataObject<T>(name);
    ASSERT_TRUE(object) << name;
    object->modify(std::forward<F>(f));
}

void clearStandIns() {
    tarnel_api::hooks::sim::clear();
    task::clear();
    tarnel_api::plugin_motion::sim::clear();
    tarnel_api::states::sim::clear();
    userlog::clear();
}

// Sets just the times of the end-of-weld wire steps. Switches such as wire_feed_enable_end keep
// their defaults, so a test selects the steps it wants through recipe.
laserweld::LsParam shortRecipe() {
    laserweld::LsParam p;
    p.wire_feed_time_end = 20;
    p.wire_retract_time_end = 40;
    p.fill_delay_time_end = 20;
    p.fill_wire_time_end = 40;
    return p;
}

// Every output wired; the feedback inputs are wired but not enabled until a test says so.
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
    c.adhesion_detection_en_enabled = true;
    c.light_feedback_port = "DI_LIGHT";
    c.shield_gas_feedback_port = "DI_GAS";
    c.wire_feed_feedback_port = "DI_WFEED";
    c.adhesion_detection_feedback_port = "DI_STICK";
    return c;
}

// Command value = process value, so the board shows process values.
laserweld::LaserWeldCurve identityCurves() {
    laserweld::LaserWeldCurve c;
    const laserweld::LaserWeldCurve::Points identity{{0.0, 0}, {10000.0, 10000}};
    // The counts must equal the number of points in the lists: two here, (0, 0) and (10000,
    // 10000), so a process value of 37 becomes a command of 37.
    c.laser_power_node = c.laser_feed_node = c.laser_dutycycle_node = c.laser_frequency_node = 2;
    c.power_nodes_data = c.feed_nodes_data = c.dutycycle_nodes_data = c.frequency_nodes_data =
        identity;
    return c;
}

}  // namespace

void WireTest::SetUp() {
    clearStandIns();
    std::string error;
    Json::Value description;
    ASSERT_TRUE(tarnel_api::utils::LoadFromStringAPI(kBoard, description));
    ASSERT_TRUE(board::loadBoard(description, &error)) << error;

    laserweld::LaserWeldParameters params;
    for (const char* id : {"LsData1", "LsData2"}) {
        params.ls_data[id].LsDataID = id;
        params.ls_data[id].params = shortRecipe();
    }
    addObject(laserweld::WELD_PARAM_CONFIG, params);
    laserweld::LaserWeldSettingConfig setting;
    setting.laser_main_enable = true;
    setting.feeder_enable = true;
    setting.pre_gas_time = 30;
    setting.delay_off_time = 30;
    addObject(laserweld::WELD_SETTING_CONFIG, setting);
    addObject(laserweld::WELD_IO_CONFIG, testIO());
    addObject(laserweld::WELD_CURVE_CONFIG, identityCurves());
    addObject(laserweld::WELD_PARAM_MATCH, laserweld::LaserWeldParamMatch());
    addObject<bool>(laserweld::VIRTUAL_WELDING_STATUS, false);

    control = Access::make();
    // LsData1 is also the default id of recipe, so an edit without an id reaches the entry the
    // control uses. The wake tests expect the task name set next.
    control->setLaserDataID("LsData1");
    control->laserTask_SetName("T_ROB1");
    ASSERT_TRUE(WeldingMachineManager::instance()->createWeldMachine(setting));
    ASSERT_TRUE(WeldingMachineManager::instance()->createWireMachine(setting));
    // Creating the machines may leave traces, so the records are emptied once more; tests that
    // count writes or wakes rely on starting at zero.
    board::clearLog();
    userlog::clear();
    task::clear();
}

void WireTest::TearDown() {
    // The control goes first, while the machines and data objects it works with still exist.
    control.reset();
    WeldingMachineManager::instance()->deleteWeldMachine();
    WeldingMachineManager::instance()->deleteWireMachine();
    tarnel_api::hooks::sim::unregisterAll();
    kemra::data::mgr().clear();
    board::loadBoard(Json::objectValue);
    clearStandIns();
}

void WireTest::recipe(const std::function<void(laserweld::LsParam&)>& edit, const std::string& id) {
    change<laserweld::LaserWeldParameters>(
        laserweld::WELD_PARAM_CONFIG,
        [&](laserweld::LaserWeldParameters& table) { edit(table.ls_data[id].params); });
}

void WireTest::settings(const std::function<void(laserweld::LaserWeldSettingConfig&)>& edit) {
    change<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG, edit);
}

void WireTest::io(const std::function<void(laserweld::LaserWeldIOConfig&)>& edit) {
    change<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG, edit);
}

void WireTest::onLoop(const std::function<void()>& work) {
    // Atomic because the event loop sets it while the test thread polls it. Setting it after
    // work() means that everything work did is visible once the wait ends.
    std::atomic<bool> done{false};
    control->queueInLoop([&] {
        work();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
}

std::vector<Out> WireTest::writes(const std::string& name) {
    std::vector<Out> out;
    for (const auto& w : board::writes()) {
        if (name.empty() || w.name == name) {
            out.push_back({w.name, w.value, w.time});
        }
    }
    return out;
}

// Relies on the list being in write order. The value is compared exactly, and the default start
// time is the clock's epoch, which lets the whole record count.
std::optional<Out> WireTest::firstWrite(const std::string& name, double value,
                                        Clock::time_point from) {
    for (const Out& w : writes(name)) {
        if (w.value == value && w.time >= from) {
            return w;
        }
    }
    return std::nullopt;
}

std::optional<double> WireTest::lastValue(const std::string& name) {
    const std::vector<Out> list = writes(name);
    if (list.empty()) {
        return std::nullopt;
    }
    return list.back().value;
}

// A matching write already in the record satisfies this at once, so clear the log first when a new
// write is meant.
bool WireTest::waitForWrite(const std::string& name, double value, Ms timeout) {
    return waitUntil([&] { return firstWrite(name, value).has_value(); }, timeout);
}

// To check an order, pass the previous hit plus one as from. A negative from counts as 0, and one
// past the end gives -1.
int WireTest::indexOf(const std::vector<Out>& list, const std::string& name, double value,
                      int from) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < list.size(); ++i) {
        if (list[i].name == name && list[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

double WireTest::msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The && binds tighter than the ?:, so an access adds 1 only when both the operation and the name
// match.
size_t WireTest::readsOf(const std::string& name) {
    size_t n = 0;
    for (const auto& access : board::accesses()) {
        n += access.operation == "GetDIValue" && access.name == name ? 1 : 0;
    }
    return n;
}

void WireTest::setInput(const std::string& name, bool on) {
    ASSERT_TRUE(board::setValue(board::Kind::DI, name, on ? 1.0 : 0.0)) << name;
}

bool WireTest::reported(int id, const std::string& key, const std::string& arg) {
    for (const auto& entry : userlog::reports()) {
        if (entry.id == id && entry.key == key && entry.arg == arg) {
            return true;
        }
    }
    return false;
}

size_t WireTest::reportCount(int id) {
    size_t n = 0;
    for (const auto& entry : userlog::reports()) {
        n += entry.id == id ? 1 : 0;
    }
    return n;
}

// The first line containing the text decides, even if a later one also matches. With field "ms=",
// a line ending in "ms=30" gives 30; text that is not a number gives 0, because atoll stops there.
long long WireTest::fieldOf(const std::string& line, const std::string& field) const {
    for (const auto& entry : log.lines()) {
        const std::string& text = entry.second;
        if (text.find(line) == std::string::npos) {
            continue;
        }
        const size_t at = text.find(field);
        if (at == std::string::npos) {
            return -1;
        }
        return std::atoll(text.c_str() + at + field.size());
    }
    return -1;
}

}  // namespace wiretest
