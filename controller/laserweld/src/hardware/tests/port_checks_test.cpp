/*
 * Pins down how the port checks answer, report to the user and log, for native ports and for
 * registers. Each test calls a check, then compares its result with the list from portReports()
 * and, in several tests, with the captured log. Two tests are driven by tables in which a row
 * carries both the input and the expected reports. Since reports are compared as whole lists,
 * loops over several cases clear the simulator first.
 */
#include "hardware/machine_io_tools.h"
#include "hardware_fixture.h"

namespace {

using namespace hwtest;
using Reports = std::vector<std::pair<std::string, std::string>>;

class PortChecksTest : public HardwareTest {};

TEST_F(PortChecksTest, MissingNativePortIsReported) {
    g3::CapturedLog log;
    EXPECT_TRUE(checkPortAvailable("DO_EN", IOTYPE_DO));
    // The empty list here proves that the single entry expected below comes from the failing DI
    // lookup and not from the successful one.
    EXPECT_TRUE(portReports().empty());
    EXPECT_FALSE(checkPortAvailable("DO_EN", IOTYPE_DI));
    EXPECT_EQ(portReports(), (Reports{{"1003101.Port", "DO_EN"}}));
    EXPECT_TRUE(log.contains("LASERWELD:: machine_io_tools.cpp:", g3::WARN.value));
    // Key and port name follow each other without a space in this line, and the match is on the
    // literal text, so a changed log format breaks the test.
    EXPECT_TRUE(log.contains("Report user log :1003101.PortDO_EN", g3::WARN.value));
    EXPECT_TRUE(
        log.contains("Welding machine port missing or deleted:DO_EN Type:5", g3::ERROR.value));
}

TEST_F(PortChecksTest, NativeCheckOfAnUnsupportedTypeReports) {
    for (IOtype type : {IOTYPE_NONE, IOTYPE_REG}) {
        // Without this the second type would also see the report of the first, and the one-entry
        // comparison would fail.
        ul::sim::clear();
        g3::CapturedLog log;
        EXPECT_FALSE(checkNativePort("AO_P", type));
        EXPECT_EQ(portReports(), (Reports{{"1003101.Port", "AO_P"}}));
        EXPECT_TRUE(log.contains(
            "Welding machine port missing or unsupported type:AO_P Type:" + std::to_string(type),
            g3::ERROR.value));
    }
}

TEST_F(PortChecksTest, RegisterCompatibility) {
    struct Case {
        const char* port;
        const char* kind;
        bool needWritable;
        bool report;
        bool ok;
        // Expected reports in order; an empty list demands that nothing was reported.
        Reports reports;
        const char* errorLine;
    };
    // The report flag mutes the user report for a wrong kind or a read-only register, yet the
    // error line is still logged. A missing register is different: NO_REG is reported even with
    // the flag false. R_DO_RO fails as DO when it must be writable and passes when it need not be.
    const std::vector<Case> cases = {
        {"R_AO", "AO", true, true, true, {}, nullptr},
        {"R_AI", "AI", false, true, true, {}, nullptr},
        {"NO_REG", "AO", true, false, false, {{"1003101.Port", "NO_REG"}}, nullptr},
        {"R_AO",
         "GO",
         true,
         true,
         false,
         {{"1003101.RegType", "R_AO"}},
         "REG 端口类型不兼容, port=R_AO, io_type=GO"},
        {"R_AO", "GO", true, false, false, {}, "REG 端口类型不兼容, port=R_AO, io_type=GO"},
        {"R_DO_RO",
         "DO",
         true,
         true,
         false,
         {{"1003101.RegWritable", "R_DO_RO"}},
         "REG 端口不可写, port=R_DO_RO, io_type=DO"},
        {"R_DO_RO", "DO", true, false, false, {}, "REG 端口不可写, port=R_DO_RO, io_type=DO"},
        {"R_DO_RO", "DO", false, true, true, {}, nullptr},
    };
    for (const auto& c : cases) {
        ul::sim::clear();
        g3::CapturedLog log;
        EXPECT_EQ(checkRegisterCompatible(c.port, c.kind, c.needWritable, c.report), c.ok)
            << c.port << " " << c.kind;
        EXPECT_EQ(portReports(), c.reports) << c.port << " " << c.kind;
        // Rows without an error line leave the log unchecked; they do not demand silence.
        if (c.errorLine) {
            EXPECT_TRUE(log.contains(c.errorLine, g3::ERROR.value)) << c.errorLine;
        }
    }
}

TEST_F(PortChecksTest, ChannelChecksReportAsTheSituationSays) {
    struct Case {
        const char* what;
        // The four checks share this signature, so one table can cover input, output, digital and
        // numeric variants.
        bool (*check)(const std::string&, int);
        const char* port;
        int channelType;
        bool ok;
        Reports reports;
    };
    // Rows with channel type 2 go to registers. A missing register gives two reports from the
    // numeric checks but one from the digital checks. A wrong kind gives one RegType report in
    // both. A read-only register used as numeric output is reported as RegType, while the digital
    // check reports RegWritable. Type 5 means a group port for outputs but an analog port for
    // inputs.
    const std::vector<Case> cases = {
        {"native AO present", checkOutputPort, "AO_P", 0, true, {}},
        {"type 5 output is a group output", checkOutputPort, "GO_P", 5, true, {}},
        {"type 5 output, analog port",
         checkOutputPort,
         "AO_P",
         5,
         false,
         {{"1003101.Port", "AO_P"}}},
        {"type 0 input is analog", checkInputPort, "AI_P", 0, true, {}},
        {"type 5 input is analog", checkInputPort, "AI_P", 5, true, {}},
        {"type 1 input is a group input", checkInputPort, "GI_P", 1, true, {}},
        {"native missing", checkDigitalOutputPort, "NOPE", 0, false, {{"1003101.Port", "NOPE"}}},
        {"register missing, numeric",
         checkOutputPort,
         "NO_REG",
         2,
         false,
         {{"1003101.Port", "NO_REG"}, {"1003101.Port", "NO_REG"}}},
        {"register missing, numeric input",
         checkInputPort,
         "NO_REG",
         2,
         false,
         {{"1003101.Port", "NO_REG"}, {"1003101.Port", "NO_REG"}}},
        {"register missing, digital",
         checkDigitalInputPort,
         "NO_REG",
         2,
         false,
         {{"1003101.Port", "NO_REG"}}},
        {"register wrong kind, numeric",
         checkOutputPort,
         "R_DO",
         2,
         false,
         {{"1003101.RegType", "R_DO"}}},
        {"register wrong kind, digital",
         checkDigitalOutputPort,
         "R_AO",
         2,
         false,
         {{"1003101.RegType", "R_AO"}}},
        {"register not writable, numeric output",
         checkOutputPort,
         "R_AOGO_RO",
         2,
         false,
         {{"1003101.RegType", "R_AOGO_RO"}}},
        {"register not writable, digital output",
         checkDigitalOutputPort,
         "R_DO_RO",
         2,
         false,
         {{"1003101.RegWritable", "R_DO_RO"}}},
        {"read-only register as input", checkInputPort, "R_GI", 2, true, {}},
        {"register as group output", checkOutputPort, "R_GO", 2, true, {}},
    };
    for (const auto& c : cases) {
        ul::sim::clear();
        EXPECT_EQ(c.check(c.port, c.channelType), c.ok) << c.what;
        EXPECT_EQ(portReports(), c.reports) << c.what;
    }
}

// A numeric register may be of either of two kinds, so R_DO is turned down as AO and as GO, each
// with its own error line, before one user report and one summary line follow.
TEST_F(PortChecksTest, WrongKindNumericRegisterLogsBothKindsAndTheSummary) {
    g3::CapturedLog log;
    EXPECT_FALSE(checkOutputPort("R_DO", 2));
    EXPECT_TRUE(log.contains("REG 端口类型不兼容, port=R_DO, io_type=AO", g3::ERROR.value));
    EXPECT_TRUE(log.contains("REG 端口类型不兼容, port=R_DO, io_type=GO", g3::ERROR.value));
    EXPECT_TRUE(log.contains("Report user log :1003101.RegType R_DO", g3::WARN.value));
    EXPECT_TRUE(log.contains("REG 端口类型不兼容(AO/GO), port=R_DO", g3::ERROR.value));
    // The same capture can be reused because the input summary names AI/GI, which the earlier
    // output lines do not contain.
    EXPECT_FALSE(checkInputPort("R_DO", 2));
    EXPECT_TRUE(log.contains("REG 端口类型不兼容(AI/GI), port=R_DO", g3::ERROR.value));
}

}  // namespace
