#pragma once
// Handlers built from the framework's older callback styles, and ready-made event filters.

#include <QString>
#include <QVariant>
#include <functional>

#include "venkit/venkiteventhandler.h"

namespace venkit {

VenkitEventHandlerFunction adaptNetworkCallback(std::function<void()> callback);
VenkitEventHandlerFunction adaptCorvaneCallback(std::function<void(const QVariant&)> callback);

VenkitEventFilterFunction filterByServiceKey(const QString& serviceKey);
// '*' and '?' are wildcards; everything else keeps its regular-expression meaning, and the
// match may start and end anywhere in the source.
VenkitEventFilterFunction filterBySource(const QString& pattern);
VenkitEventFilterFunction filterByProperty(const QString& name);
VenkitEventFilterFunction filterByPropertyValue(const QString& name, const QVariant& value);

}  // namespace venkit
