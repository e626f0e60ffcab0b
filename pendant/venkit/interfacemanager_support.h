#pragma once
// Internal to the facade's data-link, project and move operations.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"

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

// No reply node, or one that holds nothing (null, {} or []): the controller has not answered,
// which never counts as success.
inline bool isEmptyReply(const kemra::ModuleObject* reply) {
    if (!reply || reply->isEmptyMobj())
        return true;
    const QJsonValue value = reply->exportToJson(true);
    return value.isNull() || value.isUndefined() ||
           (value.isObject() && value.toObject().isEmpty()) ||
           (value.isArray() && value.toArray().isEmpty());
}

inline tarnel::ControllerManager* controllerManager() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// The value-tree node of that key.
inline kemra::ModuleObject* node(const char* key) {
    return kemra::m(QString::fromLatin1(key));
}

// The text of an entry's child, or an empty text.
inline QString childText(kemra::ModuleObject* entry, const char* child) {
    return entry->c(QString::fromLatin1(child), false)->getString(QString());
}

}  // namespace venkit
