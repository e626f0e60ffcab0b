/*
 * Follows the Lumvara plugin from its registration to its unloading, together with the status-bar
 * indicator it adds. A global environment first records which creators are registered once the
 * program has loaded, because the fixture resets those registries before each test. The plugin
 * tests then work on the instance the fixture loads through the module host. The indicator tests
 * write a status into the service data, emit the connect signal where a fresh reading is wanted,
 * and look at which icon is shown.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "kemra/creatormanager.h"
#include "kemrax/corvane.h"
#include "lumvex.h"
#include "lumvexpage.h"
#include "plugin_test_support.h"
#include "showstatusbar.h"
#include "tarnel/tlmanager.h"
#include "tl/tllaserwelddefine.h"
#include "venkit/interfacemanager.h"
#include "venkit/pluginsettingpage.h"
#include "venkit/venkit.h"

namespace shelltest {
namespace {

// Taken before any test resets the application's factories.
struct LoadState {
    bool moduleAnnounced = false;
    bool pluginAnnounced = false;
    // Stays empty when the factory creates nothing, so the class check fails with a readable
    // message instead of using a null pointer.
    QString createdClass;
};
LoadState loadState;

// GoogleTest runs this SetUp once, after static initialisation and before the first fixture, which
// is the only moment when the registries still hold what loading put there.
class LoadEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        loadState.moduleAnnounced = bfactory()->contains("Lumvara");
        loadState.pluginAnnounced = kemra::pluginManager()->contains("Lumvara");
        // The created plugin is only a probe: the unique_ptr destroys it at the end of SetUp, and
        // just its class name is kept.
        std::unique_ptr<venkit::PluginBase> created(venKitFactory().create("Lumvara", nullptr));
        loadState.createdClass = created ? created->metaObject()->className() : QString();
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new LoadEnvironment);

TEST(PluginLoadTest, LoadingRegistersTheCreatorUnderLumvara) {
    EXPECT_TRUE(loadState.moduleAnnounced);
    EXPECT_TRUE(loadState.pluginAnnounced);
    EXPECT_EQ(loadState.createdClass, "venkit::Lumvara");
    EXPECT_EQ(venkit::api(), 1);
}

using LumvaraPluginTest = PluginTest;

TEST_F(LumvaraPluginTest, DriverCreatesThePluginByName) {
    ASSERT_NE(plugin(), nullptr);
    // As a QObject child of the module, the plugin is destroyed along with it.
    EXPECT_EQ(plugin()->parent(), module());
    EXPECT_EQ(plugin()->getPluginLabel(), "Laser Welding");
    EXPECT_FALSE(plugin()->getDefaultGlobalSheet());
    // The plugin styles its page itself.
    EXPECT_EQ(module()->findChild<venkit::PluginSettingPage*>()->renderStarts(), 0);
}

TEST_F(LumvaraPluginTest, InitPlacesThePageAndTheIndicatorAndLogsItsSteps) {
    ASSERT_NE(page(), nullptr);
    ASSERT_NE(indicator(), nullptr);
    EXPECT_FALSE(showsVirtual());
    QStringList steps;
    // Goes through the information lines in log order and keeps the known steps, so both their
    // order and their number are compared. initPhysicalButton is expected twice.
    for (const QString& line : consoleLines("[I|")) {
        for (const char* step : {"Lumvara::iniUi()", "Lumvara::init()",
                                 "Lumvara::initPhysicalButton()", "VenkitDemo::initData()"}) {
            if (line.endsWith(QString::fromLatin1(step))) {
                steps.append(step);
            }
        }
    }
    EXPECT_EQ(steps,
              QStringList({"Lumvara::iniUi()", "Lumvara::init()", "Lumvara::initPhysicalButton()",
                           "Lumvara::initPhysicalButton()", "VenkitDemo::initData()"}));
}

TEST_F(LumvaraPluginTest, AfterInitRegistersTheInstructionsAndKeepsNoDefinitionObject) {
    // A shared object that outlives the tests. The fixture resets it before it loads the plugin.
    tarnel::TlManager* editor = tarnel::TlManager::getTlManager();
    for (const char* instruction :
         {"LaserOn", "LaserOff", "LsParaSet", "LsWireFwd", "LsWireBwd", "LsParaMatch",
          "LsParaMatchOff", "LsMoveL", "LsMoveC", "LsMoveCF"}) {
        EXPECT_TRUE(editor->cmdKeywords().contains(instruction)) << instruction;
    }
    // The definition object may be used during the registration but must not stay behind as a
    // child of the plugin.
    EXPECT_TRUE(plugin()->findChildren<TlLaserWeldDefine*>().isEmpty());
}

TEST_F(LumvaraPluginTest, RenderStylesTheMainPage) {
    EXPECT_TRUE(page()->styleSheet().startsWith("\n        QScrollBar:vertical,\n"));
    EXPECT_TRUE(page()->styleSheet().endsWith("            height:0px;\n        }"));
}

TEST_F(LumvaraPluginTest, UnloadingDetachesAndDestroysThePlugin) {
    // A QPointer turns null when its object is destroyed, where a raw pointer would keep the old
    // address.
    QPointer<venkit::Lumvara> created = plugin();
    ASSERT_TRUE(host->unload("Lumvara"));
    EXPECT_TRUE(created.isNull());
}

TEST_F(LumvaraPluginTest, DestroyingThePluginLeavesPageAndIndicator) {
    QPointer<LaserWeldPage> shownPage = page();
    QPointer<ShowStatusBar> shownIndicator = indicator();
    // Deleting a QObject takes it out of its parent's child list, so the module does not delete it
    // again in TearDown. Page and indicator must not be children of the plugin, or they would go
    // with it.
    delete plugin();
    EXPECT_FALSE(shownPage.isNull());
    EXPECT_FALSE(shownIndicator.isNull());
}

struct StatusCase {
    const char* name;
    // Undefined stands for a status that is absent. The test then resets the service instead of
    // writing a value.
    QJsonValue status;
    bool linkUp;
    bool shownVirtual;
};

class IndicatorRefreshTest : public PluginTest, public ::testing::WithParamInterface<StatusCase> {};

// Only a JSON true read while the controller is linked means virtual welding.
TEST_P(IndicatorRefreshTest, ConnectionShowsTheControllersWorkMode) {
    const StatusCase& c = GetParam();
    // Starts from the virtual icon, so that a case expecting the real one proves a change and not
    // just the initial state.
    setServiceData("laser_weld_data.virtual_welding_status", QJsonValue(true));
    emit venkit::venKitInterface().sigNetworkConnect();
    ASSERT_TRUE(showsVirtual());

    if (!c.status.isUndefined()) {
        setServiceData("laser_weld_data.virtual_welding_status", c.status);
    } else {
        corvane()->reset();
    }
    // For "link_down" the status is still true, yet the refresh after this line has to show the
    // real icon.
    setLinkUp(c.linkUp);
    emit venkit::venKitInterface().sigNetworkConnect();
    EXPECT_EQ(showsVirtual(), c.shownVirtual);
    // A second signal with the same data must give the same icon, so the refresh has to set the
    // state and not toggle it.
    emit venkit::venKitInterface().sigNetworkConnect();
    EXPECT_EQ(showsVirtual(), c.shownVirtual);
}

// The number 1 and the text "true" check that nothing is converted to a bool. The lambda makes the
// case name part of the test name, where only letters, digits and underscores are allowed, hence
// "link_down".
INSTANTIATE_TEST_SUITE_P(
    Statuses, IndicatorRefreshTest,
    ::testing::Values(StatusCase{"virtual", QJsonValue(true), true, true},
                      StatusCase{"real", QJsonValue(false), true, false},
                      StatusCase{"missing", QJsonValue(QJsonValue::Undefined), true, false},
                      StatusCase{"null", QJsonValue(), true, false},
                      StatusCase{"number", QJsonValue(1), true, false},
                      StatusCase{"text", QJsonValue("true"), true, false},
                      StatusCase{"link_down", QJsonValue(true), false, false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(LumvaraPluginTest, IndicatorStartsRealUntilTheControllerIsRead) {
    EXPECT_FALSE(showsVirtual());
    setServiceData("laser_weld_data.virtual_welding_status", QJsonValue(true));
    // Already virtual before the connect signal is sent, so the written status arrives through the
    // watch.
    EXPECT_TRUE(showsVirtual());
    emit venkit::venKitInterface().sigNetworkConnect();
    EXPECT_TRUE(showsVirtual());
}

// The status is watched: each change the controller publishes shows at once, without a
// reconnection; only a JSON true means virtual welding.
TEST_F(LumvaraPluginTest, IndicatorFollowsTheWatchedStatusUntilUnloaded) {
    const QString key = QStringLiteral("laser_weld_data.virtual_welding_status");
    EXPECT_TRUE(corvane()->isWatched(key));
    // Each value that is not true follows a true one, so every expected real icon is a visible
    // change: the number 1, for example, has to switch virtual back to real.
    const struct {
        QJsonValue status;
        bool shownVirtual;
    } changes[] = {{QJsonValue(true), true}, {QJsonValue(false), false}, {QJsonValue(true), true},
                   {QJsonValue(1), false},   {QJsonValue(true), true},   {QJsonValue(), false}};
    for (const auto& change : changes) {
        setServiceData(key, change.status);
        EXPECT_EQ(showsVirtual(), change.shownVirtual);
    }
    host->unload(QStringLiteral("Lumvara"));
    // Unloading has to end the watch as well, since the service lives on after the plugin.
    EXPECT_FALSE(corvane()->isWatched(key));
    setServiceData(key, QJsonValue(true));  // reaches no destroyed plugin
}

}  // namespace
}  // namespace shelltest
