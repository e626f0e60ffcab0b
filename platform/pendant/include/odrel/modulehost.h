#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "odrel/bmodule.h"

namespace odrel {

// The application's side of the module lifecycle, for tests: a name announced on bfactory()'s
// node is created through its creator (with this host as parent) and driven through setup,
// init, afterInit, render and idle; unload (or the host's destruction) drives detach and
// destroys it.
class ModuleHost : public QObject {
    Q_OBJECT
  public:
    explicit ModuleHost(QObject* parent = nullptr);
    ~ModuleHost() override;

    // The module of name, created now when the factory has a creator; null otherwise.
    BModule* load(const QString& name);
    // Detaches and destroys the module of name; false when none is loaded.
    bool unload(const QString& name);
    BModule* module(const QString& name) const;
    QStringList loaded() const;

  private:
    struct Loaded {
        QString name;
        QPointer<BModule> module;
    };
    QList<Loaded> m_modules;
};

}  // namespace odrel
