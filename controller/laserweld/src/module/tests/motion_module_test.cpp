// The motion module: its registration and function objects, the cache of checked programs and
// its clearing, the position queries over it, and the runtime's trigger and motion-start
// callbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "checker_fixture.h"
#include "control/laser_weld_control.h"
#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/motion_cmd.h"

namespace {

using checker_test::check;
using checker_test::checkProgram;
using checker_test::Cmd;
using checker_test::hashOf;
using checker_test::MotionModuleTest;
using laserweld::LASER_CMD_DATA;

// Commands shared by the routines below. In these tests checkProgram numbers the lines of a
// routine from 1 and returns the first refused line, or 0 when every line is accepted.
const Cmd kProc{"PROC", {"main"}};
const Cmd kEndproc{"ENDPROC", {}};
// The quotes belong to the argument, as in program text. Records keep them, while the data set
// name taken from it has none.
const Cmd kOn{"LaserOn", {"\"LsData1\""}};
const Cmd kOff{"LaserOff", {}};
const Cmd kWeldL{"LsMoveL", {"p2", "v100", "z0", "tool0"}};
const Cmd kMoveL{"MoveL", {"p1", "v100", "z0", "tool0"}};

// ---- registration, init and function objects ----

TEST_F(MotionModuleTest, RegisteredAndPublishedAsTheRuntimeExpects) {
    ASSERT_EQ(kemra::moduleCreator().count("laser_weld_move"), 1u);
    EXPECT_EQ(kemra::ver().at("laser_weld_move")(), 1);
    EXPECT_EQ(kemra::entry::modulePriority().count("laser_weld_move"), 0u);
    EXPECT_EQ(checker_test::motionModule().name(), "laser_weld_move");

    using namespace tarnel_api::motion_cmd;
    auto commandCheck = kemra::fobj<CommandCheckFn>("laser_weld_move.command_check");
    auto trigger = kemra::fobj<TriggerCallbackFn>("laser_weld_move.trigger_callback");
    auto motionStart = kemra::fobj<StartMotionCallbackFn>("laser_weld_move.startMotionCallback");
    ASSERT_TRUE(commandCheck && trigger && motionStart);

    std::string out = "kept";
    // Even an accepted command overwrites the text, so the caller has to go by the returned flag
    // and not by whether the text is empty.
    EXPECT_TRUE((*commandCheck)("MAIN.MOD_1_PROC", "PROC", {"main"}, "T_ROB1", 0, out));
    EXPECT_EQ(out, "tl_quiet_exit_on_error");
    // Refused because no LaserOn has opened a weld in this routine.
    EXPECT_FALSE((*commandCheck)("MAIN.MOD_2_LsMoveL", "LsMoveL", {"p1"}, "T_ROB1", 0, out));

    // Both data objects must exist with their initial values once the module is up, before any
    // motion has run.
    auto trajectory = kemra::dataObject<int>("laser_weld_move.traj_id_laser_break_go_back");
    auto reset = kemra::dataObject<bool>("laser_weld_move.has_reset_laser_break_go_back");
    ASSERT_TRUE(trajectory && reset);
    EXPECT_EQ(trajectory->get(), 0);
    EXPECT_FALSE(reset->get());
}

TEST_F(MotionModuleTest, MotionStartOnlyLogsThePoint) {
    tarnel_api::plugin_motion::MotionDataAPI motion;
    motion.targetPoint.pose.position = {1, 2, 3};
    motion.targetPoint.pose.orientation = {1, 0, 0, 0};
    auto callback = kemra::fobj<tarnel_api::motion_cmd::StartMotionCallbackFn>(
        "laser_weld_move.startMotionCallback");
    ASSERT_TRUE(callback);
    (*callback)(motion);
    EXPECT_TRUE(log.contains(
        "LASERWELD:: startMotionCallback MotionDataAPI.Point:point:{pose:{{1,2,3}, {1,0,0,0}}",
        g3::INFO.value));
}

// ---- the cache of checked programs ----

TEST_F(MotionModuleTest, RecordsCarryHashPositionTargetAndArguments) {
    ASSERT_EQ(checkProgram("pts", {kProc,
                                   {"MoveL", {"p10", "v100"}},
                                   {"MoveC", {"p1", "p2", "v100"}},
                                   {"MoveJ", {}},
                                   kOn,
                                   {"LsMoveCF", {"pa"}},
                                   {"LsMoveL", {"p7"}},
                                   kOff}),
              0);
    const auto records = checker_test::cachedRecords();
    ASSERT_EQ(records.size(), 8u);
    // A move takes its first argument as the point, but a circular move takes its second, the end
    // point: MoveC with p1 and p2 records p2. Everything else falls back to p1, including MoveJ
    // without arguments and LsMoveCF with just one.
    const char* points[] = {"p1", "p10", "p2", "p1", "p1", "p1", "p7", "p1"};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].point, points[i]) << i;
        EXPECT_EQ(records[i].line, static_cast<int>(i) + 1);
        EXPECT_EQ(records[i].cmd_file, "pts.mod");
        EXPECT_EQ(records[i].task_name, "T_ROB1");
    }
    // The hash joins the upper-case file name, the line and the command as written, while the
    // command field of the record is lower case.
    EXPECT_EQ(records[2].cmd_hash, "PTS.MOD_3_MoveC");
    EXPECT_EQ(records[2].command, "movec");
    EXPECT_EQ(records[2].args, (std::vector<std::string>{"p1", "p2", "v100"}));
}

