/*
 * Carries one value between a caller's bool, double or unsigned and a named port, and checks that
 * configured ports can be used. SetPortValue and GetPortValue branch on the IO type: signals go to
 * the runtime call for their kind, while registers first have their type text looked up and then
 * take the matching typed call. A register write prepares the value in every representation before
 * the type is known; a read comes back tagged with its type and is converted last, so out-values
 * change only on success. The register check goes from existence to compatibility to writability.
 * All runtime access goes through the one object behind analogIO().
 */
#include "hardware/machine_io_tools.h"

#include <cstdint>

#include "hardware/hardware_log.h"
#include "hardware/numeric_convert.h"
#include "tarnel_api/user_log.h"

namespace {

// Shared by the missing-port and register reports; the key sent along with it tells which check
// failed.
constexpr int kPortUserLog = 1003101;

// One value in every register representation, ready for the typed write.
struct RegisterWord {
    // Serves both "bool" and "bit" registers.
    bool flag;
    int16_t int16;
    int32_t int32;
    float real;
    uint8_t byte;
};

// The integer fields keep the low bits and the float takes the signed reading, so 4294967295
// becomes int32 -1, int16 -1, byte 255 and real -1.0.
RegisterWord wordFromUInt(unsigned value) {
    const int32_t bits = numeric::asSigned32(value);
    // The flag looks at all 32 bits: 65536 is true although its int16 and byte are both 0.
    return {value != 0, numeric::low16(value), bits, static_cast<float>(bits),
            static_cast<uint8_t>(value & 0xFFu)};
}

// The fraction survives only in real, and the narrow integers wrap: 70000.9 gives int32 70000,
// int16 4464 and byte 112. The flag is taken from the double itself, so 0.5 is true while its
// integer fields are 0.
RegisterWord wordFromDouble(double value) {
    // Saturation happens here, before the narrowing: 3e9 stops at 2147483647, so its int16 becomes
    // -1 and its byte 255. NaN gives 0 in the integer fields.
    const int32_t whole = numeric::toInt32(value);
    // The cast keeps the bit pattern of a negative number, which low16 and the byte mask work on:
    // -2 gives int16 -2 and byte 254.
    const auto bits = static_cast<uint32_t>(whole);
    // NaN != 0.0, so NaN counts as true.
    return {value != 0.0, numeric::low16(bits), whole, numeric::toFloat(value),
            static_cast<uint8_t>(bits & 0xFFu)};
}

RegisterWord wordFromBool(bool value) {
    return {value, static_cast<int16_t>(value), static_cast<int32_t>(value), value ? 1.0f : 0.0f,
            static_cast<uint8_t>(value)};
}

// The register's type text decides which field of the word is sent, with bias as the index. The
// runtime's return code goes back as it is, so callers can see codes other than the MACHINE_RET
// ones.
int writeWord(const std::string& port, const RegisterWord& word, int bias) {
    auto& io = analogIO();
    std::string type;
    if (!io.RegisterType(port, type))
        return MACHINE_RET_IO_FAILED;
    if (type == "bool")
        return io.WriteBoolRegister(port, word.flag, bias);
    if (type == "bit")
        return io.WriteBitRegister(port, word.flag, bias);
    if (type == "int16")
        return io.WriteInt16Register(port, word.int16, bias);
    if (type == "int32")
        return io.WriteInt32Register(port, word.int32, bias);
    if (type == "float")
        return io.WriteFloatRegister(port, word.real, bias);
    if (type == "byte")
        return io.WriteByteRegister(port, word.byte, bias);
    // Reached for a type text outside the six above, such as "word"; nothing has been written.
    return MACHINE_RET_IO_FAILED;
}

// What a typed register read gave, with the type it was read as.
struct RegisterRead {
    // "bool" and "bit" share Flag because both are read into a C++ bool.
    enum Type { Flag, Int16, Int32, Real, Byte } type = Flag;
    bool flag = false;
    int16_t int16 = 0;
    int32_t int32 = 0;
    float real = 0.0f;
    uint8_t byte = 0;
};

// Fills the one field that belongs to the type text and tags it in out.type, by which the readAs
// functions pick the field again. Unlike writeWord it folds a nonzero runtime code into
// MACHINE_RET_IO_FAILED. The tag is set even when the read failed, so out may be used only after
// MACHINE_RET_OK.
int readTyped(const std::string& port, const std::string& type, int bias, RegisterRead& out) {
    auto& io = analogIO();
    // Stays as it is when no branch matches, so an unknown type text ends as a failed read.
    int rc = MACHINE_RET_IO_FAILED;
    if (type == "bool") {
        rc = io.ReadBoolRegister(port, out.flag, bias);
        out.type = RegisterRead::Flag;
    } else if (type == "bit") {
        rc = io.ReadBitRegister(port, out.flag, bias);
        out.type = RegisterRead::Flag;
    } else if (type == "int16") {
        rc = io.ReadInt16Register(port, out.int16, bias);
        out.type = RegisterRead::Int16;
    } else if (type == "int32") {
        rc = io.ReadInt32Register(port, out.int32, bias);
        out.type = RegisterRead::Int32;
    } else if (type == "float") {
        rc = io.ReadFloatRegister(port, out.real, bias);
        out.type = RegisterRead::Real;
    } else if (type == "byte") {
        rc = io.ReadByteRegister(port, out.byte, bias);
        out.type = RegisterRead::Byte;
    }
    return rc == 0 ? MACHINE_RET_OK : MACHINE_RET_IO_FAILED;
}

// The type is looked up afresh on each read; nothing here remembers it between calls.
int readWord(const std::string& port, int bias, RegisterRead& out) {
    std::string type;
    if (!analogIO().RegisterType(port, type))
        return MACHINE_RET_IO_FAILED;
    return readTyped(port, type, bias, out);
}

// Each of these types fits a double exactly, so nothing is lost, and a NaN register stays NaN.
double readAsDouble(const RegisterRead& r) {
    switch (r.type) {
        case RegisterRead::Flag:
            return r.flag ? 1.0 : 0.0;
        case RegisterRead::Int16:
            return r.int16;
        case RegisterRead::Int32:
            return r.int32;
        case RegisterRead::Real:
            return r.real;
        case RegisterRead::Byte:
            return r.byte;
    }
    // The switch covers every enumerator; this gives a result for a tag outside them.
    return 0.0;
}

// Negative numbers are widened with their sign and then wrap, so an int16 register holding -1
// gives 4294967295, the same as an int32 register holding -1.
unsigned readAsUInt(const RegisterRead& r) {
    switch (r.type) {
        case RegisterRead::Flag:
            return r.flag ? 1u : 0u;
        case RegisterRead::Int16:
            return static_cast<unsigned>(static_cast<int32_t>(r.int16));
        case RegisterRead::Int32:
            return static_cast<unsigned>(r.int32);
        case RegisterRead::Real:
            // Goes through int32, because converting a negative float straight to unsigned is
            // undefined: -2.7 becomes -2 and then 4294967294. A float of 3e9 stops at 2147483647.
            return static_cast<unsigned>(numeric::toInt32(r.real));
        case RegisterRead::Byte:
            return r.byte;
    }
    return 0u;
}

// Compares the stored value with zero without truncating it, so a float register holding 0.4 is
// true although readAsUInt gives 0 for it.
bool readAsBool(const RegisterRead& r) {
    switch (r.type) {
        case RegisterRead::Flag:
            return r.flag;
        case RegisterRead::Int16:
            return r.int16 != 0;
        case RegisterRead::Int32:
            return r.int32 != 0;
        case RegisterRead::Real:
            return r.real != 0.0f;  // NaN counts as true
        case RegisterRead::Byte:
            return r.byte != 0;
    }
    return false;
}

// The signal setters answer only success or failure, so this is the one failure code they can
// give. Register writes do not pass through here, since they bring a code of their own.
int hostResult(bool ok) {
    return ok ? MACHINE_RET_OK : MACHINE_RET_IO_FAILED;
}

// For types that cannot be set: the inputs AI, DI and GI, and values that are neither a signal nor
// a register. It goes to the log only, not to the user log.
void logBadSetType(const std::string& port, IOtype type) {
    HW_LOG(WARN) << "SetPortValue fasile IOtype = " << type << ",IOname = " << port;
}

// The native signal value of a get, widened to double with its kind.
struct SignalRead {
    // Names the one field getSignal filled; the other two keep their defaults.
    enum Kind { Analog, Digital, Group } kind = Analog;
    double analog = 0.0;
    bool digital = false;
    unsigned group = 0;
};

// Outputs can be read back just like inputs, and both directions share a kind, so callers convert
// by three kinds instead of six types. The kind is set before the runtime answers, so out counts
// only when the result is true.
bool getSignal(const std::string& port, IOtype type, SignalRead& out) {
    auto& io = analogIO();
    switch (type) {
        case IOTYPE_AO:
            out.kind = SignalRead::Analog;
            return io.GetAOValue(port, out.analog);
        case IOTYPE_AI:
            out.kind = SignalRead::Analog;
            return io.GetAIValue(port, out.analog);
        case IOTYPE_DO:
            out.kind = SignalRead::Digital;
            return io.GetDOValue(port, out.digital);
        case IOTYPE_DI:
            out.kind = SignalRead::Digital;
            return io.GetDIValue(port, out.digital);
        case IOTYPE_GO:
            out.kind = SignalRead::Group;
            return io.GetGOValue(port, out.group);
        case IOTYPE_GI:
            out.kind = SignalRead::Group;
            return io.GetGIValue(port, out.group);
        default:
            return false;
    }
}

// Relies on the enumerators from IOTYPE_AO to IOTYPE_GI standing together with IOTYPE_REG outside
// them. A new type placed in between would count as a signal and then fail in getSignal and
// signalExists until it gets a case there.
bool isSignalType(IOtype type) {
    return type >= IOTYPE_AO && type <= IOTYPE_GI;
}

// A name must exist as the type it is configured for: a port known only as an AO does not pass as
// a GO.
bool signalExists(const std::string& port, IOtype type) {
    auto& io = analogIO();
    switch (type) {
        case IOTYPE_AO:
            return io.IsAoExist(port);
        case IOTYPE_DO:
            return io.IsDoExist(port);
        case IOTYPE_GO:
            return io.IsGoExist(port);
        case IOTYPE_AI:
            return io.IsAiExist(port);
        case IOTYPE_DI:
            return io.IsDiExist(port);
        case IOTYPE_GI:
            return io.IsGiExist(port);
        default:
            return false;
    }
}

void reportMissingPort(const std::string& port) {
    HW_LOG_REPORT(WARN) << "Report user log :1003101.Port" << port;
    tarnel_api::user_log::ReportUserLogAPI(kPortUserLog, "1003101.Port", port);
}

// A numeric register channel: compatible as the first kind or else the second, writable or
// not, without reports of their own.
bool checkNumericRegister(const std::string& port, const char* first, const char* second,
                          bool needWritable, const char* kinds) {
    // The second kind is tried only if the first fails. Each try begins with the existence check,
    // which reports by itself, so a missing register is reported twice, once per kind.
    if (checkRegisterCompatible(port, first, needWritable, false) ||
        checkRegisterCompatible(port, second, needWritable, false)) {
        return true;
    }
    std::string type;
    // A missing register has been reported by the tries above, so the type report is kept for one
    // that exists.
    if (analogIO().RegisterType(port, type)) {
        reportRegPortConfigError(port, "1003101.RegType");
        LOG(ERROR) << "REG 端口类型不兼容(" << kinds << "), port=" << port;
    }
    return false;
}

}  // namespace

