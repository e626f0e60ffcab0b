/*
 * Builds the fixture for tests of the weld parameter page, with JSON objects shaped as the
 * controller stores them. Each test gets a fresh page created on top of the scripted service data
 * and destroyed before that base is taken down. Tests act through the page's widgets, found by
 * object name, and then read either the widgets or the last command recorded by the base fixture.
 * Replies have to be scripted with answerSaved() before the action that sends a command.
 */
#include "welddata_test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

namespace welddatatest {

// The phases differ on purpose: power is 650, 1500 and 550 for start, weld and end, so a value
// loaded into the wrong phase shows up as a wrong number.
QJsonObject storedSet(const QString& name) {
    return QJsonObject{
        {"LsDataID", name},
        {"Tips", "root pass"},
        {"laser_power_start", 650},
        {"frequency_start", 450},
        {"duty_cycle_start", 90},
        {"ramp_mode_start", 2},
        {"ramp_value_start", 250},
        {"delay_time_start", 40},
        {"welding_speed", 25},
        {"laser_power_weld", 1500},
        {"frequency_weld", 600},
        {"duty_cycle_weld", 70},
        {"laser_power_end", 550},
        {"frequency_end", 900},
        {"duty_cycle_end", 95},
        {"ramp_mode_end", 2},
        {"ramp_value_end", 180},
        {"delay_time_end", 120},
        {"laser_off_mode", 0},
        {"wire_feed_enable_start", true},
        {"feeding_speed_start", 12},
        {"wire_mode_start", 1},
        {"wire_feed_time_start", 110},
        {"feeding_speed_run", 16},
        {"wire_feed_enable_end", true},
        {"wire_speed_end", 11},
        {"wire_mode_end", 1},
        {"wire_feed_time_end", 120},
        {"wire_stick_enable_end", true},
        {"wire_retraction_end", true},
        {"wire_retract_end", 35},
        {"wire_retract_time_end", 130},
        {"wire_fill_com_end", true},
        {"fill_delay_time_end", 60},
        {"fill_wire_speed_end", 32},
        {"fill_wire_time_end", 140},
        {"work_mode", 1},
        {"swing_job", 7},
        {"process_job", 12},
    };
}

QJsonObject storedTable(const QString& name, const QJsonArray& rows, bool power, bool frequency,
                        bool duty) {
    return QJsonObject{{"PowerDataID", name},
                       {"power_enable", power},
                       {"frequency_enable", frequency},
                       {"dutycycle_enable", duty},
                       {"power_data", rows}};
}

// The base must be set up first and the service data written before the page is constructed, so
// that the page can already find both objects.
void WeldDataPageTest::SetUp() {
    PageTest::SetUp();
    // A linked controller always holds both data objects; these hold no set and no table yet.
    setServiceData("weld_param_config", QJsonObject{{"version", 1}});
    setServiceData("weld_param_match", QJsonObject{{"version", 1}});
    page = std::make_unique<WeldParameterPage>(nullptr, nullptr);
}

void WeldDataPageTest::TearDown() {
    // The page has no parent, so this pointer alone owns it; it goes while the base fixture's
    // services still exist.
    page.reset();
    PageTest::TearDown();
}

void WeldDataPageTest::click(EnableButton* button) {
    // Only a press is sent, without a release, and sendEvent() delivers it before returning, so
    // the caller can check the result at once.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
}

bool WeldDataPageTest::switchOn(const char* name) const {
    return child<EnableButton>(name)->getIsEnabled();
}

int WeldDataPageTest::spinValue(const char* name) const {
    return child<QSpinBox>(name)->value();
}

void WeldDataPageTest::clickSave() const {
    child<QPushButton>("pushButton_save")->click();
}

QJsonObject WeldDataPageTest::lastSent(const QString& command, const QString& name) {
    const auto commands = sent();
    // Only the very last command counts. An empty object comes back when nothing was sent, when
    // another command came last, or when the payload has no object under this name.
    if (commands.isEmpty() || commands.last().command != command) {
        return QJsonObject();
    }
    return commands.last().payload.toObject().value(name).toObject();
}

void WeldDataPageTest::answerSaved() {
    answerWith([](const QString& command, const QJsonValue&) -> QJsonValue {
        // The list command gets its zero as text, the others as a number.
        return command == "set_weld_param_list_config" ? QJsonValue("0") : QJsonValue(0);
    });
}

void WeldDataPageTest::show() const {
    page->show();
    QCoreApplication::processEvents();
}

}  // namespace welddatatest
