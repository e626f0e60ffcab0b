// The facade's helpers, its forwarders, the trigger-id registry and the program scanners over
// the motion module's cached records.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "fake_motion_module.h"
#include "g3log/capture.h"
#include "kemra/data_object.h"
#include "module/laser_weld_interface.h"

namespace {

using laserweld::LASER_CMD_DATA;

// Trigger ids lie strictly below this value; the first one handed out in a process is one less.
constexpr int kBase = -1000000000;

// The fake motion module and the trigger-id registry are process-wide, so each test starts by
// emptying both. The id counter is not reset by that, which is why most tests compare ids with
// each other and not with fixed numbers.
class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_motion::clear();
        ClearTriggerIdMap();
    }
    void TearDown() override {
        fake_motion::clear();
        // Some tests add data objects of their own; this drops them.
        kemra::data::mgr().clear();
    }

    // Records named by the command words, one per line of main.mod.
    static void program(const std::vector<const char*>& names) {
        std::vector<LASER_CMD_DATA> records;
        int line = 1;
        for (const char* name : names) {
            records.push_back(fake_motion::record("main.mod", line++, name));
        }
        fake_motion::setRecords(records);
    }
    // Builds the key the same way as the fake's records, so a scanner can find the record by it.
    static std::string hashAt(int line, const char* name) {
        return MakeCmdKey("main.mod", line, name);
    }

    g3::CapturedLog log;
};


// ---- string helpers ----

TEST_F(FacadeTest, CommandKeysAndNames) {
    // The key is file, line and name joined by underscores in upper case, with the sign of a
    // negative line kept.
    EXPECT_EQ(MakeCmdKey("main.mod", 12, "LsMoveL"), "MAIN.MOD_12_LSMOVEL");
    EXPECT_EQ(MakeCmdKey("a.mod", -3, "x"), "A.MOD_-3_X");
    // Only ASCII letters change; the bytes of the umlaut pass through as they are.
    EXPECT_EQ(ToUpperCopy("LsMoveL_ä1"), "LSMOVEL_ä1");

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case equal[] = {{"LsMoveL", "LSMOVEL", true},
                          {"LsMove", "LsMoveL", false},
                          {"", "", true},
                          {"abc", "abd", false}};
    for (const Case& c : equal) {
        EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    }
    // Only the name part behind the line number is compared, and in full: "LsMove" doesn't match
    // LSMOVEL. A key without an underscore is taken as a bare name, and one that ends in an
    // underscore has an empty name.
    const Case keyNames[] = {{"MAIN.MOD_12_LSMOVEL", "LsMoveL", true},
                             {"MAIN.MOD_12_LSMOVEL", "LsMove", false},
                             {"LSMOVEL", "lsmovel", true},
                             {"MAIN.MOD_12_", "", true}};
    for (const Case& c : keyNames) {
        EXPECT_EQ(CmdKeyNameEquals(c.a, c.b), c.equal) << c.a << " " << c.b;
    }
}

// ---- queries beside the control object ----

TEST_F(FacadeTest, LaserTrackingIsABoolOfAnotherPlugin) {
    // Nothing is registered under the id yet, and that reads as not tracking.
    EXPECT_FALSE(Iface_IsLaserTracking());
    auto status =
        std::make_shared<kemra::TDataObject<bool>>("laser_track.laser_tracking_status", true);
    ASSERT_TRUE(kemra::data::mgr().add(status));
    EXPECT_TRUE(Iface_IsLaserTracking());
    status->set(false);
    EXPECT_FALSE(Iface_IsLaserTracking());
    // The bool must go before an object of another type can take its id.
    kemra::data::mgr().clear();
    ASSERT_TRUE(kemra::data::mgr().add(
        std::make_shared<kemra::TDataObject<int>>("laser_track.laser_tracking_status", 1)));
    // An int of 1 under the right id doesn't count as true: the stored type has to be bool.
    EXPECT_FALSE(Iface_IsLaserTracking());
}

TEST_F(FacadeTest, CommandCacheLookupsCopyOneFieldOnlyWhenFound) {
    program({"LaserOn", "LsMoveL"});
    std::string name = "unchanged";
    std::string hash = "unchanged";
    EXPECT_FALSE(cmdCache_GetCmdNameAt("main.mod", 9, name));
    EXPECT_FALSE(cmdCache_GetCmdHashAt("main.mod", 9, hash));
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(hash, "unchanged");
    EXPECT_TRUE(cmdCache_GetCmdNameAt("main.mod", 2, name));
    EXPECT_TRUE(cmdCache_GetCmdHashAt("main.mod", 2, hash));
    // The command name comes back in lower case as the record stores it, while the hash is in
    // upper case.
    EXPECT_EQ(name, "lsmovel");
    EXPECT_EQ(hash, "MAIN.MOD_2_LSMOVEL");
}