// The static is built by the first call, and C++ guarantees that this happens once even with
// several threads, so its use does not depend on static initialisation order. The guarantee covers
// the construction, not the calls made on the object.
tarnel_api::io::Analog& analogIO() {
    static tarnel_api::io::Analog io;
    return io;
}

int writeRegisterFromUInt(const std::string& port, const unsigned& value, int bias) {
    return writeWord(port, wordFromUInt(value), bias);
}

int writeRegisterFromDouble(const std::string& port, const double& value, int bias) {
    return writeWord(port, wordFromDouble(value), bias);
}

int writeRegisterFromBool(const std::string& port, const bool& value, int bias) {
    return writeWord(port, wordFromBool(value), bias);
}

int readRegisterAsDouble(const std::string& port, double* value, int bias) {
    RegisterRead r;
    const int rc = readWord(port, bias, r);
    // On failure the caller's value stays untouched, so a preset survives.
    if (rc == MACHINE_RET_OK)
        *value = readAsDouble(r);
    return rc;
}

int readRegisterAsUInt(const std::string& port, unsigned* value, int bias) {
    RegisterRead r;
    const int rc = readWord(port, bias, r);
    if (rc == MACHINE_RET_OK)
        *value = readAsUInt(r);
    return rc;
}

int readRegisterAsBool(const std::string& port, bool* value, int bias) {
    RegisterRead r;
    const int rc = readWord(port, bias, r);
    if (rc == MACHINE_RET_OK)
        *value = readAsBool(r);
    return rc;
}

