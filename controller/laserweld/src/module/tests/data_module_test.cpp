// The data module: its objects and defaults, loading and saving the files, the registered
// services, the saved main switch, and a restart that reloads exactly what was saved.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "json_text.h"
#include "kc/file_text.h"
#include "kc/json_file.h"
#include "kemra/module.h"
#include "module/laser_weld_interface.h"
#include "services_fixture.h"
#include "tarnel_api/io.h"
#include "tarnel_api/service.h"
#include "tarnel_api/user_log.h"

namespace laserweld::test {
namespace {

namespace fs = std::filesystem;
namespace user_log = tarnel_api::user_log::sim;

// The tests of this fixture mostly follow one path: write files into the data folder, call
// restart() so that the module loads them, then compare the values held, the files left behind,
// the log and the user log. The helpers here find files that were moved aside and prepare a pair
// of files with which a start connects the welder.
class DataModuleTest : public ServicesTest {
  protected:
    // The files that start-up moved aside for `object`.
    std::vector<fs::path> setAside(const std::string& object) const {
        std::vector<fs::path> found;
        const std::string prefix = object + ".json.bad-";
        // The folder must exist, since this constructor throws when it cannot open it.
        for (const auto& entry : fs::directory_iterator(m_root.path() + "/laser_weld_data")) {
            // With position 0, rfind can match only at the start of the name, which makes this a
            // starts-with test. What follows the hyphen is left open.
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(entry.path());
        }
        return found;
    }

    // Settings with the main switch saved on, and an IO assignment that switching on accepts.
    static void saveWeldingOn() {
        LaserWeldSettingConfig settings;
        settings.laser_main_enable = true;
        writeFile(WELD_SETTING_CONFIG, kc::jsonSerialize(settings.serialize()));
        LaserWeldIOConfig io;
        // Gas needs a port of its own: by default it shares DO_1 with laser enable, and a start
        // refuses to switch welding on over a shared output.
        io.gas_protect_port = "DO_2";
        writeFile(WELD_IO_CONFIG, kc::jsonSerialize(io.serialize()));
    }
};

TEST_F(DataModuleTest, StartsWithTheDefaultsAndWritesNoFile) {
    // Comparing vectors checks the order too, so an object added, dropped or moved relative to
    // OBJECTS fails here.
    EXPECT_EQ(kemra::data::mgr().names(),
              std::vector<std::string>(std::begin(OBJECTS), std::end(OBJECTS)));
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize(),
              LaserWeldSettingConfig{}.serialize());
    EXPECT_EQ(value<LaserWeldIOConfig>(WELD_IO_CONFIG).serialize(),
              LaserWeldIOConfig{}.serialize());
    const LaserWeldCurve curve = value<LaserWeldCurve>(WELD_CURVE_CONFIG);
    EXPECT_EQ(curve.laser_power_node, 0);
    EXPECT_EQ(curve.power_nodes_data, LaserWeldCurve{}.power_nodes_data);
    EXPECT_EQ(curve.feed_nodes_data.size(), 3u);
    EXPECT_TRUE(value<LaserWeldParameters>(WELD_PARAM_CONFIG).ls_data.empty());
    EXPECT_TRUE(value<LaserWeldParamMatch>(WELD_PARAM_MATCH).param_match.empty());
    EXPECT_EQ(value<LaserWeldMonitorData>(WELD_MONITOR_DATA).serialize(),
              LaserWeldMonitorData{}.serialize());
    EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS));
    EXPECT_FALSE(value<bool>(WELD_REDLIGHT_STATUS));
    for (const char* name : OBJECTS)
        EXPECT_EQ(fileText(name), "<none>") << name;
    EXPECT_TRUE(log.contains("new LaserWeldDataModule"));
    EXPECT_TRUE(log.contains("LaserWeldDataModule init"));
    EXPECT_TRUE(log.contains("LaserWeldDataModule idle"));
}

TEST_F(DataModuleTest, StatusValuesCarryTheModuleName) {
    EXPECT_EQ(std::string(VIRTUAL_WELDING_STATUS), "laser_weld_data.virtual_welding_status");
    EXPECT_NE(kemra::dataObject<bool>(VIRTUAL_WELDING_STATUS), nullptr);
    EXPECT_NE(kemra::dataObject<bool>(WELD_REDLIGHT_STATUS), nullptr);
    // The prefix is part of the object's name, so laser_weld_data shows up twice in the path, once
    // as the folder and once at the start of the file name.
    EXPECT_EQ(filePath(VIRTUAL_WELDING_STATUS),
              m_root.path() + "/laser_weld_data/laser_weld_data.virtual_welding_status.json");
}

TEST_F(DataModuleTest, RegistersTheSeventeenServicesInOrder) {
    const std::vector<std::string> expected{"set_weld_setting_config",
                                            "set_weld_io_config",
                                            "set_weld_curve_power_config",
                                            "set_weld_curve_feed_config",
                                            "set_weld_curve_dutycycle_config",
                                            "set_weld_curve_frequency_config",
                                            "set_weld_param_list_config",
                                            "set_weld_param_match_config",
                                            "set_weld_enable",
                                            "compute_curve_config",
                                            "get_virtual_welding",
                                            "set_virtual_welding",
                                            "start_laserweld_monitor",
                                            "set_weld_manual_gas",
                                            "set_weld_retract_wire",
                                            "set_weld_feed_wire",
                                            "set_weld_red_light"};
    std::vector<std::string> names;
    // The names are gathered in the order the service list gives them, so the comparison below
    // fails on a changed order as well as on a missing name.
    for (const auto& [group, name] : tarnel_api::service::sim::services()) {
        EXPECT_EQ(group, "Lumvara");
        names.push_back(name);
    }
    EXPECT_EQ(names, expected);
}

