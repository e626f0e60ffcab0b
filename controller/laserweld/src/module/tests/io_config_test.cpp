/*
 * Checks how LaserWeldIOConfig is written to JSON and read back, including what happens to
 * missing, unknown and malformed keys. One table of channels yields two complete forms, one with
 * the defaults and one with every channel changed. The tests take a form, alter a few keys,
 * deserialize it and compare single fields or the serialized result with what the table predicts.
 * A channel added to the configuration therefore needs a row in the table, and the expected key
 * count and last index change with it.
 */
#include <gtest/gtest.h>

#include "g3log/capture.h"
#include "json_text.h"
#include "module/lumvex_data_def.h"

namespace laserweld {
namespace {

using test::parseJson;

// The name is the prefix of the type, port and bias keys. The flag key is spelled out because it
// does not always follow the name: adhesion_detection_en uses adhesion_detection_enabled.
struct ChannelDefault {
    const char* name;
    const char* port;
    const char* enabledKey;  // null: the channel has no flag
};

// The 24 channels with their default ports.
const ChannelDefault CHANNELS[] = {
    {"laser_enable", "DO_1", nullptr},
    {"power", "AO", "power_enabled"},
    {"frequency", "AO", "frequency_enabled"},
    {"duty_cycle", "AO", "duty_cycle_enabled"},
    {"red_light", "DO_1", "red_light_enabled"},
    {"gas_protect", "DO_1", nullptr},
    {"wire_speed", "AO", "wire_speed_enabled"},
    {"wire_feed", "DO_1", "wire_feed_enabled"},
    {"retract_direction", "DO_1", "retract_direction_enabled"},
    {"manual_wire_feed", "DO_1", "manual_wire_feed_enabled"},
    {"manual_retract", "DO_1", "manual_retract_enabled"},
    {"adhesion_detection_en", "DO_1", "adhesion_detection_enabled"},
    {"descent_signal", "DO_1", "descent_signal_enabled"},
    {"swing_job", "", "swing_job_enabled"},
    {"process_job", "", "process_job_enabled"},
    {"power_feedback", "AI", "power_feedback_enabled"},
    {"light_feedback", "DI_1", "light_feedback_enabled"},
    {"laser_alarm", "DI_1", "laser_alarm_enabled"},
    {"shield_gas_feedback", "DI_1", "shield_gas_feedback_enabled"},
    {"wire_speed_feedback", "DI_1", "wire_speed_feedback_enabled"},
    {"wire_feed_feedback", "DI_1", "wire_feed_feedback_enabled"},
    {"wire_feeder_alarm", "DI_1", "wire_feeder_alarm_enabled"},
    {"adhesion_detection_feedback", "DI_1", "adhesion_detection_feedback_enabled"},
    {"external_alarm", "DI_1", "external_alarm_enabled"},
};

// Comparing JSON values also compares their types, so the zeros are signed integers like the ones
// serialize() has to produce.
Json::Value defaultForm() {
    Json::Value v(Json::objectValue);
    for (const ChannelDefault& c : CHANNELS) {
        const std::string name = c.name;
        v[name + "_type"] = 0;
        v[name + "_port"] = c.port;
        v[name + "_bias"] = 0;
        if (c.enabledKey)
            v[c.enabledKey] = false;
    }
    return v;
}

// Every channel as a register with its own index, port and flag set.
Json::Value registerForm() {
    Json::Value v(Json::objectValue);
    // Indices start at 1 so that none equals the default 0, and they differ per channel so that
    // two swapped channels show up. Type 2 is needed for them to survive reading; with type 0 or 1
    // they would come back as 0.
    int index = 1;
    for (const ChannelDefault& c : CHANNELS) {
        const std::string name = c.name;
        v[name + "_type"] = 2;
        v[name + "_port"] = "R_" + name;
        v[name + "_bias"] = index++;
        if (c.enabledKey)
            v[c.enabledKey] = true;
    }
    return v;
}

// The count is 24 channels with three keys each, 72, plus 22 flags, since laser_enable and
// gas_protect have none.
TEST(IOConfigTest, DefaultSerializesToTheNinetyFourKeys) {
    g3::CapturedLog log;
    const Json::Value v = LaserWeldIOConfig{}.serialize();
    EXPECT_EQ(v.size(), 94u);
    EXPECT_EQ(v, defaultForm()) << test::compact(v);
    EXPECT_TRUE(log.lines().empty());
}

TEST(IOConfigTest, RoundTripReproducesEveryChannel) {
    LaserWeldIOConfig value;
    ASSERT_TRUE(value.deserialize(registerForm()));
    EXPECT_EQ(value.serialize(), registerForm());
    EXPECT_EQ(value.external_alarm_bias, 24);
    EXPECT_TRUE(value.adhesion_detection_en_enabled);

    // Reading into the same object shows that every value of the register form is overwritten.
    // This needs a form with all keys, because some fields keep their value when the key is
    // absent.
    ASSERT_TRUE(value.deserialize(defaultForm()));
    EXPECT_EQ(value.serialize(), defaultForm());
}

struct BiasCase {
    const char* channel;
    int type;
    int bias;
    int expected;
};

// The test framework finds this by the type's namespace, so it has to stay in the same one as
// BiasCase.
void PrintTo(const BiasCase& c, std::ostream* os) {
    *os << c.channel << " type " << c.type << " bias " << c.bias;
}

class BiasNormalisation : public ::testing::TestWithParam<BiasCase> {};

// A bias is kept when the type is 2 and the value is not negative; otherwise it becomes 0. So
// red_light with type 2 keeps 7 but turns -3 into 0, and external_alarm with type 5 turns 9 into
// 0.
TEST_P(BiasNormalisation, KeepsOnlyNonNegativeRegisterIndices) {
    const BiasCase& c = GetParam();
    Json::Value payload = defaultForm();
    payload[std::string(c.channel) + "_type"] = c.type;
    payload[std::string(c.channel) + "_bias"] = c.bias;
    LaserWeldIOConfig value;
    ASSERT_TRUE(value.deserialize(payload));
    EXPECT_EQ(value.serialize()[std::string(c.channel) + "_bias"].asInt(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, BiasNormalisation,
    ::testing::Values(BiasCase{"red_light", 2, 7, 7}, BiasCase{"red_light", 2, -3, 0},
                      BiasCase{"red_light", 0, 7, 0}, BiasCase{"red_light", 1, 7, 0},
                      BiasCase{"power", 2, 3, 3}, BiasCase{"power", 1, 3, 0},
                      BiasCase{"swing_job", 2, 9, 9}, BiasCase{"external_alarm", 5, 9, 0}));

TEST(IOConfigTest, PresenceRules) {
    LaserWeldIOConfig value;
    // The fields start from values other than the defaults, so a field that is kept can be told
    // from one that gets the fallback. The fallback of a missing port is empty text, not the
    // channel's default port DO_1.
    value.red_light_type = 1;
    value.red_light_port = "DO_9";
    value.red_light_enabled = true;
    value.power_type = 1;
    value.swing_job_port = "GO_5";
    value.swing_job_enabled = true;
    value.process_job_type = 1;

    Json::Value payload = defaultForm();
    for (const char* key :
         {"red_light_type", "red_light_port", "red_light_enabled", "red_light_bias", "power_type",
          "swing_job_port", "swing_job_enabled", "process_job_type"}) {
        payload.removeMember(key);
    }
    ASSERT_TRUE(value.deserialize(payload));

    EXPECT_EQ(value.red_light_type, 1);   // read only when present
    EXPECT_EQ(value.power_type, 0);       // always read: the fallback
    EXPECT_EQ(value.red_light_bias, 0);   // absent bias is 0
    EXPECT_EQ(value.red_light_port, "");  // always read: the fallback
    EXPECT_FALSE(value.red_light_enabled);
    EXPECT_EQ(value.swing_job_port, "GO_5");  // job channels keep port and flag
    EXPECT_TRUE(value.swing_job_enabled);
    EXPECT_EQ(value.process_job_type, 1);
}

// The field adhesion_detection_en_enabled is filled from adhesion_detection_enabled. With that key
// removed it falls to false, although a key spelled like the field says true.
TEST(IOConfigTest, FlagKeysThatAreNotTheChannelsAreIgnored) {
    Json::Value payload = defaultForm();
    payload.removeMember("adhesion_detection_enabled");
    payload["adhesion_detection_en_enabled"] = true;
    payload["laser_enable_enabled"] = true;
    payload["gas_protect_enabled"] = true;
    LaserWeldIOConfig value;
    value.adhesion_detection_en_enabled = true;
    ASSERT_TRUE(value.deserialize(payload));
    EXPECT_FALSE(value.adhesion_detection_en_enabled);
    EXPECT_EQ(value.serialize(), defaultForm());
}

// Channels are read in order, and within light_feedback the type comes before the port that fails.
// Biases are normalised only after all channels are read, so red_light_bias is still 7 here. After
// a false result the object is therefore a mix of new and old values.
TEST(IOConfigTest, ReaderFailureStopsWithEarlierChannelsAssignedAndNoLog) {
    Json::Value payload = defaultForm();
    payload["power_port"] = "GO_1";
    payload["red_light_bias"] = 7;  // type 0: would be normalised to 0
    payload["power_feedback_port"] = "GI_2";
    payload["light_feedback_type"] = 1;
    payload["light_feedback_port"] = Json::Value(Json::arrayValue);  // the reader throws here
    payload["laser_alarm_port"] = "DI_9";

    LaserWeldIOConfig value;
    g3::CapturedLog log;
    EXPECT_FALSE(value.deserialize(payload));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(value.power_port, "GO_1");
    EXPECT_EQ(value.red_light_bias, 7);
    EXPECT_EQ(value.power_feedback_port, "GI_2");
    EXPECT_EQ(value.light_feedback_type, 1);
    EXPECT_EQ(value.light_feedback_port, "DI_1");
    EXPECT_EQ(value.laser_alarm_port, "DI_1");
}

}  // namespace
}  // namespace laserweld
