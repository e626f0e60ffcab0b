/*
 * Implements the laser source operations by tying each to a channel constant and passing it to a
 * few helpers for digital, analog, group and feedback access. The helpers fetch the configuration,
 * resolve the channel, test its enabled flag and then branch on its type, so nothing about a port
 * is kept between calls. Numeric settings come as two overloads, double for analog outputs and int
 * for group outputs, and the matching IO type getter tells a caller which kind is configured.
 * Operations report failure through their return code, the port checks through a bool.
 */
#include "hardware/analog_hardware/io_welding_machine.h"

#include "hardware/analog_hardware/io_channel_ops.h"
#include "hardware/hardware_log.h"
#include "hardware/machine_io_tools.h"
#include "hardware/numeric_convert.h"

namespace ch = io_channels;

namespace {

// In the order the ports are checked and listed.
const std::vector<PortCheck>& weldPortChecks() {
    // Built on the first call and shared by init and checkPortExist, so both judge the same
    // channels. It holds only member pointers and check functions, so a changed configuration
    // needs no rebuild. The last value is skipEmptyPort: the two job entries are passed over when
    // enabled with no port named, while the others are still checked.
    static const std::vector<PortCheck> checks = {
        {ch::kLaserEnable, checkDigitalOutput, false},
        {ch::kPower, checkOutput, false},
        {ch::kFrequency, checkOutput, false},
        {ch::kDutyCycle, checkOutput, false},
        {ch::kRedLight, checkDigitalOutput, false},
        {ch::kGasProtect, checkDigitalOutput, false},
        {ch::kWireSpeed, checkOutput, false},
        {ch::kWireFeed, checkDigitalOutput, false},
        {ch::kRetractDirection, checkDigitalOutput, false},
        {ch::kManualWireFeed, checkDigitalOutput, false},
        {ch::kManualRetract, checkDigitalOutput, false},
        {ch::kSwingJob, checkJobOutput, true},
        {ch::kProcessJob, checkJobOutput, true},
        {ch::kPowerFeedback, checkInput, false},
        {ch::kLightFeedback, checkDigitalInput, false},
        {ch::kLaserAlarm, checkDigitalInput, false},
        {ch::kShieldGasFeedback, checkDigitalInput, false},
        {ch::kWireSpeedFeedback, checkInput, false},
        {ch::kWireFeederAlarm, checkDigitalInput, false},
        {ch::kWireFeedFeedback, checkDigitalInput, false},
    };
    return checks;
}

// Analog output or "AO" register.
int writeAnalogOutput(const IOChannel& channel, double value) {
    if (channel.type == CHANNEL_NATIVE)
        return SetPortValue(channel.port, IOTYPE_AO, value, 0);
    // A group type is refused, so a double is not squeezed into group bits; the int overloads
    // serve that type.
    if (channel.type != CHANNEL_REGISTER)
        return MACHINE_RET_UNSUPPORTED;
    if (!checkRegisterCompatible(channel.port, "AO", true, false))
        return MACHINE_RET_UNSUPPORTED;
    return writeRegisterFromDouble(channel.port, value, channel.bias);
}

int setAnalog(const ChannelFields& fields, double value) {
    return onChannel(fields, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return writeAnalogOutput(c, value); });
}

int setGroup(const ChannelFields& fields, int value) {
    return onChannel(fields, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return writeGroupOutput(c, value); });
}

int readBack(const ChannelFields& fields, double* value) {
    // A disabled channel answers MACHINE_RET_READ_FAILED because MACHINE_RET_DISABLED counts as
    // done, and a caller could then use a value that was not written.
    return onChannel(fields, MACHINE_RET_READ_FAILED,
                     [value](const IOChannel& c) { return readOutputBack(c, value); });
}

// A feedback input; a disabled channel reads as `whenDisabled`.
int getFeedback(const ChannelFields& fields, bool* value, bool whenDisabled) {
    // onChannel does not fit here: for a disabled channel it can only return a code, while this
    // function must also fill in the value. Without the configuration the value stays untouched.
    const auto config = ioConfigCopy();
    if (!config)
        return MACHINE_RET_IO_FAILED;
    const IOChannel channel = channelOf(*config, fields);
    if (!channel.enabled) {
        *value = whenDisabled;
        return MACHINE_RET_DISABLED;
    }
    return readDigitalInput(channel, value);
}

int readAnalogFeedback(const IOChannel& channel, double* value) {
    // Takes native and register types, whereas readGroupFeedback takes only the group type, so no
    // channel type is served by both.
    if (channel.type == CHANNEL_NATIVE)
        return GetPortValue(channel.port, IOTYPE_AI, value, 0);
    if (channel.type != CHANNEL_REGISTER)
        return MACHINE_RET_UNSUPPORTED;
    if (!checkRegisterCompatible(channel.port, "AI", false, false))
        return MACHINE_RET_UNSUPPORTED;
    return readRegisterAsDouble(channel.port, value, channel.bias);
}

int readGroupFeedback(const IOChannel& channel, int* value) {
    if (channel.type != CHANNEL_GROUP)
        return MACHINE_RET_UNSUPPORTED;
    // Read into a local first, so a failed read leaves the caller's value as it was.
    unsigned bits = 0;
    if (!analogIO().GetGIValue(channel.port, bits))
        return MACHINE_RET_IO_FAILED;
    *value = numeric::asSigned32(bits);
    return MACHINE_RET_OK;
}

}  // namespace

