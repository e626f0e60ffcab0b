// The weld moves: the motion command each sends, the speed of a NULL speed, the records and
// callbacks handed to the control core, the laser-off advance trigger and the step-back moves.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cmd/motion_cmd.h"
#include "fake_facade.h"
#include "g3log/capture.h"
#include "module/laser_weld_checker.h"
#include "program_line.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/user_log.h"

namespace {

namespace mc = tarnel_api::motion_cmd;
using fake_facade::Script;
using tarnel_api::const_data::pose::PointAPI;
using tarnel_api::const_data::pose::SpeedAPI;

// Builds a point that differs from others in x alone, so the tests can tell start, auxiliary and
// target points apart by reading `position[0]`. The program points used below give x 100 for p1
// and 200 for p2.
PointAPI pointAt(double x) {
    PointAPI point;
    point.pose.position = {x, 0.0, 0.0};
    return point;
}

// The fakes behind these tests hold global state, so every test starts from a reset facade, an
// empty list of sent commands and a known robot position. Nothing is undone afterwards; a test
// that changes the script or the result relies on the next SetUp.
class MotionCmdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_facade::reset();
        mc::sim::clear();
        // The value -1 is neither a zeroed coordinate nor the x of p1 or p2, so a start point
        // taken from the robot's current position is recognisable.
        mc::sim::setCurrentPosition(pointAt(-1.0));
    }

    // The one command sent; fails the test when there is not exactly one.
    static mc::sim::Sent onlySent() {
        // The size is checked with EXPECT because a fatal ASSERT cannot be used in a function that
        // returns a value. The run therefore goes on, and the default Sent keeps `front()` from
        // being called on an empty vector. With several commands the first one is returned.
        const auto sent = mc::sim::sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? mc::sim::Sent() : sent.front();
    }

    // Runs the move-start and move-finish callbacks as the motion service would.
    static void runCallbacks(const mc::MotionCmdArgsAPI& args) {
        // `callback()` yields the stored function and the second pair of parentheses calls it. Use
        // this just for moves that carry both callbacks; stepped and step-back moves have none.
        args.callback(mc::CALLBACK_MOVE_START)();
        args.callback(mc::CALLBACK_MOVE_FINISH)();
    }
};

TEST_F(MotionCmdTest, LsMoveLSendsItsLineWithBothCallbacks) {
    // Without a previous target the start point has to come from the current position, which SetUp
    // put at x = -1.
    mc::sim::setPreviousTarget(nullptr);
    EXPECT_EQ(program_line::run("LsMoveL(p2, v100, z10, tool0, wobj0);"), 4);

    const mc::sim::Sent sent = onlySent();
    EXPECT_FALSE(sent.stepBack);
    EXPECT_EQ(sent.args.moveType(), mc::MOVE_TYPE_LINEAR);
    EXPECT_EQ(sent.args.targetPoint().pose.position[0], 200.0);
    // v100 arrives as 0.1: the name counts in mm/s, while `tcp` is a thousandth of that.
    EXPECT_DOUBLE_EQ(sent.args.speed().tcp, 0.1);
    EXPECT_EQ(sent.args.forceSpeed(), mc::FORCE_SPEED_ON);
    EXPECT_EQ(sent.args.zone().path, 10.0);
    EXPECT_EQ(sent.args.updatePointer().task, "task1");
    EXPECT_EQ(sent.args.updatePointer().file, "main.mod");
    EXPECT_EQ(sent.args.updatePointer().line, program_line::LINE);
    EXPECT_TRUE(sent.args.triggers().empty());
    // These two are fatal checks because the callbacks are called right after them.
    ASSERT_TRUE(sent.args.callback(mc::CALLBACK_MOVE_START));
    ASSERT_TRUE(sent.args.callback(mc::CALLBACK_MOVE_FINISH));

    runCallbacks(sent.args);
    const auto started = fake_facade::movesStarted();
    ASSERT_EQ(started.size(), 1u);
    const laserweld::QuickMoveData& record = started.front();
    // The hash joins the file name in capitals, the line number and the instruction name in
    // capitals. `cmdName` and `cmdfile` keep their own spelling, so the hash can't be compared
    // with them directly.
    EXPECT_EQ(record.CmdInfo.cmdHash, "MAIN.MOD_2_LSMOVEL");
    EXPECT_EQ(record.CmdInfo.cmdTag, "laseron");
    EXPECT_EQ(record.CmdInfo.cmdName, "LsMoveL");
    EXPECT_EQ(record.CmdInfo.cmdfile, "main.mod");
    EXPECT_EQ(record.CmdInfo.cmdline, program_line::LINE);
    EXPECT_EQ(record.moveType, mc::MOVE_TYPE_LINEAR);
    EXPECT_EQ(record.targetPoint.pose.position[0], 200.0);
    // No command before it: the move starts where the robot is.
    EXPECT_EQ(record.startPoint.pose.position[0], -1.0);
    // A linear move has no auxiliary point, so the record's one stays at zero.
    EXPECT_EQ(record.auxPoint.pose.position[0], 0.0);
    EXPECT_FALSE(record.motionFlag);

    const auto finished = fake_facade::movesFinished();
    ASSERT_EQ(finished.size(), 1u);
    // The finish record has the same hash as the start record above, so both ends of one move can
    // be matched by it.
    EXPECT_EQ(finished.front().cmdHash, "MAIN.MOD_2_LSMOVEL");
    EXPECT_EQ(finished.front().cmdName, "LsMoveL");
}

