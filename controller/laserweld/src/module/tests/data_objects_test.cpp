/*
 * Runs the weld data objects through their life: defaults without files, changes saved on an
 * event, reload after a restart, bad files and concurrent use. A WeldDataObjects local stands for
 * the running data module, so the end of its scope is the shutdown and a second instance is the
 * restart. Tests reach the objects by name through kemra::d and change them with set, modify or
 * deserialize, and a separate trigger writes the file. Input files must therefore be in place
 * before WeldDataObjects is constructed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "json_text.h"
#include "kc/json_file.h"
#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/user_log.h"
#include "weld_data_objects.h"

namespace laserweld {
namespace {

using test::parseJson;
using test::TempModuleRoot;
using test::WeldDataObjects;

// Gives null both for a name that is not registered and for an object holding a type other than T,
// because the dynamic cast fails in either case.
template <typename T>
std::shared_ptr<kemra::TDataObject<T>> object(const char* name) {
    return std::dynamic_pointer_cast<kemra::TDataObject<T>>(kemra::d(name));
}

// Compares whole values by their JSON form. The lookup is dereferenced unchecked, so the name must
// be registered with exactly this T.
template <typename T>
Json::Value valueOf(const char* name) {
    return object<T>(name)->get().serialize();
}

// Puts raw text on disk, including text that is not valid JSON, which writeJson could not produce.
// The temporary stream closes at the end of its statement, so the text is complete before any
// object reads it.
void writeFile(const std::string& path, const std::string& text) {
    kc::writeJson(path, Json::Value());  // creates the folder
    std::ofstream(path, std::ios::trunc) << text;
}

class WeldDataObjectsTest : public ::testing::Test {
  protected:
    // Reports outlive a single test, and the rejection test counts exactly one, so leftovers have
    // to go first.
    void SetUp() override { tarnel_api::user_log::sim::clear(); }
    // gtest builds a new fixture for each test, and this member outlives the WeldDataObjects local
    // to the test body.
    TempModuleRoot m_root;
};

TEST_F(WeldDataObjectsTest, ObjectsExistOnlyWhileTheDataModuleRuns) {
    EXPECT_EQ(kemra::d(WELD_IO_CONFIG), nullptr);
    {
        WeldDataObjects objects;
        EXPECT_NE(object<LaserWeldIOConfig>(WELD_IO_CONFIG), nullptr);
        EXPECT_EQ(object<LaserWeldSettingConfig>(WELD_IO_CONFIG), nullptr);  // another type
    }
    EXPECT_EQ(kemra::d(WELD_IO_CONFIG), nullptr);
}

TEST_F(WeldDataObjectsTest, WithoutFilesEveryObjectHoldsItsDefaults) {
    WeldDataObjects objects;
    // The vectors are compared in order, so a missing, additional or moved name fails here.
    EXPECT_EQ(kemra::data::mgr().names(),
              (std::vector<std::string>{WELD_SETTING_CONFIG, WELD_IO_CONFIG, WELD_CURVE_CONFIG,
                                        WELD_PARAM_CONFIG, WELD_PARAM_MATCH, WELD_MONITOR_DATA}));
    EXPECT_EQ(valueOf<LaserWeldSettingConfig>(WELD_SETTING_CONFIG),
              LaserWeldSettingConfig{}.serialize());
    EXPECT_EQ(valueOf<LaserWeldIOConfig>(WELD_IO_CONFIG), LaserWeldIOConfig{}.serialize());
    EXPECT_EQ(object<LaserWeldCurve>(WELD_CURVE_CONFIG)->get().feed_nodes_data,
              LaserWeldCurve{}.feed_nodes_data);
    EXPECT_TRUE(object<LaserWeldParameters>(WELD_PARAM_CONFIG)->get().ls_data.empty());
    EXPECT_TRUE(object<LaserWeldParamMatch>(WELD_PARAM_MATCH)->get().param_match.empty());
    EXPECT_EQ(valueOf<LaserWeldMonitorData>(WELD_MONITOR_DATA), LaserWeldMonitorData{}.serialize());
}

// Each object: a change through the object, event 512, then a restart reads it back.
TEST_F(WeldDataObjectsTest, ChangesAreWrittenOnTheEventAndReloaded) {
    const Json::Value curvePayload = parseJson(R"({"set_weld_curve_power_config": {
        "laser_power_node": 3, "power_nodes_data": [[1, 100], [2, 200], [3, 300]]}})");
    const Json::Value settings = parseJson(R"({"laser_power": 4000, "feedback_delay": 500})");
    Json::Value expectedCurve;
    {
        WeldDataObjects objects;
        auto curve = object<LaserWeldCurve>(WELD_CURVE_CONFIG);
        curve->modify([&](LaserWeldCurve& c) { return c.PowerUpdate(curvePayload); });
        // modify alone must not touch the disk; the file may appear only after the trigger below.
        EXPECT_FALSE(std::ifstream(WeldDataObjects::filePath(WELD_CURVE_CONFIG)).good());
        curve->trigger(kemra::EVENT_VALUE_CHANGED);
        expectedCurve = curve->get().serialize();
        // Read straight after trigger returns, so the write has to be finished by then.
        EXPECT_EQ(kc::readJson(WeldDataObjects::filePath(WELD_CURVE_CONFIG)), expectedCurve);

        LaserWeldSettingConfig fresh;
        ASSERT_TRUE(fresh.deserialize(settings));
        auto setting = object<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
        setting->set(fresh);
        setting->trigger(kemra::EVENT_VALUE_CHANGED);

        auto params = object<LaserWeldParameters>(WELD_PARAM_CONFIG);
        params->modify([](LaserWeldParameters& p) {
            return p.fromCommand(parseJson(
                R"({"set_weld_param_list_config": {"LsData3": {"LsDataID": "LsData3"}}})"));
        });
        params->trigger(kemra::EVENT_VALUE_CHANGED);

        // Goes through JsonInterface, without naming the value type, to cover the generic way of
        // loading an object.
        auto match = std::dynamic_pointer_cast<kemra::JsonInterface>(kemra::d(WELD_PARAM_MATCH));
        ASSERT_TRUE(
            match->deserialize(parseJson(R"({"PowerData2": {"power_data": [[5, 6, 7, 8]]}})")));
        kemra::d(WELD_PARAM_MATCH)->trigger(kemra::EVENT_VALUE_CHANGED);

        LaserWeldIOConfig io;
        io.red_light_type = 2;
        io.red_light_bias = 3;
        object<LaserWeldIOConfig>(WELD_IO_CONFIG)->set(io);
        kemra::d(WELD_IO_CONFIG)->trigger(kemra::EVENT_VALUE_CHANGED);
    }
    // The first set of objects is gone by now, so the values below can come only from the files.
    WeldDataObjects restarted;
    EXPECT_EQ(valueOf<LaserWeldCurve>(WELD_CURVE_CONFIG), expectedCurve);
    EXPECT_EQ(object<LaserWeldCurve>(WELD_CURVE_CONFIG)->get().power_nodes_data.size(), 3u);
    EXPECT_EQ(object<LaserWeldSettingConfig>(WELD_SETTING_CONFIG)->get().laser_power, 4000);
    EXPECT_EQ(object<LaserWeldParameters>(WELD_PARAM_CONFIG)->get().ls_data.at("LsData3").LsDataID,
              "LsData3");
    // The row [5, 6, 7, 8] is positional: its fourth number, 8, comes back as dutycycle.
    EXPECT_EQ(object<LaserWeldParamMatch>(WELD_PARAM_MATCH)
                  ->get()
                  .param_match.at("PowerData2")
                  .power_data.at(0)
                  .dutycycle,
              8);
    EXPECT_EQ(object<LaserWeldIOConfig>(WELD_IO_CONFIG)->get().red_light_bias, 3);
}

TEST_F(WeldDataObjectsTest, UnreadableFilesLeaveTheDefaults) {
    // The first two texts are not complete JSON, null and [] parse but are not objects, and {} is
    // an object without keys. The 12 in the cut-off text must not reach laser_power.
    for (const char* text : {"", "{\"laser_power\": 12", "null", "[]", "{}"}) {
        writeFile(WeldDataObjects::filePath(WELD_SETTING_CONFIG), text);
        writeFile(WeldDataObjects::filePath(WELD_CURVE_CONFIG), text);
        // Built anew in each round, after the files are rewritten, so that each text is really
        // loaded.
        WeldDataObjects objects;
        EXPECT_EQ(valueOf<LaserWeldSettingConfig>(WELD_SETTING_CONFIG),
                  LaserWeldSettingConfig{}.serialize())
            << "file: " << text;
        EXPECT_EQ(object<LaserWeldCurve>(WELD_CURVE_CONFIG)->get().power_nodes_data,
                  LaserWeldCurve{}.power_nodes_data)
            << "file: " << text;
    }
}

TEST_F(WeldDataObjectsTest, RejectedFileKeepsWhatWasReadBeforeTheRejection) {
    writeFile(WeldDataObjects::filePath(WELD_SETTING_CONFIG),
              R"({"laser_power": 1234, "pre_gas_time": 50, "feeder_enable": true,
                  "wire_feeder_comm_type": 1, "max_feed_speed": 55})");
    WeldDataObjects objects;
    const LaserWeldSettingConfig value = object<LaserWeldSettingConfig>(WELD_SETTING_CONFIG)->get();
    EXPECT_EQ(value.laser_power, 1234);
    EXPECT_EQ(value.pre_gas_time, 50);
    EXPECT_EQ(value.feedback_delay, 0);  // read as absent before the rejection
    // The file says 55 and turns the feeder on, yet neither is taken over: the rejection comes
    // before these members are assigned.
    EXPECT_EQ(value.max_feed_speed, 200);
    EXPECT_FALSE(value.feeder_enable);
    EXPECT_EQ(tarnel_api::user_log::sim::reports().size(), 1u);
}

TEST_F(WeldDataObjectsTest, MonitorDataHoldsWhatItsFileHeld) {
    writeFile(WeldDataObjects::filePath(WELD_MONITOR_DATA), R"({"get_laser_power": 321.5})");
    WeldDataObjects objects;
    EXPECT_EQ(object<LaserWeldMonitorData>(WELD_MONITOR_DATA)->get().laser_power, 321.5);
}

// A settings value whose members all carry the same number: a torn copy would mix two.
LaserWeldSettingConfig uniform(int k) {
    LaserWeldSettingConfig v;
    v.laser_main_enable = (k % 2) != 0;  // the feeder stays off: any feeder type is accepted
    // An int member missing from this list keeps its default in every value, so tearing in it
    // would go unnoticed.
    for (int* m :
         {&v.laser_comm_type, &v.laser_power, &v.feedback_delay, &v.pre_gas_time, &v.delay_off_time,
          &v.detection_delay, &v.manual_gas_time, &v.retraction_distance, &v.retraction_speed,
          &v.detection_time, &v.wire_feeder_comm_type, &v.max_feed_speed, &v.manual_feed_speed,
          &v.manual_retract_speed, &v.wire_feedback_detection, &v.laser_check_out_time}) {
        *m = k;
    }
    return v;
}

// Rebuilds the expected value from laser_power alone. With laser_power 160 and any other listed
// member 161, the two JSON forms differ.
bool isUniform(const LaserWeldSettingConfig& v) {
    return uniform(v.laser_power).serialize() == v.serialize();
}

// Both the node count and the power depend on k: k = 9 gives 9 % 7 + 1 = 3 nodes, [0, 9], [1, 9]
// and [2, 9]. There is always at least one node.
Json::Value curvePayload(int k) {
    Json::Value payload;
    Json::Value& command = payload["set_weld_curve_power_config"];
    command["laser_power_node"] = k % 7 + 1;
    for (int i = 0; i <= k % 7; ++i)
        command["power_nodes_data"].append(
            parseJson("[" + std::to_string(i) + ", " + std::to_string(k) + "]"));
    return payload;
}

bool isWhole(const LaserWeldCurve& c) {
    // Catches a node count from one update paired with points from another; the loop below catches
    // points of mixed updates.
    if (static_cast<int>(c.power_nodes_data.size()) != c.laser_power_node)
        return false;
    // Needs at least one point, which curvePayload guarantees.
    const int y = c.power_nodes_data.begin()->second;
    for (const auto& point : c.power_nodes_data) {
        if (point.second != y)
            return false;
    }
    return true;
}

TEST_F(WeldDataObjectsTest, ConcurrentReadersNeverSeeATornValue) {
    WeldDataObjects objects;
    auto setting = object<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
    auto curve = object<LaserWeldCurve>(WELD_CURVE_CONFIG);
    // Both objects get values that pass the checks before the threads start, since a reader may
    // run ahead of the first writer.
    setting->set(uniform(0));
    curve->modify([](LaserWeldCurve& c) { return c.PowerUpdate(curvePayload(0)); });
    constexpr int WRITERS = 3, READERS = 3, ROUNDS = 150;

    std::atomic<int> writersLeft{WRITERS};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < WRITERS; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < ROUNDS; ++i) {
                // Gives each writer its own range, 0 to 149, 150 to 299 and 300 to 449, so no two
                // updates share a number.
                const int k = w * ROUNDS + i;
                setting->set(uniform(k));
                curve->modify([&](LaserWeldCurve& c) { return c.PowerUpdate(curvePayload(k)); });
                // The last round always triggers, so whichever writer sets the final value also
                // triggers a save after it. The file comparison at the end depends on this.
                if (i % 10 == 0 || i == ROUNDS - 1) {
                    setting->trigger(kemra::EVENT_VALUE_CHANGED);
                    curve->trigger(kemra::EVENT_VALUE_CHANGED);
                }
            }
            --writersLeft;
        });
    }
    for (int r = 0; r < READERS; ++r) {
        threads.emplace_back([&] {
            // The body runs at least once, even if the writers have finished before this reader
            // starts.
            do {
                if (!isUniform(setting->get()))
                    ++torn;
                if (!isWhole(curve->get()))
                    ++torn;
                // Also checks the JSON path: serialize must take its snapshot as consistently as
                // get does.
                LaserWeldSettingConfig copy;
                if (!copy.deserialize(kemra::JsonRef(
                        std::dynamic_pointer_cast<kemra::JsonInterface>(setting)->serialize())) ||
                    !isUniform(copy)) {
                    ++torn;
                }
            } while (writersLeft > 0);
        });
    }
    // The threads hold references to locals of this test, and the checks below need the final
    // state, so all are joined first.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn, 0);

    // The files end with the last value, whatever order the writers ran in.
    EXPECT_EQ(kc::readJson(WeldDataObjects::filePath(WELD_SETTING_CONFIG)),
              setting->get().serialize());
    EXPECT_EQ(kc::readJson(WeldDataObjects::filePath(WELD_CURVE_CONFIG)), curve->get().serialize());
}

}  // namespace
}  // namespace laserweld
