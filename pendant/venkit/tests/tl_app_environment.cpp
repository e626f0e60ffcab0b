// One QApplication for the whole test program: editors are widgets.
#include <gtest/gtest.h>

#include <QApplication>

// Fontconfig keeps what it parsed from its configuration files for the life of the process, and
// Qt's offscreen platform never lets it go; that is not the framework's memory.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

int argc = 1;
char name[] = "venkit_tl_tests";
char* argv[] = {name, nullptr};
// Kept until the process ends: deleting it makes the offscreen platform leak its screen.
QApplication* application = nullptr;

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QApplication::instance() == nullptr) {
            application = new QApplication(argc, argv);
        }
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
