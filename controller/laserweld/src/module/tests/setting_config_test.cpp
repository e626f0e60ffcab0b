/*
 * Checks how LaserWeldSettingConfig turns into JSON and back. Each test builds its payload with
 * parseJson, runs deserialize on a default or filled object, then compares members or the
 * serialized result; some also look at captured log lines. The simulated user log is shared state,
 * which the fixture empties before each test so that report counts start from zero. The tests pin
 * down partial writes too: a refused or failing payload leaves the members read before the stop
 * changed.
 */
#include <gtest/gtest.h>

#include <climits>

#include "g3log/capture.h"
#include "json_text.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/user_log.h"

namespace laserweld {
namespace {

using test::parseJson;
namespace user_log = tarnel_api::user_log;

// The JSON form of a default-constructed config. Several tests use it as a complete, acceptable
// payload and overwrite single keys, so a changed default must be changed here as well.
const char* const DEFAULT_SETTINGS = R"({
    "laser_main_enable": false, "laser_comm_type": 0, "laser_power": 3000,
    "feedback_delay": 1000, "pre_gas_time": 300, "delay_off_time": 300, "detection_delay": 300,
    "manual_gas_time": 5000, "retraction_distance": 5, "retraction_speed": 20,
    "detection_time": 200, "wire_feeder_comm_type": 0, "max_feed_speed": 200,
    "manual_feed_speed": 10, "manual_retract_speed": 10, "wire_feedback_detection": 1000,
    "laser_check_out_time": 200, "feeder_enable": false})";

// Every member different from its default.
const char* const OTHER_SETTINGS = R"({
    "laser_main_enable": true, "laser_comm_type": 1, "laser_power": 2000,
    "feedback_delay": 900, "pre_gas_time": 250, "delay_off_time": 350, "detection_delay": 150,
    "manual_gas_time": 4000, "retraction_distance": 8, "retraction_speed": 25,
    "detection_time": 120, "wire_feeder_comm_type": 0, "max_feed_speed": 150,
    "manual_feed_speed": 12, "manual_retract_speed": 14, "wire_feedback_detection": 800,
    "laser_check_out_time": 180, "feeder_enable": true})";

class SettingConfigTest : public ::testing::Test {
  protected:
    // Reports outlive a single test. Without this, checks for an empty log or exactly one report
    // would depend on the order in which tests run.
    void SetUp() override { user_log::sim::clear(); }
};

TEST_F(SettingConfigTest, DefaultsSerializeToTheEighteenKeys) {
    g3::CapturedLog log;
    const Json::Value v = LaserWeldSettingConfig{}.serialize();
    EXPECT_EQ(v, parseJson(DEFAULT_SETTINGS)) << test::compact(v);
    EXPECT_EQ(v.size(), 18u);
    EXPECT_TRUE(v["laser_main_enable"].isBool());
    EXPECT_TRUE(v["feeder_enable"].isBool());
    // JsonCpp keeps signed, unsigned and real numbers as distinct types, and its equality compares
    // the type too, so the number must be written as a signed int.
    EXPECT_EQ(v["laser_power"].type(), Json::intValue);
    EXPECT_TRUE(log.contains("LaserWeldDataModule serialize", g3::INFO.value));
}

TEST_F(SettingConfigTest, RoundTripReproducesEveryMember) {
    LaserWeldSettingConfig other;
    ASSERT_TRUE(other.deserialize(parseJson(OTHER_SETTINGS)));
    EXPECT_EQ(other.serialize(), parseJson(OTHER_SETTINGS));

    g3::CapturedLog log;
    // Loading the defaults over a filled object shows up a member that deserialize skips:
    // laser_power, for example, would still be 2000 instead of 3000.
    ASSERT_TRUE(other.deserialize(parseJson(DEFAULT_SETTINGS)));
    EXPECT_EQ(other.serialize(), LaserWeldSettingConfig{}.serialize());
    EXPECT_TRUE(log.contains("LaserWeldDataModule deserialize", g3::INFO.value));
    // Both loads are accepted, the first with the feeder enabled and type 0, so neither may leave
    // a user-log report.
    EXPECT_TRUE(user_log::sim::reports().empty());
}

