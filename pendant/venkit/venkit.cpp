/*
 * Hosts one plugin in the application. The lifecycle methods relay to the plugin object with
 * exceptions caught, while the create and change methods work the other way and place widgets,
 * button pages and log lines in the host. setPlugin has to run before init, or the plugin's steps
 * are skipped, and setup has to run before calls that need the setting page. The key from pageKey
 * links the centre page, the navigation entry and their removal in the destructor.
 */
#include "venkit/venkit.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>
#include <QWidget>
#include <exception>

#include "kemra/modulemanager.h"
#include "kx/roskel.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "venkit/hostlog.h"
#include "venkit/interfacemanager.h"

namespace venkit {

namespace {

const char* const kModuleName = "venkit";
// Used both to register the navigation entry and to cancel it; if the two differed, the entry
// would outlive the module.
const char* const kNavigationGroup = "robot.pack";

QString levelText(enThrowLogLevel level) {
    // Compared by number: 1 and 2 have their own texts, and other values, 0 included, count as
    // info.
    switch (static_cast<int>(level)) {
        case 1:
            return "warning";
        case 2:
            return "error";
        default:
            return "info";
    }
}

// A plugin that throws from a step must not take the application down: the step is logged
// and the lifecycle goes on.
void runPluginStep(PluginBase* plugin, const QString& pluginName, const char* step,
                   void (PluginBase::*operation)()) {
    // Covers a plugin that was not set yet and one already deleted, since the QPointer passed in
    // reads as null in both cases.
    if (!plugin) {
        return;
    }
    try {
        (plugin->*operation)();
    } catch (const std::exception& error) {
        // One arg call inserts the three values together, so a "%1" inside the error text is left
        // as it is.
        hostlog::e() << QString("<venkit> '%1' %2 failed: %3")
                            .arg(pluginName, step, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // Reached for thrown values not derived from std::exception, which offer no text to log.
        hostlog::e() << QString("<venkit> '%1' %2 failed").arg(pluginName, step);
    }
}

}  // namespace

Venkit::Venkit(const QString& pluginName, QObject* parent)
    : odrel::BModule(parent), registeredName(pluginName) {
    tarnel::ManagerHelper::instance()->registQrcAlias(registeredName);
    bindMobj(kemra::mName("kemra", kModuleName, registeredName));
    hostlog::s() << QString("<venkit> '%1' init. current venkit version : [v%2]")
                        .arg(registeredName, GetPluginVersion());
}

// Takes back the centre page, the navigation entry and the button pages. pageKey still works here:
// registeredName lives until the body ends, and the virtual name() resolves to Venkit's own
// version.
Venkit::~Venkit() {
    hostlog::e() << "~Venkit begin";
    venKitFactory().cancel(registeredName);
    if (odrel::CenterWidget* centre = instantiatedCenterWidget(this)) {
        centre->removeItem(this, pageKey(), false);
    }
    // Runs even if init made no entry; cancelPage then finds no match and removes nothing.
    cancelPage(kNavigationGroup, pageKey());
    releasePhyBtnPages();
    hostlog::e() << "~Venkit end!";
}

QString Venkit::name() const {
    return kModuleName;
}

void Venkit::setPlugin(PluginBase* pluginObject) {
    // Just keeps a guarded pointer; the plugin is neither reparented nor called here.
    plugin = pluginObject;
}

void Venkit::setup() {
    odrel::CenterWidget* centre = instantiatedCenterWidget(this);
    // The page is created even without a centre widget. It is then not added anywhere, but later
    // calls that test settingPage still find it.
    settingPage = new PluginSettingPage(name(), registeredName, centre, this);
    if (centre) {
        centre->addPage(this, pageKey(), settingPage->wgt());
    }
}

void Venkit::init() {
    hostlog::i() << "Venkit::init() begin";
    // A plugin without a unique widget gets no navigation entry. The entry is made before the
    // plugin's own init, so it exists even if that init throws.
    if (plugin && plugin->getUniquePluginWidget()) {
        registerNavigation();
    }
    runPluginStep(plugin, registeredName, "init", &PluginBase::init);
    hostlog::i() << "Venkit::end()";
}

void Venkit::afterInit() {
    runPluginStep(plugin, registeredName, "afterInit", &PluginBase::afterInit);
}

void Venkit::render() {
    // The check inside runPluginStep would come too late, because the plugin is dereferenced
    // before that call.
    if (!plugin) {
        return;
    }
    if (plugin->getDefaultGlobalSheet() && settingPage) {
        settingPage->startRender();
    }
    runPluginStep(plugin, registeredName, "render", &PluginBase::render);
}

void Venkit::idle() {
    runPluginStep(plugin, registeredName, "idle", &PluginBase::idle);
}

void Venkit::detach() {
    runPluginStep(plugin, registeredName, "detach", &PluginBase::detach);
}

void Venkit::registerNavigation() {
    // Dereferences the plugin unchecked, so callers must have tested it, as init does.
    QString label = plugin->getPluginLabel();
    if (label.isEmpty()) {
        label = registeredName;
    }
    kemra::ModuleObject* entry =
        kx::roskel::registerPage(this, label, kNavigationGroup, QString(), -1);
    if (entry) {
        // The nav value equals the key under which setup adds the page, and cancelPage later
        // searches for it.
        entry->set(this, "nav", QVariant(pageKey()), true);
    }
}

// Before setup there is no page yet: the widget is not placed.
void Venkit::createCenterWidgte(QWidget* widget) {
    if (widget && settingPage) {
        settingPage->createCenterWidget(widget);
    }
}

void Venkit::getPluginNoUniqueWidget(QWidget*& out) {
    hostlog::i() << "Venkit::getPluginUniqueWidget : " << name();
    // A plugin with a unique widget yields null here; otherwise the caller gets the setting page's
    // widget, or null before setup. Thus out is assigned on both paths.
    if (plugin && plugin->getUniquePluginWidget()) {
        out = nullptr;
        hostlog::e() << name() << " is  UniqueWidget! can not be Catch!";
        return;
    }
    out = settingPage ? settingPage->wgt() : nullptr;
}

bool Venkit::createStatusBar(QWidget* widget, int index) {
    if (!widget) {
        return false;
    }
    odrel::StatusBar* bar = instantiatedStatusBar(this);
    if (!bar) {
        return false;
    }
    // The index is part of the key, so a plugin can place several widgets by using different
    // indices.
    return bar->addBeforeItem(this, kemra::mName(name(), registeredName, QString::number(index)),
                              odrel::StatusBar::stretchKey(), widget);
}

bool Venkit::createRightExpandWidgte(QWidget* widget, const QString& key) {
    if (!widget) {
        return false;
    }
    odrel::ExpandSideBar* bar = instantiatedRightExpandSideWidget(this);
    if (!bar) {
        hostlog::e() << "Venkit::createRightExpandWidgte : no right expand side bar";
        return false;
    }
    return bar->addPage(this, sideBarKey(key), widget);
}

void Venkit::switchRightExpandWidgte(const QString& key) {
    odrel::ExpandSideBar* bar = instantiatedRightExpandSideWidget(this);
    if (!bar) {
        return;
    }
    // The bar is shown only after a successful switch, so an unknown key does not open it on some
    // other page.
    if (bar->switchTo(this, sideBarKey(key)) && !bar->isVisible()) {
        bar->setVisible(true);
        bar->update();
    }
}

bool Venkit::createPhyBtnPage(const QString& pageName, const QList<tarnel::PhysicalButton>& first,
                              const QList<tarnel::PhysicalButton>& second, QStringList list) {
    registerPhysicalButtons(this, pageName, first, second, list);
    // Registering a name again updates the buttons but keeps one list entry, so the destructor
    // releases that page once.
    if (!phyBtnPages.contains(pageName)) {
        phyBtnPages.append(pageName);
    }
    return true;
}

// The plugin object dies with this module: a later press must not call into it.
void Venkit::releasePhyBtnPages() {
    // Registers the name again with empty lists before disabling it. qAsConst keeps the loop from
    // detaching the list.
    for (const QString& pageName : qAsConst(phyBtnPages)) {
        registerPhysicalButtons(this, pageName, {}, {}, {});
        enableRegisterPhysicalButtons(this, pageName, false);
    }
}

bool Venkit::changePhyBtnStatus(const QString& pageName, bool enabled) {
    enableRegisterPhysicalButtons(this, pageName, enabled);
    return true;
}

bool Venkit::changeModelWindowStatus(bool open) {
    // The counter is shared by name, so this flag limits the module to one count: at 2, opening
    // gives 3, opening again returns false and leaves 3, closing gives 2. Closing without a prior
    // open changes nothing.
    if (open == modelWindowOpen) {
        return false;
    }
    kemra::ModuleObject* count = kemra::m(kemra::mName("tarnel.msg", "_"));
    const int current = count->getInt(0);
    count->set(this, QVariant(open ? current + 1 : current - 1));
    hostlog::s() << "Current Model Count : " << count->getInt(0);
    modelWindowOpen = open;
    return true;
}

bool Venkit::changeFullScreen(bool full) {
    return settingPage && settingPage->changeFullWidget(full);
}

bool Venkit::ThrowLog(enThrowLogLevel level, const QString& text) {
    tarnel::ManagerHelper::instance();
    tarnel::ManagerHelper::throwLog(this, levelText(level), text);
    // The constant false says nothing about the logging; it lets a caller log and return failure
    // in one statement.
    return false;
}

bool Venkit::cancelPage(const QString& group, const QString& navValue) {
    hostlog::i() << "venkit::Venkit::cancelPage";
    kemra::ModuleObject* root = kemra::m("roskel.page");
    if (group.isEmpty()) {
        return false;
    }
    QString path = group;
    // Each level's children sit under a "page" node, so "robot.pack" becomes "robot.page.pack",
    // and the next line steps to that node's own "page" child.
    path.replace(".", ".page.");
    kemra::ModuleObject* node = root->r(path)->c("page", false);
    if (node->isEmptyMobj()) {
        return false;
    }
    QJsonArray entries = node->exportToJson(true).toArray();
    hostlog::i() << "venkit::Venkit::cancelPage : " << entries;
    for (int index = 0; index < entries.size(); ++index) {
        if (entries.at(index).toObject().value("nav").toString() == navValue) {
            entries.removeAt(index);
            // Removal shifts the later entries, so the loop stops at once; a second entry with the
            // same nav value would stay.
            break;
        }
    }
    hostlog::i() << "venkit::Venkit::cancelPage : " << entries;
    node->importFromJson(this, entries, true, true, true);
    // True means the group's list was found and written back, even if no entry matched.
    return true;
}

QString Venkit::pageKey() const {
    return kemra::mName(name(), registeredName);
}

QString Venkit::sideBarKey(const QString& key) const {
    // An empty key falls back to the plugin name, so for a plugin Weld the keys "" and "Weld"
    // address the same page.
    return kemra::mName(name(), registeredName, key.isEmpty() ? registeredName : key);
}

}  // namespace venkit
