// The robot-state nodes are made before the facade: the bus looks them up once.

#include <gtest/gtest.h>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"

namespace {

class FacadeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        for (const QString& key : facade_test::kWatchedNodes)
            kemra::m()->regist(nullptr, key);
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FacadeEnvironment);

}  // namespace
