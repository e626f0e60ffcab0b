// Bad input for every value type: the read answers as the rules say, never crashes, and the
// stored value changes only where the rules allow.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <memory>

#include "json_text.h"
#include "module/lumvex_data_def.h"

namespace laserweld {
namespace {

using test::parseJson;

// JSON has no literal for NaN or infinity, so the cases put these doubles straight into a
// Json::Value instead of parsing them from text.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// One value under test, type-erased, starting from a non-default content.
struct Subject {
    std::function<bool(const kemra::JsonRef&)> deserialize;
    std::function<Json::Value()> serialize;
};

// Both functions of the returned Subject capture the same shared_ptr, so serialize shows what
// deserialize wrote, and the value lives on after this call returns. A null seed leaves the value
// at its type's defaults.
template <typename T>
Subject subject(const char* seed) {
    auto value = std::make_shared<T>();
    // A seed that is refused must stop the test: the value would not hold the content that the
    // expectations are measured against.
    if (seed && !value->deserialize(parseJson(seed)))
        throw std::logic_error("bad seed");
    return Subject{[value](const kemra::JsonRef& in) { return value->deserialize(in); },
                   [value] { return value->serialize(); }};
}

Subject makeSubject(const std::string& type) {
    if (type == "settings") {
        // The 2000 tells a kept member from an overwritten one: the string "NaN" must leave it
        // standing, while null and a real NaN are both accepted and must turn it into 0.
        return subject<LaserWeldSettingConfig>(
            R"({"laser_main_enable": true, "laser_power": 2000, "pre_gas_time": 100})");
    }
    if (type == "io") {
        // A refused read may still have changed this value: io_string_flag expects power_port to
        // go from "GO_2" to "" although the read answers false. In io_huge_type, 4294967298 is
        // 2^32 + 2, which cut to 32 bits would be type 2, the type that keeps its bias in
        // io_huge_bias; expecting power_bias 0 instead of 3 shows that the number did not wrap.
        return subject<LaserWeldIOConfig>(
            R"({"laser_enable_type": 2, "laser_enable_port": "R1", "laser_enable_bias": 4,
                "power_port": "GO_2", "power_enabled": true})");
    }
    if (type == "params") {
        // A refused set must leave the 900 in place. Accepted numbers lose their fraction without
        // rounding, so 99.9 is stored as 99.
        return subject<LaserWeldParameters>(R"({"LsData1": {"laser_power_start": 900}})");
    }
    // Without a seed, "unchanged" means still at the defaults. The x of a point is a real and
    // keeps 1e308, while y is an integer, so -1e300 ends at INT_MIN. A NaN as x refuses the read,
    // but an infinite x is accepted.
    if (type == "curve")
        return subject<LaserWeldCurve>(nullptr);
    if (type == "match") {
        // Cells of a row are integers held to the int range: 3000000000 lies above 2147483647 and
        // must become INT_MAX, where wrapping would give -1294967296.
        return subject<LaserWeldParamMatch>(R"({"PowerData1": {"power_data": [[1, 2, 3, 4]]}})");
    }
    // Reached by "monitor" and by any name not matched above, so a new type needs its own branch
    // before this line.
    return subject<LaserWeldMonitorData>(R"({"get_laser_power": 7.5})");
}

using Check = std::function<void(const Json::Value& before, const Json::Value& after)>;

// Compares the whole serialized documents, so it notices a change only in what serialize writes
// out.
void unchanged(const Json::Value& before, const Json::Value& after) {
    EXPECT_EQ(after, before);
}

// The member at `path` (keys, or indices as decimal strings) holds `expected`.
Check holds(std::vector<std::string> path, Json::Value expected) {
    // The path and the expected value are captured by copy because the check runs long after this
    // call has returned.
    return [path, expected](const Json::Value&, const Json::Value& after) {
        const Json::Value* v = &after;
        for (const std::string& step : path) {
            // The path {"power_nodes_data", "0", "1"} leads to the y of the first point. Since v
            // points to const, a missing key yields a null value and adds nothing to the document.
            v = v->isArray() ? &(*v)[std::stoi(step)] : &(*v)[step];
        }
        // JsonCpp compares the type as well as the number, so an expected 1 does not match a
        // stored 1.0; monitor_bool therefore expects 1.0.
        EXPECT_EQ(*v, expected);
    };
}

// `text` with the member at `key` of its first object level replaced by `value`.
Json::Value with(const char* text, const std::string& key, Json::Value value) {
    Json::Value v = parseJson(text);
    // Adds the key when the text lacks it. Nested calls reach deeper levels, as in
    // params_real_nan, where the inner call builds the set and the outer one puts it under
    // "LsData1".
    v[key] = std::move(value);
    return v;
}

Json::Value array(std::initializer_list<Json::Value> items) {
    Json::Value a(Json::arrayValue);
    for (const Json::Value& item : items)
        a.append(item);
    return a;
}

// `accepted` is the answer expected from deserialize; `check` runs whether the read was accepted
// or refused.
struct BadInputCase {
    std::string name;
    std::string type;
    Json::Value input;
    bool accepted;
    Check check;
};

// GoogleTest finds this through the namespace of BadInputCase and prints the case's name in its
// messages; otherwise it would dump the bytes of the struct.
void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, AnswersWithoutCrashAndStoresOnlyWhatTheRulesAllow) {
    const BadInputCase& c = GetParam();
    Subject s = makeSubject(c.type);
    const Json::Value before = s.serialize();
    // Starts as the wrong answer, so the comparison below can pass only with a result that
    // deserialize really returned.
    bool result = !c.accepted;
    // ASSERT leaves the test at once when the read throws, so no check runs on a half-read value.
    ASSERT_NO_THROW(result = s.deserialize(c.input));
    EXPECT_EQ(result, c.accepted) << test::compact(c.input);
    c.check(before, s.serialize());
}