TEST_F(MotionCmdTest, AMoveStartsAtThePreviousTarget) {
    const PointAPI previous = pointAt(42.0);
    mc::sim::setPreviousTarget(&previous);
    g3::CapturedLog log;
    program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);");
    runCallbacks(onlySent().args);
    EXPECT_EQ(fake_facade::movesStarted().at(0).startPoint.pose.position[0], 42.0);
    // This text is logged on the fallback to the current position. Its absence shows that the
    // fallback was not taken, beyond the start point being right.
    EXPECT_FALSE(log.contains("GetPrevCmdTargetPoint GetCurPos is "));
}

TEST_F(MotionCmdTest, TheFirstMoveLogsTheCurrentPositionAsItsStart) {
    g3::CapturedLog log;
    program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);");
    EXPECT_TRUE(
        log.contains("GetPrevCmdTargetPoint GetCurPos is point:{pose:{{-1,0,0}}", g3::WARN.value));
}

// The arguments are built by hand so that each speed field can have a value of its own, which a
// named speed in a program line would not allow. Just the speed at index 1 is filled in; the
// point, zone, tool and work object stay default.
TEST_F(MotionCmdTest, ANamedSpeedIsPassedUnchanged) {
    SpeedAPI speed{0.3, 40.0, 1.0, 50.0, true};
    tarnel_api::tl_cmd::SymbolVarList args;
    for (int i = 0; i < 5; ++i) {
        args.push_back(std::make_shared<tarnel_api::tl_cmd::SymbolVarBaseAPI>());
    }
    args[1]->ResetSpeed(speed);
    auto frame = std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("task1", "main.mod", 2);
    EXPECT_EQ(LsMoveL_Executor(frame, args)(), 4);
    const SpeedAPI sent = onlySent().args.speed();
    EXPECT_EQ(sent.tcp, 0.3);
    EXPECT_EQ(sent.ori, 40.0);
    EXPECT_EQ(sent.psi, 1.0);
    EXPECT_EQ(sent.percent, 50.0);
    // `forced` is set in the speed passed in and must survive. For a NULL speed the flag is
    // derived from the running state instead.
    EXPECT_TRUE(sent.forced);
    // The welding speed is a substitute for a NULL speed; a given speed must not even cause the
    // query.
    EXPECT_FALSE(fake_facade::called("Iface_getWeldSpeed"));
}

// One welding speed and what it must turn into. `tcp` is the speed divided by 1000. `percent` goes
// in steps: 1 up to 5000, 3 up to 10000, 5 up to 40000 and 8 up to 80000. Above that it is the
// speed divided by 10000, capped at 100.
struct SpeedCase {
    double weldSpeed;  // mm/s
    double tcp;
    double percent;
};

