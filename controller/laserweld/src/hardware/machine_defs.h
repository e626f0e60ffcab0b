#pragma once
// Result codes of the machine operations and the IO-type codes of their ports.

// Every status-returning machine operation answers one of these (a register write may also
// pass on the runtime's own non-zero code). OK and DISABLED both count as done.
inline constexpr int MACHINE_RET_OK = 0;
inline constexpr int MACHINE_RET_DISABLED = 0x11111110;      // no machine, or channel not enabled
inline constexpr int MACHINE_RET_OUT_OF_RANGE = 0x11111101;  // value refused by the control core
inline constexpr int MACHINE_RET_IO_FAILED = 0x11111100;     // the runtime refused the IO call
inline constexpr int MACHINE_RET_READ_FAILED = 0x11111011;   // numeric read on a disabled channel
inline constexpr int MACHINE_RET_UNSUPPORTED = 0x11110111;   // the port cannot carry the operation

// Kind of port behind a channel. NONE comes only from the empty machines.
enum IOtype : int {
    IOTYPE_NONE = 0,
    IOTYPE_AO = 1,
    IOTYPE_DO = 2,
    IOTYPE_GO = 3,
    IOTYPE_AI = 4,
    IOTYPE_DI = 5,
    IOTYPE_GI = 6,
    IOTYPE_REG = 7,
};

// Channel types of the IO configuration.
inline constexpr int CHANNEL_NATIVE = 0;
inline constexpr int CHANNEL_GROUP = 1;
inline constexpr int CHANNEL_REGISTER = 2;