TEST_F(MotionModuleTest, EarlyAnswersRecordNothingAndKeepTheErrorText) {
    ASSERT_EQ(checkProgram("main", {kProc, kMoveL}), 0);
    std::string out = "kept";
    // This weld move has no open weld and would be refused by the rules, but the non-zero fifth
    // argument gets it accepted before they run. The offset functions are passed in the same way,
    // in any letter case.
    EXPECT_TRUE(CommandCheck_Entry("MAIN.MOD_3_LsMoveL", "LsMoveL", {"p1"}, "T_ROB1", 7, out));
    for (const char* function : {"Offs", "RELTOOL", "offs"}) {
        EXPECT_TRUE(CommandCheck_Entry(hashOf("main", 4, function), function, {}, "T", 0, out));
    }
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(checker_test::cachedRecords().size(), 2u);

    // Everything past the early answers sets the quiet-exit text: accepted, seen, refused.
    struct Case {
        int line;
        Cmd cmd;
        bool accepted;
    };
    const Case cases[] = {{3, kMoveL, true}, {3, kMoveL, true}, {5, kWeldL, false}};
    for (const Case& c : cases) {
        out.clear();
        EXPECT_EQ(check("main", c.line, c.cmd, &out), c.accepted) << c.line;
        EXPECT_EQ(out, "tl_quiet_exit_on_error") << c.line;
    }
}

TEST_F(MotionModuleTest, SeenHashIsAcceptedWithoutRules) {
    ASSERT_EQ(checkProgram("main", {kProc, kOn, kOn}), 3);
    ASSERT_EQ(reports().size(), 1u);
    // Both the accepted and the refused LaserOn count as seen, also with the flag set.
    EXPECT_TRUE(check("main", 2, kOn));
    EXPECT_TRUE(check("main", 3, kOn));
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(checker_test::cachedRecords().size(), 3u);
}

TEST_F(MotionModuleTest, ErrorFlagHoldsPerProgramUntilProc) {
    ASSERT_EQ(checkProgram("main", {kProc, kOff}), 2);
    EXPECT_FALSE(check("main", 3, kMoveL));
    EXPECT_EQ(log.count("LASERWELD:: commandChecker g_curFuncErrorFlag =true, return false"), 1u);

    // Another program is checked on its own.
    EXPECT_EQ(checkProgram("sub", {kProc, kOn, kWeldL, kOff, kEndproc}), 0);

    // A new routine of the failed program starts afresh.
    EXPECT_TRUE(check("main", 10, kProc));
    EXPECT_TRUE(check("main", 11, kMoveL));
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(MotionModuleTest, ProgramsKeepTheirOwnWeldState) {
    EXPECT_TRUE(check("main", 1, kProc));
    EXPECT_TRUE(check("main", 2, kOn));
    EXPECT_TRUE(check("sub", 1, kProc));
    // The weld open in main does not cover sub.
    EXPECT_FALSE(check("sub", 2, kWeldL));
    EXPECT_TRUE(check("main", 3, kWeldL));
    EXPECT_TRUE(check("main", 4, kOff));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].id, 1004110);
    EXPECT_EQ(reports()[0].arg, "程序sub.mod，第1行");
}

