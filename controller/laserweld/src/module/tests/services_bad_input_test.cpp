// Every service with malformed requests: each answers its code, the stored configuration and
// its files stay as they were, nothing crashes.

#include <string>

#include "json_text.h"
#include "services_fixture.h"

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

struct ServiceCase {
    const char* service;
    const char* key;      // a member that the service's payload reader reads
    const char* missing;  // answer when the payload is absent
    const char* wrong;    // answer when the payload or its member has the wrong type
};

const ServiceCase SERVICE_CASES[] = {
    {"set_weld_setting_config", "laser_power", R"({"return": -101})", R"({"return": -101})"},
    {"set_weld_io_config", "power_type", R"({"return": -101})", R"({"return": -101})"},
    {"set_weld_curve_power_config", "laser_power_node", R"({"return": -101})",
     R"({"return": -101})"},
    {"set_weld_curve_feed_config", "laser_feed_node", R"({"return": -101})", R"({"return": -101})"},
    {"set_weld_curve_dutycycle_config", "laser_dutycycle_node", R"({"return": -101})",
     R"({"return": -101})"},
    {"set_weld_curve_frequency_config", "laser_frequency_node", R"({"return": -101})",
     R"({"return": -101})"},
    {"set_weld_param_list_config", "LsData1", R"({"return": "0"})", R"({"return": -101})"},
    {"set_weld_param_match_config", "PowerData1", R"({"return": 0})", R"({"return": -101})"},
    {"set_weld_enable", "x", R"({"return": true})", R"({"return": true})"},
    {"compute_curve_config", "laser_power_node", R"({"Node": 0, "slope": 0.0, "intercept": 0.0})",
     R"({"Node": 0, "slope": 0.0, "intercept": 0.0})"},
    {"get_virtual_welding", "x", R"({"return": false})", R"({"return": false})"},
    {"set_virtual_welding", "x", R"({"return": 0})", R"({"return": -101})"},
    {"start_laserweld_monitor", "x", R"({"return": 0})", R"({"return": -101})"},
    {"set_weld_manual_gas", "x", R"({"return": -1})", R"({"return": -1})"},
    // An absent payload reads as a release, and a release is never refused.
    {"set_weld_retract_wire", "x", R"({"return": 0})", R"({"return": -101})"},
    {"set_weld_feed_wire", "x", R"({"return": 0})", R"({"return": -101})"},
    {"set_weld_red_light", "x", R"({"return": 0})", R"({"return": -101})"},
};

Json::Value request(const ServiceCase& c, const Json::Value& payload) {
    Json::Value r(Json::objectValue);
    r[c.service] = payload;
    return r;
}

Json::Value member(const ServiceCase& c, const Json::Value& value) {
    Json::Value m(Json::objectValue);
    m[c.key] = value;
    return request(c, m);
}

struct Row {
    const char* what;
    bool missing;  // the payload is absent, else it is of the wrong kind
    Json::Value (*make)(const ServiceCase& c);
};

const Row ROWS[] = {
    {"request is an array", true, [](const ServiceCase&) { return parseJson("[1, 2]"); }},
    {"request is a number", true, [](const ServiceCase&) { return Json::Value(7); }},
    {"request is deeply nested", true, [](const ServiceCase&) { return deepNesting(); }},
    {"payload is missing", true, [](const ServiceCase&) { return parseJson(R"({"x": {}})"); }},
    {"payload is a text", false, [](const ServiceCase& c) { return request(c, "text"); }},
    {"payload is a huge array", false,
     [](const ServiceCase& c) { return request(c, hugeArray()); }},
    {"member is a text", false, [](const ServiceCase& c) { return member(c, "text"); }},
    {"member is a huge array", false, [](const ServiceCase& c) { return member(c, hugeArray()); }},
    {"member is deeply nested", false,
     [](const ServiceCase& c) { return member(c, deepNesting()); }},
};

class ServicesBadInputTest : public ServicesTest {};

TEST_F(ServicesBadInputTest, EachServiceAnswersItsCodeAndKeepsTheConfiguration) {
    // Files exist from the start, so an unchanged rewrite shows as unchanged.
    for (const char* name : OBJECTS)
        kemra::d(name)->trigger(kemra::EVENT_VALUE_CHANGED);
    const Snapshot before = snapshot();

    for (const ServiceCase& c : SERVICE_CASES) {
        for (const Row& row : ROWS) {
            const Json::Value expected = parseJson(row.missing ? c.missing : c.wrong);
            EXPECT_EQ(serviceRequest(c.service, row.make(c)), expected)
                << c.service << ": " << row.what;
            EXPECT_EQ(snapshot(), before) << c.service << ": " << row.what;
        }
    }
}

}  // namespace
}  // namespace laserweld::test
