// Every way of stopping leaves every output off, a manual action is always released, and a
// switch-off that the IO refuses is tried again until it takes.

#include <functional>

#include "laser_fixture.h"

using namespace std::chrono_literals;
namespace hooks = tarnel_api::hooks;

namespace {

// The board looks a signal up by kind and name together, so both are kept.
struct OutputSignal {
    board::Kind kind;
    const char* name;
};

// Laser enable, power, frequency, duty cycle, wire speed, wire feed, retract direction,
// manual feed, manual retract, gas and red light.
const OutputSignal kOutputs[] = {
    {board::Kind::DO, "DO_EN"},       {board::Kind::AO, "AO_P"},
    {board::Kind::AO, "AO_F"},        {board::Kind::AO, "AO_D"},
    {board::Kind::AO, "AO_W"},        {board::Kind::DO, "DO_FEED"},
    {board::Kind::DO, "DO_RETRACT"},  {board::Kind::DO, "DO_MFEED"},
    {board::Kind::DO, "DO_MRETRACT"}, {board::Kind::DO, "DO_GAS"},
    {board::Kind::DO, "DO_RED"},
};

// An unknown signal reads as -1 and not as 0, so a misspelt name shows up as still on instead of
// passing as off.
double valueOf(const OutputSignal& out) {
    return board::value(out.kind, out.name).value_or(-1.0);
}

}  // namespace

class OffPathTest : public LaserTest {
  protected:
    void SetUp() override {
        LaserTest::SetUp();
        connect();
        // The pause and program stop cases act only through these hooks, so they must be
        // registered before anything is fired.
        control->regHooks_Pause();
        control->regHooks_StopRun();
    }

    // Every output on, as a weld with a held manual feed and the red light would leave them.
    void everythingOn() {
        // Written straight to the board, past the control. A stop therefore has to write the
        // outputs even though this control never switched them on. Digital outputs get 1 and
        // analog ones 7, simply a value other than zero.
        for (const OutputSignal& out : kOutputs) {
            ASSERT_TRUE(board::setValue(out.kind, out.name, out.kind == board::Kind::DO ? 1 : 7));
        }
        // The red light has a status object besides its output, and a stop has to clear both.
        change<bool>(laserweld::WELD_REDLIGHT_STATUS, [](bool& on) { on = true; });
    }
    // The outputs that are not off yet, by name.
    static std::string stillOn() {
        // An empty string means that everything is off. With one output left the string is just
        // its name, which lets a test compare it directly with the signal it expects.
        std::string names;
        for (const OutputSignal& out : kOutputs) {
            if (valueOf(out) != 0.0) {
                names += std::string(names.empty() ? "" : " ") + out.name;
            }
        }
        return names;
    }
    // Polls, because some stops close their outputs on the loop or after a delay and return before
    // that is done.
    static bool allOff(std::chrono::milliseconds timeout = 5s) {
        return waitUntil([] { return stillOn().empty(); }, timeout);
    }
};

TEST_F(OffPathTest, EveryOffPathSwitchesEveryOutput) {
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    // Each entry is one way to stop, started from the same state with every output on. The
    // destruction stands last, since it takes the control away.
    const Case cases[] = {
        {"forced reset", [this] { control->ForceResetLaserOff(); }},
        {"quick off", [this] { control->forceLaserStopNow(); }},
        {"quick off waiting for the robot", [this] { control->forceLaserStopWaitIdle(); }},
        {"error stop", [this] { control->StopWithError(); }},
        {"pause", [] { hooks::sim::fire(hooks::HOOK_PAUSE_RUN); }},
        {"program stop", [] { hooks::sim::fire(hooks::HOOK_STOP_RUN); }},
        {"reset", [this] { control->Reset(); }},
        {"main switch off", [this] { control->updateMainEnable(false); }},
        {"destruction", [this] { control.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed only by a case that follows the destruction, which leaves the pointer empty.
        if (!control) {
            control = Access::make();
        }
        // The reset is itself one of the stops and switches outputs off, so it has to come before
        // everything is switched on.
        control->Reset();
        // The previous stop may have left the pause mark set, and the next case has to begin
        // without one.
        Access::pause(*control) = false;
        connect();
        everythingOn();
        c.stop();
        EXPECT_TRUE(allOff()) << "still on: " << stillOn();
        EXPECT_FALSE(kemra::dataObject<bool>(laserweld::WELD_REDLIGHT_STATUS)->get());
    }
}

TEST_F(OffPathTest, AHeldManualWireActionIsAlwaysReleased) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    // Each change happens between press and release and would be a reason to refuse a new press.
    // The release must work all the same, or the wire would keep moving.
    const Case cases[] = {
        {"feeder switched off", [this] { settings([](Settings& s) { s.feeder_enable = false; }); }},
        {"speed setting below zero",
         [this] {
             settings([](Settings& s) {
                 s.manual_feed_speed = -1;
                 s.manual_retract_speed = -1;
             });
         }},
        {"main switch off", [this] { control->updateMainEnable(false); }},
    };
    for (const Case& c : cases) {
        for (const bool feed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (feed ? ", feed" : ", retract"));
            connect();
            // Restores both speeds, which the case with the setting below zero leaves at -1 for
            // the runs after it.
            settings([](Settings& s) {
                s.manual_feed_speed = 10;
                s.manual_retract_speed = 10;
            });
            // Both buttons have the same signature, so one member pointer lets a single body test
            // feed and retract.
            auto press =
                feed ? &LaserWeldControl::phybtn_FeedWire : &LaserWeldControl::phybtn_RetractWire;
            // The extra parentheses are required: a call binds tighter than `.*`, so the member
            // must be bound to the object first.
            ASSERT_TRUE(((*control).*press)(true));
            const char* signal = feed ? "DO_MFEED" : "DO_MRETRACT";
            // Confirms that the action is really held, otherwise the zero after the release would
            // mean nothing.
            ASSERT_EQ(board::value(board::Kind::DO, signal), 1.0);
            c.meanwhile();
            EXPECT_TRUE(((*control).*press)(false));
            EXPECT_EQ(board::value(board::Kind::DO, signal), 0.0);
            EXPECT_EQ(board::value(board::Kind::AO, "AO_W"), 0.0);
            EXPECT_TRUE(reportsOf(1002301).empty());
            // Undoes the first case, so that the next press is not refused for a feeder that is
            // switched off.
            settings([](Settings& s) { s.feeder_enable = true; });
        }
    }
}

