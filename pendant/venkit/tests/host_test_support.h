#pragma once
// Plugins that record their steps and a fixture that runs them through the stand-in's module
// host on a clean application state.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "odrel/modulehost.h"
#include "venkit/plugincommon.h"
#include "venkit/venkit.h"

namespace hosttest {

struct PluginOptions {
    bool defaultGlobalSheet = true;
    QString label;
    bool unique = true;
    // The step named here throws after it is recorded.
    QString throwIn;
    // Called with each step name when the step runs.
    std::function<void(const QString&)> onStep;
};

using Journal = std::shared_ptr<QStringList>;

// Records "constructed", each lifecycle step and "destroyed" into its journal.
class RecordingPlugin : public venkit::PluginBase {
  public:
    RecordingPlugin(QObject* parent, Journal journal, PluginOptions options);
    ~RecordingPlugin() override;

    void init() override { step("init"); }
    void afterInit() override { step("afterInit"); }
    void render() override { step("render"); }
    void idle() override { step("idle"); }
    void detach() override { step("detach"); }

  private:
    void step(const QString& name);

    Journal journal;
    PluginOptions options;
};

// Overrides none of the lifecycle steps.
class BarePlugin : public venkit::PluginBase {
  public:
    using venkit::PluginBase::PluginBase;
};

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A plugin name of this test only.
    static QString uniqueName(const QString& suffix = QString());
    venkit::PluginCreator recordingCreator(PluginOptions options = {});
    // Registers a recording plugin; the module host creates its module at once.
    venkit::Venkit* registerAndLoad(const QString& name, PluginOptions options = {});
    venkit::Venkit* module(const QString& name) const;
    venkit::PluginSettingPage* settingPage(const QString& name) const;

    // File lines of the framework's log that contain text.
    static int countLogged(const QString& text);
    static bool logged(const QString& text) { return countLogged(text) > 0; }
    // Index of the first framework log line containing text, -1 when none.
    static int loggedAt(const QString& text);
    static QJsonArray navigationEntries();

    Journal journal = std::make_shared<QStringList>();
    std::unique_ptr<odrel::ModuleHost> host;
};

}  // namespace hosttest
