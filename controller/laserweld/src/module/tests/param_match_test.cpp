/*
 * Checks how the table set and the monitor record are read from JSON and written back, without any
 * service or file around them. Most table tests build their input with table(), pass it to
 * deserialize() and then look at the stored map or at what serialize() writes. Reading adds to
 * what the object already holds, so several tests read twice into one object to see what stays and
 * what is replaced. Failure tests also check the log and the part that was read before the error.
 */
#include <gtest/gtest.h>

#include "g3log/capture.h"
#include "json_text.h"
#include "module/lumvex_data_def.h"

namespace laserweld {
namespace {

using test::parseJson;

// Row i holds speed, power, frequency and duty cycle as 10 * (i + 1), 1000 + i, 500 + i and 50 +
// i. The second row is thus 20, 1001, 501, 51, and swapped columns or rows show up at once. With
// rows at 0 the table still has an empty array.
Json::Value table(const std::string& id, int rows) {
    Json::Value t(Json::objectValue);
    t["PowerDataID"] = id;
    t["power_enable"] = true;
    t["frequency_enable"] = false;
    t["dutycycle_enable"] = true;
    t["power_data"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < rows; ++i) {
        Json::Value row(Json::arrayValue);
        for (int value : {10 * (i + 1), 1000 + i, 500 + i, 50 + i})
            row.append(value);
        t["power_data"].append(row);
    }
    return t;
}

TEST(ParamMatchTest, NoTablesWriteNullAndTablesComeInBytewiseOrder) {
    LaserWeldParamMatch value;
    // A set without tables is written as null, not as an empty object.
    EXPECT_TRUE(value.serialize().isNull());

    Json::Value input(Json::objectValue);
    input["PowerData2"] = table("PowerData2", 1);
    input["PowerData10"] = table("PowerData10", 0);
    input["PowerData1"] = table("PowerData1", 3);
    ASSERT_TRUE(value.deserialize(input));
    const Json::Value written = value.serialize();
    EXPECT_EQ(written, input) << test::compact(written);
    // Names compare byte by byte, not by their number: "PowerData10" comes before "PowerData2"
    // because '1' sorts before '2'.
    EXPECT_EQ(written.getMemberNames(),
              (std::vector<std::string>{"PowerData1", "PowerData10", "PowerData2"}));
    EXPECT_EQ(written["PowerData1"]["power_data"][2], parseJson("[30, 1002, 502, 52]"));
}

TEST(ParamMatchTest, RowsKeepTheirOrderAndATableSentAgainHasExactlyTheNewRows) {
    LaserWeldParamMatch value;
    Json::Value input(Json::objectValue);
    input["PowerData1"] = table("PowerData1", 4);
    ASSERT_TRUE(value.deserialize(input));
    // The new table has another ID inside but the same member name. The map goes by the member
    // name, so this replaces the four rows with two and adds no second entry.
    input["PowerData1"] = table("Renamed", 2);
    ASSERT_TRUE(value.deserialize(input));

    const PowerData& stored = value.param_match.at("PowerData1");
    EXPECT_EQ(stored.PowerDataID, "Renamed");
    ASSERT_EQ(stored.power_data.size(), 2u);
    EXPECT_EQ(stored.power_data.at(1).speed, 20);
    EXPECT_EQ(stored.power_data.at(1).power, 1001);
    EXPECT_EQ(stored.power_data.at(1).frequency, 501);
    EXPECT_EQ(stored.power_data.at(1).dutycycle, 51);
}

TEST(ParamMatchTest, EmptyInputChangesNothing) {
    LaserWeldParamMatch value;
    Json::Value input(Json::objectValue);
    input["PowerData3"] = table("PowerData3", 1);
    ASSERT_TRUE(value.deserialize(input));
    // Tables the input does not name are kept, so an empty object or null is a successful read
    // that clears nothing.
    EXPECT_TRUE(value.deserialize(parseJson("{}")));
    EXPECT_TRUE(value.deserialize(Json::Value()));
    EXPECT_EQ(value.serialize(), input);
}

TEST(ParamMatchTest, MissingMembersReadAsDefaultsOfTheReader) {
    LaserWeldParamMatch value;
    ASSERT_TRUE(value.deserialize(
        parseJson(R"({"T": {"power_enable": true, "power_data": [[10, 200], []]}})")));
    const PowerData& t = value.param_match.at("T");
    EXPECT_EQ(t.PowerDataID, "");
    EXPECT_TRUE(t.power_enable);
    EXPECT_FALSE(t.dutycycle_enable);
    EXPECT_EQ(value.serialize()["T"]["power_data"], parseJson("[[10, 200, 0, 0], [0, 0, 0, 0]]"));
}

TEST(ParamMatchTest, StopsAtTheFirstUnreadableTableKeepingEarlierOnes) {
    LaserWeldParamMatch value;
    Json::Value earlier(Json::objectValue);
    earlier["PowerData4"] = table("PowerData4", 2);
    ASSERT_TRUE(value.deserialize(earlier));

    Json::Value input(Json::objectValue);
    input["PowerData1"] = table("PowerData1", 1);
    input["PowerData2"] = table("PowerData2", 2);
    // The frequency in the second row becomes text. The first row of that table is readable, but
    // the table must still not be stored in part.
    input["PowerData2"]["power_data"][1][2] = "fast";
    input["PowerData3"] = table("PowerData3", 1);

    g3::CapturedLog log;
    EXPECT_FALSE(value.deserialize(input));
    EXPECT_TRUE(log.contains("Failed to deserialize match param", g3::ERROR.value));
    EXPECT_TRUE(log.contains("Failed to deserialize param: PowerData2", g3::ERROR.value));
    // The two are PowerData4 from the earlier read and PowerData1, read before the error.
    // PowerData2 failed and PowerData3 was never reached.
    EXPECT_EQ(value.param_match.size(), 2u);
    EXPECT_EQ(value.param_match.count("PowerData1"), 1u);
    EXPECT_EQ(value.serialize()["PowerData4"], table("PowerData4", 2));
}

TEST(ParamMatchTest, TableAndRowsMustBeOfTheirKind) {
    // In turn: a number as the table, as the row list and as a row, then an object as the row
    // list. The last is refused even though it is empty and holds no bad row.
    for (const char* input : {R"({"A": 5})", R"({"A": {"power_data": 5}})",
                              R"({"A": {"power_data": [7]}})", R"({"A": {"power_data": {}}})"}) {
        LaserWeldParamMatch value;
        EXPECT_FALSE(value.deserialize(parseJson(input))) << input;
        EXPECT_TRUE(value.param_match.empty()) << input;
    }
    LaserWeldParamMatch value;
    g3::CapturedLog log;
    // An array at the top fails before any table is looked at, with a message of its own.
    EXPECT_FALSE(value.deserialize(parseJson("[1, 2]")));
    EXPECT_TRUE(log.contains("Failed toserialize LaserWeld deParamMatch", g3::ERROR.value));
}

TEST(ParamMatchTest, LogsItsTraceLines) {
    LaserWeldParamMatch value;
    Json::Value input(Json::objectValue);
    input["PowerData1"] = table("PowerData1", 1);
    g3::CapturedLog log;
    ASSERT_TRUE(value.deserialize(input));
    // Called only for the lines it logs; the result is not needed.
    value.serialize();
    EXPECT_TRUE(log.contains("LaserWeldParamMatch deserialize jr = 1", g3::INFO.value));
    EXPECT_TRUE(log.contains("LaserWeldParamMatch deserialize DataList = 1", g3::INFO.value));
    EXPECT_TRUE(log.contains("LaserWeldParamMatch deserialize nodeData = {", g3::INFO.value));
    EXPECT_TRUE(log.contains("LaserWeldParamMatch serialize v = {", g3::INFO.value));
    EXPECT_TRUE(log.contains("LaserWeldParamMatch serialize param_match = {", g3::INFO.value));
}

TEST(MonitorDataTest, DefaultsAndRoundTrip) {
    const Json::Value v = LaserWeldMonitorData{}.serialize();
    EXPECT_EQ(v, parseJson(R"({"get_laser_power": 0.0, "get_laser_frequency": 0.0,
        "get_laser_dutycycle": 0.0, "get_laser_wirespeed": 0.0, "get_laser_weldspeed": 0.0})"));
    // Zero must be written as a real number, not as the integer 0.
    EXPECT_EQ(v["get_laser_power"].type(), Json::realValue);

    // The fractions .5 and .25 are exact in binary, so the round trip can be compared for equality
    // without a tolerance.
    const Json::Value other = parseJson(R"({"get_laser_power": 1500.5, "get_laser_frequency": 2.0,
        "get_laser_dutycycle": 80.25, "get_laser_wirespeed": 12.0, "get_laser_weldspeed": 30.5})");
    LaserWeldMonitorData value;
    g3::CapturedLog log;
    ASSERT_TRUE(value.deserialize(other));
    EXPECT_TRUE(log.contains("LaserWeldMonitorData jr{", g3::INFO.value));
    EXPECT_EQ(value.serialize(), other);
}

TEST(MonitorDataTest, ReaderFailureKeepsTheKeysReadBefore) {
    LaserWeldMonitorData value;
    // Differs from both the default 0.0 and the 4 in the input, so the check at the end shows that
    // the field was not touched at all.
    value.laser_wirespeed = 3.0;
    g3::CapturedLog log;
    EXPECT_FALSE(value.deserialize(parseJson(
        R"({"get_laser_power": 10, "get_laser_dutycycle": "x", "get_laser_wirespeed": 4})")));
    // This failure is logged at INFO, unlike the table errors, which use ERROR.
    EXPECT_TRUE(log.contains("LaserWeldMonitorData deserialize error", g3::INFO.value));
    // Power is read as 10 before the text in the duty cycle stops the reader. The frequency was
    // not sent and stays 0.0, and the wire speed comes after the error, so it keeps 3.0.
    EXPECT_EQ(value.laser_power, 10.0);
    EXPECT_EQ(value.laser_frequency, 0.0);
    EXPECT_EQ(value.laser_wirespeed, 3.0);
}

}  // namespace
}  // namespace laserweld
