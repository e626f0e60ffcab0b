// The control core itself: lifetime, the event loop and its timer registry, the step state
// machine, the recipe queries and Reset.

#include <algorithm>
#include <future>
#include <vector>

#include "control_fixture.h"
#include "loop_gate.h"

using namespace std::chrono_literals;

namespace {

// "<digits>us" or "<digits>ms".
bool isElapsedText(const std::string& text, const std::string& unit) {
    // The size check comes first, so there is at least one digit and the subtraction cannot wrap.
    // In "12us" the first non-digit is at 2 = 4 - 2, which passes; in "12.5ms" it is also at 2 but
    // the unit starts at 4, which fails.
    return text.size() > unit.size() &&
           text.compare(text.size() - unit.size(), unit.size(), unit) == 0 &&
           text.find_first_not_of("0123456789") == text.size() - unit.size();
}

// Without the size check a short text would give compare() a wrapped position, and it would throw.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// ---- lifetime ----

TEST_F(ControlTest, InstanceIsMadeOnceForConcurrentCallers) {
    // Each thread writes only its own element of a vector that does not grow, and the joins come
    // before the reads, so no lock is needed.
    std::vector<LaserWeldControl*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = LaserWeldControl::GetInstance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (LaserWeldControl* instance : seen) {
        EXPECT_EQ(instance, seen.front());
    }
    ASSERT_NE(seen.front(), nullptr);
    // The instance lives on; let its loop finish its start-up lines while this log listens.
    std::atomic<bool> drained{false};
    seen.front()->queueInLoop([&] { drained = true; });
    EXPECT_TRUE(waitUntil([&] { return drained.load(); }));
}

TEST_F(ControlTest, ConstructionEndsIdleWithItsThreadsRunning) {
    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_EQ(control->step_Trace(), "LASER_OVER");
    EXPECT_TRUE(log.contains("new LaserWeldControl"));
    // The number of known step codes is pinned here, so adding or removing one means changing this
    // text.
    EXPECT_TRUE(log.contains("step map size:47"));
    EXPECT_TRUE(log.contains("param_match_loop start"));
    // This line comes from the loop's own thread, which may not have run yet when the constructor
    // returns; the lines above are expected at once.
    EXPECT_TRUE(waitUntil([&] { return log.contains("start laserweld thread"); }));
}

TEST_F(ControlTest, DestructorWaitsForTheRunningStepAndDropsPendingTimers) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> lateRan{false};
    // Keeps the loop busy for 50 ms. The 30 ms timer below therefore falls due while the
    // destructor is still waiting for this step, which is the moment a dropped timer could slip
    // through.
    control->queueInLoop([&] {
        started = true;
        std::this_thread::sleep_for(50ms);
        finished = true;
    });
    control->RunAfter([&] { lateRan = true; }, 30.0);
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    // `finished` is set as the step's last act, so finding it true right after this call shows
    // that the destructor waited for the whole step.
    control.reset();
    EXPECT_TRUE(finished);
    std::this_thread::sleep_for(100ms);  // past the timer's due time: it must stay silent
    EXPECT_FALSE(lateRan);
}

TEST_F(ControlTest, DestructorWakesAndJoinsWorkerThreads) {
    std::atomic<bool> slept{true};
    std::atomic<bool> ended{false};
    // The worker uses a raw pointer captured by value, because control.reset() changes the smart
    // pointer while the worker is still running.
    LaserWeldControl* core = control.get();
    control->workerThread_Start([&, core] {
        // Starts as true and has to turn false: the sleep reports that it was cut short. With 60 s
        // asked for and 10 s allowed below, only a wake from the destructor can pass.
        slept = core->workerThread_Sleep(60000);
        ended = true;
    });
    const auto start = std::chrono::steady_clock::now();
    control.reset();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(slept);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(ControlTest, WorkerThreadsRunBesideTheCaller) {
    // The workers hold a reference to this counter, so the wait for all 20 also keeps it alive
    // until the last increment.
    std::atomic<int> done{0};
    LaserWeldControl* core = control.get();
    for (int i = 0; i < 20; ++i) {
        control->workerThread_Start([&, core] {
            core->workerThread_Sleep(1);
            ++done;
        });
    }
    EXPECT_TRUE(waitUntil([&] { return done.load() == 20; }));
}

// ---- timer registry ----

TEST_F(ControlTest, ShortDelayRunsOnTheLoopWithoutARegistryEntry) {
    // RunAfter takes milliseconds. A delay of 0.05 goes straight to the loop, while 0.1 in the
    // next test gets a registry entry, so the two tests enclose the limit.
    std::atomic<bool> onLoop{false};
    std::atomic<bool> ran{false};
    control->RunAfter(
        [&] {
            onLoop = control->isInLoopThread();
            ran = true;
        },
        0.05);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onLoop);
}

