// The end-of-weld wire sequence: mode and advance-close queries, the close, the retract, the
// fill feed and the stick check that follow it.

#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "log_trigger.h"
#include "wire_fixture.h"

namespace wiretest {
namespace {

// ---- queries ----

struct TypeRow {
    const char* name;
    bool end_wire;
    bool feeder;
    int mode;
    // The recipe selected before the query; LsData9 serves as the one that does not pass the
    // recipe check.
    const char* id;
    // The stored mode as it stands, or -1 when the end wire is off, the feeder is off or the
    // recipe is not valid.
    int expected;
};

void PrintTo(const TypeRow& row, std::ostream* out) {
    *out << row.name;
}

class WireEndTypeTest : public WireTest, public ::testing::WithParamInterface<TypeRow> {};

TEST_P(WireEndTypeTest, AnswersTheModeOnlyWithEndWireAndFeeder) {
    const TypeRow& row = GetParam();
    recipe([&](laserweld::LsParam& p) {
        p.wire_feed_enable_end = row.end_wire;
        p.wire_mode_end = row.mode;
    });
    settings([&](laserweld::LaserWeldSettingConfig& s) { s.feeder_enable = row.feeder; });
    control->setLaserDataID(row.id);
    EXPECT_EQ(control->wireEnd_GetType(), row.expected);
    // The answer is logged in the refused rows too, so those must show "EndWireMode = -1".
    EXPECT_TRUE(log.contains("EndWireMode = " + std::to_string(row.expected), g3::WARN.value));
}

// The row with mode 7 shows that the query hands the stored number through without a range check.
// In the last row both switches are on, so the recipe id alone causes the -1.
INSTANTIATE_TEST_SUITE_P(Query, WireEndTypeTest,
                         ::testing::Values(TypeRow{"AdvanceClose", true, true, 0, "LsData1", 0},
                                           TypeRow{"ParallelClose", true, true, 1, "LsData1", 1},
                                           TypeRow{"AnyStoredMode", true, true, 7, "LsData1", 7},
                                           TypeRow{"EndWireOff", false, true, 0, "LsData1", -1},
                                           TypeRow{"NoFeeder", true, false, 0, "LsData1", -1},
                                           TypeRow{"UnknownRecipe", true, true, 0, "LsData9", -1}),
                         [](const ::testing::TestParamInfo<TypeRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WireTest, AdvanceCloseTimeNeedsAValidRecipeButNotTheEndWire) {
    recipe([](laserweld::LsParam& p) {
        p.wire_feed_enable_end = false;
        p.wire_feed_time_end = 77;
    });
    // With the end wire switched off the time still comes back as 77, unlike the mode query, which
    // would answer -1 here.
    EXPECT_EQ(control->wireEnd_GetAdvanceCloseTime(), 77);
    control->setLaserDataID("");
    EXPECT_EQ(control->wireEnd_GetAdvanceCloseTime(), -1);
    EXPECT_TRUE(log.contains("FAILED,checkLaserDataID", g3::ERROR.value));
}

// ---- the close ----

class WireCloseTest : public WireTest, public ::testing::WithParamInterface<int> {};

// A time of 1 ms or less is handled inside the call itself, so the writes are read with no wait.
// The pause is set first to show that this path does not look at it, unlike the delayed close.
TEST_P(WireCloseTest, ShortTimesCloseAtOnceEvenWhilePaused) {
    Access::pause(*control) = true;
    Access::setStep(*control, LASER_OFF_RAMP_START);
    control->wireEnd_AdvanceClose(GetParam(), 0);

    const std::vector<Out> list = writes();
    const int feedOff = indexOf(list, "DO_FEED", 0.0);
    ASSERT_GE(feedOff, 0);
    // An absent write gives index -1, so being greater than feedOff proves both that the speed was
    // zeroed and that it came after the direction.
    EXPECT_GT(indexOf(list, "AO_W", 0.0), feedOff);
    EXPECT_TRUE(Access::wireClosed(*control).load());
    // The close adds its flag to the step already set; replacing the step would lose
    // LASER_OFF_RAMP_START.
    EXPECT_EQ(Access::step(*control), LASER_OFF_RAMP_START | LASER_OFF_RAMP_FEEDSPEED_OK);
    EXPECT_TRUE(log.contains("Wire ", g3::WARN.value));
}

INSTANTIATE_TEST_SUITE_P(Close, WireCloseTest, ::testing::Values(1, 0, -5));

TEST_F(WireTest, LongerTimesCloseLaterOnTheLoop) {
    // Taken before the call, so that time spent in the call cannot make the measured delay look
    // shorter than the 30 ms asked for.
    const Clock::time_point begin = Clock::now();
    control->wireEnd_AdvanceClose(30, 0);
    EXPECT_FALSE(Access::wireClosed(*control).load());
    ASSERT_TRUE(waitForWrite("DO_FEED", 0.0));
    EXPECT_GE(msBetween(begin, firstWrite("DO_FEED", 0.0)->time), 30.0);
    // The flag is read after the closing log line, because the DO_FEED write alone does not show
    // that the close step has finished.
    EXPECT_TRUE(waitForLog("Wire close"));
    EXPECT_TRUE(Access::wireClosed(*control).load());
}

TEST_F(WireTest, DelayedCloseSkipsWhenPausedMeanwhile) {
    control->wireEnd_AdvanceClose(30, 0);
    // The pause is set after the step was armed, so it is the step itself that has to check for it
    // when its 30 ms are over. It then leaves the outputs and the closed flag as they were.
    Access::pause(*control) = true;
    ASSERT_TRUE(waitForLog("wireEnd_AdvanceClose skip, motion paused"));
    EXPECT_TRUE(board::writes().empty());
    EXPECT_FALSE(Access::wireClosed(*control).load());
}

TEST_F(WireTest, CloseDoesNothingWithoutAValidRecipe) {
    control->setLaserDataID("LsData9");
    // With time 0 a valid recipe would close within this call, so the empty board log right after
    // it shows that the recipe check comes first.
    control->wireEnd_AdvanceClose(0, 0);
    EXPECT_TRUE(board::writes().empty());
    EXPECT_FALSE(Access::wireClosed(*control).load());
}

// ---- the sequence after the close ----

// A write the sequence must make, at least `gap_ms` after the one listed before it.
struct Expect {
    const char* name;
    double value;
    // A lower bound only, so a slow machine cannot fail the row. The gap of a row's first entry is
    // not checked, since there is no write before it.
    double gap_ms;
};

struct SequenceRow {
    const char* name;
    bool retract;
    bool fill;
    bool stick;
    std::vector<Expect> expected;
};

void PrintTo(const SequenceRow& row, std::ostream* out) {
    *out << row.name;
}

// The close switches the direction off first and zeroes the speed second.
const std::vector<Expect> kClose{{"DO_FEED", 0, 0}, {"AO_W", 0, 0}};
// Starting writes the speed before the direction, and ending zeroes the speed before the direction
// goes off. The 25 and the 40 ms must match wire_retract_end and wire_retract_time_end in SetUp.
const std::vector<Expect> kRetract{
    {"AO_W", 25, 0}, {"DO_RETRACT", 1, 0}, {"AO_W", 0, 40}, {"DO_RETRACT", 0, 0}};

// Strings the parts together in the order given, which is the order in which the test searches for
// the writes.
std::vector<Expect> join(std::vector<std::vector<Expect>> parts) {
    std::vector<Expect> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class WireSequenceTest : public WireTest, public ::testing::WithParamInterface<SequenceRow> {
  protected:
    void SetUp() override {
        WireTest::SetUp();
        // These numbers return as values and gaps in the expected lists: 30 is the length of the
        // stick window, 40 the running time of the retract and of the fill, 20 the delay before
        // the fill. Change one here and the table has to follow.
        settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_time = 30; });
        io([](laserweld::LaserWeldIOConfig& c) { c.adhesion_detection_feedback_enabled = true; });
        recipe([](laserweld::LsParam& p) {
            p.wire_feed_enable_end = true;
            p.wire_retract_end = 25;
            p.wire_retract_time_end = 40;
            p.fill_delay_time_end = 20;
            p.fill_wire_speed_end = 35;
            p.fill_wire_time_end = 40;
        });
    }
};

TEST_P(WireSequenceTest, FollowsTheCloseInOrderAndInTime) {
    const SequenceRow& row = GetParam();
    recipe([&](laserweld::LsParam& p) {
        p.wire_retraction_end = row.retract;
        p.wire_fill_com_end = row.fill;
        p.wire_stick_enable_end = row.stick;
    });
    control->wireEnd_AdvanceClose(0, 0);  // the trigger's thread
    const Expect& last = row.expected.back();
    // Counts how often the last expected write occurs in the row. RetractThenFill ends with
    // DO_FEED=0, which the close writes as well, so the count is 2; waiting for the first one
    // would read the list before the retract had even run.
    const int lastCount = [&] {
        int n = 0;
        for (const Expect& e : row.expected) {
            n += std::string(e.name) == last.name && e.value == last.value ? 1 : 0;
        }
        return n;
    }();
    ASSERT_TRUE(waitUntil([&] {
        int n = 0;
        for (const Out& w : writes(last.name)) {
            n += w.value == last.value ? 1 : 0;
        }
        // The checking flag is awaited as well in rows with a stick check, as the last listed
        // write does not prove that the check has ended.
        return n >= lastCount && (!row.stick || !Access::stickChecking(*control));
    }));
    drainLoop();

    const std::vector<Out> list = writes();
    int at = -1;
    for (const Expect& e : row.expected) {
        // The search goes on after the previous match, so equal writes such as the repeated AO_W=0
        // are matched one after the other. Writes that are not listed are passed over, and the
        // expectations after the loop rule out the unwanted ones.
        const int next = indexOf(list, e.name, e.value, at + 1);
        ASSERT_GT(next, at) << e.name << "=" << e.value;
        if (at >= 0) {
            EXPECT_GE(
                msBetween(list[static_cast<size_t>(at)].time, list[static_cast<size_t>(next)].time),
                e.gap_ms)
                << e.name << "=" << e.value;
        }
        at = next;
    }
    EXPECT_EQ(indexOf(list, "DO_RETRACT", 1.0) >= 0, row.retract);
    // The fill belongs to the retract: CloseOnly has fill set but no retract, and must not switch
    // the feed on.
    EXPECT_EQ(indexOf(list, "DO_FEED", 1.0) >= 0, row.retract && row.fill);
    EXPECT_EQ(indexOf(list, "DO_STICK", 1.0) >= 0, row.stick);
    EXPECT_NE(lastValue("DO_STICK"), 1.0);
    EXPECT_FALSE(Access::stickChecking(*control).load());
    EXPECT_TRUE(userlog::reports().empty());
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
}

// Without a retract the stick check starts at least 100 ms after the close; after a retract no
// minimum is asked. When a fill follows too, the check takes over the 20 ms fill delay and the
// fill waits for the 30 ms window to pass. That last row does not list DO_STICK=0, so its place
// among the fill's writes is left open, and the check on its last value covers it.
INSTANTIATE_TEST_SUITE_P(
    Sequence, WireSequenceTest,
    ::testing::Values(
        SequenceRow{"CloseOnly", false, true, false, kClose},
        SequenceRow{"StickCheckAfterTheClose", false, true, true,
                    join({kClose, {{"DO_STICK", 1, 100}, {"DO_STICK", 0, 30}}})},
        SequenceRow{"Retract", true, false, false, join({kClose, kRetract})},
        SequenceRow{"RetractThenStickCheck", true, false, true,
                    join({kClose, kRetract, {{"DO_STICK", 1, 0}, {"DO_STICK", 0, 30}}})},
        SequenceRow{
            "RetractThenFill", true, true, false,
            join({kClose,
                  kRetract,
                  {{"AO_W", 35, 20}, {"DO_FEED", 1, 0}, {"AO_W", 0, 40}, {"DO_FEED", 0, 0}}})},
        SequenceRow{"RetractStickWindowThenFill", true, true, true,
                    join({kClose,
                          kRetract,
                          {{"DO_STICK", 1, 20},
                           {"AO_W", 35, 30},
                           {"DO_FEED", 1, 0},
                           {"AO_W", 0, 40},
                           {"DO_FEED", 0, 0}}})}),
    [](const ::testing::TestParamInfo<SequenceRow>& info) { return std::string(info.param.name); });

TEST_F(WireTest, RetractAndFillSpeedsAreCappedByTheFeeder) {
    // The cap of 40 lies below both the retract speed of 50 and the fill speed of 60, so both must
    // be written as 40.
    settings([](laserweld::LaserWeldSettingConfig& s) { s.max_feed_speed = 40; });
    recipe([](laserweld::LsParam& p) {
        p.wire_retraction_end = true;
        p.wire_retract_end = 50;
        p.wire_fill_com_end = true;
        p.fill_wire_speed_end = 60;
    });
    control->wireEnd_AdvanceClose(0, 0);
    // The close writes DO_FEED=0, so a 1 can come from the fill alone; by then the retract's
    // writes are in the list too.
    ASSERT_TRUE(waitUntil([] { return firstWrite("DO_FEED", 1.0).has_value(); }));
    const std::vector<Out> list = writes();
    const int retract = indexOf(list, "DO_RETRACT", 1.0);
    const int fill = indexOf(list, "DO_FEED", 1.0);
    // Index 0 is ruled out along with -1, because the entry before each switch-on is read next and
    // must hold its speed.
    ASSERT_GT(retract, 0);
    ASSERT_GT(fill, 0);
    EXPECT_EQ(list[static_cast<size_t>(retract - 1)].name, "AO_W");
    EXPECT_EQ(list[static_cast<size_t>(retract - 1)].value, 40.0);
    EXPECT_EQ(list[static_cast<size_t>(fill - 1)].name, "AO_W");
    EXPECT_EQ(list[static_cast<size_t>(fill - 1)].value, 40.0);
}

// ---- failures ----

struct FailRow {
    const char* name;
    bool retract;
    bool fill;
    // A plain function pointer, so the lambdas in the table must not capture; null leaves the IO
    // setup as it is.
    void (*setup)(laserweld::LaserWeldIOConfig&);
    const char* fault;  // a board output whose writes fail, or null
    int id;
    const char* key;
};

void PrintTo(const FailRow& row, std::ostream* out) {
    *out << row.name;
}

class WireEndFailTest : public WireTest, public ::testing::WithParamInterface<FailRow> {};

TEST_P(WireEndFailTest, AnOutputThatFailsStopsTheWeld) {
    const FailRow& row = GetParam();
    recipe([&](laserweld::LsParam& p) {
        p.wire_retraction_end = row.retract;
        p.wire_fill_com_end = row.fill;
    });
    if (row.setup != nullptr) {
        io(row.setup);
    }
    if (row.fault != nullptr) {
        board::injectFault(board::Operation::Set, row.fault);
    }
    control->wireEnd_AdvanceClose(0, 0);
    // Report 1000001 marks the error stop. Draining the loop afterwards lets late steps run, so
    // that a second stop would show up in the count below.
    ASSERT_TRUE(waitUntil([] { return reportCount(1000001) > 0; }));
    drainLoop();
    EXPECT_TRUE(reported(row.id, row.key, "IO"));
    EXPECT_EQ(reportCount(1000001), 1u);
    // A refused output is refused to the error stop's switch-off too, which says so.
    const bool offRefused = row.fault != nullptr;
    // Two reports are the failing output's own and 1000001. With a refused DO_FEED the switch-off
    // adds 1002301.DisEnable, which makes three.
    EXPECT_EQ(userlog::reports().size(), offRefused ? 3u : 2u);
    if (offRefused) {
        EXPECT_TRUE(reported(1002301, "1002301.DisEnable", "Switch off: wire feed"));
    }
    EXPECT_EQ(lastValue("AO_W"), 0.0);
}

// A feed output that is not wired does not fail the close, so the third row gets through the
// retract and fails when the fill has to switch on. A feed output that refuses its write already
// fails at the close.
INSTANTIATE_TEST_SUITE_P(
    Fail, WireEndFailTest,
    ::testing::Values(
        FailRow{"CloseRefused", true, true, nullptr, "DO_FEED", 1002301, "1002301.Enable"},
        FailRow{"RetractDirectionNotWired", true, false,
                [](laserweld::LaserWeldIOConfig& c) { c.retract_direction_enabled = false; },
                nullptr, 1002304, "1002304.Enable"},
        FailRow{"FeedNotWiredClosesButCannotFill", true, true,
                [](laserweld::LaserWeldIOConfig& c) { c.wire_feed_enabled = false; }, nullptr,
                1002301, "1002301.Enable"}),
    [](const ::testing::TestParamInfo<FailRow>& info) { return std::string(info.param.name); });

TEST_F(WireTest, CloseRefusedStartsNoRetract) {
    recipe([](laserweld::LsParam& p) { p.wire_retraction_end = true; });
    board::injectFault(board::Operation::Set, "DO_FEED");
    control->wireEnd_AdvanceClose(0, 0);
    // Time 0 closes within the call, so the error is in the log without waiting. The drain that
    // follows gives a wrongly armed retract the chance to show.
    EXPECT_TRUE(log.contains("SetWireFeedEnable iRet = ", g3::ERROR.value));
    drainLoop();
    EXPECT_EQ(indexOf(writes(), "DO_RETRACT", 1.0), -1);
    EXPECT_FALSE(log.contains("wireFeed_Backward Start"));
}

// An end step whose output will not switch off reports and stops; the sequence goes no further.
TEST_F(WireTest, RetractThatWillNotEndStopsBeforeTheFill) {
    recipe([](laserweld::LsParam& p) {
        p.wire_retraction_end = true;
        p.wire_fill_com_end = true;
        // Long enough for the test to see the retract running and inject the fault before the end
        // step is due.
        p.wire_retract_time_end = 300;
    });
    control->wireEnd_AdvanceClose(0, 0);
    // The fault must wait for the switch-on; set earlier, it would make the start of the retract
    // fail instead of its end.
    ASSERT_TRUE(waitForWrite("DO_RETRACT", 1.0));
    board::injectFault(board::Operation::Set, "DO_RETRACT");
    ASSERT_TRUE(waitUntil([] { return reportCount(1000001) > 0; }));
    drainLoop();
    EXPECT_TRUE(reported(1002304, "1002304.Enable", "IO"));
    EXPECT_TRUE(log.contains("wireFeed_Backward Over"));
    EXPECT_EQ(indexOf(writes(), "DO_FEED", 1.0), -1);
}

// ---- pause ----

struct PauseRow {
    const char* name;
    const char* output;  // running when the pause comes
    const char* start;   // logged by the step that switches it on
    const char* line;    // what the end step logs
};

void PrintTo(const PauseRow& row, std::ostream* out) {
    *out << row.name;
}

class WireEndPauseTest : public WireTest, public ::testing::WithParamInterface<PauseRow> {};

TEST_P(WireEndPauseTest, EndStepSwitchesTheRunningOutputOff) {
    const PauseRow& row = GetParam();
    recipe([](laserweld::LsParam& p) {
        p.wire_retraction_end = true;
        p.wire_fill_com_end = true;
        // The 150 ms keep the end step pending while the pause is queued, and with no fill delay
        // the Fill row gets to its switch-on without an extra wait.
        p.wire_retract_time_end = 150;
        p.fill_delay_time_end = 0;
        p.fill_wire_time_end = 150;
    });
    {
        // The pause comes on the loop right after the step that switched the output on and
        // armed its end step, so it always finds that end step pending.
        OnLogLine pause(row.start, [this] {
            control->queueInLoop([this] { Access::pause(*control) = true; });
        });
        // Started on the loop, the close and the start of the retract run in one turn, and the
        // queued pause cannot run until that turn is over. From the test's thread the pause could
        // overtake the arming of the end step.
        onLoop([this] { control->wireEnd_AdvanceClose(0, 0); });
        // Waiting inside the block keeps the trigger alive until the start line has been logged
        // and the end step has run.
        ASSERT_TRUE(waitForLog(row.line));
    }
    drainLoop();
    const std::vector<Out> list = writes();
    // The inner search finds the switch-on and the outer one the first 0 after it, which passes
    // over the DO_FEED=0 of the close in the Fill row.
    const int off = indexOf(list, row.output, 0.0, indexOf(list, row.output, 1.0));
    ASSERT_GE(off, 0);
    EXPECT_EQ(list[static_cast<size_t>(off - 1)].name, "AO_W");
    EXPECT_EQ(list[static_cast<size_t>(off - 1)].value, 0.0);
    EXPECT_EQ(lastValue(row.output), 0.0);
    // Nothing runs after the paused end step.
    EXPECT_EQ(static_cast<size_t>(off + 1), list.size());
    EXPECT_TRUE(userlog::reports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pause, WireEndPauseTest,
    ::testing::Values(PauseRow{"Retract", "DO_RETRACT", "wireFeed_Backward Start speed",
                               "wireDelay_Feedback retract done skip tail, motion paused"},
                      PauseRow{"Fill", "DO_FEED", "WireFillFeed Start speed",
                               "WireFillFeed finish skip, motion paused"}),
    [](const ::testing::TestParamInfo<PauseRow>& info) { return std::string(info.param.name); });

TEST_F(WireTest, RetractDoesNotStartWhilePaused) {
    Access::pause(*control) = true;
    // The retract is called directly, without a close before it, to reach the pause check at its
    // very start.
    control->wireDelay_Feedback("LsData1", false);
    EXPECT_TRUE(log.contains("wireDelay_Feedback skip, motion paused"));
    EXPECT_TRUE(board::writes().empty());
}

struct RaceRow {
    const char* name;
    const char* output;
    const char* line;  // logged by the machine right before it switches the output on
    bool fill;
};

void PrintTo(const RaceRow& row, std::ostream* out) {
    *out << row.name;
}

class WireEndRaceTest : public WireTest, public ::testing::WithParamInterface<RaceRow> {};

// The pause handling cancels every pending step; an output switched on just as the pause came
// must not be left running for want of its end step.
TEST_P(WireEndRaceTest, OutputSwitchedOnAsThePauseComesIsSwitchedOffAtOnce) {
    const RaceRow& row = GetParam();
    recipe([](laserweld::LsParam& p) {
        // With 3000 ms the regular end step is still far off when the outputs are checked, so it
        // cannot be what switched them off.
        p.wire_retract_time_end = 3000;
        p.fill_delay_time_end = 0;
        p.fill_wire_time_end = 3000;
    });
    {
        // Sets the flag directly instead of queueing it, so the pause lands between the log line
        // and the switch-on that follows it.
        OnLogLine pause(row.line, [this] { Access::pause(*control) = true; });
        if (row.fill) {
            control->wireDelay_FillFeed("LsData1", false);
            // The fill starts from the loop, so the trigger has to live until its output is on.
            // The retract has passed the log line by the time its call returns and needs no such
            // wait.
            ASSERT_TRUE(waitForWrite(row.output, 1.0));
            drainLoop();
        } else {
            control->wireDelay_Feedback("LsData1", false);
        }
    }
    // Makes sure the trigger fired; if the log line changed its text, the pause would not be set
    // and the checks below would test something else.
    ASSERT_TRUE(Access::pause(*control).load());
    control->threadMgr_ClearTimer();  // as the pause hook's ramp-zero step does
    drainLoop();
    EXPECT_EQ(lastValue(row.output), 0.0);
    EXPECT_EQ(lastValue("AO_W"), 0.0);
    EXPECT_TRUE(log.contains("switched off at once, motion paused"));
}

INSTANTIATE_TEST_SUITE_P(
    Race, WireEndRaceTest,
    ::testing::Values(RaceRow{"Retract", "DO_RETRACT", "Wire feed back port_name", false},
                      RaceRow{"Fill", "DO_FEED", "benable= 1", true}),
    [](const ::testing::TestParamInfo<RaceRow>& info) { return std::string(info.param.name); });

// ---- the waits of a restart ----

enum class ChainEnd {
    GasTimeout,
    WireReadError,
    LaserTimeout,
    StickFound,
    CloseRefused,
    RetractRefused,
    FillRefused
};

struct WaitRow {
    const char* name;
    ChainEnd end;
};

void PrintTo(const WaitRow& row, std::ostream* out) {
    *out << row.name;
}

class RestartWaitTest : public WireTest, public ::testing::WithParamInterface<WaitRow> {
  protected:
    // Configures the failure and answers what starts the chain that meets it.
    std::function<void()> arrange(ChainEnd end) {
        // Wraps a signal check so that it runs on the loop when the chain is started. The captures
        // are by value because the returned function outlives this call and its parameters.
        auto onLoopOnly = [this](void (LaserWeldControl::*check)()) {
            return [this, check] {
                control->queueInLoop([this, check] { (control.get()->*check)(); });
            };
        };
        // Runs on the thread that starts the chain; with time 0 a refused close fails right there,
        // before the restart begins to wait.
        auto close = [this] { control->wireEnd_AdvanceClose(0, 0); };
        switch (end) {
            case ChainEnd::GasTimeout:
                io([](laserweld::LaserWeldIOConfig& c) { c.shield_gas_feedback_enabled = true; });
                // The gas feedback is expected but no gas input is set here, so the check runs
                // into its timeout after a short delay.
                settings([](laserweld::LaserWeldSettingConfig& s) { s.detection_delay = 10; });
                return onLoopOnly(&LaserWeldControl::sigCheck_StartGas);
            case ChainEnd::WireReadError:
                io([](laserweld::LaserWeldIOConfig& c) { c.wire_feed_feedback_enabled = true; });
                // The read itself fails, which is a different way out of the check than an input
                // that stays off.
                board::injectFault(board::Operation::Get, "DI_WFEED");
                return onLoopOnly(&LaserWeldControl::sigCheck_StartWire);
            case ChainEnd::LaserTimeout:
                io([](laserweld::LaserWeldIOConfig& c) { c.light_feedback_enabled = true; });
                settings([](laserweld::LaserWeldSettingConfig& s) {
                    s.feedback_delay = 20;
                    s.laser_check_out_time = 10;
                });
                return onLoopOnly(&LaserWeldControl::sigCheck_StartLaser);
            case ChainEnd::StickFound:
                recipe([](laserweld::LsParam& p) { p.wire_stick_enable_end = true; });
                io([](laserweld::LaserWeldIOConfig& c) {
                    c.adhesion_detection_feedback_enabled = true;
                });
                // The stick input is on before the check starts, so the check finds the wire
                // stuck.
                setInput("DI_STICK", true);
                return onLoopOnly(&LaserWeldControl::sigCheck_StartStick);
            case ChainEnd::CloseRefused:
                board::injectFault(board::Operation::Set, "DO_FEED");
                return close;
            case ChainEnd::RetractRefused:
                recipe([](laserweld::LsParam& p) { p.wire_retraction_end = true; });
                io([](laserweld::LaserWeldIOConfig& c) { c.retract_direction_enabled = false; });
                return close;
            case ChainEnd::FillRefused:
                // The fill needs the retract ahead of it, so both are on. The unwired feed lets
                // the close pass and fails the chain when the fill starts.
                recipe([](laserweld::LsParam& p) {
                    p.wire_retraction_end = true;
                    p.wire_fill_com_end = true;
                });
                io([](laserweld::LaserWeldIOConfig& c) { c.wire_feed_enabled = false; });
                return close;
        }
        // Reached only by a value outside the enumerators; the empty function would throw when the
        // chain is started.
        return {};
    }
};

TEST_P(RestartWaitTest, AChainThatEndsInAFailureReleasesTheRestart) {
    const std::function<void()> startChain = arrange(GetParam().end);
    // The call blocks until the chain has ended, so it runs on a thread of its own while the
    // test's thread keeps the time limit.
    auto blocked = std::async(std::launch::async,
                              [&] { control->restartHook_BlockUntilSingleParamChain(startChain); });
    if (blocked.wait_for(Ms(5000)) != std::future_status::ready) {
        // The future of std::async waits for its thread when it is destroyed, so returning while
        // the restart is blocked would hang the whole test run. Releasing the waits first turns
        // that into a plain failure.
        control->restartHook_ReleaseWaits("test gave up");
        blocked.wait();
        FAIL() << "the restart stayed blocked";
    }
    EXPECT_EQ(reportCount(1000001), 1u);
    // The failure must leave the control paused, so that the released restart is not mistaken for
    // a weld that may go on.
    EXPECT_TRUE(Access::pause(*control).load());
}

INSTANTIATE_TEST_SUITE_P(Waits, RestartWaitTest,
                         ::testing::Values(WaitRow{"GasTimeout", ChainEnd::GasTimeout},
                                           WaitRow{"WireReadError", ChainEnd::WireReadError},
                                           WaitRow{"LaserTimeout", ChainEnd::LaserTimeout},
                                           WaitRow{"StickFound", ChainEnd::StickFound},
                                           WaitRow{"CloseRefused", ChainEnd::CloseRefused},
                                           WaitRow{"RetractRefused", ChainEnd::RetractRefused},
                                           WaitRow{"FillRefused", ChainEnd::FillRefused}),
                         [](const ::testing::TestParamInfo<WaitRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WireTest, FailedGasCheckEndsThePreSequenceWaitBeforeTheGasTime) {
    io([](laserweld::LaserWeldIOConfig& c) { c.shield_gas_feedback_enabled = true; });
    settings([](laserweld::LaserWeldSettingConfig& s) {
        s.detection_delay = 10;
        // The 4000 ms lie above the 3000 ms limit checked at the end, so a pre-sequence that sat
        // out the gas time would fail there. The gas check itself is set to give up after a short
        // delay.
        s.pre_gas_time = 4000;
    });
    const Clock::time_point begin = Clock::now();
    auto done = std::async(std::launch::async,
                           [&] { return control->laserOn_ExecutePreSequence("LsData1"); });
    if (done.wait_for(Ms(5000)) != std::future_status::ready) {
        control->restartHook_ReleaseWaits("test gave up");
        done.wait();
        FAIL() << "the pre-sequence stayed blocked";
    }
    // A wait that ended through a failed check answers false, which tells the caller that the
    // pre-sequence did not complete.
    EXPECT_FALSE(done.get());
    // Generous: well before the gas time would have ended the chain on its own.
    EXPECT_LT(msBetween(begin, Clock::now()), 3000.0);
    EXPECT_TRUE(reported(1002202, "1002202.FeedbackFailed", "Phase:LASER_ON_GAS_OPEN"));
}

}  // namespace
}  // namespace wiretest
