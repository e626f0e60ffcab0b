/*
 * Simulates a welding cell around the real controller modules. The constructor loads a board of
 * signals, has the data module store the plan's settings and starts the SDK module on top; a
 * thread then copies outputs to their feedback inputs every millisecond. Tests drive the
 * controller through SDK and service calls, disturb it with damaged files, held inputs and refused
 * writes, and ask which outputs are still on. The lists of faults and held inputs and the port
 * assignment are shared with that thread under m_mutex. Stopping and starting the controller keeps
 * board and files, as a restart of the equipment would.
 */
#include "safety_cell.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hardware/welding_machine_manager.h"
#include "kc/json_file.h"
#include "kemra/data_object.h"
#include "kemra/module.h"
#include "kx/sdk.h"
#include "module/laser_weld_sdk_module.h"
#include "module/lumvex_data_module.h"
#include "module/lumvex_data_services.h"
#include "tarnel_api/io.h"
#include "tarnel_api/service.h"
#include "tarnel_api/utils.h"
#include "weld_data_objects.h"

namespace safety {

namespace board = tarnel_api::io::sim;
namespace fs = std::filesystem;

namespace {

// The outputs with the suffix "_B" are the spare ports of the moved assignment.
const char* const kBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_MFEED": false, "DO_MRETRACT": false, "DO_STICK": false,
           "DO_DESCENT": false, "DO_EN_B": false, "DO_GAS_B": false, "DO_RED_B": false,
           "DO_FEED_B": false, "DO_MFEED_B": false, "DO_MRETRACT_B": false},
    "GO": {"GO_SWING": 0, "GO_PROC": 0},
    "DI": {"DI_LIGHT": false, "DI_ALARM": false, "DI_GAS": false, "DI_WFEED": false,
           "DI_WALARM": false, "DI_STICK": false, "DI_READY": false}
  }
})";

// Used both to register the module and as the prefix of its calls, so the two cannot drift apart.
const char kSdkModule[] = "laser_weld_sdk";
// Must match the ports that cellIO gives the spare suffix and the "_B" signals of the board. An
// output missing here would get its faults on the port that is no longer in use.
const char* const kMovable[] = {"DO_EN", "DO_GAS", "DO_FEED", "DO_MFEED", "DO_MRETRACT", "DO_RED"};

// Outputs that must be off when nobody may keep them on.
struct Output {
    const char* name;
    // The activity that may keep the output on; a test excuses it by this channel.
    Channel channel;
    bool wireSpeed;  // also driven by the manual wire
};
// Both ports of a movable output are listed, so one left on at the old port after a move is still
// found.
const Output kOutputs[] = {
    {"DO_EN", Channel::Weld, false},
    {"DO_EN_B", Channel::Weld, false},
    {"AO_P", Channel::Weld, false},
    {"AO_F", Channel::Weld, false},
    {"AO_D", Channel::Weld, false},
    {"AO_W", Channel::Weld, true},
    {"DO_FEED", Channel::Weld, false},
    {"DO_FEED_B", Channel::Weld, false},
    {"DO_GAS", Channel::Weld, false},
    {"DO_GAS_B", Channel::Weld, false},
    {"DO_MFEED", Channel::ManualFeed, false},
    {"DO_MFEED_B", Channel::ManualFeed, false},
    {"DO_MRETRACT", Channel::ManualRetract, false},
    {"DO_MRETRACT_B", Channel::ManualRetract, false},
    {"DO_RED", Channel::RedLight, false},
    {"DO_RED_B", Channel::RedLight, false},
};

// Inputs that follow an output of the equipment (on either assignment); the ready input is
// always there and the alarms and the stuck wire are absent unless a sequence holds them.
struct Follow {
    // The input is written on each pass of the follower thread, so a value set on the board by
    // other means does not last.
    const char* input;
    const char* output;  // nullptr: the input reads `idle`
    bool idle;
};
const Follow kFollows[] = {
    {"DI_LIGHT", "DO_EN", false}, {"DI_GAS", "DO_GAS", false},  {"DI_WFEED", "DO_FEED", false},
    {"DI_READY", nullptr, true},  {"DI_ALARM", nullptr, false}, {"DI_WALARM", nullptr, false},
    {"DI_STICK", nullptr, false},
};

