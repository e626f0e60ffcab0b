// One application per process, the robot-state nodes made before the facade (the bus looks
// them up once), and the framework's log files in a temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"

namespace {

int argc = 1;
char name[] = "venkit_facade_tests";
char* argv[] = {name, nullptr};
// Kept until the process ends, as the offscreen platform leaks its screen when deleted.
QApplication* application = nullptr;
QTemporaryDir* logRoot = nullptr;

class FacadeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!application)
            application = new QApplication(argc, argv);
        if (!logRoot)
            logRoot = new QTemporaryDir();
        kemra::setLogRoot(logRoot->path());
        for (const QString& key : facade_test::kWatchedNodes)
            kemra::m()->regist(nullptr, key);
    }
    void TearDown() override {
        delete logRoot;
        logRoot = nullptr;
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FacadeEnvironment);

}  // namespace

// fontconfig, loaded by Qt for the first widget, never frees its configuration; the leak is
// outside this code base and only that library is exempted.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}