class SpeedRuleTest : public MotionCmdTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedRuleTest, NullSpeedFollowsTheDataSet) {
    const SpeedCase& c = GetParam();
    fake_facade::script().weldSpeed = c.weldSpeed;
    // The running state decides `forced`, so it is set before the line is prepared.
    fake_facade::script().taskRunning = true;
    EXPECT_EQ(program_line::run("LsMoveL(p1, NULL, z10, tool0, wobj0);"), 4);
    const SpeedAPI speed = onlySent().args.speed();
    EXPECT_DOUBLE_EQ(speed.tcp, c.tcp);
    // `ori` and `psi` are the same for every welding speed; just `tcp` and `percent` follow it.
    EXPECT_DOUBLE_EQ(speed.ori, 2.0);
    EXPECT_DOUBLE_EQ(speed.psi, 0.0);
    EXPECT_DOUBLE_EQ(speed.percent, c.percent);
    EXPECT_TRUE(speed.forced);
}

// Each upper bound is tested on its value and one above it, which fixes the bounds as inclusive:
// 5000 gives 1 and 5001 gives 3. 80001 gives 80001 / 10000 = 8.0001, and 1000001 would give
// 100.0001 but is held at 100.
INSTANTIATE_TEST_SUITE_P(
    Bounds, SpeedRuleTest,
    ::testing::Values(SpeedCase{20, 0.02, 1}, SpeedCase{5000, 5, 1}, SpeedCase{5001, 5.001, 3},
                      SpeedCase{10000, 10, 3}, SpeedCase{10001, 10.001, 5}, SpeedCase{40000, 40, 5},
                      SpeedCase{40001, 40.001, 8}, SpeedCase{80000, 80, 8},
                      SpeedCase{80001, 80.001, 8.0001}, SpeedCase{1000000, 1000, 100},
                      SpeedCase{1000001, 1000.001, 100}),
    [](const auto& info) {
        // Googletest allows letters, digits and underscores in these names and needs each to be
        // unique. The cast drops the decimals, so two speeds with the same whole part would clash.
        return "WeldSpeed" + std::to_string(static_cast<long>(info.param.weldSpeed));
    });

// Preparing a line and running its body are separate steps. The running state changes between them
// here, and the sent speed must still show the state at preparation.
TEST_F(MotionCmdTest, ForcedIsTakenWhenTheLineIsPrepared) {
    fake_facade::script().taskRunning = false;
    const auto body = program_line::prepare("LsMoveL(p1, NULL, z10, tool0, wobj0);");
    ASSERT_TRUE(body);
    fake_facade::script().taskRunning = true;
    body();
    EXPECT_FALSE(onlySent().args.speed().forced);
}

// A NULL speed without a welding speed would send a move at speed zero.
TEST_F(MotionCmdTest, AMoveWithoutWeldingSpeedIsNotSent) {
    fake_facade::script().weldSpeed = 0.0;
    g3::CapturedLog log;
    for (const char* line :
         {"LsMoveL(p1, NULL, z10, tool0, wobj0);", "LsMoveC(p1, p2, NULL, z10, tool0, wobj0);",
          "LsMoveCF(p1, p2, 90, \"RotAxis\", NULL, z10, tool0, wobj0);"}) {
        EXPECT_EQ(program_line::run(line), 1) << line;
    }
    // The second argument of `prepare` asks for the step-back form. A body is returned even
    // without a welding speed; the refusal comes as result 1 when it runs.
    for (const char* line :
         {"LsMoveL(p1, NULL, z10, tool0, wobj0);", "LsMoveC(p1, p2, NULL, z10, tool0, wobj0);"}) {
        const auto body = program_line::prepare(line, true);
        ASSERT_TRUE(body);
        EXPECT_EQ(body(), 1) << line;
    }
    EXPECT_TRUE(mc::sim::sent().empty());
    EXPECT_TRUE(log.contains("LsMoveL getWeldSpeed failed", g3::ERROR.value));
    EXPECT_TRUE(log.contains("LsMoveCF not sent: no welding speed", g3::ERROR.value));
}

TEST_F(MotionCmdTest, ARefusedMoveFailsTheLine) {
    // The motion service's code 7 appears in the log, while the line itself reports 1, the same
    // result as for a move that is never sent.
    mc::sim::setResult(7);
    g3::CapturedLog log;
    EXPECT_EQ(program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);"), 1);
    EXPECT_TRUE(log.contains("send motion cmd:7"));
}

