// The plugin's physical buttons: work mode, wire feed, red light, shielding
// gas, wire retract.

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include "lumvex.h"
#include "page/pagelog.h"
#include "phybuttonreply.h"
#include "showstatusbar.h"
#include "venkit/interfacemanager.h"

namespace venkit {

namespace {

const char* const kPluginName = "Lumvara";
// Must equal the context given to QT_TRANSLATE_NOOP below, or the lookup in tell() finds no
// translation and shows the English text.
const char* const kContext = "venkit::Lumvara";
// Lowest level that may use the buttons: 3 passes, 2 is refused.
const int kOperatorLevel = 3;

// The texts of a button whose answer is searched and reported.
struct ResultTexts {
    // Serves twice: as the key of the command sent and as the name searched for in the reply.
    const char* service;
    // The success and failure texts are shown to the operator and translated; the two log texts
    // are written as they stand.
    const char* success;
    const char* failure;
    const char* failureLog;
    const char* notFound;
};

const ResultTexts kFeedWire = {
    "set_weld_feed_wire", QT_TRANSLATE_NOOP("venkit::Lumvara", "Feed wire successfully"),
    QT_TRANSLATE_NOOP("venkit::Lumvara", "Feed wire failed. Please check logs."),
    "Phybtn:: feed_wire failed. ", "Phybtn:: feed_wire failed. not found "};
const ResultTexts kManualGas = {
    "set_weld_manual_gas", QT_TRANSLATE_NOOP("venkit::Lumvara", "Open gas successfully"),
    QT_TRANSLATE_NOOP("venkit::Lumvara", "Open gas failed. Please check logs."),
    "Phybtn:: open gas failed. ", "Phybtn:: open gas failed. not found "};
const ResultTexts kRetractWire = {
    "set_weld_retract_wire", QT_TRANSLATE_NOOP("venkit::Lumvara", "Retract wire successfully"),
    QT_TRANSLATE_NOOP("venkit::Lumvara", "Retract wire failed. Please check logs."),
    "Phybtn:: retract_wire failed. ", "Phybtn:: retract_wire failed. not found "};

// Translates at the moment of showing, so the language then in use applies, although the constants
// were set up at load time.
void tell(enThrowLogLevel level, const char* text) {
    ThrowLog(QString::fromLatin1(kPluginName), level, QCoreApplication::translate(kContext, text));
}

// A missing value, or one that is not a JSON boolean, reads as false.
bool readStatus(const char* key) {
    return venKitInterface().getCorvaneData(QString::fromLatin1(key)).toBool(false);
}

// False when the reply holds no answer; the caller then writes its debug
// messages.
bool reportResult(const QJsonArray& reply, const ResultTexts& texts, bool logMissing = true) {
    // True means answered, not succeeded: a code of 5 shows the failure text, writes a log line
    // and still returns true.
    const QString service = QString::fromLatin1(texts.service);
    const std::optional<int> code = findReturnCode(reply, service);
    if (!code) {
        // Silences only the log line; the return value still tells the caller that the answer is
        // missing.
        if (logMissing) {
            pagelog::error() << texts.notFound << service << " Result";
        }
        return false;
    }
    if (*code == 0) {
        tell(enThrowLogLevel::Info, texts.success);
        return true;
    }
    tell(enThrowLogLevel::Error, texts.failure);
    pagelog::error() << texts.failureLog << service << " Result:" << *code;
    return true;
}

PhysicalButton button(const QString& label, const QString& stem,
                      std::function<void(bool)> handler) {
    // The stem "gas" gives ":/png/phybutton/gasPressed.png" and
    // ":/png/phybutton/gasUnpressed.png", so both pictures must exist under that pattern.
    const QString base = QStringLiteral(":/png/phybutton/") + stem;
    return PhysicalButton{label, base + QStringLiteral("Pressed.png"),
                          base + QStringLiteral("Unpressed.png"), std::move(handler)};
}

}  // namespace

void Lumvara::initPhysicalButton() {
    pagelog::info() << "Lumvara::initPhysicalButton()";
    // The two lists are handed over separately, and the order of appending is the order within
    // each: work mode, wiring and red light in the first, gas and retract in the second.
    QList<PhysicalButton> first;
    QList<PhysicalButton> second;
    first.append(button(tr("Work mode"), QStringLiteral("switchMode"),
                        [this](bool pressed) { onWorkMode(pressed); }));
    first.append(button(tr("Wiring"), QStringLiteral("feedWire"),
                        [this](bool pressed) { onWiring(pressed); }));
    second.append(button(tr("ProtectGas"), QStringLiteral("gas"),
                         [this](bool pressed) { onProtectGas(pressed); }));
    second.append(button(tr("Retract Wire"), QStringLiteral("pullWire"),
                         [this](bool pressed) { onRetractWire(pressed); }));
    first.append(button(tr("Red Light"), QStringLiteral("redLight"),
                        [this](bool pressed) { onRedLight(pressed); }));
    const QString name = QString::fromLatin1(kPluginName);
    CreatePhyButtonList(name, name, first, second, QStringList{QString()});
    ChangePhyButtonStatus(name, name, true);
}

// Warns the operator as a side effect of refusing. The handlers therefore test the press first, so
// that letting go of a button brings up no second warning.
bool Lumvara::operatorAllowed() {
    if (venKitInterface().getUserOperateLevel() >= kOperatorLevel) {
        return true;
    }
    tell(enThrowLogLevel::Warning,
         QT_TRANSLATE_NOOP("venkit::Lumvara", "Insufficient user permissions!"));
    return false;
}

// Sends one pair, for example {"set_weld_red_light": true}, and returns the controller's reply for
// the caller to judge.
QJsonArray Lumvara::sendCommand(const QString& service, bool value) {
    return venKitInterface().commandCustomData(this, QString::fromLatin1(kPluginName),
                                               QJsonObject{{service, value}});
}

// A reply without an answer is a failure: the indicator must not claim a switch
// that the controller never confirmed.
void Lumvara::onWorkMode(bool pressed) {
    // The new mode is the opposite of what the controller reports, not of what the indicator
    // shows, so a stale indicator cannot reverse the switch.
    const bool virtualWelding = readStatus("laser_weld_data.virtual_welding_status");
    if (!pressed || !operatorAllowed()) {
        return;
    }
    const std::optional<int> code =
        extractReturnInt(sendCommand(QStringLiteral("set_virtual_welding"), !virtualWelding));
    // The test for a missing code comes first, as an empty optional must not be dereferenced.
    if (!code || *code != 0) {
        tell(enThrowLogLevel::Error,
             QT_TRANSLATE_NOOP("venkit::Lumvara", "Switch work mode failed"));
        return;
    }
    // Still the mode from before the command: a status of true sent false, so the success now
    // shows real welding.
    if (virtualWelding) {
        statusBar->SetRealWelding();
        tell(enThrowLogLevel::Info, QT_TRANSLATE_NOOP("venkit::Lumvara", "Switch to RealWdlding"));
    } else {
        statusBar->SetVirtualWelding();
        tell(enThrowLogLevel::Info,
             QT_TRANSLATE_NOOP("venkit::Lumvara", "Switch to VirtualWelding"));
    }
}

// The release always sends the stop: the level may have dropped while the wire ran.
void Lumvara::onWiring(bool pressed) {
    // Only the press is checked. A refused press is still followed by a stop on release, as this
    // handler keeps no record of what was started.
    if (pressed && !operatorAllowed()) {
        return;
    }
    // The button state is the value itself: true on press starts the feed, false on release stops
    // it.
    const QJsonArray reply = sendCommand(QString::fromLatin1(kFeedWire.service), pressed);
    if (!pressed) {
        qDebug() << "is_pressed = " << pressed;
    }
    // A release without an answer writes no log line.
    if (reportResult(reply, kFeedWire, pressed)) {
        return;
    }
    if (pressed) {
        qDebug() << "is_pressed = " << pressed;
    }
    qDebug() << "Welding";
}

// The reply is not read: the light's state is the controller's status value.
void Lumvara::onRedLight(bool pressed) {
    // A toggle acts on the press alone; acting on the release as well would switch the light
    // straight back.
    if (!pressed || !operatorAllowed()) {
        return;
    }
    // With the light reported off this sends true, with it on false.
    const bool lightOn = readStatus("laser_weld_data.weld_redlight_status");
    sendCommand(QStringLiteral("set_weld_red_light"), !lightOn);
}

// The controller closes the gas by itself after its manual gas time.
void Lumvara::onProtectGas(bool pressed) {
    // The release is dropped and only true is ever sent from here.
    if (!pressed || !operatorAllowed()) {
        return;
    }
    if (!reportResult(sendCommand(QString::fromLatin1(kManualGas.service), true), kManualGas)) {
        qDebug() << "ProtectGas";
    }
}

// Runs while held, like the wire feed: the release sends false without a level check. Unlike
// there, a release without an answer is logged as an error too.
void Lumvara::onRetractWire(bool pressed) {
    if (pressed && !operatorAllowed()) {
        return;
    }
    if (!reportResult(sendCommand(QString::fromLatin1(kRetractWire.service), pressed),
                      kRetractWire)) {
        qDebug() << "Retract Wire";
    }
}

}  // namespace venkit
