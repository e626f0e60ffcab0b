/*
 * Drives the wire feeder by tying its operations to channel constants and running them through
 * onChannel, which loads the configuration and stops at a disabled channel. Reads of a disabled
 * channel also answer MACHINE_RET_DISABLED and leave the caller's value unwritten, so the code
 * must be looked at before the value is used. Speed goes out as a double to an analog output or
 * register, or as an int to a group output or register. No channel data is kept between calls, and
 * init and checkPortExist run over the same fixed table.
 */
#include "hardware/analog_hardware/io_wire_machine.h"

#include "hardware/analog_hardware/io_channel_ops.h"
#include "hardware/hardware_log.h"
#include "hardware/machine_io_tools.h"
#include "hardware/numeric_convert.h"

namespace ch = io_channels;

namespace {

// In the order the ports are checked and listed.
const std::vector<PortCheck>& wirePortChecks() {
    // The wire speed, feed, retract and manual channels are also in the welding machine's table,
    // so one bad port can be listed by both machines. skipEmptyPort is false throughout: an
    // enabled channel with an empty port is checked as well.
    static const std::vector<PortCheck> checks = {
        {ch::kWireSpeed, checkOutput, false},
        {ch::kWireFeed, checkDigitalOutput, false},
        {ch::kRetractDirection, checkDigitalOutput, false},
        {ch::kManualWireFeed, checkDigitalOutput, false},
        {ch::kManualRetract, checkDigitalOutput, false},
        {ch::kAdhesionDetectionEn, checkDigitalOutput, false},
        {ch::kDescentSignal, checkDigitalOutput, false},
        {ch::kWireSpeedFeedback, checkInput, false},
        {ch::kWireFeedFeedback, checkDigitalInput, false},
        {ch::kWireFeederAlarm, checkDigitalInput, false},
        {ch::kAdhesionDetectionFeedback, checkDigitalInput, false},
        {ch::kExternalAlarm, checkDigitalInput, false},
    };
    return checks;
}

int getDigital(const ChannelFields& fields, bool* value) {
    return onChannel(fields, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return readDigitalInput(c, value); });
}

// Analog output, or a register of any kind: the port check at creation vetted it.
int writeSpeed(const IOChannel& channel, double value) {
    if (channel.type == CHANNEL_NATIVE) {
        // SetAOValue answers with a bool, so every refusal becomes the same MACHINE_RET_IO_FAILED.
        return analogIO().SetAOValue(channel.port, value) ? MACHINE_RET_OK : MACHINE_RET_IO_FAILED;
    }
    // A group channel is refused here and has to be set through the int overload of SetWireSpeed.
    if (channel.type != CHANNEL_REGISTER)
        return MACHINE_RET_UNSUPPORTED;
    return writeRegisterFromDouble(channel.port, value, channel.bias);
}

int readSpeedFeedback(const IOChannel& channel, int* value) {
    unsigned bits = 0;
    // The starting code is the answer for a type that matches none of the branches below, since
    // nothing then replaces it.
    int rc = MACHINE_RET_UNSUPPORTED;
    if (channel.type == CHANNEL_NATIVE) {
        rc = GetPortValue(channel.port, IOTYPE_AI, &bits, 0);
    } else if (channel.type == CHANNEL_GROUP) {
        rc = GetPortValue(channel.port, IOTYPE_GI, &bits, 0);
    } else if (channel.type == CHANNEL_REGISTER) {
        if (!checkRegisterCompatible(channel.port, "AI", false, false)) {
            return MACHINE_RET_UNSUPPORTED;
        }
        rc = readRegisterAsUInt(channel.port, &bits, channel.bias);
    }
    // Only a successful read reaches the caller; on any other code the value keeps what it held.
    if (rc == MACHINE_RET_OK)
        *value = numeric::asSigned32(bits);
    return rc;
}

}  // namespace

IOWireMachine::IOWireMachine() {
    LOG(ERROR) << "LaserWeldDataModule new IOWireMachine";
}

