// The robot-state nodes made before the facade (the bus looks
// them up once), and the framework's log files in a temporary folder.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"

namespace {

QTemporaryDir* logRoot = nullptr;

class FacadeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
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
