// Arbitrary payloads through the services of the data module and the laser_weld_sdk
// commands, both started as the runtime starts them. The first byte picks the service or
// command and whether the payload is the whole request; the rest is JSON text when it starts
// with '{' or '[', else it drives a small generator of values built from the payload keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "g3log/g3log.h"
#include "kc/json_file.h"
#include "kemra/module.h"
#include "kx/sdk.h"
#include "module/laser_weld_sdk_module.h"
#include "module/lumvex_data_def.h"
#include "module/lumvex_data_module.h"
#include "module/lumvex_data_services.h"
#include "tarnel_api/io.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/service.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace {

using namespace laserweld;

// The entry point takes one of these by position and appends it to "laser_weld_sdk.". Reordering
// or inserting names changes which command a saved input reaches.
const char* const COMMANDS[] = {
    "set_process_param",   "set_setting",   "get_status",    "set_virtual_welding",
    "get_virtual_welding", "set_red_light", "set_feed_wire", "set_retract_wire",
    "set_manual_gas",      "laser_on",      "laser_off",     "ls_para_match",
    "ls_para_match_off",   "lsmovel"};
constexpr size_t COMMAND_COUNT = sizeof(COMMANDS) / sizeof(COMMANDS[0]);

// Collects the member names of the serialized default objects, so a field added to one of them
// joins the vocabulary without an edit here. A key found in several objects stays in the list
// several times and is picked more often.
std::vector<std::string> vocabulary() {
    std::vector<std::string> words;
    for (const Json::Value& object :
         {LaserWeldSettingConfig{}.serialize(), LaserWeldIOConfig{}.serialize(),
          LaserWeldCurve{}.serialize(), serializeLsData(LsData{})}) {
        for (const std::string& key : object.getMemberNames())
            words.push_back(key);
    }
    for (const char* key : {"LsData1",
                            "LsData30",
                            "PowerData1",
                            "power_data",
                            "enable",
                            "process_name",
                            "in_place_wait_ms",
                            "path",
                            "point",
                            "trans",
                            "rot",
                            "rot_is_quat",
                            "conf",
                            "elb",
                            "external",
                            "traj",
                            "speed",
                            "rot_speed",
                            "jnt_speed",
                            "forced",
                            "zone",
                            "prep_laser_off",
                            "TRUE"}) {
        words.push_back(key);
    }
    for (const services::Service& service : services::SERVICES)
        words.push_back(service.name);
    return words;
}

