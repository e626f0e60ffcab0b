#pragma once
// Channel operations shared by the IO-driven welding and wire machines.

#include <string>
#include <vector>

#include "hardware/analog_hardware/io_channels.h"
#include "hardware/machine_defs.h"

// Runs `op` on the channel of a fresh configuration copy. Without the configuration nothing
// is touched and the answer is MACHINE_RET_IO_FAILED; a channel that is not enabled answers
// `disabled`.
template <typename Op>
int onChannel(const ChannelFields& fields, int disabled, Op&& op) {
    const auto config = ioConfigCopy();
    if (!config)
        return MACHINE_RET_IO_FAILED;
    const IOChannel channel = channelOf(*config, fields);
    if (!channel.enabled)
        return disabled;
    return op(channel);
}

// The same channel with its enabled flag ignored.
constexpr ChannelFields alwaysUsed(ChannelFields fields) {
    fields.enabled = nullptr;
    return fields;
}

// IO type of a numeric output channel: register 7, group 3, anything else analog 1;
// IOTYPE_NONE without the configuration.
int outputIOtype(int laserweld::LaserWeldIOConfig::*type);

int writeDigitalOutput(const IOChannel& channel, bool value);
// The digital output of that channel; a disabled channel answers MACHINE_RET_DISABLED.
int setDigital(const ChannelFields& fields, bool value);
int readDigitalInput(const IOChannel& channel, bool* value);
// Group output or "GO" register; other channel types cannot carry it.
int writeGroupOutput(const IOChannel& channel, int value);
// Present value of a numeric output: analog, group or register.
int readOutputBack(const IOChannel& channel, double* value);

// One port check of init and checkPortExist.
struct PortCheck {
    ChannelFields fields;
    bool (*check)(const IOChannel& channel);
    bool skipEmptyPort;  // the job channels are checked only when a port is named
};

bool checkOutput(const IOChannel& channel);
bool checkInput(const IOChannel& channel);
bool checkDigitalOutput(const IOChannel& channel);
bool checkDigitalInput(const IOChannel& channel);
bool checkJobOutput(const IOChannel& channel);

// Runs every check of enabled channels, also after a failure, and lists the port of each
// failing one in `missing` (when given). False without the configuration.
bool runPortChecks(const std::vector<PortCheck>& checks, std::vector<std::string>* missing);
