// The bus publishes the facade's link signals and the robot-state values as system events.

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"
#include "venkit/venkiteventsystem.h"

namespace {

using venkit::VenkitEvent;
using venkit::VenkitEventType;

// The spy listens to these eight types only, so an empty event list says nothing about other
// types.
const VenkitEventType kSystemTypes[] = {
    VenkitEventType::NetworkConnected,    VenkitEventType::NetworkDisconnected,
    VenkitEventType::RCPowerStatusChange, VenkitEventType::RCRunModelChange,
    VenkitEventType::RCRunStart,          VenkitEventType::RCRunStop,
    VenkitEventType::RCRunBefore,         VenkitEventType::RCStopBefore};

// Brings the bus to a connected state before the spy subscribes, so the writes made while waiting
// never appear in events.
class SystemEventsTest : public facade_test::FacadeTest {
  protected:
    void SetUp() override {
        // The base must run first: it clears the old state and makes the facade, which starts the
        // delay.
        FacadeTest::SetUp();
        // The facade connects the bus 100 ms after it is made: wait until a change comes through.
        bool seen = false;
        // The callback refers to a local variable, so this subscription has to end before SetUp
        // returns.
        const QString probe = bus().subscribe(
            VenkitEventType::RCPowerStatusChange, [&](const VenkitEvent&) { seen = true; }, "probe",
            &context);
        // The write is repeated on each pass because a change made before the bus is connected is
        // lost, not delivered later.
        ASSERT_TRUE(facade_test::processEventsUntil([&] {
            kemra::m("tarnel.r.power")->set(nullptr, QString("probe"));
            return seen;
        }));
        bus().unsubscribe(probe);
        // One plugin name for all the subscriptions lets TearDown remove them with a single call.
        for (VenkitEventType type : kSystemTypes) {
            bus().subscribe(
                type, [this](const VenkitEvent& e) { events.append(e); }, "spy", &context);
        }
    }
    // The bus outlives the fixture and the callbacks hold its this pointer, so they are removed
    // before events and context are destroyed.
    void TearDown() override { bus().unsubscribeByPlugin("spy"); }

    static venkit::VenkitEventSystem& bus() { return venkit::venKitEvent(); }

    QObject context;
    QVector<VenkitEvent> events;
};

// Both links go down and come back, yet only one loss and one return are published.
TEST_F(SystemEventsTest, LinkSignalsBecomeNetworkEvents) {
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    controller->setConnected(false, true);
    corvane()->setConnected(false);
    controller->setConnected(true);
    corvane()->setConnected(true);

    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].type(), VenkitEventType::NetworkDisconnected);
    // This is the second argument of setConnected(false, true). The connected event lacks the
    // property altogether instead of carrying false.
    EXPECT_EQ(events[0].property("is_expected"), QVariant(true));
    EXPECT_FALSE(events[0].data().isValid());
    EXPECT_EQ(events[1].type(), VenkitEventType::NetworkConnected);
    EXPECT_FALSE(events[1].data().isValid());
    EXPECT_FALSE(events[1].hasProperty("is_expected"));
    for (const VenkitEvent& event : events)
        EXPECT_EQ(event.source(), "system");
}

TEST_F(SystemEventsTest, EachWatchedChangePublishesItsEvent) {
    struct Case {
        const char* key;
        QVariant value;
        VenkitEventType type;  // None: nothing published
        QVariant data;
    };
    // Power passes its value on unchanged, so 1 stays an int, while mode is turned into text, so 2
    // arrives as "2". The two "before" states carry no data. Matching is case-sensitive: "program"
    // publishes a start, "Program" nothing.
    const Case cases[] = {
        {"tarnel.r.power", QString("on"), VenkitEventType::RCPowerStatusChange, QString("on")},
        {"tarnel.r.power", 1, VenkitEventType::RCPowerStatusChange, 1},
        {"tarnel.r.mode", 2, VenkitEventType::RCRunModelChange, QString("2")},
        {"tarnel.r.mode", QString("auto"), VenkitEventType::RCRunModelChange, QString("auto")},
        {"tarnel.r.venkit.state", QString("run_before"), VenkitEventType::RCRunBefore, QVariant()},
        {"tarnel.r.venkit.state", QString("stop_before"), VenkitEventType::RCStopBefore,
         QVariant()},
        {"tarnel.r.venkit.state", QString("run"), VenkitEventType::None, QVariant()},
        {"tarnel.r.state", QString("program"), VenkitEventType::RCRunStart, QString("program")},
        {"tarnel.r.state", QString("idle"), VenkitEventType::RCRunStop, QString("idle")},
        {"tarnel.r.state", QString("Program"), VenkitEventType::None, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        events.clear();
        // No event loop runs between this write and the checks, so the event must be published
        // during the write itself.
        kemra::m(c.key)->set(nullptr, c.value);
        if (c.type == VenkitEventType::None) {
            EXPECT_TRUE(events.isEmpty());
            continue;
        }
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].type(), c.type);
        EXPECT_EQ(events[0].source(), "system");
        EXPECT_EQ(events[0].data(), c.data);
        // QVariants of different types can compare equal, such as int 1 and double 1.0, so the
        // type is checked separately.
        EXPECT_EQ(events[0].data().userType(), c.data.userType());
    }
}

}  // namespace
