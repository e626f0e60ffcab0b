/*
 * Pins down how the IO helper functions convert values between C++ types, register types and port
 * kinds. The lower layer picks a conversion from the register's type; SetPortValue and
 * GetPortValue sit above it and choose a port kind, or a register, from the IOtype. Tables list
 * edge values such as NaN, overflow and negative numbers, and each row goes through the simulated
 * board and is compared exactly. Failure tests check that output variables stay unchanged and
 * which error code comes back.
 */
#include <cfloat>
#include <cmath>
#include <limits>

#include "hardware/machine_io_tools.h"
#include "hardware_fixture.h"

namespace {

using namespace hwtest;
using board::Kind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class MachineIoToolsTest : public HardwareTest {};

// Reads back cell 1, the index the conversion tests write to. The fallback -999 matches no
// expected value, so a register that cannot be read fails the comparison instead of passing as
// zero.
double stored(const std::string& reg) {
    return board::registerValue(reg, 1).value_or(-999.0);
}

// Integer registers keep the low bits: 70000 - 65536 = 4464 in 16 bits, 0x8000 becomes -32768, and
// 0x1FF leaves 255 in a byte. The float register takes the value as a signed int first, so
// 0xFFFFFFFF gives -1, and 16777217, which is 2^24 + 1, rounds to 16777216 because a float cannot
// hold it.
TEST_F(MachineIoToolsTest, WriteFromUnsignedFollowsTheRegisterType) {
    struct Case {
        const char* reg;
        unsigned value;
        double expected;
    };
    const std::vector<Case> cases = {
        {"T_BOOL", 0u, 0.0},          {"T_BOOL", 5u, 1.0},
        {"T_BIT", 1u, 1.0},           {"T_I16", 70000u, 4464.0},
        {"T_I16", 0xFFFFFFFFu, -1.0}, {"T_I16", 0x8000u, -32768.0},
        {"T_I32", 7u, 7.0},           {"T_I32", 0xFFFFFFFFu, -1.0},
        {"T_F", 0xFFFFFFFFu, -1.0},   {"T_F", 16777217u, 16777216.0},
        {"T_BYTE", 0x1FFu, 255.0},    {"T_BYTE", 256u, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeRegisterFromUInt(c.reg, c.value, 1), MACHINE_RET_OK) << c.reg;
        EXPECT_EQ(stored(c.reg), c.expected) << c.reg << " <- " << c.value;
    }
}

// For integer registers the double is cut toward zero and limited to the int32 range, with NaN
// becoming 0, and then narrowed. So 70000.0 wraps to 4464 in 16 bits, and -1.0 gives 255 in a
// byte. Boolean registers test for nonzero instead, so 0.25 is true. The float register is limited
// to plus or minus FLT_MAX rather than turning infinite.
TEST_F(MachineIoToolsTest, WriteFromDoubleTruncatesAndSaturates) {
    struct Case {
        const char* reg;
        double value;
        double expected;
    };
    const std::vector<Case> cases = {
        {"T_BOOL", kNaN, 1.0},  // NaN counts as true
        {"T_BOOL", -0.0, 0.0},
        {"T_BIT", 0.25, 1.0},
        {"T_I16", 3.9, 3.0},
        {"T_I16", -3.9, -3.0},
        {"T_I16", 70000.0, 4464.0},
        {"T_I16", kNaN, 0.0},
        {"T_I16", 1e12, -1.0},  // saturates at the int32 maximum, then its low 16 bits
        {"T_I32", -2.5, -2.0},
        {"T_I32", 1e12, 2147483647.0},
        {"T_I32", -1e12, -2147483648.0},
        {"T_I32", kInf, 2147483647.0},
        {"T_I32", kNaN, 0.0},
        {"T_F", 2.7, static_cast<double>(2.7f)},
        {"T_F", 1e300, static_cast<double>(FLT_MAX)},
        {"T_F", -1e300, -static_cast<double>(FLT_MAX)},
        {"T_BYTE", 255.9, 255.0},
        {"T_BYTE", -1.0, 255.0},
        {"T_BYTE", 256.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeRegisterFromDouble(c.reg, c.value, 1), MACHINE_RET_OK) << c.reg;
        EXPECT_EQ(stored(c.reg), c.expected) << c.reg << " <- " << c.value;
    }
    // NaN is unequal to itself, so this case cannot go in the table above, which compares with
    // EXPECT_EQ.
    EXPECT_EQ(writeRegisterFromDouble("T_F", kNaN, 1), MACHINE_RET_OK);
    EXPECT_TRUE(std::isnan(stored("T_F")));
}

TEST_F(MachineIoToolsTest, WriteFromBoolGivesZeroOrOne) {
    for (const char* reg : {"T_BOOL", "T_BIT", "T_I16", "T_I32", "T_F", "T_BYTE"}) {
        // True goes first so that the later zero is a real change and not just what the cell
        // already held.
        EXPECT_EQ(writeRegisterFromBool(reg, true, 1), MACHINE_RET_OK);
        EXPECT_EQ(stored(reg), 1.0) << reg;
        EXPECT_EQ(writeRegisterFromBool(reg, false, 1), MACHINE_RET_OK);
        EXPECT_EQ(stored(reg), 0.0) << reg;
    }
}

// Reading as unsigned goes through a signed int: -5 becomes 4294967291, -1.5 is cut to -1 and
// becomes 4294967295, and 3e9 stops at 2147483647 although an unsigned could hold it. Reading as
// bool is true for anything but zero.
TEST_F(MachineIoToolsTest, ReadsConvertFromTheRegisterType) {
    struct Case {
        const char* reg;
        double held;
        double asDouble;
        unsigned asUInt;
        bool asBool;
    };
    const std::vector<Case> cases = {
        {"T_BOOL", 1.0, 1.0, 1u, true},
        {"T_BIT", 0.0, 0.0, 0u, false},
        {"T_I16", -1.0, -1.0, 4294967295u, true},
        {"T_I32", -5.0, -5.0, 4294967291u, true},
        {"T_I32", 0.0, 0.0, 0u, false},
        {"T_F", static_cast<double>(2.7f), static_cast<double>(2.7f), 2u, true},
        {"T_F", -1.5, -1.5, 4294967295u, true},
        {"T_F", 3e9, 3e9, 2147483647u, true},  // saturates
        {"T_BYTE", 255.0, 255.0, 255u, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(board::setRegister(c.reg, 1, c.held)) << c.reg;
        // The starting values differ from what each row expects, so a read that reports success
        // without storing a result is caught.
        double d = -7.0;
        unsigned u = 7u;
        bool b = !c.asBool;
        EXPECT_EQ(readRegisterAsDouble(c.reg, &d, 1), MACHINE_RET_OK);
        EXPECT_EQ(readRegisterAsUInt(c.reg, &u, 1), MACHINE_RET_OK);
        EXPECT_EQ(readRegisterAsBool(c.reg, &b, 1), MACHINE_RET_OK);
        EXPECT_EQ(d, c.asDouble) << c.reg << " " << c.held;
        EXPECT_EQ(u, c.asUInt) << c.reg << " " << c.held;
        EXPECT_EQ(b, c.asBool) << c.reg << " " << c.held;
    }
    // A NaN register reads as 0 when unsigned but as true when bool. It is kept out of the table
    // because the double column could not be compared.
    ASSERT_TRUE(board::setRegister("T_F", 1, kNaN));
    unsigned u = 7u;
    bool b = false;
    EXPECT_EQ(readRegisterAsUInt("T_F", &u, 1), MACHINE_RET_OK);
    EXPECT_EQ(readRegisterAsBool("T_F", &b, 1), MACHINE_RET_OK);
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(b);
}

// Each helper asks for the register's type first and gives up if it gets none it can handle. The
// six calls must therefore leave six RegisterType accesses and no read or write.
TEST_F(MachineIoToolsTest, UnknownOrMissingRegisterIsNeverReadOrWritten) {
    for (const char* reg : {"T_ODD", "NO_SUCH_REG"}) {
        board::clearLog();
        double d = 3.0;
        unsigned u = 3u;
        bool b = true;
        EXPECT_EQ(writeRegisterFromUInt(reg, 1u, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(writeRegisterFromDouble(reg, 1.0, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(writeRegisterFromBool(reg, true, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(readRegisterAsDouble(reg, &d, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(readRegisterAsUInt(reg, &u, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(readRegisterAsBool(reg, &b, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(d, 3.0);
        EXPECT_EQ(u, 3u);
        EXPECT_TRUE(b);
        for (const auto& a : board::accesses())
            EXPECT_EQ(a.operation, "RegisterType") << reg;
        EXPECT_EQ(board::accesses().size(), 6u);
    }
}

// Writes and reads treat a board error differently: a write returns the board's own code
// unchanged, while a read replaces it, here 42, with MACHINE_RET_IO_FAILED. Callers can learn the
// cause from a failed write only.
TEST_F(MachineIoToolsTest, HostFailuresPassOnOrFail) {
    board::injectFault(board::Operation::Write, "T_I32", 0x11111110);
    board::injectFault(board::Operation::Read, "T_I16", 42);
    EXPECT_EQ(writeRegisterFromDouble("T_I32", 1.0, 0), 0x11111110);
    EXPECT_EQ(writeRegisterFromUInt("T_I32", 1u, 0), 0x11111110);
    // A write past the register's cells answers the host's own code.
    EXPECT_EQ(writeRegisterFromUInt("T_I16", 1u, 9), board::REG_BAD_INDEX);
    double d = 5.0;
    EXPECT_EQ(readRegisterAsDouble("T_I16", &d, 0), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(d, 5.0);
    // The failed attempts above do not count as writes, so this list holds just those that took
    // effect.
    EXPECT_TRUE(board::writes().empty());
}

TEST_F(MachineIoToolsTest, SetPortValueByIoType) {
    struct Case {
        const char* what;
        // Wrapped in a function so that the write happens inside the loop, after the log is
        // cleared, and not while the table is being built.
        std::function<int()> call;
        int rc;
        std::vector<Written> writes;
    };
    const std::vector<Case> cases = {
        {"AO bool",
         [] { return SetPortValue("AO_P", IOTYPE_AO, true, 0); },
         0,
         {{Kind::AO, "AO_P", 0, 1.0}}},
        {"AO double",
         [] { return SetPortValue("AO_P", IOTYPE_AO, -2.5, 0); },
         0,
         {{Kind::AO, "AO_P", 0, -2.5}}},
        {"AO unsigned as signed",
         [] { return SetPortValue("AO_P", IOTYPE_AO, 0xFFFFFFFFu, 0); },
         0,
         {{Kind::AO, "AO_P", 0, -1.0}}},
        {"DO double",
         [] { return SetPortValue("DO_EN", IOTYPE_DO, 0.5, 0); },
         0,
         {{Kind::DO, "DO_EN", 0, 1.0}}},
        {"DO unsigned",
         [] { return SetPortValue("DO_EN", IOTYPE_DO, 0u, 0); },
         0,
         {{Kind::DO, "DO_EN", 0, 0.0}}},
        {"GO bool",
         [] { return SetPortValue("GO_P", IOTYPE_GO, true, 0); },
         0,
         {{Kind::GO, "GO_P", 0, 1.0}}},
        {"GO double toward zero",
         [] { return SetPortValue("GO_P", IOTYPE_GO, 3.9, 0); },
         0,
         {{Kind::GO, "GO_P", 0, 3.0}}},
        {"GO negative double",
         [] { return SetPortValue("GO_P", IOTYPE_GO, -2.0, 0); },
         0,
         {{Kind::GO, "GO_P", 0, 0.0}}},
        {"GO NaN",
         [] { return SetPortValue("GO_P", IOTYPE_GO, kNaN, 0); },
         0,
         {{Kind::GO, "GO_P", 0, 0.0}}},
        {"GO huge",
         [] { return SetPortValue("GO_P", IOTYPE_GO, 1e12, 0); },
         0,
         {{Kind::GO, "GO_P", 0, 4294967295.0}}},
        {"REG bool",
         [] { return SetPortValue("T_I32", IOTYPE_REG, true, 1); },
         0,
         {{Kind::Register, "T_I32", 1, 1.0}}},
        {"REG double",
         [] { return SetPortValue("T_I32", IOTYPE_REG, 7.7, 1); },
         0,
         {{Kind::Register, "T_I32", 1, 7.0}}},
        {"REG unsigned",
         [] { return SetPortValue("T_I16", IOTYPE_REG, 70000u, 0); },
         0,
         {{Kind::Register, "T_I16", 0, 4464.0}}},
        {"missing AO",
         [] { return SetPortValue("NOPE", IOTYPE_AO, 1.0, 0); },
         MACHINE_RET_IO_FAILED,
         {}},
    };
    for (const auto& c : cases) {
        board::clearLog();
        EXPECT_EQ(c.call(), c.rc) << c.what;
        EXPECT_EQ(boardWrites(), c.writes) << c.what;
    }
}

// Only output kinds and registers can be set. The other type numbers listed here are refused
// before the board is touched, in each of the three overloads.
TEST_F(MachineIoToolsTest, SetPortValueRefusesInputAndUnknownTypes) {
    for (int type : {0, 4, 5, 6, 8}) {
        // A fresh capture per type keeps the count at three, one line for each overload called
        // below.
        g3::CapturedLog log;
        board::clearLog();
        const auto io = static_cast<IOtype>(type);
        EXPECT_EQ(SetPortValue("AI_P", io, 1.0, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(SetPortValue("AI_P", io, true, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(SetPortValue("AI_P", io, 1u, 0), MACHINE_RET_IO_FAILED);
        EXPECT_EQ(
            log.count("SetPortValue fasile IOtype = " + std::to_string(type) + ",IOname = AI_P"),
            3u);
        EXPECT_TRUE(log.contains("LASERWELD::machine_io_tools.cpp:", g3::WARN.value));
        EXPECT_TRUE(board::accesses().empty()) << type;
    }
}

TEST_F(MachineIoToolsTest, GetPortValueConvertsEachKind) {
    ASSERT_TRUE(board::setValue(Kind::AO, "AO_P", 2.5));
    ASSERT_TRUE(board::setValue(Kind::AI, "AI_P", -1.5));
    ASSERT_TRUE(board::setValue(Kind::AI, "AI_W", kNaN));
    ASSERT_TRUE(board::setValue(Kind::DO, "DO_EN", 1.0));
    ASSERT_TRUE(board::setValue(Kind::DI, "DI_GAS", 1.0));
    ASSERT_TRUE(board::setValue(Kind::GO, "GO_P", 4000000000.0));
    ASSERT_TRUE(board::setValue(Kind::GI, "GI_P", 0.0));
    ASSERT_TRUE(board::setRegister("T_I16", 0, -2.0));
    struct Case {
        IOtype type;
        const char* port;
        double asDouble;
        unsigned asUInt;
        bool asBool;
    };
    const std::vector<Case> cases = {
        {IOTYPE_AO, "AO_P", 2.5, 2u, true},
        {IOTYPE_AI, "AI_P", -1.5, 4294967295u, true},
        {IOTYPE_DO, "DO_EN", 1.0, 1u, true},
        {IOTYPE_DI, "DI_GAS", 1.0, 1u, true},
        {IOTYPE_GO, "GO_P", 4000000000.0, 4000000000u, true},
        {IOTYPE_GI, "GI_P", 0.0, 0u, false},
        {IOTYPE_REG, "T_I16", -2.0, 4294967294u, true},
    };
    for (const auto& c : cases) {
        double d = -9.0;
        unsigned u = 9u;
        // Starts as the opposite of the expected value, so a bool that is never stored fails the
        // row.
        bool b = !c.asBool;
        EXPECT_EQ(GetPortValue(c.port, c.type, &d, 0), MACHINE_RET_OK) << c.port;
        EXPECT_EQ(GetPortValue(c.port, c.type, &u, 0), MACHINE_RET_OK) << c.port;
        EXPECT_EQ(GetPortValue(c.port, c.type, &b, 0), MACHINE_RET_OK) << c.port;
        EXPECT_EQ(d, c.asDouble) << c.port;
        EXPECT_EQ(u, c.asUInt) << c.port;
        EXPECT_EQ(b, c.asBool) << c.port;
    }
    // NaN on an analog input follows the same rule as in a float register: true as bool, 0 as
    // unsigned.
    bool nanAsBool = false;
    unsigned nanAsUInt = 9u;
    EXPECT_EQ(GetPortValue("AI_W", IOTYPE_AI, &nanAsBool, 0), MACHINE_RET_OK);
    EXPECT_EQ(GetPortValue("AI_W", IOTYPE_AI, &nanAsUInt, 0), MACHINE_RET_OK);
    EXPECT_TRUE(nanAsBool);
    EXPECT_EQ(nanAsUInt, 0u);
}

TEST_F(MachineIoToolsTest, GetPortValueFailuresLeaveTheValue) {
    g3::CapturedLog log;
    double d = 4.0;
    // An unusable type fails without a log line here, whereas SetPortValue warns about the types
    // it refuses. The log is checked before the next calls so that it covers this one alone.
    EXPECT_EQ(GetPortValue("AO_P", IOTYPE_NONE, &d, 0), MACHINE_RET_IO_FAILED);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(GetPortValue("NOPE", IOTYPE_AI, &d, 0), MACHINE_RET_IO_FAILED);
    board::injectFault(board::Operation::Get, "DI_GAS");
    bool b = true;
    EXPECT_EQ(GetPortValue("DI_GAS", IOTYPE_DI, &b, 0), MACHINE_RET_IO_FAILED);
    EXPECT_EQ(d, 4.0);
    EXPECT_TRUE(b);
}

// The register is tried as an analog output first and then as a group output, so callers need not
// know which kind it is. R_DO is neither: the call answers MACHINE_RET_UNSUPPORTED, leaves the
// value alone and writes an error line to the log, but files no report.
TEST_F(MachineIoToolsTest, RegisterOutputReadBackAsAoElseGo) {
    ASSERT_TRUE(board::setRegister("R_AO", 2, 12.5));
    ASSERT_TRUE(board::setRegister("R_GO", 1, -1.0));
    double d = 0.0;
    EXPECT_EQ(getRegOutputPortAsDouble("R_AO", &d, 2), MACHINE_RET_OK);
    EXPECT_EQ(d, 12.5);
    EXPECT_EQ(getRegOutputPortAsDouble("R_GO", &d, 1), MACHINE_RET_OK);
    EXPECT_EQ(d, -1.0);
    g3::CapturedLog log;
    // Set to a value that neither earlier read returned, so the check below shows that the refused
    // call stored nothing.
    d = 3.0;
    EXPECT_EQ(getRegOutputPortAsDouble("R_DO", &d, 0), MACHINE_RET_UNSUPPORTED);
    EXPECT_EQ(d, 3.0);
    EXPECT_TRUE(log.contains("REG 输出端口读回类型不兼容(AO/GO), port=R_DO", g3::ERROR.value));
    EXPECT_TRUE(ul::sim::reports().empty());
}

}  // namespace