TEST_F(ControlTest, TimerIsRecordedUntilItFires) {
    std::atomic<bool> ran{false};
    // Holds the loop, so that a 0.1 ms timer cannot fire before its registry entry is counted.
    LoopGate gate(*control);
    control->RunAfter([&] { ran = true; }, 0.1);
    EXPECT_EQ(control->threadMgr_TimerCount(), 1u);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    // Polled rather than read once, since the callback can set `ran` before its entry is gone from
    // the registry.
    EXPECT_TRUE(waitUntil([&] { return control->threadMgr_TimerCount() == 0; }));
}

TEST_F(ControlTest, RunAfterMsBelowOneMillisecondRunsWithoutTimer) {
    // Zero and negative delays both take the direct path. Each round waits for its callback, which
    // refers to the round's local `ran`.
    for (int ms : {0, -5}) {
        std::atomic<bool> ran{false};
        control->runAfterMs([&] { ran = true; }, ms);
        EXPECT_EQ(control->threadMgr_TimerCount(), 0u) << ms;
        EXPECT_TRUE(waitUntil([&] { return ran.load(); })) << ms;
    }
}

TEST_F(ControlTest, RunAfterMsKeepsTheOrderOfItsDelays) {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<int> order;
    const auto start = Clock::now();
    std::vector<Clock::duration> at(3);
    // When each was armed: its due time lies between the two ends plus its delay.
    std::vector<Clock::time_point> armedFrom(3);
    std::vector<Clock::time_point> armedTo(3);
    const auto delay = [](int i) { return std::chrono::milliseconds(10 + 20 * i); };
    // Armed in one step of the loop, which takes each in as it is armed: armed from another
    // thread, one already due could run before the loop took in the next.
    control->queueInLoop([&] {
        // The longest delay is armed first (50, 10, 30 ms), so merely running the steps in arming
        // order would give 2, 0, 1 and fail.
        for (int i : {2, 0, 1}) {
            armedFrom[i] = Clock::now();
            control->runAfterMs(
                [&, i] {
                    std::lock_guard<std::mutex> lock(mutex);
                    // The position in this list is the order of running, and the lock guards it
                    // against the polling test thread.
                    order.push_back(i);
                    at[i] = Clock::now() - start;
                },
                10 + 20 * i);
            armedTo[i] = Clock::now();
        }
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size() == 3;
    }));
    // Unless the loop was held up between two arms for longer than their delays differ, the
    // shorter delay runs first.
    const auto position = [&](int i) { return std::find(order.begin(), order.end(), i); };
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            // For i = 0 and j = 1 the delays are 10 and 30 ms, so the order is checked only if
            // fewer than 20 ms passed from before the arming of one to after the arming of the
            // other. When the loop was held up for longer, either order is right.
            if (armedTo[i] + delay(i) < armedFrom[j] + delay(j)) {
                EXPECT_LT(position(i), position(j)) << i << " before " << j;
            }
        }
        // `start` lies before the arming, so a step can never legitimately show less than its
        // delay. The 2 s above it are room for a busy machine.
        EXPECT_GE(at[i], delay(i));
        EXPECT_LT(at[i], delay(i) + 2s);
    }
}