TEST_F(MotionModuleTest, ProcStartsTheRoutineFromACleanState) {
    ASSERT_EQ(checkProgram("main", {kProc, kMoveL, kOn, kWeldL}), 0);
    EXPECT_TRUE(check("main", 20, {"PROC", {"second"}}));
    // The open weld and the records of the routine before are gone.
    EXPECT_FALSE(check("main", 21, kWeldL));
    const auto records = checker_test::cachedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].line, 20);
}

// The checker remembers the preceding plain move only until the next command. WaitTime in the
// second program comes between the move and LaserOn, so the count over both programs stays at 1.
TEST_F(MotionModuleTest, PlainMoveBeforeLaserOnIsLogged) {
    ASSERT_EQ(checkProgram("main", {kProc, kMoveL, kOn}), 0);
    EXPECT_TRUE(log.contains(" CheckCommandLaserOn LsData1", g3::WARN.value));
    EXPECT_EQ(log.count(" CheckCommandLaserOn skip BeforeLaserOn trigger, laser_dataID=LsData1"),
              1u);
    // Another command between the move and LaserOn forgets the move.
    ASSERT_EQ(checkProgram("other", {kProc, kMoveL, {"WaitTime", {"1"}}, kOn}), 0);
    EXPECT_EQ(log.count("skip BeforeLaserOn trigger"), 1u);
}

// Two programs are cached so that clearing just one of them would be noticed. The trigger id is
// kept apart from the records, and a clear has to drop it too, or an old id would still lead to a
// record of the former program.
TEST_F(MotionModuleTest, ClearingForgetsEveryProgramAndTriggerId) {
    ASSERT_EQ(checkProgram("main", {kProc, kMoveL}), 0);
    ASSERT_EQ(checkProgram("sub", {kProc, kMoveL}), 0);
    int id = 0;
    ASSERT_TRUE(RegisterTriggerId("main.mod", 2, &id));

    ClearCommandCheckCache_Entry();
    EXPECT_TRUE(checker_test::cachedRecords().empty());
    EXPECT_TRUE(log.contains("clearCommandCheckCache done, func_cache_size=0", g3::INFO.value));
    std::string dataId;
    LASER_CMD_DATA record;
    EXPECT_FALSE(LookupTriggerId(id, dataId, record));
}

// The cache is filled again for each spelling, so each one has to do the clearing itself. The
// command is answered before anything is recorded, which is why the cache is empty afterwards and
// the text is untouched.
TEST_F(MotionModuleTest, PpToMainInAnyCaseClearsEveryProgram) {
    for (const char* command : {"pptomain", "PPTOMAIN", "PpToMain"}) {
        ASSERT_EQ(checkProgram("main", {kProc, kOn}), 0);
        ASSERT_EQ(checkProgram("sub", {kProc}), 0);
        std::string out = "kept";
        EXPECT_TRUE(CommandCheck_Entry("MAIN.MOD_0_x", command, {}, "T", 0, out));
        EXPECT_EQ(out, "kept");
        EXPECT_TRUE(checker_test::cachedRecords().empty()) << command;
    }
    EXPECT_EQ(log.count("commandChecker pptomain reset done, func_cache_size=0"), 3u);
}

// ---- position queries ----

class QueryTest : public MotionModuleTest {
  protected:
    void SetUp() override {
        MotionModuleTest::SetUp();
        ASSERT_EQ(checkProgram("main", {kProc,                                // 1
                                        kMoveL,                               // 2
                                        kOn,                                  // 3
                                        {"LsParaMatch", {"\"PowerData1\""}},  // 4
                                        kWeldL,                               // 5
                                        {"LsParaSet", {"\"LsData2\"", "0"}},  // 6
                                        {"LsMoveC", {"p3", "p4"}},            // 7
                                        kOff,                                 // 8
                                        {"MoveJ", {"p5"}},                    // 9
                                        kEndproc}),                           // 10
                  0);
    }
};

TEST_F(QueryTest, PreviousCommand) {
    struct Case {
        const char* file;
        int line;
        const char* name;
        bool skipParaMatch;
        bool expected;
    };
    const Case cases[] = {
        {"main.mod", 5, "LsParaMatch", false, true},
        {"main.mod", 5, "LaserOn", false, false},
        {"main.mod", 5, "LaserOn", true, true},
        {"MAIN", 5, "laseron", true, true},
        {"Main.Mod", 3, "MoveL", false, true},
        {"main.mod", 1, "PROC", false, false},  // the first record has none before it
        {"main.mod", 11, "ENDPROC", false, false},
        {"other.mod", 5, "LsParaMatch", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPrevCmd_Entry(c.file, c.line, c.name, c.skipParaMatch), c.expected)
            << c.file << ":" << c.line << " " << c.name;
    }
    // Stepping back over speed matching can run out of records.
    EXPECT_EQ(checkProgram("pm", {{"LsParaMatch", {}}}), 1);
    EXPECT_FALSE(check("pm", 2, kMoveL));  // refused, yet recorded
    EXPECT_TRUE(IsPrevCmd_Entry("pm.mod", 2, "LsParaMatch", false));
    EXPECT_FALSE(IsPrevCmd_Entry("pm.mod", 2, "LsParaMatch", true));
}

