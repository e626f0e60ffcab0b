#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "kemra/moduleobject.h"

namespace odrel {

// An application module. The application (here odrel::ModuleHost) calls setup, init,
// afterInit, render, idle and detach in that order; every step does nothing by default.
class BModule : public QObject {
    Q_OBJECT
  public:
    explicit BModule(QObject* parent = nullptr);
    ~BModule() override;

    virtual QString name() const { return QString(); }
    virtual QWidget* wgt() { return nullptr; }
    virtual void setup() {}
    virtual void afterSetup() {}
    virtual void init() {}
    virtual void afterInit() {}
    virtual void render() {}
    virtual void afterRender() {}
    virtual void idle() {}
    virtual void afterIdle() {}
    virtual void detach() {}
    virtual void beforeDetach() {}

    // Binds the node of key (created when missing); bModule(key) then finds this module until
    // it is destroyed or another module binds the key.
    void bindMobj(const QString& key);
    kemra::ModuleObject* mobj() const { return m_mobj.data(); }
    static BModule* bModule(const QString& key);

    // Starts the application's rendering of the module: counted only.
    void startRender() { ++m_renderStarts; }
    int renderStarts() const { return m_renderStarts; }

  private:
    QString m_boundKey;
    QPointer<kemra::ModuleObject> m_mobj;
    int m_renderStarts = 0;
};

}  // namespace odrel