// True is the number 1 on numeric targets too: 1.0 on an AO and 1 on a GO.
int SetPortValue(const std::string& port, IOtype type, const bool& value, int bias) {
    auto& io = analogIO();
    switch (type) {
        case IOTYPE_AO:
            return hostResult(io.SetAOValue(port, value ? 1.0 : 0.0));
        case IOTYPE_DO:
            return hostResult(io.SetDOValue(port, value));
        case IOTYPE_GO:
            return hostResult(io.SetGOValue(port, value ? 1u : 0u));
        case IOTYPE_REG:
            return writeRegisterFromBool(port, value, bias);
        default:
            logBadSetType(port, type);
            return MACHINE_RET_IO_FAILED;
    }
}

// The same number lands differently by target: 0.4 reaches an AO as 0.4, switches a DO on and puts
// 0 on a GO.
int SetPortValue(const std::string& port, IOtype type, const double& value, int bias) {
    auto& io = analogIO();
    switch (type) {
        case IOTYPE_AO:
            return hostResult(io.SetAOValue(port, value));
        case IOTYPE_DO:
            return hostResult(io.SetDOValue(port, value != 0.0));
        case IOTYPE_GO:
            // Negative numbers stop at 0 here, whereas an integer register keeps the sign: -1.0
            // puts 0 on a GO but -1 in an int32 register.
            return hostResult(io.SetGOValue(port, numeric::toUInt32(value)));
        case IOTYPE_REG:
            return writeRegisterFromDouble(port, value, bias);
        default:
            logBadSetType(port, type);
            return MACHINE_RET_IO_FAILED;
    }
}

