// One application for the whole binary (screens and fonts need it) and the framework's log
// files in a temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "kemra/qflog.h"

namespace {

int argc = 1;
char name[] = "lumvex_uiscale_tests";
char* argv[] = {name, nullptr};
// Kept until the process ends: deleting it makes the offscreen platform leak its screen.
QApplication* application = nullptr;
QTemporaryDir* logRoot = nullptr;

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!application)
            application = new QApplication(argc, argv);
        if (!logRoot)
            logRoot = new QTemporaryDir();
        kemra::setLogRoot(logRoot->path());
    }
    void TearDown() override {
        delete logRoot;
        logRoot = nullptr;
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
