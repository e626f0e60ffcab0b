// The entries of the motion module called before the runtime has created it, as the control
// core's first reset does, and again once it exists or after it was destroyed.
// Listed first in the test binary, so that it also runs first when the whole binary runs in
// one process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker_fixture.h"

namespace {

using checker_test::Cmd;
using laserweld::LASER_CMD_DATA;

const std::vector<Cmd> kRoutine = {
    {"PROC", {"main"}},  {"MoveL", {"p1"}}, {"LaserOn", {"\"LsData1\""}},
    {"LsMoveL", {"p2"}}, {"LaserOff", {}},  {"ENDPROC", {}}};

// What each query entry answers about line 4 of the routine above; all false without a module.
struct Answers {
    bool prev, next, nextRecord, lookup, line, previousData;
    std::string laserOnAfter;
    size_t records;
};

Answers ask() {
    Answers a;
    LASER_CMD_DATA record;
    a.prev = IsPrevCmd_Entry("main.mod", 4, "LaserOn", false);
    a.next = CheckNextCmd_Entry("main.mod", 4, "LaserOff");
    a.nextRecord = cmdcheck_getNextCmd("main.mod", 4, "LsMoveL", record);
    a.lookup = LookupCmd_Entry("main.mod", 4, record);
    a.line = FindCmdLine_Entry("main.mod", 4, nullptr);
    a.previousData = FindPrevLaserDataCmd_Entry("main.mod", 4, {"LaserOn"}, record);
    a.laserOnAfter = GetLaserOnAfter_Entry("MAIN.MOD_2_MoveL");
    a.records = checker_test::cachedRecords().size();
    return a;
}

void expectNoModule(const Answers& a) {
    EXPECT_FALSE(a.prev || a.next || a.nextRecord || a.lookup || a.line || a.previousData);
    EXPECT_EQ(a.laserOnAfter, "");
    EXPECT_EQ(a.records, 0u);
}

void expectModule(const Answers& a) {
    EXPECT_TRUE(a.prev && a.next && a.nextRecord && a.lookup && a.line && a.previousData);
    EXPECT_EQ(a.laserOnAfter, "LsData1");
    EXPECT_EQ(a.records, kRoutine.size());
}

TEST(MotionModuleLookup, EntriesFindTheModuleOnceItExists) {
    if (kemra::entry::module("laser_weld_move")) {
        GTEST_SKIP() << "needs a process in which the module has not been created yet";
    }
    g3::CapturedLog log;

    // Before the module exists: every entry answers as if nothing were cached.
    ClearCommandCheckCache_Entry();
    expectNoModule(ask());
    std::string out = "kept";
    EXPECT_FALSE(CommandCheck_Entry("MAIN.MOD_1_PROC", "PROC", {"main"}, "T_ROB1", 0, out));
    EXPECT_EQ(out, "kept");
    TriggerCallback_Entry("MAIN.MOD_2_MoveL", 0.0);
    EXPECT_TRUE(log.contains("without module laser_weld_move", g3::ERROR.value));

    // The runtime creates the module later; the same entries reach it now.
    checker_test::motionModule();
    ASSERT_EQ(checker_test::checkProgram("main", kRoutine), 0);
    expectModule(ask());
    ClearCommandCheckCache_Entry();
    EXPECT_EQ(checker_test::cachedRecords().size(), 0u);

    // A destroyed module is not kept either; a new one is found again.
    ASSERT_EQ(checker_test::checkProgram("main", kRoutine), 0);
    kemra::entry::destroyModules();
    expectNoModule(ask());
    checker_test::motionModule();
    ASSERT_EQ(checker_test::checkProgram("main", kRoutine), 0);
    expectModule(ask());
    ClearCommandCheckCache_Entry();
}

TEST(MotionModuleLookup, ClearingWithoutAModuleStillEmptiesTheTriggerIds) {
    checker_test::motionModule();
    ClearCommandCheckCache_Entry();
    ASSERT_EQ(checker_test::checkProgram("main", kRoutine), 0);
    int id = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 4, &id));

    kemra::entry::destroyModules();
    ClearCommandCheckCache_Entry();

    checker_test::motionModule();
    ASSERT_EQ(checker_test::checkProgram("main", kRoutine), 0);
    std::string dataId;
    LASER_CMD_DATA record;
    EXPECT_FALSE(LookupTriggerId(id, dataId, record));
    // An id registered now is still served.
    ASSERT_TRUE(RegisterTriggerId("main.mod", 4, &id));
    EXPECT_TRUE(LookupTriggerId(id, dataId, record));
    EXPECT_EQ(dataId, "LsData1");
    ClearCommandCheckCache_Entry();
}

}  // namespace
