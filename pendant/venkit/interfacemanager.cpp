/*
 * Gives plugins one process-wide object through which commands, node reads and service data reach
 * the controller, with replies turned into plain JSON. The constructor hooks the two connection
 * sources and starts the event bus a moment later. Their handlers share the isConnect flag to
 * announce the network when the second link comes up. Service-key watches keep a list of
 * subscription ids and one change connection per key: the first subscriber opens the watch,
 * changes travel over the bus to the filtered callbacks, and the last withdrawal closes it.
 */
#include "venkit/interfacemanager.h"

#include <QDateTime>
#include <QTimer>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemrax/corvane.h"
#include "odrel/shell.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"
#include "venkit/hostlog.h"
#include "venkit/interfacemanager_p.h"
#include "venkit/interfacemanager_support.h"
#include "venkit/venkitevent.h"
#include "venkit/venkiteventcompat.h"
#include "venkit/venkiteventsystem.h"

namespace venkit {

namespace {

// One of the two links to the controller is up; the second one coming up is announced.
bool isConnect = false;
// Call counter of the command transport, 0..254.
int CustomIndex = 0;

// Serves twice: as the command sent and as the prefix that each request id extends with the
// counter.
const QString kPluginCommand = QStringLiteral("ServiceAPI.plugin");

QJsonValue exportOf(const kemra::ModuleObject* node) {
    return node ? node->exportToJson(true) : QJsonValue();
}

}  // namespace

kemra::QFLog frameworkStatusLine() {
    return hostlog::s();
}

kemra::QFLog frameworkErrorLine() {
    return hostlog::e();
}

bool checkTarnelVersion(const QString& prefix) {
    return kemra::m(QStringLiteral("tarnel.r.version"))->getString(QString()).startsWith(prefix);
}

QString GetPluginVersion() {
    return QStringLiteral("%1.%2.%3.%4").arg(1).arg(101).arg(2).arg(7);
}

int GetRightExpandSideBar(QWidget** out) {
    if (out)
        *out = instantiatedRightExpandSideWidget();
    return 0;
}

InterfaceManager& venKitInterface() {
    static InterfaceManager facade;
    return facade;
}

InterfaceManager::InterfaceManager(QObject* parent)
    : QObject(parent), d(std::make_unique<InterfaceManagerPrivate>(this)) {
    // Both links are followed because either may come up last.
    tarnel::ControllerManager* controller = controllerManager();
    connect(controller, &tarnel::ControllerManager::rcConnected, this,
            &InterfaceManager::onControllerConnected);
    connect(controller, &tarnel::ControllerManager::rcDisconnected, this,
            &InterfaceManager::onControllerDisconnected);
    connect(
        corvane()->mobj()->r(QStringLiteral("connected")), &kemra::ModuleObject::changed, this,
        [this](const QVariant& value, const QVariant&, QObject*) { onServiceLinkChanged(value); });
    // The delay lets the constructor return and the static in venKitInterface finish first, so
    // event set-up may use the facade without re-entering its construction. With this as context,
    // the timer dies with the facade.
    QTimer::singleShot(100, this, [this] { initEventSystem(); });
}

// Defaulted here, where InterfaceManagerPrivate is complete; unique_ptr cannot delete it from the
// header's forward declaration.
InterfaceManager::~InterfaceManager() = default;

void InterfaceManager::onControllerConnected() {
    const bool serviceUp = corvane()->mobj()->r(QStringLiteral("connected"))->getBool(false);
    // The flag is tested before it is set. A controller that comes first only leaves its mark, and
    // onServiceLinkChanged emits later; if the service came first, its mark is found and the
    // signal goes out from here.
    if (serviceUp && isConnect)
        emit sigNetworkConnect();
    isConnect = true;
}

void InterfaceManager::onControllerDisconnected(bool status) {
    emit sigNetworkDisConnect(status);
    isConnect = false;
}

void InterfaceManager::onServiceLinkChanged(const QVariant& value) {
    if (!value.toBool()) {
        isConnect = false;
        return;
    }
    if (controllerManager()->isConnected() && isConnect)
        emit sigNetworkConnect();
    isConnect = true;
}

QJsonArray InterfaceManager::commandCustomData(QObject* caller, const QJsonArray& args) {
    // The counter is reset before use: after id 254 it holds 255, so the next command starts over
    // with ServiceAPI.plugin_0.
    if (CustomIndex > 254)
        CustomIndex = 0;
    frameworkStatusLine() << "send : "
                          << "venkit::command : " << args;
    const QString id = QStringLiteral("%1_%2").arg(kPluginCommand).arg(CustomIndex);
    ++CustomIndex;
    kemra::ModuleObject* reply =
        corvane()->execPluginCommand(caller, id, kPluginCommand, QVariant(args));
    // Without an answer there is no reply node; callers read the empty array as no response.
    const QJsonValue data = reply ? exportOf(reply->r(QStringLiteral("data"))) : QJsonValue();
    frameworkStatusLine() << "ret : "
                          << "venkit::command : " << data;
    return data.toArray();
}

QJsonArray InterfaceManager::commandCustomData(QObject* caller, const QJsonObject& object) {
    return commandCustomData(caller, QJsonArray{object});
}

QJsonArray InterfaceManager::commandCustomData(QObject* caller, const QString& group,
                                               const QJsonObject& params) {
    return commandCustomData(caller, QJsonObject{{group, params}});
}

// The overloads nest their arguments step by step: group g, command c and value v become [{"g":
// {"c": "v"}}] by the time the array overload sends them.
QJsonArray InterfaceManager::commandCustomData(QObject* caller, const QString& group,
                                               const QString& command, const QString& value) {
    return commandCustomData(caller, group, QJsonObject{{command, value}});
}

QJsonValue InterfaceManager::getNodeData(const QString& key) {
    return exportOf(kemra::m(key));
}

bool InterfaceManager::rcRequest(const QString& name, const QString& command,
                                 const QJsonValue& value, int timeoutMs) {
    return controllerManager()->request(name, command, value, timeoutMs);
}

QJsonValue InterfaceManager::rcExecRequest(const QString& name, const QString& command,
                                           const QJsonValue& value, bool wait, int timeoutMs) {
    return exportOf(controllerManager()->execRequest(name, command, value, wait, timeoutMs));
}

// Asks the task network, not the isConnect flag above; the service data calls below use it as
// their gate.
bool InterfaceManager::getRobotConnected() {
    return tarnel::TaskNetworkManager::isConnect();
}

// JSON null stands both for a missing link and for a lookup that brings no node, so a caller needs
// getRobotConnected to tell them apart.
QJsonValue InterfaceManager::getCorvaneData(const QString& key) {
    if (!getRobotConnected())
        return QJsonValue();
    return exportOf(corvane()->get(nullptr, key));
}

QJsonValue InterfaceManager::getCorvaneData(const QString& key, const QString& subKey) {
    if (!getRobotConnected())
        return QJsonValue();
    return exportOf(corvane()->get(nullptr, key, subKey));
}

bool InterfaceManager::setCorvaneData(const QString& key, const QVariant& value) {
    return setCorvaneData(key, QString(), value);
}

bool InterfaceManager::setCorvaneData(const QString& key, const QString& subKey,
                                      const QVariant& value) {
    if (!getRobotConnected())
        return false;
    corvane()->set(nullptr, key, subKey, value);
    return true;
}

bool InterfaceManager::commandCorvaneData(const QString& key, const QVariant& value) {
    if (!getRobotConnected())
        return false;
    corvane()->command(nullptr, key, value);
    return true;
}

QJsonValue InterfaceManager::execCommandCorvaneData(const QString& key, const QVariant& value) {
    // JSON false marks the missing link, whereas a command without a reply node gives JSON null.
    if (!getRobotConnected())
        return QJsonValue(false);
    return exportOf(corvane()->execCommand(nullptr, key, value));
}

QString InterfaceManager::connectNetworkStatus(bool connect, const QString& pluginName,
                                               QObject* context, std::function<void()> callback,
                                               const QString& /*key*/) {
    const VenkitEventType type =
        connect ? VenkitEventType::NetworkConnected : VenkitEventType::NetworkDisconnected;
    return venKitEvent().subscribe(type, adaptNetworkCallback(std::move(callback)), pluginName,
                                   context);
}

void InterfaceManager::disconnectNetworkStatus(bool /*connect*/, const QString& /*pluginName*/,
                                               const QString& id) {
    // An empty id is ignored, so the result of a failed subscription can be passed in.
    if (!id.isEmpty())
        venKitEvent().unsubscribe(id);
}

void InterfaceManager::initEventSystem() {
    venKitEvent().registerAllEvents();
}

bool InterfaceManager::connectCorvaneData(const QString& pluginName, const QString& serviceKey,
                                          std::function<void(const QVariant&)> valueCallback,
                                          const QString& /*subscriberKey*/) {
    const QString id = venKitEvent().subscribeFiltered(
        VenkitEventType::CorvaneDataChange, filterByServiceKey(serviceKey),
        adaptCorvaneCallback(std::move(valueCallback)), pluginName, nullptr);
    if (id.isEmpty())
        return false;
    // The first subscriber to a key connects the node and turns the watch on; a second finds the
    // key present and merely appends its id at the end. The empty list is removed again if
    // connecting fails, or the next caller would take the key for watched.
    if (!d->serviceSubscriptions.contains(serviceKey)) {
        d->serviceSubscriptions.insert(serviceKey, QStringList());
        kemra::ModuleObject* node = corvane()->watchNode(serviceKey);
        // A null node yields an invalid connection, so both ways of failing meet in the one test
        // below. The lambda copies the key, since it runs after this call has returned.
        const QMetaObject::Connection connection =
            node ? connect(node, &kemra::ModuleObject::changed, this,
                           [serviceKey](const QVariant& value, const QVariant&, QObject*) {
                               venKitEvent().publish(VenkitEvent(VenkitEventType::CorvaneDataChange,
                                                                 serviceKey, value));
                           })
                 : QMetaObject::Connection();
        if (!connection) {
            frameworkStatusLine() << "connectCorvaneData failed: connect signal failed for "
                                  << serviceKey;
            d->serviceSubscriptions.remove(serviceKey);
            // The caller never sees the id, so nobody else could withdraw this subscription.
            venKitEvent().unsubscribe(id);
            return false;
        }
        d->serviceConnections.insert(serviceKey, connection);
        frameworkStatusLine() << "connectCorvaneData - serviceKey : " << serviceKey;
        corvane()->watch(nullptr, serviceKey, true);
    }
    d->serviceSubscriptions[serviceKey].append(id);
    return true;
}

bool InterfaceManager::disconnectCorvaneData(const QString& /*pluginName*/,
                                             const QString& serviceKey,
                                             const QString& subscriptionId) {
    QStringList& ids = d->serviceSubscriptions[serviceKey];
    QStringList dropped;
    if (!subscriptionId.isEmpty()) {
        ids.removeAll(subscriptionId);
        dropped.append(subscriptionId);
    } else {
        // An empty id withdraws the key's subscriptions all at once. They are copied first, since
        // clear empties the list that the loop needs.
        dropped = ids;
        ids.clear();
    }
    // The bookkeeping is settled before the bus runs any slot of its own.
    for (const QString& id : dropped)
        venKitEvent().unsubscribe(id);
    // The list is looked up afresh, since a slot run by unsubscribe may have changed the map. With
    // ids a and b, dropping a leaves b and the watch stays on; dropping b as well disconnects the
    // node and turns the watch off.
    if (d->serviceSubscriptions.value(serviceKey).isEmpty()) {
        d->serviceSubscriptions.remove(serviceKey);
        const auto connection = d->serviceConnections.find(serviceKey);
        if (connection != d->serviceConnections.end()) {
            disconnect(*connection);
            d->serviceConnections.erase(connection);
        }
        corvane()->watch(nullptr, serviceKey, false);
    }
    return true;
}

}  // namespace venkit
