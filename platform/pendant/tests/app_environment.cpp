#include <gtest/gtest.h>

#include <QApplication>

namespace {

int argc = 1;
char name[] = "pendant_app_sim_tests";
char* argv[] = {name, nullptr};
// Kept until the process ends: deleting it makes the offscreen platform leak its screen.
QApplication* application = nullptr;

// One application object for every test of the binary; widgets need it.
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!application) {
            application = new QApplication(argc, argv);
        }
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
