/*
 * Checks how controller replies become codes, without any button or page. A table runs single
 * "return" values through findReturnCode, a second test searches a mixed array, and a third goes
 * through extractReturnInt. An absent code is expected as nullopt, so it cannot be mixed up with a
 * 0.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

#include "phybuttonreply.h"
#include "shell_test_support.h"

namespace {

using shelltest::answerElement;

// One "return" value and the code expected for it. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct CodeCase {
    const char* name;
    QJsonValue result;
    std::optional<int> code;
};

class ReturnCodeTest : public ::testing::TestWithParam<CodeCase> {};

// The service is the same in the reply and the search, so the outcome depends on the value alone.
TEST_P(ReturnCodeTest, ReadsTheAnswerOfTheService) {
    const CodeCase& c = GetParam();
    const QJsonArray reply{answerElement("set_weld_feed_wire", c.result)};
    EXPECT_EQ(findReturnCode(reply, "set_weld_feed_wire"), c.code);
}

// A refusal sent as text stays a refusal; what holds no integer, a fraction included (-0.5
// would otherwise be cut to 0, a success), is no answer.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReturnCodeTest,
    ::testing::Values(CodeCase{"zero", 0, 0}, CodeCase{"refused", -201, -201},
                      CodeCase{"integral_double", -201.0, -201}, CodeCase{"text_zero", "0", 0},
                      CodeCase{"text_refused", "-1", -1},
                      CodeCase{"text_fraction", "-101.0", std::nullopt},
                      CodeCase{"text_empty", "", std::nullopt},
                      CodeCase{"fraction", 2.5, std::nullopt},
                      CodeCase{"negative_fraction", -1.5, std::nullopt},
                      CodeCase{"fraction_above_minus_one", -0.5, std::nullopt},
                      CodeCase{"huge", 1e12, 2147483647}, CodeCase{"bool_true", true, 1},
                      CodeCase{"bool_false", false, 0}, CodeCase{"text", "ok", std::nullopt},
                      CodeCase{"null", QJsonValue(), std::nullopt},
                      CodeCase{"object", QJsonObject{}, std::nullopt}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(ReturnCodeSearchTest, PassesOverElementsThatDoNotAnswer) {
    // Searching for the feed service passes over the number, the object without "Lumvara", the gas
    // answer and the null "return". The first readable code is -201, and the 0 after it is not
    // reached.
    const QJsonArray reply{QJsonValue(7),
                           QJsonObject{{"Other", QJsonObject{}}},
                           answerElement("set_weld_manual_gas", -1),
                           answerElement("set_weld_feed_wire", QJsonValue()),
                           answerElement("set_weld_feed_wire", -201),
                           answerElement("set_weld_feed_wire", 0)};
    EXPECT_EQ(findReturnCode(reply, "set_weld_feed_wire"), -201);
    EXPECT_EQ(findReturnCode(reply, "set_weld_manual_gas"), -1);
    // No element answers this service, and the codes of the others must not stand in for it.
    EXPECT_EQ(findReturnCode(reply, "set_weld_retract_wire"), std::nullopt);
    EXPECT_EQ(findReturnCode(QJsonArray(), "set_weld_feed_wire"), std::nullopt);
}

TEST(ReturnCodeSearchTest, WorkModeReadsTheVirtualWeldingAnswer) {
    EXPECT_EQ(extractReturnInt(QJsonArray()), std::nullopt);
    EXPECT_EQ(extractReturnInt({answerElement("set_weld_feed_wire", 0)}), std::nullopt);
    // The empty object in front is skipped, so the answer need not be the first element.
    EXPECT_EQ(extractReturnInt({QJsonObject{}, answerElement("set_virtual_welding", -1)}), -1);
    EXPECT_EQ(extractReturnInt({answerElement("set_virtual_welding", "0")}), 0);
}

}  // namespace
