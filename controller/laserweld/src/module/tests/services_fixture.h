#pragma once
// The data module (and the SDK module) started as the runtime starts them, over a fresh module
// folder, the laser-cell IO board and quiet runtime stand-ins; with helpers that call the
// services and commands and look at the stored configuration and its files.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "g3log/capture.h"
#include "kemra/data_object.h"
#include "kx/sdk.h"
#include "module/lumvex_data_def.h"
#include "weld_data_objects.h"

namespace laserweld::test {

// The eight objects of the data module, as values and as file text ("<none>" without a file).
struct Snapshot {
    std::map<std::string, Json::Value> values;
    std::map<std::string, std::string> files;
    bool operator==(const Snapshot& other) const {
        return values == other.values && files == other.files;
    }
};

// Differences show as JSON text.
void PrintTo(const Snapshot& shot, std::ostream* os);

// Whole payloads as the pendant sends them: the defaults with `changes` laid over.
Json::Value wholeSettings(const Json::Value& changes = Json::Value(Json::objectValue));
Json::Value wholeIo(const Json::Value& changes = Json::Value(Json::objectValue));
// A table {name: set} with one whole process data set.
Json::Value wholeSet(const std::string& name,
                     const Json::Value& changes = Json::Value(Json::objectValue));
// A table {name: table} with one whole speed-matching table of four increasing rows.
Json::Value wholeMatchTable(const std::string& name);
// One process data set as an SDK client may send it: the members given, over 1 for the members
// whose range starts at 1, so that every other member reads as 0 (no ramps, no delays).
Json::Value sparseSet(const Json::Value& members = Json::Value(Json::objectValue));
// The payload of a storing service as the pendant sends it: the members that `partial` gives
// (of the settings, the IO assignment, each process data set or speed-matching table) over the
// defaults of the rest; other payloads as they are.
Json::Value wholePayload(const std::string& service, const Json::Value& partial);

class ServicesTest : public ::testing::Test {
  protected:
    static const char* const OBJECTS[8];

    void SetUp() override;
    void TearDown() override;

    // Creates the modules by name, then init and idle, as the runtime does.
    void startModules();
    // The end of the controller process: modules gone, data objects gone, nothing registered,
    // no machine connected.
    void stopModules();
    void restart() {
        stopModules();
        startModules();
    }

    // The answer of a service to {service: payload}; null when the service is not there.
    static Json::Value service(const std::string& name, const Json::Value& payload);
    // A service called with the request as given.
    static Json::Value serviceRequest(const std::string& name, const Json::Value& request);
    // The "return" of a service's answer.
    static Json::Value returnOf(const std::string& name, const Json::Value& payload) {
        return service(name, payload)["return"];
    }
    // An SDK command "laser_weld_sdk.<name>" called with `input`.
    static kx::sdk::sim::Call command(const std::string& name, const Json::Value& input);

    static std::string filePath(const std::string& object);
    static std::string fileText(const std::string& object);
    static void writeFile(const std::string& object, const std::string& text);
    static Snapshot snapshot();
    // Every file under the module root folder by path, with a digest of its bytes: a refused
    // call leaves them all as they were, temporary and moved-aside files included.
    static std::map<std::string, std::string> folderDigest();

    // The object's file made unwritable: replaced by a folder, or the whole data folder by a
    // file; mended by removing what is in the way.
    enum class Break { FileIsFolder, FolderIsFile };
    static void breakFile(Break how, const std::string& path);
    static void mendFile(Break how, const std::string& path);

    template <typename T>
    static T value(const char* name) {
        return kemra::dataObject<T>(name)->get();
    }
    template <typename T, typename F>
    static void change(const char* name, F&& f) {
        kemra::dataObject<T>(name)->modify(std::forward<F>(f));
    }

    // The main switch on through the service, over complete curves; the gas is moved to DO_2
    // when it shares the laser enable's port.
    static void switchWeldingOn();
    // The same with 5 ms of gas before and after the laser, so that a weld's chain ends soon.
    static void switchQuickWeldsOn();
    // The same with a wire feeder, the red light on DO_3 and the manual feed and retract signals
    // on DO_5 and DO_6.
    static void switchManualCellOn();
    static bool welderConnected();
    // Whether the board's record has the output switched on and, after that, off again.
    static bool switchedOnThenOff(const std::string& port);
    // True once `pred` holds; false after the deadline.
    template <typename Pred>
    static bool waitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TempModuleRoot m_root;
    g3::CapturedLog log;
};

}  // namespace laserweld::test
