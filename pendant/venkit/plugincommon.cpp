/*
 * Connects plugins with the host application through a registry of creators and a set of free
 * functions. regist stores a creator under the plugin's name and adds a factory entry; when that
 * entry is called, it builds a Venkit module and asks the registry for the plugin to put into it.
 * The free functions find that module by plugin name on each call and forward to it, so they need
 * the module to exist already.
 */
#include "venkit/plugincommon.h"

#include <QVariant>
#include <QWidget>
#include <exception>

#include "kemra/creatormanager.h"
#include "kemra/modulemanager.h"
#include "odrel/shell.h"
#include "venkit/hostlog.h"
#include "venkit/venkit.h"

namespace venkit {

PluginBase::PluginBase(QObject* parent)
    : QObject(parent), d(std::make_unique<PluginBasePrivate>(this)) {}

// Defined in this file because unique_ptr needs the complete private type to delete it.
PluginBase::~PluginBase() = default;

void PluginBase::setDefaultGlobalSheet(bool on) {
    d->defaultGlobalSheet = on;
}

bool PluginBase::getDefaultGlobalSheet() const {
    return d->defaultGlobalSheet;
}

void PluginBase::setPluginLabel(const QString& label) {
    d->pluginLabel = label;
}

QString PluginBase::getPluginLabel() const {
    return d->pluginLabel;
}

void PluginBase::setUniquePluginWidget(bool unique) {
    d->uniquePluginWidget = unique;
}

bool PluginBase::getUniquePluginWidget() {
    return d->uniquePluginWidget;
}

void PluginRegister::regist(const QString& name, PluginCreator creator) {
    // The first creator registered under a name stays; a later one is ignored until cancel removes
    // the first.
    if (creators.contains(name)) {
        return;
    }
    // Stored before the name is announced, so that a module made right afterwards already finds
    // its creator.
    creators.insert(name, std::move(creator));
    announceModule(name);
    announcePlaceholder(name);
}

PluginBase* PluginRegister::create(const QString& name, QObject* parent) {
    const auto it = creators.constFind(name);
    // An unknown name and an empty creator both give null, which the factory entry passes on to
    // setPlugin.
    if (it == creators.constEnd() || !*it) {
        return nullptr;
    }
    // A throwing creator leaves the module without a plugin, as a cancelled name would.
    try {
        return (*it)(parent);
    } catch (const std::exception& error) {
        hostlog::e() << QString("<venkit> '%1' create failed: %2")
                            .arg(name, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        hostlog::e() << QString("<venkit> '%1' create failed").arg(name);
    }
    return nullptr;
}

void PluginRegister::cancel(const QString& name) {
    // The factory and placeholder entries stay, so a module made afterwards gets a null plugin.
    // After a new regist the old factory entry finds the new creator, because it looks the name up
    // when called.
    creators.remove(name);
}

void PluginRegister::announceModule(const QString& name) {
    kemra::ModuleFactory* factory = bfactory();
    if (factory->contains(name)) {
        return;
    }
    // The entry keeps a plain pointer to this registry, which therefore has to outlive the
    // factory's use of it.
    factory->insert(name, [name, self = this](QObject* parent) -> odrel::BModule* {
        auto* module = new Venkit(name, parent);
        // The module is passed as the parent, so the plugin can be tied to the module's lifetime.
        module->setPlugin(self->create(name, module));
        return module;
    });
    factory->mobj()->set(factory->mobj(), name, QVariant(), true);
}

// The application's plugin manager wants an entry per plugin; the framework never calls it.
void PluginRegister::announcePlaceholder(const QString& name) {
    kemra::PluginManager* manager = kemra::pluginManager();
    if (manager->contains(name)) {
        return;
    }
    manager->insert(name, [] { return -1; });
    manager->mobj()->set(manager->mobj(), name, QVariant(), true);
}

namespace {

// Null both when no module has that name and when the module found is not a Venkit.
Venkit* findHostModule(const QString& pluginName) {
    return dynamic_cast<Venkit*>(
        odrel::BModule::bModule(kemra::mName("kemra", "venkit", pluginName)));
}

void logMissingHostModule(const QString& pluginName) {
    hostlog::e() << "<venkit interfacemanager>" << kemra::mName("kemra", "venkit", pluginName)
                 << " unuseful";
}

// -1 for an empty name, -2 (with the error line) without a host module, else op's answer.
template <typename Operation>
int withHostModule(const QString& pluginName, Operation operation) {
    if (pluginName.isEmpty()) {
        return -1;
    }
    Venkit* module = findHostModule(pluginName);
    if (!module) {
        logMissingHostModule(pluginName);
        return -2;
    }
    return operation(*module);
}

// Builds the application's own button type item by item, keeping the order and making icons from
// the two icon fields.
QList<tarnel::PhysicalButton> toApplicationButtons(const QList<PhysicalButton>& buttons) {
    QList<tarnel::PhysicalButton> converted;
    converted.reserve(buttons.size());
    for (const PhysicalButton& button : buttons) {
        converted.append(tarnel::PhysicalButton(button.name, QIcon(button.pressedIcon),
                                                QIcon(button.unpressedIcon), button.callback));
    }
    return converted;
}

void hideRightExpandSideBar() {
    if (QWidget* bar = instantiatedRightExpandSideWidget()) {
        bar->setVisible(false);
    }
}

}  // namespace

int CreateCenterWidget(const QString& pluginName, QWidget* widget) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.createCenterWidgte(widget);
        return 0;
    });
}

