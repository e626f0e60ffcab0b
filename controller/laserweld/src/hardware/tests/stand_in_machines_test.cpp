/*
 * Runs the empty and the simulated welding and wire machines through tables of calls and checks
 * every answer. A row wraps one operation in a common callable and holds the expected return code,
 * out-value and log text; checkAnswers() plays the rows against a single machine. The empty
 * machines answer MACHINE_RET_DISABLED, the simulated ones succeed with fixed values. Each test
 * ends by making sure that the board was never accessed.
 */
#include "hardware/welding_machine_empty.h"
#include "hardware/welding_machine_simu.h"
#include "hardware/wire_machine_empty.h"
#include "hardware/wire_machine_simu.h"
#include "hardware_fixture.h"

namespace {

using namespace hwtest;

// Every answer of one machine operation: code, out-value and log line (if any).
template <typename M>
struct Answer {
    const char* what;
    // Setters, getters and type queries are all brought into this shape, a call on the machine
    // with a double to write to, so that one table can hold them together.
    Getter<M> call;
    // Also carries the I/O type of a type query, or a bool as 0 or 1.
    int rc;
    double out;  // the out-value, or the preset when the operation writes none
    // Null is a demand of its own: the call must not log anything.
    const char* log;
};

// Adapts a setter to the row shape by ignoring the out-value, which is why setter rows expect
// kPreset. The setter is captured by value because the row keeps the callable after this function
// has returned.
template <typename M>
Getter<M> set(Setter<M> s) {
    return [s](M& m, double&) { return s(m); };
}

// Adapts an I/O type query, whose result travels as the return code and leaves the out-value at
// its preset.
template <typename M>
Getter<M> ioType(int (M::*op)()) {
    return [op](M& m, double&) { return (m.*op)(); };
}

// Differs from every value the machines write in these tables (0, 1, 20, 80, 200, 2000 and
// 286331152), so an untouched out-value cannot be mistaken for a written one.
constexpr double kPreset = -5.0;

template <typename M>
void checkAnswers(M& machine, const std::vector<Answer<M>>& answers) {
    for (const auto& a : answers) {
        // A capture for each row keeps the lines of earlier calls from satisfying, or spoiling,
        // the check of this one.
        g3::CapturedLog log;
        // Reset for each row, otherwise a getter that writes nothing could pass on the value left
        // by the row before.
        double out = kPreset;
        EXPECT_EQ(a.call(machine, out), a.rc) << a.what;
        EXPECT_EQ(out, a.out) << a.what;
        // The text may appear anywhere in a line and at any level; the level is checked just for
        // the constructor messages in the tests below.
        if (a.log) {
            EXPECT_TRUE(log.contains(a.log)) << a.what << ": " << a.log;
        } else {
            EXPECT_TRUE(log.lines().empty()) << a.what;
        }
    }
}

class StandInMachinesTest : public HardwareTest {};

TEST_F(StandInMachinesTest, EmptyWeldingMachineAnswersDisabled) {
    using M = WeldingMachineEmpty;
    // The capture has to exist before the machine, because the constructor itself logs.
    g3::CapturedLog log;
    M machine;
    EXPECT_TRUE(log.contains("LaserWeldDataModule new WeldingMachineEmpty", g3::ERROR.value));
    EXPECT_FALSE(log.contains("LASERWELD::"));
    EXPECT_TRUE(machine.isEmpty());
    EXPECT_FALSE(machine.isSimuMachine());
    EXPECT_FALSE(machine.init());
    // The list starts with an entry so that an empty list afterwards proves that checkPortExist()
    // cleared it.
    std::vector<std::string> missing{"stale"};
    // The answer is false although no port is listed as missing, so an empty list alone does not
    // mean that the check passed.
    EXPECT_FALSE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    const int D = MACHINE_RET_DISABLED;
    // The "d" and "i" rows pass a double or an int literal to reach both overloads of a setter;
    // the feedback getter needs its type spelled out instead. Getters write an out-value even
    // though they return the disabled code: the power read-back gives 200 and the frequency 2000.
    // Callers must therefore look at the code before they use the value.
    checkAnswers<M>(
        machine,
        {
            {"enable", set<M>(setter<M>(&M::setLaserEnable, true)), D, kPreset, nullptr},
            {"power type", ioType(&M::GetLaserPowerIOtype), 0, kPreset, nullptr},
            {"power d", set<M>(setter<M>(&M::setLaserPower, 1.0)), D, kPreset, nullptr},
            {"power i", set<M>(setter<M>(&M::setLaserPower, 1)), D, kPreset, nullptr},
            {"frequency type", ioType(&M::GetLaserFrequencyIOtype), 0, kPreset, nullptr},
            {"frequency d", set<M>(setter<M>(&M::setLaserFrequency, 1.0)), D, kPreset, nullptr},
            {"frequency i", set<M>(setter<M>(&M::setLaserFrequency, 1)), D, kPreset, nullptr},
            {"duty type", ioType(&M::GetLaserDutyCycleIOtype), 0, kPreset, nullptr},
            {"duty d", set<M>(setter<M>(&M::setLaserDutyCycle, 1.0)), D, kPreset, nullptr},
            {"duty i", set<M>(setter<M>(&M::setLaserDutyCycle, 1)), D, kPreset, nullptr},
            {"red light", set<M>(setter<M>(&M::setLaserRedLightEnable, true)), D, kPreset, nullptr},
            {"gas", set<M>(setter<M>(&M::setLaserGasEnable, true)), D, kPreset, nullptr},
            {"wire", set<M>(setter<M>(&M::setWireEnable, true)), D, kPreset, nullptr},
            {"feedback type", ioType(&M::GetLaserPowerFeedbackIOtype), 0, kPreset, nullptr},
            {"feedback d", getter<M, double>(&M::GetLaserPowerFeedback), D, 286331152.0, nullptr},
            {"feedback i", getter<M, int>(&M::GetLaserPowerFeedback), D, 286331152.0, nullptr},
            {"light", getter(&M::GetLightFeedBack), D, 0, nullptr},
            {"alarm", getter(&M::GetLaserAlarm), D, 0, nullptr},
            {"gas feedback", getter(&M::GetGasFeedBack), D, 0, nullptr},
            {"wire feedback", getter(&M::GetWireFeedBack), D, 0, nullptr},
            {"power read-back", getter(&M::GetLaserPower), D, 200.0, nullptr},
            {"frequency read-back", getter(&M::GetLaserFrequency), D, 2000.0, nullptr},
            {"duty read-back", getter(&M::GetLaserDutyCycle), D, 80.0, nullptr},
        });
    // The whole table has run by now, so one access by any of its operations would show up here.
    EXPECT_TRUE(board::accesses().empty());
}

TEST_F(StandInMachinesTest, EmptyWireMachineAnswersDisabled) {
    using M = IOWireMachineEmpty;
    g3::CapturedLog log;
    M machine;
    EXPECT_TRUE(log.contains("LaserWeldDataModule new IOWireMachineEmpty", g3::ERROR.value));
    EXPECT_TRUE(machine.isEmpty());
    EXPECT_FALSE(machine.isSimuMachine());
    EXPECT_FALSE(machine.init());
    std::vector<std::string> missing{"stale"};
    // As with the empty welding machine, the check fails and still clears the list it was given.
    EXPECT_FALSE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    const int D = MACHINE_RET_DISABLED;
    // The setters leave the preset alone, while the getters overwrite it together with the
    // disabled code. Speed feedback and speed read-back are separate values, 286331152 and 200, so
    // the two rows cannot be swapped unnoticed.
    checkAnswers<M>(
        machine,
        {
            {"speed type", ioType(&M::GetWireSpeedIOtype), 0, kPreset, nullptr},
            {"speed d", set<M>(setter<M>(&M::SetWireSpeed, 1.0)), D, kPreset, nullptr},
            {"speed i", set<M>(setter<M>(&M::SetWireSpeed, 1)), D, kPreset, nullptr},
            {"feed", set<M>(setter<M>(&M::SetWireFeedEnable, true)), D, kPreset, nullptr},
            {"retract", set<M>(setter<M>(&M::SetWireRetractDirectionEnable, true)), D, kPreset,
             nullptr},
            {"manual feed", set<M>(setter<M>(&M::SetWireManualFeedEnable, true)), D, kPreset,
             nullptr},
            {"manual retract", set<M>(setter<M>(&M::SetWireManualRetractEnable, true)), D, kPreset,
             nullptr},
            {"enable", set<M>(setter<M>(&M::setWireEnable, true)), D, kPreset, nullptr},
            {"check", set<M>(setter<M>(&M::SetWireCheckEnable, true)), D, kPreset, nullptr},
            {"ramp down", set<M>(setter<M>(&M::SetRampDownSignal, true)), D, kPreset, nullptr},
            {"speed feedback", getter(&M::GetWireSpeedFeedback), D, 286331152.0, nullptr},
            {"feed feedback", getter(&M::GetWireFeedBack), D, 0, nullptr},
            {"alarm", getter(&M::GetWireFeedAlarmBack), D, 0, nullptr},
            {"speed read-back", getter(&M::GetWireSpeed), D, 200.0, nullptr},
            {"stick", getter(&M::GetWireStickFeedBack), D, 0, nullptr},
            {"ready", getter(&M::GetReadyFeedBack), D, 0, nullptr},
        });
    EXPECT_TRUE(board::accesses().empty());
}

TEST_F(StandInMachinesTest, SimulatedWeldingMachineAnswersFixedValues) {
    using M = IOWeldingMachineSimu;
    g3::CapturedLog log;
    M machine;
    EXPECT_TRUE(log.contains("LASERWELD new IOWeldingMachineSimu", g3::WARN.value));
    std::vector<std::string> missing{"stale"};
    // Unlike the empty machine, the simulated one passes its port check, and it too has to clear
    // the stale entry.
    EXPECT_TRUE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    // The bool queries go through lambdas that turn the result into an int, so their log lines are
    // checked by the same table. Setter rows expect the argument echoed in the log: 1.5 appears as
    // 1.5, but 80.0 as 80. The power, frequency and duty type queries must stay silent, whereas
    // the feedback type query logs its result. The setters do not influence the getters: the power
    // read-back is 200 after 1.5 and 7 were set.
    checkAnswers<M>(
        machine,
        {
            {"simu", [](M& m, double&) { return int{m.isSimuMachine()}; }, 1, kPreset,
             " isSimuMachine "},
            {"empty", [](M& m, double&) { return int{m.isEmpty()}; }, 0, kPreset, " isEmpty "},
            {"init", [](M& m, double&) { return int{m.init()}; }, 1, kPreset, " init "},
            {"enable", set<M>(setter<M>(&M::setLaserEnable, true)), 0, kPreset,
             " setLaserEnable = 1"},
            {"power type", ioType(&M::GetLaserPowerIOtype), 1, kPreset, nullptr},
            {"power d", set<M>(setter<M>(&M::setLaserPower, 1.5)), 0, kPreset,
             " setLaserPower = 1.5"},
            {"power i", set<M>(setter<M>(&M::setLaserPower, 7)), 0, kPreset, " setLaserPower = 7"},
            {"frequency type", ioType(&M::GetLaserFrequencyIOtype), 1, kPreset, nullptr},
            {"frequency", set<M>(setter<M>(&M::setLaserFrequency, 9)), 0, kPreset,
             " setLaserFrequency = 9"},
            {"duty type", ioType(&M::GetLaserDutyCycleIOtype), 1, kPreset, nullptr},
            {"duty", set<M>(setter<M>(&M::setLaserDutyCycle, 80.0)), 0, kPreset,
             " setLaserDutyCycle = 80"},
            {"red light", set<M>(setter<M>(&M::setLaserRedLightEnable, false)), 0, kPreset,
             " setLaserRedLightEnable = 0"},
            {"gas", set<M>(setter<M>(&M::setLaserGasEnable, true)), 0, kPreset,
             " setLaserGasEnable = 1"},
            {"wire", set<M>(setter<M>(&M::setWireEnable, true)), 0, kPreset, " setWireEnable = 1"},
            {"feedback type", ioType(&M::GetLaserPowerFeedbackIOtype), 4, kPreset,
             " GetLaserPowerFeedbackIOtype = 4"},
            {"feedback d", getter<M, double>(&M::GetLaserPowerFeedback), 0, 200.0,
             " GetLaserPowerFeedback = 200"},
            {"feedback i", getter<M, int>(&M::GetLaserPowerFeedback), 0, 200.0,
             " GetLaserPowerFeedback = 200"},
            {"light", getter(&M::GetLightFeedBack), 0, 1, " GetLightFeedBack = 1"},
            {"alarm", getter(&M::GetLaserAlarm), 0, 1, " GetLaserAlarm = 1"},
            {"gas feedback", getter(&M::GetGasFeedBack), 0, 1, nullptr},
            {"wire feedback", getter(&M::GetWireFeedBack), 0, 1, nullptr},
            {"power read-back", getter(&M::GetLaserPower), 0, 200.0, nullptr},
            {"frequency read-back", getter(&M::GetLaserFrequency), 0, 2000.0, nullptr},
            {"duty read-back", getter(&M::GetLaserDutyCycle), 0, 80.0, nullptr},
        });
    // Success codes from the setters must not hide a real output; the simulation has to work
    // without any board access.
    EXPECT_TRUE(board::accesses().empty());
}

TEST_F(StandInMachinesTest, SimulatedWireMachineAnswersAHealthyFeeder) {
    using M = IOWireMachineSimu;
    g3::CapturedLog log;
    M machine;
    // The constructor message is expected at error level here, while the simulated welding machine
    // announces itself as a warning.
    EXPECT_TRUE(log.contains("LASERWELD::wire_machine_simu.cpp:", g3::ERROR.value));
    EXPECT_TRUE(log.contains(" new IOWireMachineSimu", g3::ERROR.value));
    EXPECT_TRUE(machine.isSimuMachine());
    std::vector<std::string> missing{"stale"};
    EXPECT_TRUE(machine.checkPortExist(missing));
    EXPECT_TRUE(missing.empty());
    // Together the fixed inputs describe a feeder that is ready and feeding, with no alarm and no
    // stuck wire. Feedback and read-back both give 20, whatever speed was set before: the rows
    // above them set 2.5 and 3. The last three getters must not log, in contrast to the feedback
    // getters before them.
    checkAnswers<M>(
        machine,
        {
            {"init", [](M& m, double&) { return int{m.init()}; }, 1, kPreset, " init"},
            {"empty", [](M& m, double&) { return int{m.isEmpty()}; }, 0, kPreset, " isEmpty"},
            {"speed type", ioType(&M::GetWireSpeedIOtype), 2, kPreset, " GetWireSpeedIOtype DO"},
            {"speed d", set<M>(setter<M>(&M::SetWireSpeed, 2.5)), 0, kPreset,
             " SetWireSpeed = 2.5"},
            {"speed i", set<M>(setter<M>(&M::SetWireSpeed, 3)), 0, kPreset, " SetWireSpeed = 3"},
            {"feed", set<M>(setter<M>(&M::SetWireFeedEnable, true)), 0, kPreset,
             " SetWireFeedEnable = 1"},
            {"retract", set<M>(setter<M>(&M::SetWireRetractDirectionEnable, true)), 0, kPreset,
             " SetWireRetractDirectionEnable = 1"},
            {"manual feed", set<M>(setter<M>(&M::SetWireManualFeedEnable, true)), 0, kPreset,
             " SetWireManualFeedEnable = 1"},
            {"manual retract", set<M>(setter<M>(&M::SetWireManualRetractEnable, false)), 0, kPreset,
             " SetWireManualRetractEnable = 0"},
            {"enable", set<M>(setter<M>(&M::setWireEnable, true)), 0, kPreset,
             " setWireEnable = 1"},
            {"check", set<M>(setter<M>(&M::SetWireCheckEnable, true)), 0, kPreset,
             " SetWireCheckEnable = 1"},
            {"ramp down", set<M>(setter<M>(&M::SetRampDownSignal, true)), 0, kPreset,
             " SetRampDownSignal = 1"},
            {"speed feedback", getter(&M::GetWireSpeedFeedback), 0, 20,
             " GetWireSpeedFeedback = 20"},
            {"feed feedback", getter(&M::GetWireFeedBack), 0, 1, " GetWireFeedBack = 1"},
            {"alarm", getter(&M::GetWireFeedAlarmBack), 0, 0, " GetWireFeedAlarmBack = 0"},
            {"speed read-back", getter(&M::GetWireSpeed), 0, 20.0, nullptr},
            {"stick", getter(&M::GetWireStickFeedBack), 0, 0, nullptr},
            {"ready", getter(&M::GetReadyFeedBack), 0, 1, nullptr},
        });
    EXPECT_TRUE(board::accesses().empty());
}

}  // namespace