TEST_F(DataModuleTest, LoadsEachObjectFromItsFile) {
    writeFile(WELD_SETTING_CONFIG, kc::jsonSerialize(parseJson(R"({"laser_power": 4321})")));
    // The file calls this member get_laser_power while the type calls it laser_power, so the two
    // names must not be mixed up when editing either side.
    writeFile(WELD_MONITOR_DATA, R"({"get_laser_power": 321.5})");
    // A status is stored as a bare JSON true or false, without an object around it.
    writeFile(VIRTUAL_WELDING_STATUS, "true");
    writeFile(WELD_REDLIGHT_STATUS, "true");
    restart();
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_power, 4321);
    // A member the file lacks takes its default, not the 0 it would read as.
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).pre_gas_time, 300);
    EXPECT_EQ(value<LaserWeldMonitorData>(WELD_MONITOR_DATA).laser_power, 321.5);
    EXPECT_TRUE(value<bool>(VIRTUAL_WELDING_STATUS));
    EXPECT_TRUE(value<bool>(WELD_REDLIGHT_STATUS));
    EXPECT_FALSE(welderConnected());  // the red light is not applied at start either
}

// A crash while the file was written by another tool, or a file emptied by hand: the defaults
// are used and the file is moved aside for inspection; an empty document is no file at all.
TEST_F(DataModuleTest, UnusableFilesGiveTheDefaultsAndAreMovedAside) {
    struct Case {
        const char* text;
        bool movedAside;
    };
    // Text that cannot be parsed is moved aside: an empty file, an object cut short, and a control
    // byte followed by text. The documents {}, [] and null do parse but hold nothing, so they give
    // the defaults and stay in place. The escape \x01 ends before the g, which is no hex digit.
    const Case cases[] = {{"", true},      {"{\"laser_power\": 12", true},
                          {"{}", false},   {"[]", false},
                          {"null", false}, {"\x01garbage", true}};
    for (const Case& c : cases) {
        // The same text goes to a settings object, a bare status and a curve, because each of
        // these reads its document in a different form.
        for (const char* name : {WELD_SETTING_CONFIG, VIRTUAL_WELDING_STATUS, WELD_CURVE_CONFIG})
            writeFile(name, c.text);
        restart();
        EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize(),
                  LaserWeldSettingConfig{}.serialize())
            << c.text;
        EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS)) << c.text;
        EXPECT_EQ(value<LaserWeldCurve>(WELD_CURVE_CONFIG).power_nodes_data,
                  LaserWeldCurve{}.power_nodes_data)
            << c.text;
        for (const char* name : {WELD_SETTING_CONFIG, VIRTUAL_WELDING_STATUS, WELD_CURVE_CONFIG}) {
            const std::vector<fs::path> aside = setAside(name);
            if (c.movedAside) {
                EXPECT_EQ(fileText(name), "<none>") << name << " " << c.text;
                ASSERT_EQ(aside.size(), 1u) << name << " " << c.text;
                // Binary mode keeps the bytes as they are, so this shows that moving a file aside
                // does not alter its content.
                std::ifstream in(aside[0], std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
            } else {
                EXPECT_EQ(fileText(name), c.text) << name;
                EXPECT_TRUE(aside.empty()) << name << " " << c.text;
            }
            // Without this clean-up the next round would count the files of this one and miss its
            // expected size of 1.
            for (const fs::path& path : aside)
                fs::remove(path);
        }
    }
    // The last case had its files moved away. Saving must still work afterwards and create the
    // status file anew.
    EXPECT_EQ(returnOf("set_virtual_welding", true), 0);
    EXPECT_EQ(kc::readJson(filePath(VIRTUAL_WELDING_STATUS)), Json::Value(true));
}

TEST_F(DataModuleTest, FileNestedDeeperThanTheReaderAllowsGivesTheDefaults) {
    // The brackets balance, so the text is well-formed and the depth is what the reader refuses.
    // That refusal has to end up as a file moved aside and must not stop the start.
    const std::string tooDeep = std::string(5000, '[') + std::string(5000, ']');
    writeFile(WELD_SETTING_CONFIG, tooDeep);
    restart();
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize(),
              LaserWeldSettingConfig{}.serialize());
    EXPECT_EQ(fileText(WELD_SETTING_CONFIG), "<none>");
    EXPECT_EQ(setAside(WELD_SETTING_CONFIG).size(), 1u);
    // A refused file must not block later saves: the service writes a new one under the old name.
    EXPECT_EQ(returnOf("set_weld_setting_config", wholeSettings()), 0);
    EXPECT_NE(fileText(WELD_SETTING_CONFIG), "<none>");
}

