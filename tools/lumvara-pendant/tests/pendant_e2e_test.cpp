// The pendant plugin in the stand-in application, linked to a simulated controller of its own:
// what the pages show and save is what the controller holds, the physical buttons switch the
// board's outputs, and a link that goes down and comes back leaves the pages working.

#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

#include "kemra/modulemanager.h"
#include "odrel/shell.h"
#include "odrel/statusbar.h"
#include "pendant_e2e_fixture.h"
#include "showstatusbar.h"
#include "tarnel/physicalbutton.h"

namespace {

using e2e::PendantEndToEnd;
using e2e::waitFor;

bool messageShown(const QString& text) {
    return e2e::shownSince(0, text);
}

class PendantShell : public PendantEndToEnd {
  protected:
    QJsonObject controllerSettings() {
        return controllerData(QStringLiteral("weld_setting_config"));
    }
    QJsonObject settingsFile() const { return fileData(QStringLiteral("weld_setting_config")); }

    // The status-bar indicator shows the virtual-welding icon (else the real-welding one).
    static bool showsVirtual() {
        const auto* indicator =
            qobject_cast<ShowStatusBar*>(instantiatedStatusBar()->item("venkit.Lumvara.1"));
        const QImage shown =
            indicator ? indicator->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).toImage()
                      : QImage();
        return shown == QPixmap(":/png/LaserSwitchSimu.png")
                            .scaledToHeight(25, Qt::SmoothTransformation)
                            .toImage();
    }
};

TEST_F(PendantShell, SettingPageShowsSavesAndSwitchesWhatTheControllerHolds) {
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

TEST_F(PendantShell, PhysicalButtonsSwitchTheBoardOutputs) {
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

// The operator level comes from the controller: below 3 the pages are shown disabled and the
// buttons send nothing.
TEST_F(PendantShell, OperatorLevelFromTheControllerLocksPagesAndButtons) {
    ASSERT_TRUE(m_probe->ask("robot", {{"robot", QJsonObject{{"level", 2}}}}));
    ASSERT_TRUE(waitFor([] { return kemra::m("tarnel.r.level")->getInt() == 2; }));
    for (const auto& [nav, page] :
         {std::pair{"Weld I/O", "WeldioPage"}, std::pair{"Char. Curve", "CharacteristicsCurvePage"},
          std::pair{"Weld Data", "WeldParameterPage"},
          std::pair{"Weld Setup", "WeldSettingPage"}}) {
        QWidget* shown = openPage(QString::fromLatin1(nav), page);
        ASSERT_NE(shown, nullptr) << page;
        EXPECT_FALSE(shown->isEnabled()) << page;
    }
    const int mark = e2e::messageCount();
    ASSERT_TRUE(tarnel::pressPhysicalButton("Lumvara", "Wiring", true));
    EXPECT_TRUE(e2e::shownSince(mark, "Insufficient user permissions!"));
    const auto values = m_probe->ask("request", {{"command", "io_signal.get_signal_value"}});
    ASSERT_TRUE(values);
    EXPECT_EQ(values->toObject().value("signal_value").toObject().value("DO_6"), QJsonValue(false));
    ASSERT_TRUE(tarnel::pressPhysicalButton("Lumvara", "Wiring", false));
}

// The indicator follows the controller: the work-mode button, an SDK client switching virtual
// welding, and a program run in virtual welding, which ends in real welding again.
TEST_F(PendantShell, IndicatorFollowsTheControllersWorkMode) {
    const QJsonObject status{{"key", "laser_weld_data.virtual_welding_status"}};
    ASSERT_FALSE(QPixmap(":/png/LaserSwitchSimu.png").isNull());
    ASSERT_FALSE(showsVirtual());
    for (const bool on : {true, false}) {
        ASSERT_TRUE(tarnel::pressPhysicalButton("Lumvara", "Work mode", true));
        ASSERT_TRUE(tarnel::pressPhysicalButton("Lumvara", "Work mode", false));
        EXPECT_EQ(m_probe->ask("get", status), QJsonValue(on));
        EXPECT_EQ(showsVirtual(), on);
    }
    for (const bool on : {true, false}) {
        ASSERT_TRUE(
            m_probe->ask("call", {{"name", "Lumvara.set_virtual_welding"}, {"payload", on}}));
        EXPECT_TRUE(waitFor([on] { return showsVirtual() == on; })) << on;
    }

    ASSERT_TRUE(m_probe->ask("run", {{"program", QStringLiteral(LUMVARA_EXAMPLES "/spot_weld.mod")},
                                     {"virtual", true}}));
    EXPECT_TRUE(waitFor([] { return showsVirtual(); }));
    EXPECT_TRUE(m_probe->waitForEvent([](const QJsonObject& event) {
        return event.value("event").toString() == "run" &&
               event.value("state").toString() == "ended";
    }));
    EXPECT_TRUE(waitFor([] { return !showsVirtual(); }));
}

TEST_F(PendantShell, LinkDownIsReportedWithoutHangingAndLinkBackRestores) {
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
    ASSERT_TRUE(m_sim.start(e2e::kStartMs, error)) << error.toStdString();
    ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
    // Back, the controller still holds welding switched off, as stored: the settings stay
    // unlocked and Cancel reads them.
    EXPECT_FALSE(fileData(QStringLiteral("weld_setting_config"))
                     .value(QStringLiteral("laser_main_enable"))
                     .toBool(true));
    ASSERT_TRUE(cancel->isEnabled());
    cancel->click();
    EXPECT_TRUE(messageShown("Cancel successful"));
}

}  // namespace
