/*
 * Gives the laser tests a control core whose outputs and inputs end on a simulated board, so a
 * test acts through `control` and judges the result by the board's write log and the user reports.
 * SetUp loads the board and the configurations but leaves the main switch alone; a test that needs
 * machines calls connect(), which also empties both logs. Work done on the control loop shows up
 * later, so the waitFor helpers poll those logs.
 */
#pragma once
// A control core over the simulated IO board: every weld output and feedback input wired to a
// port of its own, the four default curves, and helpers to watch the board's writes.

#include <json/json.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../../module/tests/fake_motion_module.h"
#include "control_fixture.h"
#include "hardware/welding_machine_manager.h"
#include "tarnel_api/io.h"
#include "tarnel_api/utils.h"

namespace board = tarnel_api::io::sim;
namespace ul = tarnel_api::user_log;

// Inputs start at their healthy level: light, gas, wire feed and ready are true, the alarms and
// the stick input false. A weld therefore runs without a fault until a test changes one. The names
// have to match the ports in wiredIOConfig, which uses the AO signals for power, frequency and
// duty cycle, not the GO ones.
inline const char* const kLaserBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_MFEED": false, "DO_MRETRACT": false, "DO_STICK": false,
           "DO_DESCENT": false},
    "GO": {"GO_P": 0, "GO_F": 0, "GO_D": 0},
    "DI": {"DI_LIGHT": true, "DI_ALARM": false, "DI_GAS": true, "DI_WFEED": true,
           "DI_WALARM": false, "DI_STICK": false, "DI_READY": true}
  },
  "registers": {
    "R_P": {"type": "float", "size": 2, "io": ["AO", "GO"]},
    "R_F": {"type": "float", "size": 2, "io": ["AO", "GO"]},
    "R_D": {"type": "float", "size": 2, "io": ["AO", "GO"]}
  }
})";

// Every channel on a port of the board; the job channels stay unnamed.
inline laserweld::LaserWeldIOConfig wiredIOConfig() {
    laserweld::LaserWeldIOConfig c;
    c.laser_enable_port = "DO_EN";
    c.power_port = "AO_P";
    c.power_enabled = true;
    c.frequency_port = "AO_F";
    c.frequency_enabled = true;
    c.duty_cycle_port = "AO_D";
    c.duty_cycle_enabled = true;
    c.red_light_port = "DO_RED";
    c.red_light_enabled = true;
    c.gas_protect_port = "DO_GAS";
    c.wire_speed_port = "AO_W";
    c.wire_speed_enabled = true;
    c.wire_feed_port = "DO_FEED";
    c.wire_feed_enabled = true;
    c.retract_direction_port = "DO_RETRACT";
    c.retract_direction_enabled = true;
    c.manual_wire_feed_port = "DO_MFEED";
    c.manual_wire_feed_enabled = true;
    c.manual_retract_port = "DO_MRETRACT";
    c.manual_retract_enabled = true;
    c.adhesion_detection_en_port = "DO_STICK";
    c.adhesion_detection_en_enabled = true;
    c.descent_signal_port = "DO_DESCENT";
    c.descent_signal_enabled = true;
    c.light_feedback_port = "DI_LIGHT";
    c.light_feedback_enabled = true;
    c.laser_alarm_port = "DI_ALARM";
    c.laser_alarm_enabled = true;
    c.shield_gas_feedback_port = "DI_GAS";
    c.shield_gas_feedback_enabled = true;
    c.wire_feed_feedback_port = "DI_WFEED";
    c.wire_feed_feedback_enabled = true;
    c.wire_feeder_alarm_port = "DI_WALARM";
    c.wire_feeder_alarm_enabled = true;
    c.adhesion_detection_feedback_port = "DI_STICK";
    c.adhesion_detection_feedback_enabled = true;
    // This channel is healthy while true, the reverse of the two alarm inputs above: the monitor
    // tests expect a fault when DI_READY drops to false.
    c.external_alarm_port = "DI_READY";
    c.external_alarm_enabled = true;
    return c;
}

