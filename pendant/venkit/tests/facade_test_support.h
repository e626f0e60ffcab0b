#pragma once
// Shared helpers of the facade tests: the application and the facade made once per process,
// a clean stand-in per test, log lines, and waiting on the event loop instead of sleeping.

#include <gtest/gtest.h>

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "kemra/moduleobject.h"
#include "venkit/interfacemanager.h"

namespace facade_test {

// Runs the event loop until the condition holds or the deadline passes.
bool processEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The node of key, created when missing.
kemra::ModuleObject* node(const QString& key);
// Creates the nodes of key and imports value into the last one.
void setJson(const QString& key, const QJsonValue& value);

// Texts of the framework's file lines ("./log/venkit", "log") since the last reset.
QStringList frameworkLines();
// Number of framework lines equal to "[E|<time>] " + text.
int errorLines(const QString& text);

// The robot-state nodes that the bus watches; made before the facade, kept per process.
extern const QStringList kWatchedNodes;

// Empties the stand-in: value tree (the robot-state nodes watched by the bus stay, unset),
// service object, controller manager, settings, task link (down), recorded log lines.
void resetApplication();

class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetApplication();
        facade = &venkit::venKitInterface();
    }

    venkit::InterfaceManager* facade = nullptr;
};

}  // namespace facade_test
