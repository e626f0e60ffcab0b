/*
 * Checks how a table of laser process data sets is read from JSON, merged into the stored table
 * and written back. The tests that go through the table feed JSON to `deserialize` or
 * `fromCommand`, then look at `ls_data` or at what `serialize` returns. `DEFAULT_RECORD` is both
 * the expected output of a fresh set and the base from which `record` builds complete ones. A
 * separate parameterized suite runs the fallback and limit rules of single members, one case per
 * test. The tests near the end cover failed reads, where the table keeps its old set but the
 * record helpers leave a half-filled one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "g3log/capture.h"
#include "json_text.h"
#include "module/lumvex_data_def.h"

namespace laserweld {
namespace {

using test::parseJson;

// The record object of a fresh set: the 37 parameters, the id and the comment.
const char* const DEFAULT_RECORD = R"({
    "laser_power_start": 600, "frequency_start": 100, "duty_cycle_start": 100,
    "ramp_mode_start": 2, "ramp_value_start": 200, "delay_time_start": 50, "welding_speed": 20,
    "laser_power_weld": 1200, "frequency_weld": 500, "duty_cycle_weld": 80,
    "laser_power_end": 600, "frequency_end": 1000, "duty_cycle_end": 100, "ramp_mode_end": 2,
    "ramp_value_end": 200, "delay_time_end": 50, "laser_off_mode": 1,
    "wire_feed_enable_start": false, "feeding_speed_start": 10, "wire_mode_start": 0,
    "wire_feed_time_start": 100, "feeding_speed_run": 10, "wire_feed_enable_end": false,
    "wire_speed_end": 10, "wire_mode_end": 0, "wire_feed_time_end": 100,
    "wire_stick_enable_end": false, "wire_retraction_end": false, "wire_retract_end": 30,
    "wire_retract_time_end": 100, "wire_fill_com_end": false, "fill_delay_time_end": 50,
    "fill_wire_speed_end": 30, "fill_wire_time_end": 100, "work_mode": 0, "swing_job": 0,
    "process_job": 0, "LsDataID": "LsData1", "Tips": ""})";

// Starts from the complete defaults, so a set built here survives a round trip unchanged. Tests
// pass a laser power other than the default 600 to tell which record ended up stored.
Json::Value record(const std::string& id, int laserPower) {
    Json::Value r = parseJson(DEFAULT_RECORD);
    r["LsDataID"] = id;
    r["Tips"] = "comment of " + id;
    r["laser_power_start"] = laserPower;
    return r;
}

// 37 parameters plus the id and the comment make 39 members. A parameter added to the record has
// to be added to `DEFAULT_RECORD` and to this count as well.
TEST(ParametersTest, FreshRecordSerializesToTheDefaults) {
    const Json::Value v = serializeLsData(LsData{});
    EXPECT_EQ(v.size(), 39u);
    EXPECT_EQ(v, parseJson(DEFAULT_RECORD)) << test::compact(v);
    // Flags have to be written as JSON true or false; a 0 in their place would be a different
    // value to a reader that checks types.
    EXPECT_TRUE(v["wire_fill_com_end"].isBool());
}

// An empty table is written as null, not as {}. The reader therefore has to accept null too, or a
// table saved while empty could not be loaded again.
TEST(ParametersTest, EmptyTableIsNullAndEmptyInputChangesNothing) {
    LaserWeldParameters value;
    EXPECT_TRUE(value.serialize().isNull());
    EXPECT_TRUE(value.deserialize(parseJson("{}")));
    EXPECT_TRUE(value.deserialize(Json::Value()));
    EXPECT_TRUE(value.ls_data.empty());
}

// Keys sort by bytes, not by number: "LsData10" comes before "LsData2" because '1' is less than
// '2' at the seventh character.
TEST(ParametersTest, RoundTripKeepsIdsCommentsAndBytewiseOrder) {
    Json::Value table(Json::objectValue);
    table["LsData1"] = record("LsData1", 700);
    // The id differs from the key here and is empty in the next set. Both must come back as given,
    // so the id is data of its own and is not derived from the key.
    table["LsData10"] = record("Ten", 710);
    table["LsData2"] = record("", 720);
    table["LsData2"]["wire_fill_com_end"] = true;
    table["LsData2"]["work_mode"] = 1;

    LaserWeldParameters value;
    ASSERT_TRUE(value.deserialize(table));
    const Json::Value written = value.serialize();
    EXPECT_EQ(written, table) << test::compact(written);
    EXPECT_EQ(written.getMemberNames(),
              (std::vector<std::string>{"LsData1", "LsData10", "LsData2"}));

    // Reading the written table into a second object shows that the output is itself valid input
    // and that nothing drifts on a second pass.
    LaserWeldParameters reread;
    ASSERT_TRUE(reread.deserialize(written));
    EXPECT_EQ(reread.serialize(), table);
}

// Reading is a merge: sets not named in the input stay, and a named one is stored under its key.
TEST(ParametersTest, MergeReplacesOnlyTheNamedSetsAndIgnoresOtherKeys) {
    LaserWeldParameters value;
    ASSERT_TRUE(value.deserialize(Json::Value(
        parseJson(R"({"LsData1": {"laser_power_start": 1}, "LsData2": {"Tips": "two"}})"))));

    Json::Value input(Json::objectValue);
    input["LsData5"] = record("five", 555);
    // A number of 0 or 31, a leading zero, another letter case and an unrelated name each make a
    // key ignored. Such keys do not fail the read, so the table ends with three sets: the two from
    // before and LsData5.
    for (const char* ignored : {"LsData0", "LsData31", "LsData05", "lsdata3", "Other"}) {
        input[ignored] = record(ignored, 1);
    }
    ASSERT_TRUE(value.deserialize(input));

    ASSERT_EQ(value.ls_data.size(), 3u);
    EXPECT_EQ(value.ls_data.at("LsData1").params.laser_power_start, 1);
    EXPECT_EQ(value.ls_data.at("LsData2").Tips, "two");
    EXPECT_EQ(value.ls_data.at("LsData5").LsDataID, "five");
    EXPECT_EQ(value.ls_data.at("LsData5").params.laser_power_start, 555);
}

// A member absent from the JSON does not keep the default of a fresh record: `laser_power_start`
// becomes 0, not 600, and `ramp_mode_start` 0, not 2. The guarded `delay_time_start` and
// `laser_off_mode` still come out as 50 and 1.
TEST(ParametersTest, AbsentMembersReadAsZeroExceptTheGuardedOnes) {
    LaserWeldParameters value;
    ASSERT_TRUE(value.deserialize(parseJson(R"({"LsData3": {"Tips": "bare"}})")));
    const LsData& set = value.ls_data.at("LsData3");
    EXPECT_EQ(set.LsDataID, "");
    EXPECT_EQ(set.Tips, "bare");
    EXPECT_EQ(set.params.laser_power_start, 0);
    EXPECT_EQ(set.params.ramp_mode_start, 0);
    EXPECT_FALSE(set.params.wire_feed_enable_start);
    EXPECT_EQ(set.params.delay_time_start, 50);
    EXPECT_EQ(set.params.laser_off_mode, 1);
    EXPECT_EQ(set.params.work_mode, 0);
    EXPECT_EQ(set.params.swing_job, 0);
    EXPECT_EQ(set.params.process_job, 0);
    // Writing does not fill an empty id from the key either.
    EXPECT_EQ(value.serialize()["LsData3"]["LsDataID"], Json::Value(""));
}

// One rule as data: the JSON of a set, the field to look at and the value it must have after
// reading. `field` returns an int, so a single test body serves every parameter in the table.
struct RuleCase {
    const char* members;  // the set's object
    std::function<int(const LsParam&)> field;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `RuleCase`. Without it a failing case would be shown as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.members;
}

class GuardedMembers : public ::testing::TestWithParam<RuleCase> {};

TEST_P(GuardedMembers, AreReadAndLimitedAsTheRulesSay) {
    LaserWeldParameters value;
    Json::Value input(Json::objectValue);
    // The key must be one that the reader accepts; an ignored key would store nothing and `at`
    // would throw.
    input["LsData7"] = parseJson(GetParam().members);
    ASSERT_TRUE(value.deserialize(input));
    EXPECT_EQ(GetParam().field(value.ls_data.at("LsData7").params), GetParam().expected)
        << GetParam().members;
}

const auto delayStart = [](const LsParam& p) { return p.delay_time_start; };
const auto offMode = [](const LsParam& p) { return p.laser_off_mode; };
const auto workMode = [](const LsParam& p) { return p.work_mode; };
const auto swingJob = [](const LsParam& p) { return p.swing_job; };
const auto processJob = [](const LsParam& p) { return p.process_job; };

// `extension_delay` is used only when `delay_time_start` is absent: 70 alone gives 70, but 70
// beside 30 gives 30. An invalid `laser_off_mode` falls back to 1 instead of being clamped, since
// clamping -1 would give 0. The job numbers are clamped: 150 becomes 99 and -3 becomes 0. The
// values of 1e12 do not fit a 32-bit int, so they must be limited without failing the conversion.
INSTANTIATE_TEST_SUITE_P(Rules, GuardedMembers,
                         ::testing::Values(RuleCase{R"({"extension_delay": 70})", delayStart, 70},
                                           RuleCase{
                                               R"({"extension_delay": 70, "delay_time_start": 30})",
                                               delayStart, 30},
                                           RuleCase{R"({})", delayStart, 50},
                                           RuleCase{R"({"laser_off_mode": 5})", offMode, 1},
                                           RuleCase{R"({"laser_off_mode": -1})", offMode, 1},
                                           RuleCase{R"({"laser_off_mode": 0})", offMode, 0},
                                           RuleCase{R"({"work_mode": 2})", workMode, 0},
                                           RuleCase{R"({"work_mode": 1})", workMode, 1},
                                           RuleCase{R"({"swing_job": 150})", swingJob, 99},
                                           RuleCase{R"({"swing_job": 42})", swingJob, 42},
                                           RuleCase{R"({"swing_job": 1e12})", swingJob, 99},
                                           RuleCase{R"({"process_job": -3})", processJob, 0},
                                           RuleCase{R"({"process_job": -1e12})", processJob, 0}));

// A command without the `set_weld_param_list_config` member succeeds and changes nothing, even
// when a set is nested under another name.
TEST(ParametersTest, FromCommandMergesTheCommandMemberOnly) {
    LaserWeldParameters value;
    g3::CapturedLog log;
    EXPECT_TRUE(value.fromCommand(parseJson(R"({"other": {"LsData1": {}}})")));
    EXPECT_TRUE(value.ls_data.empty());

    Json::Value payload(Json::objectValue);
    payload["set_weld_param_list_config"]["LsData4"] = record("LsData4", 444);
    EXPECT_TRUE(value.fromCommand(payload));
    EXPECT_EQ(value.ls_data.at("LsData4").params.laser_power_start, 444);
    // This path does not write the trace line that a direct `deserialize` call logs.
    EXPECT_FALSE(log.contains("LaserWeldParameters deserialize"));
}

// A set that cannot be read whole must not replace the good one, and the read must say so.
TEST(ParametersTest, UnreadableSetIsNotStoredAndTheReadFails) {
    LaserWeldParameters value;
    Json::Value good(Json::objectValue);
    good["LsData1"] = record("LsData1", 999);
    ASSERT_TRUE(value.deserialize(good));

    Json::Value input(Json::objectValue);
    // The power of 100 is readable by itself. If the stored set were filled in place, it would
    // replace the 999 before the bad frequency is reached.
    input["LsData1"] = record("LsData1", 100);
    input["LsData1"]["frequency_weld"] = "fast";  // unreadable half way through
    input["LsData2"] = record("LsData2", 200);
    input["LsData3"] = Json::Value(Json::arrayValue);
    input["LsData4"] = record("LsData4", 400);
    // The parameters are all good here; an id that is not text is enough to reject the set.
    input["LsData4"]["LsDataID"] = Json::Value(Json::objectValue);
    // In key order this set follows three bad ones, so it is stored only if reading goes on after
    // a failure.
    input["LsData5"] = record("LsData5", 500);
    EXPECT_FALSE(value.deserialize(input));

    EXPECT_EQ(value.ls_data.at("LsData1").params.laser_power_start, 999);
    EXPECT_EQ(value.ls_data.count("LsData3"), 0u);
    EXPECT_EQ(value.ls_data.count("LsData4"), 0u);
    // The readable sets around the bad ones are still merged.
    EXPECT_EQ(value.ls_data.at("LsData2").params.laser_power_start, 200);
    EXPECT_EQ(value.ls_data.at("LsData5").params.laser_power_start, 500);
}

// Unlike the table, these helpers write straight into the record they are given. Power 5 is
// stored, the text "x" stops the read, and the duty cycle keeps its 100 because it comes later. A
// caller that needs all or nothing must read into a temporary.
TEST(ParametersTest, RecordHelpersFillInPlaceUpToAFailure) {
    LsParam param;
    // Out of range on purpose: limiting would turn it into 99, so a remaining 150 shows that the
    // failed read returned before that step.
    param.swing_job = 150;
    EXPECT_FALSE(deserializeLsParam(
        parseJson(R"({"laser_power_start": 5, "frequency_start": "x", "duty_cycle_start": 1})"),
        param));
    EXPECT_EQ(param.laser_power_start, 5);
    EXPECT_EQ(param.duty_cycle_start, 100);
    EXPECT_EQ(param.swing_job, 150);  // the clamp did not run

    LsData data;
    data.Tips = "kept";
    EXPECT_FALSE(deserializeLsData(parseJson(R"({"LsDataID": "a", "Tips": [1]})"), data));
    EXPECT_EQ(data.LsDataID, "a");
    EXPECT_EQ(data.Tips, "kept");
    // Still the fresh 600. Had the parameters been read, the absent member would have become 0, so
    // the failure at the comment came first.
    EXPECT_EQ(data.params.laser_power_start, 600);
}

TEST(ParametersTest, LogsItsTraceLines) {
    LaserWeldParameters value;
    // The capture has to exist before the calls whose lines it is to catch.
    g3::CapturedLog log;
    ASSERT_TRUE(value.deserialize(parseJson(R"({"LsData1": {"Tips": "t"}})")));
    value.serialize();
    EXPECT_TRUE(log.contains("LaserWeldParameters deserialize", g3::INFO.value));
    EXPECT_TRUE(log.contains("LaserWeldParameters serialize", g3::INFO.value));
    // The second trace line carries the written JSON in compact form, starting with the first key.
    EXPECT_TRUE(
        log.contains("LaserWeldParameters serialize params == {\"LsData1\"", g3::INFO.value));
}

}  // namespace
}  // namespace laserweld
