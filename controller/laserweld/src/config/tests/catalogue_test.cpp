/*
 * Pins the plugin's embedded message catalogues, Chinese and English, to tables written out below.
 * A shared fixture parses both directories once through Config::GetJsonFiles, and the tests then
 * read those documents without changing them. The tables are positional: their row order is the
 * record and detail-key order the catalogues must have, so most checks walk table and record array
 * by the same index. Parsed objects hand back their members sorted, so key order is checked
 * separately on the raw embedded bytes. Any edit to a catalogue text, level, key or position
 * therefore needs the matching edit in these tables.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/embedded_fs.h"

namespace {

using Documents = std::map<std::string, Json::Value>;

// What one record of user_log.json must hold in each language. Rows are matched to records by
// position and not looked up by id, so a row in the wrong place fails even when its values are
// right.
struct RecordRow {
    int id;
    int chineseLevel;
    int englishLevel;
    const char* englishTitle;  // nullptr: the English record has no title
    const char* englishContent;
    const char* chineseContent;
};

// One entry of a record's "paras" object. The key begins with the seven-digit record id and a dot,
// which is how a test finds the owning record again.
struct TextRow {
    const char* key;
    const char* text;
};

// The reason and repair of one English record, matched by position like RecordRow. An empty string
// means the record is expected to carry no text for that member, and the member must still be
// present, which the member-list test checks.
struct ReasonRow {
    int id;
    const char* reason;
    const char* repair;
};

// Order follows the catalogue, not the ids: 1004118 stands between 1004112 and 1004113, and
// sorting the rows would break the index-by-index comparison. Texts are compared byte for byte, so
// spacing and the choice between an ASCII and a full-width colon count. A new record needs a row
// here, one in kEnglishReasons, its keys in kEnglishDetails, and a new expected count in the
// tests.
const RecordRow kRecords[] = {
    {1000001, 1, 1, "Laser Weld", "Stop With Error: $arg", "错误停止: $arg"},
    {1000002, 2, 2, nullptr, "Operation denied, currently in progres: $arg",
     "焊接运行中，不允许该操作: $arg"},
    {1001101, 1, 1, "Laser Weld", "Restart: $arg", "再启动: $arg"},
    {1001102, 1, 1, "Laser Welding", "Restart: $arg", "再启动: $arg"},
    {1002101, 1, 1, "Laser Weld", "LASER: $arg", "激光器: $arg"},
    {1002102, 1, 1, "Laser Weld", "LASER: $arg", "激光器: $arg"},
    {1002103, 1, 1, "Laser Weld", "LASER: $arg", "激光器: $arg"},
    {1002104, 1, 1, "Laser Weld", "LASER: $arg", "激光器: $arg"},
    {1002105, 1, 1, "Laser Weld", "LASER: $arg", "激光器: $arg"},
    {1002106, 1, 1, "Laser Weld", "LASER: $arg", "激光器: $arg"},
    {1002201, 1, 1, "Laser Weld", "GAS: $arg", "保护气: $arg"},
    {1002202, 1, 1, "Laser Weld", "GAS: $arg", "保护气: $arg"},
    {1002203, 1, 1, "Laser Weld", "GAS: $arg", "保护气: $arg"},
    {1002301, 1, 1, "Laser Weld", "WIRE: $arg", "送丝机: $arg"},
    {1002302, 1, 1, "Laser Weld", "WIRE: $arg", "送丝机: $arg"},
    {1002303, 1, 1, "Laser Weld", "WIRE: $arg", "送丝机: $arg"},
    {1002304, 1, 1, "Laser Weld", "WIRE: $arg", "送丝机: $arg"},
    {1002305, 1, 1, "Laser Weld", "WIRE: $arg", "送丝机: $arg"},
    {1002306, 1, 1, "Laser Weld", "WIRE: $arg", "送丝机: $arg"},
    {1003001, 1, 1, "Laser Weld", "LASER_DATA: $arg", "焊接工艺: $arg"},
    {1003101, 2, 2, "Laser Weld", "PORT: $arg", "端口: $arg"},
    {1004101, 1, 1, "Laser Weld", "ARG: $arg", "指令: $arg"},
    {1004102, 1, 1, "Laser Weld", "CODE: $arg", "指令: $arg"},
    {1004103, 2, 2, "Laser Weld", "CODE: $arg", "指令: $arg"},
    {1004104, 1, 1, "Laser Weld", "Command check: $arg", "指令检测：$arg"},
    {1004105, 1, 11, "Laser Weld", "CHECK:$arg", "指令检测：$arg"},
    {1004106, 1, 1, "Laser Weld", "CHECK:$arg", "指令检测：$arg"},
    {1004107, 1, 1, "Laser Weld", "Command check: $arg", "指令检测：$arg"},
    {1004108, 1, 1, "Laser Weld", "CHECK:$arg", "指令检测：$arg"},
    {1004109, 1, 1, "Laser Weld", "Weld Motion Check: $arg", "焊接运动指令：$arg"},
    {1004110, 1, 1, "Laser Weld", "Command check: $arg", "指令检测：$arg"},
    {1004111, 1, 1, "Laser Weld", "CHECK:$arg", "参数检测：$arg"},
    {1004112, 1, 1, "Laser Welding", "Welding Parameter Switch (LsParaSet): $arg",
     "焊接参数切换(LsParaSet): $arg"},
    {1004118, 1, 1, "Laser Welding", "CHECK:$arg", "指令检测：$arg"},
    {1004113, 1, 1, "Laser Welding", "Welding Parameter Switch (LsParaSet): $arg",
     "焊接参数切换(LsParaSet): $arg"},
    {1004114, 1, 1, "Laser Weld", "CHECK:$arg", "指令检测：$arg"},
    {1004115, 1, 1, "Laser Weld", "CHECK:$arg", "指令检测：$arg"},
    {1004116, 1, 1, "Laser Weld", "Command check: $arg", "指令检测：$arg"},
    {1004117, 1, 1, "Laser Weld", "CHECK:$arg", "指令检测：$arg"},
    {1005101, 2, 2, "Laser Weld", "CHARACTERISTIC: $arg", "特性曲线: $arg"},
};

// Keys are grouped by record, groups follow kRecords, and within a group the order is that of the
// catalogue text. That is not alphabetical: "1000001.StopWithError" comes before
// "1000001.SdkLaserOff", and 1004118's keys come before 1004113's. Two tests depend on this order,
// one joining the keys record by record and one searching the raw text for rising positions. No
// text here is empty, so a missing entry, which reads as "", cannot pass for a match.
const TextRow kEnglishDetails[] = {
    {"1000001.StopWithError", "$arg Stop with error.Stoped."},
    {"1000001.SdkLaserOff",
     "$arg The laser was switched off by an SDK client while the program was welding; the weld "
     "was stopped."},
    {"1000002.phtybtn.SetVirtualWeld", "Switch work mode."},
    {"1000002.phtybtn.StartGas", "Start Gas."},
    {"1000002.phtybtn.RetractWire", "Retract Wire."},
    {"1000002.phtybtn.FeedWire", "Feed Wire."},
    {"1000002.phtybtn.RedLight", "Open/Close RedLight."},
    {"1000002.sdk.LaserOn", "Laser on (SDK)."},
    {"1000002.sdk.LsParaMatch", "Speed matching (SDK)."},
    {"1000002.sdk.LsMoveL", "Weld move (SDK)."},
    {"1001101.UpdateJntPausePoint",
     "$arg Failed to update joint pause points during rollback and restart."},
    {"1001102.QuickMove",
     "Error occurred in retreat trajectory ($arg). Please check motion points."},
    {"1001102.QuickMove.-1", "Error occurred in retreat trajectory. Please check motion points."},
    {"1001102.QuickMove.55001",
     "Circular trajectory currently does not support restart rollback with additional axis "
     "linkage. Please configure the external axis coordinates of the circle end point and start "
     "point to be the same."},
    {"1002101.Enable", "$arg Laser Enable Failed."},
    {"1002102.GetFeedback", "$arg Get Laser Feedback Failed."},
    {"1002102.FeedbackFailed", "$arg Laser Feedback Error."},
    {"1002103.LaserAlarm", "$arg Laser Alarm."},
    {"1002104.Unsupported.CommType",
     "$arg This Communication method is not supported in the current version."},
    {"1002104.Unsupported.CommType.0",
     "This Communication method is not supported in the current version: Analogue"},
    {"1002104.Unsupported.CommType.1",
     "This Communication method is not supported in the current version: Bus"},
    {"1002105.GetReadyFailed", "Laser ready signal acquisition failure"},
    {"1002105.GetReadyError", "Laser ready signal feedback anomaly"},
    {"1002106.LaserAlarm",
     "Laser alarm detected an abnormal signal, please check if the laser is functioning properly!"},
    {"1002201.Enable", "$arg Gas Enable Failed."},
    {"1002202.GetFeedback", "$arg Get Gas Feedback failed."},
    {"1002202.FeedbackFailed", "$arg Gas Feedback Error."},
    {"1002202.GetFeedback.phybtn", "Physical button: Get Gas Feedback failed."},
    {"1002202.FeedbackFailed.phybtn", "Physical button: Gas Feedback Error."},
    {"1002203.Busy.phybtn",
     "Protective gas delivery in progress. Please wait for delivery to complete."},
    {"1002301.Enable", "$arg Wire Enable Failed."},
    {"1002302.Unsupported.CommType",
     "$arg This Communication method is not supported in the current version."},
    {"1002302.Unsupported.CommType.0",
     "This Communication method is not supported in the current version: Analogue"},
    {"1002302.Unsupported.CommType.1",
     "This Communication method is not supported in the current version: Bus"},
    {"1002302.Unsupported.CommType.2",
     "This Communication method is not supported in the current version：ProcessID"},
    {"1002303.Enable", "$arg Wire Speed Config Failed."},
    {"1002304.Enable", "$arg Wire Back Config Failed."},
    {"1002304.CheckFailed", "$arg Wire Feed Check Failed."},
    {"1002305.WireStick",
     "Wire sticking detection returned abnormal feedback—please check for wire sticking!"},
    {"1002306.WireAlarm",
     "The wire feeder alarm has detected an abnormal signal. Please check if the wire feeder is "
     "functioning properly."},
    {"1003001.Set", "$arg Parameter configuration failed."},
    {"1003001.SetPower", "$arg Power Parameter configuration failed."},
    {"1003001.SetDutyCycle", "$arg DutyCycle Parameter configuration failed."},
    {"1003001.SetFrequency", "$arg Frequency Parameter configuration failed."},
    {"1003001.SetFeedSpeed", "$arg Wire feed speed configuration failed."},
    {"1003101.Port",
     "Port $arg does not exist or was deleted. Check whether the weld IO port name is still "
     "valid."},
    {"1003101.RegType",
     "Register port $arg binding type is incompatible with the current laser weld IO usage. Check "
     "whether the hardware register binding was changed."},
    {"1003101.RegWritable",
     "Register port $arg is not writable. Check the hardware register write permission."},
    {"1004101.Repeat", "Laserweld command $arg repeat."},
    {"1004102.FuncNotEnable", "Laserweld command $arg error,function disabled. "},
    {"1004103.LaserWelding", "$arg failed,laser weld is running..."},
    {"1004104.LaserCheck1", "$arg, incorrect use of LaserOn command"},
    {"1004104.LaserCheck2",
     "Command $arg before single-parameter LaserOn is not an allowed predecessor (rule R4 "
     "disabled; applies only if R4 is re-enabled)."},
    {"1004104.LaserCheck3", "Invalid command $arg between single-parameter LaserOn and LaserOff."},
    {"1004105.LaserCheck4",
     "The command after single-parameter LaserOn, $arg, is not a weld motion command."},
    {"1004106.LaserCheck5",
     "The command before single-parameter LaserOff, $arg, is not a weld motion command."},
    {"1004107.LaserCheck6", "$arg, incorrect command usage"},
    {"1004108.LaserCheck7",
     "Parameter error: recipe number $arg is not configured or does not exist."},
    {"1004109.NotFound", "Speed Parameter error: LsDataID not found or not configued. "},
    {"1004109.NotExit", "Speed Parameter error: LsDataID not exit. $arg"},
    {"1004109.Unknow", "Speed Parameter error: LsDataID not found or not configued. $arg"},
    {"1004110.LaserCheck8", "$arg, incorrect use of LsMoveL command"},
    {"1004111.LaserCheck9",
     "Wire feed/retract speed $arg is outside the allowed range 0–100 mm/s, or duration $arg "
     "exceeds 0–10000 ms."},
    {"1004112.ArgError", "LsParaSet parameter error: $arg"},
    {"1004112.ArgError.UnknowRampType", "LsParaSet unknown ramp type: $arg"},
    {"1004112.ArgError.Post.NextError",
     "The instruction following LsParaSet (Position Ramp type) is not a motion command; position "
     "ramping cannot be performed"},
    {"1004112.ArgError.Time.MissingRequired",
     "LsParaSet (Time Ramp type) is missing the required duration parameter"},
    {"1004112.ArgError.Time.OutOfRange",
     "The duration parameter for LsParaSet (Time Ramp type) is out of range: [0, 1000]ms"},
    {"1004112.ArgError.Pos.ExtraArg",
     "LsParaSet (Position Ramp type) must not include a duration parameter"},
    {"1004118.ArgError.LaserOnWait",
     "Dual-parameter LaserOn (spot weld) second argument $arg is invalid; allowed [0, 5000] ms. "
     "For normal welding use LaserOn(\"recipe\") only."},
    {"1004118.ArgError.LaserOnArgCount",
     "$arg, incorrect LaserOn argument count; use LaserOn(\"recipe\") for normal welding, or "
     "LaserOn(\"recipe\", wait_ms) for spot weld."},
    {"1004118.ArgError.LaserOnArgType",
     "$arg, incorrect LaserOn argument type; first argument must be a string recipe id, second "
     "must be an integer wait time (ms)."},
    {"1004113.WireEnableState.Mismatch",
     "Wire feed enable states mismatch while switching process parameters. Switch failed. Please "
     "check wire feed enable status."},
    {"1004114.LaserCheck10",
     "$arg, LsParaMatchOff has no corresponding LsParaMatch; a standalone LsParaMatchOff is not "
     "allowed."},
    {"1004115.LaserCheck11",
     "LsParaMatch/LsParaMatchOff command $arg is not allowed outside the single-parameter "
     "LaserOn/LaserOff weld block."},
    {"1004116.LaserCheck12", "$arg, incorrect command usage"},
    {"1004117.LaserCheck13",
     "Single-parameter LaserOn (path weld start) must not immediately follow dual-parameter "
     "LaserOn (in-place spot weld) $arg."},
    {"1005101.NotConfig",
     "The characteristic curve is not configured or is configured incorrectly!"},
};

// Holds one row per kRecords row in the same order, including 1004118 ahead of 1004113. Records
// without a reason or repair still need a row of empty strings, since leaving one out would shift
// every later row against its record.
const ReasonRow kEnglishReasons[] = {
    {1000001, "Laser welding stop with error, ", "Check logs for reasons"},
    {1000002, "", ""},
    {1001101, "1. Updating joint pause points function (UpdateJntPausePoint) returns error", ""},
    {1001102, "", ""},
    {1002101, "1. Laser-enable DO signal setting error; 2. Laser equipment error",
     "Check: 1. Is the Laser-enable DO signal correctly configured? 2. Is the laser equipment "
     "functioning properly? 3. Is the laser communication functioning properly?"},
    {1002102, "1. Laser feedback DI signal setting error; 2. Laser feedback error.",
     "Check: 1. Is the laser feedback DI signal correctly configured? 2. Is the laser equipment "
     "functioning normally? 3. Is laser communication operating normally?"},
    {1002103, "1.  Laser alarm DI signal is true",
     "Check: 1. Is the laser alarm DI signal correctly configured? 2. Is the laser equipment "
     "triggering an alarm?"},
    {1002104, "Ther Current version of the laser don't support this feature'",
     "Please modify the configuration."},
    {1002105, "1.Laser ready signal mis-configuration 2.Abnormal feedback from the laser device",
     "1.Verify that the laser-ready DI signal is configured correctly. 2.Check whether the laser "
     "device is functioning normally. 3.Ensure that communication is working properly."},
    {1002106, "", ""},
    {1002201, "1. Gas-enable DO signal setting error; 2. Gas equipment error",
     "Check: 1. Is the Gas-enable DO signal correctly configured? 2. Is the gas equipment "
     "functioning properly? 3. Is the gas communication functioning properly?"},
    {1002202, "1. Gas feedback DI signal setting error; 2. Gas feedback error.",
     "Check: 1. Is the gas feedback DI signal correctly configured? 2. Is the gas equipment "
     "functioning normally? 3. Is gas communication operating normally?"},
    {1002203, "The previous gas delivery has not been completed.",
     "Please wait until the gas delivery is complete before trying again."},
    {1002301, "1. Wire-enable DO signal setting error; 2. Wire equipment error",
     "Check: 1. Is the Wire-enable DO signal correctly configured? 2. Is the wire equipment "
     "functioning properly? 3. Is the wire communication functioning properly?"},
    {1002302, "Ther Current version of the wire feeder don't support this feature'",
     "Please modify the configuration."},
    {1002303, "1. Wire-Speed Config IO signal setting error; 2. Wire equipment error",
     "Check: 1. Is the Wire-enable DO signal correctly configured? 2. Is the wire equipment "
     "functioning properly? 3. Is the wire communication functioning properly?"},
    {1002304, "1. Feed-Back Config IO signal setting error; 2. Wire equipment error",
     "Check: 1. Is the Feed-Back DO signal correctly configured? 2. Is the wire equipment "
     "functioning properly? 3. Is the wire communication functioning properly?"},
    {1002305, "", ""},
    {1002306, "", ""},
    {1003001, "1. Parameter configuration failed",
     "Check: 1. Is the IO parameter configured correctly?; 2. Are the parameter settings "
     "responding normally?"},
    {1003101,
     "Port missing, or register binding type/writability does not match the laser weld IO config.",
     "If port is missing: verify IO port name and restore deleted ports. If type incompatible: "
     "restore the required register binding on hardware. If not writable: restore write "
     "permission, then retry."},
    {1004101, "", ""},
    {1004102, "", ""},
    {1004103, "", ""},
    {1004104, "LaserOn('LsDatax') path welding command must be paired with LaserOff()",
     "1. Paired use: LaserOn('LsDatax') + weld motion command + LaserOff(); 2. For in-place spot "
     "weld, use LaserOn('LsDatax', Time)"},
    {1004105,
     "Single-parameter LaserOn must be followed by LsMoveL/LsMoveC, etc.; dual-parameter LaserOn "
     "is in-place spot weld and does not require a following motion command.",
     "For path welding use single-parameter LaserOn then weld motion; for spot weld use "
     "LaserOn(\"recipe\", wait_ms) instead."},
    {1004106,
     "Single-parameter LaserOff ends a segment opened by single-parameter LaserOn; the previous "
     "command must be a weld motion.",
     "Insert LsMoveL/LsMoveC before LaserOff, or use dual-parameter LaserOn for spot weld (no "
     "LaserOff needed)."},
    {1004107, "LaserOn('LsDatax', Time) in-place spot weld command must be used alone",
     "1. Paired use: LaserOn('LsDatax') + weld motion command + LaserOff(); 2. For in-place spot "
     "weld, use LaserOn('LsDatax', Time)"},
    {1004108, "", ""},
    {1004109,
     "Speed was not loaded: (1) no single-parameter LaserOn or LsParaSet before weld motion; (2) "
     "not found when searching forward in the function; (3) LsDataID missing. Dual-parameter "
     "LaserOn is for spot weld, not LsMove speed.",
     "For path welding run LaserOn(\"recipe\") or LsParaSet before LsMove; verify LsDataID. For "
     "spot weld use LaserOn(\"recipe\", wait_ms), not LsMove."},
    {1004110, "Weld motion commands such as LsMoveL must be used between LaserOn and LaserOff",
     "1. Ensure the line before the weld motion command is not LaserOn(\"LsDatax\", Time); 2. "
     "Place weld motion commands between LaserOn(\"LsDatax\") and LaserOff(); 3. For non-weld "
     "paths, use standard motion commands (without the Ls prefix)"},
    {1004111, "", ""},
    {1004112,
     "LsParaSet switches welding parameters with ramping; a valid ramp type and matching arguments "
     "are required.",
     "Position ramp: LsParaSet(\"recipe\", Position) must be followed by a motion command. Time "
     "ramp: LsParaSet(\"recipe\", Time, duration_ms) with duration in [0, 1000] ms."},
    {1004118,
     "Second argument is in-place hold (ms); 0 means no extra hold and on-time follows the motion "
     "delay in the recipe; if motion delay and in-place hold are both 0, only pre-gas/wire run "
     "with no laser. Single-parameter LaserOn must pair with LaserOff.",
     "Spot weld: LaserOn(\"recipe\", wait_ms), no LaserOff. Normal: LaserOn(\"recipe\") + LsMove + "
     "LaserOff."},
    {1004113,
     "Wire feed enable status in process parameters is inconsistent during parameter switching.",
     ""},
    {1004114,
     "Multiple consecutive LsParaMatch commands are allowed. Either LsParaMatchOff or LaserOff can "
     "be used as the closing command. However, a LsParaMatchOff without any preceding LsParaMatch "
     "is invalid.",
     "Please check: 1. Ensure every LsParaMatchOff has at least one preceding LsParaMatch; 2. Both "
     "LsParaMatchOff and LaserOff are valid as closing commands."},
    {1004115,
     "LsParaMatch/LsParaMatchOff may only appear between single-parameter LaserOn and LaserOff "
     "(path weld segment).",
     "Move $arg between single-parameter LaserOn and LaserOff; do not use LsParaMatch inside "
     "dual-parameter LaserOn spot weld."},
    {1004116,
     "LaserOn('LsDatax', Time) in-place spot weld command must not appear between "
     "LaserOn('LsDatax') path welding command and LaserOff()",
     "Use LaserOn('LsDatax', Time) in-place spot weld command alone."},
    {1004117,
     "Dual-parameter LaserOn already completes on/off at the current point; an immediately "
     "following single-parameter LaserOn opens a path weld segment with no valid use case and "
     "conflicting timing.",
     "Remove the single-parameter LaserOn after spot weld, or insert non-LaserOn commands between "
     "them; for path welding use LaserOn(\"recipe\") + LsMove + LaserOff alone."},
    {1005101, "", ""},
};

// Shares the parsed catalogues among the tests through static pointers, so parsing happens once
// for the suite and not once per test. Tests must treat the documents as read-only, because a
// change would be seen by whichever test runs next.
class CatalogueTest : public ::testing::Test {
  protected:
    // GoogleTest calls this once, before the suite's first test. The trailing slash is needed: the
    // directory argument becomes the front of each document key, giving "user_log/user_log.json",
    // and records() looks documents up by exactly that key.
    static void SetUpTestSuite() {
        auto& config = config::Config::instance();
        chinese = new Documents(config.GetJsonFiles("user_log/"));
        english = new Documents(config.GetJsonFiles("user_log_en/"));
    }
    // Resetting the pointers after the delete leaves nothing dangling if the suite is set up again
    // in the same process, as happens with repeated runs.
    static void TearDownTestSuite() {
        delete chinese;
        delete english;
        chinese = english = nullptr;
    }

    // Gives the record array of one document by reference, so the result lives only as long as the
    // suite's documents. A file that was not loaded makes at() throw, which fails the test by name
    // of the missing key's lookup, while a document without "user_record_t" gives JsonCpp's null
    // value, whose size is 0 and trips the size checks.
    static const Json::Value& records(const Documents& docs, const std::string& file) {
        return docs.at(file)["user_record_t"];
    }
    // Both helpers pick the main message log. The run log is a separate document in the same
    // directory and is read only by the tests that name it or walk every document.
    static const Json::Value& chineseLog() { return records(*chinese, "user_log/user_log.json"); }
    static const Json::Value& englishLog() {
        return records(*english, "user_log_en/user_log.json");
    }

    // Linear search that returns the first record with the id, or nullptr when there is none. The
    // pointer refers into `log` and is not owned by the caller. Used where a detail key gives the
    // id but not the record's index.
    static const Json::Value* findRecord(const Json::Value& log, int id) {
        for (const Json::Value& record : log) {
            if (record["id"].asInt() == id)
                return &record;
        }
        return nullptr;
    }

    // Owned by the fixture and valid only between SetUpTestSuite and TearDownTestSuite; null at
    // any other time, including during static initialisation.
    static Documents* chinese;
    static Documents* english;
};

Documents* CatalogueTest::chinese = nullptr;
Documents* CatalogueTest::english = nullptr;

// Fixes the outer shape the other tests build on: two documents per language, each an object whose
// single member is the record array.
TEST_F(CatalogueTest, EveryDocumentParsesToOneRecordArray) {
    for (const Documents* docs : {chinese, english}) {
        // Two files per directory, run_log.json and user_log.json. A third file added to either
        // directory fails here.
        ASSERT_EQ(docs->size(), 2u);
        for (const auto& [name, doc] : *docs) {
            // Has to be an ASSERT, because getMemberNames() may only be called on an object or
            // null and would raise an error for an array or a plain value.
            ASSERT_TRUE(doc.isObject()) << name;
            // Comparing the whole name list also rejects any extra top-level member, which a
            // lookup of "user_record_t" alone would let through.
            EXPECT_EQ(doc.getMemberNames(), std::vector<std::string>{"user_record_t"}) << name;
            EXPECT_TRUE(doc["user_record_t"].isArray()) << name;
        }
    }
}

TEST_F(CatalogueTest, RunLogHoldsOnePluginRunRecordPerLanguage) {
    // The rows hold the fixture's document pointers, so the array has to be built inside the test.
    // At namespace scope it would copy them while they are still null.
    struct Case {
        const Documents* docs;
        const char* file;
        const char* title;
        const char* content;
    };
    const Case cases[] = {
        {chinese, "user_log/run_log.json", "插件运行日志", "插件运行日志起始地址$arg"},
        {english, "user_log_en/run_log.json", "plugin run log", "start $arg"},
    };
    for (const Case& c : cases) {
        const Json::Value& log = records(*c.docs, c.file);
        // Stops the test before log[0] is read from an array of the wrong length.
        ASSERT_EQ(log.size(), 1u) << c.file;
        const Json::Value& record = log[0];
        // JsonCpp returns member names in sorted order, so the expected list is alphabetical
        // whatever the order in the file. Run-log records carry neither "paras" nor "repair",
        // unlike those of user_log.json.
        const std::vector<std::string> members{"content", "id", "level", "reason", "title"};
        EXPECT_EQ(record.getMemberNames(), members) << c.file;
        EXPECT_EQ(record["id"].asInt(), 1000100);
        EXPECT_EQ(record["level"].asInt(), 1);
        EXPECT_EQ(record["reason"].asString(), "");
        EXPECT_EQ(record["title"].asString(), c.title);
        EXPECT_EQ(record["content"].asString(), c.content);
    }
}

// Walks kRecords and both logs with one index, so it checks the order of the records together with
// their contents.
TEST_F(CatalogueTest, RecordsComeInDocumentOrderWithLevelsTitlesAndContents) {
    const size_t count = std::size(kRecords);
    // The literal is a second, independent count. Comparing only the table with the catalogues
    // would still pass if the same record were dropped from all three.
    ASSERT_EQ(count, 40u);
    ASSERT_EQ(chineseLog().size(), count);
    // With both sizes asserted, index i is valid in the table and in both logs for the whole loop.
    ASSERT_EQ(englishLog().size(), count);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const RecordRow& row = kRecords[i];
        const Json::Value& zh = chineseLog()[i];
        const Json::Value& en = englishLog()[i];
        // Adds the record id to every failure reported in this pass, which is why the checks below
        // carry no message of their own.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(zh["id"].asInt(), row.id);
        EXPECT_EQ(en["id"].asInt(), row.id);
        EXPECT_EQ(zh["level"].asInt(), row.chineseLevel);
        EXPECT_EQ(en["level"].asInt(), row.englishLevel);
        // The Chinese title is the same for all records, so it is written here and has no column
        // in RecordRow.
        EXPECT_EQ(zh["title"].asString(), "激光焊接");
        if (row.englishTitle) {
            EXPECT_EQ(en["title"].asString(), row.englishTitle);
        } else {
            // Tests for the member itself, because an absent title and an empty one both read as
            // "" through asString().
            EXPECT_FALSE(en.isMember("title"));
        }
        EXPECT_EQ(en["content"].asString(), row.englishContent);
        EXPECT_EQ(zh["content"].asString(), row.chineseContent);
    }
}

// Compares the two languages directly instead of through kRecords, so a level changed in one
// catalogue fails here even if its table row was changed to suit. For 1004105 the expected pair is
// 1 in Chinese and 11 in English. Records are paired by index, which relies on both logs having
// the same order.
TEST_F(CatalogueTest, OnlyRecord1004105DiffersInLevel) {
    for (Json::ArrayIndex i = 0; i < chineseLog().size(); ++i) {
        const int id = chineseLog()[i]["id"].asInt();
        if (id == 1004105) {
            EXPECT_EQ(chineseLog()[i]["level"].asInt(), 1);
            EXPECT_EQ(englishLog()[i]["level"].asInt(), 11);
        } else {
            // Compares JSON values and not integers, so a level written as a number in one
            // language and as a string in the other counts as a difference. An index beyond the
            // end of the English log gives null, which also differs.
            EXPECT_EQ(chineseLog()[i]["level"], englishLog()[i]["level"]) << id;
        }
    }
}

TEST_F(CatalogueTest, EveryRecordHasAllMembersButTheEnglishTitleOf1000002) {
    // Both lists are alphabetical because getMemberNames() sorts. They are compared whole, so an
    // additional member fails as surely as a missing one.
    const std::vector<std::string> all{"content", "id",     "level", "paras",
                                       "reason",  "repair", "title"};
    const std::vector<std::string> noTitle{"content", "id", "level", "paras", "reason", "repair"};
    for (Json::ArrayIndex i = 0; i < chineseLog().size(); ++i) {
        const int id = chineseLog()[i]["id"].asInt();
        EXPECT_EQ(chineseLog()[i].getMemberNames(), all) << id;
        // The exception covers the English side only; the Chinese record 1000002 must have a
        // title, as the line above demands.
        EXPECT_EQ(englishLog()[i].getMemberNames(), id == 1000002 ? noTitle : all) << id;
    }
}

// Checks three things about the detail keys: each carries its own record's id, none is unknown to
// the table, and record by record they add up to the whole table. The last step then compares the
// two languages with each other.
TEST_F(CatalogueTest, BothLanguagesHoldTheSameDetailKeysInOrder) {
    std::vector<std::string> expected;
    for (const TextRow& row : kEnglishDetails)
        expected.push_back(row.key);
    // Iterates over pointers so that the two record arrays are not copied into the list.
    for (const Json::Value* log : {&chineseLog(), &englishLog()}) {
        std::vector<std::string> keys;
        for (const Json::Value& record : *log) {
            // The dot belongs to the prefix, so the id has to end there: a key of record 1000001
            // must start with "1000001." and not merely with those digits.
            const std::string prefix = std::to_string(record["id"].asInt()) + ".";
            for (const std::string& key : record["paras"].getMemberNames()) {
                // rfind with a start position of 0 can only match at the front, so this is a
                // starts-with test that does not scan the rest of the key.
                EXPECT_EQ(key.rfind(prefix, 0), 0u) << key;
            }
            // Keys per record; their order in the text is checked on the raw bytes below.
            size_t known = 0;
            // Goes through the table rather than the record, because the record would yield its
            // keys sorted. For record 1000001 this appends StopWithError and then SdkLaserOff, as
            // the table has them.
            for (const TextRow& row : kEnglishDetails) {
                if (!record["paras"].isMember(row.key))
                    continue;
                keys.push_back(row.key);
                ++known;
            }
            // Catches keys the table does not list, which the loop above passes over silently. A
            // record with three keys of which the table knows two fails as 3 against 2.
            EXPECT_EQ(record["paras"].size(), known) << prefix;
        }
        // Equal only if each table key was found exactly once and the table's groups follow the
        // record order. A key that no record holds leaves `keys` shorter than `expected`.
        EXPECT_EQ(keys, expected);
    }
    for (Json::ArrayIndex i = 0; i < chineseLog().size(); ++i) {
        // Both name lists are sorted, so this compares the sets of keys of each record pair and
        // says nothing about their order in the file.
        EXPECT_EQ(chineseLog()[i]["paras"].getMemberNames(),
                  englishLog()[i]["paras"].getMemberNames());
    }
}

// Parsed values sort their members, so record and key order is read from the text itself.
TEST_F(CatalogueTest, RecordsAndDetailKeysKeepDocumentOrderInTheText) {
    // These are full paths in the embedded tree, starting at its root, whereas GetJsonFiles takes
    // a directory relative to conf_data.
    for (const char* path : {"cmrc_config/conf_data/user_log/user_log.json",
                             "cmrc_config/conf_data/user_log_en/user_log.json"}) {
        // The view points at the embedded static bytes, so nothing is copied and it stays valid
        // throughout. A wrong path makes open() throw std::system_error.
        const std::string_view text = cmrc_config::filesystem_instance().open(path);
        // Zero works as the starting point because the document opens with a brace, so even the
        // first key lies at an offset greater than 0.
        size_t last = 0;
        for (const TextRow& row : kEnglishDetails) {
            // The closing quote matters: "1001102.QuickMove" is also the beginning of
            // "1001102.QuickMove.-1" and "1001102.QuickMove.55001". Without it, a longer key
            // placed first would be taken for the shorter one.
            const size_t at = text.find("\"" + std::string(row.key) + "\"");
            // Must stop the test, because npos is the largest size_t: it would pass the order
            // check below and, once stored in `last`, make every following key fail.
            ASSERT_NE(at, std::string_view::npos) << path << " " << row.key;
            // Since the table groups keys by record, rising offsets prove the order of the records
            // as well as the order of the keys within each.
            EXPECT_GT(at, last) << path << " " << row.key;
            last = at;
        }
    }
}

// Compares each English detail text with its table row, after making sure that the catalogue holds
// as many entries as the table.
TEST_F(CatalogueTest, EnglishDetailTextsAreVerbatim) {
    size_t total = 0;
    // Without the total, an entry present only in the catalogue would go unnoticed here, as the
    // loop below visits table rows alone.
    for (const Json::Value& record : englishLog())
        total += record["paras"].size();
    EXPECT_EQ(total, std::size(kEnglishDetails));
    for (const TextRow& row : kEnglishDetails) {
        // Every id has seven digits, so the first seven characters of the key are the id:
        // "1002104.Unsupported.CommType.0" gives 1002104. An id of another length would need the
        // cut to be made at the dot.
        const int id = std::stoi(std::string(row.key).substr(0, 7));
        const Json::Value* record = findRecord(englishLog(), id);
        // Guards the dereference on the next line when a key names a record that does not exist.
        ASSERT_NE(record, nullptr) << row.key;
        EXPECT_EQ((*record)["paras"][row.key].asString(), row.text) << row.key;
    }
}

TEST_F(CatalogueTest, EnglishReasonsAndRepairsAreVerbatim) {
    // The loop is bounded by the log's size, so this assertion is what keeps kEnglishReasons[i]
    // inside the array.
    ASSERT_EQ(std::size(kEnglishReasons), englishLog().size());
    for (Json::ArrayIndex i = 0; i < englishLog().size(); ++i) {
        const ReasonRow& row = kEnglishReasons[i];
        const Json::Value& record = englishLog()[i];
        // Shows that row and record still line up. If only this table is out of order, the id
        // mismatch appears beside the text mismatches and explains them.
        EXPECT_EQ(record["id"].asInt(), row.id);
        EXPECT_EQ(record["reason"].asString(), row.reason) << row.id;
        EXPECT_EQ(record["repair"].asString(), row.repair) << row.id;
    }
}

// The Chinese detail, reason and repair texts are not written out in any table here. This test
// holds them to the English ones by shape only: where there is text, and where the argument is
// used.
TEST_F(CatalogueTest, ChineseTextsAreFilledWhereTheEnglishOnesAre) {
    for (Json::ArrayIndex i = 0; i < chineseLog().size(); ++i) {
        const Json::Value& zh = chineseLog()[i];
        const Json::Value& en = englishLog()[i];
        const int id = zh["id"].asInt();
        EXPECT_FALSE(zh["title"].asString().empty()) << id;
        EXPECT_FALSE(zh["content"].asString().empty()) << id;
        // Visits the Chinese keys only. A key that exists in English alone is caught by the key
        // comparison in BothLanguagesHoldTheSameDetailKeysInOrder.
        for (const std::string& key : zh["paras"].getMemberNames()) {
            // Only the presence of the placeholder is compared, not how often it occurs.
            // "1004111.LaserCheck9" uses $arg twice in English, and a Chinese text with a single
            // one would still pass.
            const std::string text = zh["paras"][key].asString();
            EXPECT_FALSE(text.empty()) << key;
            // The report's argument must still have a place in the text.
            EXPECT_EQ(text.find("$arg") == std::string::npos,
                      en["paras"][key].asString().find("$arg") == std::string::npos)
                << key;
        }
        // Either member may be empty, and they are judged separately: 1001101 has a reason but no
        // repair in English, so the Chinese record must show the same pattern.
        for (const char* member : {"reason", "repair"}) {
            EXPECT_EQ(zh[member].asString().empty(), en[member].asString().empty())
                << id << " " << member;
        }
    }
}

}  // namespace