TEST_F(MotionCmdTest, SteppedMovesAreSentWithoutCallbacksOrTrigger) {
    fake_facade::script().stepping = true;
    // With a laser-off as the next command a trigger would normally be due, so its absence below
    // is the effect of stepping.
    fake_facade::script().nextIsLaserOff = true;
    g3::CapturedLog log;
    for (const char* line :
         {"LsMoveL(p1, v100, z10, tool0, wobj0);", "LsMoveC(p1, p2, v100, z10, tool0, wobj0);",
          "LsMoveCF(p1, p2, 90, \"RotAxis\", v100, z10, tool0, wobj0);"}) {
        EXPECT_EQ(program_line::run(line), 4) << line;
    }
    const auto sent = mc::sim::sent();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& s : sent) {
        EXPECT_FALSE(s.args.callback(mc::CALLBACK_MOVE_START));
        EXPECT_FALSE(s.args.callback(mc::CALLBACK_MOVE_FINISH));
        EXPECT_TRUE(s.args.triggers().empty());
    }
    // Stepping is decided before the next command is looked up, so the command cache is not asked
    // at all.
    EXPECT_FALSE(fake_facade::called("cmdCache_CheckNextCmd"));
    // What is skipped is the callbacks and the trigger: the three moves were sent, as the count
    // above shows.
    EXPECT_TRUE(log.contains("IsStepRunning is true, skip LSMOVEL, file=main.mod, line=2"));
    EXPECT_TRUE(log.contains("IsStepRunning is true, skip LSMOVEC, file=main.mod, line=2"));
    EXPECT_TRUE(log.contains("IsStepRunning is true, skip LSMOVECF, file=main.mod, line=2"));
}

TEST_F(MotionCmdTest, LsMoveCGoesThroughItsFirstPointToItsSecond) {
    g3::CapturedLog log;
    EXPECT_EQ(program_line::run("LsMoveC(p1, p2, v100, z10, tool0, wobj0);"), 4);
    const mc::sim::Sent sent = onlySent();
    EXPECT_EQ(sent.args.moveType(), mc::MOVE_TYPE_CIRCULAR);
    // The first point of the line becomes the auxiliary point and the second the target. The
    // record handed over at move start must keep the same order.
    EXPECT_EQ(sent.args.auxPoint().pose.position[0], 100.0);
    EXPECT_EQ(sent.args.targetPoint().pose.position[0], 200.0);
    runCallbacks(sent.args);
    const laserweld::QuickMoveData record = fake_facade::movesStarted().at(0);
    EXPECT_EQ(record.CmdInfo.cmdHash, "MAIN.MOD_2_LSMOVEC");
    EXPECT_EQ(record.auxPoint.pose.position[0], 100.0);
    EXPECT_EQ(record.targetPoint.pose.position[0], 200.0);
    EXPECT_EQ(record.moveType, mc::MOVE_TYPE_CIRCULAR);
    for (const char* text :
         {"QUICKMOVE::GetCurPosByToolWobj Restart_targetPoint = ", "QUICKMOVE::LsMoveC Point = ",
          "QUICKMOVE::LsMoveC StartPoint = ", "QUICKMOVE::LsMoveC AuxPoint = ",
          "QUICKMOVE::LsMoveC Tool = tool:{ hold?", "QUICKMOVE::LsMoveC Wobj = wobj:{ hold?",
          "send motion cmd:0"}) {
        EXPECT_TRUE(log.contains(text, g3::INFO.value)) << text;
    }
}

// An instruction text and the rotation type it selects. The comparison is case-sensitive, and a
// text that matches neither RotAxis nor ConstPose ends up as the fixed axis instead of being
// refused: "rotaxis" gives ROT_FIXED_AXIS.
struct RotationCase {
    const char* text;
    mc::RotTypeAPI rotation;
};

class RotationTest : public MotionCmdTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, RotationTypeComesFromItsExactName) {
    const std::string line =
        std::string("LsMoveCF(p1, p2, 90, \"") + GetParam().text + "\", v100, z10, tool0, wobj0);";
    EXPECT_EQ(program_line::run(line), 4);
    const mc::sim::Sent sent = onlySent();
    EXPECT_EQ(sent.args.moveType(), mc::MOVE_TYPE_CIRCULAR_ORIENT);
    EXPECT_EQ(sent.args.rotation(), GetParam().rotation);
    EXPECT_EQ(sent.args.angle(), 90.0);
}

