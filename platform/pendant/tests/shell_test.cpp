/*
 * Checks how named modules are created, driven and destroyed, and how the shell's page areas,
 * navigation list, buttons and editor registry keep what is registered with them. A module needs
 * two steps: its creator goes into bfactory(), then its name is written on the factory's node, to
 * which a living ModuleHost responds by creating and driving it. JournalModule notes each step in
 * a list owned by the fixture, so the order can be compared directly. The registries outlive a
 * case and are reset in TearDown, and a host must exist before the announcement it should see.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "kemra/creatormanager.h"
#include "kemra/modulemanager.h"
#include "kx/roskel.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "tarnel/basesettingpage.h"
#include "tarnel/physicalbutton.h"
#include "tarnel/tlmanager.h"

namespace {

// Records every lifecycle step into a shared journal.
class JournalModule : public odrel::BModule {
  public:
    // The journal is borrowed and is still written to in the destructor, so it has to outlive the
    // module.
    JournalModule(const QString& name, QObject* parent, QStringList* journal)
        : odrel::BModule(parent), m_name(name), m_journal(journal) {
        // This binding is what makes the module findable as "kemra.venkit.<name>", both through
        // bModule() and as a node in the tree.
        bindMobj(kemra::mName("kemra", "venkit", name));
    }
    ~JournalModule() override { *m_journal << "destroyed"; }

    QString name() const override { return m_name; }
    void setup() override { *m_journal << "setup"; }
    void init() override { *m_journal << "init"; }
    void afterInit() override { *m_journal << "afterInit"; }
    void render() override { *m_journal << "render"; }
    void idle() override { *m_journal << "idle"; }
    void detach() override { *m_journal << "detach"; }

  private:
    QString m_name;
    QStringList* m_journal;
};

class ShellTest : public ::testing::Test {
  protected:
    // Hosts are locals of the test bodies, so they and their modules are gone before the
    // registries are cleared here.
    void TearDown() override {
        bfactory()->reset();
        kemra::pluginManager()->reset();
        odrel::resetShell();
        tarnel::resetPhysicalButtons();
        tarnel::TlManager::getTlManager()->reset();
        kemra::m()->reset();
    }

    // Registers the way the framework does: insert, then announce on the factory's node.
    void announce(const QString& name) {
        // The stored creator captures the fixture, so it must not be called after the case has
        // ended.
        bfactory()->insert(name, [this, name](QObject* parent) -> odrel::BModule* {
            return new JournalModule(name, parent, &journal);
        });
        // This must follow the insert, because the host looks for a creator as soon as it sees the
        // name. The value is invalid on purpose; the key is the whole message.
        bfactory()->mobj()->set(bfactory()->mobj(), name, QVariant(), true);
    }

    QStringList journal;
};

TEST_F(ShellTest, AnnouncedModuleIsCreatedDrivenInOrderAndDestroyed) {
    odrel::ModuleHost host;
    announce("Lumvara");
    odrel::BModule* module = host.module("Lumvara");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->parent(), &host);
    // The case runs no event loop, so all five steps, idle included, must have happened by the
    // time this line is reached.
    EXPECT_EQ(journal, QStringList({"setup", "init", "afterInit", "render", "idle"}));
    EXPECT_EQ(odrel::BModule::bModule("kemra.venkit.Lumvara"), module);
    EXPECT_FALSE(kemra::m("kemra.venkit.Lumvara")->isEmptyMobj());

    EXPECT_TRUE(host.unload("Lumvara"));
    // mid(5) skips the five start-up steps. detach has to come before the destructor, while the
    // module is still complete.
    EXPECT_EQ(journal.mid(5), QStringList({"detach", "destroyed"}));
    // Unloading must also clear the name lookup, or bModule() would return a pointer to a deleted
    // module.
    EXPECT_EQ(odrel::BModule::bModule("kemra.venkit.Lumvara"), nullptr);
    EXPECT_FALSE(host.unload("Lumvara"));
}

TEST_F(ShellTest, OnlyNamesWithACreatorMakeModules) {
    odrel::ModuleHost host;
    // The name is announced with no creator behind it, so the host has nothing to call and must
    // ignore it.
    bfactory()->mobj()->set(bfactory()->mobj(), "Unknown", QVariant(), true);
    // The plugin registry is separate and its creators return an int. Announcing on its node must
    // not make the host load a module, even under a name used for modules elsewhere.
    kemra::pluginManager()->insert("Lumvara", [] { return -1; });
    kemra::pluginManager()->mobj()->set(kemra::pluginManager()->mobj(), "Lumvara", QVariant(),
                                        true);
    bfactory()->insert("Null", [](QObject*) -> odrel::BModule* { return nullptr; });
    // A creator may return null. The host passes that on and does not list the name as loaded.
    EXPECT_EQ(host.load("Null"), nullptr);
    EXPECT_TRUE(host.loaded().isEmpty());
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_TRUE(kemra::pluginManager()->contains("Lumvara"));
    EXPECT_EQ(kemra::pluginManager()->creator("Lumvara")(), -1);
}

TEST_F(ShellTest, HostDestructionDetachesTheRemainingModules) {
    {
        // The inner scope ends the host early, so the journal can be checked for what its
        // destructor caused.
        odrel::ModuleHost host;
        announce("A");
        announce("A");  // a second announcement keeps the module
        EXPECT_EQ(host.loaded(), QStringList{"A"});
    }
    EXPECT_EQ(journal.count("setup"), 1);
    // Nothing unloaded the module by hand, so these last two entries come from the host's
    // destruction.
    EXPECT_EQ(journal.mid(journal.size() - 2), QStringList({"detach", "destroyed"}));
}

TEST_F(ShellTest, CenterWidgetPagesAreAddedAndRemovedByKey) {
    odrel::CenterWidget* center = instantiatedCenterWidget();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(instantiatedCenterWidget(nullptr), center);
    QObject owner;
    auto* page = new QWidget;
    EXPECT_TRUE(center->addPage(&owner, "venkit.Lumvara", page));
    // The refused widget gets the center as its parent, so it is freed with it. A refused
    // addPage() leaves ownership with the caller.
    EXPECT_FALSE(center->addPage(&owner, "venkit.Lumvara", new QWidget(center))) << "key in use";
    EXPECT_FALSE(center->addPage(&owner, "x", nullptr));
    EXPECT_EQ(center->page("venkit.Lumvara"), page);
    EXPECT_EQ(center->pageOwner("venkit.Lumvara"), &owner);
    EXPECT_EQ(page->parentWidget(), center);

    // With false the page is not deleted but released without a parent, so the caller owns it
    // again and can add it under another key.
    EXPECT_TRUE(center->removeItem(&owner, "venkit.Lumvara", false));
    EXPECT_EQ(page->parentWidget(), nullptr) << "handed back";
    EXPECT_FALSE(center->removeItem(&owner, "venkit.Lumvara", false));
    EXPECT_TRUE(center->addPage(&owner, "p", page));
    // The page is deleted behind the center's back. Its key must vanish by itself, or page() would
    // return a dangling pointer.
    delete page;
    EXPECT_TRUE(center->pageKeys().isEmpty()) << "a deleted page disappears";

    odrel::setCenterWidgetAvailable(false);
    // The accessor can return null, so callers have to check it before use.
    EXPECT_EQ(instantiatedCenterWidget(), nullptr);
}

TEST_F(ShellTest, StatusBarItemsGoBeforeTheirItem) {
    odrel::StatusBar* bar = instantiatedStatusBar(nullptr);
    ASSERT_NE(bar, nullptr);
    // The stretch is an item with its own key and is present from the start, so it can serve as
    // the anchor on an otherwise empty bar.
    const QString stretch = odrel::StatusBar::stretchKey();
    EXPECT_TRUE(bar->addBeforeItem(nullptr, "venkit.Lumvara.1", stretch, new QLabel("1")));
    // Both labels name the same anchor, and each goes directly before it. The call order is
    // therefore kept: 1, 2, stretch.
    EXPECT_TRUE(bar->addBeforeItem(nullptr, "venkit.Lumvara.2", stretch, new QLabel("2")));
    // Three refusals follow: a key in use, an unknown anchor and a null widget. The key list below
    // shows that none of them left a trace.
    EXPECT_FALSE(bar->addBeforeItem(nullptr, "venkit.Lumvara.1", stretch, new QLabel("x", bar)));
    EXPECT_FALSE(bar->addBeforeItem(nullptr, "k", "missing", new QLabel("y", bar)));
    EXPECT_FALSE(bar->addBeforeItem(nullptr, "k", stretch, nullptr));
    EXPECT_EQ(bar->itemKeys(), QStringList({"venkit.Lumvara.1", "venkit.Lumvara.2", stretch}));
    EXPECT_EQ(qobject_cast<QLabel*>(bar->item("venkit.Lumvara.2"))->text(), "2");
    odrel::setStatusBarAvailable(false);
    EXPECT_EQ(instantiatedStatusBar(nullptr), nullptr);
}

TEST_F(ShellTest, SideBarPagesSwitchAndTheBarCanBeAbsent) {
    odrel::ExpandSideBar* side = instantiatedRightExpandSideWidget();
    ASSERT_NE(side, nullptr);
    EXPECT_TRUE(side->addPage(nullptr, "venkit.Lumvara.Lumvara", new QWidget));
    EXPECT_TRUE(side->addPage(nullptr, "venkit.Lumvara.track", new QWidget));
    EXPECT_FALSE(side->addPage(nullptr, "venkit.Lumvara.track", new QWidget(side))) << "refused";
    EXPECT_TRUE(side->switchTo(nullptr, "venkit.Lumvara.track"));
    EXPECT_EQ(side->currentKey(), "venkit.Lumvara.track");
    // An unknown key is refused and the current page stays, so a failed switch does not leave the
    // bar blank.
    EXPECT_FALSE(side->switchTo(nullptr, "none"));
    EXPECT_EQ(side->currentKey(), "venkit.Lumvara.track");
    odrel::setRightExpandSideBarAvailable(false);
    EXPECT_EQ(instantiatedRightExpandSideWidget(), nullptr);
    odrel::setRightExpandSideBarAvailable(true);
    EXPECT_EQ(instantiatedRightExpandSideWidget(), side) << "switching off keeps the bar";
}

TEST_F(ShellTest, NavigationEntriesFormAJsonArrayUnderTheirGroup) {
    QObject owner;
    // The last argument is the position: -1 adds at the end, 0 puts the entry first. "Lumvara" and
    // "Other" are appended and "First" goes before them, which gives the order First, Lumvara,
    // Other.
    kemra::ModuleObject* entry = kx::roskel::registerPage(&owner, "Lumvara", "robot.pack", "", -1);
    entry->set(&owner, "nav", QVariant("venkit.Lumvara"), true);
    kx::roskel::registerPage(&owner, "Other", "robot.pack", "", -1)->set(&owner, "nav", "venkit.B");
    kx::roskel::registerPage(&owner, "First", "robot.pack", "", 0)->set(&owner, "nav", "venkit.C");

    // The group "robot.pack" is stored with a "page" level between its parts, as
    // "robot.page.pack", and the entries sit in a further child "page".
    kemra::ModuleObject* list = kemra::m("roskel.page")->r("robot.page.pack")->c("page");
    const QJsonArray entries = list->exportToJson(true).toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toObject().value("nav"), "venkit.C");
    EXPECT_EQ(entries[1].toObject().value("label"), "Lumvara");
    EXPECT_EQ(entries[1].toObject().value("group"), "robot.pack");
    EXPECT_EQ(entries[1].toObject().value("nav"), "venkit.Lumvara");

    QJsonArray kept = entries;
    kept.removeAt(1);
    // An entry is removed by exporting the list, dropping the element and importing the rest. The
    // first flag must be true, because a merge would keep what the new array no longer holds.
    list->importFromJson(&owner, kept, true, true, true);
    EXPECT_EQ(list->exportToJson(true).toArray(), kept);
}

TEST_F(ShellTest, SettingPageHasTitleAndContentAndOwnsItsWidget) {
    QObject owner;
    QWidget parentWidget;
    // The page has two parents: the QObject belongs to owner, while its widget is placed under
    // parentWidget.
    auto* page = new tarnel::BaseSettingPage("venkit", "Lumvara", &parentWidget, &owner);
    EXPECT_EQ(page->parent(), &owner);
    EXPECT_EQ(page->name(), "venkit");
    ASSERT_NE(page->wgt(), nullptr);
    EXPECT_EQ(page->wgt()->parentWidget(), &parentWidget);
    EXPECT_EQ(qobject_cast<QLabel*>(page->titleWgt())->text(), "Lumvara");
    EXPECT_EQ(page->titleWgt()->parentWidget(), page->wgt());
    EXPECT_EQ(page->contentWgt()->parentWidget(), page->wgt());
    // The content area comes without a layout because a QWidget accepts only one; the page's user
    // installs their own.
    EXPECT_EQ(page->contentWgt()->layout(), nullptr);
    page->startRender();
    EXPECT_EQ(page->renderStarts(), 1);
    // QPointer turns null when its widget is destroyed. This proves that deleting the page also
    // deletes the widget, although parentWidget is still alive.
    QPointer<QWidget> widget = page->wgt();
    delete page;
    EXPECT_TRUE(widget.isNull());
}

TEST_F(ShellTest, PhysicalButtonsAreRecordedAndCanBePressed) {
    QObject owner;
    std::vector<bool> gas;
    // The callback holds a reference to the local vector, so the button must not be pressed once
    // this case has ended.
    QList<tarnel::PhysicalButton> first{
        {"ProtectGas", QIcon(), QIcon(), [&](bool pressed) { gas.push_back(pressed); }},
        {"Empty", QIcon(), QIcon(), nullptr}};
    registerPhysicalButtons(&owner, "Lumvara", first, {}, {"x"});
    const tarnel::PhysicalButtonPage* page = tarnel::physicalButtonPage("Lumvara");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->owner, &owner);
    EXPECT_EQ(page->first.size(), 2);
    EXPECT_TRUE(page->second.isEmpty());
    EXPECT_EQ(page->list, QStringList{"x"});

    EXPECT_TRUE(tarnel::pressPhysicalButton("Lumvara", "ProtectGas", true));
    // False covers several causes: this button has no callback, the next name is unknown, then the
    // page is unknown, and later the page is disabled.
    EXPECT_FALSE(tarnel::pressPhysicalButton("Lumvara", "Empty", true));
    EXPECT_FALSE(tarnel::pressPhysicalButton("Lumvara", "Missing", true));
    EXPECT_FALSE(tarnel::pressPhysicalButton("Other", "ProtectGas", true));
    enableRegisterPhysicalButtons(&owner, "Lumvara", false);
    EXPECT_FALSE(tarnel::pressPhysicalButton("Lumvara", "ProtectGas", false)) << "disabled";
    enableRegisterPhysicalButtons(&owner, "Lumvara", true);
    EXPECT_TRUE(tarnel::pressPhysicalButton("Lumvara", "ProtectGas", false));
    // Only delivered presses are stored: the first true and the last false. The press made while
    // the page was disabled is not caught up after enabling.
    EXPECT_EQ(gas, std::vector<bool>({true, false}));
    // Each enable call is recorded in order, so the earlier false stays visible although the page
    // ended up enabled.
    ASSERT_EQ(tarnel::physicalButtonEnables().size(), 2);
    EXPECT_FALSE(tarnel::physicalButtonEnables()[0].enabled);
    EXPECT_EQ(tarnel::physicalButtonEnables()[1].pageName, "Lumvara");
}

TEST_F(ShellTest, ProgramEditorRegistryRecordsReplacesAndAppends) {
    tarnel::TlManager* tl = tarnel::TlManager::getTlManager();
    tl->addInsGroupInsList("LaserWeld", {"LaserOn"}, false);
    tl->addCmdKeyword("LaserOn");
    tl->addSkeleton("s_LaserOn", "LaserOn($#cmb#data$)");
    // The same key is registered again; the later text replaces the earlier one, while both calls
    // stay in the record.
    tl->addSkeleton("s_LaserOn", "LaserOn()");
    tl->addPattern("c_LaserOn", "^\\s*LaserOn\\s*$");
    tl->addInsDefault("LaserOn", "");
    tl->addInsUsage("LaserOn", "usage");
    // Unlike a skeleton, a group that is named again grows: the new instructions go after LaserOn.
    tl->addInsGroupInsList("LaserWeld", {"LaserOff", "LsMoveL"}, false);
    tl->addInsGroup("Laser Weld Ins", "LaserWeld");
    int made = 0;
    // Only the function is stored. No widget is made until someone calls it with a parent, which
    // the counter confirms below.
    tl->addInsertWidget("LaserOn", [&](QWidget* parent) {
        ++made;
        return new tarnel::BaseContentWidget(parent);
    });

    EXPECT_EQ(tl->skeleton("s_LaserOn"), "LaserOn()");
    EXPECT_TRUE(tl->hasPattern("c_LaserOn"));
    EXPECT_FALSE(tl->hasPattern("c_venkit_point_name"));
    EXPECT_TRUE(tl->hasInsDefault("LaserOn"));
    EXPECT_EQ(tl->groupInsList("LaserWeld"), QStringList({"LaserOn", "LaserOff", "LsMoveL"}));
    ASSERT_EQ(tl->insGroups().size(), 1);
    EXPECT_EQ(tl->insGroups()[0], qMakePair(QString("Laser Weld Ins"), QString("LaserWeld")));
    // Each registration counts, the repeated ones too: two instruction lists, two skeletons and
    // six single calls.
    EXPECT_EQ(tl->calls().size(), 10);
    EXPECT_EQ(tl->calls()[0].op, "addInsGroupInsList");
    // Index 7 is the second addInsGroupInsList call, and its list is recorded as one text joined
    // by commas.
    EXPECT_EQ(tl->calls()[7].value, "LaserOff,LsMoveL");

    QWidget parent;
    tarnel::BaseContentWidget* editor = tl->insertWidget("LaserOn")(&parent);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(editor->parentWidget(), &parent);
    // The base widget accepts insert and replace and yields no text or JSON, so an editor has to
    // override the conversions to produce anything.
    EXPECT_TRUE(editor->CheckInsert());
    EXPECT_TRUE(editor->CheckReplace());
    EXPECT_TRUE(editor->ToString().isEmpty());
    EXPECT_TRUE(editor->ToJsonValue().isNull());
    // A name without a registered widget gives an empty function. Calling it would throw, so it
    // has to be tested first.
    EXPECT_FALSE(static_cast<bool>(tl->propertyWidget("LaserOn")));
}

}  // namespace
