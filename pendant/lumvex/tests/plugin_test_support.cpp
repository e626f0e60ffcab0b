/*
 * Loads the plugin anew for each test and finds its parts again in the object tree. SetUp resets
 * the shared registries, shell, buttons and instruction manager before it builds the host and
 * registers the plugin. The finders start at the module that the host holds under the plugin's
 * name, so they need a loaded plugin.
 */
#include "plugin_test_support.h"

#include <QLabel>
#include <QPixmap>

#include "kemra/creatormanager.h"
#include "lumvex.h"
#include "lumvexpage.h"
#include "odrel/shell.h"
#include "odrel/statusbar.h"
#include "showstatusbar.h"
#include "tarnel/physicalbutton.h"
#include "tarnel/tlmanager.h"
#include "venkit/pluginsettingpage.h"
#include "venkit/venkit.h"

namespace shelltest {

namespace {

// Scales the icon to the height of 25 that the comparison in showsVirtual expects; images of
// different sizes never compare equal.
QImage iconImage(const char* path) {
    return QPixmap(path).scaledToHeight(25, Qt::SmoothTransformation).toImage();
}

}  // namespace

// Each test loads the plugin afresh: the host module drops the creator when it goes.
void PluginTest::SetUp() {
    ShellTest::SetUp();
    venKitFactory().cancel("Lumvara");
    bfactory()->reset();
    kemra::pluginManager()->reset();
    odrel::resetShell();
    tarnel::resetPhysicalButtons();
    tarnel::TlManager::getTlManager()->reset();
    host = std::make_unique<odrel::ModuleHost>();
    venkit::registerLumvara();
    ASSERT_NE(module(), nullptr);
}

void PluginTest::TearDown() {
    // The host goes first, so the plugin is torn down while the shell still stands.
    host.reset();
    odrel::resetShell();
    ShellTest::TearDown();
}

venkit::Venkit* PluginTest::module() const {
    return dynamic_cast<venkit::Venkit*>(host->module("Lumvara"));
}

venkit::Lumvara* PluginTest::plugin() const {
    return module()->findChild<venkit::Lumvara*>();
}

LaserWeldPage* PluginTest::page() const {
    return module()->findChild<venkit::PluginSettingPage*>()->wgt()->findChild<LaserWeldPage*>();
}

ShowStatusBar* PluginTest::indicator() const {
    return qobject_cast<ShowStatusBar*>(instantiatedStatusBar()->item("venkit.Lumvara.1"));
}

bool PluginTest::showsVirtual() const {
    const QImage shown =
        indicator()->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).toImage();
    // Without this check, a picture that is neither icon would pass as the real one.
    EXPECT_TRUE(shown == iconImage(":/png/LaserSwitchSimu.png") ||
                shown == iconImage(":/png/LaserSwitchReal.png"));
    return shown == iconImage(":/png/LaserSwitchSimu.png");
}

}  // namespace shelltest
