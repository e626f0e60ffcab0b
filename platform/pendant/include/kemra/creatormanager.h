#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "kemra/moduleobject.h"

namespace odrel {
class BModule;
}

namespace kemra {

// A name-to-creator table with a node on which new names are announced
// (mobj()->set(mobj(), name, QVariant(), true)).
template <typename Signature>
class CreatorManager {
  public:
    using Creator = std::function<Signature>;

    explicit CreatorManager(const QString& name) : m_node(std::make_unique<ModuleObject>(name)) {}

    ModuleObject* mobj() const { return m_node.get(); }
    bool contains(const QString& name) const { return m_creators.contains(name); }
    // Replaces an entry of the same name.
    void insert(const QString& name, Creator creator) {
        m_creators.insert(name, std::move(creator));
    }
    Creator creator(const QString& name) const { return m_creators.value(name); }
    bool remove(const QString& name) { return m_creators.remove(name) > 0; }
    QStringList names() const { return m_creators.keys(); }
    // Test hook: drops every entry and the announcements.
    void reset() {
        m_creators.clear();
        m_node->clear(nullptr, true, true);
    }

  private:
    std::unique_ptr<ModuleObject> m_node;
    QHash<QString, Creator> m_creators;
};

using ModuleFactory = CreatorManager<odrel::BModule*(QObject*)>;
using PluginManager = CreatorManager<int()>;

PluginManager* pluginManager();

}  // namespace kemra

// The application's module factory.
kemra::ModuleFactory* bfactory();