TEST_F(ControlTest, ClearTimerCancelsEveryPendingStep) {
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        control->RunAfter([&] { ++ran; }, 1000.0);
    }
    ASSERT_EQ(control->threadMgr_TimerCount(), 3u);
    control->threadMgr_ClearTimer();
    EXPECT_TRUE(log.contains("Exit, canceled=3"));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    std::atomic<bool> later{false};
    // Due after the cancelled steps would have been: they had 1000 ms and this one has 1100. Once
    // it has run, a count still at zero shows that they are gone and not just late.
    control->RunAfter([&] { later = true; }, 1100.0);
    ASSERT_TRUE(waitUntil([&] { return later.load(); }));
    EXPECT_EQ(ran, 0);
}

TEST_F(ControlTest, ClearTimerOfAnEmptyRegistryCountsZero) {
    control->threadMgr_ClearTimer();
    EXPECT_TRUE(log.contains("Exit, canceled=0"));
}

TEST_F(ControlTest, ClearTimerFromTheLoopItselfCancelsTheOthers) {
    std::atomic<int> ran{0};
    std::atomic<bool> cleared{false};
    control->RunAfter([&] { ++ran; }, 500.0);
    // Clearing from the loop's own thread must not wait for the loop, or `cleared` would never be
    // set and the wait below would run out.
    control->runInLoop([&] {
        control->threadMgr_ClearTimer();
        cleared = true;
    });
    ASSERT_TRUE(waitUntil([&] { return cleared.load(); }));
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_EQ(ran, 0);
}

TEST_F(ControlTest, ArmingAndClearingFromManyThreadsKeepsTheRegistrySound) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // The delays cycle through 0.2, 1.2 and 2.2 ms, so some timers fire while others
                // are still pending when one of the threads clears or purges.
                control->RunAfter([] {}, 0.2 + (i % 3));
                if (i % 10 == 0) {
                    control->threadMgr_ClearTimer();
                }
                control->threadMgr_PurgeTimers();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Entries may outlast their timers, so each poll purges first. A count that never reaches zero
    // would mean an entry was lost track of.
    EXPECT_TRUE(waitUntil([&] {
        control->threadMgr_PurgeTimers();
        return control->threadMgr_TimerCount() == 0;
    }));
}

// ---- step state machine ----

TEST_F(ControlTest, UnknownCodeChangesNothing) {
    control->step_Update(LASER_ON_GAS_OPEN);
    const std::string trace = control->step_Trace();
    // 0x1234 belongs to no step. 0x3003 is a valid state, reached by combining two ramp bits, but
    // it is not accepted as a code passed in.
    for (uint16_t code : {0x1234, 0x3003}) {
        control->step_Update(static_cast<LaserWeldStep>(code));
        EXPECT_EQ(Access::step(*control), LASER_ON_GAS_OPEN);
        EXPECT_EQ(control->step_Trace(), trace);
    }
    EXPECT_TRUE(log.contains(" unknow step:1234"));
    EXPECT_TRUE(log.contains(" unknow step:3003"));
}

// The result of each row is the bitwise OR of the first two columns: 0x3001 with the second bit
// gives 0x3003. The last row shows that completing all four end bits gives exactly
// LASER_OFF_RAMP_OK.
TEST_F(ControlTest, RampBitsAreOredIntoTheCurrentStep) {
    struct Case {
        uint16_t from;
        uint16_t bit;
        uint16_t expected;
    };
    const Case cases[] = {
        {LASER_ON_LASER_RAMP_START, LASER_ON_LASER_RAMP_POWER_OK, 0x3001},
        {0x3001, LASER_ON_LASER_RAMP_FREQUENCY_OK, 0x3003},
        {0x3003, LASER_ON_LASER_RAMP_DUTYCYCLE_OK, 0x3007},
        {LASER_WELDING, LASER_ON_LASER_RAMP_POWER_OK, 0x3101},
        {LASER_ERROR, LASER_ON_LASER_RAMP_POWER_OK, 0x3001},
        {LASER_OFF_RAMP_START, LASER_OFF_RAMP_POWER_OK, 0x4001},
        {0x4007, LASER_OFF_RAMP_FEEDSPEED_OK, LASER_OFF_RAMP_OK},
    };
    for (const Case& c : cases) {
        // Sets the step directly, past step_Update(), so that each row starts from its exact code
        // whatever the row before left behind.
        Access::setStep(*control, c.from);
        control->step_Update(static_cast<LaserWeldStep>(c.bit));
        EXPECT_EQ(Access::step(*control), c.expected) << std::hex << c.from << " | " << c.bit;
    }
}

