// What happens from the facade's creation on; each test needs a process of its own, so that it
// makes the facade itself (CTest runs every test separately).

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "venkit/interfacemanager.h"
#include "venkit/venkiteventsystem.h"

namespace {

int argc = 1;
char name[] = "venkit_facade_start_tests";
char* argv[] = {name, nullptr};

void ensureApplication() {
    static QApplication* application = qApp ? nullptr : new QApplication(argc, argv);
    (void)application;
}

using venkit::VenkitEvent;
using venkit::VenkitEventType;

// Only "tarnel.r.power" exists when the facade is made; the other watched keys are missing.
TEST(FacadeStart, SystemEventsStartAfterTheDelayAndSkipMissingNodes) {
    ensureApplication();
    kemra::ModuleObject* power = kemra::m()->regist(nullptr, "tarnel.r.power");
    QVector<VenkitEvent> events;
    QObject context;
    for (VenkitEventType type :
         {VenkitEventType::RCPowerStatusChange, VenkitEventType::RCRunModelChange,
          VenkitEventType::RCRunStart, VenkitEventType::RCRunStop, VenkitEventType::RCRunBefore,
          VenkitEventType::RCStopBefore}) {
        venkit::venKitEvent().subscribe(
            type, [&](const VenkitEvent& e) { events.append(e); }, "spy", &context);
    }

    QElapsedTimer clock;
    clock.start();
    venkit::venKitInterface();
    qint64 firstEventMs = -1;
    int writes = 0;
    ASSERT_TRUE(facade_test::processEventsUntil([&] {
        const qint64 before = clock.elapsed();
        power->set(nullptr, QString("on"));
        ++writes;
        if (!events.isEmpty())
            firstEventMs = before;
        return !events.isEmpty();
    }));
    EXPECT_GE(firstEventMs, 100) << "the bus is connected 100 ms after the facade is made";
    EXPECT_GT(writes, 1) << "earlier writes published nothing";
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].source(), "system");

    // A missing key's lookup gave the shared empty node; a change on it concerns no watched key.
    events.clear();
    kemra::m("tarnel.r.mode")->trigger();
    kemra::m("kiremo.project.refresh_project")->trigger();
    EXPECT_TRUE(events.isEmpty());
    venkit::venKitEvent().unsubscribeByPlugin("spy");
}

TEST(FacadeStart, FirstCommandIdsRunFromZeroTo254AndStartAgain) {
    ensureApplication();
    for (int i = 0; i < 256; ++i)
        venkit::venKitInterface().commandCustomData(nullptr, "Lumvara", "get", "x");
    const auto calls = corvane()->calls("execPluginCommand");
    ASSERT_EQ(calls.size(), 256);
    EXPECT_EQ(calls[0].key, "ServiceAPI.plugin_0");
    EXPECT_EQ(calls[1].key, "ServiceAPI.plugin_1");
    EXPECT_EQ(calls[254].key, "ServiceAPI.plugin_254");
    EXPECT_EQ(calls[255].key, "ServiceAPI.plugin_0");
}

}  // namespace

// fontconfig, loaded by Qt for the first widget, never frees its configuration; the leak is
// outside this code base and only that library is exempted.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}
