// The whole plugin driven from the shell through its services and SDK commands: a fresh data
// folder configured call by call, a weld, and the status read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Runs each call as a new process on one data folder, so whatever a later call sees must have been
// saved to disk by an earlier one. The folder belongs to the test and starts out missing.
class Services : public ::testing::Test {
  protected:
    // One call in its own run of lumvara-sim, as from a shell.
    SimRun call(const std::string& name, const Json::Value& payload = Json::Value()) {
        std::vector<std::string> args = {"--json", "--data", data(), "call", name};
        // A null payload means no argument at all, which differs from passing false.
        if (!payload.isNull()) {
            Json::StreamWriterBuilder compact;
            compact["indentation"] = "";
            // The payload goes in as a single JSON argument, so the text TRUE arrives with its
            // quotes as "TRUE".
            args.push_back(Json::writeString(compact, payload));
        }
        return runSim(args);
    }

    static Json::Value replyOf(const SimRun& run) {
        // Takes the last call line of the output, or null when the run printed none, so the checks
        // on a reply then fail without an index error.
        const std::vector<Json::Value> calls = run.ofKind("call");
        return calls.empty() ? Json::Value() : calls.back()["reply"];
    }

    std::string data() const { return m_dir.path() + "/cell"; }

    // Reads the file itself and not the program's answer, to show what was really stored.
    Json::Value savedFile(const std::string& object) const {
        std::ifstream in(data() + "/laser_weld_data/" + object + ".json");
        Json::Value value;
        in >> value;
        return value;
    }

  private:
    TempDir m_dir;
};

// The order carries the test: wire the outputs, see the switch refused, supply the missing
// configuration, see the same switch accepted, then weld.
TEST_F(Services, AFreshDataFolderIsConfiguredCallByCallThenWelds) {
    // The IO assignment first: with the analogue outputs wired, the main switch needs curves.
    SimRun run = call("Lumvara.set_weld_io_config", setupPayload("Lumvara.set_weld_io_config"));
    ASSERT_EQ(run.exitCode, 0) << run.text();
    // JSON equality compares the type too, so the number 0 here is not the same as false.
    EXPECT_EQ(replyOf(run)["return"], Json::Value(0));
    EXPECT_EQ(savedFile("weld_io_config")["power_port"].asString(), "AO_1");

    // Refused because power_port is wired to AO_1 while no curves are set yet. The exit code, the
    // reply and the single log entry must all say so.
    run = call("Lumvara.set_weld_enable", "TRUE");
    EXPECT_EQ(run.exitCode, 1) << run.text();
    EXPECT_EQ(replyOf(run)["return"], Json::Value(false));
    ASSERT_EQ(run.ofKind("log").size(), 1u) << run.text();
    EXPECT_EQ(run.ofKind("log")[0]["key"].asString(), "1005101.NotConfig");

    for (const char* name :
         {"Lumvara.set_weld_setting_config", "Lumvara.set_weld_curve_power_config",
          "Lumvara.set_weld_curve_feed_config", "Lumvara.set_weld_curve_dutycycle_config",
          "Lumvara.set_weld_curve_frequency_config", "Lumvara.set_weld_param_list_config",
          "Lumvara.set_weld_param_match_config"}) {
        run = call(name, setupPayload(name));
        ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.text();
        // Some services answer with the number 0 and others with the text "0"; as comparison is
        // strict about types, both are listed.
        const Json::Value code = replyOf(run)["return"];
        EXPECT_TRUE(code == Json::Value(0) || code == Json::Value("0")) << name << ": " << code;
    }
    // Repeats the call that was refused above; the configuration sent in between is what has
    // changed.
    run = call("Lumvara.set_weld_enable", "TRUE");
    ASSERT_EQ(run.exitCode, 0) << run.text();
    EXPECT_EQ(replyOf(run)["return"], Json::Value(true));
    EXPECT_TRUE(savedFile("weld_setting_config")["laser_main_enable"].asBool());

    // Another process, which knows the settings from the data folder alone.
    const SimRun weld = runSim({"--json", "--data", data(), example("seam_weld.mod")});
    expectCleanFinish(weld);
    // A clean finish alone would not show that the laser was ever switched on, so a write of 1 is
    // looked for.
    EXPECT_GE(findWrite(timeline(weld), LASER, 1), 0) << weld.text();

    // Asked in a fresh process after the weld, so idle and laser off describe a new start on the
    // saved data.
    run = call("laser_weld_sdk.get_status");
    ASSERT_EQ(run.exitCode, 0) << run.text();
    const Json::Value status = replyOf(run);
    EXPECT_TRUE(status["ok"].asBool());
    EXPECT_EQ(status["code"].asInt(), 0);
    EXPECT_EQ(status["data"]["state"].asString(), "idle");
    EXPECT_FALSE(status["data"]["laser_on"].asBool());
    EXPECT_FALSE(status["data"]["virtual_welding"].asBool());
}