class LaserTest : public ControlTest {
  protected:
    using Settings = laserweld::LaserWeldSettingConfig;
    using IOConfig = laserweld::LaserWeldIOConfig;
    using Curves = laserweld::LaserWeldCurve;

    void SetUp() override {
        fake_motion::clear();
        ControlTest::SetUp();
        Json::Value description;
        // A fatal failure in SetUp keeps the framework from running the test body, so no test
        // works on a half-loaded board.
        ASSERT_TRUE(tarnel_api::utils::LoadFromStringAPI(kLaserBoard, description));
        std::string error;
        ASSERT_TRUE(board::loadBoard(description, &error)) << error;
        addObject<IOConfig>(laserweld::WELD_IO_CONFIG, wiredIOConfig());
        addObject<Curves>(laserweld::WELD_CURVE_CONFIG, Curves());
        addObject<laserweld::LaserWeldParamMatch>(laserweld::WELD_PARAM_MATCH, {});
        addObject<bool>(laserweld::WELD_REDLIGHT_STATUS, false);
    }

    void TearDown() override {
        ControlTest::TearDown();
        // The manager is a singleton and outlives the fixture. Machines left in it would reach the
        // next test, and one that expects no welder, such as the gas request with the main switch
        // off, would find one.
        WeldingMachineManager::instance()->deleteWeldMachine();
        WeldingMachineManager::instance()->deleteWireMachine();
        board::loadBoard(Json::objectValue);
        fake_motion::clear();
    }

    template <typename F>
    void settings(F&& f) {
        change<Settings>(laserweld::WELD_SETTING_CONFIG, std::forward<F>(f));
    }
    template <typename F>
    void io(F&& f) {
        change<IOConfig>(laserweld::WELD_IO_CONFIG, std::forward<F>(f));
    }
    template <typename F>
    void curves(F&& f) {
        change<Curves>(laserweld::WELD_CURVE_CONFIG, std::forward<F>(f));
    }

    // Main switch on with the IO-driven machines; the board's log starts empty afterwards.
    void connect(bool feeder = true) {
        // Set before the switch goes on, so the feeder choice is already in place when the
        // machines are connected.
        settings([feeder](Settings& s) { s.feeder_enable = feeder; });
        ASSERT_TRUE(control->updateMainEnable(true));
        // Drops what switching on wrote and reported, so a test can expect exact counts.
        board::clearLog();
        ul::sim::clear();
    }

    static std::vector<board::Write> writesTo(const std::string& name) {
        std::vector<board::Write> out;
        for (const auto& w : board::writes()) {
            if (w.name == name) {
                out.push_back(w);
            }
        }
        return out;
    }
    // The first write of `value` to `name`.
    static std::optional<board::Write> firstWrite(const std::string& name, double value) {
        for (const auto& w : writesTo(name)) {
            if (w.value == value) {
                return w;
            }
        }
        return std::nullopt;
    }
    // Looks at the whole log since the last clearLog, so an earlier matching write ends the wait
    // at once. A test that repeats a run clears the log between rounds.
    static bool waitForWrite(const std::string& name, double value,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitUntil([&] { return firstWrite(name, value).has_value(); }, timeout);
    }
    // Does not tell kinds of access apart. The monitor tests use the growth of this count on one
    // input as their tick counter.
    static size_t accessCount(const std::string& name) {
        size_t n = 0;
        for (const auto& a : board::accesses()) {
            n += a.name == name ? 1 : 0;
        }
        return n;
    }
    // One id can stand for several failures, told apart by the key: 1002102 comes with GetFeedback
    // or FeedbackFailed. Tests compare the key as well.
    static std::vector<ul::sim::Entry> reportsOf(int id) {
        std::vector<ul::sim::Entry> out;
        for (const auto& r : ul::sim::reports()) {
            if (r.id == id) {
                out.push_back(r);
            }
        }
        return out;
    }
    static bool waitForReport(int id, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitUntil([&] { return !reportsOf(id).empty(); }, timeout);
    }
};

inline double msBetween(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
