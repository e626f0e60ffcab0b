// The timed parameter ramp: the values it writes per tick, its timing, its ends and the ways
// it is cancelled.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "param_fixture.h"

namespace paramtest {
namespace {

using Option = LaserWeldControl::ParamRampOption;

// Welding is switched on for every test here, because a tick that finds it off ends its ramp
// without calling the finisher.
class RampTimeTest : public ParamTest {
  protected:
    void SetUp() override {
        ParamTest::SetUp();
        Access::welding(*control) = true;
    }

    // The batch number is read at the call, so raising the counter later makes a running ramp
    // outdated. The finisher is that of `rec`; a ramp with another recorder needs its own Option.
    Option option(const std::string& tag, int step_ms) {
        return Option(Access::rampBatch(*control).load(), rec.finisher(), tag, step_ms);
    }
    // A ramp long enough to be interrupted after its first write.
    void startLongRamp(const std::string& tag) {
        // 10000 ms in ticks of 20 ms are 500 steps of 2, so the first write is 2 and the end is
        // far off. A later 0 or 1000 can then only come from an interruption or a finish.
        control->paramRamp_StartByTime(0.0, 1000.0, 10000, rec.callback(), option(tag, 20));
        ASSERT_TRUE(rec.waitForSize(1));
    }
    // Ramps that are stopped don't call their finisher, so the running tag is what shows their
    // end.
    bool waitEnded(const std::string& tag) {
        return waitUntil([&] { return !Access::tagRunning(*control, tag); });
    }

    Recorder rec;
};

struct TimeCase {
    const char* name;
    double first;
    double last;
    int ramp_ms;
    int step_ms;
    // The tick really used: step_ms raised to at least 5, but no longer than the ramp itself. A
    // step of 3 in a ramp of 10 becomes 5, a step of 20 in a ramp of 12 becomes 12, and a step of
    // 0 in a ramp of 3 becomes 3.
    int period_ms;
    std::vector<double> values;  // the last one is the end write
};

class RampTimeValues : public RampTimeTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(RampTimeValues, WritesOneValuePerTickAndEndsOnTheLastValue) {
    const TimeCase& c = GetParam();
    const auto start = Clock::now();
    control->paramRamp_StartByTime(c.first, c.last, c.ramp_ms, rec.callback(),
                                   option("RampTime-Power", c.step_ms));
    ASSERT_TRUE(rec.waitForFinish());
    ASSERT_TRUE(waitEnded("RampTime-Power"));