// A configuration file that does not read whole is neither used half-read nor rewritten: the
// object keeps its defaults, the file is moved aside and named in the log and the user log,
// and a saved main switch then fails the checks of switching on and stays off.
TEST_F(DataModuleTest, ADamagedFileIsMovedAsideAndTheSavedMainSwitchStaysOff) {
    LaserWeldIOConfig valid;
    valid.gas_protect_port = "DO_2";
    const std::string ioText = kc::jsonSerialize(valid.serialize());
    // One member becomes a string where a number belongs while the others stay good, which shows
    // that a single wrong type is enough to reject the whole file.
    Json::Value wrongType = valid.serialize();
    wrongType["power_type"] = "0";
    struct Case {
        const char* what;
        const char* object;
        std::string text;  // empty with `folder`
        bool folder;
    };
    // Half of the serialized text leaves its outer brace open, so it cannot parse. The last row
    // asks for welding on in the very file that is damaged, so neither its switch nor its other
    // members may be used.
    const Case cases[] = {
        {"empty", WELD_IO_CONFIG, "", false},
        {"truncated", WELD_IO_CONFIG, ioText.substr(0, ioText.size() / 2), false},
        {"wrong type in one field", WELD_IO_CONFIG, kc::jsonSerialize(wrongType), false},
        {"a folder in its place", WELD_IO_CONFIG, "", true},
        {"settings with a wrong type", WELD_SETTING_CONFIG,
         R"({"laser_main_enable": true, "laser_power": "3000", "feeder_enable": true})", false},
    };
    for (const Case& c : cases) {
        // Each round begins with a pair of files that would connect the welder and then damages
        // one of them, so a welder that stays unconnected is due to the damage.
        saveWeldingOn();
        if (c.folder) {
            // The file has to go first because a directory cannot be created over it. The inner
            // folder makes the directory non-empty, so the start must cope with something that a
            // plain remove would refuse.
            fs::remove(filePath(c.object));
            fs::create_directories(fs::path(filePath(c.object)) / "inside");
        } else {
            writeFile(c.object, c.text);
        }
        // Emptied before the restart so that the reports examined below come from this start and
        // not from an earlier round.
        user_log::clear();
        restart();
        EXPECT_FALSE(welderConnected()) << c.what;
        // With damaged settings this is the default. With a damaged IO file the settings load with
        // the switch on, and the start then turns it off.
        EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
        // When the IO file is the damaged one, the defaults are expected; when the settings are
        // damaged, the intact IO file must still load with gas on DO_2. The std::string matters,
        // as comparing two character pointers would compare addresses.
        EXPECT_EQ(
            value<LaserWeldIOConfig>(WELD_IO_CONFIG).serialize(),
            (std::string(c.object) == WELD_IO_CONFIG ? LaserWeldIOConfig{} : valid).serialize())
            << c.what;
        EXPECT_FALSE(fs::exists(filePath(c.object))) << c.what;
        const std::vector<fs::path> aside = setAside(c.object);
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(fs::is_directory(aside[0]), c.folder) << c.what;
        EXPECT_TRUE(log.contains(filePath(c.object) + " does not read whole")) << c.what;
        EXPECT_TRUE(log.contains("moved aside as " + aside[0].string())) << c.what;
        // The user log can hold a further report, for example on the shared DO_1 of the default IO
        // assignment, so the loop looks for a match and does not count.
        bool reported = false;
        for (const auto& report : user_log::reports()) {
            reported = reported || (report.id == 1003001 && report.key == "1003001.Set" &&
                                    report.arg.rfind(filePath(c.object), 0) == 0);
        }
        EXPECT_TRUE(reported) << c.what;
        // The folder case has content, which fs::remove would refuse to delete.
        fs::remove_all(aside[0]);
    }
}

