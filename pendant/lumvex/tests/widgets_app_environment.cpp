// One application for the whole binary (widgets, fonts and the plugin's resources need it).

#include <gtest/gtest.h>

#include <QApplication>

// Outside any namespace, as the resource initialiser is declared there.
static void initPluginResources() {
    Q_INIT_RESOURCE(lumvex_asset);
}

namespace {

int argc = 1;
char name[] = "lumvex_widget_tests";
char* argv[] = {name, nullptr};

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Kept until the process ends: deleting it makes the offscreen platform leak its screen.
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        initPluginResources();
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

// fontconfig, loaded by Qt for the first widget, never frees its configuration; the leak is
// outside this code base and only that library is exempted.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}