TEST_F(ControlTest, LastStartRampBitAdvancesToWeldingAndStartsTheMonitorOnce) {
    control->step_Update(LASER_ON_LASER_RAMP_START);
    // Three of the four bits leave the step at 0x3007. The fourth completes the set, and
    // step_Update() moves on to welding by itself.
    for (uint16_t bit : {0x3001, 0x3002, 0x3004}) {
        control->step_Update(static_cast<LaserWeldStep>(bit));
    }
    control->step_Update(LASER_ON_LASER_RAMP_FEEDSPEED_OK);
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_TRUE(log.contains(" Auto advance to LASER_WELDING"));
    // Entering the step a second time must not start the monitor again, which the count of one
    // checks.
    control->step_Update(LASER_WELDING);
    EXPECT_EQ(log.count("Phase2/START check_out_ms="), 1u);
    // Leaves the welding step again, so the test does not end with the weld still on.
    control->step_Update(LASER_OVER);
}

// Passing the completed code at once must take the same way on as collecting the four bits one by
// one.
TEST_F(ControlTest, RampOkSetDirectlyEndsAtWelding) {
    control->step_Update(LASER_ON_LASER_RAMP_OK);
    EXPECT_EQ(Access::step(*control), LASER_WELDING);
    EXPECT_EQ(log.count("Phase2/START check_out_ms="), 1u);
    control->step_Update(LASER_OVER);
}

// Unlike the start ramp, the completed end ramp does not advance: the bits add up to
// LASER_OFF_RAMP_OK and the step stays there until the next update.
TEST_F(ControlTest, EndRampBitsStopAtRampOk) {
    control->step_Update(LASER_OFF_RAMP_START);
    for (uint16_t bit : {0x4001, 0x4002, 0x4004, 0x4008}) {
        control->step_Update(static_cast<LaserWeldStep>(bit));
    }
    EXPECT_EQ(Access::step(*control), LASER_OFF_RAMP_OK);
    EXPECT_TRUE(log.contains(" Update = LASER_OFF_RAMP_OK"));
}

TEST_F(ControlTest, TraceAppendsElapsedTimesRestartsAndClears) {
    EXPECT_EQ(control->step_Trace(), "LASER_OVER");
    control->step_Update(LASER_ON_GAS_OPEN);
    const std::string trace = control->step_Trace();
    const std::string head = "LASER_OVER--";
    const std::string tail = "-->LASER_ON_GAS_OPEN";
    // An assertion and not an expectation, because the substr() below relies on both ends being
    // there. In "LASER_OVER--12us-->LASER_ON_GAS_OPEN" it cuts out "12us".
    ASSERT_TRUE(trace.rfind(head, 0) == 0 && endsWith(trace, tail)) << trace;
    const std::string elapsed = trace.substr(head.size(), trace.size() - head.size() - tail.size());
    EXPECT_TRUE(isElapsedText(elapsed, "us") || isElapsedText(elapsed, "ms")) << elapsed;
    // This code starts the trace afresh, so the elapsed time and earlier names are gone. LASER_OFF
    // further down empties it, and the LASER_OVER after that stands alone again.
    control->step_Update(LASER_ON_PARSE_ARGS);
    EXPECT_EQ(control->step_Trace(), "LASER_ON_PARSE_ARGS");
    control->step_Update(LASER_ON_LASER_RAMP_START);
    control->step_Update(LASER_ON_LASER_RAMP_POWER_OK);
    // The name appended is that of the code passed in, not of the combined step.
    EXPECT_TRUE(endsWith(control->step_Trace(), "-->LASER_ON_LASER_RAMP_POWER_OK"));
    control->step_Update(LASER_OFF);
    EXPECT_EQ(control->step_Trace(), "");
    control->step_Update(LASER_OVER);
    EXPECT_EQ(control->step_Trace(), "LASER_OVER");
}