    EXPECT_EQ(rec.values(), c.values);
    EXPECT_EQ(rec.finished(), 1);
    const auto times = rec.times();
    for (size_t k = 0; k < times.size(); ++k) {
        // The first write comes one period after the start, not at once, and the end write takes a
        // tick of its own: five steps of 20 ms end at 120 ms. Load can only make writes later, so
        // the lower bound is tight and the upper one below is loose.
        EXPECT_GE(msBetween(start, times[k]), (k + 1.0) * c.period_ms - 1.0) << "write " << k;
    }
    EXPECT_LT(msBetween(start, times.back()), 5000.0);
    EXPECT_TRUE(log.contains("RampTime-Power End"));
}

// In the last case 50 / 20 gives two whole steps of 50 each. The third tick would reach 150 and is
// held at 100, and the end write follows, so 100 appears three times.
INSTANTIATE_TEST_SUITE_P(
    Cases, RampTimeValues,
    ::testing::Values(TimeCase{"multiple", 0, 100, 100, 20, 20, {20, 40, 60, 80, 100, 100}},
                      TimeCase{"falling", 100, 0, 100, 20, 20, {80, 60, 40, 20, 0, 0}},
                      TimeCase{"shorter_than_a_tick", 0, 100, 12, 20, 12, {100, 100}},
                      TimeCase{"step_below_five", 0, 10, 10, 3, 5, {5, 10, 10}},
                      TimeCase{"three_ms_step_zero", 0, 10, 3, 0, 3, {10, 10}},
                      TimeCase{"remainder_stops_at_last", 0, 100, 50, 20, 20, {50, 100, 100, 100}}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST_F(RampTimeTest, EndsAtOnceWithoutATick) {
    struct Case {
        double first;
        double last;
        int ramp_ms;
        const char* text;
    };
    // A negative time is treated like 0. Values that differ by 1e-9 count as equal, but the write
    // still uses the exact last value. The results are checked without waiting, so the write and
    // the finisher must have run before the call returns.
    for (const Case& c :
         {Case{0, 50, 0, " End , time_step == 0"}, Case{0, 50, -10, " End , time_step == 0"},
          Case{50, 50 + 1e-9, 100, " End , first_value == last_calue"}}) {
        Recorder once;
        control->paramRamp_StartByTime(
            c.first, c.last, c.ramp_ms, once.callback(),
            Option(Access::rampBatch(*control).load(), once.finisher(), "Now", 20));
        EXPECT_EQ(once.values(), std::vector<double>{c.last}) << c.text;
        EXPECT_EQ(once.finished(), 1) << c.text;
        EXPECT_FALSE(Access::tagRunning(*control, "Now"));
        EXPECT_TRUE(log.contains(std::string("Now") + c.text, g3::WARN.value)) << c.text;
    }
}

TEST_F(RampTimeTest, RefusesAnEmptyCallbackAndValuesThatAreNotNumbers) {
    control->paramRamp_StartByTime(0, 10, 100, {}, option("Empty", 20));
    EXPECT_TRUE(log.contains("EmptyEnd , set_param_cb is empty", g3::ERROR.value));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    control->paramRamp_StartByTime(nan, 10, 100, rec.callback(), option("Bad", 20));
    control->paramRamp_StartByTime(0, inf, 100, rec.callback(), option("Bad", 20));
    // A time of 0 would otherwise write the last value at once, so the check for numbers has to
    // come before that shortcut.
    control->paramRamp_StartByTime(0, nan, 0, rec.callback(), option("Bad", 20));
    drainLoop();
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_EQ(rec.finished(), 0);
    EXPECT_FALSE(Access::tagRunning(*control, "Bad"));
}

// Ramps are cancelled and waited for by tag, so unnamed ones need tags that differ from each
// other.
TEST_F(RampTimeTest, EmptyTagsGetConsecutiveNumbers) {
    const Option a(0, {}, "", 5);
    const Option b(0, {}, "", 5);
    EXPECT_EQ(std::stoul(b.tag), std::stoul(a.tag) + 1);
    EXPECT_EQ(Option(0, {}, "Mine", 5).tag, "Mine");
}

// The ramp stops where it is: no last value and no finisher, so a ramp of an old batch can't write
// over a newer one.
TEST_F(RampTimeTest, ANewBatchEndsTheRampWithoutWriting) {
    startLongRamp("RampTime-Frequency");
    ++Access::rampBatch(*control);
    ASSERT_TRUE(waitEnded("RampTime-Frequency"));
    const size_t written = rec.size();
    drainLoop();
    EXPECT_EQ(rec.size(), written);
    EXPECT_EQ(rec.finished(), 0);
    EXPECT_TRUE(log.contains("RampTime-Frequency End ,batch_id("));
}

TEST_F(RampTimeTest, InterruptionsEndTheRamp) {
    struct Case {
        const char* name;
        std::function<void()> interrupt;
        const char* text;
        bool writes_zero;
    };
    const std::vector<Case> cases = {
        {"virtual", [&] { setVirtualWelding(true); }, " End ,IsVirtuaWelding: 1", false},
        {"left_weld", [&] { Access::welding(*control) = false; },
         " End , weldState_IsWelding is false", false},
        {"paused", [&] { Access::pause(*control) = true; }, " End , m_welding_motion_pause true",
         true},
    };
    for (const Case& c : cases) {
        // The case before leaves its own condition set, which would end the next ramp for the
        // wrong reason.
        setVirtualWelding(false);
        Access::welding(*control) = true;
        Access::pause(*control) = false;
        Recorder r;
        const std::string tag = std::string("Ramp-") + c.name;
        control->paramRamp_StartByTime(
            0, 1000, 10000, r.callback(),
            Option(Access::rampBatch(*control).load(), r.finisher(), tag, 20));
        ASSERT_TRUE(r.waitForSize(1)) << c.name;
        c.interrupt();
        ASSERT_TRUE(waitEnded(tag)) << c.name;
        EXPECT_EQ(r.finished(), 0) << c.name;
        // The ramp's own values start at 2 and rise, so a 0 at the end is the write made by the
        // pause. The other two interruptions leave the output at the last ramp value.
        EXPECT_EQ(r.values().back() == 0.0, c.writes_zero) << c.name;
        EXPECT_TRUE(log.contains(tag + c.text)) << c.name;
    }
}

// The recorder keeps the value even when it answers false, so the list shows the one attempt: 100
// * 20 / 100 = 20. No further tick, end write or finisher follows.
TEST_F(RampTimeTest, ACallbackThatFailsEndsTheRamp) {
    rec.answer(false);
    control->paramRamp_StartByTime(0, 100, 100, rec.callback(), option("Fails", 20));
    ASSERT_TRUE(waitEnded("Fails"));
    EXPECT_EQ(rec.values(), std::vector<double>{20});
    EXPECT_EQ(rec.finished(), 0);
    EXPECT_TRUE(log.contains("Fails End, set_param_cb(20) false", g3::ERROR.value));
}

// The flag given with a tag decides how the ramp ends: true writes the last value and calls the
// finisher, false just stops. With both set, the ramp's own tag decides over "all".
TEST_F(RampTimeTest, CancelTags) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> tags;
        bool finishes;
    };
    const std::vector<Case> cases = {
        {"own_finish", {{"T", true}}, true},
        {"own_stop", {{"T", false}}, false},
        {"all_finish", {{"all", true}}, true},
        {"own_flag_wins_over_all", {{"all", true}, {"T", false}}, false},
    };
    for (const Case& c : cases) {
        // Clearing "all" removes the flags of single tags too; one left from the case before would
        // cancel the new ramp.
        control->paramRamp_ClearCancelTag("all");
        Recorder r;
        control->paramRamp_StartByTime(
            0, 1000, 10000, r.callback(),
            Option(Access::rampBatch(*control).load(), r.finisher(), "T", 20));
        ASSERT_TRUE(r.waitForSize(1)) << c.name;
        for (const auto& tag : c.tags) {
            control->paramRamp_SetCancelTag(tag.first, tag.second);
        }
        ASSERT_TRUE(waitEnded("T")) << c.name;
        EXPECT_EQ(r.finished(), c.finishes ? 1 : 0) << c.name;
        EXPECT_EQ(r.values().back() == 1000.0, c.finishes) << c.name;
        EXPECT_TRUE(
            log.contains(std::string("T End ,is_cancel:1,is_finish:") + (c.finishes ? "1" : "0")))
            << c.name;
    }
    EXPECT_TRUE(log.contains("T End , ramp is canceled, cancel_tag is all,param_ramp_cancel_tags:{",
                             g3::WARN.value));
    EXPECT_TRUE(log.contains("T End , ramp is canceled, cancel_tag:T,param_ramp_cancel_tags:{"));
}

// The first flag set for a tag wins, so the later true is ignored and the log shows T : 0. A flag
// set before the start also counts, which is why the ramp ends without a write.
TEST_F(RampTimeTest, AnEarlierCancelFlagIsKeptUntilCleared) {
    control->paramRamp_SetCancelTag("T", false);
    control->paramRamp_SetCancelTag("T", true);
    control->paramRamp_StartByTime(0, 100, 40, rec.callback(), option("T", 20));
    ASSERT_TRUE(waitEnded("T"));
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_TRUE(log.contains("param_ramp_cancel_tags:{T : 0}"));

    control->paramRamp_ClearCancelTag("all");
    control->paramRamp_StartByTime(0, 100, 40, rec.callback(), option("T", 20));
    ASSERT_TRUE(rec.waitForFinish());
    EXPECT_EQ(rec.values(), (std::vector<double>{50, 100, 100}));
}

TEST_F(RampTimeTest, WaitForTagsBlocksUntilTheRampsEnd) {
    control->paramRamp_StartByTime(0, 100, 60, rec.callback(), option("A", 20));
    Recorder other;
    control->paramRamp_StartByTime(
        0, 100, 100, other.callback(),
        Option(Access::rampBatch(*control).load(), other.finisher(), "B", 20));
    // A limit of 0 means waiting without one. The finish count is read right after the return, so
    // the finisher must run before the wait is released. The wait blocks the test thread, leaving
    // the event loop free to run the ticks.
    control->paramRamp_WaitTagFinished("A", 0);
    EXPECT_EQ(rec.finished(), 1);
    control->paramRamp_WaitTagFinished("all", 0);
    EXPECT_EQ(other.finished(), 1);

    // A time limit: returns with the ramp still running.
    startLongRamp("Long");
    const auto start = Clock::now();
    control->paramRamp_WaitTagFinished("Long", 50);
    EXPECT_GE(msBetween(start, Clock::now()), 49.0);
    EXPECT_TRUE(Access::tagRunning(*control, "Long"));
}

}  // namespace
}  // namespace paramtest
