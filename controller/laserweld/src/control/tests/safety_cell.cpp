#include "safety_cell.h"

#include <chrono>
#include <memory>
#include <sstream>

#include "hardware/welding_machine_manager.h"
#include "kemra/data_object.h"
#include "tarnel_api/io.h"
#include "tarnel_api/utils.h"

namespace safety {

namespace board = tarnel_api::io::sim;

namespace {

const char* const kBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_MFEED": false, "DO_MRETRACT": false, "DO_STICK": false,
           "DO_DESCENT": false},
    "GO": {"GO_SWING": 0, "GO_PROC": 0},
    "DI": {"DI_LIGHT": false, "DI_ALARM": false, "DI_GAS": false, "DI_WFEED": false,
           "DI_WALARM": false, "DI_STICK": false, "DI_READY": false}
  }
})";

// Outputs that a stop must leave off.
const char* const kSafetyOutputs[] = {"DO_EN", "AO_P", "AO_F", "AO_D", "AO_W", "DO_FEED", "DO_GAS"};

// Inputs that follow an output of the equipment; the ready input is always there and the
// alarms and the stuck wire are absent unless a sequence holds them.
struct Follow {
    const char* input;
    const char* output;  // nullptr: the input reads `idle`
    bool idle;
};
const Follow kFollows[] = {
    {"DI_LIGHT", "DO_EN", false}, {"DI_GAS", "DO_GAS", false},  {"DI_WFEED", "DO_FEED", false},
    {"DI_READY", nullptr, true},  {"DI_ALARM", nullptr, false}, {"DI_WALARM", nullptr, false},
    {"DI_STICK", nullptr, false},
};

board::Kind kindOf(const std::string& name) {
    if (name.rfind("AO_", 0) == 0) {
        return board::Kind::AO;
    }
    if (name.rfind("GO_", 0) == 0) {
        return board::Kind::GO;
    }
    if (name.rfind("DI_", 0) == 0) {
        return board::Kind::DI;
    }
    return board::Kind::DO;
}

// Command value = process value, so the board shows process values.
laserweld::LaserWeldCurve identityCurves() {
    laserweld::LaserWeldCurve c;
    const laserweld::LaserWeldCurve::Points identity{{0.0, 0}, {10000.0, 10000}};
    c.laser_power_node = c.laser_feed_node = c.laser_dutycycle_node = c.laser_frequency_node = 2;
    c.power_nodes_data = c.feed_nodes_data = c.dutycycle_nodes_data = c.frequency_nodes_data =
        identity;
    return c;
}

template <typename T>
void addObject(const std::string& name, T value) {
    kemra::data::mgr().add(std::make_shared<kemra::TDataObject<T>>(name, std::move(value)));
}

}  // namespace

laserweld::LaserWeldIOConfig cellIO(bool feedback, bool wireFeedback) {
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
    c.swing_job_port = "GO_SWING";
    c.swing_job_enabled = true;
    c.light_feedback_port = "DI_LIGHT";
    c.light_feedback_enabled = feedback;
    c.laser_alarm_port = "DI_ALARM";
    c.laser_alarm_enabled = feedback;
    c.shield_gas_feedback_port = "DI_GAS";
    c.shield_gas_feedback_enabled = feedback;
    c.wire_feed_feedback_port = "DI_WFEED";
    c.wire_feed_feedback_enabled = feedback && wireFeedback;
    c.wire_feeder_alarm_port = "DI_WALARM";
    c.wire_feeder_alarm_enabled = feedback;
    c.adhesion_detection_feedback_port = "DI_STICK";
    c.adhesion_detection_feedback_enabled = feedback;
    c.external_alarm_port = "DI_READY";
    c.external_alarm_enabled = feedback;
    return c;
}

SafetyCell::SafetyCell(const CellPlan& plan) {
    Json::Value description;
    tarnel_api::utils::LoadFromStringAPI(kBoard, description);
    board::loadBoard(description);
    addObject(laserweld::WELD_PARAM_CONFIG, plan.params);
    addObject(laserweld::WELD_SETTING_CONFIG, plan.setting);
    addObject(laserweld::WELD_IO_CONFIG, plan.io);
    addObject(laserweld::WELD_CURVE_CONFIG, identityCurves());
    addObject(laserweld::WELD_PARAM_MATCH, plan.match);
    addObject<bool>(laserweld::VIRTUAL_WELDING_STATUS, false);
    WeldingMachineManager::instance()->createWeldMachine(plan.setting);
    if (plan.setting.feeder_enable) {
        WeldingMachineManager::instance()->createWireMachine(plan.setting);
    } else {
        WeldingMachineManager::instance()->deleteWireMachine();
    }
    m_equipment = std::thread([this] { followOutputs(); });
}

SafetyCell::~SafetyCell() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    m_equipment.join();
    WeldingMachineManager::instance()->deleteWeldMachine();
    WeldingMachineManager::instance()->deleteWireMachine();
    kemra::data::mgr().clear();
    board::loadBoard(Json::objectValue);
}

std::vector<std::string> SafetyCell::unsafeOutputs() {
    std::vector<std::string> unsafe;
    for (const char* name : kSafetyOutputs) {
        const double value = output(name);
        if (value != 0.0) {
            std::ostringstream text;
            text << name << "=" << value;
            unsafe.push_back(text.str());
        }
    }
    return unsafe;
}

double SafetyCell::output(const std::string& name) {
    return board::value(kindOf(name), name).value_or(0.0);
}

void SafetyCell::holdInput(const std::string& input, bool value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held[input] = value;
}

bool SafetyCell::refuseWrites(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    board::injectFault(board::Operation::Set, name);
    // Read after the fault is in: no write can change the value any more.
    if (output(name) != 0.0) {
        reinjectFaults();
        return false;
    }
    m_refused.push_back(name);
    return true;
}

void SafetyCell::failReads(const std::string& input) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failedReads.push_back(input);
    board::injectFault(board::Operation::Get, input);
}

void SafetyCell::clearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held.clear();
    m_refused.clear();
    m_failedReads.clear();
    board::clearFaults();
}

// Under m_mutex: the board keeps exactly the faults of the lists.
void SafetyCell::reinjectFaults() {
    board::clearFaults();
    for (const std::string& name : m_refused) {
        board::injectFault(board::Operation::Set, name);
    }
    for (const std::string& name : m_failedReads) {
        board::injectFault(board::Operation::Get, name);
    }
}

void SafetyCell::followOutputs() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        for (const Follow& f : kFollows) {
            auto held = m_held.find(f.input);
            bool value = f.output ? output(f.output) != 0.0 : f.idle;
            if (held != m_held.end()) {
                value = held->second;
            }
            board::setValue(board::Kind::DI, f.input, value ? 1.0 : 0.0);
        }
        // The equipment answers within a millisecond.
        m_cv.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stopping; });
    }
}

}  // namespace safety