INSTANTIATE_TEST_SUITE_P(Names, RotationTest,
                         ::testing::Values(RotationCase{"RotAxis", mc::ROT_AXIS},
                                           RotationCase{"ConstPose", mc::ROT_CONST_POSE},
                                           RotationCase{"FixedAxis", mc::ROT_FIXED_AXIS},
                                           RotationCase{"rotaxis", mc::ROT_FIXED_AXIS},
                                           RotationCase{"", mc::ROT_FIXED_AXIS}),
                         [](const auto& info) {
                             // Googletest does not accept a parameter name without characters, so
                             // the case with no text needs a name of its own.
                             return *info.param.text ? std::string(info.param.text) : "Empty";
                         });

TEST_F(MotionCmdTest, LsMoveCFTakesAFractionalAngleAndItsOwnRecord) {
    EXPECT_EQ(program_line::run("LsMoveCF(p1, p2, 90.5, \"ConstPose\", v100, z10, tool0, wobj0);"),
              4);
    const mc::sim::Sent sent = onlySent();
    EXPECT_EQ(sent.args.angle(), 90.5);
    EXPECT_EQ(sent.args.auxPoint().pose.position[0], 100.0);
    runCallbacks(sent.args);
    EXPECT_EQ(fake_facade::movesStarted().at(0).CmdInfo.cmdHash, "MAIN.MOD_2_LSMOVECF");
    EXPECT_EQ(fake_facade::movesFinished().at(0).cmdName, "LsMoveCF");
}

// ---- LsMoveCF angle ----

using Reported = std::tuple<int, std::string, std::string>;

// Takes the entries out of the user log: it copies them and then clears the log, so each call
// returns what was reported since the last one. Calling it twice for the same run loses the
// entries. The tuple gives the tests comparison by value.
std::vector<Reported> reported() {
    std::vector<Reported> out;
    for (const auto& entry : tarnel_api::user_log::sim::reports()) {
        out.emplace_back(entry.id, entry.key, entry.arg);
    }
    tarnel_api::user_log::sim::clear();
    return out;
}

// The checker's verdict on an LsMoveCF with `angle` on line 2 of main.mod inside a weld, and
// what it reported.
bool checkerAccepts(const std::string& angle, std::vector<Reported>& reports) {
    // The checker works on global records instead of parameters, so the weld is set up in those
    // globals. The arguments are source text, which is why the rotation name keeps its quotes and
    // the angle stays a string.
    laserweld::LASER_CMD_DATA record;
    record.args = {"p1", "p2", angle, "\"RotAxis\"", "v100", "z10", "tool0", "wobj0"};
    ParseModFileLine("MAIN.MOD_2_LsMoveCF", record);
    CheckerRecords = {record};
    CheckerOpenWeldCount = 1;
    g_curFuncErrorFlag = false;
    const bool accepted = R12_MoveCFAngleInRange();
    // The globals are put back before returning, so that one angle's record, open weld or error
    // flag does not reach the next case or another test.
    CheckerRecords.clear();
    CheckerOpenWeldCount = 0;
    g_curFuncErrorFlag = false;
    reports = reported();
    return accepted;
}