// The start takes from a file only what the services would take: a value outside its field's
// range (a number far too large, a curve that falls) is treated as a damaged file. The same
// setup with the value in range switches welding on, so each case shows the refusal alone.
TEST_F(DataModuleTest, AFileWithAValueOutOfRangeIsMovedAsideAndWeldingStaysOff) {
    using Edit = void (*)(Json::Value&, const Json::Value&);
    struct Case {
        const char* object;
        // Puts one value into a copy of the base document. It runs once with good and once with
        // bad, so the two runs differ in that value alone.
        Edit edit;
        Json::Value good;
        Json::Value bad;
        // The wording is compared as it stands, both in the log and in the user log, so a changed
        // message or range has to be changed here too.
        const char* refusal;
        // What the object must serialize to once its file has been refused.
        Json::Value defaults;
        bool gatesWelding;  // the object takes part in the checks of switching on
    };
    LaserWeldSettingConfig settings;
    settings.laser_main_enable = true;
    LaserWeldIOConfig io;
    io.gas_protect_port = "DO_2";
    io.power_enabled = true;
    io.power_port = "AO_1";
    LaserWeldCurve curve;
    // With the default count of 0, serialize would write an empty power table and the edits of
    // power_nodes_data would find no points to change. With 2 it writes x 1 and x 5.
    curve.laser_power_node = 2;
    Json::Value sets(Json::objectValue);
    sets["LsData1"] = serializeLsData(LsData{});
    // The last case edits row 3 of this table, turning its first number from 20 into 1000, which
    // is accepted as the upper bound, and then into 1001, which is refused.
    const Json::Value tables = parseJson(R"({"PowerData1": {"PowerDataID": "PowerData1",
        "power_enable": true, "frequency_enable": false, "dutycycle_enable": false,
        "power_data": [[5, 800, 100, 50], [10, 1000, 120, 60],
                                             [15, 1300, 150, 70], [20, 1600, 200, 80]]}})");
    const Json::Value noObject(Json::objectValue);
    // Several rows test the edge itself: for 0..9999 the bad value is 10000, and for 1000..10000
    // the good value is 1000. The 1e308 is a valid JSON number that fits no int, so it has to be
    // reported as out of range and must not fail in a conversion first.
    const Case cases[] = {
        {WELD_SETTING_CONFIG, [](Json::Value& d, const Json::Value& v) { d["laser_power"] = v; },
         4000, 10000, "weld_setting_config laser_power outside 0..9999",
         LaserWeldSettingConfig{}.serialize(), true},
        {WELD_SETTING_CONFIG,
         [](Json::Value& d, const Json::Value& v) { d["manual_gas_time"] = v; }, 1000, 1e308,
         "weld_setting_config manual_gas_time outside 1000..10000",
         LaserWeldSettingConfig{}.serialize(), true},
        {WELD_SETTING_CONFIG,
         [](Json::Value& d, const Json::Value& v) {
             // The rule ties two members together, so both are set. With feedback_delay at 300, a
             // laser_check_out_time of 300 passes because equal values are allowed, while 400 is
             // refused.
             d["feedback_delay"] = 300;
             d["laser_check_out_time"] = v;
         },
         300, 400, "weld_setting_config laser_check_out_time above feedback_delay",
         LaserWeldSettingConfig{}.serialize(), true},
        // A stored 0 is held to the range like any other value.
        {WELD_SETTING_CONFIG,
         [](Json::Value& d, const Json::Value& v) { d["manual_gas_time"] = v; }, 1000, 0,
         "weld_setting_config manual_gas_time outside 1000..10000",
         LaserWeldSettingConfig{}.serialize(), true},
        {WELD_SETTING_CONFIG, [](Json::Value& d, const Json::Value& v) { d["detection_time"] = v; },
         100, 0, "weld_setting_config detection_time outside 100..1000",
         LaserWeldSettingConfig{}.serialize(), true},
        {WELD_SETTING_CONFIG,
         [](Json::Value& d, const Json::Value& v) {
             // The same rule from the other side: laser_check_out_time stays at 200 while
             // feedback_delay goes from 200, which is accepted, to 0, which is refused. A
             // feedback_delay of 0 therefore does not turn the rule off.
             d["laser_check_out_time"] = 200;
             d["feedback_delay"] = v;
         },
         200, 0, "weld_setting_config laser_check_out_time above feedback_delay",
         LaserWeldSettingConfig{}.serialize(), true},
        {WELD_IO_CONFIG, [](Json::Value& d, const Json::Value& v) { d["power_type"] = v; }, 0, 7,
         "weld_io_config power_type outside 0..2", LaserWeldIOConfig{}.serialize(), true},
        // Stored before the services refused them: a group type on a digital channel and a
        // command value finer than the curve page shows are still used.
        {WELD_IO_CONFIG, [](Json::Value& d, const Json::Value& v) { d["red_light_type"] = v; }, 1,
         3, "weld_io_config red_light_type outside 0..2", LaserWeldIOConfig{}.serialize(), true},
        {WELD_CURVE_CONFIG,
         [](Json::Value& d, const Json::Value& v) { d["power_nodes_data"][0][0] = v; }, 1.005, -0.5,
         "weld_curve_config power_nodes_data[0][0] outside 0..65535", LaserWeldCurve{}.serialize(),
         true},
        {WELD_CURVE_CONFIG,
         [](Json::Value& d, const Json::Value& v) { d["power_nodes_data"][1][1] = v; }, 3000, 7000,
         "weld_curve_config power_nodes_data[1][1] outside 0..6000", LaserWeldCurve{}.serialize(),
         true},
        {WELD_CURVE_CONFIG,
         [](Json::Value& d, const Json::Value& v) { d["power_nodes_data"][1][0] = v; }, 5.0, 0.5,
         "weld_curve_config power_nodes_data[1] not above the node before",
         LaserWeldCurve{}.serialize(), true},
        {WELD_PARAM_MATCH,
         [](Json::Value& d, const Json::Value& v) { d["PowerData1"]["power_data"][3][0] = v; },
         1000, 1001, "PowerData1 power_data[3] speed outside 0..1000", Json::Value(), false},
    };
    const std::map<std::string, Json::Value> base = {
        {WELD_SETTING_CONFIG, settings.serialize()},
        {WELD_IO_CONFIG, io.serialize()},
        {WELD_CURVE_CONFIG, curve.serialize()},
        {WELD_PARAM_CONFIG, sets},
        {WELD_PARAM_MATCH, tables},
    };
    for (const Case& c : cases) {
        for (const bool inRange : {true, false}) {
            // The whole base set is written again before each run. A refused file was moved away
            // in the run before, and a start that keeps the switch off also saves it as off, which
            // would spoil the next in-range run.
            for (const auto& [object, document] : base)
                writeFile(object, kc::jsonSerialize(document));
            Json::Value document = base.at(c.object);
            c.edit(document, inRange ? c.good : c.bad);
            writeFile(c.object, kc::jsonSerialize(document));
            user_log::clear();
            restart();
            const std::string what = std::string(c.refusal) + (inRange ? " (in range)" : "");
            const std::vector<fs::path> aside = setAside(c.object);
            // An in-range value must connect the welder. After a bad value it connects only if the
            // object plays no part in switching on, as with the parameter match table.
            EXPECT_TRUE(welderConnected() == (inRange || !c.gatesWelding)) << what;
            if (inRange) {
                EXPECT_TRUE(aside.empty()) << what;
                // An accepted document has to load without being rounded or corrected: the curve x
                // of 1.005, for example, must come back as 1.005.
                EXPECT_EQ(snapshot().values.at(c.object), document) << what;
                continue;
            }
            // An empty parameter match serializes as JSON null, which is why its row expects a
            // plain Json::Value() and not an empty object.
            EXPECT_EQ(snapshot().values.at(c.object), c.defaults) << what;
            EXPECT_EQ(fileText(c.object), "<none>") << what;
            ASSERT_EQ(aside.size(), 1u) << what;
            EXPECT_TRUE(log.contains(filePath(c.object) + " does not read whole (a value out of " +
                                     "range: " + c.refusal + "), moved aside as " +
                                     aside[0].string()))
                << what;
            bool reported = false;
            for (const auto& report : user_log::reports()) {
                // This looks for the refusal anywhere in the argument, because the path and the
                // reason stand before it.
                reported = reported || (report.id == 1003001 &&
                                        report.arg.find(c.refusal) != std::string::npos);
            }
            EXPECT_TRUE(reported) << what;
            fs::remove(aside[0]);
        }
    }
}