// GoogleTest calls this while it registers the tests, before any test body runs.
std::vector<BadInputCase> cases() {
    const Json::Value null;
    const Json::Value emptyArray(Json::arrayValue);
    std::vector<BadInputCase> all;
    // Not an object where the value must be one.
    for (const char* type : {"settings", "io", "curve", "monitor"}) {
        // These names share one suite with the specific cases below and must not repeat any of
        // them: a "_bool" row here, for example, would clash with monitor_bool.
        all.push_back({std::string(type) + "_null", type, null, false, unchanged});
        all.push_back({std::string(type) + "_array", type, emptyArray, false, unchanged});
        all.push_back({std::string(type) + "_number", type, 5, false, unchanged});
        // This is a JSON string that merely looks like an object; it must be refused, not parsed.
        all.push_back({std::string(type) + "_string", type, "{}", false, unchanged});
        all.push_back({std::string(type) + "_nan", type, NaN, false, unchanged});
    }
    // The tables read null as "no tables".
    for (const char* type : {"params", "match"}) {
        // Accepted and yet unchanged: the seeded LsData1 or PowerData1 must survive a null.
        all.push_back({std::string(type) + "_null", type, null, true, unchanged});
        all.push_back({std::string(type) + "_array", type, parseJson("[{}]"), false, unchanged});
        all.push_back({std::string(type) + "_number", type, 5, false, unchanged});
        all.push_back({std::string(type) + "_bool", type, true, false, unchanged});
    }
    // Where a case uses `holds`, only the named member is checked, and the case says nothing about
    // the rest of the value.
    const std::vector<BadInputCase> specific = {
        // Settings: a wrong type fails the read where it stands.
        {"settings_string_flag", "settings", parseJson(R"({"laser_main_enable": "yes"})"), false,
         unchanged},
        {"settings_object_flag", "settings", parseJson(R"({"laser_main_enable": {}})"), false,
         unchanged},
        {"settings_string_nan", "settings", parseJson(R"({"laser_power": "NaN"})"), false,
         holds({"laser_power"}, 2000)},
        {"settings_real_nan", "settings", with("{}", "laser_power", NaN), true,
         holds({"laser_power"}, 0)},
        {"settings_infinity", "settings", with("{}", "laser_power", INF), true,
         holds({"laser_power"}, INT_MAX)},
        {"settings_huge_negative", "settings", parseJson(R"({"laser_power": -1e308})"), true,
         holds({"laser_power"}, INT_MIN)},
        {"settings_null_member", "settings", parseJson(R"({"laser_power": null})"), true,
         holds({"laser_power"}, 0)},
        // IO configuration.
        {"io_string_type", "io", parseJson(R"({"laser_enable_type": "2"})"), false, unchanged},
        {"io_array_port", "io", parseJson(R"({"laser_enable_port": ["DO_1"]})"), false, unchanged},
        {"io_string_flag", "io", parseJson(R"({"power_enabled": "true"})"), false,
         holds({"power_port"}, "")},
        {"io_huge_bias", "io", parseJson(R"({"laser_enable_type": 2, "laser_enable_bias": 1e300})"),
         true, holds({"laser_enable_bias"}, INT_MAX)},
        {"io_huge_type", "io", parseJson(R"({"power_type": 4294967298, "power_bias": 3})"), true,
         holds({"power_bias"}, 0)},
        // Process data sets: a set is stored whole or not at all.
        {"params_null_set", "params", parseJson(R"({"LsData1": null})"), false, unchanged},
        {"params_array_set", "params", parseJson(R"({"LsData1": [1]})"), false, unchanged},
        {"params_string_nan", "params", parseJson(R"({"LsData1": {"laser_power_start": "NaN"}})"),
         false, unchanged},
        {"params_object_flag", "params", parseJson(R"({"LsData1": {"wire_fill_com_end": {}}})"),
         false, unchanged},
        {"params_huge", "params", parseJson(R"({"LsData1": {"laser_power_start": 1e300}})"), true,
         holds({"LsData1", "laser_power_start"}, INT_MAX)},
        {"params_real_nan", "params", with("{}", "LsData1", with("{}", "laser_power_start", NaN)),
         true, holds({"LsData1", "laser_power_start"}, 0)},
        {"params_fraction", "params", parseJson(R"({"LsData1": {"laser_power_start": 99.9}})"),
         true, holds({"LsData1", "laser_power_start"}, 99)},
        // Curves.
        {"curve_string_count", "curve", parseJson(R"({"laser_power_node": "3"})"), false,
         unchanged},
        {"curve_number_points", "curve", parseJson(R"({"power_nodes_data": 5})"), false, unchanged},
        {"curve_object_point", "curve", parseJson(R"({"feed_nodes_data": [{"x": 1}]})"), false,
         unchanged},
        {"curve_huge", "curve",
         parseJson(R"({"laser_power_node": 1e300, "power_nodes_data": [[1e308, -1e300]]})"), true,
         holds({"power_nodes_data", "0"}, array({1e308, INT_MIN}))},
        {"curve_nan_x", "curve", with("{}", "power_nodes_data", array({array({NaN, 1})})), false,
         unchanged},
        {"curve_infinite_x", "curve",
         with(R"({"laser_power_node": 1})", "power_nodes_data", array({array({INF, 1})})), true,
         holds({"power_nodes_data", "0", "1"}, 1)},
        // Speed-matching tables.
        {"match_array_table", "match", parseJson(R"({"PowerData1": []})"), false, unchanged},
        {"match_null_table", "match", parseJson(R"({"PowerData1": null})"), false, unchanged},
        {"match_string_row", "match", parseJson(R"({"PowerData1": {"power_data": ["1,2,3,4"]}})"),
         false, unchanged},
        {"match_string_flag", "match", parseJson(R"({"PowerData1": {"power_enable": "on"}})"),
         false, unchanged},
        {"match_huge", "match",
         with("{}", "PowerData1",
              with("{}", "power_data", array({array({1e300, -1e300, NaN, 3000000000u})}))),
         true, holds({"PowerData1", "power_data", "0"}, array({INT_MAX, INT_MIN, 0, INT_MAX}))},
        // Monitor data.
        {"monitor_string_member", "monitor", parseJson(R"({"get_laser_power": "x"})"), false,
         unchanged},
        {"monitor_huge", "monitor", parseJson(R"({"get_laser_power": 1e308})"), true,
         holds({"get_laser_power"}, 1e308)},
        {"monitor_bool", "monitor", parseJson(R"({"get_laser_power": true})"), true,
         holds({"get_laser_power"}, 1.0)},
    };
    all.insert(all.end(), specific.begin(), specific.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, BadInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // requires each name to be unique within the suite.
                             return info.param.name;
                         });

}  // namespace
}  // namespace laserweld
