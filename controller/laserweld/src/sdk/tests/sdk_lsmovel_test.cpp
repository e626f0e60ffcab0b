// lsmovel: the path read and checked whole, one linear move per element with the weld hooks,
// and the command finished by the last move.

#include <cmath>
#include <limits>
#include <thread>

#include "json_text.h"
#include "module/laser_weld_interface.h"
#include "sdk/laser_weld_sdk_interface.h"
#include "services_fixture.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/plugin_motion.h"
#include "tarnel_api/states.h"

namespace laserweld::test {
namespace {

namespace motion = tarnel_api::motion_cmd;
using tarnel_api::const_data::pose::PointAPI;

// Tests here play the motion service by hand: a command goes in through lsmovel(), sent() shows
// the moves it handed to the simulated motion layer, and runCallback() then reports a move as
// started, finished or failed. Until a test does that, an accepted command stays unfinished.
class LsMoveLTest : public ServicesTest {
  protected:
    // The returned call holds two answers: `result` is the immediate one, and `command` gathers
    // later reports and the final result.
    static kx::sdk::sim::Call lsmovel(const char* input) {
        return command("lsmovel", parseJson(input));
    }
    // Moves pile up over several commands until motion::sim::clear(), so a test that sends more
    // than once reads back() or clears first. Check the size before indexing.
    static std::vector<motion::sim::Sent> sent() { return motion::sim::sent(); }
    // The speed is stored in thousandths of the unit that a move carries: 20 here becomes a tcp
    // speed of 0.02. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void addRecipe(int weldingSpeed, const char* name = "LsData1") {
        Json::Value sets;
        sets[name] = sparseSet();
        sets[name]["welding_speed"] = weldingSpeed;
        ASSERT_EQ(command("set_process_param", sets).result.code(), 0);
    }
    // Runs a move's callback on a thread of its own, as the motion service does.
    static void runCallback(const motion::MotionCmdArgsAPI& args, motion::CallBackTypeAPI type) {
        // An unset callback must stop here, because calling it on the new thread would throw there
        // and end the whole test process. The join means the callback has returned before the
        // caller checks its effects.
        const auto callback = args.callback(type);
        ASSERT_TRUE(callback) << type;
        std::thread(callback).join();
    }
};

TEST_F(LsMoveLTest, OneElementIsOneLastMoveThatFinishesTheCommand) {
    const kx::sdk::sim::Call call = lsmovel(
        R"({"trans": [100, 200, 300], "rot": [0, 0, 0], "traj": {"speed": 0.05, "zone": 2}})");
    EXPECT_EQ(call.result.code(), 1);
    // Acceptance is reported once with code 1, and nothing is finished yet: the end can come only
    // from a callback of the last move.
    ASSERT_EQ(call.command->reports().size(), 1u);
    EXPECT_EQ(call.command->reports()[0].code(), 1);
    EXPECT_FALSE(call.command->finished().has_value());

    ASSERT_EQ(sent().size(), 1u);
    const motion::MotionCmdArgsAPI args = sent()[0].args;
    EXPECT_EQ(args.targetPoint().pose.position, (std::array<double, 3>{100, 200, 300}));
    // Three zero angles become the identity quaternion, whose real part comes first.
    EXPECT_EQ(args.targetPoint().pose.orientation, (std::array<double, 4>{1, 0, 0, 0}));
    EXPECT_FALSE(args.targetPoint().is_joint);
    EXPECT_EQ(args.moveType(), motion::MOVE_TYPE_LINEAR);
    EXPECT_TRUE(args.last());
    EXPECT_EQ(args.speed().tcp, 0.05);
    // Neither "rot_speed" nor "jnt_speed" is given, so 2.0 and 1.0 are the defaults; the 1.0
    // agrees with the lowest step of the table in JointSpeedTable.
    EXPECT_EQ(args.speed().ori, 2.0);
    EXPECT_EQ(args.speed().percent, 1.0);
    EXPECT_FALSE(args.speed().forced);
    EXPECT_EQ(args.forceSpeed(), motion::FORCE_SPEED_ON);
    EXPECT_EQ(args.zone().path, 2.0);
    EXPECT_EQ(args.updatePointer().task, "laser_weld_sdk");
    EXPECT_EQ(args.updatePointer().file, "lsmovel");
    EXPECT_EQ(args.updatePointer().line, 0);
    EXPECT_TRUE(args.triggers().empty());
    EXPECT_TRUE(log.contains("laser_weld_sdk.lsmovel SendCmd ret=0"));

    runCallback(args, motion::CALLBACK_MOVE_START);
    EXPECT_TRUE(waitUntil([this] {
        return log.contains(
            "motionCb_OnMoveStart Inter m_RestartData.CmdInfo.cmdfile = "
            "laser_weld_sdk");
    }));
    runCallback(args, motion::CALLBACK_MOVE_FINISH);
    ASSERT_TRUE(call.command->waitFinished(std::chrono::seconds(5)));
    EXPECT_TRUE(call.command->finished()->result.ok());
    // A successful end carries code -1, not 0 or the 1 of acceptance, so success has to be read
    // from ok().
    EXPECT_EQ(call.command->finished()->result.code(), -1);
    EXPECT_TRUE(call.command->finished()->flag);
}

TEST_F(LsMoveLTest, FailedLastMoveEndsTheCommandWithARefusal) {
    // One coordinate is enough for a point, as the missing ones read as 0. The move is therefore
    // accepted and sent, and the failure comes only from the callback below.
    const kx::sdk::sim::Call call = lsmovel(R"({"point": {"trans": [1]}, "traj": {"speed": 1}})");
    ASSERT_EQ(sent().size(), 1u);
    runCallback(sent()[0].args, motion::CALLBACK_MOVE_FAILED);
    ASSERT_TRUE(call.command->finished().has_value());
    // The client gets the same -201 for a move that fails later as for one that the runtime
    // refuses at once.
    EXPECT_EQ(call.command->finished()->result.code(), -201);
}

TEST_F(LsMoveLTest, PathElementsAreSentInOrderAndOnlyTheLastHoldsTheCommand) {
    const kx::sdk::sim::Call call = lsmovel(R"({"path": [
        {"point": {"trans": [1, 0, 0]}, "traj": {"speed": 0.01}},
        {"point": [0.1, 0.2, 0.3, 0.4, 0.5, 0.6], "traj": {"speed": 0.02}},
        {"point": {"trans": [3, 0, 0]}, "traj": {"speed": 0.03}}]})");
    EXPECT_EQ(call.result.code(), 1);
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_FALSE(sent()[0].args.last());
    EXPECT_FALSE(sent()[1].args.last());
    EXPECT_TRUE(sent()[2].args.last());
    // The form of "point" picks the kind of target: a bare array holds joint values, an object
    // with "trans" a Cartesian pose. Both kinds may stand in one path.
    EXPECT_TRUE(sent()[1].args.targetPoint().is_joint);
    EXPECT_EQ(sent()[1].args.targetPoint().joint,
              (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    EXPECT_EQ(sent()[2].args.speed().tcp, 0.03);

    runCallback(sent()[0].args, motion::CALLBACK_MOVE_FINISH);
    // Even a failed move leaves the command open when it is not the last one; only the callback of
    // the third move settles it.
    runCallback(sent()[1].args, motion::CALLBACK_MOVE_FAILED);
    EXPECT_FALSE(call.command->finished().has_value());
    runCallback(sent()[2].args, motion::CALLBACK_MOVE_FINISH);
    EXPECT_TRUE(call.command->finished().has_value());
}

// A path with a refused element sends none of its moves, whatever the element's place.
TEST_F(LsMoveLTest, RefusedElementLeavesThePathUnsent) {
    struct Case {
        const char* what;
        const char* input;
        int code;
        // Text expected in the log at error level; null leaves the log unchecked for that case.
        const char* error;
    };
    const Case cases[] = {
        {"second point without trans", R"({"path": [
            {"point": {"trans": [1, 0, 0]}, "traj": {"speed": 0.01}},
            {"point": {"rot": [0, 0, 0]}, "traj": {"speed": 0.01}},
            {"point": {"trans": [3, 0, 0]}, "traj": {"speed": 0.01}}]})",
         -101, "laser_weld_sdk.lsmovel invalid point"},
        {"last speed zero", R"({"path": [
            {"point": {"trans": [1, 0, 0]}, "traj": {"speed": 0.01}},
            {"point": {"trans": [3, 0, 0]}, "traj": {"speed": 0}}]})",
         -103, nullptr},
        {"no recipe speed", R"({"path": [
            {"point": {"trans": [1, 0, 0]}, "traj": {"speed": 0.01}},
            {"point": {"trans": [3, 0, 0]}}]})",
         -103, "laser_weld_sdk.lsmovel get weld speed failed"},
        {"empty path", R"({"path": []})", -101, nullptr},
        {"path not an array", R"({"path": {"trans": [1, 0, 0]}})", -101, nullptr},
        {"no input", "null", -101, "laser_weld_sdk.lsmovel invalid point"},
        {"empty joint point", R"({"point": [], "traj": {"speed": 1}})", -101, nullptr},
        {"point of text", R"({"point": {"trans": ["a", 0, 0]}, "traj": {"speed": 1}})", -101,
         nullptr},
        {"conf out of range", R"({"trans": [0, 0, 0], "conf": [1e20], "traj": {"speed": 1}})", -101,
         nullptr},
        {"speed of text", R"({"trans": [0, 0, 0], "traj": {"speed": "fast"}})", -101, nullptr},
        {"zone of text", R"({"trans": [0, 0, 0], "traj": {"speed": 1, "zone": "wide"}})", -101,
         "laser_weld_sdk.lsmovel zone refused: not a finite number"},
        {"joint speed of a flag",
         R"({"trans": [0, 0, 0], "traj": {"speed": 1, "jnt_speed": true}})", -101,
         "laser_weld_sdk.lsmovel jnt_speed refused: not a finite number"},
        {"arm angle of text", R"({"trans": [0, 0, 0], "elb": "up", "traj": {"speed": 1}})", -101,
         "laser_weld_sdk.lsmovel elb refused: not a finite number"},
    };
    for (const Case& c : cases) {
        motion::sim::clear();
        // This id serves two purposes. It shows that a refused path leaves the current set alone,
        // and since the test stores no recipe for it, the element without "traj" in "no recipe
        // speed" finds no speed and gets -103.
        SetLaserWeldID("LsData7");
        EXPECT_EQ(lsmovel(c.input).result.code(), c.code) << c.what;
        EXPECT_TRUE(sent().empty()) << c.what;
        EXPECT_EQ(Iface_getLaserDataID(), "LsData7") << c.what;
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, g3::ERROR.value)) << c.what;
        }
    }
}