int GetPluginNoUniqueWidget(const QString& pluginName, QWidget*& out) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.getPluginNoUniqueWidget(out);
        return 0;
    });
}

// Differs from its neighbours: 1 means that the status bar was created and 0 that the module
// refused it.
int CreateStatusBar(const QString& pluginName, QWidget* widget, int index) {
    return withHostModule(
        pluginName, [&](Venkit& module) { return module.createStatusBar(widget, index) ? 1 : 0; });
}

// 0 means success here. A refusal gives -1, the same answer as an empty plugin name.
int CreateRightExpandWidgte(const QString& pluginName, QWidget* widget, const QString& key) {
    return withHostModule(pluginName, [&](Venkit& module) {
        return module.createRightExpandWidgte(widget, key) ? 0 : -1;
    });
}

// Does not go through withHostModule, because an empty name is a valid request here: it hides the
// side bar and returns 0.
int SwitchRightExpandWidgte(const QString& pluginName, const QString& key) {
    if (pluginName.isEmpty()) {
        hideRightExpandSideBar();
        return 0;
    }
    Venkit* module = findHostModule(pluginName);
    if (!module) {
        // Hidden here as well, so that the bar does not go on showing an earlier plugin's widget
        // when the requested one has no module.
        hideRightExpandSideBar();
        logMissingHostModule(pluginName);
        return -2;
    }
    module->switchRightExpandWidgte(key);
    return 0;
}

int ChangePhyButtonStatus(const QString& pluginName, const QString& pageName, bool enabled) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.changePhyBtnStatus(pageName, enabled);
        return 0;
    });
}

int ChangeModelWindowStatus(const QString& pluginName, bool open) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.changeModelWindowStatus(open);
        return 0;
    });
}

int ChangeFullScreen(const QString& pluginName, bool full) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.changeFullScreen(full);
        return 0;
    });
}

int ThrowLog(const QString& pluginName, enThrowLogLevel level, const QString& text) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.ThrowLog(level, text);
        return 0;
    });
}

// list is taken by value and moved on, so the caller's copy stays unchanged.
int CreatePhyButtonList(const QString& pluginName, const QString& pageName,
                        const QList<PhysicalButton>& first, const QList<PhysicalButton>& second,
                        QStringList list) {
    return withHostModule(pluginName, [&](Venkit& module) {
        module.createPhyBtnPage(pageName, toApplicationButtons(first), toApplicationButtons(second),
                                std::move(list));
        return 0;
    });
}

// For the plugin arm, out becomes venkits/client/arm/, a relative path with a closing slash. The
// folder is not created here, and out keeps its old value when the result is negative.
int GetPluginDataPath(QString& out, const QString& pluginName) {
    return withHostModule(pluginName, [&](Venkit&) {
        out = QString("venkits/client/%1/").arg(pluginName);
        return 0;
    });
}

}  // namespace venkit

// The one shared registry, built on first use, so plugins can register during static
// initialisation whatever the order of the source files.
venkit::PluginRegister& venKitFactory() {
    static venkit::PluginRegister instance;
    return instance;
}
