// The seven laser, wire and parameter instructions: the order of their checks, what each
// starts in the control core, the user-log reports and the results handed to the runtime.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cmd/laser_weld_cmd.h"
#include "fake_facade.h"
#include "g3log/capture.h"
#include "module/laser_weld_checker.h"
#include "program_line.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace {

using fake_facade::Script;
using Journal = std::vector<std::string>;

// The parts of a user-log entry that the tests compare: id, message key and argument. Anything
// else in the entry is left out of the comparison.
struct Report {
    int id;
    std::string key;
    std::string arg;
    bool operator==(const Report& o) const {
        return std::tie(id, key, arg) == std::tie(o.id, o.key, o.arg);
    }
};

// Gives gtest readable failure output. The quotes make an empty argument visible.
std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << r.id << " " << r.key << " '" << r.arg << "'";
}

std::vector<Report> reports() {
    std::vector<Report> out;
    for (const auto& entry : tarnel_api::user_log::sim::reports()) {
        out.push_back({entry.id, entry.key, entry.arg});
    }
    return out;
}

// One instruction line run against a script: its result, the facade calls it made in order
// and its user-log reports.
struct Case {
    // Becomes the suffix of the test name, so it must be unique within its table and contain no
    // spaces.
    const char* name;
    std::string source;
    Script script;
    // The body's result as a number. In these tables 0 is a line that passes, 1 a refused start, a
    // cut weld or an unknown matching table, 2 a line refused by a check, and 3 a line that has
    // started a laser or wire action.
    int result;
    // Compared as a whole and in order, so an extra, missing or moved facade call fails the case.
    Journal journal;
    std::vector<Report> reports;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class InstructionTest : public ::testing::TestWithParam<Case> {
  protected:
    // Only the user log and the task record are cleared here. The facade is reset in the test
    // body, which has the script of the case.
    void SetUp() override {
        tarnel_api::user_log::sim::clear();
        tarnel_api::tl_task::sim::clear();
    }
};

TEST_P(InstructionTest, ChecksInOrderAndAnswers) {
    const Case& c = GetParam();
    // The script must be in place before preparation, because an executor may read from it:
    // LsParaSet asks for the current data set at that point.
    fake_facade::reset(c.script);
    const tarnel_api::tl_cmd::CommandBody body = program_line::prepare(c.source);
    ASSERT_TRUE(body);
    // Drops the calls made during preparation, such as Iface_getLaserDataID, while keeping the
    // same answers for the body.
    fake_facade::reset(c.script);  // keep only what the body does

    EXPECT_EQ(static_cast<int>(body()), c.result);
    EXPECT_EQ(fake_facade::journal(), c.journal);
    EXPECT_EQ(reports(), c.reports);
}

// Builds a script from the defaults plus a few changes. The parameter is a plain function pointer,
// so the lambdas passed in cannot capture anything.
Script with(void (*change)(Script&)) {
    Script script;
    change(script);
    return script;
}

// The calls LaserOn makes up to the step mode check. It has to be defined above the case table,
// because objects at this level are initialised in the order they appear and laserOnThen() copies
// it while the table is being built.
const Journal LASER_ON_HEAD = {"clearRestartKey", "SetLaserWeldID(LsData1)",
                               "Iface_laserTask_SetName(task1)", "Iface_weldState_IsStepRunning"};

// Expected journal of a LaserOn that got past the data set, virtual welding and main switch
// checks. An empty tail means the line stopped right after the main switch was read.
Journal laserOnThen(std::initializer_list<std::string> tail) {
    Journal journal = LASER_ON_HEAD;
    journal.insert(journal.end(),
                   {"Iface_checkLaserDataID", "Iface_IsVirtualWelding", "Iface_IsFuncEnabled"});
    journal.insert(journal.end(), tail);
    return journal;
}

// Pins the order step mode, data set, virtual welding, main switch, wait. The wait is judged last:
// a negative one or none gives a path weld, 0 to 5000 a spot weld, and 5001 is refused after all
// the other checks were made. A path weld enters the weld state before it starts; a spot weld does
// not.
const Case LASER_ON_CASES[] = {
    {"StepModePassesBeforeTheDataSetCheck",
     "LaserOn(\"LsData1\");",
     with([](Script& s) {
         // Two conditions are set at once to prove the order. If the data set were checked first,
         // the result would be 2 with a report instead of 0.
         s.stepping = true;
         s.dataValid = false;
     }),
     0,
     LASER_ON_HEAD,
     {}},
    {"UnknownDataSetIsRefused",
     "LaserOn(\"LsData1\");",
     with([](Script& s) { s.dataValid = false; }),
     2,
     {"clearRestartKey", "SetLaserWeldID(LsData1)", "Iface_laserTask_SetName(task1)",
      "Iface_weldState_IsStepRunning", "Iface_checkLaserDataID"},
     {{1004108, "1004108.LaserCheck7", "LsData1"}}},
    {"VirtualWeldingPassesWithoutReport",
     "LaserOn(\"LsData1\");",
     with([](Script& s) {
         // With the main switch off as well, a result of 0 shows that virtual welding is decided
         // before the switch is read.
         s.virtualWelding = true;
         s.funcEnabled = false;
     }),
     0,
     {"clearRestartKey", "SetLaserWeldID(LsData1)", "Iface_laserTask_SetName(task1)",
      "Iface_weldState_IsStepRunning", "Iface_checkLaserDataID", "Iface_IsVirtualWelding"},
     {}},
    {"MainSwitchOffIsRefused",
     "LaserOn(\"LsData1\");",
     with([](Script& s) { s.funcEnabled = false; }),
     2,
     laserOnThen({}),
     {{1004102, "1004102.FuncNotEnable", "LaserOn"}}},
    {"OneArgumentStartsAPathWeld",
     "LaserOn(\"LsData1\");",
     Script(),
     3,
     laserOnThen({"Iface_weldState_Enter", "Iface_laserOn_Start"}),
     {}},
    {"NegativeWaitIsAPathWeld",
     "LaserOn(\"LsData1\", -5);",
     Script(),
     3,
     laserOnThen({"Iface_weldState_Enter", "Iface_laserOn_Start"}),
     {}},
    {"WaitZeroIsASpotWeld",
     "LaserOn(\"LsData1\", 0);",
     Script(),
     3,
     laserOnThen({"Iface_laserOn_StartWithInPlaceWait(0)"}),
     {}},
    {"Wait5000IsASpotWeld",
     "LaserOn(\"LsData1\", 5000);",
     Script(),
     3,
     laserOnThen({"Iface_laserOn_StartWithInPlaceWait(5000)"}),
     {}},
    {"Wait5001IsRefused",
     "LaserOn(\"LsData1\", 5001);",
     Script(),
     2,
     laserOnThen({}),
     {{1004118, "1004118.ArgError.LaserOnWait", "5001"}}},
    {"RefusedPathStartFailsTheLine",
     "LaserOn(\"LsData1\");",
     with([](Script& s) { s.laserOnStart = -1; }),
     1,
     laserOnThen({"Iface_weldState_Enter", "Iface_laserOn_Start"}),
     {}},
    {"RefusedSpotStartFailsTheLine",
     "LaserOn(\"LsData1\", 300);",
     with([](Script& s) { s.inPlaceStart = -1; }),
     1,
     laserOnThen({"Iface_laserOn_StartWithInPlaceWait(300)"}),
     {}},
};

// The first argument prefixes the test names, which is why other tables can reuse case names such
// as StepModePasses.
INSTANTIATE_TEST_SUITE_P(LaserOn, InstructionTest, ::testing::ValuesIn(LASER_ON_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A script in which LsData1 is current while the line is prepared. LsParaSet takes it as the set
// to switch or ramp from, so it appears first in the expected calls. The default argument changes
// nothing.
Script previousSet(void (*change)(Script&) = [](Script&) {}) {
    Script script;
    script.laserDataID = "LsData1";
    change(script);
    return script;
}

laserweld::LASER_CMD_DATA nextCommand(const std::string& command) {
    laserweld::LASER_CMD_DATA next;
    next.cmd_hash = "MAIN.MOD_3_" + command;
    next.command = command;
    return next;
}

// LsParaSet checks the data set before step mode, while LaserOn does it the other way round. The
// two heads must not be merged.
const Journal PARA_SET_HEAD = {"SetLaserWeldID(LsData2)", "Iface_checkLaserDataID",
                               "Iface_weldState_IsStepRunning", "Iface_IsVirtualWelding",
                               "Iface_IsFuncEnabled"};

// With an empty tail the line was refused for its ramp arguments or the main switch, before any
// switch or ramp was started.
Journal paraSetThen(std::initializer_list<std::string> tail) {
    Journal journal = PARA_SET_HEAD;
    journal.insert(journal.end(), tail);
    return journal;
}

// The ramp arguments are judged after the four checks. No type or an empty one switches at once.
// "Time" needs a value from 0 to 1000, so 1000 ramps and 1001 is refused. "Pos" takes no value and
// needs a weld move as the next command. Type names are case sensitive, so "time" is unknown.
const Case PARA_SET_CASES[] = {
    {"UnknownDataSetIsRefusedEvenInStepMode",
     "LsParaSet(\"LsData2\");",
     previousSet([](Script& s) {
         // Step mode is on too, yet the line is refused, and the journal ends before step mode is
         // even asked for.
         s.dataValid = false;
         s.stepping = true;
     }),
     2,
     {"SetLaserWeldID(LsData2)", "Iface_checkLaserDataID"},
     {{1004108, "1004108.LaserCheck7", "LsData2"}}},
    {"StepModePasses",
     "LsParaSet(\"LsData2\");",
     previousSet([](Script& s) { s.stepping = true; }),
     0,
     {"SetLaserWeldID(LsData2)", "Iface_checkLaserDataID", "Iface_weldState_IsStepRunning"},
     {}},
    {"VirtualWeldingPasses",
     "LsParaSet(\"LsData2\");",
     previousSet([](Script& s) { s.virtualWelding = true; }),
     0,
     {"SetLaserWeldID(LsData2)", "Iface_checkLaserDataID", "Iface_weldState_IsStepRunning",
      "Iface_IsVirtualWelding"},
     {}},
    {"MainSwitchOffIsRefused",
     "LsParaSet(\"LsData2\");",
     previousSet([](Script& s) { s.funcEnabled = false; }),
     2,
     paraSetThen({}),
     {{1004102, "1004102.FuncNotEnable", "LsParaSet"}}},
    {"OneArgumentSwitchesAtOnce",
     "LsParaSet(\"LsData2\");",
     previousSet(),
     0,
     paraSetThen({"ReSetLaserWeldID(LsData1,LsData2)"}),
     {}},
    {"EmptyRampTypeSwitchesAtOnce",
     "LsParaSet(\"LsData2\", \"\");",
     previousSet(),
     0,
     paraSetThen({"ReSetLaserWeldID(LsData1,LsData2)"}),
     {}},
    {"TimeWithoutValueIsRefused",
     "LsParaSet(\"LsData2\", \"Time\");",
     previousSet(),
     2,
     paraSetThen({}),
     {{1004112, "1004112.ArgError.Time.MissingRequired", ""}}},
    {"TimeZeroRamps",
     "LsParaSet(\"LsData2\", \"Time\", 0);",
     previousSet(),
     0,
     paraSetThen({"Iface_lsPara_SetRampByTime(LsData1,LsData2,0)"}),
     {}},
    {"Time1000Ramps",
     "LsParaSet(\"LsData2\", \"Time\", 1000);",
     previousSet(),
     0,
     paraSetThen({"Iface_lsPara_SetRampByTime(LsData1,LsData2,1000)"}),
     {}},
    {"Time1001IsRefused",
     "LsParaSet(\"LsData2\", \"Time\", 1001);",
     previousSet(),
     2,
     paraSetThen({}),
     {{1004112, "1004112.ArgError.Time.OutOfRange", ""}}},
    {"PosWithValueIsRefused",
     "LsParaSet(\"LsData2\", \"Pos\", 0);",
     previousSet(),
     2,
     paraSetThen({}),
     {{1004112, "1004112.ArgError.Pos.ExtraArg", ""}}},
    {"PosBeforeAWeldMoveRampsAlongIt",
     "LsParaSet(\"LsData2\", \"Pos\");",
     previousSet([](Script& s) { s.nextCmd = nextCommand("LsMoveCF"); }),
     0,
     paraSetThen({"cmdcheck_getNextCmd(main.mod,2,LsParaSet)",
                  "Iface_lsPara_SetRampByPos(LsData1,LsData2,MAIN.MOD_3_LsMoveCF)"}),
     {}},
    {"PosBeforeAnotherCommandIsRefused",
     "LsParaSet(\"LsData2\", \"Pos\");",
     previousSet([](Script& s) { s.nextCmd = nextCommand("movel"); }),
     2,
     paraSetThen({"cmdcheck_getNextCmd(main.mod,2,LsParaSet)"}),
     {{1004112, "1004112.ArgError.Post.NextError", ""}}},
    {"PosAtTheEndIsRefused",
     "LsParaSet(\"LsData2\", \"Pos\");",
     previousSet(),
     2,
     paraSetThen({"cmdcheck_getNextCmd(main.mod,2,LsParaSet)"}),
     {{1004112, "1004112.ArgError.Post.NextError", ""}}},
    {"LowerCaseRampTypeIsUnknown",
     "LsParaSet(\"LsData2\", \"time\", 10);",
     previousSet(),
     2,
     paraSetThen({}),
     {{1004112, "1004112.ArgError.UnknowRampType", "time"}}},
};

INSTANTIATE_TEST_SUITE_P(LsParaSet, InstructionTest, ::testing::ValuesIn(PARA_SET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// These calls come before any check, so the restart key is cleared and the weld state left even
// when LaserOff is then refused or skipped.
const Journal LASER_OFF_HEAD = {"clearRestartKey", "Iface_weldState_Exit",
                                "Iface_lsParamMatch_IsOn"};

// Expected journal once the four checks have been made with speed matching off. When matching is
// on, two more calls come after the head, so that case writes its list out in full.
Journal laserOffThen(std::initializer_list<std::string> tail) {
    Journal journal = LASER_OFF_HEAD;
    journal.insert(journal.end(), {"Iface_IsVirtualWelding", "Iface_IsFuncEnabled",
                                   "Iface_weldState_IsStepRunning", "Iface_checkLaserDataID"});
    journal.insert(journal.end(), tail);
    return journal;
}

// LaserOff asks for virtual welding first, then the main switch, step mode and the data set.
// Unlike LaserOn it is therefore refused in step mode when the switch is off. Without a valid data
// set it does not start the chain but asks for a cut, and the answer decides between 0 and 1.
const Case LASER_OFF_CASES[] = {
    {"VirtualWeldingStillEndsSpeedMatching",
     "LaserOff();",
     with([](Script& s) {
         // Speed matching is ended ahead of the virtual welding check: the table is cleared with
         // an empty name, then matching is switched off. Otherwise it would stay on after a
         // virtual run.
         s.virtualWelding = true;
         s.paramMatchOn = true;
     }),
     0,
     {"clearRestartKey", "Iface_weldState_Exit", "Iface_lsParamMatch_IsOn", "setPowerDataID()",
      "Iface_lsParamMatch_Off", "Iface_IsVirtualWelding"},
     {}},
    {"MainSwitchOffIsRefusedEvenInStepMode",
     "LaserOff();",
     with([](Script& s) {
         // Both are set to show that the switch wins. The journal stops at Iface_IsFuncEnabled, so
         // step mode is not reached.
         s.funcEnabled = false;
         s.stepping = true;
     }),
     2,
     {"clearRestartKey", "Iface_weldState_Exit", "Iface_lsParamMatch_IsOn",
      "Iface_IsVirtualWelding", "Iface_IsFuncEnabled"},
     {{1004102, "1004102.FuncNotEnable", "LaserOff"}}},
    {"StepModePasses",
     "LaserOff();",
     with([](Script& s) { s.stepping = true; }),
     0,
     {"clearRestartKey", "Iface_weldState_Exit", "Iface_lsParamMatch_IsOn",
      "Iface_IsVirtualWelding", "Iface_IsFuncEnabled", "Iface_weldState_IsStepRunning"},
     {}},
    {"NoValidDataSetPassesWithoutReport",
     "LaserOff();",
     with([](Script& s) { s.dataValid = false; }),
     0,
     laserOffThen({"Iface_laserOff_CutWithoutSet"}),
     {}},
    // The control core reports the set it cut the weld for.
    {"NoValidDataSetWhileAWeldIsOnCutsItAndFailsTheLine",
     "LaserOff();",
     with([](Script& s) {
         // The same invalid set as in the case above, but now the cut finds a weld to end. This
         // turns the result from 0 into 1, with no user-log report from the instruction itself.
         s.dataValid = false;
         s.weldCut = true;
     }),
     1,
     laserOffThen({"Iface_laserOff_CutWithoutSet"}),
     {}},
    {"StartsTheLaserOffChain",
     "LaserOff();",
     Script(),
     3,
     laserOffThen({"Iface_laserTask_SetName(task1)", "Iface_laserOff_Start"}),
     {}},
    {"RefusedStartFailsTheLine",
     "LaserOff();",
     with([](Script& s) { s.laserOffStart = -1; }),
     1,
     laserOffThen({"Iface_laserTask_SetName(task1)", "Iface_laserOff_Start"}),
     {}},
};

INSTANTIATE_TEST_SUITE_P(LaserOff, InstructionTest, ::testing::ValuesIn(LASER_OFF_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The wire instructions do not ask for a data set, so these three checks are the complete list.
const Journal WIRE_GATES = {"Iface_weldState_IsStepRunning", "Iface_IsVirtualWelding",
                            "Iface_IsFuncEnabled"};

// Puts the expected feed calls after the three checks. The task name has to be set before the feed
// starts, so it comes first in the tails.
Journal wireThen(std::initializer_list<std::string> tail) {
    Journal journal = WIRE_GATES;
    journal.insert(journal.end(), tail);
    return journal;
}

// Speed may be 0 to 100 and time 0 to 10000, both ends included. The range is judged before any
// facade call, so a refused value leaves an empty journal. The speed is looked at first: with 101
// and 10001 the single report names 101.
const Case WIRE_CASES[] = {
    {"LargestValuesAreAccepted",
     "LsWireFwd(100, 10000);",
     Script(),
     3,
     wireThen({"Iface_laserTask_SetName(task1)", "Iface_wireFeed_Forward(100,10000)"}),
     {}},
    {"ZeroIsAccepted",
     "LsWireFwd(0, 0);",
     Script(),
     3,
     wireThen({"Iface_laserTask_SetName(task1)", "Iface_wireFeed_Forward(0,0)"}),
     {}},
    {"SpeedAbove100IsRefused",
     "LsWireFwd(101, 50);",
     Script(),
     2,
     {},
     {{1004111, "1004111.LaserCheck9", "101"}}},
    {"NegativeSpeedIsRefused",
     "LsWireFwd(-1, 50);",
     Script(),
     2,
     {},
     {{1004111, "1004111.LaserCheck9", "-1"}}},
    {"TimeAbove10000IsRefused",
     "LsWireFwd(50, 10001);",
     Script(),
     2,
     {},
     {{1004111, "1004111.LaserCheck9", "10001"}}},
    {"OnlyTheSpeedIsReportedWhenBothAreWrong",
     "LsWireFwd(101, 10001);",
     Script(),
     2,
     {},
     {{1004111, "1004111.LaserCheck9", "101"}}},
    {"ArgumentsAreCheckedBeforeStepMode",
     "LsWireFwd(-1, 50);",
     with([](Script& s) { s.stepping = true; }),
     2,
     {},
     {{1004111, "1004111.LaserCheck9", "-1"}}},
    {"StepModePasses",
     "LsWireFwd(10, 50);",
     with([](Script& s) { s.stepping = true; }),
     0,
     {"Iface_weldState_IsStepRunning"},
     {}},
    {"VirtualWeldingPasses",
     "LsWireFwd(10, 50);",
     with([](Script& s) { s.virtualWelding = true; }),
     0,
     {"Iface_weldState_IsStepRunning", "Iface_IsVirtualWelding"},
     {}},
    {"MainSwitchOffIsRefused",
     "LsWireFwd(10, 50);",
     with([](Script& s) { s.funcEnabled = false; }),
     2,
     WIRE_GATES,
     {{1004102, "1004102.FuncNotEnable", "LsWireFwd"}}},
    {"BackwardRetracts",
     "LsWireBwd(20, 300);",
     Script(),
     3,
     wireThen({"Iface_laserTask_SetName(task1)", "Iface_wireFeed_Backward(20,300)"}),
     {}},
    {"BackwardNamesItselfWhenRefused",
     "LsWireBwd(20, 300);",
     with([](Script& s) { s.funcEnabled = false; }),
     2,
     WIRE_GATES,
     {{1004102, "1004102.FuncNotEnable", "LsWireBwd"}}},
};

INSTANTIATE_TEST_SUITE_P(Wire, InstructionTest, ::testing::ValuesIn(WIRE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The matching instructions ask for neither step mode nor the main switch. The table name is set
// first and looked up afterwards, so an unknown name has already been handed over when the line
// fails.
const Case PARA_MATCH_CASES[] = {
    {"KnownTableSwitchesMatchingOn",
     "LsParaMatch(\"PowerData1\");",
     with([](Script& s) {
         // Conditions that stop or skip the laser instructions. Here they must have no effect, and
         // the journal shows that they are not even queried.
         s.stepping = true;
         s.funcEnabled = false;
     }),
     0,
     {"setPowerDataID(PowerData1)", "Iface_powerMatch_HasDataID", "Iface_lsParamMatch_On"},
     {}},
    {"UnknownTableStopsTheProgram",
     "LsParaMatch(\"PowerData9\");",
     with([](Script& s) { s.powerMatchHas = false; }),
     1,
     {"setPowerDataID(PowerData9)", "Iface_powerMatch_HasDataID"},
     {{1004108, "1004108.LaserCheck7", "PowerData9"}}},
    {"OffClearsTheTableEvenWhenMatchingWasOff",
     "LsParaMatchOff();",
     with([](Script& s) {
         // The script leaves paramMatchOn false, and the table is still cleared and matching
         // switched off. The instruction does not ask for the state first, as LaserOff does.
         s.stepping = true;
         s.funcEnabled = false;
     }),
     0,
     {"setPowerDataID()", "Iface_lsParamMatch_Off"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(ParaMatch, InstructionTest, ::testing::ValuesIn(PARA_MATCH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// For behaviour that does not fit the case table: logging, task control, the time at which values
// are read, and executors called without the program reader. The facade is reset here because
// these tests edit the script in place.
class LaserCmdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_facade::reset();
        tarnel_api::user_log::sim::clear();
        tarnel_api::tl_task::sim::clear();
    }
};

// Complements the table case UnknownTableStopsTheProgram, which sees the result and the report but
// not the stop request sent to the task.
TEST_F(LaserCmdTest, UnknownSpeedMatchingTableStopsTheRun) {
    fake_facade::script().powerMatchHas = false;
    EXPECT_EQ(program_line::run("LsParaMatch(\"PowerData9\");"), 1);
    EXPECT_EQ(tarnel_api::tl_task::sim::count(tarnel_api::tl_task::sim::Op::StopRun), 1u);
}

// A refused start makes no user-log report, as RefusedStartFailsTheLine shows, so the error log
// with the returned code is what explains the failed line.
TEST_F(LaserCmdTest, RefusedChainIsLoggedAsAnError) {
    g3::CapturedLog log;
    fake_facade::script().laserOffStart = -1;
    EXPECT_EQ(program_line::run("LaserOff();"), 1);
    EXPECT_TRUE(log.contains("LaserOff refused by the control core, ret=-1", g3::ERROR.value));
}

// Step mode is used because it ends LaserOn early and still writes a log line. The first check
// covers the prefix with the source file name, the second the message itself.
TEST_F(LaserCmdTest, ActionsLogWithTheirSourcePosition) {
    g3::CapturedLog log;
    fake_facade::script().stepping = true;
    program_line::run("LaserOn(\"LsData1\");");
    EXPECT_TRUE(log.contains("LASERWELD::laser_weld_cmd.cpp:", g3::INFO.value));
    EXPECT_TRUE(log.contains("LaserOn IsStepRunning: true , skip LaserOn", g3::INFO.value));
}

// The set to ramp from is read when the line is prepared and kept in the body. Here LsData1 is
// current at preparation and LsData2 at execution, and the ramp must still run from LsData1 to
// LsData3.
TEST_F(LaserCmdTest, LsParaSetRampsFromTheDataSetCurrentAtPreparation) {
    fake_facade::script().laserDataID = "LsData1";
    const auto body = program_line::prepare("LsParaSet(\"LsData3\", \"Time\", 200);");
    ASSERT_TRUE(body);
    // A LaserOn between preparation and execution does not change what it ramps from.
    fake_facade::script().laserDataID = "LsData2";
    EXPECT_EQ(static_cast<int>(body()), 0);
    EXPECT_TRUE(fake_facade::called("Iface_lsPara_SetRampByTime(LsData1,LsData3,200)"));
}

// Preparing a line must not act on the control core, since the runtime does that separately from
// running the body. LsParaSet is tested apart because it makes one query, for the current data
// set.
TEST_F(LaserCmdTest, ExecutorsOnlyReadTheirArguments) {
    for (const char* line :
         {"LaserOn(\"LsData1\", 500);", "LaserOff();", "LsWireFwd(1, 2);", "LsWireBwd(1, 2);",
          "LsParaMatch(\"PowerData1\");", "LsParaMatchOff();"}) {
        fake_facade::reset();
        ASSERT_TRUE(program_line::prepare(line)) << line;
        EXPECT_TRUE(fake_facade::journal().empty()) << line;
    }
    // The loop leaves its last state behind, so the journal is emptied before the exact
    // comparison.
    fake_facade::reset();
    ASSERT_TRUE(program_line::prepare("LsParaSet(\"LsData2\");"));
    EXPECT_EQ(fake_facade::journal(), Journal{"Iface_getLaserDataID"});
}

// The runtime may hand an executor the defaults of omitted values instead of a shorter list.
tarnel_api::tl_cmd::SymbolVarList values(
    std::initializer_list<tarnel_api::tl_cmd::SymbolVarBaseAPI> list) {
    // Builds an argument list by hand, bypassing reader and binder, so a test decides exactly
    // which values an executor receives.
    tarnel_api::tl_cmd::SymbolVarList out;
    for (const auto& value : list) {
        out.push_back(std::make_shared<tarnel_api::tl_cmd::SymbolVarBaseAPI>(value));
    }
    return out;
}

tarnel_api::tl_cmd::SymbolVarBaseAPI text(const std::string& value) {
    tarnel_api::tl_cmd::SymbolVarBaseAPI v;
    v.ResetString(value);
    return v;
}

tarnel_api::tl_cmd::SymbolVarBaseAPI integer(int value) {
    tarnel_api::tl_cmd::SymbolVarBaseAPI v;
    v.ResetInt(value);
    return v;
}

// The same task, file and line number that the table cases expect for a prepared line.
std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI> frame() {
    return std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("task1", "main.mod", 2);
}

// An omitted value may arrive as its registered default. For LaserOn a wait of -1 must mean a path
// weld, and for LsParaSet the unset ramp marker with -1 must switch at once, just like the
// one-argument lines in the tables.
TEST_F(LaserCmdTest, DefaultsHandedOverActLikeOmittedValues) {
    laserweld::LaserOn_Executor(frame(), values({text("LsData1"), integer(-1)}))();
    EXPECT_TRUE(fake_facade::called("Iface_weldState_Enter"));
    EXPECT_TRUE(fake_facade::called("Iface_laserOn_Start"));

    fake_facade::reset();
    fake_facade::script().laserDataID = "LsData1";
    laserweld::LsParaSet_Executor(
        frame(), values({text("LsData2"), text(laserweld::LASER_CMD_UNSET_RAMP), integer(-1)}))();
    EXPECT_TRUE(fake_facade::called("ReSetLaserWeldID(LsData1,LsData2)"));
}

// The second value is default constructed and holds no integer. Read as 0 it would start a spot
// weld, because 0 is a valid wait; it must count as omitted and start a path weld.
TEST_F(LaserCmdTest, AValueWithoutContentIsNoSpotWeldOfZero) {
    laserweld::LaserOn_Executor(frame(), values({text("LsData1"), {}}))();
    EXPECT_TRUE(fake_facade::called("Iface_laserOn_Start"));
    // Needed besides the check above, because called() compares prefixes and Iface_laserOn_Start
    // would also match the spot weld call.
    EXPECT_FALSE(fake_facade::called("Iface_laserOn_StartWithInPlaceWait"));
}

// ---- the checker and the instructions judge written arguments alike ----

// The checker's reports on a line of `command` with `args`, alone on line 2 of main.mod inside
// a path weld.
std::vector<Report> checkerReports(const std::string& command,
                                   const std::vector<std::string>& args) {
    laserweld::LASER_CMD_DATA record;
    record.args = args;
    ParseModFileLine("MAIN.MOD_2_" + command, record);
    // The rules read their input from globals, so the single record, the weld count and the error
    // flag are all set by hand before the two rules run.
    CheckerRecords = {record};
    // One open weld puts the line inside a path weld, where LsParaSet belongs.
    CheckerOpenWeldCount = 1;
    g_curFuncErrorFlag = false;
    tarnel_api::user_log::sim::clear();
    // Both rules run whatever the command is. The caller allows one report at most, so the rule
    // for the other command has to stay silent.
    R14_LaserOnWaitInRange();
    R15_ParaSetRampArgs();
    // Restores the checker's globals, which would otherwise carry over into later tests.
    CheckerRecords.clear();
    CheckerOpenWeldCount = 0;
    g_curFuncErrorFlag = false;
    // Copied before the log is cleared, so that the instruction's own reports start from an empty
    // log.
    const std::vector<Report> out = reports();
    tarnel_api::user_log::sim::clear();
    return out;
}

// Each line is refused by both or by neither, with the same entry; the checker adds where the
// line is to the instruction's argument.
TEST_F(LaserCmdTest, InstructionsRefuseTheArgumentsTheCheckerRefuses) {
    // Arguments are kept as program text, quotes included, because the checker works on the
    // written form and the same text is joined into the source line.
    struct Written {
        const char* command;
        std::vector<std::string> args;
        bool refused;
    };
    // Values on both sides of the limits: 5000 and 5001 for the wait, 0, 1000 and 1001 for the
    // time ramp. A written -1 equals the default and counts as omitted, so it is accepted after
    // "Pos" but refused after "Time". An empty ramp type ignores its value, here 7.
    const Written cases[] = {
        {"LaserOn", {"\"LsData1\"", "-1"}, false},
        {"LaserOn", {"\"LsData1\"", "0"}, false},
        {"LaserOn", {"\"LsData1\"", "5000"}, false},
        {"LaserOn", {"\"LsData1\"", "5001"}, true},
        {"LaserOn", {"\"LsData1\"", "2147483647"}, true},
        {"LsParaSet", {"\"LsData2\""}, false},
        {"LsParaSet", {"\"LsData2\"", "\"\"", "7"}, false},
        {"LsParaSet", {"\"LsData2\"", "\"Time\""}, true},
        {"LsParaSet", {"\"LsData2\"", "\"Time\"", "-1"}, true},
        {"LsParaSet", {"\"LsData2\"", "\"Time\"", "0"}, false},
        {"LsParaSet", {"\"LsData2\"", "\"Time\"", "1000"}, false},
        {"LsParaSet", {"\"LsData2\"", "\"Time\"", "1001"}, true},
        {"LsParaSet", {"\"LsData2\"", "\"Pos\""}, false},
        {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "-1"}, false},
        {"LsParaSet", {"\"LsData2\"", "\"Pos\"", "0"}, true},
        {"LsParaSet", {"\"LsData2\"", "\"time\"", "10"}, true},
        {"LsParaSet", {"\"LsData2\"", "\"POS\""}, true},
    };
    for (const Written& c : cases) {
        std::string source = std::string(c.command) + "(";
        // Joins the arguments into one line, for example LsParaSet("LsData2", "Time", 0); with the
        // comma left out before the first.
        for (size_t i = 0; i < c.args.size(); ++i) {
            source += (i ? ", " : "") + c.args[i];
        }
        source += ");";
        SCOPED_TRACE(source);
        const std::vector<Report> byChecker = checkerReports(c.command, c.args);

        fake_facade::reset();
        fake_facade::script().laserDataID = "LsData1";
        // A weld move follows, so a "Pos" line can be refused for its arguments alone and not for
        // what comes next, which the two checker rules run here are not given.
        fake_facade::script().nextCmd = nextCommand("LsMoveL");
        const int result = program_line::run(source);
        const std::vector<Report> byInstruction = reports();
        tarnel_api::user_log::sim::clear();

        // Compared with the fatal result, because a line refused by a check must be told apart
        // from a start refused by the control core.
        EXPECT_EQ(result == tarnel_api::tl_cmd::CMD_PROCESS_FATAL, c.refused);
        // Asserted because the first entry of both lists is read below. Together the two lines
        // require exactly one report from both sides for a refused line and none otherwise.
        ASSERT_EQ(byChecker.size(), c.refused ? 1u : 0u);
        ASSERT_EQ(byInstruction.size(), byChecker.size());
        if (c.refused) {
            EXPECT_EQ(byInstruction[0].id, byChecker[0].id);
            EXPECT_EQ(byInstruction[0].key, byChecker[0].key);
            // The checker's argument must begin with the instruction's, since it appends the
            // position. When the instruction reports an empty argument, as for a missing time,
            // this holds for any text, and id and key carry the comparison.
            EXPECT_EQ(byChecker[0].arg.rfind(byInstruction[0].arg, 0), 0u) << byChecker[0].arg;
        }
    }
}

// The user log carries a key for the operator; this checks that the same key also reaches the
// error log, with text that tells which check refused the line.
TEST_F(LaserCmdTest, RampRefusalsAreLoggedAsErrors) {
    struct Logged {
        const char* source;
        const char* line;
    };
    const Logged cases[] = {
        {"LsParaSet(\"LsData2\", \"Time\");",
         " LsParaSet Time Ramp error:1004112.ArgError.Time.MissingRequired"},
        {"LsParaSet(\"LsData2\", \"Time\", 1001);",
         " LsParaSet Time Ramp error:1004112.ArgError.Time.OutOfRange"},
        {"LsParaSet(\"LsData2\", \"Pos\", 0);",
         " LsParaSet Pos Ramp error:1004112.ArgError.Pos.ExtraArg"},
        {"LsParaSet(\"LsData2\", \"Pos\");",
         " LsParaSet cmdcheck_getNextCmd failed ,report error:1004112.ArgError.Post.NextError"},
        {"LsParaSet(\"LsData2\", \"time\", 10);",
         " LsParaSet unknown ramp type:1004112.ArgError.UnknowRampType"},
    };
    for (const Logged& c : cases) {
        // A new capture for each line, so that a message from an earlier case cannot satisfy a
        // later one.
        g3::CapturedLog log;
        // The default script has no next command, which is what makes the "Pos" line without a
        // value fail in the search for a weld move.
        fake_facade::reset();
        EXPECT_EQ(program_line::run(c.source), tarnel_api::tl_cmd::CMD_PROCESS_FATAL) << c.source;
        EXPECT_TRUE(log.contains(c.line, g3::ERROR.value)) << c.source;
    }
}

}  // namespace
