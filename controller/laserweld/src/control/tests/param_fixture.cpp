/*
 * Builds a small simulated station for parameter tests: a board with named signals, the
 * configuration objects, the control core and both connected machines. SetUp creates them in that
 * order because each step uses the ones before, and TearDown takes the core down first. Tests
 * change the configuration through the edit helpers, run work on the core's loop with onLoop, and
 * read the outcome from the board's write log. Recorder serves as a callback target that notes
 * values and times and can be read from another thread meanwhile.
 */
#include "param_fixture.h"

#include <future>

#include "../../module/tests/fake_motion_module.h"
#include "hardware/welding_machine_manager.h"
#include "kemra/data_object.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"
#include "tarnel_api/utils.h"

namespace paramtest {

namespace {

// The port names in testIO() refer to these signals, so a signal renamed here has to be renamed
// there too.
const char* const kBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_STICK": false, "DO_DESCENT": false},
    "GO": {"GO_W": 0},
    "DI": {"DI_IN": false}
  },
  "registers": {
    "R_W": {"type": "float", "size": 2, "io": ["AO", "GO"]}
  }
})";

template <typename T>
void addObject(const std::string& name, T value) {
    // The object is stored under its exact type T, and later lookups have to ask for the same T.
    kemra::data::mgr().add(std::make_shared<kemra::TDataObject<T>>(name, std::move(value)));
}

// Edits a configuration object in place. The assertion only leaves this helper, so after a wrong
// name or type the test is marked as failed but its caller runs on with nothing changed.
template <typename T, typename F>
void change(const std::string& name, F&& f) {
    auto object = kemra::dataObject<T>(name);
    ASSERT_TRUE(object) << name;
    object->modify(std::forward<F>(f));
}

// Run at both ends of a test, so neither leftovers of an earlier test nor those of this one reach
// the next.
void clearStandIns() {
    tarnel_api::hooks::sim::clear();
    tarnel_api::tl_task::sim::clear();
    tarnel_api::plugin_motion::sim::clear();
    tarnel_api::states::sim::clear();
    tarnel_api::user_log::sim::clear();
    fake_motion::clear();
}

// The outputs of the laser and the wire feeder wired; every input left unused.
laserweld::LaserWeldIOConfig testIO() {
    laserweld::LaserWeldIOConfig c;
    c.laser_enable_port = "DO_EN";
    c.gas_protect_port = "DO_GAS";
    c.power_port = "AO_P";
    c.power_enabled = true;
    c.frequency_port = "AO_F";
    c.frequency_enabled = true;
    c.duty_cycle_port = "AO_D";
    c.duty_cycle_enabled = true;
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
    return c;
}

// Command value = process value, so the board shows process values.
laserweld::LaserWeldCurve identityCurves() {
    laserweld::LaserWeldCurve c;
    const laserweld::LaserWeldCurve::Points identity{{0.0, 0}, {10000.0, 10000}};
    // The node counts have to match the number of points in the list, here 2. On the straight line
    // from 0 to 10000 a power of 2500 stays 2500, so tests can compare board values with recipe
    // values directly.
    c.laser_power_node = c.laser_feed_node = c.laser_dutycycle_node = c.laser_frequency_node = 2;
    c.power_nodes_data = c.feed_nodes_data = c.dutycycle_nodes_data = c.frequency_nodes_data =
        identity;
    return c;
}

}  // namespace

// Keeps fractions of a millisecond, and is negative when `to` lies before `from`.
double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- recorder ----

std::function<bool(double)> Recorder::callback() {
    // The callback holds a pointer to the recorder, which therefore has to outlive whatever may
    // still call it. Value and time are stored under one lock, so the same index in both lists
    // belongs to the same call; the caller gets the answer set at that moment.
    return [this](double value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.push_back(value);
        m_times.push_back(Clock::now());
        return m_answer.load();
    };
}

std::function<void()> Recorder::finisher() {
    return [this] { ++m_finished; };
}

std::vector<double> Recorder::values() const {
    // Returns a copy made under the lock, so the test can go through it while calls keep coming
    // in. Lists fetched by values() and times() one after the other may differ in length for that
    // reason.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

std::vector<Clock::time_point> Recorder::times() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_times;
}

size_t Recorder::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.size();
}

bool Recorder::waitForSize(size_t n, Ms timeout) const {
    // Satisfied by n or more values, so a test that needs an exact number has to check size()
    // afterwards. The lock is taken anew for each look, which leaves the callback free to record
    // in between.
    return waitUntil([&] { return size() >= n; }, timeout);
}

bool Recorder::waitForFinish(Ms timeout) const {
    return waitUntil([&] { return finished() > 0; }, timeout);
}

// ---- fixture ----

