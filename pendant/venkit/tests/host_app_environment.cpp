/*
 * Points kemra's log root at a temporary folder before the first test runs and deletes that folder
 * after the last one; googletest owns the registered environment object.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "kemra/qflog.h"

namespace {

QTemporaryDir* logRoot = nullptr;

// Log files go to a temporary folder.
class HostEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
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
