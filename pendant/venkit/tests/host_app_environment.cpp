#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "kemra/qflog.h"

// Fontconfig, loaded by Qt for the first widget, keeps its parsed configuration for the life of
// the process; that memory is not the framework's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

int argc = 1;
char name[] = "venkit_host_tests";
char* argv[] = {name, nullptr};
// Kept until the process ends: deleting it makes the offscreen platform leak its screen.
QApplication* application = nullptr;
QTemporaryDir* logRoot = nullptr;

// One application object for every test of the binary; log files go to a temporary folder.
class HostEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!application) {
            application = new QApplication(argc, argv);
        }
        logRoot = new QTemporaryDir();
        kemra::setLogRoot(logRoot->path());
    }
    void TearDown() override {
        delete logRoot;
        logRoot = nullptr;
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new HostEnvironment);

}  // namespace
