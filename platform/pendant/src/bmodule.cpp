/*
 * Keeps one process-wide table from key to module: bindMobj fills it, bModule looks modules up in
 * it, and the destructor takes its own entry out.
 */
#include "odrel/bmodule.h"

#include <QHash>

#include "kemra/modulemanager.h"

namespace odrel {

namespace {

QHash<QString, BModule*>& bindings() {
    static QHash<QString, BModule*> modules;
    return modules;
}

}  // namespace

BModule::BModule(QObject* parent) : QObject(parent) {}

BModule::~BModule() {
    // Another module may have bound the key since, and its entry must stay.
    if (!m_boundKey.isEmpty() && bindings().value(m_boundKey) == this) {
        bindings().remove(m_boundKey);
    }
}

void BModule::bindMobj(const QString& key) {
    if (!m_boundKey.isEmpty() && bindings().value(m_boundKey) == this) {
        bindings().remove(m_boundKey);
    }
    m_boundKey = key;
    m_mobj = kemra::m()->regist(this, key);
    bindings().insert(key, this);
}

BModule* BModule::bModule(const QString& key) {
    return bindings().value(key, nullptr);
}

}  // namespace odrel