// An older file may hold a process data set that the services would refuse: only that set is
// lost to welding. The file stays as it is, the other sets weld, and a weld that names the bad
// set is refused before any output switches, with the set and the field in the user log.
TEST_F(DataModuleTest, AProcessSetOutOfRangeIsKeptButNoWeldRunsOnIt) {
    // A set that is good except for one member, together with the refusal that this member must
    // cause.
    struct Bad {
        const char* name;
        const char* field;
        Json::Value value;
        const char* refusal;
    };
    const Bad bad[] = {
        {"LsData2", "welding_speed", 0, "LsData2 welding_speed outside 1..200"},
        {"LsData3", "duty_cycle_weld", 0, "LsData3 duty_cycle_weld outside 1..100"},
        {"LsData4", "frequency_weld", 0, "LsData4 frequency_weld outside 1..9999"},
        {"LsData5", "delay_time_start", 1e308, "LsData5 delay_time_start outside 0..2000"},
    };
    Json::Value sets(Json::objectValue);
    // LsData1 keeps the default values and is the good set, which has to load unchanged and weld
    // at the end although its neighbours in the same file are refused.
    sets["LsData1"] = serializeLsData(LsData{});
    for (const Bad& b : bad) {
        sets[b.name] = serializeLsData(LsData{});
        sets[b.name][b.field] = b.value;
    }
    writeFile(WELD_PARAM_CONFIG, kc::jsonSerialize(sets));
    // The argument compared here begins with the object's name and not with a file path, as it
    // does for a file moved aside, because this file stays in place.
    const auto reportedFor = [](const std::string& refusal) {
        for (const auto& report : user_log::reports()) {
            if (report.id == 1003001 && report.key == "1003001.Set" &&
                report.arg == std::string(WELD_PARAM_CONFIG) + " " + refusal) {
                return true;
            }
        }
        return false;
    };
    user_log::clear();
    restart();
    EXPECT_TRUE(setAside(WELD_PARAM_CONFIG).empty());
    const Json::Value loaded = snapshot().values.at(WELD_PARAM_CONFIG);
    EXPECT_EQ(loaded["LsData1"], sets["LsData1"]);
    for (const Bad& b : bad) {
        // A refused set stays in the loaded value, so it is not lost when the object is next
        // saved; the refusal shows in the reports and when a weld asks for it.
        EXPECT_TRUE(loaded.isMember(b.name)) << b.name;
        EXPECT_TRUE(reportedFor(b.refusal)) << b.refusal;
    }

    // The start above had no settings file with the main switch on, so welding has to be switched
    // on before laser_on can be tried.
    switchQuickWeldsOn();
    for (const Bad& b : bad) {
        // Both logs are emptied for each set. The reports from the start would otherwise satisfy
        // the check below, and earlier output writes would make the check for no writes fail.
        tarnel_api::io::sim::clearLog();
        user_log::clear();
        Json::Value input(Json::objectValue);
        input["process_name"] = b.name;
        input["in_place_wait_ms"] = 0;
        // The code just has to differ from 0; which set and member were to blame is checked
        // through the user log.
        EXPECT_NE(command("laser_on", input).result.code(), 0) << b.name;
        EXPECT_TRUE(tarnel_api::io::sim::writes().empty()) << b.name;
        EXPECT_TRUE(reportedFor(b.refusal)) << b.refusal;
    }
    tarnel_api::io::sim::clearLog();
    EXPECT_EQ(command("laser_on", parseJson(R"({"process_name": "LsData1",
        "in_place_wait_ms": 0})"))
                  .result.code(),
              0);
    // The result of the command may be there before the weld has run its course, so the test waits
    // until both outputs have gone on and off again, for ten seconds at most.
    EXPECT_TRUE(waitUntil([] { return switchedOnThenOff("DO_1") && switchedOnThenOff("DO_2"); },
                          std::chrono::seconds(10)));
}

// Files of older versions lack members added since: those take their defaults rather than the 0
// an absent member reads as, and the file is used as it stands.
TEST_F(DataModuleTest, AnOlderFileLackingMembersKeepsWorkingWithTheirDefaults) {
    // Writes a settings file as well, which is replaced below; what remains in use from this call
    // is the IO assignment that lets the welder connect.
    saveWeldingOn();
    LaserWeldSettingConfig settings;
    settings.laser_main_enable = true;
    Json::Value older = settings.serialize();
    for (const char* member : {"manual_gas_time", "detection_time", "laser_check_out_time"})
        older.removeMember(member);
    // A member that is present but null has to be treated like an absent one, so this checks a
    // second way in which a value can be missing.
    older["retraction_speed"] = Json::Value();
    writeFile(WELD_SETTING_CONFIG, kc::jsonSerialize(older));
    Json::Value set = serializeLsData(LsData{});
    for (const char* member :
         {"welding_speed", "duty_cycle_weld", "frequency_weld", "delay_time_start"})
        set.removeMember(member);
    // With delay_time_start removed, the value is read from this member instead: the 70 has to
    // arrive as delay_time_start, as the expected value below shows.
    set["extension_delay"] = 70;
    Json::Value sets(Json::objectValue);
    sets["LsData1"] = set;
    writeFile(WELD_PARAM_CONFIG, kc::jsonSerialize(sets));
    user_log::clear();
    restart();
    EXPECT_TRUE(setAside(WELD_SETTING_CONFIG).empty());
    EXPECT_TRUE(setAside(WELD_PARAM_CONFIG).empty());
    // The comparison is with a complete settings value, so the three removed members and the null
    // one must each have come back with their defaults.
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize(), settings.serialize());
    EXPECT_TRUE(welderConnected());
    LsParam expected;
    // The 70 differs from the default set, so a set that was not read from the file and merely
    // holds defaults would fail the comparison.
    expected.delay_time_start = 70;
    EXPECT_EQ(
        serializeLsParam(value<LaserWeldParameters>(WELD_PARAM_CONFIG).ls_data["LsData1"].params),
        serializeLsParam(expected));
    EXPECT_TRUE(Iface_checkLaserDataID2("LsData1"));
    // Filling in a missing member is normal operation, so the user gets no message about it.
    EXPECT_TRUE(user_log::reports().empty());
}

