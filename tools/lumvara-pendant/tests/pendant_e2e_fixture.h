#pragma once
// The pendant plugin in the stand-in application, linked to a simulated controller of its own
// (own data folder and socket per test); a second line to that controller reads back what it
// holds, never through the pendant.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "controller_probe.h"
#include "odrel/modulehost.h"
#include "sim_controller.h"
#include "tarnel/controllerlink.h"

namespace e2e {

constexpr int kStartMs = 60000;

// Runs the event loop until `done`; false at the (generous) limit.
template <typename Done>
bool waitFor(Done done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The widget of that object name below `page`, or null.
template <typename T>
T* child(const QWidget* page, const char* name) {
    return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The number of operator messages shown so far, and whether `text` was shown from `mark` (an
// earlier count) on.
int messageCount();
bool shownSince(int mark, const QString& text);

class PendantEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The first widget of that class below the plugin's centre widget, or null.
    QWidget* pageOf(const char* className) const;
    // Shows a page of the laser-welding page through its navigation button; null when missing.
    QWidget* openPage(const QString& navText, const char* className);

    // A control of the weld setup page.
    template <typename T>
    T* control(const char* name) const {
        return child<T>(m_settings, name);
    }

    // The controller's data object, as the controller holds it.
    QJsonObject controllerData(const QString& key);
    // The file in which the controller keeps that data object.
    QString dataFile(const QString& key) const;
    QByteArray fileBytes(const QString& key) const;
    QJsonObject fileData(const QString& key) const;

    void clickMainSwitch();

    SimController m_sim;
    tarnel::ControllerLink m_link;
    std::unique_ptr<odrel::ModuleHost> m_host;
    QWidget* m_window = nullptr;
    QWidget* m_settings = nullptr;
    std::unique_ptr<ControllerProbe> m_probe;
};

// The configuration pages are read-only while welding is switched on: these tests start with it
// switched off.
class PendantEditing : public PendantEndToEnd {
  protected:
    void SetUp() override;
};

}  // namespace e2e
