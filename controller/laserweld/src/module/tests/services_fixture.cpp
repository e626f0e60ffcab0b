/*
 * Runs the data and SDK modules inside the test process against a simulated runtime, and puts that
 * process back in order after each test. `SetUp` clears the simulated state, loads the board and
 * registers the module creators before it starts the modules; `TearDown` stops them first and
 * resets the rest afterwards. The service and command helpers go through the simulated registries,
 * while the snapshot and digest helpers look at the data objects and at the files on disk. The
 * payload builders take the defaults from the product's own serializers and lay a test's changes
 * over them.
 */
#include "services_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "control/laser_weld_control.h"
#include "hardware/welding_machine_manager.h"
#include "json_text.h"
#include "kc/json_file.h"
#include "kemra/module.h"
#include "module/laser_weld_interface.h"
#include "module/laser_weld_sdk_module.h"
#include "module/lumvex_data_module.h"
#include "module/lumvex_data_services.h"
#include "tarnel_api/io.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/service.h"
#include "tarnel_api/states.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace laserweld::test {
namespace {

// Called at both ends of a test, so a test starts with empty records and no motion backend from an
// earlier one stays set.
void clearStandIns() {
    tarnel_api::tl_task::sim::clear();
    tarnel_api::states::sim::clear();
    tarnel_api::user_log::sim::clear();
    tarnel_api::motion_cmd::sim::clear();
    tarnel_api::motion_cmd::sim::setBackend(nullptr);
}

// The manager is a process-wide singleton, so destroying the modules is not enough to get rid of
// its machines.
void dropMachines() {
    WeldingMachineManager::instance()->deleteWeldMachine();
    WeldingMachineManager::instance()->deleteWireMachine();
}

// What one test leaves in the process-wide control core and the next must not see.
Json::Value overlaid(Json::Value value, const Json::Value& changes) {
    // The overlay is one level deep: a nested object or array in `changes` replaces the default
    // whole, and a key that the defaults lack is added. `changes` has to be an object or null;
    // null changes nothing.
    for (const std::string& key : changes.getMemberNames())
        value[key] = changes[key];
    return value;
}

// `stopModules` does not do this, so the state cleared here survives a `restart()` within a test
// and is dropped only at its end.
void resetControlCore() {
    Iface_weldState_Exit();
    setPowerDataID("");
    Iface_lsParamMatch_Off();
    SetLaserWeldID("");
    // An error stop's mark outlives a test whose program was never restarted.
    LaserWeldControl::GetInstance()->Reset();
}

}  // namespace

// GoogleTest calls this when a comparison of snapshots fails. `at` relies on both maps having the
// same names, which `snapshot` ensures by filling them together.
void PrintTo(const Snapshot& shot, std::ostream* os) {
    for (const auto& [name, value] : shot.values)
        *os << "\n" << name << " = " << compact(value) << "\nfile: " << shot.files.at(name);
}

// The size must match the number of names. A missing name would leave a null pointer at the end,
// which the loops over this array would use as a name.
const char* const ServicesTest::OBJECTS[8] = {
    WELD_SETTING_CONFIG, WELD_IO_CONFIG,    WELD_CURVE_CONFIG,      WELD_PARAM_CONFIG,
    WELD_PARAM_MATCH,    WELD_MONITOR_DATA, VIRTUAL_WELDING_STATUS, WELD_REDLIGHT_STATUS,
};

// The creators must be registered before `startModules`, which creates the modules by these names.
// If the board does not load, the assertion ends the setup and GoogleTest skips the test body but
// still runs `TearDown`.
void ServicesTest::SetUp() {
    clearStandIns();
    std::string error;
    ASSERT_TRUE(tarnel_api::io::sim::loadBoardFile(LASER_CELL_BOARD, &error)) << error;
    kemra::moduleCreator().emplace(LASER_WELD_DATA_MODULE, &createLaserWeldDataModule);
    kemra::moduleCreator().emplace("laser_weld_sdk", &createLaserWeldSdkModule);
    startModules();
}

// The modules go first, while the simulated runtime and the board they were started on are still
// in place.
void ServicesTest::TearDown() {
    stopModules();
    resetControlCore();
    clearStandIns();
    tarnel_api::io::sim::loadBoard(Json::Value(Json::objectValue));
}

void ServicesTest::startModules() {
    for (const char* name : {LASER_WELD_DATA_MODULE, "laser_weld_sdk"}) {
        kemra::Module* module = kemra::entry::createModule(name);
        ASSERT_NE(module, nullptr) << name;
        module->init();
    }
    // A second loop, so neither module gets its idle call before both are initialised. A failed
    // creation above returns before this point, but only from this function: a test that came
    // through `restart()` runs on.
    for (const char* name : {LASER_WELD_DATA_MODULE, "laser_weld_sdk"})
        kemra::entry::module(name)->idle();
}