// The message of a file moved aside says what was wrong with it.
TEST_F(DataModuleTest, TheMessageOfAFileMovedAsideSaysWhy) {
    // Here why is just the beginning of the reason. The JSON error goes on with a column number
    // and details, which the test leaves open.
    struct Case {
        std::string text;
        std::string why;
    };
    // The spaces alone reach the limit and the two brackets take the text 2 bytes over it. Apart
    // from its size this is an empty array, which a start accepts, so the size is what gets it
    // refused.
    const std::string tooLarge = "[" + std::string(kc::MAX_FILE_BYTES, ' ') + "]";
    const Case cases[] = {
        {tooLarge, "too large: " + std::to_string(tooLarge.size()) + " bytes, more than 4 MiB"},
        {"{\"laser_power\": 12", "not valid JSON: Line 1, Column "},
        {R"({"laser_power": "3000"})", "a value of the wrong type"},
        {R"({"laser_power": 1e308})",
         "a value out of range: weld_setting_config laser_power outside 0..9999"},
        {R"({"laser_power": -1})",
         "a value out of range: weld_setting_config laser_power outside 0..9999"},
    };
    for (const Case& c : cases) {
        writeFile(WELD_SETTING_CONFIG, c.text);
        user_log::clear();
        restart();
        EXPECT_TRUE(log.contains(filePath(WELD_SETTING_CONFIG) + " does not read whole (" + c.why))
            << c.why;
        // One report is expected and no more: the defaults leave the main switch off, so there is
        // no second message about a switch-on that failed its checks.
        ASSERT_EQ(user_log::reports().size(), 1u) << c.why;
        // A result of 0 from rfind means that the argument starts with the path and the reason.
        EXPECT_EQ(user_log::reports()[0].arg.rfind(filePath(WELD_SETTING_CONFIG) + " (" + c.why, 0),
                  0u)
            << user_log::reports()[0].arg;
        for (const fs::path& path : setAside(WELD_SETTING_CONFIG))
            fs::remove(path);
    }
}

// A save killed mid-write leaves its temporary beside the file; the next start removes it and
// leaves every other file alone.
TEST_F(DataModuleTest, TemporariesOfACutShortWriteAreRemovedAtStart) {
    writeFile(WELD_IO_CONFIG, "{}");
    const std::string folder = m_root.path() + "/laser_weld_data/";
    // A leftover is recognised by its whole name: the file name of one of the module's objects,
    // then .tmp, then six characters.
    const std::vector<std::string> leftovers = {"weld_io_config.json.tmpA1b2C3",
                                                "weld_param_config.json.tmpzzzzzz"};
    // These names each miss the pattern in one way: nothing after .tmp, seven characters in place
    // of six, and six characters after a name that is not one of the module's objects. A looser
    // match would delete files that belong to something else.
    const std::vector<std::string> kept = {
        "weld_io_config.json.tmp", "weld_io_config.json.tmpABCDEFG", "other.json.tmpA1b2C3"};
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the restart.
    for (const std::string& name : leftovers)
        std::ofstream(folder + name) << "{\"half";
    for (const std::string& name : kept)
        std::ofstream(folder + name) << "not a leftover";
    restart();
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(fs::exists(folder + name)) << name;
        EXPECT_TRUE(log.contains("LaserWeldDataModule removed " + folder + name)) << name;
    }
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(folder + name)) << name;
    // The real file beside the leftover must come through the clean-up unchanged.
    EXPECT_EQ(fileText(WELD_IO_CONFIG), "{}");
}

TEST_F(DataModuleTest, SavedMainSwitchOverSharedOutputsStaysOff) {
    LaserWeldSettingConfig settings;
    settings.laser_main_enable = true;
    // No IO file is written, so the start checks the switch against the default assignment.
    writeFile(WELD_SETTING_CONFIG, kc::jsonSerialize(settings.serialize()));
    user_log::clear();
    restart();  // the default IO assignment: laser enable and gas both on DO_1
    EXPECT_FALSE(welderConnected());
    // The refusal is saved too: the file now says off, so later starts do not try the same
    // switch-on again.
    EXPECT_FALSE(kc::readJson(filePath(WELD_SETTING_CONFIG))["laser_main_enable"].asBool());
    // The checks end in a single message that names the port and both of its uses.
    ASSERT_EQ(user_log::reports().size(), 1u);
    EXPECT_EQ(user_log::reports()[0].arg,
              "weld_io_config: port DO_1 serves laser_enable and gas_protect");
    EXPECT_TRUE(log.contains("LaserWeldDataModule the saved main switch stays off"));
}