TEST_F(QueryTest, NextCommand) {
    struct Case {
        const char* file;
        int line;
        const char* name;
        bool expected;
        const char* missLog;
    };
    const Case cases[] = {
        {"main.mod", 7, "LaserOff", true, nullptr},
        {"MAIN", 7, "laseroff", true, nullptr},
        {"main", 5, "LaserOff", false,
         "checkNextCmdInFuncCache miss, file=main, line=5, next_cmd=LaserOff, "
         "has_same_file_line=1, map_size=1"},
        {"main.mod", 10, "X", false, "line=10, next_cmd=X, has_same_file_line=0, map_size=1"},
        {"main.mod", 42, "X", false, "line=42, next_cmd=X, has_same_file_line=0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckNextCmd_Entry(c.file, c.line, c.name), c.expected) << c.line;
        if (c.missLog) {
            EXPECT_TRUE(log.contains(c.missLog, g3::WARN.value)) << c.missLog;
        }
    }
    EXPECT_EQ(log.count("checkNextCmdInFuncCache miss"), 3u);
}

TEST_F(QueryTest, NextRecordAfterANamedCommand) {
    LASER_CMD_DATA next;
    ASSERT_TRUE(cmdcheck_getNextCmd("main.mod", 6, "LsParaSet", next));
    EXPECT_EQ(next.cmd_hash, "MAIN.MOD_7_LsMoveC");
    EXPECT_EQ(next.command, "lsmovec");
    EXPECT_EQ(next.line, 7);
    EXPECT_EQ(next.point, "p4");
    EXPECT_EQ(next.task_name, "T_ROB1");

    LASER_CMD_DATA untouched;
    untouched.command = "mine";
    EXPECT_FALSE(cmdcheck_getNextCmd("main.mod", 6, "LsMoveL", untouched));
    EXPECT_FALSE(cmdcheck_getNextCmd("main.mod", 10, "ENDPROC", untouched));
    EXPECT_FALSE(cmdcheck_getNextCmd("main.mod", 99, "LsParaSet", untouched));
    EXPECT_EQ(untouched.command, "mine");
}

TEST_F(QueryTest, LaserOnAfterTrigger) {
    ASSERT_EQ(checkProgram("q", {kProc, kMoveL, {"LaserOn", {"\"Ls\"Data3\""}}, kWeldL, kOff}), 0);
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"MAIN.MOD_2_MoveL", "LsData1"}, {"MAIN.MOD_2_Other", "LsData1"},  // found by its position
        {"main.MOD_2_MoveL", "LsData1"}, {"MAIN.MOD_1_PROC", "LsData1"},
        {"MAIN.MOD_8_LaserOff", ""},                                // ENDPROC comes first
        {"MAIN.MOD_99_MoveL", ""},       {"main.mod_2_MoveL", ""},  // no hash form
        {"Q.MOD_2_MoveL", "LsData3"},                               // every quote removed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLaserOnAfter_Entry(c.key), c.expected) << c.key;
    }
}

TEST_F(QueryTest, PreviousLaserDataWithinTheRoutine) {
    const std::vector<std::string> names = {"LaserOn", "LsParaSet"};
    struct Case {
        const char* file;
        int line;
        int foundLine;  // 0: nothing found
    };
    const Case cases[] = {
        {"main.mod", 5, 3}, {"main.mod", 7, 6},  {"main.mod", 6, 6},  // the line itself first
        {"MAIN", 9, 6},     {"main.mod", 2, 0},                       // PROC ends the search
        {"main.mod", 1, 0}, {"main.mod", 50, 0},
    };
    for (const Case& c : cases) {
        LASER_CMD_DATA found;
        // A marker that no record has; it must survive a search that finds nothing.
        found.line = -1;
        EXPECT_EQ(FindPrevLaserDataCmd_Entry(c.file, c.line, names, found), c.foundLine != 0)
            << c.line;
        EXPECT_EQ(found.line, c.foundLine == 0 ? -1 : c.foundLine) << c.line;
    }
    LASER_CMD_DATA on;
    ASSERT_TRUE(FindPrevLaserDataCmd_Entry("main.mod", 4, names, on));
    // The arguments come back with their quotes, unlike the name returned by
    // GetLaserOnAfter_Entry.
    EXPECT_EQ(on.args, (std::vector<std::string>{"\"LsData1\""}));
}