int SetPortValue(const std::string& port, IOtype type, const unsigned& value, int bias) {
    auto& io = analogIO();
    switch (type) {
        case IOTYPE_AO:
            // The bits are read as signed, so 4294967295 goes out as -1, the same number a float
            // register gets from writeRegisterFromUInt.
            return hostResult(io.SetAOValue(port, numeric::asSigned32(value)));
        case IOTYPE_DO:
            return hostResult(io.SetDOValue(port, value != 0));
        case IOTYPE_GO:
            return hostResult(io.SetGOValue(port, value));
        case IOTYPE_REG:
            return writeRegisterFromUInt(port, value, bias);
        default:
            logBadSetType(port, type);
            return MACHINE_RET_IO_FAILED;
    }
}

// Registers leave first, because their conversion depends on the register's own type. For signals
// the kind picks the conversion, and *value is written only after the read succeeded.
int GetPortValue(const std::string& port, const IOtype& type, double* value, int bias) {
    if (type == IOTYPE_REG)
        return readRegisterAsDouble(port, value, bias);
    SignalRead s;
    if (!isSignalType(type) || !getSignal(port, type, s))
        return MACHINE_RET_IO_FAILED;
    switch (s.kind) {
        case SignalRead::Analog:
            *value = s.analog;
            break;
        case SignalRead::Digital:
            *value = s.digital ? 1.0 : 0.0;
            break;
        // Group values are unsigned, so 4000000000 reads as 4000000000.0; the same bits in an
        // int32 register would read as -294967296.0.
        case SignalRead::Group:
            *value = s.group;
            break;
    }
    return MACHINE_RET_OK;
}

int GetPortValue(const std::string& port, const IOtype& type, bool* value, int bias) {
    if (type == IOTYPE_REG)
        return readRegisterAsBool(port, value, bias);
    SignalRead s;
    if (!isSignalType(type) || !getSignal(port, type, s))
        return MACHINE_RET_IO_FAILED;
    switch (s.kind) {
        case SignalRead::Analog:
            *value = s.analog != 0.0;  // NaN counts as true
            break;
        case SignalRead::Digital:
            *value = s.digital;
            break;
        case SignalRead::Group:
            *value = s.group != 0;
            break;
    }
    return MACHINE_RET_OK;
}

int GetPortValue(const std::string& port, const IOtype& type, unsigned* value, int bias) {
    if (type == IOTYPE_REG)
        return readRegisterAsUInt(port, value, bias);
    SignalRead s;
    if (!isSignalType(type) || !getSignal(port, type, s))
        return MACHINE_RET_IO_FAILED;
    switch (s.kind) {
        // Truncates to int32 before wrapping: -1.5 gives 4294967295, and 3e9 stops at 2147483647.
        case SignalRead::Analog:
            *value = static_cast<unsigned>(numeric::toInt32(s.analog));
            break;
        case SignalRead::Digital:
            *value = s.digital ? 1u : 0u;
            break;
        case SignalRead::Group:
            *value = s.group;
            break;
    }
    return MACHINE_RET_OK;
}