// Numbers that no JSON text carries still reach the command from a client in the process.
TEST_F(LsMoveLTest, NonFiniteNumbersAreRefused) {
    for (const char* key : {"speed", "rot_speed", "jnt_speed", "zone"}) {
        for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
            motion::sim::clear();
            Json::Value input = parseJson(R"({"trans": [0, 0, 0], "traj": {"speed": 1}})");
            // The value goes straight into the parsed object, past the JSON parser. For "speed" it
            // replaces the valid 1; for the other keys the speed stays valid, so only the tried
            // field can cause the refusal.
            input["traj"][key] = bad;
            const int code = command("lsmovel", input).result.code();
            // Either code will do: elsewhere in these tests -101 goes with values that are not
            // usable numbers and -103 with numbers outside what is allowed, and a non-finite
            // number may count as either.
            EXPECT_TRUE(code == -101 || code == -103) << key << " " << bad << ": " << code;
            EXPECT_TRUE(sent().empty()) << key;
        }
    }
}

TEST_F(LsMoveLTest, RefusalOfTheRuntimeAnswersMinusTwoHundredOne) {
    // The runtime's own number, 7, appears only in the log; the client is answered with -201
    // whatever the number was.
    motion::sim::setResult(7);
    const kx::sdk::sim::Call call = lsmovel(R"({"trans": [0, 0, 0], "traj": {"speed": 1}})");
    EXPECT_EQ(call.result.code(), -201);
    EXPECT_TRUE(log.contains("laser_weld_sdk.lsmovel SendCmd ret=7"));
}

