/*
 * Checks what registering a plugin creator under a name does to three tables: the creators held by
 * venKitFactory(), the module creators of bfactory() and the entries of the plugin manager. Spies
 * on the latter two count how often a name is announced, and the journals show which creator's
 * plugin was really built. While a host exists, a fresh registration is enough to get the module
 * created. Tests that need a different order drop the host first or load the module by hand.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host_test_support.h"
#include "kemra/creatormanager.h"

namespace hosttest {
namespace {

// Names announced on the node of a creator table while it lives.
class AnnouncementSpy {
  public:
    // Counting starts with construction, so a spy has to be made before the registration it
    // watches and does not see earlier names.
    explicit AnnouncementSpy(kemra::ModuleObject* node) {
        connection = QObject::connect(node, &kemra::ModuleObject::keyChanged,
                                      [this](const QString& key) { keys.append(key); });
    }
    // The lambda holds a pointer to this spy and the node outlives it, so the connection must be
    // cut here or a later announcement would write into a destroyed list.
    ~AnnouncementSpy() { QObject::disconnect(connection); }
    // Repeats are kept in the list, so a count of 1 means announced exactly once.
    int count(const QString& name) const { return keys.count(name); }
    bool isEmpty() const { return keys.isEmpty(); }

  private:
    QMetaObject::Connection connection;
    QStringList keys;
};

using PluginRegisterTest = HostTest;

TEST_F(PluginRegisterTest, PluginBaseStartsWithItsDefaultsAndKeepsItsSettings) {
    BarePlugin plugin;
    // Qt reports the nearest class that has its own meta-object, which for this plugin is the base
    // class.
    EXPECT_STREQ(plugin.metaObject()->className(), "venkit::PluginBase");
    EXPECT_TRUE(plugin.getDefaultGlobalSheet());
    EXPECT_TRUE(plugin.getPluginLabel().isEmpty());
    EXPECT_TRUE(plugin.getUniquePluginWidget());

    plugin.setDefaultGlobalSheet(false);
    plugin.setPluginLabel("Laser Welding");
    plugin.setUniquePluginWidget(false);
    EXPECT_FALSE(plugin.getDefaultGlobalSheet());
    EXPECT_EQ(plugin.getPluginLabel(), "Laser Welding");
    EXPECT_FALSE(plugin.getUniquePluginWidget());
}

TEST_F(PluginRegisterTest, RegistAnnouncesModuleAndPlaceholderOnce) {
    AnnouncementSpy factorySpy(bfactory()->mobj());
    AnnouncementSpy managerSpy(kemra::pluginManager()->mobj());
    const QString name = uniqueName();

    venKitFactory().regist(name, recordingCreator());

    EXPECT_TRUE(bfactory()->contains(name));
    ASSERT_TRUE(kemra::pluginManager()->contains(name));
    // The entry in the plugin manager is a placeholder that answers -1 when called; the module
    // itself comes from the other table.
    EXPECT_EQ(kemra::pluginManager()->creator(name)(), -1);
    EXPECT_EQ(factorySpy.count(name), 1);
    EXPECT_EQ(managerSpy.count(name), 1);
    // The application created the module through the module creator, with the plugin inside.
    ASSERT_NE(module(name), nullptr);
    EXPECT_EQ(module(name)->pluginName(), name);
    EXPECT_EQ(*journal, QStringList({"constructed", "init", "afterInit", "render", "idle"}));
}

TEST_F(PluginRegisterTest, SecondRegistrationOfANameKeepsTheFirstCreator) {
    const QString name = uniqueName();
    // A journal of its own for the second creator tells which of the two built the plugin.
    Journal second = std::make_shared<QStringList>();
    host.reset();  // the application creates the module only after both registrations
    AnnouncementSpy factorySpy(bfactory()->mobj());

    venKitFactory().regist(name, recordingCreator());
    venKitFactory().regist(name, [second](QObject* parent) -> venkit::PluginBase* {
        return new RecordingPlugin(parent, second, {});
    });
    host = std::make_unique<odrel::ModuleHost>();
    host->load(name);

    // One announcement for both calls: the second registration adds no entry.
    EXPECT_EQ(factorySpy.count(name), 1);
    // value(0) gives an empty string for an empty journal, so a missing plugin fails the check
    // instead of reading out of range.
    EXPECT_EQ(journal->value(0), "constructed");
    EXPECT_TRUE(second->isEmpty());
}

TEST_F(PluginRegisterTest, NameRegisteredAgainAfterCancelUsesTheNewCreatorWithoutNewEntries) {
    const QString name = uniqueName();
    Journal second = std::make_shared<QStringList>();
    registerAndLoad(name);
    ASSERT_TRUE(host->unload(name));
    // The spies are made after unloading, so the announcements of the first registration are not
    // counted.
    AnnouncementSpy factorySpy(bfactory()->mobj());
    AnnouncementSpy managerSpy(kemra::pluginManager()->mobj());

    venKitFactory().regist(name, [second](QObject* parent) -> venkit::PluginBase* {
        return new RecordingPlugin(parent, second, {});
    });
    // Unloading cancelled the plugin creator but left the entries of the other two tables in
    // place. Nothing is announced the second time, and the test loads the module itself.
    EXPECT_TRUE(factorySpy.isEmpty());
    EXPECT_TRUE(managerSpy.isEmpty());
    host->load(name);

    EXPECT_EQ(second->value(0), "constructed");
}

TEST_F(PluginRegisterTest, NameKnownToTheFactoryGetsOnlyThePluginManagerEntry) {
    const QString name = uniqueName();
    bool applicationCreatorCalled = false;
    // Stands for a creator the application put there earlier. It sets a flag and answers null, so
    // no module comes of it.
    bfactory()->insert(name, [&](QObject*) -> odrel::BModule* {
        applicationCreatorCalled = true;
        return nullptr;
    });
    AnnouncementSpy factorySpy(bfactory()->mobj());
    AnnouncementSpy managerSpy(kemra::pluginManager()->mobj());

    venKitFactory().regist(name, recordingCreator());

    EXPECT_EQ(factorySpy.count(name), 0);
    // Calling the stored creator shows that the registration did not replace it.
    bfactory()->creator(name)(nullptr);
    EXPECT_TRUE(applicationCreatorCalled);
    EXPECT_EQ(managerSpy.count(name), 1);
    EXPECT_TRUE(kemra::pluginManager()->contains(name));
    // The creator is stored all the same.
    std::unique_ptr<venkit::PluginBase> plugin(venKitFactory().create(name, nullptr));
    EXPECT_NE(plugin, nullptr);
    // No module was made under this name, so no module destructor will cancel the creator; the
    // test has to do it.
    venKitFactory().cancel(name);
}

TEST_F(PluginRegisterTest, NameKnownToThePluginManagerGetsOnlyTheFactoryEntry) {
    const QString name = uniqueName();
    // 7 differs from the usual placeholder answer of -1, so an overwritten entry would be noticed
    // below.
    kemra::pluginManager()->insert(name, [] { return 7; });
    AnnouncementSpy managerSpy(kemra::pluginManager()->mobj());

    venKitFactory().regist(name, recordingCreator());

    EXPECT_EQ(managerSpy.count(name), 0);
    EXPECT_EQ(kemra::pluginManager()->creator(name)(), 7);
    EXPECT_NE(module(name), nullptr);
}

TEST_F(PluginRegisterTest, CreateAnswersNullForUnknownCancelledOrEmptyCreators) {
    const QString known = uniqueName("_known");
    const QString empty = uniqueName("_empty");
    const QString cancelled = uniqueName("_cancelled");
    venKitFactory().regist(known, recordingCreator());
    // A creator without a function behind it can be registered; create then answers null instead
    // of calling it.
    venKitFactory().regist(empty, venkit::PluginCreator());
    venKitFactory().regist(cancelled, recordingCreator());

    venKitFactory().cancel(cancelled);
    // Cancelling an unknown name must be accepted and leave the other creators alone.
    venKitFactory().cancel(uniqueName("_never"));

    EXPECT_EQ(venKitFactory().create(uniqueName("_never"), nullptr), nullptr);
    EXPECT_EQ(venKitFactory().create(empty, nullptr), nullptr);
    EXPECT_EQ(venKitFactory().create(cancelled, nullptr), nullptr);
    // Created without a parent, so the caller owns the plugin and the smart pointer deletes it.
    std::unique_ptr<venkit::PluginBase> plugin(venKitFactory().create(known, nullptr));
    EXPECT_NE(plugin, nullptr);
    host.reset();  // cancels the names of the modules
    venKitFactory().cancel(empty);
}

TEST_F(PluginRegisterTest, DestroyedModuleCancelsItsCreator) {
    const QString name = uniqueName();
    registerAndLoad(name);
    ASSERT_TRUE(host->unload(name));
    EXPECT_EQ(venKitFactory().create(name, nullptr), nullptr);
    // The application keeps its entries; a module made now has no plugin.
    EXPECT_TRUE(bfactory()->contains(name));
    // Removes the steps of the first module, so that any entry written after this point would come
    // from a new plugin.
    journal->clear();
    EXPECT_NE(host->load(name), nullptr);
    EXPECT_TRUE(journal->isEmpty());
}

TEST_F(PluginRegisterTest, ThrowingCreatorLeavesTheModuleWithoutPlugin) {
    const QString name = uniqueName();
    // The exception must not leave the registration call. The module is made without a plugin, the
    // text of the exception goes to the log, and no navigation entry appears.
    venKitFactory().regist(name, [](QObject*) -> venkit::PluginBase* {
        throw std::runtime_error("no memory for the page");
    });
    venkit::Venkit* created = module(name);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(logged(QString("<venkit> '%1' create failed: no memory for the page").arg(name)));
    EXPECT_TRUE(navigationEntries().isEmpty());
}

}  // namespace
}  // namespace hosttest