TEST_F(OffPathTest, ARefusedSwitchOffIsTriedAgainUntilItTakes) {
    struct Case {
        const char* name;
        const char* signal;
        int id;
        const char* key;
        const char* arg;
        std::function<void()> stop;
    };
    // Three different stops, each with a different output refused, so the retry is shown not to
    // depend on one path or one kind of signal.
    const Case cases[] = {
        {"laser enable in the quick off", "DO_EN", 1002101, "1002101.DisEnable",
         "Switch off: laser enable", [this] { control->forceLaserStopNow(); }},
        {"gas in the forced reset", "DO_GAS", 1002201, "1002201.DisEnable", "Switch off: gas",
         [this] { control->ForceResetLaserOff(); }},
        {"wire speed in the reset", "AO_W", 1002303, "1002303.DisEnable", "Switch off: wire speed",
         [this] { control->Reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pause mark left by the case before would keep the error stop from running, and its
        // report is expected below.
        Access::pause(*control) = false;
        everythingOn();
        // Reports from the previous case are dropped, so the first one found under this id belongs
        // to this stop.
        ul::sim::clear();
        board::injectFault(board::Operation::Set, c.signal);
        c.stop();
        ASSERT_TRUE(waitForReport(c.id));
        EXPECT_EQ(reportsOf(c.id).front().key, c.key);
        EXPECT_EQ(reportsOf(c.id).front().arg, c.arg);
        // The program is stopped while the output cannot be switched off. The error stop's
        // own switch-off, on the loop, must be refused too, or it is the one that takes.
        EXPECT_TRUE(waitForReport(1000001));
        // Lets the queued error stop finish, so its own access to the signal is not counted as one
        // of the retries.
        drainLoop();
        const size_t tries = accessCount(c.signal);
        // Three more accesses after the loop has been drained show that the tries go on by
        // themselves.
        EXPECT_TRUE(waitUntil([&] { return accessCount(c.signal) >= tries + 3; }));
        // One refused output must not hold up the others: exactly this signal may remain on.
        EXPECT_TRUE(waitUntil([&] { return stillOn() == c.signal; })) << "on: " << stillOn();
        board::clearFaults();
        EXPECT_TRUE(allOff()) << "still on: " << stillOn();
        EXPECT_TRUE(waitUntil([&] { return !control->offOutput_Pending(); }));
        // Logged by the retry once it has cleared the pending mark.
        EXPECT_TRUE(waitUntil([&] { return log.contains("done on a later try"); }));
        // A stop's delayed closes end before the next case switches everything on again.
        ASSERT_TRUE(waitUntil([&] { return !control->cell_IsActive(); }));
    }
}

TEST_F(OffPathTest, TriesEndAfterTwoSecondsAndTheNextStopTriesAgain) {
    everythingOn();
    board::injectFault(board::Operation::Set, "DO_EN");
    // Taken before the stop, so the two seconds of tries lie completely inside the measured time.
    const auto failed = std::chrono::steady_clock::now();
    control->forceLaserStopNow();
    ASSERT_TRUE(waitUntil([&] { return log.contains("still failing, no more tries"); }, 10s));
    EXPECT_GE(msBetween(failed, std::chrono::steady_clock::now()), 2000.0);
    // Giving up clears the pending mark as well, although the output is still on.
    EXPECT_FALSE(control->offOutput_Pending());
    board::clearFaults();
    // The IO accepts writes again, but no try is left to use that, so the output stays on until
    // something stops again.
    EXPECT_EQ(stillOn(), "DO_EN");
    // The next stop has to switch the output off even when the control is already marked as
    // paused.
    Access::pause(*control) = true;
    control->forceLaserStopNow();
    EXPECT_TRUE(allOff()) << "still on: " << stillOn();
}
