// Every service with malformed requests, and every member of each stored payload with bad
// values: each answers its code, the stored configuration and every file of the data folder
// stay as they were, nothing crashes.

#include <functional>
#include <string>
#include <vector>

#include "kc/file_text.h"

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
    {"set_weld_param_list_config", "LsData1", R"({"return": -101})", R"({"return": -101})"},
    {"set_weld_param_match_config", "PowerData1", R"({"return": -101})", R"({"return": -101})"},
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
    const std::map<std::string, std::string> folder = folderDigest();

    for (const ServiceCase& c : SERVICE_CASES) {
        for (const Row& row : ROWS) {
            const Json::Value expected = parseJson(row.missing ? c.missing : c.wrong);
            EXPECT_EQ(serviceRequest(c.service, row.make(c)), expected)
                << c.service << ": " << row.what;
            EXPECT_EQ(snapshot(), before) << c.service << ": " << row.what;
            EXPECT_EQ(folderDigest(), folder) << c.service << ": " << row.what;
        }
    }
}

// A request text that is not one whole JSON value never reaches a service.
TEST_F(ServicesBadInputTest, RequestTextThatIsNotOneValueIsNotRead) {
    for (const ServiceCase& c : SERVICE_CASES) {
        const std::string text = compact(member(c, 1));
        for (const std::string& bad : {text + " x", text + " {}", text.substr(0, text.size() - 1),
                                       text.substr(0, text.size() / 2)}) {
            Json::Value value;
            std::string error;
            EXPECT_FALSE(kc::parseJsonText(bad, value, error)) << bad;
        }
    }
}

// ---- every member of the stored payloads ----

struct StoringCase {
    const char* name;
    bool sdk;  // an SDK command, else a service
    std::function<Json::Value()> whole;
    // The members that each bad value is tried on: those of the whole payload, one level down
    // when the payload is a table of sets.
    const char* table;  // the set or table name, or null
    bool missingRefused;
    std::vector<std::string> ports;  // members naming a port
};

Json::Value settingsWhole() {
    return wholeSettings();
}

Json::Value ioWhole() {
    return wholeIo(parseJson(R"({"gas_protect_port": "DO_2", "power_enabled": true,
        "power_port": "AO_1", "red_light_enabled": true, "red_light_port": "DO_3"})"));
}

Json::Value curveWhole(const char* count, const char* points) {
    Json::Value curve(Json::objectValue);
    curve[count] = 2;
    curve[points] = parseJson("[[1.0, 10], [5.0, 50]]");
    return curve;
}

// The ports of the channels in use.
std::vector<std::string> portKeys() {
    return {"laser_enable_port", "gas_protect_port", "power_port", "red_light_port"};
}

// Bad values for one member: null, an object, another JSON type and, for a number, one beyond
// every range (huge values are tried on one member of each service above).
std::vector<std::pair<std::string, Json::Value>> badValues(const Json::Value& good) {
    std::vector<std::pair<std::string, Json::Value>> values = {
        {"null", Json::Value()},
        {"an object", Json::Value(Json::objectValue)},
    };
    if (good.isNumeric()) {
        values.push_back({"a text", "12"});
        values.push_back({"a flag", true});
        values.push_back({"1e308", 1e308});
    } else if (good.isBool()) {
        values.push_back({"a number", 1});
    } else if (good.isString()) {
        values.push_back({"a number", 1e308});
    } else {
        values.push_back({"a text", "x"});
    }
    return values;
}

const StoringCase STORING_CASES[] = {
    {"set_weld_setting_config", false, settingsWhole, nullptr, true, {}},
    {"set_setting", true, settingsWhole, nullptr, true, {}},
    {"set_weld_io_config", false, ioWhole, nullptr, true, portKeys()},
    {"set_weld_param_list_config", false, [] { return wholeSet("LsData2"); }, "LsData2", true, {}},
    {"set_process_param", true, [] { return wholeSet("LsData2"); }, "LsData2", false, {}},
    {"set_weld_param_match_config",
     false,
     [] { return wholeMatchTable("PowerData2"); },
     "PowerData2",
     true,
     {}},
    {"set_weld_curve_power_config",
     false,
     [] { return curveWhole("laser_power_node", "power_nodes_data"); },
     nullptr,
     true,
     {}},
    {"set_weld_curve_feed_config",
     false,
     [] { return curveWhole("laser_feed_node", "feed_nodes_data"); },
     nullptr,
     true,
     {}},
    {"set_weld_curve_dutycycle_config",
     false,
     [] { return curveWhole("laser_dutycycle_node", "dutycycle_nodes_data"); },
     nullptr,
     true,
     {}},
    {"set_weld_curve_frequency_config",
     false,
     [] { return curveWhole("laser_frequency_node", "frequency_nodes_data"); },
     nullptr,
     true,
     {}},
};

class StoredPayloadTest : public ServicesTest {
  protected:
    // The code of the call; the refusal code is -101 for services and commands alike.
    static int call(const StoringCase& c, const Json::Value& payload) {
        if (c.sdk)
            return command(c.name, payload).result.code();
        const Json::Value answer = service(c.name, payload)["return"];
        return answer.isString() ? std::stoi(answer.asString()) : answer.asInt();
    }

    // Every variant is refused and leaves the data folder as it was.
    void expectRefused(const StoringCase& c, const std::string& what, const Json::Value& payload) {
        EXPECT_EQ(call(c, payload), -101) << c.name << ": " << what;
        EXPECT_EQ(folderDigest(), m_folder) << c.name << ": " << what;
        EXPECT_EQ(snapshot(), m_before) << c.name << ": " << what;
    }

    void SetUp() override {
        ServicesTest::SetUp();
        for (const char* name : OBJECTS)
            kemra::d(name)->trigger(kemra::EVENT_VALUE_CHANGED);
        m_before = snapshot();
        m_folder = folderDigest();
    }

    Snapshot m_before;
    std::map<std::string, std::string> m_folder;
};

TEST_F(StoredPayloadTest, EveryBadMemberIsRefusedAndChangesNoFile) {
    for (const StoringCase& c : STORING_CASES) {
        const Json::Value whole = c.whole();
        expectRefused(c, "an empty object", Json::Value(Json::objectValue));
        expectRefused(c, "null", Json::Value());
        const Json::Value& members = c.table ? whole[c.table] : whole;
        const auto with = [&](const std::function<void(Json::Value&)>& change) {
            Json::Value payload = whole;
            change(c.table ? payload[c.table] : payload);
            return payload;
        };
        if (c.table)
            expectRefused(c, "an empty set", with([](Json::Value& m) { m = Json::objectValue; }));
        for (const std::string& key : members.getMemberNames()) {
            for (const auto& [what, bad] : badValues(members[key])) {
                expectRefused(c, key + " is " + what,
                              with([&, &bad = bad](Json::Value& m) { m[key] = bad; }));
            }
            if (c.missingRefused)
                expectRefused(c, key + " missing",
                              with([&](Json::Value& m) { m.removeMember(key); }));
        }
        for (const std::string& key : c.ports)
            expectRefused(c, key + " not on the board",
                          with([&](Json::Value& m) { m[key] = "x"; }));
    }
    // The whole payloads themselves are taken, so each refusal above was for its bad member.
    for (const StoringCase& c : STORING_CASES)
        EXPECT_EQ(call(c, c.whole()), 0) << c.name;
}

}  // namespace
}  // namespace laserweld::test