TEST_F(DataModuleTest, StatusFileOfAnotherKindIsIgnored) {
    // Both files hold valid JSON of the wrong kind. A 1 is not taken for true, and an object is
    // not searched for a switch, so each status falls back to false.
    writeFile(VIRTUAL_WELDING_STATUS, "1");
    writeFile(WELD_REDLIGHT_STATUS, R"({"on": true})");
    restart();
    EXPECT_FALSE(value<bool>(VIRTUAL_WELDING_STATUS));
    EXPECT_FALSE(value<bool>(WELD_REDLIGHT_STATUS));
}

TEST_F(DataModuleTest, SavedMainSwitchConnectsTheWelder) {
    saveWeldingOn();
    // This rebuilds the value that saveWeldingOn wrote, to show below that a start which connects
    // leaves the content of the settings file as it was.
    LaserWeldSettingConfig settings;
    settings.laser_main_enable = true;
    restart();
    EXPECT_TRUE(welderConnected());
    EXPECT_TRUE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    EXPECT_EQ(kc::readJson(filePath(WELD_SETTING_CONFIG)), settings.serialize());

    // The IO assignment stays good for the second half, so the switch alone decides that the
    // welder is not connected.
    settings.laser_main_enable = false;
    writeFile(WELD_SETTING_CONFIG, kc::jsonSerialize(settings.serialize()));
    restart();
    EXPECT_FALSE(welderConnected());
}

TEST_F(DataModuleTest, FailedConnectionAtStartSwitchesOffAndSaves) {
    saveWeldingOn();
    // The board loaded here lists just DO_9, while the saved files use DO_1 for laser enable and
    // DO_2 for gas. The same files connect the welder in SavedMainSwitchConnectsTheWelder, so the
    // failure comes from the board.
    tarnel_api::io::sim::loadBoard(parseJson(R"({"signals": {"DO": {"DO_9": false}}})"));
    restart();
    EXPECT_FALSE(welderConnected());
    // The value in memory and the file must both be switched off; if they differed, the next start
    // would act on a switch that the running module shows as off.
    EXPECT_FALSE(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_main_enable);
    EXPECT_FALSE(kc::readJson(filePath(WELD_SETTING_CONFIG))["laser_main_enable"].asBool());
}

TEST_F(DataModuleTest, EveryChangeEventRewritesTheWholeFile) {
    for (const char* name : OBJECTS) {
        // No value is changed before the event, which shows that the event itself causes the save.
        kemra::d(name)->trigger(kemra::EVENT_VALUE_CHANGED);
        // The objects hold different types, and the cast reaches serialize without naming them.
        // The raw pointer stays valid after this statement because the data manager also holds the
        // object.
        auto* json = dynamic_cast<kemra::JsonInterface*>(kemra::d(name).get());
        EXPECT_EQ(kc::readJson(filePath(name)), json->serialize()) << name;
        // With the file gone and the value unchanged, the second event must still write. A save
        // that skipped values equal to the last one would fail here.
        std::filesystem::remove(filePath(name));
        kemra::d(name)->trigger(kemra::EVENT_VALUE_CHANGED);
        EXPECT_NE(fileText(name), "<none>") << name;
    }
}

// A settings value whose members all carry the same number.
LaserWeldSettingConfig uniform(int k) {
    LaserWeldSettingConfig v;
    // One shared number makes a mixture visible: if members of two writers' values ended up
    // together, they would carry different numbers. An int member added to the type has to be
    // listed here to be covered.
    for (int* m :
         {&v.laser_comm_type, &v.laser_power, &v.feedback_delay, &v.pre_gas_time, &v.delay_off_time,
          &v.detection_delay, &v.manual_gas_time, &v.retraction_distance, &v.retraction_speed,
          &v.detection_time, &v.wire_feeder_comm_type, &v.max_feed_speed, &v.manual_feed_speed,
          &v.manual_retract_speed, &v.wire_feedback_detection, &v.laser_check_out_time}) {
        *m = k;
    }
    return v;
}

TEST_F(DataModuleTest, RacingWritersLeaveTheFileWithTheLatestValue) {
    constexpr int WRITERS = 4;
    constexpr int ROUNDS = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        // The writer number is captured by value, since the loop variable changes while the
        // threads run. ROUNDS needs no capture because it is a constexpr constant.
        writers.emplace_back([w] {
            for (int r = 0; r < ROUNDS; ++r) {
                auto settings = kemra::dataObject<LaserWeldSettingConfig>(WELD_SETTING_CONFIG);
                // Writer w uses the numbers from w * 25 to w * 25 + 24, so the four writers cover
                // 0 to 99 without sharing one.
                settings->set(uniform(w * ROUNDS + r));
                // Setting and triggering are two steps, and another writer may set its value
                // between them. The save must therefore write what the object holds at that time,
                // and an older value must not land in the file after a newer one.
                settings->trigger(kemra::EVENT_VALUE_CHANGED);
            }
        });
    }
    // The comparison needs the writers to have finished, and destroying a std::thread that was not
    // joined would end the program.
    for (std::thread& writer : writers)
        writer.join();
    // Which writer comes last is left open; the file just has to agree with the value that is held
    // in the end.
    const Json::Value stored = value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).serialize();
    EXPECT_EQ(kc::readJson(filePath(WELD_SETTING_CONFIG)), stored);
    // laser_power gives back the number of the last writer, and rebuilding the value from it shows
    // that the other members come from that same writer.
    EXPECT_EQ(uniform(stored["laser_power"].asInt()).serialize(), stored);
}

