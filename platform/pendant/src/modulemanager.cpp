/*
 * Holds the process-wide tree of nodes, looks nodes up by dotted key and writes JSON values to
 * disk. Plain lookups through m() return the shared placeholder for a missing key, while regist()
 * creates the path.
 */
#include "kemra/modulemanager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace kemra {

ModuleManager::ModuleManager() : m_root(new ModuleObject(QString(), this)) {}

ModuleManager* ModuleManager::instance() {
    static ModuleManager manager;
    return &manager;
}

ModuleObject* ModuleManager::regist(QObject* /*owner*/, const QString& key) {
    return m_root->r(key, true);
}

bool ModuleManager::writeToJson(const QString& path, const QJsonValue& value, bool pretty) {
    QJsonDocument document;
    if (value.isArray()) {
        document.setArray(value.toArray());
    } else if (value.isObject()) {
        document.setObject(value.toObject());
    } else {
        // Only arrays and objects can be a document root here; a plain value fails before the disk
        // is touched.
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QJsonDocument::JsonFormat format =
        pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    file.write(document.toJson(format));
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file whole.
    return file.commit();
}

void ModuleManager::reset() {
    m_root->clear(nullptr, true, true);
}

ModuleManager* m() {
    return ModuleManager::instance();
}

ModuleObject* m(const QString& key, ModuleObject* parent) {
    ModuleObject* base = parent ? parent : ModuleManager::instance()->root();
    // r() would return the base itself for an empty key or one made only of dots.
    if (key.split(QLatin1Char('.'), Qt::SkipEmptyParts).isEmpty()) {
        return ModuleObject::emptyMobj();
    }
    return base->r(key);
}

QString mName(const QString& a, const QString& b) {
    return a + QLatin1Char('.') + b;
}

QString mName(const QString& a, const QString& b, const QString& c) {
    return mName(mName(a, b), c);
}

}  // namespace kemra
