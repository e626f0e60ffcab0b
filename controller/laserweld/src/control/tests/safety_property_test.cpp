// The safety property of the control core: whatever a robot program, the operator, the
// runtime, the IO and the configuration files do, after every stop, at the end, after the main
// switch goes off and after a release the laser, its outputs, the wire, the gas, the manual
// wire and the red light are off within a bounded time, no wait hangs and nothing crashes.
//
// CI runs a few hundred seeded sequences, split over a few shards. A longer or another run:
//   LUMVARA_SAFETY_SEQUENCES=5000 ./safety_tests          (sequences in all, default 200)
//   LUMVARA_SAFETY_SEED=1234 LUMVARA_SAFETY_SEQUENCES=1 ./safety_tests --gtest_filter='*/0'
// Sequence i runs with the seed LUMVARA_SAFETY_SEED + i (default base 1); every failure names
// its seed. A shard stops after LUMVARA_SAFETY_FAILURES_PER_SHARD failing sequences (default 3);
// a long run that counts its failures raises it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "control/laser_weld_control.h"
#include "safety_sequence.h"

namespace {

constexpr int kShards = 8;
constexpr uint64_t kDefaultSequences = 200;
constexpr uint64_t kDefaultSeed = 1;
// A sequence takes well under a second; one that runs this long is stuck in a call that no
// wait of the sequence can bound (a hook, the destructor).
constexpr auto kSequenceLimit = std::chrono::seconds(60);
// A shard stops after this many failing sequences; their seeds are enough to go on with.
constexpr uint64_t kFailuresPerShard = 3;

uint64_t fromEnv(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) {
        return fallback;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return end && *end == '\0' ? value : fallback;
}

// The seed of the running sequence, for the crash report.
std::atomic<unsigned long long> g_seed{0};
std::atomic<bool> g_running{false};

void writeSeed(const char* what) {
    if (!g_running) {
        return;
    }
    char text[160];
    const int n = std::snprintf(text, sizeof text,
                                "\nsafety sequence %s, seed %llu; reproduce with "
                                "LUMVARA_SAFETY_SEED=%llu LUMVARA_SAFETY_SEQUENCES=1\n",
                                what, g_seed.load(), g_seed.load());
    if (n > 0) {
        const ssize_t ignored = write(STDERR_FILENO, text, static_cast<size_t>(n));
        (void)ignored;
    }
}

extern "C" void onSanitizerDeath() {
    writeSeed("stopped by a sanitizer");
}

extern "C" void onFatalSignal(int signal) {
    writeSeed("crashed");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

// Present in the sanitizer runtimes only.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// Aborts with the seed, the trace and the log when one sequence runs far too long.
class Watchdog {
  public:
    Watchdog() : m_thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void arm(const safety::SafetySequence* sequence) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sequence = sequence;
        m_deadline = std::chrono::steady_clock::now() + kSequenceLimit;
        m_cv.notify_all();
    }
    void disarm() { arm(nullptr); }

  private:
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            if (!m_sequence) {
                m_cv.wait(lock);
                continue;
            }
            if (m_cv.wait_until(lock, m_deadline) == std::cv_status::timeout && m_sequence &&
                std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "safety sequence with seed %llu hangs\n%s%s",
                             static_cast<unsigned long long>(m_sequence->seed()),
                             m_sequence->trace().c_str(), m_sequence->logTail().c_str());
                writeSeed("hangs");
                std::abort();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    const safety::SafetySequence* m_sequence = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

class SafetyProperty : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        if (__sanitizer_set_death_callback) {
            __sanitizer_set_death_callback(onSanitizerDeath);
        }
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            std::signal(signal, onFatalSignal);
        }
        // The facade's process-wide instance comes to life on the first facade call; let it
        // do so now, before a sequence catches the log.
        LaserWeldControl::GetInstance();
        // The cell's configuration files go to a folder in memory: a save syncs its file, and
        // on a loaded disk that takes longer than the controller's flash.
        if (::access("/dev/shm", W_OK) == 0) {
            ::setenv("TMPDIR", "/dev/shm", 0);
        }
    }
};

TEST_P(SafetyProperty, OutputsGoOffAfterEveryStopAndNothingHangs) {
    const uint64_t sequences = fromEnv("LUMVARA_SAFETY_SEQUENCES", kDefaultSequences);
    const uint64_t base = fromEnv("LUMVARA_SAFETY_SEED", kDefaultSeed);
    const uint64_t failuresPerShard =
        fromEnv("LUMVARA_SAFETY_FAILURES_PER_SHARD", kFailuresPerShard);
    Watchdog watchdog;
    uint64_t failing = 0;
    for (uint64_t i = static_cast<uint64_t>(GetParam()); i < sequences; i += kShards) {
        const uint64_t seed = base + i;
        safety::SafetySequence sequence(seed);
        g_seed = seed;
        g_running = true;
        watchdog.arm(&sequence);
        const std::vector<std::string> failures = sequence.run();
        watchdog.disarm();
        g_running = false;
        if (failures.empty()) {
            continue;
        }
        std::string text;
        for (const std::string& failure : failures) {
            text += "  " + failure + "\n";
        }
        ADD_FAILURE() << "safety sequence with seed " << seed << " failed:\n"
                      << text << "reproduce with LUMVARA_SAFETY_SEED=" << seed
                      << " LUMVARA_SAFETY_SEQUENCES=1 (shard 0)\nwhat it did:\n"
                      << sequence.trace() << "the control core's last log lines:\n"
                      << sequence.failureLog();
        if (++failing >= failuresPerShard) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, SafetyProperty, ::testing::Range(0, kShards));

}  // namespace