// A signal that does not exist gives false without a report; checkPortAvailable adds that one.
bool checkNativePort(const std::string& port, IOtype type) {
    if (isSignalType(type))
        return signalExists(port, type);
    reportMissingPort(port);
    LOG(ERROR) << "Welding machine port missing or unsupported type:" << port << " Type:" << type;
    return false;
}

void reportPortCheckError(const std::string& port, IOtype type) {
    reportMissingPort(port);
    LOG(ERROR) << "Welding machine port missing or deleted:" << port << " Type:" << type;
}

bool checkPortAvailable(const std::string& port, IOtype type) {
    bool available = false;
    if (type == IOTYPE_REG) {
        std::string registerType;
        // The type lookup doubles as the existence test for a register; the text itself is not
        // used.
        available = analogIO().RegisterType(port, registerType);
    } else {
        available = checkNativePort(port, type);
    }
    // Nothing remembers earlier failures, so each failed call reports again.
    if (!available)
        reportPortCheckError(port, type);
    return available;
}

void reportRegPortConfigError(const std::string& port, const char* key) {
    HW_LOG_REPORT(WARN) << "Report user log :" << key << " " << port;
    tarnel_api::user_log::ReportUserLogAPI(kPortUserLog, key, port);
}

// Stops at the first failure, so one call names one cause. The report flag governs only the type
// and writability reports; a missing register is reported through checkPortAvailable even when it
// is false.
bool checkRegisterCompatible(const std::string& port, const std::string& kind, bool needWritable,
                             bool report) {
    if (!checkPortAvailable(port, IOTYPE_REG))
        return false;
    auto& io = analogIO();
    if (!io.CheckRegisterCanUsedAsIO(port, kind)) {
        LOG(ERROR) << "REG 端口类型不兼容, port=" << port << ", io_type=" << kind;
        if (report)
            reportRegPortConfigError(port, "1003101.RegType");
        return false;
    }
    if (!needWritable)
        return true;
    bool writable = false;
    // A failed lookup counts as not writable.
    if (io.RegisterWriteable(port, writable) && writable)
        return true;
    LOG(ERROR) << "REG 端口不可写, port=" << port << ", io_type=" << kind;
    if (report)
        reportRegPortConfigError(port, "1003101.RegWritable");
    return false;
}

// A register may serve as either numeric kind, "AO" or "GO", but it must be writable.
bool checkOutputPort(const std::string& port, int channelType) {
    if (channelType == CHANNEL_REGISTER)
        return checkNumericRegister(port, "AO", "GO", true, "AO/GO");
    return checkPortAvailable(port, channelType == CHANNEL_NATIVE ? IOTYPE_AO : IOTYPE_GO);
}

// Inputs are only read, so a read-only register passes.
bool checkInputPort(const std::string& port, int channelType) {
    if (channelType == CHANNEL_REGISTER)
        return checkNumericRegister(port, "AI", "GI", false, "AI/GI");
    return checkPortAvailable(port, channelType == CHANNEL_GROUP ? IOTYPE_GI : IOTYPE_AI);
}

// Just one register kind fits, so checkRegisterCompatible can report for itself and tell a wrong
// type from a read-only register. Other channel types, group included, are checked as a DO.
bool checkDigitalOutputPort(const std::string& port, int channelType) {
    if (channelType == CHANNEL_REGISTER)
        return checkRegisterCompatible(port, "DO", true, true);
    return checkPortAvailable(port, IOTYPE_DO);
}

bool checkDigitalInputPort(const std::string& port, int channelType) {
    if (channelType == CHANNEL_REGISTER)
        return checkRegisterCompatible(port, "DI", false, true);
    return checkPortAvailable(port, IOTYPE_DI);
}

// "AO" comes first, so a float register usable as both keeps its fraction: 33.5 stays 33.5, where
// the "GO" path would give 33. Writability is not asked for, since this only reads. If neither
// kind fits, *value is unchanged.
int getRegOutputPortAsDouble(const std::string& port, double* value, int bias) {
    if (checkRegisterCompatible(port, "AO", false, false)) {
        return readRegisterAsDouble(port, value, bias);
    }
    if (checkRegisterCompatible(port, "GO", false, false)) {
        unsigned bits = 0;
        const int rc = readRegisterAsUInt(port, &bits, bias);
        // The 32 bits as a signed number, so a register holding -1 reads back as -1.0.
        if (rc == MACHINE_RET_OK)
            *value = numeric::asSigned32(bits);
        return rc;
    }
    LOG(ERROR) << "REG 输出端口读回类型不兼容(AO/GO), port=" << port;
    return MACHINE_RET_UNSUPPORTED;
}