TEST_F(Services, ANewDataFolderHoldsEveryDefaultAndCannotWeld) {
    // A call that merely reads is enough to create the folder with its defaults, which the checks
    // below then read from disk.
    const SimRun run = call("Lumvara.get_virtual_welding");
    ASSERT_EQ(run.exitCode, 0) << run.text();
    EXPECT_EQ(replyOf(run)["return"], Json::Value(false));
    const Json::Value settings = savedFile("weld_setting_config");
    EXPECT_FALSE(settings["laser_main_enable"].asBool());
    EXPECT_EQ(settings["pre_gas_time"].asInt(), 300);
    EXPECT_EQ(savedFile("weld_io_config")["laser_enable_port"].asString(), "DO_1");
    EXPECT_TRUE(savedFile("weld_curve_config").isObject());

    // No process data set: the program names one that does not exist.
    const SimRun weld = runSim({"--json", "--data", data(), example("seam_weld.mod")});
    EXPECT_EQ(weld.exitCode, 1) << weld.text();
    EXPECT_EQ(weld.summary()["end"].asString(), "refused");
    ASSERT_FALSE(weld.ofKind("diagnostic").empty());
    // The first diagnostic must name the missing set, so the user learns what to configure.
    EXPECT_NE(weld.ofKind("diagnostic")[0]["text"].asString().find("LsData1"), std::string::npos);
}

// A start cut short leaves files missing and write temporaries behind: the next start writes
// the missing files and removes the temporaries, and keeps the files that were there.
TEST_F(Services, AStartCutShortIsCompletedByTheNextStart) {
    // Creates a complete folder first, which the next lines then damage.
    ASSERT_EQ(call("Lumvara.get_virtual_welding").exitCode, 0);
    const std::string folder = data() + "/laser_weld_data/";
    // This file is removed and also gets a half-written temporary below, so it must come back from
    // the defaults and not from the leftover.
    std::filesystem::remove(folder + "weld_io_config.json");
    std::filesystem::remove(folder + "weld_param_match.json");
    for (const char* leftover :
         {"weld_setting_config.json.tmpA1b2C3", "weld_io_config.json.tmpZZZZZZ"})
        std::ofstream(folder + leftover) << "{\"half";
    // Has no characters after ".tmp", unlike the two leftovers with six, so it must survive the
    // clean-up.
    std::ofstream(folder + "notes.json.tmp") << "not ours";

    // Does two jobs in one start: the repair, and a write of its own that is checked at the end.
    ASSERT_EQ(call("Lumvara.set_virtual_welding", true).exitCode, 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before being compared with the full
    // list; an extra or missing file fails.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "laser_weld_data.virtual_welding_status.json",
                  "laser_weld_data.weld_redlight_status.json", "notes.json.tmp",
                  "weld_curve_config.json", "weld_io_config.json", "weld_monitor_data.json",
                  "weld_param_config.json", "weld_param_match.json", "weld_setting_config.json"}));
    EXPECT_EQ(savedFile("weld_io_config")["laser_enable_port"].asString(), "DO_1");
    EXPECT_TRUE(savedFile("laser_weld_data.virtual_welding_status").asBool());
}

TEST_F(Services, ARefusedCallExitsWithOneAndShowsItsAnswer) {
    // Manual gas with the main switch off: the control core does not act.
    const SimRun run = call("laser_weld_sdk.set_manual_gas", true);
    EXPECT_EQ(run.exitCode, 1) << run.text();
    EXPECT_FALSE(replyOf(run)["ok"].asBool()) << run.text();
    EXPECT_NE(run.err.find("was refused"), std::string::npos);
}

// Moves that would practically never end: too slow, or to a point far out of reach.
TEST_F(Services, AnSdkMoveThatCouldNeverEndIsRefused) {
    // Each case breaks one limit. 1e-12 m/s is 1e-9 mm/s, below the least speed of 1 mm/s, with a
    // target within range. In the other, 0.01 m/s is 10 mm/s and thus fast enough, so the huge
    // coordinate is the reason.
    const struct {
        double x;
        double speed;  // m/s
        const char* why;
    } cases[] = {
        {10.0, 1e-12, "motion refused: TCP speed 1e-09 mm/s, the least is 1 mm/s"},
        {1e300, 0.01, "motion refused: a point beyond \u00b1100000 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Json::Value move;
        move["trans"] = Json::Value(Json::arrayValue);
        // Varies x alone: the target is [x, 0, 500].
        for (double v : {c.x, 0.0, 500.0}) {
            move["trans"].append(v);
        }
        move["traj"]["speed"] = c.speed;
        const SimRun run = call("laser_weld_sdk.lsmovel", move);
        EXPECT_EQ(run.exitCode, 1) << run.text();
        EXPECT_FALSE(replyOf(run)["ok"].asBool()) << run.text();
        // The expected text doubles as the trace label; matching it shows that the move was
        // refused for the intended reason and not for another.
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace simtest
