/*
 * Drives IOWeldingMachine against the simulated board of HardwareTest and checks what it returns,
 * what it writes or stores, and whether the board was reached at all. A test usually wires
 * channels through resetConfig, which also empties the board's log and the user log, then calls
 * the machine and compares those logs with what it expects. Setters and getters are covered by
 * tables whose rows carry a name for the failure message. The other tests cover the port checks,
 * log messages, runtime faults, configuration changes between calls and a missing configuration.
 */
#include "hardware/analog_hardware/io_welding_machine.h"
#include "hardware_fixture.h"

namespace {

using namespace hwtest;
using board::Kind;
namespace ch = io_channels;
using M = IOWeldingMachine;
using Reports = std::vector<std::pair<std::string, std::string>>;

class IOWeldingMachineTest : public HardwareTest {
  protected:
    // Built with the fixture, before SetUp registers the configuration object, so the machine has
    // to find its configuration later than in its constructor.
    IOWeldingMachine machine;
};

// A row can expect no writes and still have touched set: a register is first asked whether it
// fits, and that question reaches the board even when the write is then refused.
struct SetCase {
    const char* what;
    Configure config;
    Setter<M> call;
    int rc;
    // Compared whole and in order, so an empty list demands that no write got through.
    std::vector<Written> writes;
    bool touched;  // whether the board saw any call
};

// Pins down which overload serves which channel. The double overload works for native channels and
// "AO" registers, the int overload for group channels and "GO" registers, and a mismatch gives
// MACHINE_RET_UNSUPPORTED. Switches treat each type other than register as native. A channel that
// is switched off answers MACHINE_RET_DISABLED before the board is reached, except wire enable,
// which ignores the feed flag.
TEST_F(IOWeldingMachineTest, SetterMatrix) {
    // Channel types are 0 for native, 1 for group and 2 for register; 5 and 9 are none of these.
    // The number after a register's name is its index, which must turn up again in the expected
    // write. A negative int keeps its bits on a group output: -1 arrives at GO_P as 4294967295.
    // R_AOGO_RO fits "GO" but is read-only, so it is refused after the board was asked.
    const std::vector<SetCase> cases = {
        {"power off, double",
         off(ch::kPower, 0, "AO_P"),
         setter<M>(&M::setLaserPower, 5.5),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"power off, int",
         off(ch::kPower, 1, "GO_P"),
         setter<M>(&M::setLaserPower, 5),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"power native, double",
         wire(ch::kPower, 0, "AO_P"),
         setter<M>(&M::setLaserPower, 5.5),
         MACHINE_RET_OK,
         {{Kind::AO, "AO_P", 0, 5.5}},
         true},
        {"power native, int",
         wire(ch::kPower, 0, "AO_P"),
         setter<M>(&M::setLaserPower, 5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"power group, double",
         wire(ch::kPower, 1, "GO_P"),
         setter<M>(&M::setLaserPower, 5.5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"power group, int",
         wire(ch::kPower, 1, "GO_P"),
         setter<M>(&M::setLaserPower, 7),
         MACHINE_RET_OK,
         {{Kind::GO, "GO_P", 0, 7.0}},
         true},
        {"power group, negative int",
         wire(ch::kPower, 1, "GO_P"),
         setter<M>(&M::setLaserPower, -1),
         MACHINE_RET_OK,
         {{Kind::GO, "GO_P", 0, 4294967295.0}},
         true},
        {"power register, double",
         wire(ch::kPower, 2, "R_AO", 2),
         setter<M>(&M::setLaserPower, 5.5),
         MACHINE_RET_OK,
         {{Kind::Register, "R_AO", 2, 5.5}},
         true},
        {"power register, int",
         wire(ch::kPower, 2, "R_GO", 1),
         setter<M>(&M::setLaserPower, 7),
         MACHINE_RET_OK,
         {{Kind::Register, "R_GO", 1, 7.0}},
         true},
        {"power register not AO, double",
         wire(ch::kPower, 2, "R_GO"),
         setter<M>(&M::setLaserPower, 5.5),
         MACHINE_RET_UNSUPPORTED,
         {},
         true},
        {"power register not writable, int",
         wire(ch::kPower, 2, "R_AOGO_RO"),
         setter<M>(&M::setLaserPower, 5),
         MACHINE_RET_UNSUPPORTED,
         {},
         true},
        {"power type 5, double",
         wire(ch::kPower, 5, "AO_P"),
         setter<M>(&M::setLaserPower, 5.5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"power type 5, int",
         wire(ch::kPower, 5, "GO_P"),
         setter<M>(&M::setLaserPower, 5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"frequency off",
         off(ch::kFrequency, 0, "AO_F"),
         setter<M>(&M::setLaserFrequency, 1.0),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"frequency native",
         wire(ch::kFrequency, 0, "AO_F"),
         setter<M>(&M::setLaserFrequency, 500.0),
         MACHINE_RET_OK,
         {{Kind::AO, "AO_F", 0, 500.0}},
         true},
        {"frequency group",
         wire(ch::kFrequency, 1, "GO_P"),
         setter<M>(&M::setLaserFrequency, 9),
         MACHINE_RET_OK,
         {{Kind::GO, "GO_P", 0, 9.0}},
         true},
        {"duty cycle off",
         off(ch::kDutyCycle, 1, "GO_P"),
         setter<M>(&M::setLaserDutyCycle, 1),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"duty cycle native",
         wire(ch::kDutyCycle, 0, "AO_D"),
         setter<M>(&M::setLaserDutyCycle, 80.0),
         MACHINE_RET_OK,
         {{Kind::AO, "AO_D", 0, 80.0}},
         true},
        {"duty cycle register",
         wire(ch::kDutyCycle, 2, "R_GO", 3),
         setter<M>(&M::setLaserDutyCycle, 80),
         MACHINE_RET_OK,
         {{Kind::Register, "R_GO", 3, 80.0}},
         true},
        {"laser enable native",
         wire(ch::kLaserEnable, 0, "DO_EN"),
         setter<M>(&M::setLaserEnable, true),
         MACHINE_RET_OK,
         {{Kind::DO, "DO_EN", 0, 1.0}},
         true},
        {"laser enable group is native",
         wire(ch::kLaserEnable, 1, "DO_EN"),
         setter<M>(&M::setLaserEnable, true),
         MACHINE_RET_OK,
         {{Kind::DO, "DO_EN", 0, 1.0}},
         true},
        {"laser enable type 9 is native",
         wire(ch::kLaserEnable, 9, "DO_EN"),
         setter<M>(&M::setLaserEnable, false),
         MACHINE_RET_OK,
         {{Kind::DO, "DO_EN", 0, 0.0}},
         true},
        {"laser enable register",
         wire(ch::kLaserEnable, 2, "R_DO", 3),
         setter<M>(&M::setLaserEnable, true),
         MACHINE_RET_OK,
         {{Kind::Register, "R_DO", 3, 1.0}},
         true},
        {"laser enable read-only register",
         wire(ch::kLaserEnable, 2, "R_DO_RO"),
         setter<M>(&M::setLaserEnable, true),
         MACHINE_RET_UNSUPPORTED,
         {},
         true},
        {"red light off",
         off(ch::kRedLight, 0, "DO_RED"),
         setter<M>(&M::setLaserRedLightEnable, true),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"red light on",
         wire(ch::kRedLight, 0, "DO_RED"),
         setter<M>(&M::setLaserRedLightEnable, true),
         MACHINE_RET_OK,
         {{Kind::DO, "DO_RED", 0, 1.0}},
         true},
        {"gas, no enabled flag",
         wire(ch::kGasProtect, 0, "DO_GAS"),
         setter<M>(&M::setLaserGasEnable, true),
         MACHINE_RET_OK,
         {{Kind::DO, "DO_GAS", 0, 1.0}},
         true},
        {"wire enable ignores the feed flag",
         off(ch::kWireFeed, 0, "DO_FEED"),
         setter<M>(&M::setWireEnable, true),
         MACHINE_RET_OK,
         {{Kind::DO, "DO_FEED", 0, 1.0}},
         true},
        {"missing native port",
         wire(ch::kLaserEnable, 0, "NOPE"),
         setter<M>(&M::setLaserEnable, true),
         MACHINE_RET_IO_FAILED,
         {},
         true},
    };
    for (const auto& c : cases) {
        // Goes back to the default configuration before applying the row, so no channel wired by
        // an earlier row remains. It has to come before the call, because it also clears the logs
        // compared below.
        resetConfig(c.config);
        EXPECT_EQ(c.call(machine), c.rc) << c.what;
        EXPECT_EQ(boardWrites(), c.writes) << c.what;
        // The access list holds existence and compatibility queries as well as writes, so it can
        // be filled while the write list is empty.
        EXPECT_EQ(!board::accesses().empty(), c.touched) << c.what;
    }
}

// The preset and the expected out-value together show whether the getter stored something. A
// preset of -1 that is still -1 means the value was left alone; a preset of 1 that becomes 0 means
// false was stored.
struct GetCase {
    const char* what;
    Configure config;
    Getter<M> call;
    double preset;  // out-value before the call
    int rc;
    double out;  // out-value after the call
    bool touched;
};

// Switched-off channels behave in two ways. Numeric getters answer MACHINE_RET_READ_FAILED and
// leave the out-value alone. Digital getters answer MACHINE_RET_DISABLED and store a default:
// false for light, alarm and wire feed, but true for gas.
TEST_F(IOWeldingMachineTest, GetterMatrix) {
    // Set once for all rows: resetConfig clears the logs and the configuration but leaves the
    // board's values in place.
    ASSERT_TRUE(board::setValue(Kind::AI, "AI_P", 3.5));
    ASSERT_TRUE(board::setValue(Kind::GI, "GI_P", 12));
    ASSERT_TRUE(board::setValue(Kind::DI, "DI_LIGHT", 1));
    ASSERT_TRUE(board::setValue(Kind::AO, "AO_P", 640.5));
    // Above the int32 maximum of 2147483647, so a read-back that went through a signed number
    // would show -294967296 instead.
    ASSERT_TRUE(board::setValue(Kind::GO, "GO_P", 4000000000.0));
    ASSERT_TRUE(board::setRegister("R_AI", 1, 2.25));
    ASSERT_TRUE(board::setRegister("R_DI", 2, 1));
    ASSERT_TRUE(board::setRegister("R_AO", 0, 33.5));
    // The opposite case: a "GO" register is read back as signed, so -1 must come out as -1.0 and
    // not as 4294967295.0. Its row presets 0, because a preset of -1 would hide a value that was
    // never stored.
    ASSERT_TRUE(board::setRegister("R_GO", 0, -1));
    // GetLaserPowerFeedback has a double and an int overload, so the value type is spelled out to
    // select one; the getters below it leave it to deduction.
    const auto feedbackD = getter<M, double>(&M::GetLaserPowerFeedback);
    const auto feedbackI = getter<M, int>(&M::GetLaserPowerFeedback);
    const auto light = getter(&M::GetLightFeedBack);
    const auto power = getter(&M::GetLaserPower);
    // Power feedback keeps to one overload per channel type, and a register works only with
    // double: the int call is refused without reaching the board. The power read-back has a single
    // double getter, which serves native, group and register channels alike. The duty cycle row
    // borrows AO_P, since the port comes from the configuration and not from the quantity being
    // read.
    const std::vector<GetCase> cases = {
        {"feedback off, double", off(ch::kPowerFeedback, 0, "AI_P"), feedbackD, -1,
         MACHINE_RET_READ_FAILED, -1, false},
        {"feedback off, int", off(ch::kPowerFeedback, 1, "GI_P"), feedbackI, -1,
         MACHINE_RET_READ_FAILED, -1, false},
        {"feedback native, double", wire(ch::kPowerFeedback, 0, "AI_P"), feedbackD, -1,
         MACHINE_RET_OK, 3.5, true},
        {"feedback native, int", wire(ch::kPowerFeedback, 0, "AI_P"), feedbackI, -1,
         MACHINE_RET_UNSUPPORTED, -1, false},
        {"feedback group, double", wire(ch::kPowerFeedback, 1, "GI_P"), feedbackD, -1,
         MACHINE_RET_UNSUPPORTED, -1, false},
        {"feedback group, int", wire(ch::kPowerFeedback, 1, "GI_P"), feedbackI, -1, MACHINE_RET_OK,
         12, true},
        {"feedback register, double", wire(ch::kPowerFeedback, 2, "R_AI", 1), feedbackD, -1,
         MACHINE_RET_OK, 2.25, true},
        {"feedback register, int", wire(ch::kPowerFeedback, 2, "R_AI", 1), feedbackI, -1,
         MACHINE_RET_UNSUPPORTED, -1, false},
        {"feedback register not AI", wire(ch::kPowerFeedback, 2, "R_GI"), feedbackD, -1,
         MACHINE_RET_UNSUPPORTED, -1, true},
        {"feedback type 5", wire(ch::kPowerFeedback, 5, "AI_P"), feedbackD, -1,
         MACHINE_RET_UNSUPPORTED, -1, false},
        {"light off stores false", off(ch::kLightFeedback, 0, "DI_LIGHT"), light, 1,
         MACHINE_RET_DISABLED, 0, false},
        {"light native", wire(ch::kLightFeedback, 0, "DI_LIGHT"), light, 0, MACHINE_RET_OK, 1,
         true},
        {"light group is native", wire(ch::kLightFeedback, 1, "DI_LIGHT"), light, 0, MACHINE_RET_OK,
         1, true},
        {"light register", wire(ch::kLightFeedback, 2, "R_DI", 2), light, 0, MACHINE_RET_OK, 1,
         true},
        {"light register not DI", wire(ch::kLightFeedback, 2, "R_AI"), light, 0,
         MACHINE_RET_UNSUPPORTED, 0, true},
        {"light missing port", wire(ch::kLightFeedback, 0, "NOPE"), light, 1, MACHINE_RET_IO_FAILED,
         1, true},
        {"alarm off stores false", off(ch::kLaserAlarm, 0, "DI_ALARM"), getter(&M::GetLaserAlarm),
         1, MACHINE_RET_DISABLED, 0, false},
        {"gas feedback off stores true", off(ch::kShieldGasFeedback, 0, "DI_GAS"),
         getter(&M::GetGasFeedBack), 0, MACHINE_RET_DISABLED, 1, false},
        {"wire feedback off stores false", off(ch::kWireFeedFeedback, 0, "DI_WFEED"),
         getter(&M::GetWireFeedBack), 1, MACHINE_RET_DISABLED, 0, false},
        {"power read-back off", off(ch::kPower, 0, "AO_P"), power, -1, MACHINE_RET_READ_FAILED, -1,
         false},
        {"power read-back native", wire(ch::kPower, 0, "AO_P"), power, -1, MACHINE_RET_OK, 640.5,
         true},
        {"power read-back group", wire(ch::kPower, 1, "GO_P"), power, -1, MACHINE_RET_OK,
         4000000000.0, true},
        {"power read-back AO register", wire(ch::kPower, 2, "R_AO"), power, -1, MACHINE_RET_OK,
         33.5, true},
        {"power read-back GO register", wire(ch::kPower, 2, "R_GO"), power, 0, MACHINE_RET_OK, -1.0,
         true},
        {"power read-back type 5", wire(ch::kPower, 5, "AO_P"), power, -1, MACHINE_RET_UNSUPPORTED,
         -1, false},
        {"frequency read-back off", off(ch::kFrequency, 0, "AO_F"), getter(&M::GetLaserFrequency),
         -1, MACHINE_RET_READ_FAILED, -1, false},
        {"duty cycle read-back", wire(ch::kDutyCycle, 0, "AO_P"), getter(&M::GetLaserDutyCycle), -1,
         MACHINE_RET_OK, 640.5, true},
    };
    for (const auto& c : cases) {
        resetConfig(c.config);
        double out = c.preset;
        EXPECT_EQ(c.call(machine, out), c.rc) << c.what;
        // Exact comparison works because the fractions used, such as 2.25, 3.5 and 640.5, are
        // exact in both float and double.
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(!board::accesses().empty(), c.touched) << c.what;
    }
}

// The IO type follows from the channel type alone. Power, frequency and duty cycle share one
// mapping, in which group gives 3, the number of IOTYPE_GO. Feedback differs for registers:
// channel type 2 gives 4, the same as a native channel. The unknown type 5 gets the native answer
// on both sides.
TEST_F(IOWeldingMachineTest, IoTypesFollowTheChannelTypeWhateverTheFlag) {
    struct Case {
        int channelType;
        int output;
        int feedback;
    };
    const std::vector<Case> cases = {{0, 1, 4}, {1, 3, 6}, {2, 7, 4}, {5, 1, 4}};
    for (const auto& c : cases) {
        resetConfig([&](Config& cfg) {
            // Only the types are set; ports and enabled flags stay at their defaults, so the
            // answers cannot depend on them.
            cfg.power_type = cfg.frequency_type = cfg.duty_cycle_type = c.channelType;
            cfg.power_feedback_type = c.channelType;
        });
        EXPECT_EQ(machine.GetLaserPowerIOtype(), c.output) << c.channelType;
        EXPECT_EQ(machine.GetLaserFrequencyIOtype(), c.output) << c.channelType;
        EXPECT_EQ(machine.GetLaserDutyCycleIOtype(), c.output) << c.channelType;
        EXPECT_EQ(machine.GetLaserPowerFeedbackIOtype(), c.feedback) << c.channelType;
        // The answer has to come from the configuration, without asking the board.
        EXPECT_TRUE(board::accesses().empty());
    }
}

// Separates two failures that return the same code when a setter is called: a register of the
// wrong kind is only logged, while a missing one also reaches the user log.
TEST_F(IOWeldingMachineTest, RegisterOfTheWrongKindLogsWithoutUserLog) {
    // The board offers R_GO for "GO" only, and a double needs "AO".
    resetConfig(wire(ch::kPower, 2, "R_GO"));
    g3::CapturedLog log;
    EXPECT_EQ(machine.setLaserPower(5.5), MACHINE_RET_UNSUPPORTED);
    EXPECT_TRUE(log.contains("REG 端口类型不兼容, port=R_GO, io_type=AO", g3::ERROR.value));
    EXPECT_TRUE(ul::sim::reports().empty());
    // A missing register is reported on every access.
    resetConfig(wire(ch::kPower, 2, "NO_REG"));
    EXPECT_EQ(machine.setLaserPower(5.5), MACHINE_RET_UNSUPPORTED);
    // One report, because the setter asks for a single kind; the port check of the same channel
    // tries two kinds and reports twice.
    EXPECT_EQ(portReports(), (Reports{{"1003101.Port", "NO_REG"}}));
}

// A register write returns the runtime's own code, here 77. A signal setter only learns that it
// failed, so its fault becomes MACHINE_RET_IO_FAILED.
TEST_F(IOWeldingMachineTest, HostFailuresPassThrough) {
    resetConfig(both(wire(ch::kPower, 2, "R_AO"), wire(ch::kGasProtect, 0, "DO_GAS")));
    board::injectFault(board::Operation::Write, "R_AO", 77);
    board::injectFault(board::Operation::Set, "DO_GAS");
    EXPECT_EQ(machine.setLaserPower(5.5), 77);
    // Starts after the power call, so the captured text belongs to the gas call alone.
    g3::CapturedLog log;
    EXPECT_EQ(machine.setLaserGasEnable(true), MACHINE_RET_IO_FAILED);
    EXPECT_TRUE(log.contains(
        "setLaserGasEnable ret =  " + std::to_string(MACHINE_RET_IO_FAILED) + ",port_name = DO_GAS",
        g3::WARN.value));
    // Both faults stopped the value, so neither attempt may count as a write.
    EXPECT_TRUE(board::writes().empty());
}

// The line is a warning even when the call succeeds, so the return code in its text, not its
// level, tells success from failure.
TEST_F(IOWeldingMachineTest, GasLogsEveryCall) {
    resetConfig(wire(ch::kGasProtect, 0, "DO_GAS"));
    g3::CapturedLog log;
    EXPECT_EQ(machine.setLaserGasEnable(false), MACHINE_RET_OK);
    EXPECT_TRUE(log.contains("setLaserGasEnable ret =  0,port_name = DO_GAS", g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD::io_welding_machine.cpp:", g3::WARN.value));
}

// The accesses are compared by number and position, so an extra query in init, or a different
// order, fails this test.
TEST_F(IOWeldingMachineTest, OnlyLaserAndGasAreCheckedWhenNothingElseIsEnabled) {
    resetConfig(both(wire(ch::kLaserEnable, 0, "DO_EN"), wire(ch::kGasProtect, 0, "DO_GAS")));
    EXPECT_TRUE(machine.init());
    // Taken before checkPortExist runs, since that call queries the board again.
    const auto accesses = board::accesses();
    // An assertion that ends the test, because the lines below index both entries.
    ASSERT_EQ(accesses.size(), 2u);
    EXPECT_EQ(accesses[0].operation, "IsDoExist");
    EXPECT_EQ(accesses[0].name, "DO_EN");
    EXPECT_EQ(accesses[1].name, "DO_GAS");
    // The leftover entry shows that checkPortExist empties the list itself instead of appending to
    // it.
    std::vector<std::string> missing{"stale"};
    EXPECT_TRUE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(ul::sim::reports().empty());
}

// A failed check must not end the run: a port that fails early may not hide the ones after it.
// Both init and checkPortExist have to go through the whole list and report alike.
TEST_F(IOWeldingMachineTest, EveryCheckRunsAndFailingPortsAreListedInOrder) {
    // Each wire call changes only its own channel's fields, so they can be applied to one
    // configuration in turn. R_AI exists but is offered only for "AI", so as light feedback it
    // fails by type rather than by absence.
    const Configure config = [](Config& c) {
        wire(ch::kLaserEnable, 0, "NO_EN")(c);
        wire(ch::kPower, 2, "NO_REG")(c);
        wire(ch::kRedLight, 0, "DO_RED")(c);
        wire(ch::kGasProtect, 0, "DO_GAS")(c);
        wire(ch::kWireSpeed, 1, "GO_W")(c);
        wire(ch::kSwingJob, 0, "")(c);  // enabled without a port: not checked
        wire(ch::kProcessJob, 0, "NO_JOB")(c);
        wire(ch::kPowerFeedback, 1, "GI_P")(c);
        wire(ch::kLightFeedback, 2, "R_AI")(c);
        wire(ch::kShieldGasFeedback, 0, "DI_GAS")(c);
        wire(ch::kWireFeedFeedback, 0, "NO_WF")(c);
        off(ch::kLaserAlarm, 0, "NO_ALARM")(c);  // disabled: not checked
    };
    // NO_REG stands twice because a numeric register is tried as "AO" and then as "GO", and each
    // try reports that it is missing. R_AI stands once, since a digital check tries only "DI".
    const Reports expectedReports = {
        {"1003101.Port", "NO_EN"},  {"1003101.Port", "NO_REG"},  {"1003101.Port", "NO_REG"},
        {"1003101.Port", "NO_JOB"}, {"1003101.RegType", "R_AI"}, {"1003101.Port", "NO_WF"},
    };
    resetConfig(config);
    EXPECT_FALSE(machine.init());
    EXPECT_EQ(portReports(), expectedReports);

    // Emptied so that the reports of checkPortExist are compared on their own, not added to those
    // of init.
    ul::sim::clear();
    std::vector<std::string> missing{"stale"};
    EXPECT_FALSE(machine.checkPortExist(missing));
    // Each failing channel adds its port once, so NO_REG appears once here although it was
    // reported twice.
    EXPECT_EQ(missing, (std::vector<std::string>{"NO_EN", "NO_REG", "NO_JOB", "R_AI", "NO_WF"}));
    EXPECT_EQ(portReports(), expectedReports);
    // Checking ports must not move an output.
    EXPECT_TRUE(board::writes().empty());
}

// Type 0 means a group output for the job channels, not an analog one: GO_JOB passes with type 0,
// while AO_P fails even with type 1 because no GO has that name.
TEST_F(IOWeldingMachineTest, JobChannelsAreGroupOutputs) {
    struct Case {
        Configure config;
        bool ok;
        Reports reports;
    };
    // Laser enable and gas are checked in every run, so they are wired to existing ports to keep
    // their reports out of the comparison.
    const Configure base =
        both(wire(ch::kLaserEnable, 0, "DO_EN"), wire(ch::kGasProtect, 0, "DO_GAS"));
    // The two failing registers differ in cause: R_AOGO_RO fits "GO" but is read-only, which gives
    // RegWritable, while R_AO does not fit at all, which gives RegType. In the last row the port
    // does not exist, but the channel is off and so is not checked.
    const std::vector<Case> cases = {
        {both(base, wire(ch::kSwingJob, 0, "GO_JOB")), true, {}},
        {both(base, wire(ch::kSwingJob, 1, "AO_P")), false, {{"1003101.Port", "AO_P"}}},
        {both(base, wire(ch::kProcessJob, 2, "R_GO")), true, {}},
        {both(base, wire(ch::kProcessJob, 2, "R_AOGO_RO")),
         false,
         {{"1003101.RegWritable", "R_AOGO_RO"}}},
        {both(base, wire(ch::kProcessJob, 2, "R_AO")), false, {{"1003101.RegType", "R_AO"}}},
        {both(base, off(ch::kProcessJob, 0, "NOPE")), true, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        resetConfig(cases[i].config);
        EXPECT_EQ(machine.init(), cases[i].ok) << i;
        EXPECT_EQ(portReports(), cases[i].reports) << i;
    }
}

// Changes the wiring through configure and not resetConfig, so the board's log runs on and the
// last comparison sees the writes from all stages.
TEST_F(IOWeldingMachineTest, ConfigurationChangeTakesEffectWithTheNextCall) {
    resetConfig(wire(ch::kPower, 0, "AO_P"));
    EXPECT_EQ(machine.setLaserPower(1.5), MACHINE_RET_OK);
    configure(wire(ch::kPower, 0, "AO_F"));
    EXPECT_EQ(machine.setLaserPower(2.5), MACHINE_RET_OK);
    configure(wire(ch::kPower, 1, "GO_P"));
    EXPECT_EQ(machine.GetLaserPowerIOtype(), IOTYPE_GO);
    EXPECT_EQ(machine.setLaserPower(3), MACHINE_RET_OK);
    // Port and type stay as they were and only the flag changes, so the refusal is due to the flag
    // alone; the 4 is missing from the expected writes.
    configure(off(ch::kPower, 1, "GO_P"));
    EXPECT_EQ(machine.setLaserPower(4), MACHINE_RET_DISABLED);
    EXPECT_EQ(boardWrites(), (std::vector<Written>{{Kind::AO, "AO_P", 0, 1.5},
                                                   {Kind::AO, "AO_F", 0, 2.5},
                                                   {Kind::GO, "GO_P", 0, 3.0}}));
}

// Without a configuration the calls answer MACHINE_RET_IO_FAILED, the type queries answer
// IOTYPE_NONE and both checks fail, all without reaching the board.
TEST_F(IOWeldingMachineTest, WithoutTheIoConfigurationNothingIsTouched) {
    // The fixture's own pointer keeps the object alive, so what fails afterwards is the lookup by
    // name.
    kemra::data::mgr().clear();
    board::clearLog();
    g3::CapturedLog log;
    EXPECT_FALSE(machine.init());
    std::vector<std::string> missing{"stale"};
    EXPECT_FALSE(machine.checkPortExist(missing));
    // The list is emptied even though no check could run, so an empty list alone does not mean
    // that the ports are fine; the return value decides.
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(machine.setLaserEnable(true), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(machine.setLaserPower(1.0), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(machine.setLaserGasEnable(true), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(machine.GetLaserPowerIOtype(), IOTYPE_NONE);
    EXPECT_EQ(machine.GetLaserPowerFeedbackIOtype(), IOTYPE_NONE);
    bool b = true;
    double d = 7.0;
    EXPECT_EQ(machine.GetGasFeedBack(&b), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(machine.GetLaserPower(&d), MACHINE_RET_IO_FAILED);
    EXPECT_TRUE(b);
    // The preset has to survive a failed read.
    EXPECT_EQ(d, 7.0);
    EXPECT_TRUE(board::accesses().empty());
    EXPECT_TRUE(log.contains("weld_io_config not found", g3::ERROR.value));

    // An object of that name holding another type counts as missing.
    ASSERT_TRUE(kemra::data::mgr().add(
        std::make_shared<kemra::TDataObject<int>>(laserweld::WELD_IO_CONFIG, 1)));
    EXPECT_EQ(machine.setLaserEnable(true), MACHINE_RET_IO_FAILED);
    EXPECT_TRUE(board::accesses().empty());
}

// A second machine is needed because the constructor's message must fall within the capture, and
// the fixture's machine was built before it began. That message is logged at error level although
// nothing has failed.
TEST_F(IOWeldingMachineTest, IsNeitherEmptyNorSimulated) {
    g3::CapturedLog log;
    IOWeldingMachine other;
    EXPECT_TRUE(log.contains("LaserWeldDataModule new IOWeldingMachine", g3::ERROR.value));
    EXPECT_FALSE(other.isEmpty());
    EXPECT_FALSE(other.isSimuMachine());
}

}  // namespace