// Modules are destroyed before the data objects they work with. The module folder is left alone,
// so a following `startModules` finds the files of the previous run, as after a real restart.
void ServicesTest::stopModules() {
    kemra::entry::destroyModules();
    kemra::data::mgr().clear();
    tarnel_api::service::sim::clear();
    kx::sdk::sim::clear();
    dropMachines();
}

Json::Value ServicesTest::service(const std::string& name, const Json::Value& payload) {
    Json::Value request(Json::objectValue);
    request[name] = payload;
    return serviceRequest(name, request);
}

Json::Value ServicesTest::serviceRequest(const std::string& name, const Json::Value& request) {
    Json::Value answer;
    tarnel_api::service::sim::call(services::SERVICE_GROUP, name, request, answer);
    return answer;
}

kx::sdk::sim::Call ServicesTest::command(const std::string& name, const Json::Value& input) {
    return kx::sdk::sim::call("laser_weld_sdk." + name, input);
}

std::string ServicesTest::filePath(const std::string& object) {
    return kc::pathOf(LASER_WELD_DATA_MODULE, object, "json", "./module");
}

std::string ServicesTest::fileText(const std::string& object) {
    // Binary mode keeps every byte as stored. An existing but empty file gives an empty text and
    // so differs from a missing one.
    std::ifstream in(filePath(object), std::ios::binary);
    if (!in)
        return "<none>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ServicesTest::writeFile(const std::string& object, const std::string& text) {
    kc::writeJson(filePath(object), Json::Value());  // makes the folder
    // The text is written raw, so a test can plant content that is not valid JSON. The stream is a
    // temporary and is closed at the end of the statement, before a caller reads the file.
    std::ofstream(filePath(object), std::ios::binary | std::ios::trunc) << text;
}

void ServicesTest::breakFile(Break how, const std::string& path) {
    namespace fs = std::filesystem;
    if (how == Break::FileIsFolder) {
        fs::remove(path);
        // The inner folder keeps the obstacle from being empty, so a plain remove of the path
        // fails too.
        fs::create_directories(fs::path(path) / "in_the_way");
    } else {
        // This removes the whole folder with the files of the other objects in it, then puts a
        // file under its name so that it cannot be created again.
        const fs::path folder = fs::path(path).parent_path();
        fs::remove_all(folder);
        std::ofstream(folder.string()) << "in the way";
    }
}

// Needs the same `how` and `path` as the break. It only clears the way: the lost files stay
// missing until something writes them again.
void ServicesTest::mendFile(Break how, const std::string& path) {
    namespace fs = std::filesystem;
    fs::remove_all(how == Break::FileIsFolder ? fs::path(path) : fs::path(path).parent_path());
}

Snapshot ServicesTest::snapshot() {
    Snapshot shot;
    for (const char* name : OBJECTS) {
        // An object that is absent or not JSON gives a null pointer and is recorded as
        // "<missing>". Each snapshot thus has all the names, and a vanished object shows as a
        // difference.
        auto* json = dynamic_cast<kemra::JsonInterface*>(kemra::d(name).get());
        shot.values[name] = json ? json->serialize() : Json::Value("<missing>");
        shot.files[name] = fileText(name);
    }
    return shot;
}

void ServicesTest::switchWeldingOn() {
    // Out of the box the laser enable and the gas share DO_1, which switching on refuses.
    change<LaserWeldIOConfig>(WELD_IO_CONFIG, [](LaserWeldIOConfig& io) {
        // The gas moves only when the ports clash, so a port that a test chose beforehand is kept.
        if (io.gas_protect_port == io.laser_enable_port)
            io.gas_protect_port = "DO_2";
    });
    // The payload is the text "TRUE" while the answer is a JSON true. A failed assertion returns
    // from this helper only, so the calling test goes on.
    ASSERT_EQ(returnOf("set_weld_enable", "TRUE"), Json::Value(true));
}

void ServicesTest::switchQuickWeldsOn() {
    change<LaserWeldSettingConfig>(WELD_SETTING_CONFIG, [](LaserWeldSettingConfig& s) {
        s.pre_gas_time = 5;
        s.delay_off_time = 5;
    });
    switchWeldingOn();
}