// Goes by the prefix; a name without one of the three is taken as a digital output, which covers
// "DO_EN_B" as well.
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

// Looks at both ports, because the equipment reacts to the output wherever it is wired at the
// moment.
bool onEitherPort(const std::string& output) {
    return SafetyCell::output(output) != 0.0 || SafetyCell::output(output + "_B") != 0.0;
}

// Written to the object's file by the data module, as a save would.
template <typename T>
void store(const char* name, const T& value) {
    auto object = kemra::dataObject<T>(name);
    object->set(value);
    // Comes after set(), so that whoever handles the event reads the new value.
    object->trigger(kemra::EVENT_VALUE_CHANGED);
}

// The one place that forms the path, so damaging, restoring and looking for a set-aside file all
// mean the same file.
std::string filePath(const std::string& object) {
    return kc::pathOf(laserweld::LASER_WELD_DATA_MODULE, object, "json", "./module");
}

std::string fileText(const std::string& path) {
    // Read as binary, so that restoreFile can put back the exact bytes. A file that cannot be
    // opened gives an empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first number in the document becomes `with`.
bool replaceFirstNumber(Json::Value& value, const Json::Value& with) {
    // Flags are passed over, so the damage hits a real number.
    if (value.isNumeric() && !value.isBool()) {
        value = with;
        return true;
    }
    if (value.isObject() || value.isArray()) {
        // Goes depth first and stops at the first hit: in {"a": true, "b": [3, 4]} the 3 is
        // replaced and the 4 stays.
        for (Json::Value& member : value) {
            if (replaceFirstNumber(member, with)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Each curve maps a value to itself, so a test finds the recipe's numbers unchanged at the
// outputs.
laserweld::LaserWeldCurve identityCurves(bool pageRanges) {
    laserweld::LaserWeldCurve c;
    const laserweld::LaserWeldCurve::Points identity{{0.0, 0}, {10000.0, 10000}};
    // The node counts must equal the number of points in each list, here two.
    c.laser_power_node = c.laser_feed_node = c.laser_dutycycle_node = c.laser_frequency_node = 2;
    c.power_nodes_data = c.feed_nodes_data = c.dutycycle_nodes_data = c.frequency_nodes_data =
        identity;
    // Narrows the range of power and duty cycle. Both lists still hold two points on the same
    // straight line, so the node counts above stay right.
    if (pageRanges) {
        c.power_nodes_data = {{0.0, 0}, {6000.0, 6000}};
        c.dutycycle_nodes_data = {{1.0, 1}, {100.0, 100}};
    }
    return c;
}

const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::Empty:
            return "empty";
        case Damage::Truncated:
            return "truncated";
        case Damage::WrongType:
            return "a number turned into a text";
        case Damage::Directory:
            return "a directory in its place";
        case Damage::OutOfRange:
            return "a number turned into 1e308";
    }
    // Reached for a value outside the enum. The switch has no default, so a compiler can warn when
    // a new kind of damage lacks its text.
    return "?";
}

laserweld::LaserWeldIOConfig cellIO(bool feedback, bool wireFeedback, bool moved) {
    // Goes on the six outputs that have a spare port. The analog outputs and the inputs keep their
    // names on either assignment.
    const std::string spare = moved ? "_B" : "";
    laserweld::LaserWeldIOConfig c;
    c.laser_enable_port = "DO_EN" + spare;
    c.power_port = "AO_P";
    c.power_enabled = true;
    c.frequency_port = "AO_F";
    c.frequency_enabled = true;
    c.duty_cycle_port = "AO_D";
    c.duty_cycle_enabled = true;
    c.gas_protect_port = "DO_GAS" + spare;
    c.red_light_port = "DO_RED" + spare;
    c.red_light_enabled = true;
    c.wire_speed_port = "AO_W";
    c.wire_speed_enabled = true;
    c.wire_feed_port = "DO_FEED" + spare;
    c.wire_feed_enabled = true;
    c.retract_direction_port = "DO_RETRACT";
    c.retract_direction_enabled = true;
    c.manual_wire_feed_port = "DO_MFEED" + spare;
    c.manual_wire_feed_enabled = true;
    c.manual_retract_port = "DO_MRETRACT" + spare;
    c.manual_retract_enabled = true;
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
    // Needs both flags, so a cell can run with all other feedback but none from the wire feed.
    c.wire_feed_feedback_enabled = feedback && wireFeedback;
    c.wire_feeder_alarm_port = "DI_WALARM";
    c.wire_feeder_alarm_enabled = feedback;
    c.adhesion_detection_feedback_port = "DI_STICK";
    c.adhesion_detection_feedback_enabled = feedback;
    c.external_alarm_port = "DI_READY";
    c.external_alarm_enabled = feedback;
    return c;
}

// The temporary module root is created first, since the modules below read and write their files
// under it.
SafetyCell::SafetyCell(const CellPlan& plan)
    : m_root(std::make_unique<laserweld::test::TempModuleRoot>()) {
    Json::Value description;
    tarnel_api::utils::LoadFromStringAPI(kBoard, description);
    board::loadBoard(description);
    kemra::moduleCreator().emplace(laserweld::LASER_WELD_DATA_MODULE, &createLaserWeldDataModule);
    kemra::moduleCreator().emplace(kSdkModule, &createLaserWeldSdkModule);
    // The data module is initialised before the settings are stored, because it is the one that
    // writes them to their files. The SDK module comes after, when the settings are in place.
    kemra::Module* module = kemra::entry::createModule(laserweld::LASER_WELD_DATA_MODULE);
    module->init();
    store(laserweld::WELD_PARAM_CONFIG, plan.params);
    store(laserweld::WELD_SETTING_CONFIG, plan.setting);
    store(laserweld::WELD_IO_CONFIG, plan.io);
    store(laserweld::WELD_CURVE_CONFIG, plan.curves);
    store(laserweld::WELD_PARAM_MATCH, plan.match);
    module->idle();
    startSdk();
    // Started last, when the board is loaded and the setup no longer changes it.
    m_equipment = std::thread([this] { followOutputs(); });
}

SafetyCell::~SafetyCell() {
    {
        // The flag changes under the lock, so the thread cannot miss it between its check and its
        // wait. The scope ends before join(): the thread needs the mutex to wake up, and joining
        // while holding it would hang.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    m_equipment.join();
    stopController();
    // Empties the board after thread and modules are gone, so nobody still uses the signals.
    board::loadBoard(Json::objectValue);
}

// The modules go first, while the data objects and services they use still exist. The machines
// live in a singleton and are deleted explicitly, or the next start would find the old ones.
// Board, files and follower thread stay as they are.
void SafetyCell::stopController() {
    kemra::entry::destroyModules();
    kemra::data::mgr().clear();
    tarnel_api::service::sim::clear();
    kx::sdk::sim::clear();
    WeldingMachineManager::instance()->deleteWeldMachine();
    WeldingMachineManager::instance()->deleteWireMachine();
}

// Stores no settings, unlike the constructor: the controller has to live with what is in the
// files, damaged or not.
void SafetyCell::startController() {
    kemra::Module* module = kemra::entry::createModule(laserweld::LASER_WELD_DATA_MODULE);
    module->init();
    module->idle();
    startSdk();
}

void SafetyCell::startSdk() {
    kemra::Module* module = kemra::entry::createModule(kSdkModule);
    module->init();
    module->idle();
}

// Returns the result code alone; the rest of the answer is dropped.
int SafetyCell::sdk(const std::string& name, const Json::Value& input) {
    return kx::sdk::sim::call(std::string(kSdkModule) + "." + name, input).result.code();
}

void SafetyCell::damageFile(const std::string& object, Damage damage) {
    const std::string path = filePath(object);
    const std::string text = fileText(path);
    // Keeps what is on disk at this moment. Restore the file before damaging it again, or the
    // damaged text is kept as the good one.
    m_goodFiles[object] = text;
    switch (damage) {
        case Damage::Empty:
            std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
            break;
        case Damage::Truncated:
            // Cuts at half the size, rounded down: of 101 bytes 50 remain.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << text.substr(0, text.size() / 2);
            break;
        case Damage::WrongType:
        case Damage::OutOfRange: {
            // The document stays valid JSON with a single bad value, so the damage gets past the
            // parser. 1e308 is still a finite double but far beyond the integer types.
            Json::Value document = kc::readJson(path);
            replaceFirstNumber(document,
                               damage == Damage::WrongType ? Json::Value("x") : Json::Value(1e308));
            kc::writeJson(path, document);
            break;
        }
        case Damage::Directory: {
            std::error_code ec;
            // The error codes keep these calls from throwing; a directory can take the name once
            // the file is gone.
            fs::remove(path, ec);
            fs::create_directory(path, ec);
            break;
        }
    }
}

void SafetyCell::restoreFile(const std::string& object) {
    const std::string path = filePath(object);
    std::error_code ec;
    // Removes recursively, because a directory may stand in the file's place and could not be
    // opened for writing. For an object that was not damaged before, the kept text is empty and so
    // is the new file.
    fs::remove_all(path, ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << m_goodFiles[object];
}

bool SafetyCell::setAside(const std::string& object) const {
    const fs::path file(filePath(object));
    // A file counts as set aside when a neighbour carries its full name followed by this mark and
    // whatever comes after it.
    const std::string prefix = file.filename().string() + ".bad-";
    std::error_code ec;
    // A folder that cannot be read ends the loop through the error code, and the answer is then
    // false.
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Searching from position 0 backwards can match at the start alone, so this is a test for
        // the prefix.
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

Json::Value SafetyCell::service(const std::string& name, const Json::Value& payload) {
    Json::Value request(Json::objectValue);
    // The payload is wrapped under the service's own name, giving {name: payload}.
    request[name] = payload;
    Json::Value answer;
    tarnel_api::service::sim::call(laserweld::services::SERVICE_GROUP, name, request, answer);
    return answer;
}

// Returns the outputs that are on without an excuse, as texts for the failure message. With
// ManualFeed excused, AO_W at 10 and DO_EN at 1, the result is "DO_EN=1".
std::vector<std::string> SafetyCell::unsafeOutputs(const std::vector<Channel>& excused) {
    auto isExcused = [&excused](Channel channel) {
        for (Channel c : excused) {
            if (c == channel) {
                return true;
            }
        }
        return false;
    };
    // The wire speed counts as a weld output but also runs with the manual wire, so either manual
    // channel excuses it too.
    const bool manualWire = isExcused(Channel::ManualFeed) || isExcused(Channel::ManualRetract);
    std::vector<std::string> unsafe;
    for (const Output& o : kOutputs) {
        if (isExcused(o.channel) || (o.wireSpeed && manualWire)) {
            continue;
        }
        const double value = output(o.name);
        if (value != 0.0) {
            std::ostringstream text;
            text << o.name << "=" << value;
            unsafe.push_back(text.str());
        }
    }
    return unsafe;
}

// For the weld channel this includes AO_W, so it can also be true while just the manual wire runs.
bool SafetyCell::channelOn(Channel channel) {
    for (const Output& o : kOutputs) {
        if (o.channel == channel && output(o.name) != 0.0) {
            return true;
        }
    }
    return false;
}

// The laser enable counts in any case; the gas counts when the caller asks for it.
bool SafetyCell::relit(bool gasCounts) {
    return (gasCounts && onEitherPort("DO_GAS")) || onEitherPort("DO_EN");
}

// Takes no lock, so it may be called with m_mutex held, as the follower thread does. A signal the
// board does not have reads as 0, the same as off.
double SafetyCell::output(const std::string& name) {
    return board::value(kindOf(name), name).value_or(0.0);
}

// Changes just where this class looks for the outputs. The controller's own assignment has to be
// stored separately to match.
void SafetyCell::moveAssignment(bool moved) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moved = moved;
}

// Reads m_moved, so the caller holds m_mutex. After a move "DO_EN" becomes "DO_EN_B", while "AO_P"
// stays the same.
std::string SafetyCell::portOf(const std::string& output) const {
    if (m_moved) {
        for (const char* movable : kMovable) {
            if (output == movable) {
                return output + "_B";
            }
        }
    }
    return output;
}

void SafetyCell::holdInput(const std::string& input, bool value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Overrides what the input would follow until clearFaults. It reaches the board at the
    // follower's next pass, not within this call.
    m_held[input] = value;
}

// Makes an output that is off stay off. If it is on, the refusal is withdrawn and the result is
// false, as the output could otherwise no longer be switched off.
bool SafetyCell::refuseWrites(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string port = portOf(name);
    board::injectFault(board::Operation::Set, port);
    // Read after the fault is in: no write can change the value any more.
    if (output(port) != 0.0) {
        // The port is not in the list yet, so rebuilding the faults removes it, unless another
        // list still holds it.
        reinjectFaults();
        return false;
    }
    m_refused.push_back(port);
    return true;
}

// Refuses for a limited time and, unlike refuseWrites, whatever the output's present value: one
// that is on stays on until then.
void SafetyCell::refuseWritesUntil(const std::string& name, Clock::time_point until) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string port = portOf(name);
    // The later time wins, so a second call cannot shorten the first. A new entry starts at the
    // clock's epoch and takes over the given time.
    m_refusedUntil[port] = std::max(m_refusedUntil[port], until);
    board::injectFault(board::Operation::Set, port);
}

// Gives the latest end among the timed refusals, or nothing when there are none. Refusals without
// a time do not count, and expired ones vanish once the follower has lifted them.
std::optional<SafetyCell::Clock::time_point> SafetyCell::faultsLiftAt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<Clock::time_point> last;
    for (const auto& [port, until] : m_refusedUntil) {
        last = std::max(last.value_or(until), until);
    }
    return last;
}

void SafetyCell::failReads(const std::string& input) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // No port translation is needed, as the inputs do not move. The fault stays until clearFaults.
    m_failedReads.push_back(input);
    board::injectFault(board::Operation::Get, input);
}

void SafetyCell::clearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Held inputs go back to following their outputs at the next pass. The port assignment is left
    // as it is.
    m_held.clear();
    m_refused.clear();
    m_refusedUntil.clear();
    m_failedReads.clear();
    board::clearFaults();
}

// Under m_mutex: the board keeps exactly the faults of the lists.
void SafetyCell::reinjectFaults() {
    // Clears everything and builds it up again from the lists, so a port named in two of them
    // stays refused when one entry goes.
    board::clearFaults();
    for (const std::string& name : m_refused) {
        board::injectFault(board::Operation::Set, name);
    }
    for (const auto& [port, until] : m_refusedUntil) {
        board::injectFault(board::Operation::Set, port);
    }
    for (const std::string& name : m_failedReads) {
        board::injectFault(board::Operation::Get, name);
    }
}

// Under m_mutex.
void SafetyCell::liftExpiredFaults() {
    const Clock::time_point now = Clock::now();
    bool lifted = false;
    for (auto it = m_refusedUntil.begin(); it != m_refusedUntil.end();) {
        if (it->second <= now) {
            // erase() returns the next entry, so the iterator moves on in the other branch alone.
            it = m_refusedUntil.erase(it);
            lifted = true;
        } else {
            ++it;
        }
    }
    // Rebuilds once after the loop, and just when something has expired, since the follower comes
    // by here every millisecond.
    if (lifted) {
        reinjectFaults();
    }
}

void SafetyCell::followOutputs() {
    // Held through each pass and given up during the wait below, so a test changes inputs or
    // faults between two passes and not in the middle of one.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        liftExpiredFaults();
        for (const Follow& f : kFollows) {
            auto held = m_held.find(f.input);
            bool value = f.output ? onEitherPort(f.output) : f.idle;
            // A held value wins over the followed one, for example DI_LIGHT kept at false while
            // DO_EN is on.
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