// One combination of feeder flag and communication type, with the answer and the report that
// deserialize must give for it.
struct WireFeederCase {
    bool feederEnable;
    int commType;
    bool accepted;
    const char* key;  // expected user-log detail key; null: no report
    // Expected detail argument, compared only when key is set: empty where the key itself names
    // the type, "other" where types share the general key.
    const char* arg;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WireFeederCase; failures then show the case in words instead of raw bytes.
void PrintTo(const WireFeederCase& c, std::ostream* os) {
    *os << "feeder " << c.feederEnable << " type " << c.commType;
}

class WireFeederCheck : public SettingConfigTest,
                        public ::testing::WithParamInterface<WireFeederCase> {};

// Starts from an acceptable payload and changes just the two feeder keys, so a refusal can come
// from nothing else.
TEST_P(WireFeederCheck, RefusesUnsupportedFeedersOnlyWhenFitted) {
    const WireFeederCase& c = GetParam();
    Json::Value payload = parseJson(DEFAULT_SETTINGS);
    payload["feeder_enable"] = c.feederEnable;
    payload["wire_feeder_comm_type"] = c.commType;

    LaserWeldSettingConfig fresh;
    EXPECT_EQ(fresh.deserialize(payload), c.accepted);

    const auto reports = user_log::sim::reports();
    // An accepted case ends here. The type must be stored as given even when it is unsupported,
    // for example 7 with the feeder off.
    if (!c.key) {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(fresh.wire_feeder_comm_type, c.commType);
        EXPECT_EQ(fresh.feeder_enable, c.feederEnable);
        return;
    }
    // An assertion that stops the test, because reports[0] below must exist.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, 1002302);
    EXPECT_EQ(reports[0].key, c.key);
    EXPECT_EQ(reports[0].arg, c.arg);
}

// With the feeder on, types 1 and 2 have a key each, 5 and -1 fall into the general one, and 0
// passes. With the feeder off, 2 and 7 pass unreported.
INSTANTIATE_TEST_SUITE_P(
    Types, WireFeederCheck,
    ::testing::Values(WireFeederCase{true, 1, false, "1002302.Unsupported.CommType.1", ""},
                      WireFeederCase{true, 2, false, "1002302.Unsupported.CommType.2", ""},
                      WireFeederCase{true, 5, false, "1002302.Unsupported.CommType", "other"},
                      WireFeederCase{true, -1, false, "1002302.Unsupported.CommType", "other"},
                      WireFeederCase{true, 0, true, nullptr, nullptr},
                      WireFeederCase{false, 2, true, nullptr, nullptr},
                      WireFeederCase{false, 7, true, nullptr, nullptr}));

// deserialize writes members as it goes and checks the feeder part way, so a false answer does not
// mean an untouched object. Callers that need all or nothing must read into a copy, as
// replaceIfRead does.
TEST_F(SettingConfigTest, RefusedPayloadIntoLiveValueKeepsTheWireMembers) {
    LaserWeldSettingConfig live;
    ASSERT_TRUE(live.deserialize(parseJson(OTHER_SETTINGS)));
    const LaserWeldSettingConfig before = live;

    Json::Value payload = parseJson(DEFAULT_SETTINGS);
    // 1500 is neither the default 3000 nor the live 2000, so finding it afterwards proves that the
    // payload was written.
    payload["laser_power"] = 1500;
    payload["feeder_enable"] = true;
    // Type 1 with the feeder enabled is what makes this payload fail.
    payload["wire_feeder_comm_type"] = 1;
    payload["max_feed_speed"] = 99;
    EXPECT_FALSE(live.deserialize(payload));

    // The first eleven members come from the payload ...
    EXPECT_FALSE(live.laser_main_enable);
    EXPECT_EQ(live.laser_comm_type, 0);
    EXPECT_EQ(live.laser_power, 1500);
    EXPECT_EQ(live.detection_time, 200);
    // ... the wire-feeder members, the flag and the check time keep their values.
    EXPECT_EQ(live.wire_feeder_comm_type, before.wire_feeder_comm_type);
    // Must still be 150 from OTHER_SETTINGS, not the 99 of the payload.
    EXPECT_EQ(live.max_feed_speed, before.max_feed_speed);
    EXPECT_EQ(live.manual_feed_speed, before.manual_feed_speed);
    EXPECT_EQ(live.manual_retract_speed, before.manual_retract_speed);
    EXPECT_EQ(live.wire_feedback_detection, before.wire_feedback_detection);
    EXPECT_EQ(live.feeder_enable, before.feeder_enable);
    EXPECT_EQ(live.laser_check_out_time, before.laser_check_out_time);
}

// An absent key overwrites its member with 0 or false. A partial payload therefore resets the
// remaining settings instead of leaving them alone: feedback_delay goes from 1000 to 0.
TEST_F(SettingConfigTest, MissingKeysReadAsZeroNotAsTheDefault) {
    LaserWeldSettingConfig value;
    ASSERT_TRUE(value.deserialize(parseJson(R"({"laser_power": 100, "laser_comm_type": 1})")));
    EXPECT_EQ(value.laser_power, 100);
    EXPECT_EQ(value.laser_comm_type, 1);
    EXPECT_EQ(value.feedback_delay, 0);
    EXPECT_EQ(value.manual_gas_time, 0);
    EXPECT_EQ(value.max_feed_speed, 0);
    EXPECT_FALSE(value.feeder_enable);
}

// deserialize converts but does not judge: a negative power passes. Limits are enforced
// separately, by settingsInRange.
TEST_F(SettingConfigTest, NumbersAreStoredAsGivenAndSaturateAtTheIntRange) {
    LaserWeldSettingConfig value;
    ASSERT_TRUE(value.deserialize(parseJson(R"({
        "laser_power": -5, "pre_gas_time": 3000000000, "delay_off_time": 1e300,
        "detection_delay": -1e300, "manual_gas_time": 12.9, "retraction_distance": -12.9,
        "retraction_speed": -9223372036854775808, "detection_time": 18446744073709551615,
        "laser_check_out_time": true})")));
    EXPECT_EQ(value.laser_power, -5);
    // 3000000000 is above 2147483647, so it is clamped rather than wrapped to a negative number.
    EXPECT_EQ(value.pre_gas_time, INT_MAX);
    EXPECT_EQ(value.delay_off_time, INT_MAX);
    EXPECT_EQ(value.detection_delay, INT_MIN);
    // Fractions are cut towards zero, not rounded: 12.9 gives 12 and -12.9 gives -12.
    EXPECT_EQ(value.manual_gas_time, 12);
    EXPECT_EQ(value.retraction_distance, -12);
    // The lowest signed 64-bit number; keeping just its low 32 bits would give 0.
    EXPECT_EQ(value.retraction_speed, INT_MIN);
    // The highest unsigned 64-bit number; keeping just its low 32 bits would give -1.
    EXPECT_EQ(value.detection_time, INT_MAX);
    EXPECT_EQ(value.laser_check_out_time, 1);
}

// A value that cannot be converted ends the reading at that key. The error is caught inside
// deserialize, which answers false and logs it at INFO level.
TEST_F(SettingConfigTest, ReaderFailureKeepsEarlierMembersAndIsLogged) {
    LaserWeldSettingConfig value;
    g3::CapturedLog log;
    EXPECT_FALSE(value.deserialize(parseJson(
        R"({"laser_main_enable": true, "laser_power": 1800, "pre_gas_time": "abc",
            "delay_off_time": 1})")));
    EXPECT_TRUE(log.contains("LaserWeldDataModule deserialize error", g3::INFO.value));
    EXPECT_TRUE(value.laser_main_enable);
    EXPECT_EQ(value.laser_power, 1800);
    // Absent from the payload but read before the failing key, so it has already become 0.
    EXPECT_EQ(value.feedback_delay, 0);
    // The failing member itself keeps its default, since "abc" never yields a number to assign.
    EXPECT_EQ(value.pre_gas_time, 300);
    // Still 300, not 1: this key comes after the failure and is never reached.
    EXPECT_EQ(value.delay_off_time, 300);
}

}  // namespace
}  // namespace laserweld
