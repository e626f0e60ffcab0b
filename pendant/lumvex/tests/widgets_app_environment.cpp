// The plugin's resources, which the plugin library registers when it is loaded; the test program
// links the plugin's code as a static library and registers them itself.

#include <gtest/gtest.h>

#include <QtGlobal>

// Outside any namespace, as the resource initialisers are declared there.
static void initPluginResources() {
    Q_INIT_RESOURCE(lumvex_asset);
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace {

class ResourceEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { initPluginResources(); }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ResourceEnvironment);

}  // namespace