TEST_F(FacadeTest, ForwardersReachTheOneControlAndLogWhatTheySet) {
    EXPECT_EQ(SetLaserWeldID("LsData7"), 0);
    EXPECT_EQ(Iface_getLaserDataID(), "LsData7");
    // The tag and the value are checked as two pieces, which leaves open what the line prints
    // between them.
    EXPECT_TRUE(log.contains("[LASERWELD::SetLaserWeldID:", g3::WARN.value));
    EXPECT_TRUE(log.contains("]:LsData7", g3::WARN.value));
    EXPECT_EQ(setPowerDataID("PowerData3"), 0);
    EXPECT_EQ(Iface_powerMatch_GetDataID(), "PowerData3");
    EXPECT_TRUE(log.contains("]:PowerData3", g3::WARN.value));
    // The setters above return 0 on success, but these switches return 1. The getter sees the
    // change because both calls reach the same control object.
    EXPECT_EQ(Iface_lsParamMatch_On(), 1);
    EXPECT_TRUE(Iface_lsParamMatch_IsOn());
    EXPECT_EQ(Iface_lsParamMatch_Off(), 1);
    EXPECT_FALSE(Iface_lsParamMatch_IsOn());
}

// ---- trigger-id registry ----

// ctest runs every test in a process of its own, so this is the process's first registration.
TEST_F(FacadeTest, IdsCountDownFromTheBaseAndAreNeverReused) {
    program({"LsMoveL", "LsMoveL"});
    int id = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &id));
    EXPECT_EQ(id, kBase - 1);
    ASSERT_TRUE(RegisterTriggerId("main.mod", 2, &id));
    EXPECT_EQ(id, kBase - 2);
    // Clearing forgets the ids but not the counter, so the same position now gets the third
    // number. An id still held from before the clear can therefore never point to a newer
    // registration.
    ClearTriggerIdMap();
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &id));
    EXPECT_EQ(id, kBase - 3);
}

TEST_F(FacadeTest, UncachedPositionTakesNoNumber) {
    program({"LsMoveL"});
    int first = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &first));
    int id = 7;
    EXPECT_FALSE(RegisterTriggerId("main.mod", 5, &id));
    EXPECT_EQ(id, 7);
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &id));
    // Directly after the first id, so the failed call in between used up nothing. Registering the
    // same position again gives a new id and not the old one.
    EXPECT_EQ(id, first - 1);
}

TEST_F(FacadeTest, LookupServesOnceAndFindsTheRecipeBefore) {
    program({"LaserOn", "LsMoveL"});
    // The argument carries its own quotes, as in program text; the recipe name is expected without
    // them.
    fake_motion::setPreviousLaserData(
        fake_motion::record("main.mod", 1, "LaserOn", {"\"LsData4\""}));
    int id = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 2, &id));
    std::string recipe;
    LASER_CMD_DATA record;
    EXPECT_TRUE(LookupTriggerId(id, recipe, record));
    EXPECT_EQ(recipe, "LsData4");
    // The record handed back is the LaserOn that names the recipe, not the move the id was
    // registered for.
    EXPECT_EQ(record.cmd_hash, "MAIN.MOD_1_LASERON");
    EXPECT_FALSE(LookupTriggerId(id, recipe, record));
    // Still one search: the second lookup is turned away at the registry and never asks the motion
    // module.
    EXPECT_EQ(fake_motion::previousLaserDataSearches(), 1);
}

TEST_F(FacadeTest, LookupConsumesTheIdEvenWhenNoRecipeIsFound) {
    program({"LsMoveL"});
    int id = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &id));
    std::string recipe = "unchanged";
    LASER_CMD_DATA record;
    EXPECT_FALSE(LookupTriggerId(id, recipe, record));
    EXPECT_EQ(recipe, "unchanged");
    // Now a recipe could be found, so the next failure can only come from the id having been used
    // up.
    fake_motion::setPreviousLaserData(fake_motion::record("main.mod", 1, "LaserOn", {"LsData1"}));
    EXPECT_FALSE(LookupTriggerId(id, recipe, record));
}