// The instruction refuses exactly the angles the checker refuses, with the same entry, before
// anything moves. The checker names the angle as the line writes it, the instruction the value
// it received.
TEST_F(MotionCmdTest, LsMoveCFRefusesTheAnglesTheCheckerRefuses) {
    struct Case {
        const char* angle;
        const char* received;  // null: accepted
    };
    // Both bounds are inclusive and the value is not rounded first: 3600 passes, 3600.001 does
    // not. Hexadecimal is read as a number, so 0xE10 = 3600 passes and 0xE11 = 3601 does not;
    // -0x167 = -359 passes and -0x168 = -360 does not.
    const Case cases[] = {
        {"-359", nullptr},      {"3600", nullptr},        {"-359.0", nullptr},
        {"3600.00", nullptr},   {"3.6e3", nullptr},       {"0", nullptr},
        {"90.5", nullptr},      {"-359.01", "-359.01"},   {"-360", "-360"},
        {"3600.01", "3600.01"}, {"3600.001", "3600.001"}, {"3601", "3601"},
        {"5000", "5000"},       {"1e308", "1e+308"},      {"-1e308", "-1e+308"},
        {"0xE10", nullptr},     {"0xE11", "3601"},        {"-0x167", nullptr},
        {"-0x168", "-360"},     {"3.6001e3", "3600.1"},
    };
    // Entries already in the user log would otherwise be counted for the first case.
    tarnel_api::user_log::sim::clear();
    const auto refusal = [](const std::string& angle) {
        return Reported(1004110, "1004110.LaserCheck8",
                        "程序main.mod，第1行 LsMoveCF angle " + angle + " not in [-359, 3600]");
    };
    for (const Case& c : cases) {
        const bool accepted = c.received == nullptr;
        std::vector<Reported> byChecker;
        EXPECT_EQ(checkerAccepts(c.angle, byChecker), accepted) << c.angle;
        // Drops the previous case's command so that the count below is 1 or 0 for this angle
        // alone.
        mc::sim::clear();
        const int result = program_line::run(std::string("LsMoveCF(p1, p2, ") + c.angle +
                                             ", \"RotAxis\", v100, z10, tool0, wobj0);");
        EXPECT_EQ(result, accepted ? 4 : 1) << c.angle;
        EXPECT_EQ(mc::sim::sent().size(), accepted ? 1u : 0u) << c.angle;
        // Read in both cases, since this also empties the log before the checker runs on the next
        // angle.
        const std::vector<Reported> byInstruction = reported();
        if (accepted) {
            EXPECT_TRUE(byChecker.empty()) << c.angle;
            EXPECT_TRUE(byInstruction.empty()) << c.angle;
            continue;
        }
        // Comparing whole vectors also proves that there is exactly one entry. The texts can
        // differ: for 0xE11 the checker shows 0xE11 and the instruction 3601.
        EXPECT_EQ(byChecker, std::vector<Reported>{refusal(c.angle)});
        EXPECT_EQ(byInstruction, std::vector<Reported>{refusal(c.received)});
    }
}

// An angle that no program text can hold, as a variable could: refused however the line runs.
TEST_F(MotionCmdTest, LsMoveCFRefusesANonFiniteAngleSteppedOrNot) {
    using tarnel_api::tl_cmd::SymbolVarBaseAPI;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double angle;
        bool stepping;
        const char* shown;
    };
    // NaN compares false with both bounds, so a check for "below -359 or above 3600" would let it
    // through; the range has to be tested so that NaN fails. The stepped case shows that the angle
    // is checked on that path too.
    const Case cases[] = {{inf, false, "inf"},
                          {-inf, true, "-inf"},
                          {std::numeric_limits<double>::quiet_NaN(), false, "nan"}};
    tarnel_api::user_log::sim::clear();
    for (const Case& c : cases) {
        fake_facade::script().stepping = c.stepping;
        tarnel_api::tl_cmd::SymbolVarList args;
        // The eight arguments are point, point, angle, rotation name, speed, zone, tool and work
        // object. The last three stay default.
        for (int i = 0; i < 8; ++i) {
            args.push_back(std::make_shared<SymbolVarBaseAPI>());
        }
        args[0]->ResetPoint(pointAt(100.0));
        args[1]->ResetPoint(pointAt(200.0));
        args[2]->ResetDouble(c.angle);
        args[3]->ResetString("RotAxis");
        args[4]->ResetSpeed(SpeedAPI{0.1, 2.0, 0.0, 5.0, false});
        // The file name is given partly in capitals and the line is 7; the entry must show
        // main.mod and 6.
        auto frame = std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("task1", "MAIN.mod", 7);
        EXPECT_EQ(LsMoveCF_Executor(frame, args)(), 1) << c.shown;
        const std::vector<Reported> logged = reported();
        ASSERT_EQ(logged.size(), 1u) << c.shown;
        EXPECT_EQ(logged[0], Reported(1004110, "1004110.LaserCheck8",
                                      std::string("程序main.mod，第6行 LsMoveCF angle ") + c.shown +
                                          " not in [-359, 3600]"));
    }
    EXPECT_TRUE(mc::sim::sent().empty());
}

// A scripted state before a laser-off and the one trigger it must produce. `seconds` is the
// trigger's advance, while the times in the script and in the expected call are in milliseconds.
struct TriggerCase {
    const char* name;
    Script script;
    double seconds;
    std::string prepared;  // the call the trigger makes when it fires
};

// Googletest prints parameters through this operator, so a failure shows the case name in place of
// a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const TriggerCase& c) {
    return out << c.name;
}

