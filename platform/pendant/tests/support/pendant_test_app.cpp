#include "pendant_test_app.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "kemra/qflog.h"

namespace pendant_test {

QApplication& application() {
    static int argc = 1;
    static char name[] = "pendant_tests";
    static char* argv[] = {name, nullptr};
    // Kept until the process ends: deleting it makes the offscreen platform leak its screen.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

namespace {

// The application's log files go to a folder of the test program's own.
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        application();
        m_logRoot = std::make_unique<QTemporaryDir>();
        kemra::setLogRoot(m_logRoot->path());
    }
    void TearDown() override { m_logRoot.reset(); }

  private:
    std::unique_ptr<QTemporaryDir> m_logRoot;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
}  // namespace pendant_test

// fontconfig, loaded by Qt for the first widget, never frees its configuration; the leak is
// outside this code base and only that library is exempted.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}
