/*
 * Runs recording plugins through a module host and gives tests ways to look at the result. A test
 * registers a creator, the host builds the module, and the plugin appends its steps to a journal
 * shared with the fixture. Registries, shell, buttons and logged lines are process-wide, so SetUp
 * clears them before it creates the host.
 */
#include "host_test_support.h"

#include <QJsonValue>
#include <stdexcept>

#include "kemra/creatormanager.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

namespace hosttest {

RecordingPlugin::RecordingPlugin(QObject* parent, Journal journal, PluginOptions options)
    : venkit::PluginBase(parent), journal(std::move(journal)), options(std::move(options)) {
    // The parameters hide the members of the same name and have been moved from, so the stored
    // values must be read through this.
    setDefaultGlobalSheet(this->options.defaultGlobalSheet);
    setPluginLabel(this->options.label);
    setUniquePluginWidget(this->options.unique);
    this->journal->append("constructed");
}

RecordingPlugin::~RecordingPlugin() {
    // The journal is shared, so a test can still read this entry once the plugin is gone.
    journal->append("destroyed");
}

void RecordingPlugin::step(const QString& name) {
    journal->append(name);
    if (options.onStep) {
        options.onStep(name);
    }
    // The throw comes after the journal entry and the callback, so both see the failing step. An
    // empty throwIn matches no step, as each step has a name.
    if (options.throwIn == name) {
        throw std::runtime_error("boom");
    }
}

void HostTest::SetUp() {
    kemra::m()->reset();
    bfactory()->reset();
    kemra::pluginManager()->reset();
    odrel::resetShell();
    tarnel::resetPhysicalButtons();
    tarnel::ManagerHelper::instance()->reset();
    kemra::clearLoggedLines();
    host = std::make_unique<odrel::ModuleHost>();
}

void HostTest::TearDown() {
    host.reset();
    odrel::resetShell();
}

QString HostTest::uniqueName(const QString& suffix) {
    // Counts across all tests of the process, so a repeated test gets new names too. The second
    // call overall, made in test Foo with suffix "_x", gives "Foo_2_x".
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString("%1_%2%3")
        .arg(QString::fromLatin1(info->name()).replace('/', '_'))
        .arg(++counter)
        .arg(suffix);
}

venkit::PluginCreator HostTest::recordingCreator(PluginOptions options) {
    // Copies the shared journal instead of capturing this, so the creator does not depend on the
    // fixture's lifetime.
    Journal target = journal;
    return [target, options](QObject* parent) -> venkit::PluginBase* {
        return new RecordingPlugin(parent, target, options);
    };
}

venkit::Venkit* HostTest::registerAndLoad(const QString& name, PluginOptions options) {
    venKitFactory().regist(name, recordingCreator(std::move(options)));
    return module(name);
}

venkit::Venkit* HostTest::module(const QString& name) const {
    // The result is null both for an unknown name and for a module of another type.
    return dynamic_cast<venkit::Venkit*>(host->module(name));
}

venkit::PluginSettingPage* HostTest::settingPage(const QString& name) const {
    venkit::Venkit* owner = module(name);
    return owner ? owner->findChild<venkit::PluginSettingPage*>() : nullptr;
}

int HostTest::countLogged(const QString& text) {
    int count = 0;
    for (const kemra::LoggedLine& line : kemra::loggedLines()) {
        if (line.directory == "./log/venkit" && line.baseName == "log" &&
            line.text.contains(text)) {
            ++count;
        }
    }
    return count;
}

int HostTest::loggedAt(const QString& text) {
    const auto lines = kemra::loggedLines();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).text.contains(text)) {
            return i;
        }
    }
    return -1;
}

QJsonArray HostTest::navigationEntries() {
    return kemra::m("roskel.page.robot.page.pack.page")->exportToJson(true).toArray();
}

}  // namespace hosttest
