#pragma once
// Shared helpers of the event bus tests: a Qt application for queued work, a fresh bus per
// test, and waiting on a condition instead of sleeping.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "venkit/venkiteventsystem.h"

namespace venkit_test {

inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "venkit_event_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Runs the calling thread's event loop until the condition holds or the deadline passes.
inline bool processEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

// Every test gets a new, empty bus owned by the test thread.
class BusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApplication();
        venkit::VenkitEventSystem::destroyInstance();
        bus = venkit::VenkitEventSystem::instance();
    }
    void TearDown() override { venkit::VenkitEventSystem::destroyInstance(); }

    venkit::VenkitEventSystem* bus = nullptr;
};

}  // namespace venkit_test