// The runtime takes the first move and refuses the second: what was sent stops, as a program
// stop stops it, and the laser data id is the one before the command.
TEST_F(LsMoveLTest, RuntimeRefusalMidPathStopsTheMovesSentBefore) {
    // Accepts the first send, answers 7 to the second and would accept a third. The counter is not
    // reset, so each case that needs this behaviour needs a new object.
    class RefuseSecond : public motion::sim::Backend {
      public:
        int send(const motion::MotionCmdArgsAPI&, bool) override { return ++m_sends == 2 ? 7 : 0; }
        bool previousTarget(PointAPI&) override { return false; }
        PointAPI currentPosition(const tarnel_api::const_data::pose::ToolAPI&,
                                 const tarnel_api::const_data::pose::WobjAPI&) override {
            return PointAPI();
        }

      private:
        int m_sends = 0;
    };
    struct Case {
        const char* what;
        // Null means the default backend, which answers with the number given to setResult().
        std::shared_ptr<motion::sim::Backend> backend;
        size_t resets;
        bool stopped;  // the stop of a program stop ran
    };
    const Case cases[] = {
        {"second of three refused", std::make_shared<RefuseSecond>(), 1, true},
        {"first refused", nullptr, 0, false},
    };
    // Both names used in the path must be stored, or the command would be refused with -103 while
    // the path is checked and no move would reach the runtime.
    addRecipe(20, "LsData2");
    addRecipe(20, "LsData3");
    for (const Case& c : cases) {
        tarnel_api::plugin_motion::sim::clear();
        motion::sim::setBackend(c.backend);
        // With RefuseSecond the fixed result is 0, so the refusal can come only from its second
        // send. Without it the result 7 refuses the very first move.
        motion::sim::setResult(c.backend ? 0 : 7);
        // The log keeps the lines of the case before, so only the difference counts for this one.
        const size_t stopsBefore = log.count("E_STOP_RUN callback Inter");
        SetLaserWeldID("LsData7");
        const kx::sdk::sim::Call call = lsmovel(R"({"path": [
            {"point": {"trans": [1, 0, 0]}, "traj": {"speed": 0.01}, "process_name": "LsData2"},
            {"point": {"trans": [2, 0, 0]}, "traj": {"speed": 0.01}, "process_name": "LsData3"},
            {"point": {"trans": [3, 0, 0]}, "traj": {"speed": 0.01}}]})");
        EXPECT_EQ(call.result.code(), -201) << c.what;
        // The path names LsData2 and LsData3, yet LsData7 must be current again however far the
        // sending got.
        EXPECT_EQ(Iface_getLaserDataID(), "LsData7") << c.what;
        // One reset is expected where a move was already accepted, and none where the first was
        // refused, as there is nothing to stop.
        EXPECT_EQ(
            tarnel_api::plugin_motion::sim::count(tarnel_api::plugin_motion::sim::Op::MotionReset),
            c.resets)
            << c.what;
        EXPECT_EQ(log.count("E_STOP_RUN callback Inter") - stopsBefore, c.stopped ? 1u : 0u)
            << c.what;
    }
    motion::sim::setBackend(nullptr);
}

