/*
 * Loads and unloads venkit::Venkit modules and checks what they leave behind: the plugin's journal
 * of steps, log lines, navigation entries, page and status bar widgets, button pages. A test
 * registers a plugin creator under a unique name, which makes the host build the module, looks at
 * the running module, and in many cases unloads it and looks again. Journal, log and navigation
 * list are shared within a test, so where one is cleared or copied decides what the later checks
 * see. Options passed to the recording plugin choose its label, its uniqueness, a step that
 * throws, or a callback run at each step.
 */
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QJsonObject>
#include <QPointer>

#include "host_test_support.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "kx/roskel.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

namespace hosttest {
namespace {

using PluginHostTest = HostTest;

// Builds the entry a plugin is expected to have in the list. JSON objects compare by content, so
// key order is irrelevant but an extra or missing key fails the test.
QJsonObject navigationEntry(const QString& label, const QString& nav) {
    return QJsonObject{{"label", label}, {"group", "robot.pack"}, {"nav", nav}};
}

TEST_F(PluginHostTest, ApplicationLifecycleIsForwardedInOrder) {
    const QString name = uniqueName();
    bool initInsideLogLines = false;
    bool navigationBeforeInit = false;
    PluginOptions options;
    // The order can be seen only from inside the step: once loading is over, the begin line, the
    // end line and the entry are all present. The callback writes to locals by reference, so the
    // plugin has to be unloaded before they go out of scope.
    options.onStep = [&](const QString& step) {
        if (step == "init") {
            initInsideLogLines = logged("Venkit::init() begin") && !logged("Venkit::end()");
            navigationBeforeInit = navigationEntries().size() == 1;
        }
    };
    venkit::Venkit* created = registerAndLoad(name, options);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name(), "venkit");
    EXPECT_TRUE(initInsideLogLines);
    EXPECT_TRUE(navigationBeforeInit);
    EXPECT_TRUE(logged("[I|"));
    EXPECT_TRUE(logged("Venkit::end()"));

    ASSERT_TRUE(host->unload(name));
    // Loading accounts for the first five steps, up to idle; unloading adds detach and destroyed.
    EXPECT_EQ(*journal, QStringList({"constructed", "init", "afterInit", "render", "idle", "detach",
                                     "destroyed"}));
}

// Places its page and indicator from init, as the laser-welding plugin does.
class PagePlugin : public venkit::PluginBase {
  public:
    // The settings belong in the constructor, because the navigation entry is made before init
    // runs and takes its label from the plugin.
    PagePlugin(QObject* parent, QString name) : venkit::PluginBase(parent), name(std::move(name)) {
        setDefaultGlobalSheet(false);
        setPluginLabel("Laser Welding");
    }
    // init returns nothing, so both answers are kept in fields for the test to read after loading.
    // With the number 1 the indicator ends up under the key "venkit.<name>.1".
    void init() override {
        page = new QWidget();
        centreAnswer = venkit::CreateCenterWidget(name, page);
        indicator = new QWidget();
        statusAnswer = venkit::CreateStatusBar(name, indicator, 1);
    }

    QString name;
    // QPointer turns null when its widget is destroyed, which lets the test tell a deleted widget
    // from a surviving one.
    QPointer<QWidget> page;
    QPointer<QWidget> indicator;
    // The start value differs from the expected answers 0 and 1, so an init that did not run
    // cannot pass.
    int centreAnswer = -9;
    int statusAnswer = -9;
};

TEST_F(PluginHostTest, PluginPlacesItsPageAndIndicatorFromInit) {
    const QString name = uniqueName();
    venKitFactory().regist(name, [name](QObject* parent) -> venkit::PluginBase* {
        return new PagePlugin(parent, name);
    });
    // The creator passes the parent on to the plugin, so the plugin can be found among the
    // children of its module.
    auto* plugin = module(name)->findChild<PagePlugin*>();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->centreAnswer, 0);
    EXPECT_EQ(plugin->statusAnswer, 1);
    EXPECT_EQ(plugin->page->parentWidget(), settingPage(name)->contentWgt());
    EXPECT_EQ(instantiatedStatusBar()->item("venkit." + name + ".1"), plugin->indicator);
    EXPECT_EQ(navigationEntries(),
              QJsonArray({navigationEntry("Laser Welding", "venkit." + name)}));
    // The plugin switched the default sheet off in its constructor, hence no render start on the
    // page.
    EXPECT_EQ(settingPage(name)->renderStarts(), 0);

