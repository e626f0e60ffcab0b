/*
 * Carries out reads, writes and port checks on a single configured channel, choosing between a
 * direct port call and a register helper by the channel's type code. The register branches of the
 * digital and group functions first ask checkRegisterCompatible about the IO kind they stand for,
 * and a refusal ends in MACHINE_RET_UNSUPPORTED before the read or write helper runs. The read and
 * write functions do not look at the enabled flag; onChannel and runPortChecks test it beforehand.
 */
#include "hardware/analog_hardware/io_channel_ops.h"

#include "hardware/machine_io_tools.h"

int outputIOtype(int laserweld::LaserWeldIOConfig::*type) {
    const auto channelType = ioChannelType(type);
    if (!channelType)
        return IOTYPE_NONE;
    if (*channelType == CHANNEL_REGISTER)
        return IOTYPE_REG;
    if (*channelType == CHANNEL_GROUP)
        return IOTYPE_GO;
    return IOTYPE_AO;
}

int writeDigitalOutput(const IOChannel& channel, bool value) {
    // Every type other than register goes to the digital port, so a group type is not refused here
    // as a native one is in writeGroupOutput.
    if (channel.type != CHANNEL_REGISTER)
        return SetPortValue(channel.port, IOTYPE_DO, value, 0);
    if (!checkRegisterCompatible(channel.port, "DO", true, false))
        return MACHINE_RET_UNSUPPORTED;
    return writeRegisterFromBool(channel.port, value, channel.bias);
}

int readDigitalInput(const IOChannel& channel, bool* value) {
    if (channel.type != CHANNEL_REGISTER)
        return GetPortValue(channel.port, IOTYPE_DI, value, 0);
    if (!checkRegisterCompatible(channel.port, "DI", false, false))
        return MACHINE_RET_UNSUPPORTED;
    return readRegisterAsBool(channel.port, value, channel.bias);
}

int writeGroupOutput(const IOChannel& channel, int value) {
    // A negative value wraps: with a 32-bit unsigned, -1 goes out as 4294967295.
    const auto bits = static_cast<unsigned>(value);
    if (channel.type == CHANNEL_GROUP)
        return SetPortValue(channel.port, IOTYPE_GO, bits, 0);
    if (channel.type != CHANNEL_REGISTER)
        return MACHINE_RET_UNSUPPORTED;
    if (!checkRegisterCompatible(channel.port, "GO", true, false))
        return MACHINE_RET_UNSUPPORTED;
    return writeRegisterFromUInt(channel.port, bits, channel.bias);
}

int readOutputBack(const IOChannel& channel, double* value) {
    switch (channel.type) {
        case CHANNEL_NATIVE:
            return GetPortValue(channel.port, IOTYPE_AO, value, 0);
        case CHANNEL_GROUP:
            return GetPortValue(channel.port, IOTYPE_GO, value, 0);
        case CHANNEL_REGISTER:
            return getRegOutputPortAsDouble(channel.port, value, channel.bias);
        default:
            return MACHINE_RET_UNSUPPORTED;
    }
}

bool checkOutput(const IOChannel& channel) {
    return checkOutputPort(channel.port, channel.type);
}
bool checkInput(const IOChannel& channel) {
    return checkInputPort(channel.port, channel.type);
}
bool checkDigitalOutput(const IOChannel& channel) {
    return checkDigitalOutputPort(channel.port, channel.type);
}
bool checkDigitalInput(const IOChannel& channel) {
    return checkDigitalInputPort(channel.port, channel.type);
}
bool checkJobOutput(const IOChannel& channel) {
    // The sibling checks pass the type on to a port helper; this one treats whatever is not a
    // register as a group output.
    if (channel.type == CHANNEL_REGISTER) {
        return checkRegisterCompatible(channel.port, "GO", true, true);
    }
    return checkPortAvailable(channel.port, IOTYPE_GO);
}

bool runPortChecks(const std::vector<PortCheck>& checks, std::vector<std::string>* missing) {
    // Without the configuration `missing` stays as it was, so false can come with an empty list.
    const auto config = ioConfigCopy();
    if (!config)
        return false;
    bool allPassed = true;
    for (const PortCheck& check : checks) {
        const IOChannel channel = channelOf(*config, check.fields);
        // A skipped channel counts as passed, so the result is true when every channel is
        // disabled.
        if (!channel.enabled || (check.skipEmptyPort && channel.port.empty()))
            continue;
        if (check.check(channel))
            continue;
        // The loop goes on to collect all failures; a port shared by two failing channels is
        // listed twice.
        allPassed = false;
        if (missing)
            missing->push_back(channel.port);
    }
    return allPassed;
}

int setDigital(const ChannelFields& fields, bool value) {
    return onChannel(fields, MACHINE_RET_DISABLED,
                     [value](const IOChannel& c) { return writeDigitalOutput(c, value); });
}