// Describes a weld whose next command is a laser-off; the fields not set here keep the script's
// defaults. An end delay or wire time given here may still not count, depending on the mode and
// wire type passed with it.
Script beforeLaserOff(int laserOffMode, double delayEnd, int wireType, double wireClose,
                      int rampDown) {
    Script script;
    script.nextIsLaserOff = true;
    script.laserOffMode = laserOffMode;
    script.delayEndMs = delayEnd;
    script.endWireType = wireType;
    script.wireCloseMs = wireClose;
    script.rampDownMs = rampDown;
    return script;
}

class TriggerTest : public MotionCmdTest, public ::testing::WithParamInterface<TriggerCase> {};

// The trigger's advance is the largest of the ramp-down, wire-close and end-delay times. The call
// it makes has four numbers: the largest minus each of these three, in that order, then the
// largest itself. Each action thus waits until its own advance is reached.
TEST_P(TriggerTest, FiresAtTheLargestAdvanceAndStartsEachAtItsOwn) {
    const TriggerCase& c = GetParam();
    // Replaces the state from SetUp with the case's script before the line runs.
    fake_facade::reset(c.script);
    EXPECT_EQ(program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);"), 4);
    const auto triggers = onlySent().args.triggers();
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].kind, 1);
    EXPECT_FALSE(triggers[0].flag);
    EXPECT_DOUBLE_EQ(triggers[0].time, c.seconds);
    // Sending the move just attaches the trigger; the preparation must not start until the trigger
    // is fired below.
    EXPECT_FALSE(fake_facade::called("Iface_laserOffPrep_Before"));
    triggers[0].callback();
    EXPECT_TRUE(fake_facade::called(c.prepared)) << c.prepared;
}

INSTANTIATE_TEST_SUITE_P(
    Advances, TriggerTest,
    ::testing::Values(TriggerCase{"RampDownIsLargest", beforeLaserOff(0, 50, 0, 100, 200), 0.2,
                                  "Iface_laserOffPrep_Before(0,100,150,200)"},
                      TriggerCase{"OnlyTheRampDown", beforeLaserOff(1, 50, -1, 100, 200), 0.2,
                                  "Iface_laserOffPrep_Before(0,200,200,200)"},
                      TriggerCase{"EndDelayIsLargest", beforeLaserOff(0, 300, 0, 100, 200), 0.3,
                                  "Iface_laserOffPrep_Before(100,200,0,300)"},
                      TriggerCase{"AllZeroFiresAtTheTarget", beforeLaserOff(0, 0, 0, 0, 0), 0.0,
                                  "Iface_laserOffPrep_Before(0,0,0,0)"},
                      TriggerCase{"WireModeOneHasNoWireAdvance", beforeLaserOff(0, 50, 1, 400, 100),
                                  0.1, "Iface_laserOffPrep_Before(0,100,50,100)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionCmdTest, TriggerValuesAreAskedInTheirOrder) {
    fake_facade::reset(beforeLaserOff(0, 50, 0, 100, 200));
    program_line::run("LsMoveC(p1, p2, v100, z10, tool0, wobj0);");
    // The whole journal is compared, so an extra, missing or moved query fails the test. The
    // checks that can end the work come first: stepping, the next command, then readiness. The
    // times are asked after them. A named speed is used, so no welding speed query appears.
    const std::vector<std::string> expected = {"Iface_weldState_IsStepRunning",
                                               "instance",
                                               "cmdCache_CheckNextCmd(main.mod,2,LaserOff)",
                                               "Iface_weldRamp_IsReadyForLaserOff",
                                               "getEndWireType",
                                               "Iface_wireEnd_GetAdvanceCloseTime",
                                               "Iface_getLaserOffMode",
                                               "Iface_getDelayTimeEnd",
                                               "Iface_weldRamp_GetRampDownTime"};
    EXPECT_EQ(fake_facade::journal(), expected);
}

TEST_F(MotionCmdTest, VirtualWeldingKeepsTheCallbacksButAddsNoTrigger) {
    Script script = beforeLaserOff(0, 50, 0, 100, 200);
    script.readyForLaserOff = false;
    fake_facade::reset(script);
    g3::CapturedLog log;
    EXPECT_EQ(program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);"), 4);
    const mc::sim::Sent sent = onlySent();
    EXPECT_TRUE(sent.args.triggers().empty());
    EXPECT_TRUE(sent.args.callback(mc::CALLBACK_MOVE_START));
    // When the weld is not ready for laser-off the advance times are not asked for, although the
    // next command was found to be a laser-off, as the log line shows.
    EXPECT_FALSE(fake_facade::called("getEndWireType"));
    EXPECT_TRUE(log.contains("LASERWELD trigger:: callback checkNextCmd LaserOff"));
}

TEST_F(MotionCmdTest, AMoveNotFollowedByLaserOffHasNoTrigger) {
    program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);");
    EXPECT_TRUE(onlySent().args.triggers().empty());
    // Readiness is asked after a laser-off has been found as the next command, so here it must not
    // be asked.
    EXPECT_FALSE(fake_facade::called("Iface_weldRamp_IsReadyForLaserOff"));
}

TEST_F(MotionCmdTest, StartCallbackLogsAroundTheHandOver) {
    g3::CapturedLog log;
    program_line::run("LsMoveL(p1, v100, z10, tool0, wobj0);");
    onlySent().args.callback(mc::CALLBACK_MOVE_START)();
    const auto lines = log.lines();
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        texts.push_back(line.second);
    }
    // Finds a line by its full text, unlike `contains`, and returns its index. A text that was not
    // logged gives the number of lines.
    auto at = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    EXPECT_LT(at("LASERWELD triggerTime LsMoveL"),
              at("LASERWELD triggerTime motionCb_OnMoveStart"));
    // If the second text were missing, its index would be the line count and the comparison above
    // would still pass. This check rules that out; a missing first text already fails above. The
    // cast keeps both sides signed.
    EXPECT_LT(at("LASERWELD triggerTime motionCb_OnMoveStart"), static_cast<long>(texts.size()));
}