void ParamTest::SetUp() {
    clearStandIns();
    Json::Value description;
    ASSERT_TRUE(tarnel_api::utils::LoadFromStringAPI(kBoard, description));
    std::string error;
    ASSERT_TRUE(board::loadBoard(description, &error)) << error;

    laserweld::LaserWeldParameters params;
    // Two recipes with default parameters, so a test can switch from one to the other; LsData1 is
    // made the current one below.
    for (const char* id : {"LsData1", "LsData2"}) {
        params.ls_data[id].LsDataID = id;
    }
    addObject(laserweld::WELD_PARAM_CONFIG, params);
    laserweld::LaserWeldSettingConfig setting;
    setting.laser_main_enable = true;
    setting.feeder_enable = true;
    addObject(laserweld::WELD_SETTING_CONFIG, setting);
    addObject(laserweld::WELD_IO_CONFIG, testIO());
    addObject(laserweld::WELD_CURVE_CONFIG, identityCurves());
    addObject(laserweld::WELD_PARAM_MATCH, laserweld::LaserWeldParamMatch());
    addObject<bool>(laserweld::VIRTUAL_WELDING_STATUS, false);

    // Made only after all configuration objects are registered, so the core finds them from its
    // start.
    control = Access::make();
    control->setLaserDataID("LsData1");
    control->laserTask_SetName("T_ROB1");
    // Comes last because it reads the settings registered above and ends by emptying the logs, so
    // each test starts with no writes or reports.
    connectMachines();
}

void ParamTest::TearDown() {
    // The core goes first, while machines, data and board still exist: its destructor may still
    // switch outputs off when a delayed close is waiting.
    control.reset();
    WeldingMachineManager::instance()->deleteWeldMachine();
    WeldingMachineManager::instance()->deleteWireMachine();
    tarnel_api::hooks::sim::unregisterAll();
    kemra::data::mgr().clear();
    // An empty description replaces the board, so no signal of this test is left for the next.
    board::loadBoard(Json::objectValue);
    clearStandIns();
}

void ParamTest::recipe(const std::function<void(laserweld::LsParam&)>& edit,
                       const std::string& id) {
    // Indexing the table creates a missing entry, so an unknown id adds a new recipe instead of
    // failing. SetUp relies on the same behaviour to create its two.
    change<laserweld::LaserWeldParameters>(
        laserweld::WELD_PARAM_CONFIG,
        [&](laserweld::LaserWeldParameters& table) { edit(table.ls_data[id].params); });
}

void ParamTest::settings(const std::function<void(laserweld::LaserWeldSettingConfig&)>& edit) {
    change<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG, edit);
}

void ParamTest::io(const std::function<void(laserweld::LaserWeldIOConfig&)>& edit) {
    change<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG, edit);
}

void ParamTest::curves(const std::function<void(laserweld::LaserWeldCurve&)>& edit) {
    change<laserweld::LaserWeldCurve>(laserweld::WELD_CURVE_CONFIG, edit);
}

void ParamTest::matchTables(const std::function<void(laserweld::LaserWeldParamMatch&)>& edit) {
    change<laserweld::LaserWeldParamMatch>(laserweld::WELD_PARAM_MATCH, edit);
}

void ParamTest::setVirtualWelding(bool on) {
    kemra::dataObject<bool>(laserweld::VIRTUAL_WELDING_STATUS)->set(on);
}

void ParamTest::connectMachines() {
    auto setting =
        kemra::dataObject<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG)->get();
    // Set on a local copy: the feeder is connected even if a test has disabled it, and the stored
    // settings keep their value.
    setting.feeder_enable = true;
    ASSERT_TRUE(WeldingMachineManager::instance()->createWeldMachine(setting));
    ASSERT_TRUE(WeldingMachineManager::instance()->createWireMachine(setting));
    // Discards what connecting itself wrote or reported, so tests see only the effects of their
    // own actions.
    board::clearLog();
    tarnel_api::user_log::sim::clear();
}

void ParamTest::onLoop(const std::function<void()>& work) {
    // Shared with the queued step, because that step may still run after the wait below has given
    // up and this function has returned.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    control->queueInLoop([work, done] {
        work();
        done->set_value();
    });
    // Must not be called from the loop's own thread: the step could not run while the loop waits
    // for it here, and the wait would end in a failure after 5 seconds.
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// Keeps the order in which the board logged the writes. An empty name selects the writes of every
// signal.
std::vector<Out> ParamTest::writes(const std::string& name) {
    std::vector<Out> out;
    for (const auto& w : board::writes()) {
        if (name.empty() || w.name == name) {
            out.push_back({w.name, w.value, w.time});
        }
    }
    return out;
}

std::vector<double> ParamTest::values(const std::string& name) {
    std::vector<double> out;
    for (const Out& w : writes(name)) {
        out.push_back(w.value);
    }
    return out;
}

bool ParamTest::waitForWrite(const std::string& name, double value, Ms timeout) {
    return waitUntil(
        [&] {
            for (const Out& w : writes(name)) {
                // Compares exactly and looks through the whole log, so a value that has since been
                // overwritten still counts. A test waiting for a second write of the same value
                // has to clear the log first.
                if (w.value == value) {
                    return true;
                }
            }
            return false;
        },
        timeout);
}

size_t ParamTest::reportCount(int id) {
    size_t n = 0;
    for (const auto& r : tarnel_api::user_log::sim::reports()) {
        n += r.id == id ? 1 : 0;
    }
    return n;
}

}  // namespace paramtest