TEST_F(DataModuleTest, ObjectWhoseNameIsTakenIsNeitherLoadedNorSaved) {
    // The modules are stopped first so that the name is free, and the foreign object is added
    // before they start again. The order matters, since a running module would already hold the
    // name.
    stopModules();
    auto foreign = std::make_shared<kemra::TDataObject<LaserWeldIOConfig>>(WELD_IO_CONFIG);
    ASSERT_TRUE(kemra::data::mgr().add(foreign));
    writeFile(WELD_IO_CONFIG, R"({"laser_enable_port": "DO_5"})");
    startModules();
    EXPECT_EQ(kemra::d(WELD_IO_CONFIG), foreign);
    // The file says DO_5, but the object keeps its default DO_1, because the module does not load
    // a file into an object that it did not add itself.
    EXPECT_EQ(foreign->get().laser_enable_port, "DO_1");
    // The event of the foreign object must not reach the module's saving either, so the file keeps
    // the text written above, down to the single member.
    foreign->trigger(kemra::EVENT_VALUE_CHANGED);
    EXPECT_EQ(fileText(WELD_IO_CONFIG), R"({"laser_enable_port": "DO_5"})");
    // The taken name costs the module just that one object; the settings are still there with
    // their default of 3000.
    EXPECT_EQ(value<LaserWeldSettingConfig>(WELD_SETTING_CONFIG).laser_power, 3000);
}

// Everything the pendant can save, saved through the services; a restart reloads exactly that.
TEST_F(DataModuleTest, RestartReloadsExactlyWhatWasSaved) {
    // The values sent differ from the defaults, for example 120 for pre_gas_time where the default
    // is 300, so a member that is not saved or not loaded shows up after the restart.
    EXPECT_EQ(returnOf("set_weld_setting_config",
                       wholeSettings(parseJson(R"({"laser_power": 2500, "pre_gas_time": 120,
                                     "manual_gas_time": 1800, "feeder_enable": true,
                                     "max_feed_speed": 150, "manual_feed_speed": 12})"))),
              0);
    // Laser enable moves to R_FLAGS and the red light to DO_3, which leaves DO_1 to gas alone. The
    // assignment thereby passes the check for shared ports when welding is switched on below.
    Json::Value io = LaserWeldIOConfig{}.serialize();
    // Only the first pair spells out its type; the other braces in the list take theirs from it.
    for (const auto& [key, value] : {std::pair<const char*, Json::Value>{"power_enabled", true},
                                     {"power_port", "AO_1"},
                                     {"red_light_enabled", true},
                                     {"red_light_port", "DO_3"},
                                     {"laser_enable_type", 2},
                                     {"laser_enable_port", "R_FLAGS"},
                                     {"laser_enable_bias", 4}}) {
        io[key] = value;
    }
    EXPECT_EQ(returnOf("set_weld_io_config", io), 0);
    EXPECT_EQ(returnOf("set_weld_curve_power_config", parseJson(R"({"laser_power_node": 3,
                                     "power_nodes_data": [[1, 500], [3, 1500], [5, 2500]]})")),
              0);
    // The feed, duty-cycle, frequency and parameter list services answer with the text "0", while
    // the other saving services here answer with the number 0, so each check spells out its own
    // form.
    EXPECT_EQ(returnOf("set_weld_curve_feed_config", parseJson(R"({"laser_feed_node": 2,
                                     "feed_nodes_data": [[100, 5], [900, 45]]})")),
              "0");
    EXPECT_EQ(returnOf("set_weld_curve_dutycycle_config", parseJson(R"({"laser_dutycycle_node": 2,
                                     "dutycycle_nodes_data": [[0.5, 5], [9.5, 95]]})")),
              "0");
    EXPECT_EQ(returnOf("set_weld_curve_frequency_config", parseJson(R"({"laser_frequency_node": 2,
                                     "frequency_nodes_data": [[10, 100], [20, 200]]})")),
              "0");
    EXPECT_EQ(returnOf("set_weld_param_list_config",
                       wholePayload("set_weld_param_list_config",
                                    parseJson(R"({"LsData1": {"Tips": "root pass",
                                                  "welding_speed": 15, "laser_power_weld": 1800},
                                                  "LsData30": {}})"))),
              "0");
    EXPECT_EQ(returnOf("set_weld_param_match_config",
                       parseJson(R"({"PowerData1": {"PowerDataID": "PowerData1",
                                                    "power_enable": true, "frequency_enable": false,
                                                    "dutycycle_enable": false,
                                                    "power_data": [[5, 800, 100, 50],
                                                                   [10, 1000, 120, 60],
                                                                   [15, 1300, 150, 70],
                                                                   [20, 1600, 200, 80]]}})")),
              0);
    EXPECT_EQ(returnOf("set_virtual_welding", true), 0);
    EXPECT_EQ(returnOf("set_weld_red_light", true), 0);
    // Switching on comes last because it is checked against the settings, IO assignment and curve,
    // which have to be saved by then.
    switchWeldingOn();
    ASSERT_TRUE(welderConnected());

    // Taken after the last save and with the welder connected, this is the state that the restart
    // has to bring back.
    const Snapshot saved = snapshot();
    for (const char* name : OBJECTS) {
        if (std::string(name) != WELD_MONITOR_DATA) {
            // Comparing the files before the restart separates the two halves: a failure here lies
            // in saving, and a failure after the restart lies in loading.
            EXPECT_EQ(kc::readJson(filePath(name)), saved.values.at(name)) << name;
        }
    }
    restart();
    EXPECT_TRUE(welderConnected());
    EXPECT_EQ(snapshot(), saved);
    // The extension is what follows the last dot, so a temporary or a file moved aside, such as
    // one ending in .json.bad- and more, does not count as .json. The check thus shows that saving
    // and restarting left neither behind.
    for (const auto& entry :
         std::filesystem::directory_iterator(m_root.path() + "/laser_weld_data"))
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
}

}  // namespace
}  // namespace laserweld::test