bool IOWireMachine::init() {
    return runPortChecks(wirePortChecks(), nullptr);
}

bool IOWireMachine::checkPortExist(std::vector<std::string>& missing) {
    // Emptied here because runPortChecks adds to the list without clearing it.
    missing.clear();
    return runPortChecks(wirePortChecks(), &missing);
}

bool IOWireMachine::isEmpty() {
    return false;
}
bool IOWireMachine::isSimuMachine() {
    return false;
}

int IOWireMachine::GetWireSpeedIOtype() {
    // Tells a caller which SetWireSpeed fits: a wire_speed_type of 0 gives IOTYPE_AO and takes the
    // double, 1 gives IOTYPE_GO and takes the int, and 2 gives IOTYPE_REG, where the int also
    // needs a register that passes as "GO".
    return outputIOtype(&laserweld::LaserWeldIOConfig::wire_speed_type);
}

int IOWireMachine::SetWireSpeed(const double& value) {
    return onChannel(ch::kWireSpeed, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return writeSpeed(c, value); });
}

int IOWireMachine::SetWireSpeed(const int& value) {
    return onChannel(ch::kWireSpeed, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return writeGroupOutput(c, value); });
}

int IOWireMachine::SetWireFeedEnable(const bool& enable) {
    // The log line is written inside the callback and before the write, so it shows an attempt,
    // not a result. A disabled channel or a missing configuration leaves no line.
    return onChannel(ch::kWireFeed, MACHINE_RET_DISABLED, [enable](const IOChannel& c) {
        HW_LOG(WARN) << "SetWireFeedEnable  benable= " << (enable ? 1 : 0)
                     << ", port_name= " << c.port;
        return writeDigitalOutput(c, enable);
    });
}

int IOWireMachine::SetWireRetractDirectionEnable(const bool& enable) {
    return onChannel(ch::kRetractDirection, MACHINE_RET_DISABLED, [enable](const IOChannel& c) {
        HW_LOG(WARN) << "Wire feed back port_name = " << c.port;
        return writeDigitalOutput(c, enable);
    });
}

int IOWireMachine::SetWireManualFeedEnable(const bool& enable) {
    return setDigital(ch::kManualWireFeed, enable);
}

int IOWireMachine::SetWireManualRetractEnable(const bool& enable) {
    return setDigital(ch::kManualRetract, enable);
}

// The feeder has no enable of its own; the feed channel carries it.
int IOWireMachine::setWireEnable(const bool&) {
    return MACHINE_RET_OK;
}

int IOWireMachine::SetWireCheckEnable(const bool& enable) {
    return setDigital(ch::kAdhesionDetectionEn, enable);
}

int IOWireMachine::SetRampDownSignal(const bool& enable) {
    return setDigital(ch::kDescentSignal, enable);
}

int IOWireMachine::GetWireSpeedFeedback(int* value) {
    return onChannel(ch::kWireSpeedFeedback, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return readSpeedFeedback(c, value); });
}

int IOWireMachine::GetWireFeedBack(bool* value) {
    return getDigital(ch::kWireFeedFeedback, value);
}

int IOWireMachine::GetWireFeedAlarmBack(bool* value) {
    return getDigital(ch::kWireFeederAlarm, value);
}

int IOWireMachine::GetWireSpeed(double* value) {
    // Reads back the output that SetWireSpeed writes; the feedback input belongs to
    // GetWireSpeedFeedback. Unlike the laser getters, a disabled channel answers
    // MACHINE_RET_DISABLED, which counts as done although no value was stored.
    return onChannel(ch::kWireSpeed, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return readOutputBack(c, value); });
}

int IOWireMachine::GetWireStickFeedBack(bool* value) {
    return getDigital(ch::kAdhesionDetectionFeedback, value);
}

int IOWireMachine::GetReadyFeedBack(bool* value) {
    return getDigital(ch::kExternalAlarm, value);
}
