/*
 * Prepares the controller data for the weld IO page tests and gives them a page to operate.
 * Configurations are built in layers: the channel keys give a blank one, two ports make it valid,
 * and with() lays a test's own changes over it. The fixture puts the signal and register lists
 * into the shared kemra modules before it creates the pages. A test then stores a configuration as
 * service data, shows the page so that it reads it, works its widgets by names built from the
 * channel key, and looks at the last command sent.
 */
#include "weldio_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"

namespace weldiotest {

// Each key serves both as prefix of the JSON members and as part of the widget names, so a change
// here affects both. The list is built once and lives until the program ends, which makes
// returning a reference valid.
const QStringList& channelKeys() {
    static const QStringList keys = {"laser_enable",
                                     "power",
                                     "frequency",
                                     "duty_cycle",
                                     "red_light",
                                     "gas_protect",
                                     "wire_speed",
                                     "wire_feed",
                                     "retract_direction",
                                     "manual_wire_feed",
                                     "manual_retract",
                                     "power_feedback",
                                     "light_feedback",
                                     "laser_alarm",
                                     "shield_gas_feedback",
                                     "wire_speed_feedback",
                                     "wire_feed_feedback",
                                     "wire_feeder_alarm",
                                     "adhesion_detection_en",
                                     "descent_signal",
                                     "swing_job",
                                     "process_job",
                                     "adhesion_detection_feedback",
                                     "external_alarm"};
    return keys;
}

// An empty result means that the channel has no switch, so callers must test for it before using
// the name. For example "power" gives "power_enabled", while "adhesion_detection_en" loses its
// "_en".
QString enabledKeyOf(const QString& channel) {
    if (channel == "laser_enable" || channel == "gas_protect")
        return QString();
    if (channel == "adhesion_detection_en")
        return "adhesion_detection_enabled";
    return channel + "_enabled";
}

QJsonObject blankConfig() {
    QJsonObject config;
    for (const QString& key : channelKeys()) {
        config.insert(key + "_type", 0);
        config.insert(key + "_port", "");
        config.insert(key + "_bias", 0);
        if (!enabledKeyOf(key).isEmpty())
            config.insert(enabledKeyOf(key), false);
    }
    return config;
}

// The smallest change that passes the save checks: the two channels without a switch need a port
// each, and not the same one.
QJsonObject validConfig() {
    return with(blankConfig(), {{"laser_enable_port", "DO_1"}, {"gas_protect_port", "DO_2"}});
}

// Works on its own copy, so the caller's object stays as it was. An existing member is replaced
// and an unknown name is added, so a mistyped key makes the configuration grow past its 94
// members.
QJsonObject with(QJsonObject config, const QJsonObject& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        config.insert(it.key(), it.value());
    return config;
}

void setDefaultSignals() {
    // Signal type codes of the application: DI 1, DO 2, GI 3, GO 4, AI 5, AO 6.
    const QJsonObject detail = {
        {"DO_10", QJsonObject{{"signal_type", 2}}}, {"DO_2", QJsonObject{{"signal_type", 2}}},
        {"DO_1", QJsonObject{{"signal_type", 2}}},  {"DO_3", QJsonObject{{"signal_type", 2}}},
        {"DI_1", QJsonObject{{"signal_type", 1}}},  {"DI_2", QJsonObject{{"signal_type", 1}}},
        {"GI_1", QJsonObject{{"signal_type", 3}}},  {"GO_1", QJsonObject{{"signal_type", 4}}},
        {"GO_2", QJsonObject{{"signal_type", 4}}},  {"AI_1", QJsonObject{{"signal_type", 5}}},
        {"AO_2", QJsonObject{{"signal_type", 6}}},  {"AO_1", QJsonObject{{"signal_type", 6}}},
    };
    kemra::m()->regist(nullptr, "kiremo.robot.io.signal_detail")->importFromJson(nullptr, detail);
}

QJsonArray defaultRegisters() {
    auto reg = [](const char* name, const char* type, const char* rw, int len) {
        QJsonObject entry{{"name", name}, {"type", type}, {"rw", rw}};
        // A length of 0 leaves the member out, so R_FLT_R is an entry without any length.
        if (len > 0)
            entry.insert("len", len);
        return entry;
    };
    return {reg("R_BOOL_W", "bool", "rw", 4), reg("R_BOOL_R", "bool", "r", 2),
            reg("R_INT_W", "int32", "w", 8),  reg("R_INT_R", "int16", "ro", 3),
            reg("R_FLT_W", "float", "rw", 2), reg("R_FLT_R", "double", "r", 0)};
}

void setRegisters(const QJsonArray& registers) {
    kemra::m()->regist(nullptr, "kiremo.robot.register._list")->importFromJson(nullptr, registers);
}

// The lists must be in place before the pages exist, and the setting page before the IO page,
// which is given a pointer to it.
void WeldioTest::SetUp() {
    PageTest::SetUp();
    setDefaultSignals();
    setRegisters(defaultRegisters());
    settingPage = std::make_unique<WeldSettingPage>(nullptr);
    page = std::make_unique<WeldioPage>(settingPage.get(), nullptr);
}

void WeldioTest::TearDown() {
    // Destroyed in reverse order, so the IO page never outlives the setting page it points to.
    page.reset();
    settingPage.reset();
    PageTest::TearDown();
}

void WeldioTest::showWith(const QJsonObject& config) {
    setServiceData("weld_io_config", config);
    reshow();
}

void WeldioTest::reshow() {
    // Qt sends no show event for a widget that is already visible, so without hiding it first the
    // page would not load again.
    page->hide();
    page->show();
}

// Gives null when no widget has this name; the tests use the result unchecked.
QComboBox* WeldioTest::combo(const QString& key, const char* part) const {
    return page->findChild<QComboBox*>(QString("comboBox_%1_%2").arg(key, part));
}

EnableButton* WeldioTest::switchOf(const QString& key) const {
    const QString name = key == "adhesion_detection_en" ? "adhesion_detection" : key;
    return page->findChild<EnableButton*>(QString("pushButton_%1_enabled").arg(name));
}

QLabel* WeldioTest::nameOf(const QString& key) const {
    return page->findChild<QLabel*>(QString("label_%1_name").arg(key));
}

QStringList WeldioTest::items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// A press without a release is enough to flip the switch. sendEvent() delivers at once, so the
// event can live on the stack and the new state is there on return.
void WeldioTest::click(EnableButton* button) {
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
}

void WeldioTest::setMainSwitch(bool on) {
    auto* mainSwitch = settingPage->findChild<EnableButton*>("pushButton_main_enable");
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(mainSwitch, nullptr);
    mainSwitch->setIsEnabled(on, false);
    ASSERT_EQ(settingPage->getMainBtnStatus(), on);
}

// Gives an empty object when nothing was sent.
QJsonObject WeldioTest::lastSentConfig() const {
    const auto commands = sent();
    if (commands.isEmpty())
        return QJsonObject();
    return commands.last().payload.toObject();
}

}  // namespace weldiotest