IOWeldingMachine::IOWeldingMachine() {
    LOG(ERROR) << "LaserWeldDataModule new IOWeldingMachine";
}

bool IOWeldingMachine::isSimuMachine() {
    return false;
}
bool IOWeldingMachine::isEmpty() {
    return false;
}

bool IOWeldingMachine::init() {
    return runPortChecks(weldPortChecks(), nullptr);
}

bool IOWeldingMachine::checkPortExist(std::vector<std::string>& missing) {
    // runPortChecks only appends, so without this a reused vector would keep the ports of an
    // earlier call.
    missing.clear();
    return runPortChecks(weldPortChecks(), &missing);
}

int IOWeldingMachine::setLaserEnable(const bool& enable) {
    return setDigital(ch::kLaserEnable, enable);
}

int IOWeldingMachine::GetLaserPowerIOtype() {
    // For IOTYPE_REG the type alone does not settle the overload: the double one needs a register
    // that passes as "AO", the int one a register that passes as "GO".
    return outputIOtype(&laserweld::LaserWeldIOConfig::power_type);
}
int IOWeldingMachine::setLaserPower(const double& value) {
    return setAnalog(ch::kPower, value);
}
int IOWeldingMachine::setLaserPower(const int& value) {
    // A native channel answers MACHINE_RET_UNSUPPORTED here, as a group channel does in the double
    // overload.
    return setGroup(ch::kPower, value);
}

int IOWeldingMachine::GetLaserFrequencyIOtype() {
    return outputIOtype(&laserweld::LaserWeldIOConfig::frequency_type);
}
int IOWeldingMachine::setLaserFrequency(const double& value) {
    return setAnalog(ch::kFrequency, value);
}
int IOWeldingMachine::setLaserFrequency(const int& value) {
    return setGroup(ch::kFrequency, value);
}

int IOWeldingMachine::GetLaserDutyCycleIOtype() {
    return outputIOtype(&laserweld::LaserWeldIOConfig::duty_cycle_type);
}
int IOWeldingMachine::setLaserDutyCycle(const double& value) {
    return setAnalog(ch::kDutyCycle, value);
}
int IOWeldingMachine::setLaserDutyCycle(const int& value) {
    return setGroup(ch::kDutyCycle, value);
}

int IOWeldingMachine::setLaserRedLightEnable(const bool& enable) {
    return setDigital(ch::kRedLight, enable);
}

int IOWeldingMachine::setLaserGasEnable(const bool& enable) {
    // Filled inside the callback so that the log line can name the port. It stays empty when the
    // configuration is missing, because the callback then does not run.
    std::string port;
    const int ret = onChannel(ch::kGasProtect, MACHINE_RET_DISABLED, [&](const IOChannel& c) {
        port = c.port;
        return writeDigitalOutput(c, enable);
    });
    HW_LOG(WARN) << "setLaserGasEnable ret =  " << ret << ",port_name = " << port;
    return ret;
}

int IOWeldingMachine::setWireEnable(const bool& enable) {
    // The feed output is written even when wire_feed_enabled is false, so switching that channel
    // off does not stop this call from driving the port.
    return setDigital(alwaysUsed(ch::kWireFeed), enable);
}

int IOWeldingMachine::GetLaserPowerFeedbackIOtype() {
    const auto type = ioChannelType(&laserweld::LaserWeldIOConfig::power_feedback_type);
    if (!type)
        return IOTYPE_NONE;
    // A register is reported as IOTYPE_AI too, which leads to the double overload of
    // GetLaserPowerFeedback, the one that can read registers; the int overload accepts only a
    // group.
    return *type == CHANNEL_GROUP ? IOTYPE_GI : IOTYPE_AI;
}

int IOWeldingMachine::GetLaserPowerFeedback(double* value) {
    return onChannel(ch::kPowerFeedback, MACHINE_RET_READ_FAILED,
                     [value](const IOChannel& c) { return readAnalogFeedback(c, value); });
}

int IOWeldingMachine::GetLaserPowerFeedback(int* value) {
    return onChannel(ch::kPowerFeedback, MACHINE_RET_READ_FAILED,
                     [value](const IOChannel& c) { return readGroupFeedback(c, value); });
}

int IOWeldingMachine::GetLightFeedBack(bool* value) {
    return getFeedback(ch::kLightFeedback, value, false);
}
int IOWeldingMachine::GetLaserAlarm(bool* value) {
    // With the channel disabled the value is false and the code MACHINE_RET_DISABLED, so a caller
    // that looks only at the value sees no alarm.
    return getFeedback(ch::kLaserAlarm, value, false);
}
// A gas check on an unwired feedback passes.
int IOWeldingMachine::GetGasFeedBack(bool* value) {
    return getFeedback(ch::kShieldGasFeedback, value, true);
}
int IOWeldingMachine::GetWireFeedBack(bool* value) {
    return getFeedback(ch::kWireFeedFeedback, value, false);
}

int IOWeldingMachine::GetLaserPower(double* value) {
    // Reads back the output that setLaserPower writes, not the separate input behind
    // GetLaserPowerFeedback. All three channel types can be read this way.
    return readBack(ch::kPower, value);
}
int IOWeldingMachine::GetLaserFrequency(double* value) {
    return readBack(ch::kFrequency, value);
}
int IOWeldingMachine::GetLaserDutyCycle(double* value) {
    return readBack(ch::kDutyCycle, value);
}
