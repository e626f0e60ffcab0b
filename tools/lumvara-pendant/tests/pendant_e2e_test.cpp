// The pendant plugin in the stand-in application, linked to a simulated controller of its own:
// what the pages show and save is what the controller holds, the physical buttons switch the
// board's outputs, and a link that goes down and comes back leaves the pages working.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include "controller_probe.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "lumvex.h"
#include "odrel/centerwidget.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_test_app.h"
#include "sim_controller.h"
#include "tarnel/controllerlink.h"
#include "tarnel/managerhelper.h"
#include "tarnel/physicalbutton.h"

namespace {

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

bool messageShown(const QString& text) {
    for (const auto& log : tarnel::ManagerHelper::instance()->thrownLogs()) {
        if (log.text == text) {
            return true;
        }
    }
    return false;
}

class PendantEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        pendant_test::application();
        QString error;
        ASSERT_TRUE(m_sim.start(kStartMs, error)) << error.toStdString();
        m_link.open(m_sim.endpoint());
        ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
        venkit::registerLumvara();
        m_host = std::make_unique<odrel::ModuleHost>();
        ASSERT_NE(m_host->load(QStringLiteral("Lumvara")), nullptr);
        m_window = instantiatedCenterWidget();
        m_window->resize(1024, 700);
        m_window->show();
        m_probe = std::make_unique<ControllerProbe>(m_sim.endpoint());
        m_settings = settingPage();
        ASSERT_NE(m_settings, nullptr);
    }

    void TearDown() override {
        m_host.reset();
        m_link.close();
        odrel::resetShell();
        tarnel::resetPhysicalButtons();
        tarnel::ManagerHelper::instance()->reset();
        corvane()->reset();
        kemra::m()->reset();
    }

    QWidget* settingPage() const {
        for (QWidget* widget : m_window->findChildren<QWidget*>()) {
            if (QLatin1String(widget->metaObject()->className()) == "WeldSettingPage") {
                return widget;
            }
        }
        return nullptr;
    }

    template <typename T>
    T* control(const char* name) const {
        return m_settings->findChild<T*>(QString::fromLatin1(name));
    }

    QJsonObject controllerSettings() {
        return m_probe->ask(QStringLiteral("get"), {{"key", "weld_setting_config"}})
            .value_or(QJsonValue())
            .toObject();
    }

    QJsonObject settingsFile() const {
        QFile file(m_sim.dataFolder() + "/laser_weld_data/weld_setting_config.json");
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    void clickMainSwitch() {
        QWidget* main = control<QWidget>("pushButton_main_enable");
        ASSERT_NE(main, nullptr);
        QTest::mouseClick(main, Qt::LeftButton);
    }

    SimController m_sim;
    tarnel::ControllerLink m_link;
    std::unique_ptr<odrel::ModuleHost> m_host;
    QWidget* m_window = nullptr;
    QWidget* m_settings = nullptr;
    std::unique_ptr<ControllerProbe> m_probe;
};

TEST_F(PendantEndToEnd, SettingPageShowsSavesAndSwitchesWhatTheControllerHolds) {
    QSpinBox* power = control<QSpinBox>("spinBox_laser_power");
    ASSERT_NE(power, nullptr);
    const QJsonObject before = controllerSettings();
    ASSERT_TRUE(before.value("laser_main_enable").toBool());
    EXPECT_EQ(power->value(), before.value("laser_power").toInt());

    // Main switch off (the settings are locked while it is on), then a save.
    clickMainSwitch();
    ASSERT_FALSE(controllerSettings().value("laser_main_enable").toBool(true));
    power->setValue(2500);
    control<QPushButton>("pushButton_save")->click();
    EXPECT_TRUE(messageShown("Saved successfully"));
    EXPECT_EQ(controllerSettings().value("laser_power").toInt(), 2500);
    EXPECT_EQ(settingsFile().value("laser_power").toInt(), 2500);

    // A powered robot forbids the switch: the page says so and the controller keeps it off.
    ASSERT_TRUE(m_probe->ask("robot", {{"robot", QJsonObject{{"power", "on"}}}}));
    ASSERT_TRUE(waitFor([] { return kemra::m("tarnel.r.power")->getString() == "on"; }));
    clickMainSwitch();
    EXPECT_TRUE(messageShown("Do not modify while powered on!"));
    EXPECT_FALSE(controllerSettings().value("laser_main_enable").toBool(true));
    EXPECT_FALSE(settingsFile().value("laser_main_enable").toBool(true));
}

TEST_F(PendantEndToEnd, PhysicalButtonsSwitchTheBoardOutputs) {
    // The outputs of the example setup: manual feed, manual retract, gas and red light.
    const struct {
        const char* button;
        const char* output;
        bool releaseSwitchesOff;
    } cases[] = {
        {"Wiring", "DO_6", true},
        {"Retract Wire", "DO_7", true},
        {"ProtectGas", "DO_2", false},  // the controller closes it after the purge time
        {"Red Light", "DO_3", false},   // a press toggles it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(tarnel::pressPhysicalButton("Lumvara", c.button, true));
        EXPECT_TRUE(m_probe->waitForWrite(c.output, 1.0));
        ASSERT_TRUE(tarnel::pressPhysicalButton("Lumvara", c.button, false));
        if (c.releaseSwitchesOff) {
            EXPECT_TRUE(m_probe->waitForWrite(c.output, 0.0));
        }
    }
}

TEST_F(PendantEndToEnd, LinkDownIsReportedWithoutHangingAndLinkBackRestores) {
    QPushButton* cancel = control<QPushButton>("pushButton_cancel");
    ASSERT_NE(cancel, nullptr);
    // The settings (and their Cancel) are unlocked while the main switch is off.
    clickMainSwitch();
    ASSERT_TRUE(cancel->isEnabled());
    m_sim.stop();
    ASSERT_TRUE(waitFor([this] { return !m_link.isUp(); }));
    QElapsedTimer clock;
    clock.start();
    cancel->click();
    EXPECT_LT(clock.elapsed(), 15000) << "no wait beyond the reply time limit";
    EXPECT_TRUE(messageShown("Cancel failed. No response from controller."));

    QString error;
    ASSERT_TRUE(m_sim.start(kStartMs, error)) << error.toStdString();
    ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
    cancel->click();
    EXPECT_TRUE(messageShown("Cancel successful"));
}

}  // namespace
