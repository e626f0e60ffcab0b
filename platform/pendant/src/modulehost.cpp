/*
 * Creates modules by name through the shared factory, runs their start-up steps in a fixed order
 * and destroys them on request. A key change on the factory's node also loads the module of that
 * name.
 */
#include "odrel/modulehost.h"

#include "kemra/creatormanager.h"

namespace odrel {

ModuleHost::ModuleHost(QObject* parent) : QObject(parent) {
    connect(bfactory()->mobj(), &kemra::ModuleObject::keyChanged, this,
            [this](const QString& name) { load(name); });
}

ModuleHost::~ModuleHost() {
    // Unloads newest first, so a module goes before those loaded ahead of it.
    while (!m_modules.isEmpty()) {
        unload(m_modules.last().name);
    }
}

BModule* ModuleHost::load(const QString& name) {
    if (BModule* existing = module(name)) {
        return existing;
    }
    const auto creator = bfactory()->creator(name);
    BModule* created = creator ? creator(this) : nullptr;
    if (!created) {
        return nullptr;
    }
    // Listed before setup() so that a load() of the same name from within these steps returns this
    // instance instead of building a second.
    m_modules.append({name, created});
    created->setup();
    created->init();
    created->afterInit();
    created->render();
    created->idle();
    return created;
}

bool ModuleHost::unload(const QString& name) {
    for (int i = 0; i < m_modules.size(); ++i) {
        if (m_modules.at(i).name != name) {
            continue;
        }
        // Taken off the list first and held by a QPointer, so detach() may delete the module
        // itself without a double delete.
        QPointer<BModule> target = m_modules.takeAt(i).module;
        if (target) {
            target->detach();
            delete target.data();
        }
        return true;
    }
    return false;
}

BModule* ModuleHost::module(const QString& name) const {
    for (const Loaded& entry : m_modules) {
        if (entry.name == name && entry.module) {
            return entry.module.data();
        }
    }
    return nullptr;
}

QStringList ModuleHost::loaded() const {
    QStringList names;
    for (const Loaded& entry : m_modules) {
        if (entry.module) {
            names.append(entry.name);
        }
    }
    return names;
}

}  // namespace odrel