TEST_F(LsMoveLTest, SpeedFromTheRecipeOfTheCurrentOrNamedSet) {
    addRecipe(20);
    SetLaserWeldID("LsData1");
    ASSERT_EQ(lsmovel(R"({"trans": [0, 0, 0]})").result.code(), 1);
    ASSERT_EQ(sent().size(), 1u);
    // The recipe's 20 divided by 1000 gives 0.02.
    EXPECT_DOUBLE_EQ(sent()[0].args.speed().tcp, 0.02);
    EXPECT_EQ(sent()[0].args.speed().percent, 1.0);
    EXPECT_EQ(sent()[0].args.speed().ori, 2.0);

    // The name becomes current also when "traj" gives the speed.
    addRecipe(30, "LsData9");
    // Moves the current id away from LsData1, so that the LsData9 expected below can come only
    // from the command.
    SetLaserWeldID("");
    ASSERT_EQ(lsmovel(R"({"process_name": "LsData9", "trans": [0, 0, 0],
                          "traj": {"speed": 0.5, "rot_speed": 1.5, "jnt_speed": 7,
                                   "forced": true}})")
                  .result.code(),
              1);
    EXPECT_EQ(Iface_getLaserDataID(), "LsData9");
    // The move of the first command is still recorded, so the new one is the last entry, not the
    // first.
    const tarnel_api::const_data::pose::SpeedAPI speed = sent().back().args.speed();
    EXPECT_EQ(speed.ori, 1.5);
    // A given "jnt_speed" is used as it stands in place of the default of 1.
    EXPECT_EQ(speed.percent, 7.0);
    EXPECT_TRUE(speed.forced);

    // A later element's name gives the speed of that element.
    ASSERT_EQ(lsmovel(R"({"path": [{"trans": [0, 0, 0], "traj": {"speed": 1}},
                                   {"trans": [1, 0, 0], "process_name": "LsData1"}]})")
                  .result.code(),
              1);
    // The first element keeps its own speed of 1, while the second has no "traj" and takes 20 /
    // 1000 from LsData1. That name, the last in the path, is also the one left current.
    EXPECT_DOUBLE_EQ(sent().back().args.speed().tcp, 0.02);
    EXPECT_EQ(Iface_getLaserDataID(), "LsData1");
}

