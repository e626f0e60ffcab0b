// The ticks of every ramp are due at fixed times from the ramp's start: a slow step on the
// event loop delays the ticks due meanwhile, not the ones after, so the ramp still ends on
// its planned time (or at once, when that has passed) with the same values.

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "param_fixture.h"

namespace paramtest {
namespace {

constexpr int kRampMs = 400;
constexpr int kBlockMs = 600;  // longer than any of the ramps below

// One output of a ramp: how many writes it makes and when its last one is due.
struct Channel {
    const char* signal;
    size_t writes;
    double end_ms;
    double last_value;
};

struct ScheduleCase {
    const char* name;
    std::function<void(LaserWeldControl&)> start;  // runs on the event loop
    std::function<bool(LaserWeldControl&)> ended;
    std::vector<Channel> channels;
};

class RampScheduleTest : public ParamTest {
  protected:
    void SetUp() override {
        ParamTest::SetUp();
        Access::welding(*control) = true;
        recipe([](laserweld::LsParam& p) {
            p.ramp_value_start = kRampMs;
            p.ramp_value_end = kRampMs;
            p.wire_feed_enable_end = true;
        });
    }
    // Runs `start` on the event loop and keeps the loop busy for `ms` in the same step, so no
    // tick runs before the slow part however late this thread is; answers when that step ended.
    Clock::time_point startThenBlock(const std::function<void()>& start, int ms) {
        Clock::time_point ended;
        onLoop([&] {
            start();
            std::this_thread::sleep_for(Ms(ms));
            ended = Clock::now();
        });
        return ended;
    }
};

// The shortest time between two successive writes that both came at or after `from`.
double shortestStepAfter(const std::vector<Out>& out, Clock::time_point from) {
    double shortest = std::numeric_limits<double>::infinity();
    for (size_t k = 1; k < out.size(); ++k) {
        if (out[k - 1].time >= from)
            shortest = std::min(shortest, msBetween(out[k - 1].time, out[k].time));
    }
    return shortest;
}

bool stepIs(LaserWeldControl& c, uint16_t step) {
    return Access::step(c) == step;
}

TEST_F(RampScheduleTest, ASlowStepDoesNotDelayTheTicksDueAfterIt) {
    const std::vector<ScheduleCase> cases = {
        {"parameter ramp by time",
         [](LaserWeldControl& c) {
             c.paramRamp_StartByTime(
                 0, 400, kRampMs, c.lsPara_MakeRampSetCallback(LaserWeldControl::Power),
                 LaserWeldControl::ParamRampOption(Access::rampBatch(c).load(), nullptr,
                                                   "RampTime-Power", 20));
         },
         [](LaserWeldControl& c) { return !Access::tagRunning(c, "RampTime-Power"); },
         {{"AO_P", 21, kRampMs + 20, 400}}},
        {"arc-start ramps",
         [](LaserWeldControl& c) {
             Access::setStep(c, LASER_ON_START_LASER);
             c.weldRamp_StartRampUp();
         },
         [](LaserWeldControl& c) { return stepIs(c, LASER_WELDING); },
         {{"AO_P", 21, kRampMs, 1200}, {"AO_D", 81, kRampMs, 80}}},
        {"arc-end ramps",
         [](LaserWeldControl& c) {
             Access::setStep(c, LASER_WELDING);
             c.weldRamp_RampDownByTime(0);
         },
         [](LaserWeldControl& c) { return stepIs(c, LASER_OFF_RAMP_OK); },
         {{"AO_P", 21, kRampMs, 600}, {"AO_D", 81, kRampMs, 100}, {"AO_W", 21, kRampMs, 10}}},
        {"delayed arc-end ramps",
         [](LaserWeldControl& c) {
             Access::setStep(c, LASER_WELDING);
             c.weldRamp_RampDownByTime(100);
         },
         [](LaserWeldControl& c) { return stepIs(c, LASER_OFF_RAMP_OK); },
         {{"AO_P", 21, 100 + kRampMs, 600}, {"AO_W", 21, 100 + kRampMs, 10}}},
    };
    for (const ScheduleCase& c : cases) {
        board::clearLog();
        const Clock::time_point start = Clock::now();
        const Clock::time_point unblocked =
            startThenBlock([this, &c] { c.start(*control); }, kBlockMs);
        ASSERT_TRUE(waitUntil([&] { return c.ended(*control); })) << c.name;

        for (const Channel& ch : c.channels) {
            const std::vector<Out> out = writes(ch.signal);
            ASSERT_EQ(out.size(), ch.writes) << c.name << " " << ch.signal;
            EXPECT_EQ(out.back().value, ch.last_value) << c.name << " " << ch.signal;
            for (size_t k = 1; k < out.size(); ++k) {
                EXPECT_GE(out[k].time, out[k - 1].time) << c.name << " " << ch.signal;
            }
            // Never before its planned time, and not from the slow step's end on one period
            // after another: a tick armed from the one before is at least a period after it,
            // while ticks that fell due meanwhile run at once. The shortest step of the
            // catch-up tells the two apart whatever the machine's load adds to each step.
            EXPECT_GE(msBetween(start, out.back().time), ch.end_ms - 1.0)
                << c.name << " " << ch.signal;
            EXPECT_GE(out.back().time, unblocked) << c.name << " " << ch.signal;
            const double period_ms = double(kRampMs) / double(ch.writes - 1);
            EXPECT_LT(shortestStepAfter(out, unblocked), period_ms * 0.9)
                << c.name << " " << ch.signal;
        }
    }
}

}  // namespace
}  // namespace paramtest
