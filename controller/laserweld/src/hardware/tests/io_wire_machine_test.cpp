/*
 * Checks IOWireMachine against a simulated board that logs accesses and holds port and register
 * values. A test installs an IO configuration, calls the machine, then compares the return code,
 * the writes, the logged accesses and sometimes the reports or log lines. The setter and getter
 * tables run one machine through many configurations, so they also rely on each call reading the
 * current configuration. Disabled channels, unsupported channel types and failed board calls must
 * be told apart by return code, and a getter that fails must leave the caller's value as it was.
 */
#include "hardware/analog_hardware/io_wire_machine.h"
#include "hardware_fixture.h"

namespace {

using namespace hwtest;
using board::Kind;
namespace ch = io_channels;
using M = IOWireMachine;
using Reports = std::vector<std::pair<std::string, std::string>>;

// GoogleTest builds a new fixture for each TEST_F, so tests share no machine, while all rows of a
// table within one test do.
class IOWireMachineTest : public HardwareTest {
  protected:
    IOWireMachine machine;
};

// One row of the setter table: install config, make the call, then compare the three outcomes
// below.
struct SetCase {
    const char* what;
    Configure config;
    // The argument given to setter picks the SetWireSpeed overload: 5.5 selects the double form
    // and 5 the int form, which accept different channel types.
    Setter<M> call;
    int rc;
    std::vector<Written> writes;
    // True when the board logged any access, even one that wrote nothing. A missing AO port gives
    // no write but true, whereas an overload that does not fit a native or group channel is
    // refused before the board is reached and gives false.
    bool touched;
};

// The second argument of wire and off is the channel type: 0 is a native port, 1 a group port and
// 2 a register, whose index comes last. Native takes just the double form and group just the int
// form. A register takes the double form whatever its kind, so 5.5 sent to R_GO is held as 5.0,
// but the int form first looks the register up and refuses R_AO. Type 5 is refused in both forms.
TEST_F(IOWireMachineTest, SpeedSetterMatrix) {
    const std::vector<SetCase> cases = {
        {"off, double",
         off(ch::kWireSpeed, 0, "AO_W"),
         setter<M>(&M::SetWireSpeed, 5.5),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"off, int",
         off(ch::kWireSpeed, 1, "GO_W"),
         setter<M>(&M::SetWireSpeed, 5),
         MACHINE_RET_DISABLED,
         {},
         false},
        {"native, double",
         wire(ch::kWireSpeed, 0, "AO_W"),
         setter<M>(&M::SetWireSpeed, 5.5),
         MACHINE_RET_OK,
         {{Kind::AO, "AO_W", 0, 5.5}},
         true},
        {"native missing, double",
         wire(ch::kWireSpeed, 0, "NOPE"),
         setter<M>(&M::SetWireSpeed, 5.5),
         MACHINE_RET_IO_FAILED,
         {},
         true},
        {"native, int",
         wire(ch::kWireSpeed, 0, "AO_W"),
         setter<M>(&M::SetWireSpeed, 5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"group, double",
         wire(ch::kWireSpeed, 1, "GO_W"),
         setter<M>(&M::SetWireSpeed, 5.5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"group, int",
         wire(ch::kWireSpeed, 1, "GO_W"),
         setter<M>(&M::SetWireSpeed, 12),
         MACHINE_RET_OK,
         {{Kind::GO, "GO_W", 0, 12.0}},
         true},
        // The double form writes any register; the port check at creation vetted it.
        {"register not AO, double",
         wire(ch::kWireSpeed, 2, "R_GO", 1),
         setter<M>(&M::SetWireSpeed, 5.5),
         MACHINE_RET_OK,
         {{Kind::Register, "R_GO", 1, 5.0}},
         true},
        {"register, int",
         wire(ch::kWireSpeed, 2, "R_GO", 2),
         setter<M>(&M::SetWireSpeed, 12),
         MACHINE_RET_OK,
         {{Kind::Register, "R_GO", 2, 12.0}},
         true},
        {"register not GO, int",
         wire(ch::kWireSpeed, 2, "R_AO"),
         setter<M>(&M::SetWireSpeed, 12),
         MACHINE_RET_UNSUPPORTED,
         {},
         true},
        {"type 5, double",
         wire(ch::kWireSpeed, 5, "AO_W"),
         setter<M>(&M::SetWireSpeed, 5.5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
        {"type 5, int",
         wire(ch::kWireSpeed, 5, "GO_W"),
         setter<M>(&M::SetWireSpeed, 5),
         MACHINE_RET_UNSUPPORTED,
         {},
         false},
    };
    // The writes are compared as a whole list, so a row passes only if resetConfig has also
    // dropped the accesses logged by the row before it.
    for (const auto& c : cases) {
        resetConfig(c.config);
        EXPECT_EQ(c.call(machine), c.rc) << c.what;
        EXPECT_EQ(boardWrites(), c.writes) << c.what;
        EXPECT_EQ(!board::accesses().empty(), c.touched) << c.what;
    }
}

// The six on/off outputs share one contract, so each goes through the same five configurations:
// disabled, native, group, writable register and a register that cannot be driven.
TEST_F(IOWireMachineTest, DigitalOutputsDriveTheirChannel) {
    struct Output {
        const char* name;
        ChannelFields fields;
        // Bound to true in each row, which is why the expected value written is 1.0 throughout.
        Setter<M> on;
        const char* port;
    };
    const std::vector<Output> outputs = {
        {"feed", ch::kWireFeed, setter<M>(&M::SetWireFeedEnable, true), "DO_FEED"},
        {"retract", ch::kRetractDirection, setter<M>(&M::SetWireRetractDirectionEnable, true),
         "DO_RETRACT"},
        {"manual feed", ch::kManualWireFeed, setter<M>(&M::SetWireManualFeedEnable, true),
         "DO_MFEED"},
        {"manual retract", ch::kManualRetract, setter<M>(&M::SetWireManualRetractEnable, true),
         "DO_MRETRACT"},
        {"stick check", ch::kAdhesionDetectionEn, setter<M>(&M::SetWireCheckEnable, true),
         "DO_STICK"},
        {"ramp down", ch::kDescentSignal, setter<M>(&M::SetRampDownSignal, true), "DO_DESCENT"},
    };
    for (const auto& o : outputs) {
        // The port named here exists, so the refusal comes from the enabled flag alone, and it
        // must come before any board access.
        resetConfig(off(o.fields, 0, o.port));
        EXPECT_EQ(o.on(machine), MACHINE_RET_DISABLED) << o.name;
        EXPECT_TRUE(board::accesses().empty()) << o.name;

        resetConfig(wire(o.fields, 0, o.port));
        EXPECT_EQ(o.on(machine), MACHINE_RET_OK) << o.name;
        EXPECT_EQ(boardWrites(), (std::vector<Written>{{Kind::DO, o.port, 0, 1.0}})) << o.name;

        resetConfig(wire(o.fields, 1, o.port));  // a group type is driven as a native output
        EXPECT_EQ(o.on(machine), MACHINE_RET_OK) << o.name;
        EXPECT_EQ(boardWrites(), (std::vector<Written>{{Kind::DO, o.port, 0, 1.0}})) << o.name;

        // The register index has to reach the board: index 3 is configured and the write must land
        // in cell 3, not in cell 0.
        resetConfig(wire(o.fields, 2, "R_DO", 3));
        EXPECT_EQ(o.on(machine), MACHINE_RET_OK) << o.name;
        EXPECT_EQ(boardWrites(), (std::vector<Written>{{Kind::Register, "R_DO", 3, 1.0}}))
            << o.name;

        // The setter refuses this register quietly. The port check run by init reports the same
        // register under 1003101.RegWritable, but a setter call must add no report.
        resetConfig(wire(o.fields, 2, "R_DO_RO"));
        EXPECT_EQ(o.on(machine), MACHINE_RET_UNSUPPORTED) << o.name;
        EXPECT_TRUE(board::writes().empty()) << o.name;
        EXPECT_TRUE(ul::sim::reports().empty()) << o.name;
    }
}

// The log line names the port about to be driven, so it appears only once the channel is known to
// be enabled, and it appears even when the write then fails, as with the missing port NOPE.
TEST_F(IOWireMachineTest, FeedAndRetractLogBeforeWriting) {
    g3::CapturedLog log;
    resetConfig(off(ch::kWireFeed, 0, "DO_FEED"));
    EXPECT_EQ(machine.SetWireFeedEnable(true), MACHINE_RET_DISABLED);
    EXPECT_EQ(log.count("SetWireFeedEnable"), 0u);

    // Both channels are wired at once so that one captured log covers a feed output that works and
    // a retract output that fails.
    resetConfig(both(wire(ch::kWireFeed, 0, "DO_FEED"), wire(ch::kRetractDirection, 0, "NOPE")));
    EXPECT_EQ(machine.SetWireFeedEnable(true), MACHINE_RET_OK);
    EXPECT_EQ(machine.SetWireFeedEnable(false), MACHINE_RET_OK);
    // The text is matched literally, including the two spaces after the method name, so a change
    // of wording in the machine breaks this test.
    EXPECT_TRUE(log.contains("SetWireFeedEnable  benable= 1, port_name= DO_FEED", g3::WARN.value));
    EXPECT_TRUE(log.contains("SetWireFeedEnable  benable= 0, port_name= DO_FEED", g3::WARN.value));
    EXPECT_EQ(machine.SetWireRetractDirectionEnable(true), MACHINE_RET_IO_FAILED);
    EXPECT_TRUE(log.contains("Wire feed back port_name = NOPE", g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD::io_wire_machine.cpp:", g3::WARN.value));
}

TEST_F(IOWireMachineTest, WireEnableDoesNothing) {
    // With the configuration gone, SetWireFeedEnable would answer MACHINE_RET_IO_FAILED, so
    // MACHINE_RET_OK here shows that setWireEnable never asks for it.
    kemra::data::mgr().clear();  // not even the configuration is looked up
    g3::CapturedLog log;
    EXPECT_EQ(machine.setWireEnable(true), MACHINE_RET_OK);
    EXPECT_EQ(machine.setWireEnable(false), MACHINE_RET_OK);
    EXPECT_TRUE(board::accesses().empty());
    EXPECT_TRUE(log.lines().empty());
}

// One row of the getter table. Values travel as double whatever the getter's own type, so int,
// bool and double getters fit in one table.
struct GetCase {
    const char* what;
    Configure config;
    Getter<M> call;
    // What the caller's variable holds before the call. In failing rows out equals preset, which
    // proves that the getter left it alone; "ready missing" starts from 1 so that a getter
    // clearing it to false would be noticed.
    double preset;
    int rc;
    double out;
    bool touched;
};

// Speed feedback is an int, so 12.7 reads as 12 and 9.5 as 9, while the speed read-back is a
// double and keeps 45.5. Feedback from a register needs the AI kind, so R_GI is refused after a
// lookup; the read-back also accepts a GO register.
TEST_F(IOWireMachineTest, GetterMatrix) {
    // Port and register values are set once ahead of the loop, so the rows depend on resetConfig
    // changing the configuration without resetting what the board holds.
    ASSERT_TRUE(board::setValue(Kind::AI, "AI_W", 12.7));
    // The largest 32-bit group value does not fit an int: the "speed feedback group" row expects
    // 4294967295 to come back as -1.
    ASSERT_TRUE(board::setValue(Kind::GI, "GI_W", 4294967295.0));
    ASSERT_TRUE(board::setValue(Kind::AO, "AO_W", 45.5));
    ASSERT_TRUE(board::setValue(Kind::GO, "GO_W", 30));
    ASSERT_TRUE(board::setValue(Kind::DI, "DI_WFEED", 1));
    ASSERT_TRUE(board::setValue(Kind::DI, "DI_WALARM", 1));
    ASSERT_TRUE(board::setValue(Kind::DI, "DI_STICK", 1));
    ASSERT_TRUE(board::setValue(Kind::DI, "DI_READY", 1));
    ASSERT_TRUE(board::setRegister("R_AI", 0, 9.5));
    ASSERT_TRUE(board::setRegister("R_GO", 0, -1));
    ASSERT_TRUE(board::setRegister("R_DI", 1, 1));
    const auto feedback = getter(&M::GetWireSpeedFeedback);
    const auto speed = getter(&M::GetWireSpeed);
    const std::vector<GetCase> cases = {
        {"speed feedback off", off(ch::kWireSpeedFeedback, 0, "AI_W"), feedback, -3,
         MACHINE_RET_DISABLED, -3, false},
        {"speed feedback native", wire(ch::kWireSpeedFeedback, 0, "AI_W"), feedback, -3,
         MACHINE_RET_OK, 12, true},
        {"speed feedback group", wire(ch::kWireSpeedFeedback, 1, "GI_W"), feedback, -3,
         MACHINE_RET_OK, -1, true},
        {"speed feedback register", wire(ch::kWireSpeedFeedback, 2, "R_AI"), feedback, -3,
         MACHINE_RET_OK, 9, true},
        {"speed feedback register only GI", wire(ch::kWireSpeedFeedback, 2, "R_GI"), feedback, -3,
         MACHINE_RET_UNSUPPORTED, -3, true},
        {"speed feedback type 5", wire(ch::kWireSpeedFeedback, 5, "AI_W"), feedback, -3,
         MACHINE_RET_UNSUPPORTED, -3, false},
        {"speed read-back off", off(ch::kWireSpeed, 0, "AO_W"), speed, -3, MACHINE_RET_DISABLED, -3,
         false},
        {"speed read-back native", wire(ch::kWireSpeed, 0, "AO_W"), speed, -3, MACHINE_RET_OK, 45.5,
         true},
        {"speed read-back group", wire(ch::kWireSpeed, 1, "GO_W"), speed, -3, MACHINE_RET_OK, 30,
         true},
        {"speed read-back GO register", wire(ch::kWireSpeed, 2, "R_GO"), speed, -3, MACHINE_RET_OK,
         -1.0, true},
        {"speed read-back type 5", wire(ch::kWireSpeed, 5, "AO_W"), speed, -3,
         MACHINE_RET_UNSUPPORTED, -3, false},
        {"feed feedback off", off(ch::kWireFeedFeedback, 0, "DI_WFEED"),
         getter(&M::GetWireFeedBack), 1, MACHINE_RET_DISABLED, 1, false},
        {"feed feedback", wire(ch::kWireFeedFeedback, 0, "DI_WFEED"), getter(&M::GetWireFeedBack),
         0, MACHINE_RET_OK, 1, true},
        {"feeder alarm", wire(ch::kWireFeederAlarm, 1, "DI_WALARM"),
         getter(&M::GetWireFeedAlarmBack), 0, MACHINE_RET_OK, 1, true},
        {"stick feedback", wire(ch::kAdhesionDetectionFeedback, 0, "DI_STICK"),
         getter(&M::GetWireStickFeedBack), 0, MACHINE_RET_OK, 1, true},
        {"stick feedback off", off(ch::kAdhesionDetectionFeedback, 0, "DI_STICK"),
         getter(&M::GetWireStickFeedBack), 0, MACHINE_RET_DISABLED, 0, false},
        {"ready", wire(ch::kExternalAlarm, 0, "DI_READY"), getter(&M::GetReadyFeedBack), 0,
         MACHINE_RET_OK, 1, true},
        {"ready register", wire(ch::kExternalAlarm, 2, "R_DI", 1), getter(&M::GetReadyFeedBack), 0,
         MACHINE_RET_OK, 1, true},
        {"ready register not DI", wire(ch::kExternalAlarm, 2, "R_DO"), getter(&M::GetReadyFeedBack),
         0, MACHINE_RET_UNSUPPORTED, 0, true},
        {"ready missing", wire(ch::kExternalAlarm, 0, "NOPE"), getter(&M::GetReadyFeedBack), 1,
         MACHINE_RET_IO_FAILED, 1, true},
    };
    for (const auto& c : cases) {
        resetConfig(c.config);
        double out = c.preset;
        EXPECT_EQ(c.call(machine, out), c.rc) << c.what;
        // An exact comparison is fine here because the expected numbers are whole or, like 45.5,
        // exactly representable in binary.
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(!board::accesses().empty(), c.touched) << c.what;
    }
}

// The read-back tries the register as an analog output and then as a group output, and each
// attempt on a missing register files its own report. Hence two identical entries, and a final
// MACHINE_RET_UNSUPPORTED rather than MACHINE_RET_IO_FAILED.
TEST_F(IOWireMachineTest, MissingSpeedRegisterIsReportedOncePerKindTried) {
    resetConfig(wire(ch::kWireSpeed, 2, "NO_REG"));
    double d = 1.0;
    EXPECT_EQ(machine.GetWireSpeed(&d), MACHINE_RET_UNSUPPORTED);
    EXPECT_EQ(portReports(), (Reports{{"1003101.Port", "NO_REG"}, {"1003101.Port", "NO_REG"}}));
    EXPECT_EQ(d, 1.0);
}

// The IO type is worked out from the channel type alone, so it is available while the channel is
// off. Types 0, 1 and 2 map to 1, 3 and 7, and type 5 gets the same answer as type 0.
TEST_F(IOWireMachineTest, SpeedIoTypeIgnoresTheEnabledFlag) {
    struct Case {
        int channelType;
        int ioType;
    };
    for (const auto& c : std::vector<Case>{{0, 1}, {1, 3}, {2, 7}, {5, 1}}) {
        resetConfig(off(ch::kWireSpeed, c.channelType, "AO_W"));
        EXPECT_EQ(machine.GetWireSpeedIOtype(), c.ioType) << c.channelType;
    }
    // Type 5 reports an analog output but drives nothing.
    resetConfig(wire(ch::kWireSpeed, 5, "AO_W"));
    double d = 0.0;
    EXPECT_EQ(machine.SetWireSpeed(1.0), MACHINE_RET_UNSUPPORTED);
    EXPECT_EQ(machine.GetWireSpeed(&d), MACHINE_RET_UNSUPPORTED);
}

TEST_F(IOWireMachineTest, AllDisabledChecksNothing) {
    // The empty function changes nothing, so this relies on channels being disabled in the
    // configuration that resetConfig starts from.
    resetConfig([](Config&) {});
    EXPECT_TRUE(machine.init());
    // The leftover entry shows that checkPortExist empties the list itself instead of appending to
    // what the caller passed.
    std::vector<std::string> missing{"stale"};
    EXPECT_TRUE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(board::accesses().empty());
    EXPECT_TRUE(ul::sim::reports().empty());
}

// A failing port must not stop the checks after it, so that one run names each bad port. The two
// valid outputs, AO_W and DO_DESCENT, add nothing to either list.
TEST_F(IOWireMachineTest, EveryCheckRunsAndFailingPortsAreListedInOrder) {
    const Configure config = [](Config& c) {
        wire(ch::kWireSpeed, 0, "AO_W")(c);
        wire(ch::kWireFeed, 0, "NO_FEED")(c);
        wire(ch::kRetractDirection, 2, "R_DO_RO")(c);
        wire(ch::kDescentSignal, 0, "DO_DESCENT")(c);
        wire(ch::kWireSpeedFeedback, 2, "R_DO")(c);
        wire(ch::kWireFeederAlarm, 0, "NO_FEED")(c);  // the same name twice is listed twice
        wire(ch::kExternalAlarm, 0, "NO_READY")(c);
    };
    // The key tells the failures apart: Port for a name that is not found, RegWritable for an
    // output register that cannot be written, and RegType for a register of the wrong kind, here a
    // DO register used as speed feedback.
    const Reports expectedReports = {
        {"1003101.Port", "NO_FEED"},  {"1003101.RegWritable", "R_DO_RO"},
        {"1003101.RegType", "R_DO"},  {"1003101.Port", "NO_FEED"},
        {"1003101.Port", "NO_READY"},
    };
    resetConfig(config);
    EXPECT_FALSE(machine.init());
    EXPECT_EQ(portReports(), expectedReports);
    // Reports accumulate, so those from init are dropped before checkPortExist is expected to
    // produce the same five again.
    ul::sim::clear();
    std::vector<std::string> missing{"stale"};
    EXPECT_FALSE(machine.checkPortExist(missing));
    EXPECT_EQ(missing,
              (std::vector<std::string>{"NO_FEED", "R_DO_RO", "R_DO", "NO_FEED", "NO_READY"}));
    EXPECT_EQ(portReports(), expectedReports);
    EXPECT_TRUE(board::writes().empty());
}

// The machine must not keep a port from an earlier call: the same setter drives DO_FEED, then cell
// 2 of R_DO, then nothing.
TEST_F(IOWireMachineTest, ConfigurationChangeTakesEffectWithTheNextCall) {
    resetConfig(wire(ch::kWireFeed, 0, "DO_FEED"));
    EXPECT_EQ(machine.SetWireFeedEnable(true), MACHINE_RET_OK);
    // Uses configure rather than resetConfig so that the first write stays in the log and the
    // final comparison sees both writes in order.
    configure(wire(ch::kWireFeed, 2, "R_DO", 2));
    EXPECT_EQ(machine.SetWireFeedEnable(true), MACHINE_RET_OK);
    configure(off(ch::kWireFeed, 2, "R_DO"));
    EXPECT_EQ(machine.SetWireFeedEnable(false), MACHINE_RET_DISABLED);
    EXPECT_EQ(boardWrites(), (std::vector<Written>{{Kind::DO, "DO_FEED", 0, 1.0},
                                                   {Kind::Register, "R_DO", 2, 1.0}}));
}

// A missing configuration is an IO failure, not a disabled channel: setters and getters answer
// MACHINE_RET_IO_FAILED, and the caller's variables keep their values.
TEST_F(IOWireMachineTest, WithoutTheIoConfigurationNothingIsTouched) {
    kemra::data::mgr().clear();
    board::clearLog();
    EXPECT_FALSE(machine.init());
    std::vector<std::string> missing{"stale"};
    // False with an empty list means that no port could be checked at all, unlike false with
    // names, which means that those ports failed.
    EXPECT_FALSE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(machine.GetWireSpeedIOtype(), IOTYPE_NONE);
    EXPECT_EQ(machine.SetWireSpeed(1.0), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(machine.SetWireFeedEnable(true), MACHINE_RET_IO_FAILED);
    int speed = 4;
    bool ready = true;
    EXPECT_EQ(machine.GetWireSpeedFeedback(&speed), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(machine.GetReadyFeedBack(&ready), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(speed, 4);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(board::accesses().empty());
}

TEST_F(IOWireMachineTest, IsNeitherEmptyNorSimulated) {
    // The capture must start before the object is built, because the expected line is logged by
    // the constructor. The fixture's own machine was already built by then, so a second one is
    // needed.
    g3::CapturedLog log;
    IOWireMachine other;
    EXPECT_TRUE(log.contains("LaserWeldDataModule new IOWireMachine", g3::ERROR.value));
    EXPECT_FALSE(other.isEmpty());
    EXPECT_FALSE(other.isSimuMachine());
}

}  // namespace