TEST_F(LsMoveLTest, ForcedSpeedFollowsTheBusyTestByDefault) {
    ASSERT_EQ(lsmovel(R"({"trans": [0, 0, 0], "traj": {"speed": 0.02}})").result.code(), 1);
    // "forced" is left out here, and the flag comes out false; the recipe test above covers an
    // explicit true.
    EXPECT_FALSE(sent()[0].args.speed().forced);
    EXPECT_EQ(sent()[0].args.speed().percent, 1.0);
}

TEST_F(LsMoveLTest, JointSpeedTable) {
    // A limit belongs to the step below it: 5 still gives 1, while 5.5 gives 3. The result stops
    // growing at 100, so 1000.5 gives the same as 1000.
    const std::pair<double, double> cases[] = {{0.02, 1}, {5, 1},      {5.5, 3},
                                               {10, 3},   {40, 5},     {80, 8},
                                               {100, 10}, {1000, 100}, {1000.5, 100}};
    for (const auto& [speed, percent] : cases)
        EXPECT_DOUBLE_EQ(sdk::lsMoveJointSpeed(speed), percent) << speed;
}

TEST_F(LsMoveLTest, CartesianPointParts) {
    const Json::Value point = parseJson(R"({"trans": [1, 2], "rot": [1, 0, 0, 0],
        "rot_is_quat": true, "conf": [1.9, -1.9], "elb": 0.5, "external": [7, 8]})");
    // The same object takes all three parses, so each one has to overwrite the orientation left by
    // the one before.
    PointAPI out;
    ASSERT_TRUE(sdk::parseLsMovePoint(kemra::JsonRef(point), out));
    EXPECT_EQ(out.pose.position, (std::array<double, 3>{1, 2, 0}));
    EXPECT_EQ(out.pose.orientation, (std::array<double, 4>{1, 0, 0, 0}));
    // Fractions are cut towards zero, not rounded: 1.9 gives 1 and -1.9 gives -1. Entries not
    // supplied are 0.
    EXPECT_EQ(out.confdata, (std::array<int, 8>{1, -1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(out.arm_angle, 0.5);
    EXPECT_EQ(out.ext, (std::vector<double>{7, 8}));

    // The same four values without the flag are angles about X, Y and Z.
    const Json::Value angles = parseJson(R"({"trans": [0, 0, 0], "rot": [1, 0, 0, 0]})");
    ASSERT_TRUE(sdk::parseLsMovePoint(kemra::JsonRef(angles), out));
    // The first value is an angle of 1 radian about X, and a quaternion holds half angles, hence
    // cos(0.5) and sin(0.5). The fourth value plays no part.
    EXPECT_NEAR(out.pose.orientation[0], std::cos(0.5), 1e-12);
    EXPECT_NEAR(out.pose.orientation[1], std::sin(0.5), 1e-12);
    EXPECT_NEAR(out.pose.orientation[2], 0.0, 1e-12);
    EXPECT_NEAR(out.pose.orientation[3], 0.0, 1e-12);

    // Rz(c) Ry(b) Rx(a) for a = 0.3, b = 0.2, c = 0.1.
    const Json::Value zyx = parseJson(R"({"trans": [0, 0, 0], "rot": [0.3, 0.2, 0.1]})");
    ASSERT_TRUE(sdk::parseLsMovePoint(kemra::JsonRef(zyx), out));
    // Half of 0.3, 0.2 and 0.1, as the quaternion needs them.
    const double a = 0.15, b = 0.1, c = 0.05;
    // The real and the Z part both depend on the order of the rotations: the reverse order would
    // flip the sign of the second product in each. For the real part that product is about
    // 0.00075, far above the tolerance of 1e-12.
    EXPECT_NEAR(out.pose.orientation[0],
                std::cos(a) * std::cos(b) * std::cos(c) + std::sin(a) * std::sin(b) * std::sin(c),
                1e-12);
    EXPECT_NEAR(out.pose.orientation[3],
                std::cos(a) * std::cos(b) * std::sin(c) - std::sin(a) * std::sin(b) * std::cos(c),
                1e-12);
}

// The program's moves are its own while it runs, is paused or is stepped.
TEST_F(LsMoveLTest, RefusedWhileTheProgramIsUnderWay) {
    // LsData2 is stored so that the name in the path is valid and the refusal can come only from
    // the program's state.
    addRecipe(20, "LsData2");
    SetLaserWeldID("LsData1");
    for (const auto state : {tarnel_api::states::RS_RUNNING, tarnel_api::states::RS_PAUSED,
                             tarnel_api::states::RS_STEP}) {
        tarnel_api::states::sim::setRunningState(state);
        const kx::sdk::sim::Call call = lsmovel(R"({"path": [
            {"trans": [1, 0, 0], "traj": {"speed": 1}, "process_name": "LsData2"},
            {"trans": [2, 0, 0], "traj": {"speed": 1}, "prep_laser_off": true}]})");
        EXPECT_EQ(call.result.code(), -201) << state;
        EXPECT_TRUE(sent().empty()) << state;
        // The first element names LsData2, so an unchanged id shows that the refusal comes before
        // any name is left current.
        EXPECT_EQ(Iface_getLaserDataID(), "LsData1") << state;
    }
    // One line for each of the three states: the input is logged even when the command is then
    // refused.
    EXPECT_EQ(log.count("laser_weld_sdk.lsmovel receive:"), 3u);
}