TEST_F(ControlTest, ElapsedTextSwitchesFromMicrosecondsToMilliseconds) {
    // Two calls in a row are microseconds apart, unless this thread was held up between them.
    std::string quick;
    // At most five characters means up to three digits and the unit, so 999us is the longest text
    // that passes. Up to 100 tries make up for a thread that is held up now and then.
    for (int i = 0; i < 100 && !(isElapsedText(quick, "us") && quick.size() <= 5); ++i) {
        // The text counts from the previous call, so this call only sets the starting point for
        // the next one.
        control->step_ElapsedText();
        quick = control->step_ElapsedText();
    }
    EXPECT_TRUE(isElapsedText(quick, "us") && quick.size() <= 5) << quick;
    control->step_ElapsedText();
    std::this_thread::sleep_for(3ms);  // the text measures elapsed time itself
    EXPECT_TRUE(isElapsedText(control->step_ElapsedText(), "ms"));
}

TEST_F(ControlTest, StepNamesOfKnownAndCombinedCodes) {
    EXPECT_EQ(control->step_Name(LASER_WELDING), "LASER_WELDING");
    EXPECT_EQ(control->step_Name(LASER_ERROR), "LASER_ERROR");
    // A combined code is a valid state but has no name of its own, so the result is empty.
    EXPECT_EQ(control->step_Name(0x3003), "");
}

