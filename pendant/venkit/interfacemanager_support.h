#pragma once
// Internal to the facade's data-link, project and move operations.

#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace venkit {

// True when the controller's version begins with "2.3", "3.0" or "3.1": it knows the
// persistent-variable monitor and the move_to commands.
bool monitorAndMovesSupported();

// A JSON value as compact text, for log lines.
inline QString compactJson(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

}  // namespace venkit
