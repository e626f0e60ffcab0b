#pragma once
// Internals of the facade shared by its source files; not for plugins.

#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include "kemra/qflog.h"
#include "venkit/interfacemanager.h"

namespace venkit {

class InterfaceManager::InterfaceManagerPrivate {
  public:
    explicit InterfaceManagerPrivate(InterfaceManager* facade) : q(facade) {}

    // Asks the controller to drop project variables; defined with the data-link operations.
    bool hotRemoveVar(const QList<QString>& varNames);

    // Per service key: the watch connection of its node and the bus subscriptions on it.
    QMap<QString, QMetaObject::Connection> serviceConnections;
    QMap<QString, QStringList> serviceSubscriptions;
    InterfaceManager* q;
};

// True when the application's "tarnel.r.version" text starts with prefix.
bool checkTarnelVersion(const QString& prefix);

// The framework's own log lines in "./log/venkit": status ("[S|time]") and error ("[E|time]").
kemra::QFLog frameworkStatusLine();
kemra::QFLog frameworkErrorLine();

}  // namespace venkit