// The bits can arrive in any order. If two updates overwrote each other, a bit would be missing
// and the step would never reach welding; if two threads both saw the full set, the advance would
// be logged more than once per round.
TEST_F(ControlTest, ConcurrentRampBitsAllArriveAndWeldingStartsOnce) {
    for (int round = 0; round < 20; ++round) {
        control->step_Update(LASER_ON_LASER_RAMP_START);
        std::vector<std::thread> threads;
        for (uint16_t bit : {0x3001, 0x3002, 0x3004, 0x3008}) {
            threads.emplace_back(
                [&, bit] { control->step_Update(static_cast<LaserWeldStep>(bit)); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(Access::step(*control), LASER_WELDING);
        control->step_Update(LASER_OVER);
    }
    EXPECT_EQ(log.count(" Auto advance to LASER_WELDING"), 20u);
}

// ---- recipe id and run-state queries ----

TEST_F(ControlTest, EmptyRecipeIsInvalid) {
    EXPECT_EQ(control->getLaserDataID(), "");
    // Without an argument the stored id is checked, and an empty one has its own error text.
    EXPECT_FALSE(control->checkLaserDataID());
    EXPECT_TRUE(log.contains(" laser_dataID is empty", g3::ERROR.value));
}

TEST_F(ControlTest, RecipeIsCheckedAgainstTheProcessDataSets) {
    struct Case {
        const char* id;
        bool valid;
    };
    // The match is exact, including upper and lower case. The setter stores an id unchecked, so
    // even an invalid one reads back as it was set.
    for (const Case& c : {Case{"LsData3", true}, Case{"lsdata3", false}, Case{"LsData9", false}}) {
        control->setLaserDataID(c.id);
        EXPECT_EQ(control->getLaserDataID(), c.id);
        EXPECT_EQ(control->checkLaserDataID(), c.valid) << c.id;
        EXPECT_EQ(control->checkLaserDataID(c.id), c.valid) << c.id;
        EXPECT_TRUE(log.contains(std::string(" laser_dataID ") + c.id +
                                 (c.valid ? " exist" : " not exist")));
    }
    // An empty id passed as an argument goes through the normal lookup and gets the "not exist"
    // text, not the one for an empty stored id.
    EXPECT_FALSE(control->checkLaserDataID(std::string()));
    EXPECT_TRUE(log.contains(" laser_dataID  not exist"));
}

TEST_F(ControlTest, RecipeSwapsAreSafeAcrossThreads) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const std::string id = control->getLaserDataID();
            // A read that overlapped a swap would show some other text. Empty is allowed because
            // the reader can run before the first swap.
            EXPECT_TRUE(id.empty() || id == "LsData1" || id == "LsData2") << id;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        control->setLaserDataID(i % 2 ? "LsData1" : "LsData2");
    }
    stop = true;
    reader.join();
}

TEST_F(ControlTest, RunStateQueriesReadTheirSources) {
    EXPECT_FALSE(control->isWeldEnable());
    EXPECT_FALSE(control->isVirtualWelding());
    change<laserweld::LaserWeldSettingConfig>(
        laserweld::WELD_SETTING_CONFIG,
        [](laserweld::LaserWeldSettingConfig& s) { s.laser_main_enable = true; });
    change<bool>(laserweld::VIRTUAL_WELDING_STATUS, [](bool& v) { v = true; });
    EXPECT_TRUE(control->isWeldEnable());
    EXPECT_TRUE(control->isVirtualWelding());

    EXPECT_FALSE(control->step_IsLaserOn());
    // The answer turns true with the running task alone: no step_Update() is called in this test,
    // so the step itself does not change.
    tarnel_api::tl_task::sim::setTaskRunning(true);
    EXPECT_TRUE(control->step_IsLaserOn());
    EXPECT_TRUE(log.contains(" laserOn_Start hasbeen in 1"));
}

TEST_F(ControlTest, PreviousRecipeWithoutAMotionModuleIsNotFound) {
    // A marker value: a failed search has to leave the caller's id as it was.
    std::string id = "kept";
    auto frame = std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("T_ROB1", "main.mod", 12);
    EXPECT_FALSE(control->findPreviousLaserDataID(id, frame));
    EXPECT_EQ(id, "kept");
}

// ---- reset ----

TEST_F(ControlTest, ResetCancelsPendingStepsAndClearsTheRunState) {
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        control->RunAfter([&] { ++ran; }, 300.0);
    }
    control->setLaserDataID("LsData2");
    Access::setTaskName(*control, "T_ROB1");
    Access::setRestartHash(*control, "MAIN.MOD_12_LSMOVEL", 2);
    Access::pause(*control) = true;
    Access::gasing(*control) = true;
    Access::inOffDelay(*control) = true;
    Access::offInterrupted(*control) = true;
    Access::offReleased(*control) = true;
    Access::resumePending(*control) = true;
    Access::restartMode(*control) = 1;
    Access::chainId(*control) = 7;
    control->step_Update(LASER_ON_GAS_OPEN);

    control->Reset();

    EXPECT_EQ(Access::step(*control), LASER_OVER);
    EXPECT_EQ(control->getLaserDataID(), "");
    EXPECT_EQ(Access::taskName(*control), "");
    EXPECT_EQ(Access::restartHash(*control), "");
    EXPECT_FALSE(Access::pause(*control));
    EXPECT_FALSE(Access::gasing(*control));
    EXPECT_FALSE(Access::inOffDelay(*control));
    EXPECT_FALSE(Access::offInterrupted(*control));
    EXPECT_FALSE(Access::offReleased(*control));
    EXPECT_FALSE(Access::resumePending(*control));
    EXPECT_EQ(Access::restartMode(*control), 0);
    EXPECT_EQ(Access::chainId(*control), 0u);
    EXPECT_EQ(control->threadMgr_TimerCount(), 0u);
    EXPECT_TRUE(log.contains("Exit, canceled=3"));
    std::atomic<bool> later{false};
    // Its 350 ms lie past the 300 ms of the cancelled steps, so they would have run by the time
    // this one does.
    control->RunAfter([&] { later = true; }, 350.0);
    ASSERT_TRUE(waitUntil([&] { return later.load(); }));
    EXPECT_EQ(ran, 0);
}

