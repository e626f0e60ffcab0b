/*
 * Wraps callbacks that do not take an event as event handlers, and builds predicates over an
 * event's source or properties; what comes back owns the values it needs, so it can outlive the
 * call that made it.
 */
#include "venkit/venkiteventcompat.h"

#include <QRegularExpression>
#include <utility>

namespace venkit {

VenkitEventHandlerFunction adaptNetworkCallback(std::function<void()> callback) {
    return [callback = std::move(callback)](const VenkitEvent&) {
        if (callback)
            callback();
    };
}

VenkitEventHandlerFunction adaptCorvaneCallback(std::function<void(const QVariant&)> callback) {
    return [callback = std::move(callback)](const VenkitEvent& event) {
        if (callback)
            callback(event.data());
    };
}

VenkitEventFilterFunction filterByServiceKey(const QString& serviceKey) {
    return [serviceKey](const VenkitEvent& event) { return event.source() == serviceKey; };
}

VenkitEventFilterFunction filterBySource(const QString& pattern) {
    QString expression = pattern;
    expression.replace(QLatin1Char('*'), QStringLiteral(".*"));
    expression.replace(QLatin1Char('?'), QLatin1Char('.'));
    // Compiled once here, not for each event. "arm?*" becomes "arm..*"; a pattern that does not
    // compile, such as "arm(", gives a filter that matches nothing.
    const QRegularExpression regex(expression);
    return [regex](const VenkitEvent& event) {
        return regex.isValid() && regex.match(event.source()).hasMatch();
    };
}

VenkitEventFilterFunction filterByProperty(const QString& name) {
    return [name](const VenkitEvent& event) { return event.hasProperty(name); };
}

VenkitEventFilterFunction filterByPropertyValue(const QString& name, const QVariant& value) {
    return [name, value](const VenkitEvent& event) {
        return event.property(name, QVariant()) == value;
    };
}

}  // namespace venkit
