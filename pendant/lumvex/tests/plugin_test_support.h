#pragma once
// The laser-welding plugin loaded by name through the application's module driver.

#include <memory>

#include "odrel/modulehost.h"
#include "shell_test_support.h"

class LaserWeldPage;
class ShowStatusBar;

namespace venkit {
class Lumvara;
class Venkit;
}  // namespace venkit

namespace shelltest {

class PluginTest : public ShellTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    venkit::Venkit* module() const;
    venkit::Lumvara* plugin() const;
    LaserWeldPage* page() const;
    // The plugin's status-bar item.
    ShowStatusBar* indicator() const;
    // True when the indicator shows the virtual-welding icon, false for the real one.
    bool showsVirtual() const;

    std::unique_ptr<odrel::ModuleHost> host;
};

}  // namespace shelltest
