// Every SDK command with malformed inputs: each answers its code, the stored configuration
// and its files stay as they were, no move is sent, nothing crashes.

#include <array>
#include <map>
#include <string>

#include "json_text.h"
#include "services_fixture.h"
#include "tarnel_api/motion_cmd.h"

namespace laserweld::test {
namespace {

const Json::Value& hugeArray() {
    static const Json::Value array = [] {
        Json::Value values(Json::arrayValue);
        values.resize(50000);
        for (Json::Value& v : values)
            v = 0;
        return values;
    }();
    return array;
}

// As deep as the runtime's JSON reader lets a value be.
const Json::Value& deepNesting() {
    static const Json::Value nested = parseJson(std::string(900, '[') + std::string(900, ']'));
    return nested;
}

constexpr size_t ROWS = 8;

// The inputs, in the order of the expected codes below; "key" rows put the value under a
// member that the command reads.
Json::Value input(size_t row, const char* key) {
    const auto member = [key](const Json::Value& value) {
        Json::Value in(Json::objectValue);
        in[key] = value;
        return in;
    };
    switch (row) {
        case 0:
            return parseJson("[1, 2]");
        case 1:
            return Json::Value(7);
        case 2:
            return deepNesting();
        case 3:
            return hugeArray();
        case 4:
            return member("text");
        case 5:
            return member(hugeArray());
        case 6:
            return member(deepNesting());
        default:
            return member(parseJson(R"({"a": 1})"));
    }
}

const char* const ROW_NAMES[ROWS] = {"an array",
                                     "a number",
                                     "deeply nested",
                                     "a huge array",
                                     "member is a text",
                                     "member is a huge array",
                                     "member is deeply nested",
                                     "member is an object"};

struct CommandCase {
    const char* name;
    const char* key;
    std::array<int, ROWS> codes;
};

const CommandCase COMMAND_CASES[] = {
    {"set_process_param",
     "set_weld_param_list_config",
     {-101, -101, -101, -101, -101, -101, -101, 0}},
    {"set_setting", "laser_power", {-101, -101, -101, -101, -101, -101, -101, -101}},
    {"get_status", "enable", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"set_virtual_welding", "enable", {0, 0, 0, 0, -101, -101, -101, -101}},
    {"get_virtual_welding", "enable", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"set_red_light", "enable", {0, 0, 0, 0, -101, -101, -101, -101}},
    // No switch in the payload reads as a release, which is never refused.
    {"set_feed_wire", "enable", {0, 0, 0, 0, -101, -101, -101, -101}},
    {"set_retract_wire", "set_weld_retract_wire", {0, 0, 0, 0, -101, -101, -101, -101}},
    {"set_manual_gas", "enable", {-1, -1, -1, -1, -1, -1, -1, -1}},
    // Arguments come in an object: a bare value is refused, not run with the defaults.
    {"laser_on", "process_name", {-101, -101, -101, -101, -103, -101, -101, -101}},
    {"laser_off", "enable", {-201, -201, -201, -201, -201, -201, -201, -201}},
    {"ls_para_match", "process_name", {-101, -101, -101, -101, -103, -101, -101, -101}},
    {"ls_para_match_off", "enable", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"lsmovel", "path", {-103, -101, -101, -103, -101, -101, -101, -101}},
};

class SdkBadInputTest : public ServicesTest {};

TEST_F(SdkBadInputTest, EachCommandAnswersItsCodeAndKeepsTheConfiguration) {
    // Files exist from the start, so an unchanged rewrite shows as unchanged.
    for (const char* name : OBJECTS)
        kemra::d(name)->trigger(kemra::EVENT_VALUE_CHANGED);
    const Snapshot before = snapshot();
    const std::map<std::string, std::string> folder = folderDigest();

    for (const CommandCase& c : COMMAND_CASES) {
        for (size_t row = 0; row < ROWS; ++row) {
            EXPECT_EQ(command(c.name, input(row, c.key)).result.code(), c.codes[row])
                << c.name << ": " << ROW_NAMES[row];
            EXPECT_EQ(snapshot(), before) << c.name << ": " << ROW_NAMES[row];
            EXPECT_EQ(folderDigest(), folder) << c.name << ": " << ROW_NAMES[row];
        }
    }
    EXPECT_TRUE(tarnel_api::motion_cmd::sim::sent().empty());
}

TEST_F(SdkBadInputTest, InputThatIsNoJsonRunsNoCommand) {
    const Snapshot before = snapshot();
    const std::map<std::string, std::string> folder = folderDigest();
    // Text after the value, a second value and a cut-off value, for every command.
    const std::string whole = compact(wholeSettings());
    for (const CommandCase& c : COMMAND_CASES) {
        const std::string name = std::string("laser_weld_sdk.") + c.name;
        for (const std::string& text :
             {whole + " x", whole + " {}", std::string("true x"), std::string("{} {}"),
              whole.substr(0, whole.size() - 1), std::string(R"({"laser_power": )")}) {
            const kx::sdk::sim::Call call = kx::sdk::sim::callText(name, text);
            EXPECT_FALSE(call.result.ok()) << name << ": " << text;
            EXPECT_EQ(call.result.code(), -1) << name << ": " << text;
        }
    }
    EXPECT_EQ(folderDigest(), folder);
    const std::string tooDeep = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_EQ(kx::sdk::sim::callText("laser_weld_sdk.lsmovel", tooDeep).result.code(), -1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(log.contains("receive:"));
}

}  // namespace
}  // namespace laserweld::test