TEST_F(QueryTest, RecordAtAPositionAndTheWalkOverAll) {
    LASER_CMD_DATA record;
    ASSERT_TRUE(LookupCmd_Entry("MAIN", 5, record));
    EXPECT_EQ(record.cmd_hash, "MAIN.MOD_5_LsMoveL");
    int index = -1;
    EXPECT_TRUE(FindCmdLine_Entry("main.mod", 5, &index));
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(FindCmdLine_Entry("main.mod", 5, nullptr));
    EXPECT_FALSE(FindCmdLine_Entry("main.mod", 0, &index));
    EXPECT_FALSE(LookupCmd_Entry("sub.mod", 5, record));

    // Programs in key order, records in check order.
    ASSERT_EQ(checkProgram("a", {kProc}), 0);
    // Program a was checked after main but sorts before it, so its one record leads and the ten of
    // main follow.
    const auto all = checker_test::cachedRecords();
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[0].cmd_hash, "A.MOD_1_PROC");
    EXPECT_EQ(all[1].cmd_hash, "MAIN.MOD_1_PROC");
    EXPECT_EQ(all[10].cmd_hash, "MAIN.MOD_10_ENDPROC");
}

// Each checker thread has a program of its own, because the weld state is kept per program and two
// threads on one would mix their routines. The reader asks about main, which no checker touches,
// so its answers must stay the same throughout.
TEST_F(QueryTest, ChecksAndQueriesFromManyThreads) {
    const std::vector<Cmd> routine = {kProc, kMoveL, kOn, kWeldL, kOff, kEndproc};
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> checkers;
    for (int t = 0; t < 4; ++t) {
        checkers.emplace_back([&, t] {
            const std::string program = "prog" + std::to_string(t);
            for (int r = 0; r < 50; ++r) {
                for (size_t i = 0; i < routine.size(); ++i) {
                    refused += check(program, r * 10 + static_cast<int>(i) + 1, routine[i]) ? 0 : 1;
                }
            }
        });
    }
    std::thread reader([&] {
        LASER_CMD_DATA record;
        while (!done) {
            EXPECT_TRUE(CheckNextCmd_Entry("main.mod", 7, "LaserOff"));
            EXPECT_TRUE(FindPrevLaserDataCmd_Entry("main.mod", 5, {"LaserOn"}, record));
            EXPECT_EQ(GetLaserOnAfter_Entry("MAIN.MOD_2_MoveL"), "LsData1");
        }
    });
    for (auto& thread : checkers) {
        thread.join();
    }
    // Set after the checkers have been joined, so the reader keeps querying while they run. It
    // must be joined as well before the locals it refers to go out of scope.
    done = true;
    reader.join();
    EXPECT_EQ(refused, 0);
    // Each program holds its last routine.
    for (int t = 0; t < 4; ++t) {
        const std::string file = "prog" + std::to_string(t) + ".mod";
        EXPECT_TRUE(CheckNextCmd_Entry(file, 494, "LaserOff")) << file;
        EXPECT_FALSE(FindCmdLine_Entry(file, 484, nullptr)) << file;
    }
}

// ---- the runtime's motion trigger ----

struct TriggerCase {
    const char* name;
    bool virtualWelding;
    bool enabled;
    const char* laserOnArg;
    // Logged as a whole number, so 1.7 appears as 1.
    double value;
    const char* currentId;  // after the callback
    int reportId;           // 0: none
    const char* reportKey;
    const char* reportArg;
    bool ignoredLine;
};