class Generator {
  public:
    Generator(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Each value starts with one selector byte. From depth 4 on the modulus is 5, which leaves the
    // scalars and bounds the nesting: byte 6 gives an object at depth 0, but 6 % 5 = 1 gives a
    // boolean at depth 4.
    Json::Value value(int depth) {
        switch (next() % (depth > 3 ? 5 : 7)) {
            case 0:
                return Json::Value();
            case 1:
                return Json::Value((next() & 1) != 0);
            case 2:
                // The signed byte spreads numbers over -12800 to 12700 in steps of 100, so
                // negative and large values both occur; byte 0xFF becomes -100.
                return Json::Value(static_cast<int8_t>(next()) * 100);
            case 3:
                return Json::Value(static_cast<int8_t>(next()) / 7.0);
            case 4:
                return Json::Value(word());
            case 5: {
                Json::Value array(Json::arrayValue);
                for (int n = next() % 6; n > 0; --n)
                    array.append(value(depth + 1));
                return array;
            }
            default: {
                Json::Value object(Json::objectValue);
                // The right side of the assignment is evaluated first, so the bytes of the value
                // are consumed before the byte that picks its key. A repeated key overwrites the
                // earlier member, so the object can end up with fewer than n members.
                for (int n = next() % 8; n > 0; --n)
                    object[word()] = value(depth + 1);
                return object;
            }
        }
    }

  private:
    // Past the end of the input every read gives 0, which selects null for values and an empty
    // size for containers, so generation ends for any input.
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    const std::string& word() {
        static const std::vector<std::string> words = vocabulary();
        return words[next() % words.size()];
    }

    // Borrowed from the caller, not copied; the buffer must outlive the generator.
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Text that does not parse is still used: it goes on as one JSON string, so the service sees a
// payload of an unexpected type. An empty payload reaches the generator and becomes null.
Json::Value payloadOf(const uint8_t* data, size_t size) {
    if (size > 0 && (data[0] == '{' || data[0] == '[')) {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        const char* text = reinterpret_cast<const char*>(data);
        // The reader can throw as well as return false, for example on nesting beyond its stack
        // limit. Both outcomes fall through to the string below.
        try {
            if (reader->parse(text, text + size, &value, &errors))
                return value;
        } catch (const Json::Exception&) {
        }
        return Json::Value(std::string(text, size));
    }
    return Generator(data, size).value(0);
}

// The controller with both modules started in a folder of its own, removed at exit.
struct Controller {
    Controller() {
        g3::setThreshold(g3::FATAL.value);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumvara-fuzz-XXXXXX").string();
        // mkdtemp writes the final name into the pattern in place, so the root is copied from it
        // only after the call.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        kc::setModuleRoot(root);
        tarnel_api::io::sim::loadBoardFile(LASER_CELL_BOARD);
        kemra::moduleCreator().emplace(LASER_WELD_DATA_MODULE, &createLaserWeldDataModule);
        kemra::moduleCreator().emplace("laser_weld_sdk", &createLaserWeldSdkModule);
        // Both modules are initialised before either one runs its idle step.
        for (const char* name : {LASER_WELD_DATA_MODULE, "laser_weld_sdk"})
            kemra::entry::createModule(name)->init();
        for (const char* name : {LASER_WELD_DATA_MODULE, "laser_weld_sdk"})
            kemra::entry::module(name)->idle();
    }
    ~Controller() {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

// set_weld_io_config waits a second after storing; a register channel that cannot pass keeps
// the fuzzer on the reader and the checks.
void failRegisterCheck(Json::Value& request) {
    // Indexing adds a null member when the request has none, and that null is sent with the
    // request. The request itself must be an object here.
    Json::Value& io = request["set_weld_io_config"];
    if (io.isObject()) {
        io["laser_enable_type"] = 2;
        io["laser_enable_port"] = "";
    }
}

// The whole flag counts only for an object. Any other payload is wrapped under the service name,
// so the array [1] sent to set_setting would become {"set_setting": [1]}, and the request is an
// object on both paths.
void callService(const services::Service& service, bool whole, Json::Value payload) {
    Json::Value request(Json::objectValue);
    if (whole && payload.isObject()) {
        request = std::move(payload);
    } else {
        request[service.name] = std::move(payload);
    }
    if (std::string(service.name) == "set_weld_io_config")
        failRegisterCheck(request);
    Json::Value answer;
    tarnel_api::service::sim::call(services::SERVICE_GROUP, service.name, request, answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Started by the first input, even an empty one, and kept for the life of the process, so
    // settings stored by one input are still there for the next.
    static Controller controller;
    if (size == 0)
        return 0;
    // The low six bits pick the target, bit 6 is the whole flag and bit 7 the running task. Byte
    // 0xC2 gives pick 2 with both flags set.
    const size_t pick = data[0] & 0x3f;
    const bool whole = (data[0] & 0x40) != 0;
    tarnel_api::tl_task::sim::setTaskRunning((data[0] & 0x80) != 0);
    Json::Value payload = payloadOf(data + 1, size - 1);
    if (pick < services::SERVICE_COUNT) {
        callService(services::SERVICES[pick], whole, std::move(payload));
    } else {
        // Picks beyond the services wrap around the 14 commands: SERVICE_COUNT + 15 gives index 1,
        // set_setting. The whole flag has no effect on commands.
        const char* name = COMMANDS[(pick - services::SERVICE_COUNT) % COMMAND_COUNT];
        kx::sdk::sim::call(std::string("laser_weld_sdk.") + name, payload);
    }
    // The simulations record what the modules do; emptying them after each input keeps memory from
    // growing over a long run.
    tarnel_api::motion_cmd::sim::clear();
    tarnel_api::user_log::sim::clear();
    tarnel_api::io::sim::clearLog();
    tarnel_api::tl_task::sim::clear();
    return 0;
}
