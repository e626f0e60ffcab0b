// The bus's system events: the facade's link signals and the application's robot-state values.

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "venkit/interfacemanager.h"
#include "venkit/venkitevent.h"
#include "venkit/venkiteventsystem.h"

namespace venkit {

namespace {

// Source of the events published below, so filterByServiceKey("system") selects them.
const QString kSystem = QStringLiteral("system");

// The node of key, or null when the application has none: the shared empty node stands for
// every missing key, so a change on it says nothing about this one.
kemra::ModuleObject* watchedNode(const char* key) {
    kemra::ModuleObject* node = kemra::m(QString::fromLatin1(key));
    return node && !node->isEmptyMobj() ? node : nullptr;
}

// A missing key gets no connection and is not looked up again later. Only the new value is passed
// on. The bus is the receiver, so the slot runs on the bus's thread and the connection ends with
// the bus.
template <typename Slot>
void onChanged(VenkitEventSystem* bus, const char* key, Slot slot) {
    if (kemra::ModuleObject* node = watchedNode(key)) {
        QObject::connect(node, &kemra::ModuleObject::changed, bus,
                         [slot](const QVariant& value, const QVariant&, QObject*) { slot(value); });
    }
}

}  // namespace

// A second call would connect the lambdas again, and each change would then be published twice.
void VenkitEventSystem::registerAllEvents() {
    InterfaceManager* facade = &venKitInterface();
    connect(facade, &InterfaceManager::sigNetworkConnect, this, [this] {
        publish(VenkitEvent(VenkitEventType::NetworkConnected, kSystem, QVariant()));
    });
    // Whether the disconnect was expected travels as a property, not as the event's data, so
    // filterByPropertyValue can select on it.
    connect(facade, &InterfaceManager::sigNetworkDisConnect, this, [this](bool expected) {
        VenkitEvent event(VenkitEventType::NetworkDisconnected, kSystem, QVariant());
        event.setProperty(QStringLiteral("is_expected"), expected);
        publish(event);
    });
    onChanged(this, "tarnel.r.power", [this](const QVariant& value) {
        publish(VenkitEvent(VenkitEventType::RCPowerStatusChange, kSystem, value));
    });
    // The mode reaches subscribers as a string whatever type the node holds, while power is passed
    // on unchanged.
    onChanged(this, "tarnel.r.mode", [this](const QVariant& value) {
        publish(
            VenkitEvent(VenkitEventType::RCRunModelChange, kSystem, QVariant(value.toString())));
    });
    // Values other than these two publish nothing, and the two events carry no data.
    onChanged(this, "tarnel.r.venkit.state", [this](const QVariant& value) {
        const QString state = value.toString();
        if (state == QLatin1String("run_before"))
            publish(VenkitEvent(VenkitEventType::RCRunBefore, kSystem, QVariant()));
        else if (state == QLatin1String("stop_before"))
            publish(VenkitEvent(VenkitEventType::RCStopBefore, kSystem, QVariant()));
    });
    // Only the new value is looked at: going from "program" to a third value and back publishes
    // RCRunStart again, with no RCRunStop in between.
    onChanged(this, "tarnel.r.state", [this](const QVariant& value) {
        const QString state = value.toString();
        if (state == QLatin1String("program"))
            publish(VenkitEvent(VenkitEventType::RCRunStart, kSystem, QVariant(state)));
        else if (state == QLatin1String("idle"))
            publish(VenkitEvent(VenkitEventType::RCRunStop, kSystem, QVariant(state)));
    });
}

}  // namespace venkit