TEST_F(ControlTest, ResetLeavesASpotWeldSoTheNextOneIsAccepted) {
    control->setLaserDataID("LsData1");
    Access::inPlacePhase(*control) = true;
    Access::inPlaceActive(*control) = true;
    Access::inPlaceOffRunning(*control) = true;
    std::atomic<int> called{0};
    // Reset() drops this callback without calling it: the count has to stay at zero, so the
    // waiting side gets no result from a weld that was reset.
    Access::setDoneCb(*control, [&](bool) { ++called; });

    control->Reset();

    EXPECT_FALSE(Access::inPlacePhase(*control));
    EXPECT_FALSE(Access::inPlaceActive(*control));
    EXPECT_FALSE(Access::inPlaceOffRunning(*control));
    EXPECT_FALSE(Access::hasDoneCb(*control));
    EXPECT_EQ(called, 0);
    // Reset() also clears the recipe id, so it has to be set again before the next weld can start.
    control->setLaserDataID("LsData1");
    EXPECT_EQ(control->laserOn_StartWithInPlaceWait(100), 0);
    EXPECT_FALSE(log.contains("already in inplace laser phase"));
}

TEST_F(ControlTest, ResetClosesAManualGasRunWhoseCloseItCancels) {
    // Marks a manual gas run as open. Reset() cancels the pending timers, and the one that would
    // close the gas is among them, so Reset() has to close it itself.
    Access::manualGas(*control) = true;
    control->Reset();
    EXPECT_FALSE(Access::manualGas(*control));
    EXPECT_TRUE(log.contains("Reset closes the manual gas"));
}

TEST_F(ControlTest, ResetAfterAWeldLeavesNoLaserOffPending) {
    // Both flags are put into their mid-weld state, so the query below can only be false if
    // Reset() put them back.
    Access::wakeReady(*control) = false;
    Access::stickChecking(*control) = true;
    control->Reset();
    EXPECT_FALSE(control->pauseHook_IsLaserOffPending());
}

// Each way a chain can end without reaching its own completion.
struct ChainEnd {
    // Used as the suffix of the test name, so it has to be unique and made of letters and digits.
    const char* name;
    std::function<void(LaserWeldControl&)> end;
};

class ChainEndTest : public ControlTest, public ::testing::WithParamInterface<ChainEnd> {};

TEST_P(ChainEndTest, ReleasesARestartWaitingForItsChain) {
    // The hook blocks its caller, so it runs on a thread of its own. The chain it is given does
    // nothing and never reports completion, which leaves the ending action as the only way out.
    auto hook = std::async(std::launch::async,
                           [&] { control->restartHook_BlockUntilSingleParamChain([] {}); });
    // Mode 1 shows that the hook is already waiting. Ending the chain before that would not test
    // the release.
    ASSERT_TRUE(waitUntil([&] { return Access::restartMode(*control) == 1; }));
    GetParam().end(*control);
    ASSERT_EQ(hook.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(Access::restartMode(*control), 0);
}

TEST_P(ChainEndTest, ReleasesAWaitingPreSequence) {
    installIoWelder();
    // A pre-gas time of 60 s cannot run out within the 10 s allowed below, so the hook can only
    // return because the chain was ended.
    change<laserweld::LaserWeldSettingConfig>(
        laserweld::WELD_SETTING_CONFIG,
        [](laserweld::LaserWeldSettingConfig& s) { s.pre_gas_time = 60000; });
    auto hook = std::async(std::launch::async,
                           [&] { return control->laserOn_ExecutePreSequence("LsData1"); });
    // The chain waits out its pre-gas time on a timer.
    EXPECT_TRUE(waitUntil([&] { return control->threadMgr_TimerCount() > 0; }));
    GetParam().end(*control);
    ASSERT_EQ(hook.wait_for(10s), std::future_status::ready);
    // A pre-sequence that was cut off has to report failure, so its caller does not go on as if
    // the laser were ready.
    EXPECT_FALSE(hook.get());
}

// Runs both tests above once for each way of ending, six in all. A new way to end a chain belongs
// in this list.
INSTANTIATE_TEST_SUITE_P(
    Ends, ChainEndTest,
    ::testing::Values(ChainEnd{"Reset", [](LaserWeldControl& c) { c.Reset(); }},
                      ChainEnd{"Stop", [](LaserWeldControl& c) { c.stopHook_Body(); }},
                      ChainEnd{"ErrorStop", [](LaserWeldControl& c) { c.StopWithError(); }}),
    [](const ::testing::TestParamInfo<ChainEnd>& info) { return std::string(info.param.name); });