    // The page goes with the module; the indicator stays with the status bar.
    const QPointer<QWidget> page = plugin->page;
    // Both pointers are copied to locals first, because unloading destroys the plugin together
    // with its fields.
    const QPointer<QWidget> indicator = plugin->indicator;
    ASSERT_TRUE(host->unload(name));
    EXPECT_TRUE(page.isNull());
    EXPECT_FALSE(indicator.isNull());
}

TEST_F(PluginHostTest, ConstructorBindsTheModuleAndAnnouncesTheVersion) {
    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    ASSERT_NE(created, nullptr);
    // The module can be looked up under the name built from these three parts, and the lookup must
    // give the very object that was created.
    EXPECT_EQ(odrel::BModule::bModule(kemra::mName("kemra", "venkit", name)), created);
    EXPECT_TRUE(tarnel::ManagerHelper::instance()->qrcAliases().contains(name));
    const int line =
        loggedAt(QString("<venkit> '%1' init. current venkit version : [v1.101.2.7]").arg(name));
    // A negative position means the line was not logged. The assertion has to stop the test here,
    // since the position is used as an index next.
    ASSERT_GE(line, 0);
    EXPECT_TRUE(kemra::loggedLines().at(line).text.startsWith("[S|"));
}

TEST_F(PluginHostTest, SetupPlacesTheSettingPageInTheCentreWidget) {
    const QString name = uniqueName();
    registerAndLoad(name);
    venkit::PluginSettingPage* page = settingPage(name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name(), "venkit");
    EXPECT_EQ(instantiatedCenterWidget()->page("venkit." + name), page->wgt());
    EXPECT_TRUE(page->titleWgt()->isHidden());
    // The cast gives null for any other kind of layout, so this checks the type as well as the
    // presence of the layout.
    auto* layout = qobject_cast<QHBoxLayout*>(page->contentWgt()->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST_F(PluginHostTest, SetupWithoutCentreWidgetKeepsThePageOutOfTheApplication) {
    // Has to come before loading, because the page is placed while the module is being set up.
    odrel::setCenterWidgetAvailable(false);
    const QString name = uniqueName();
    PluginOptions options;
    options.unique = false;
    registerAndLoad(name, options);
    venkit::PluginSettingPage* page = settingPage(name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->wgt()->parentWidget(), nullptr);

    QWidget* widget = nullptr;
    // A non-unique plugin's page is handed out through the reference argument, with 0 as the
    // answer for success. It must be the same widget the setting page holds, even though nothing
    // has placed it.
    EXPECT_EQ(venkit::GetPluginNoUniqueWidget(name, widget), 0);
    EXPECT_EQ(widget, page->wgt());
    EXPECT_TRUE(host->unload(name));
}

struct NavigationCase {
    const char* label;
    bool unique;
};

class NavigationEntryTest : public HostTest,
                            public ::testing::WithParamInterface<NavigationCase> {};

// An empty label falls back to the plugin name. The three cases therefore expect one entry under
// the name, one entry under "Laser Welding", and an empty list for the non-unique plugin despite
// its label.
TEST_P(NavigationEntryTest, UniquePluginsGetOneEntryUnderTheirLabelOrName) {
    const QString name = uniqueName();
    PluginOptions options;
    options.label = GetParam().label;
    options.unique = GetParam().unique;
    registerAndLoad(name, options);

    const QString label = options.label.isEmpty() ? name : options.label;
    const QJsonArray expected =
        options.unique ? QJsonArray{navigationEntry(label, "venkit." + name)} : QJsonArray();
    EXPECT_EQ(navigationEntries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Labels, NavigationEntryTest,
                         ::testing::Values(NavigationCase{"", true},
                                           NavigationCase{"Laser Welding", true},
                                           NavigationCase{"Laser Welding", false}));

// The second plugin and the copied entry are there to show that unloading one module removes
// nothing beyond its own registrations.
TEST_F(PluginHostTest, DestructorUndoesTheRegistrationsInOrder) {
    const QString name = uniqueName();
    const QString other = uniqueName("_other");
    registerAndLoad(name);
    registerAndLoad(other);
    // A second entry with the same value stays: only the first is the module's own.
    kx::roskel::registerPage(nullptr, "copy", "robot.pack", QString(), -1)
        ->set(nullptr, "nav", "venkit." + name, true);
    // Clearing here makes the positions found below belong to the unloading alone.
    kemra::clearLoggedLines();

    ASSERT_TRUE(host->unload(name));

    EXPECT_EQ(venKitFactory().create(name, nullptr), nullptr);
    EXPECT_EQ(instantiatedCenterWidget()->page("venkit." + name), nullptr);
    EXPECT_NE(instantiatedCenterWidget()->page("venkit." + other), nullptr);
    // Before unloading the list is name, other, copy. The first and the last share the same nav
    // value, and removing just the first match leaves other, copy.
    EXPECT_EQ(navigationEntries(), QJsonArray({navigationEntry(other, "venkit." + other),
                                               navigationEntry("copy", "venkit." + name)}));
    const int begin = loggedAt("~Venkit begin");
    const int cancel = loggedAt("venkit::Venkit::cancelPage");
    const int end = loggedAt("~Venkit end!");
    // Checking the first position for presence is enough: a missing later line would have a
    // negative position and fail the comparisons below.
    ASSERT_GE(begin, 0);
    EXPECT_LT(begin, cancel);
    EXPECT_LT(cancel, end);
    EXPECT_TRUE(kemra::loggedLines().at(begin).text.startsWith("[E|"));
    EXPECT_EQ(odrel::BModule::bModule(kemra::mName("kemra", "venkit", name)), nullptr);
}

// This module added no entry, so its destruction must not take one away; the entry of the other
// plugin is the one at risk.
TEST_F(PluginHostTest, NonUniquePluginLeavesTheNavigationListAsItWas) {
    const QString other = uniqueName("_other");
    const QString name = uniqueName();
    registerAndLoad(other);
    PluginOptions options;
    options.unique = false;
    registerAndLoad(name, options);
    // Taken after both modules are loaded, so it holds the single entry of the unique plugin.
    const QJsonArray before = navigationEntries();

    ASSERT_TRUE(host->unload(name));
    EXPECT_EQ(navigationEntries(), before);
}

TEST_F(PluginHostTest, CancelPageRefusesEmptyGroupsAndMissingNodes) {
    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    EXPECT_FALSE(created->cancelPage("", "venkit." + name));
    EXPECT_FALSE(created->cancelPage("robot.nowhere", "venkit." + name));
    EXPECT_EQ(navigationEntries().size(), 1);
    // The result tells whether the group was found, not whether an entry was removed: an unknown
    // page in an existing group answers true and the list keeps its one entry.
    EXPECT_TRUE(created->cancelPage("robot.pack", "venkit.nobody"));
    EXPECT_EQ(navigationEntries().size(), 1);
}

class RenderTest : public HostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RenderTest, PageRenderingStartsBeforeThePluginOnlyWithTheDefaultSheet) {
    const QString name = uniqueName();
    // Neither expected value is -1, so the test also fails if the render step does not run.
    int startsSeenByPlugin = -1;
    PluginOptions options;
    options.defaultGlobalSheet = GetParam();
    options.onStep = [&](const QString& step) {
        if (step == "render") {
            // Sampled during the plugin's own render step: 1 means the page had already started
            // rendering, 0 means it had not. The check after loading gives the same number, so no
            // start follows later.
            startsSeenByPlugin = settingPage(name)->renderStarts();
        }
    };
    venKitFactory().regist(name, recordingCreator(options));
    EXPECT_EQ(startsSeenByPlugin, GetParam() ? 1 : 0);
    EXPECT_EQ(settingPage(name)->renderStarts(), GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultGlobalSheet, RenderTest, ::testing::Bool());

TEST_F(PluginHostTest, ModuleWithoutPluginRunsItsLifecycleEmpty) {
    const QString name = uniqueName();
    // A creator may answer null. The module is still made and goes through loading and unloading,
    // but gets no navigation entry and no render start.
    venKitFactory().regist(name, [](QObject*) -> venkit::PluginBase* { return nullptr; });
    venkit::Venkit* created = module(name);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(navigationEntries().isEmpty());
    EXPECT_EQ(settingPage(name)->renderStarts(), 0);
    EXPECT_TRUE(logged("Venkit::end()"));
    EXPECT_TRUE(host->unload(name));
}

TEST_F(PluginHostTest, PluginWithoutOverridesIsDrivenWithoutEffect) {
    const QString name = uniqueName();
    venKitFactory().regist(
        name, [](QObject* parent) -> venkit::PluginBase* { return new BarePlugin(parent); });
    ASSERT_NE(module(name), nullptr);
    // The entry comes from the defaults of the base class: the plugin counts as unique and has no
    // label, so its name is used.
    EXPECT_EQ(navigationEntries().size(), 1);
    EXPECT_TRUE(host->unload(name));
}

TEST_F(PluginHostTest, PluginDeletedBeforeItsModuleIsNoLongerCalled) {
    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    delete created->findChild<RecordingPlugin*>();
    // Cleared after the deletion, because the plugin's destructor writes "destroyed". From here
    // on, render and the detach during unloading must leave the journal empty.
    journal->clear();
    created->render();
    ASSERT_TRUE(host->unload(name));
    EXPECT_TRUE(journal->isEmpty());
}

class ThrowingStepTest : public HostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ThrowingStepTest, ThrowingStepIsLoggedAndTheLifecycleGoesOn) {
    const QString name = uniqueName();
    PluginOptions options;
    options.throwIn = GetParam();
    ASSERT_NE(registerAndLoad(name, options), nullptr);
    ASSERT_TRUE(host->unload(name));

    // The same seven steps as without an exception: the throwing step is still in the journal, and
    // the steps after it are reached.
    EXPECT_EQ(*journal, QStringList({"constructed", "init", "afterInit", "render", "idle", "detach",
                                     "destroyed"}));
    EXPECT_EQ(countLogged(QString("<venkit> '%1' %2 failed: boom").arg(name, GetParam())), 1);
    EXPECT_TRUE(logged("Venkit::end()"));
}

INSTANTIATE_TEST_SUITE_P(Steps, ThrowingStepTest,
                         ::testing::Values("init", "afterInit", "render", "idle", "detach"));

// The shared count starts at 2, as if other windows were open. Opening makes it 3, a repeated
// request is refused and changes nothing, closing brings it back to 2.
TEST_F(PluginHostTest, ModalWindowCountMovesOnlyOnChangesOfThisModule) {
    kemra::m()->regist(nullptr, "tarnel.msg._")->set(nullptr, QVariant(2));
    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    auto count = [] { return kemra::m("tarnel.msg._")->getInt(0); };

    EXPECT_TRUE(created->changeModelWindowStatus(true));
    EXPECT_FALSE(created->changeModelWindowStatus(true));
    EXPECT_EQ(count(), 3);
    // Checked before the count reaches 3 a second time below; the refused call must not have
    // logged another line.
    EXPECT_EQ(countLogged("Current Model Count : 3"), 1);
    EXPECT_TRUE(created->changeModelWindowStatus(false));
    EXPECT_FALSE(created->changeModelWindowStatus(false));
    EXPECT_EQ(count(), 2);

    EXPECT_TRUE(created->changeModelWindowStatus(true));
    ASSERT_TRUE(host->unload(name));
    // Unloading with the window still marked open leaves the count at 3.
    EXPECT_EQ(count(), 3);
}

TEST_F(PluginHostTest, ButtonPagesOfADestroyedPluginNoLongerReachIt) {
    const QString name = uniqueName();
    registerAndLoad(name);
    int presses = 0;
    venkit::PhysicalButton button{"Work mode", "", "", [&presses](bool) { ++presses; }};
    // The button is registered under the plugin's name, which links its page to the life of that
    // plugin.
    ASSERT_EQ(venkit::CreatePhyButtonList(name, name, {button}, {}, {""}), 0);
    ASSERT_TRUE(tarnel::pressPhysicalButton(name, "Work mode", true));

    ASSERT_TRUE(host->unload(name));
    // The press is now refused, and the counter staying at 1 shows that the callback was not run
    // again.
    EXPECT_FALSE(tarnel::pressPhysicalButton(name, "Work mode", true));
    EXPECT_EQ(presses, 1);
    // The page itself stays registered after unloading, but without buttons in its first list and
    // disabled.
    const tarnel::PhysicalButtonPage* page = tarnel::physicalButtonPage(name);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->first.isEmpty());
    EXPECT_FALSE(page->enabled);
}

}  // namespace
}  // namespace hosttest