// A line to step back over and the move it must send. `aux` is the x of the auxiliary point: 0 for
// the linear move, which has none, and 100 for the circular one, where it is p1.
struct StepBackCase {
    const char* line;
    mc::MoveTypeAPI type;
    double aux;
    const char* name;
};

class StepBackTest : public MotionCmdTest, public ::testing::WithParamInterface<StepBackCase> {};

TEST_P(StepBackTest, SendsTheSameMoveBackwardsWithoutCallbacks) {
    const StepBackCase& c = GetParam();
    // Makes a trigger due for a forward move, so that its absence below is down to stepping back.
    fake_facade::script().nextIsLaserOff = true;
    g3::CapturedLog log;
    const auto body = program_line::prepare(c.line, true);
    ASSERT_TRUE(body);
    EXPECT_EQ(body(), 4);
    const mc::sim::Sent sent = onlySent();
    EXPECT_TRUE(sent.stepBack);
    EXPECT_EQ(sent.args.moveType(), c.type);
    EXPECT_EQ(sent.args.auxPoint().pose.position[0], c.aux);
    EXPECT_EQ(sent.args.forceSpeed(), mc::FORCE_SPEED_ON);
    EXPECT_EQ(sent.args.updatePointer().line, program_line::LINE);
    EXPECT_FALSE(sent.args.callback(mc::CALLBACK_MOVE_START));
    EXPECT_TRUE(sent.args.triggers().empty());
    // The digit after the bracket is the motion service's result, 0 for an accepted move.
    EXPECT_TRUE(
        log.contains(std::string("LASERWELD:: SendStepBackCmd motion cmd [ ") + c.name + " ]0"));

    mc::sim::clear();
    // A refused step-back gives result 1 like a refused forward move, but its log line has a fixed
    // error text where the accepted one has the result.
    mc::sim::setResult(3);
    EXPECT_EQ(program_line::prepare(c.line, true)(), 1);
    EXPECT_TRUE(log.contains(
        std::string("LASERWELD:: SendStepBackCmd motion cmd [ ") + c.name + " ] CMD_PROCESS_ERROR",
        g3::ERROR.value));
}

INSTANTIATE_TEST_SUITE_P(Moves, StepBackTest,
                         ::testing::Values(StepBackCase{"LsMoveL(p1, v100, z10, tool0, wobj0);",
                                                        mc::MOVE_TYPE_LINEAR, 0.0, "LsMoveL"},
                                           StepBackCase{"LsMoveC(p1, p2, v100, z10, tool0, wobj0);",
                                                        mc::MOVE_TYPE_CIRCULAR, 100.0, "LsMoveC"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