// The trigger fires by the longest advance before the end, each action at its own advance.
TEST_F(LsMoveLTest, LaserOffTriggerOnRequest) {
    ASSERT_EQ(command("set_setting", wholeSettings(parseJson(R"({"feeder_enable": true})")))
                  .result.code(),
              0);
    // Three advances before the end of the move are set up, in milliseconds: 200 for the ramp, 100
    // for the wire and 50 for the laser delay. The longest, 200, decides when the trigger fires.
    Json::Value sets;
    sets["LsData1"] = sparseSet(parseJson(R"({"wire_feed_enable_end": true, "wire_mode_end": 0,
        "wire_feed_time_end": 100, "laser_off_mode": 0, "delay_time_end": 50,
        "ramp_value_end": 200})"));
    ASSERT_EQ(command("set_process_param", sets).result.code(), 0);
    SetLaserWeldID("LsData1");

    ASSERT_EQ(lsmovel(R"({"trans": [0, 0, 0], "traj": {"speed": 1}, "prep_laser_off": true})")
                  .result.code(),
              1);
    ASSERT_EQ(sent()[0].args.triggers().size(), 1u);
    const tarnel_api::const_data::pose::TriggerAPI trigger = sent()[0].args.triggers()[0];
    EXPECT_EQ(trigger.kind, 1);
    EXPECT_FALSE(trigger.flag);
    // The trigger takes seconds, so 200 ms becomes 0.2.
    EXPECT_DOUBLE_EQ(trigger.time, 0.2);
    std::thread(trigger.callback).join();
    // Each action waits for the trigger time less its own advance: 200 - 200 = 0 for the ramp, 200
    // - 100 = 100 for the wire and 200 - 50 = 150 for the laser.
    for (const char* line : {"delay_down_time = 0", "delay_wire_time = 100",
                             "delay_laser_time = 150", "trigger_time = 200"}) {
        EXPECT_TRUE(log.contains(std::string("LASERWELD TriggerWire:: ") + line)) << line;
    }

    ASSERT_EQ(lsmovel(R"({"trans": [0, 0, 0], "traj": {"speed": 1}})").result.code(), 1);
    EXPECT_TRUE(sent().back().args.triggers().empty());
    // Virtual welding outweighs the request: the same input that gave a trigger above now gives
    // none, though the move is still sent.
    ASSERT_EQ(command("set_virtual_welding", true).result.code(), 0);
    ASSERT_EQ(lsmovel(R"({"trans": [0, 0, 0], "traj": {"speed": 1}, "prep_laser_off": true})")
                  .result.code(),
              1);
    EXPECT_TRUE(sent().back().args.triggers().empty());
}

}  // namespace
}  // namespace laserweld::test
