/*
 * Holds string settings in one process-wide hash, in memory and without a lock; a missing key
 * reads as the caller's default.
 */
#include "tarnel/settingmanager.h"

#include <QHash>

namespace tarnel {

namespace {

QHash<QString, QString>& settings() {
    static QHash<QString, QString> values;
    return values;
}

}  // namespace

QString SettingManager::getStr(const QString& key, const QString& def) {
    return settings().value(key, def);
}

void SettingManager::setStr(const QString& key, const QString& value) {
    settings().insert(key, value);
}

void SettingManager::reset() {
    settings().clear();
}

}  // namespace tarnel