TEST_F(FacadeTest, ValuesAboveTheBaseAreNoIds) {
    program({"LsMoveL"});
    fake_motion::setPreviousLaserData(fake_motion::record("main.mod", 1, "LaserOn", {"LsData1"}));
    int id = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &id));
    std::string recipe;
    LASER_CMD_DATA record;
    // The neighbour just above the base, zero, a small positive number and the largest int: none
    // may be looked up or erase anything.
    for (int notAnId : {kBase + 1, 0, 5, INT_MAX}) {
        EXPECT_FALSE(LookupTriggerId(notAnId, recipe, record)) << notAnId;
        EraseTriggerId(notAnId);
    }
    // The values were rejected before the motion module was asked.
    EXPECT_EQ(fake_motion::previousLaserDataSearches(), 0);
    EXPECT_TRUE(LookupTriggerId(id, recipe, record));
}

TEST_F(FacadeTest, EraseAndClearDropIds) {
    program({"LsMoveL", "LsMoveL"});
    fake_motion::setPreviousLaserData(fake_motion::record("main.mod", 1, "LaserOn", {"LsData1"}));
    int first = 0;
    int second = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 1, &first));
    ASSERT_TRUE(RegisterTriggerId("main.mod", 2, &second));
    EraseTriggerId(first);
    std::string recipe;
    LASER_CMD_DATA record;
    EXPECT_FALSE(LookupTriggerId(first, recipe, record));
    // Clearing the motion module's cache clears the registry too.
    ClearCommandCheckCache_Entry();
    // The scripted recipe is still in place, since the fake's cache clear drops only its records;
    // the lookup fails because the id is gone.
    EXPECT_FALSE(LookupTriggerId(second, recipe, record));
}

TEST_F(FacadeTest, RegistryIsSafeAcrossThreads) {
    program({"LsMoveL"});
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    // One list per thread, sized before the threads start, so the lists need no lock.
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i) {
                int id = 0;
                if (RegisterTriggerId("main.mod", 1, &id)) {
                    ids[t].push_back(id);
                }
                // Each thread clears 20 times in between, so registrations race with clears as
                // well as with each other.
                if (i % 10 == 0) {
                    ClearTriggerIdMap();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<int> unique;
    for (const auto& list : ids) {
        unique.insert(list.begin(), list.end());
    }
    // 4 * 200 = 800 different ids: every registration succeeded and no number was handed out
    // twice, even across the clears.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kEach));
}

// ---- program scanners ----

TEST_F(FacadeTest, LaseringMeansBetweenALaserOnAndTheNextLaserOff) {
    program({"LaserOn", "MoveL", "LaserOff", "MoveL"});
    EXPECT_TRUE(laserweld::cmdcheck_isLasering(hashAt(2, "MoveL")));
    EXPECT_FALSE(laserweld::cmdcheck_isLasering(hashAt(4, "MoveL")));
    // The bracketing commands themselves are outside the bracket.
    EXPECT_FALSE(laserweld::cmdcheck_isLasering(hashAt(1, "LaserOn")));
    EXPECT_FALSE(laserweld::cmdcheck_isLasering(hashAt(3, "LaserOff")));
    EXPECT_FALSE(laserweld::cmdcheck_isLasering("NOT.MOD_1_MOVEL"));

    // A second LaserOn doesn't close the first bracket, so the moves on both sides of it count as
    // lasering.
    program({"LaserOn", "MoveL", "LaserOn", "MoveL", "LaserOff"});
    EXPECT_TRUE(laserweld::cmdcheck_isLasering(hashAt(2, "MoveL")));
    EXPECT_TRUE(laserweld::cmdcheck_isLasering(hashAt(4, "MoveL")));

    // A LaserOn without a later LaserOff brackets nothing.
    program({"LaserOn", "MoveL", "LaserOff", "LaserOn", "MoveL"});
    EXPECT_TRUE(laserweld::cmdcheck_isLasering(hashAt(2, "MoveL")));
    EXPECT_FALSE(laserweld::cmdcheck_isLasering(hashAt(5, "MoveL")));

    fake_motion::setRecords({});
    EXPECT_FALSE(laserweld::cmdcheck_isLasering(hashAt(2, "MoveL")));
}

TEST_F(FacadeTest, CommandsRightBeforeEachOccurrence) {
    program({"MoveL", "LaserOn", "MoveC", "LaserOn"});
    EXPECT_EQ(laserweld::cmdcheck_getPrevCommands("LaserOn"),
              (std::vector<std::string>{"movel", "movec"}));
    // The first LaserOn has nothing before it and adds no entry. The search word may be in any
    // case.
    program({"LaserOn", "LsMoveL", "LaserOn"});
    EXPECT_EQ(laserweld::cmdcheck_getPrevCommands("laseron"),
              (std::vector<std::string>{"lsmovel"}));
    EXPECT_TRUE(laserweld::cmdcheck_getPrevCommands("LaserOff").empty());
    fake_motion::setRecords({});
    EXPECT_TRUE(laserweld::cmdcheck_getPrevCommands("LaserOn").empty());
}

}  // namespace