// The ports differ from each other and from DO_1 and DO_2, which the laser enable and the gas use
// by default, so the added channels cause no new clash.
void ServicesTest::switchManualCellOn() {
    change<LaserWeldIOConfig>(WELD_IO_CONFIG, [](LaserWeldIOConfig& io) {
        io.red_light_enabled = true;
        io.red_light_port = "DO_3";
        io.manual_wire_feed_enabled = true;
        io.manual_wire_feed_port = "DO_5";
        io.manual_retract_enabled = true;
        io.manual_retract_port = "DO_6";
    });
    change<LaserWeldSettingConfig>(WELD_SETTING_CONFIG,
                                   [](LaserWeldSettingConfig& s) { s.feeder_enable = true; });
    switchWeldingOn();
}

bool ServicesTest::welderConnected() {
    return !WeldingMachineManager::instance()->getWelder()->isEmpty();
}

// Order matters, and off writes before the first on are skipped: 0, 1, 0 gives true, while 0, 1
// gives false. The final state is not checked, so 1, 0, 1 also gives true.
bool ServicesTest::switchedOnThenOff(const std::string& port) {
    bool on = false;
    for (const auto& write : tarnel_api::io::sim::writes()) {
        if (write.name != port)
            continue;
        if (write.value != 0.0)
            on = true;
        else if (on)
            return true;
    }
    return false;
}

std::map<std::string, std::string> ServicesTest::folderDigest() {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> digests;
    std::error_code error;
    // With the error code, a missing root folder gives an empty map instead of an exception. An
    // error during the walk ends it with the files found so far.
    for (fs::recursive_directory_iterator it(kc::moduleRoot(), error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        // The size is kept beside the hash, so files of different length always differ.
        // `std::hash` is stable only within one run, so digests must not be stored or compared
        // across processes.
        digests[it->path().string()] =
            std::to_string(text.size()) + ":" + std::to_string(std::hash<std::string>{}(text));
    }
    return digests;
}

// The defaults come from the serializer, so a newly serialized setting appears in these payloads
// without a change here.
Json::Value wholeSettings(const Json::Value& changes) {
    return overlaid(LaserWeldSettingConfig().serialize(), changes);
}

Json::Value wholeIo(const Json::Value& changes) {
    return overlaid(LaserWeldIOConfig().serialize(), changes);
}

// `changes` applies to the members of the set, not to the table around it. The id is set to `name`
// first, so a change can still override it.
Json::Value wholeSet(const std::string& name, const Json::Value& changes) {
    LaserWeldParameters sets;
    sets.ls_data[name].LsDataID = name;
    Json::Value table(Json::objectValue);
    table[name] = overlaid(sets.serialize()[name], changes);
    return table;
}

Json::Value wholeMatchTable(const std::string& name) {
    PowerData data;
    data.PowerDataID = name;
    data.power_enable = true;
    // Each column rises from row to row: the first row is 10, 1000, 500, 50 and the last is 40,
    // 1300, 530, 53.
    for (int i = 0; i < 4; ++i)
        data.power_data[i] = PowerDataRow{10 + 10 * i, 1000 + 100 * i, 500 + 10 * i, 50 + i};
    Json::Value tables(Json::objectValue);
    tables[name] = LaserWeldParamMatch::serializePatchParamData(data);
    return tables;
}

// For example, {"welding_speed": 20} gives a speed of 20 and 1 for the other six members listed
// here; nothing else is in the set.
Json::Value sparseSet(const Json::Value& members) {
    Json::Value set(Json::objectValue);
    for (const char* key :
         {"frequency_start", "frequency_weld", "frequency_end", "duty_cycle_start",
          "duty_cycle_weld", "duty_cycle_end", "welding_speed"})
        set[key] = 1;
    return overlaid(set, members);
}

// For the settings and the IO assignment `partial` must be an object or null, because the check
// for an object comes after them.
Json::Value wholePayload(const std::string& service, const Json::Value& partial) {
    if (service == "set_weld_setting_config")
        return wholeSettings(partial);
    if (service == "set_weld_io_config")
        return wholeIo(partial);
    const bool sets = service == "set_weld_param_list_config";
    if (!partial.isObject() || (!sets && service != "set_weld_param_match_config"))
        return partial;
    // Each named entry is completed separately and gets its key as id: {"LsData2": {"work_mode":
    // 1}} becomes a full set of 39 members with `work_mode` 1. An empty object stays empty, so a
    // test can still send a table without entries.
    Json::Value whole(Json::objectValue);
    for (const std::string& name : partial.getMemberNames()) {
        PowerData table;
        table.PowerDataID = name;
        whole[name] = overlaid(
            sets ? wholeSet(name)[name] : LaserWeldParamMatch::serializePatchParamData(table),
            partial[name]);
    }
    return whole;
}

}  // namespace laserweld::test
