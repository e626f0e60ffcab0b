/*
 * Calls the functions that plugins use to reach their module by name, and checks both the answer
 * and the effect on the shell, the buttons or the log. Two tests run all functions of a shared
 * table against an empty and an unknown name; the rest load a recording plugin through the fixture
 * and look at one function each. An answer of 0 often covers a refused request too, so the tests
 * compare the resulting state as well.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QTemporaryDir>

#include "host_test_support.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

namespace hosttest {
namespace {

using PluginFunctionsTest = HostTest;

// Every plugin function with a widget that may be placed; answers only.
struct FunctionCase {
    const char* name;
    // Takes the plugin name and returns the function's answer; the other arguments are fixed
    // harmless values.
    std::function<int(const QString&)> call;
};

std::vector<FunctionCase> allFunctions() {
    return {
        {"CreateCenterWidget",
         [](const QString& n) { return venkit::CreateCenterWidget(n, nullptr); }},
        {"GetPluginNoUniqueWidget",
         [](const QString& n) {
             // This address is no real widget; it is compared and not dereferenced. For a name
             // that is refused, the output must stay as it was.
             QWidget* out = reinterpret_cast<QWidget*>(0x10);
             const int result = venkit::GetPluginNoUniqueWidget(n, out);
             EXPECT_EQ(out, reinterpret_cast<QWidget*>(0x10));
             return result;
         }},
        {"CreateStatusBar",
         [](const QString& n) { return venkit::CreateStatusBar(n, nullptr, 1); }},
        {"CreateRightExpandWidgte",
         [](const QString& n) { return venkit::CreateRightExpandWidgte(n, nullptr, "side"); }},
        {"ChangePhyButtonStatus",
         [](const QString& n) { return venkit::ChangePhyButtonStatus(n, n, true); }},
        {"ChangeModelWindowStatus",
         [](const QString& n) { return venkit::ChangeModelWindowStatus(n, true); }},
        {"ChangeFullScreen", [](const QString& n) { return venkit::ChangeFullScreen(n, true); }},
        {"ThrowLog",
         [](const QString& n) { return venkit::ThrowLog(n, venkit::enThrowLogLevel::Info, "x"); }},
        {"CreatePhyButtonList",
         [](const QString& n) { return venkit::CreatePhyButtonList(n, n, {}, {}, {}); }},
        {"GetPluginDataPath",
         [](const QString& n) {
             // Preset text shows that a refused call leaves the output string alone.
             QString out = "unchanged";
             const int result = venkit::GetPluginDataPath(out, n);
             EXPECT_EQ(out, "unchanged");
             return result;
         }},
    };
}

TEST_F(PluginFunctionsTest, EmptyNameAnswersMinusOneSilently) {
    for (const FunctionCase& function : allFunctions()) {
        // Names the table row in a failure message, as all rows share the same expectations.
        SCOPED_TRACE(function.name);
        kemra::clearLoggedLines();
        // A null QString and an empty one are different values in Qt, so both are tried.
        EXPECT_EQ(function.call(QString()), -1);
        EXPECT_EQ(function.call(""), -1);
        EXPECT_TRUE(kemra::loggedLines().isEmpty());
    }
}

TEST_F(PluginFunctionsTest, NameWithoutModuleAnswersMinusTwoWithOneErrorLine) {
    for (const FunctionCase& function : allFunctions()) {
        SCOPED_TRACE(function.name);
        kemra::clearLoggedLines();
        EXPECT_EQ(function.call("Nobody"), -2);
        // Asserted before the line is read, because at(0) needs an entry.
        ASSERT_EQ(kemra::loggedLines().size(), 1);
        const QString line = kemra::loggedLines().at(0).text;
        EXPECT_TRUE(line.startsWith("[E|"));
        // The line carries the full module name, with "kemra.venkit." put before the name passed
        // in.
        EXPECT_TRUE(line.endsWith("<venkit interfacemanager>kemra.venkit.Nobody unuseful"));
    }
}

TEST_F(PluginFunctionsTest, AnswersFollowTheModuleFromCreationToDestruction) {
    const QString name = uniqueName();
    auto throwLog = [&] { return venkit::ThrowLog(name, venkit::enThrowLogLevel::Info, "hi"); };
    EXPECT_EQ(throwLog(), -2);
    registerAndLoad(name);
    EXPECT_EQ(throwLog(), 0);
    ASSERT_TRUE(host->unload(name));
    EXPECT_EQ(throwLog(), -2);
    // Of the three calls, the one made while the module existed got through to the application.
    EXPECT_EQ(tarnel::ManagerHelper::instance()->thrownLogs().size(), 1);
}

TEST_F(PluginFunctionsTest, PluginMayCallThemFromItsConstructorBeforeSetup) {
    const QString name = uniqueName();
    // The start values differ from the expected ones, so a creator that did not run would be
    // noticed.
    int centre = 1;
    QWidget* out = reinterpret_cast<QWidget*>(0x10);
    QWidget widget;
    venKitFactory().regist(name, [&](QObject* parent) -> venkit::PluginBase* {
        auto* plugin = new BarePlugin(parent);
        // With this flag a loaded module hands its widget out, as a test below shows; asked from
        // within the creator, the answer is still null.
        plugin->setUniquePluginWidget(false);
        // The module can already be found by name here, although the creator has not yet returned
        // its plugin.
        centre = venkit::CreateCenterWidget(name, &widget);
        venkit::GetPluginNoUniqueWidget(name, out);
        return plugin;
    });
    EXPECT_EQ(centre, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(venkit::ChangeFullScreen(name, true), 0);
}

TEST_F(PluginFunctionsTest, CentreWidgetBecomesTheContentOfTheSettingPage) {
    const QString name = uniqueName();
    registerAndLoad(name);
    auto* widget = new QWidget();
    EXPECT_EQ(venkit::CreateCenterWidget(name, widget), 0);
    // The page's content widget becomes the parent, so the heap-allocated widget is deleted along
    // with it.
    EXPECT_EQ(widget->parentWidget(), settingPage(name)->contentWgt());
    // A null widget is answered with 0 but adds nothing, so the layout still holds one item.
    EXPECT_EQ(venkit::CreateCenterWidget(name, nullptr), 0);
    EXPECT_EQ(settingPage(name)->contentWgt()->layout()->count(), 1);
}

TEST_F(PluginFunctionsTest, UniquePluginWidgetIsNotHandedOut) {
    const QString unique = uniqueName("_unique");
    const QString shared = uniqueName("_shared");
    registerAndLoad(unique);
    PluginOptions options;
    options.unique = false;
    registerAndLoad(shared, options);
    kemra::clearLoggedLines();

    QWidget* out = reinterpret_cast<QWidget*>(0x10);
    // The refusal also answers 0, so a caller has to check the pointer. It is set to null rather
    // than left alone, unlike for a name without a module.
    EXPECT_EQ(venkit::GetPluginNoUniqueWidget(unique, out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(countLogged("Venkit::getPluginUniqueWidget : venkit"), 1);
    EXPECT_EQ(countLogged("venkit is  UniqueWidget! can not be Catch!"), 1);

    EXPECT_EQ(venkit::GetPluginNoUniqueWidget(shared, out), 0);
    // Here the widget handed out is that of the setting page.
    EXPECT_EQ(out, settingPage(shared)->wgt());
}

TEST_F(PluginFunctionsTest, StatusBarItemsArePlacedBeforeTheStretchItem) {
    const QString name = uniqueName();
    registerAndLoad(name);
    // For this function 1 means placed. A null widget and a number already in use both give 0.
    EXPECT_EQ(venkit::CreateStatusBar(name, new QWidget(), 1), 1);
    EXPECT_EQ(venkit::CreateStatusBar(name, new QWidget(), 2), 1);
    EXPECT_EQ(venkit::CreateStatusBar(name, nullptr, 3), 0);
    QWidget again;
    EXPECT_EQ(venkit::CreateStatusBar(name, &again, 1), 0);
    const QString prefix = "venkit." + name + ".";
    // Keys are built as "venkit.<name>.<number>". The stretch item stays last, so later items go
    // in before it.
    EXPECT_EQ(instantiatedStatusBar()->itemKeys(),
              QStringList({prefix + "1", prefix + "2", odrel::StatusBar::stretchKey()}));

    odrel::setStatusBarAvailable(false);
    QWidget third;
    // With no status bar the call answers 0, the same as for a refused item.
    EXPECT_EQ(venkit::CreateStatusBar(name, &third, 3), 0);
}

TEST_F(PluginFunctionsTest, SideBarPagesUseThePluginNameForAnEmptyKey) {
    const QString name = uniqueName();
    registerAndLoad(name);
    auto* page = new QWidget();
    auto* again = new QWidget();
    EXPECT_EQ(venkit::CreateRightExpandWidgte(name, page, ""), 0);
    // The empty key above was stored under the plugin name, so passing that name explicitly
    // collides with it and is refused.
    EXPECT_EQ(venkit::CreateRightExpandWidgte(name, again, name), -1);
    EXPECT_EQ(venkit::CreateRightExpandWidgte(name, nullptr, "other"), -1);
    EXPECT_EQ(instantiatedRightExpandSideWidget()->pageKeys(),
              QStringList({"venkit." + name + "." + name}));
    // A refused page was not taken over and still belongs to the caller.
    delete again;

    odrel::setRightExpandSideBarAvailable(false);
    kemra::clearLoggedLines();
    QWidget missing;
    EXPECT_EQ(venkit::CreateRightExpandWidgte(name, &missing, "other"), -1);
    // A missing side bar leaves an error line, so this -1 can be told from the others in the log.
    EXPECT_TRUE(logged("[E|"));
}

TEST_F(PluginFunctionsTest, SwitchShowsTheSideBarAndAnEmptyNameHidesIt) {
    const QString name = uniqueName();
    registerAndLoad(name);
    odrel::ExpandSideBar* bar = instantiatedRightExpandSideWidget();
    ASSERT_EQ(venkit::CreateRightExpandWidgte(name, new QWidget(), "tracking"), 0);
    // Hidden first, so that a bar seen later was shown by the switch call.
    bar->setVisible(false);

    // An unknown page still answers 0, and the bar stays hidden.
    EXPECT_EQ(venkit::SwitchRightExpandWidgte(name, "unknown"), 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(venkit::SwitchRightExpandWidgte(name, "tracking"), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->currentKey(), "venkit." + name + ".tracking");

    EXPECT_EQ(venkit::SwitchRightExpandWidgte("", "tracking"), 0);
    EXPECT_FALSE(bar->isVisible());
    // Shown again, so that the next call has something to hide. An unknown plugin name answers -2
    // and hides the bar all the same.
    bar->setVisible(true);
    EXPECT_EQ(venkit::SwitchRightExpandWidgte("Nobody", "tracking"), -2);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(PluginFunctionsTest, ThrowLogMapsLevelsToTheApplicationsTexts) {
    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    // Values outside the named levels, here 7 and -1, fall back to "info".
    const std::vector<std::pair<int, QString>> cases = {
        {0, "info"}, {1, "warning"}, {2, "error"}, {7, "info"}, {-1, "info"}};
    for (const auto& [level, text] : cases) {
        SCOPED_TRACE(level);
        EXPECT_EQ(venkit::ThrowLog(name, static_cast<venkit::enThrowLogLevel>(level), "message"),
                  0);
        const tarnel::ManagerHelper::ThrownLog last =
            tarnel::ManagerHelper::instance()->thrownLogs().last();
        // The entry names the module as its owner, not the plugin object.
        EXPECT_EQ(last.owner, created);
        EXPECT_EQ(last.level, text);
        EXPECT_EQ(last.text, "message");
    }
}

TEST_F(PluginFunctionsTest, ButtonListsReachTheApplicationConverted) {
    QTemporaryDir icons;
    const QString pressedPath = icons.filePath("pressed.png");
    const QString releasedPath = icons.filePath("released.png");
    // Two plain colours make it visible if the pressed and the released icon are swapped.
    QImage pressedImage(8, 8, QImage::Format_RGB32);
    pressedImage.fill(Qt::red);
    ASSERT_TRUE(pressedImage.save(pressedPath));
    QImage releasedImage(8, 8, QImage::Format_RGB32);
    releasedImage.fill(Qt::blue);
    ASSERT_TRUE(releasedImage.save(releasedPath));

    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    QList<bool> presses;
    auto record = [&presses](bool pressed) { presses.append(pressed); };
    // The second button has empty icon paths and must still be passed on.
    const QList<venkit::PhysicalButton> first = {{"Work mode", pressedPath, releasedPath, record},
                                                 {"Wiring", "", "", record}};
    const QList<venkit::PhysicalButton> second = {{"Red Light", "", "", record}};

    EXPECT_EQ(venkit::CreatePhyButtonList(name, name, first, second, {""}), 0);

    const tarnel::PhysicalButtonPage* page = tarnel::physicalButtonPage(name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->owner, created);
    ASSERT_EQ(page->first.size(), 2);
    ASSERT_EQ(page->second.size(), 1);
    // The two lists stay apart and keep their order.
    EXPECT_EQ(page->first.at(0).name, "Work mode");
    EXPECT_EQ(page->first.at(1).name, "Wiring");
    EXPECT_EQ(page->second.at(0).name, "Red Light");
    EXPECT_EQ(page->list, QStringList({""}));
    // Reads a pixel near the middle of the 8 by 8 icon, which is enough as each image has one
    // colour.
    auto colour = [](const QIcon& icon) { return icon.pixmap(8, 8).toImage().pixelColor(4, 4); };
    EXPECT_EQ(colour(page->first.at(0).pressedIcon), QColor(Qt::red));
    EXPECT_EQ(colour(page->first.at(0).unpressedIcon), QColor(Qt::blue));

    // One press goes to a button of each list. Both share the callback, so the recorded values
    // show that it is called with the pressed state unchanged.
    EXPECT_TRUE(tarnel::pressPhysicalButton(name, "Work mode", true));
    EXPECT_TRUE(tarnel::pressPhysicalButton(name, "Red Light", false));
    EXPECT_EQ(presses, QList<bool>({true, false}));
}

TEST_F(PluginFunctionsTest, EmptyButtonListsStillRegisterThePage) {
    const QString name = uniqueName();
    registerAndLoad(name);
    EXPECT_EQ(venkit::CreatePhyButtonList(name, name, {}, {}, {}), 0);
    const tarnel::PhysicalButtonPage* page = tarnel::physicalButtonPage(name);
    // The page must exist even without buttons; a null page would also make the reads below
    // invalid.
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->first.isEmpty());
    EXPECT_TRUE(page->second.isEmpty());
}

TEST_F(PluginFunctionsTest, ButtonStatusGoesToTheApplication) {
    const QString name = uniqueName();
    venkit::Venkit* created = registerAndLoad(name);
    EXPECT_EQ(venkit::ChangePhyButtonStatus(name, "Lumvara", false), 0);
    const auto enables = tarnel::physicalButtonEnables();
    ASSERT_EQ(enables.size(), 1);
    EXPECT_EQ(enables.at(0).owner, created);
    // The page name arrives as passed in and need not match the plugin's name.
    EXPECT_EQ(enables.at(0).pageName, "Lumvara");
    EXPECT_FALSE(enables.at(0).enabled);
}

TEST_F(PluginFunctionsTest, ModalAndFullScreenAnswerZeroWhateverHappened) {
    const QString name = uniqueName();
    // Starts the value at 0, so that the change to 1 and back can be followed.
    kemra::m()->regist(nullptr, "tarnel.msg._")->set(nullptr, QVariant(0));
    registerAndLoad(name);
    EXPECT_EQ(venkit::ChangeModelWindowStatus(name, false), 0);  // no change
    EXPECT_EQ(venkit::ChangeModelWindowStatus(name, true), 0);
    EXPECT_EQ(kemra::m("tarnel.msg._")->getInt(0), 1);
    // The module refuses because it has no centre widget, but the answer is 0 all the same, so a
    // caller cannot learn of the refusal from it.
    EXPECT_EQ(venkit::ChangeFullScreen(name, true), 0);  // no centre widget: refused
    EXPECT_EQ(venkit::ChangeModelWindowStatus(name, false), 0);
    EXPECT_EQ(kemra::m("tarnel.msg._")->getInt(0), 0);
}

TEST_F(PluginFunctionsTest, DataPathIsRelativeAndNotCreated) {
    // Uses a fixed name because the expected path is spelled out below.
    registerAndLoad("Lumvara");
    QString out;
    EXPECT_EQ(venkit::GetPluginDataPath(out, "Lumvara"), 0);
    EXPECT_EQ(out, "venkits/client/Lumvara/");
    // The function only builds the path; a plugin that wants to store data there must create the
    // folder itself.
    EXPECT_FALSE(QDir("venkits/client/Lumvara").exists());
}

}  // namespace
}  // namespace hosttest