class TriggerTest : public MotionModuleTest, public ::testing::WithParamInterface<TriggerCase> {
  protected:
    void SetUp() override {
        // The control core's first reset clears the cache: let it happen before any check.
        LaserWeldControl::GetInstance();
        MotionModuleTest::SetUp();
        const TriggerCase& c = GetParam();
        laserweld::LaserWeldParameters sets;
        // Indexing creates a data set with default values. LsData9 is left out, which makes it the
        // unknown set of one case.
        sets.ls_data["LsData1"];
        sets.ls_data["LsData2"];
        laserweld::LaserWeldSettingConfig settings;
        settings.laser_main_enable = c.enabled;
        add(laserweld::WELD_PARAM_CONFIG, sets);
        add(laserweld::WELD_SETTING_CONFIG, settings);
        add(laserweld::VIRTUAL_WELDING_STATUS, c.virtualWelding);
        // A marker for the current set, so a callback that selects nothing can be told from one
        // that selects.
        SetLaserWeldID("before");
        // Checking passes in every case, also for the unknown set and the disabled function; those
        // are found only when the trigger fires.
        ASSERT_EQ(checkProgram(
                      "main", {kProc, kMoveL, {"LaserOn", {c.laserOnArg}}, kWeldL, kOff, kEndproc}),
                  0);
    }
    void TearDown() override {
        // The objects were added by name outside the fixture and would otherwise stay for the
        // tests that follow.
        for (const char* name : {laserweld::WELD_PARAM_CONFIG, laserweld::WELD_SETTING_CONFIG,
                                 laserweld::VIRTUAL_WELDING_STATUS}) {
            kemra::data::mgr().remove(name);
        }
        MotionModuleTest::TearDown();
    }

    template <typename T>
    static void add(const char* name, const T& value) {
        kemra::data::mgr().add(std::make_shared<kemra::TDataObject<T>>(name, value));
    }
};

TEST_P(TriggerTest, SelectsTheDataSetOfTheFollowingLaserOn) {
    const TriggerCase& c = GetParam();
    auto callback =
        kemra::fobj<tarnel_api::motion_cmd::TriggerCallbackFn>("laser_weld_move.trigger_callback");
    ASSERT_TRUE(callback);
    (*callback)("MAIN.MOD_2_MoveL", c.value);

    EXPECT_TRUE(log.contains(
        "LASERWELD:: process trigger value " + std::to_string(static_cast<int>(c.value)),
        g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD:: process trigger_file_name MAIN.MOD_2_MoveL"));
    EXPECT_EQ(Iface_getLaserDataID(), c.currentId);
    const auto logged = reports();
    ASSERT_EQ(logged.size(), c.reportId ? 1u : 0u);
    if (c.reportId) {
        EXPECT_EQ(logged[0].id, c.reportId);
        EXPECT_EQ(logged[0].key, c.reportKey);
        EXPECT_EQ(logged[0].arg, c.reportArg);
    }
    // Expected in the first case only: the value is 0 and nothing else stands in the way. With 1.7
    // the set is selected without this line.
    EXPECT_EQ(log.contains(" BeforeLaserOn trigger ignored (gas/wire in LaserOn)", g3::WARN.value),
              c.ignoredLine);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerTest,
    ::testing::Values(
        TriggerCase{"selected", false, true, "\"LsData1\"", 0.0, "LsData1", 0, "", "", true},
        TriggerCase{"other_value", false, true, "\"LsData2\"", 1.7, "LsData2", 0, "", "", false},
        TriggerCase{"virtual_welding", true, true, "\"LsData1\"", 0.0, "before", 0, "", "", false},
        TriggerCase{"unknown_set", false, true, "\"LsData9\"", 0.0, "before", 1004108,
                    "1004108.LaserCheck7", "LsData9", false},
        TriggerCase{"function_disabled", false, false, "\"LsData1\"", 0.0, "LsData1", 1004102,
                    "1004102.FuncNotEnable", "LaserOn", false}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return info.param.name; });

TEST_F(MotionModuleTest, TriggerWithoutALaserOnBeforeEndproc) {
    // The first call makes the control core reset, which clears the cache. It has to come before
    // the program is checked, or the trigger would find no records at all.
    LaserWeldControl::GetInstance();
    ClearCommandCheckCache_Entry();
    ASSERT_EQ(checkProgram("main", {kProc, kMoveL, kEndproc}), 0);
    // Leaves the report of the callback as the only one to count.
    tarnel_api::user_log::sim::clear();
    TriggerCallback_Entry("MAIN.MOD_2_MoveL", 0.0);
    ASSERT_EQ(reports().size(), 1u);
    // The same report as for an unknown data set, here with an empty name because ENDPROC ended
    // the search before a LaserOn was found.
    EXPECT_EQ(reports()[0].key, "1004108.LaserCheck7");
    EXPECT_EQ(reports()[0].arg, "");
}

}  // namespace
