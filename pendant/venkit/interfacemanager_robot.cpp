// The facade's robot state and control operations.

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "venkit/interfacemanager.h"

namespace venkit {

namespace {

// Reads one value-tree key as text; def is handed to the node as its fallback, so a getter that
// passes none falls back to an empty text.
QString text(const char* key, const QString& def = QString()) {
    return kemra::m(QString::fromLatin1(key))->getString(def);
}

// Sends a state switch: waiting for the reply, or only handing it to the controller channel.
bool sendSwitch(const QString& command, bool exec) {
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    // With exec, success means that a reply node came back; its content is not read here. Without
    // exec, the result is whatever the channel reports for taking the command.
    if (exec)
        return controller->execRequest(command, nullptr, true, 1600) != nullptr;
    return controller->request(command, nullptr, 4800);
}

// False means that the robot is not connected and nothing was written. True says that the state
// text was set in the value tree, not that the robot has acted on it.
bool setRunState(InterfaceManager& facade, const char* state) {
    if (!facade.getRobotConnected())
        return false;
    kemra::m(QStringLiteral("tarnel.r.venkit.state"))->set(nullptr, QString::fromLatin1(state));
    return true;
}

}  // namespace

QString InterfaceManager::getRobotID() {
    return text("tarnel.r.id");
}

bool InterfaceManager::getRobotEleStatus() {
    return text("tarnel.r.power") == QLatin1String("on");
}

// Compares against "auto" rather than "manual", so a mode that is still empty or unknown counts as
// manual operation.
bool InterfaceManager::getRobotOperateIsHand() {
    return text("tarnel.r.mode") != QLatin1String("auto");
}

QString InterfaceManager::getRobotPhyStatus() {
    return text("tarnel.r.state");
}

int InterfaceManager::getUserOperateLevel() {
    return kemra::m(QStringLiteral("tarnel.r.level"))->getInt(0);
}

QString InterfaceManager::getRobotIP() {
    return tarnel::SettingManager::getStr(QStringLiteral("server.ip"), QString());
}

QString InterfaceManager::getRobotType() {
    return text("tarnel.setting.robot");
}

int InterfaceManager::getRobotModelType() {
    kemra::ModuleObject* response =
        tarnel::ManagerHelper::instance()->controllerManager()->cmdItemMobj(
            QStringLiteral("response"), QStringLiteral("system.controller.get_params"));
    // 0 is returned without a response node and is also the fallback for its robot_template child,
    // so a caller cannot tell the two apart.
    if (!response)
        return 0;
    return response->cmobj(QStringLiteral("robot_template"), false)->getInt(0);
}

// For on = true the command is system.state.switch_motor_on, otherwise
// system.state.switch_motor_off.
bool InterfaceManager::changeRobotPowerStatue(bool on, bool exec) {
    const QString word = on ? QStringLiteral("on") : QStringLiteral("off");
    return sendSwitch(QStringLiteral("system.state.switch_motor_%1").arg(word), exec);
}

bool InterfaceManager::changeRobotModelStatue(bool manual, bool exec) {
    const QString word = manual ? QStringLiteral("manual") : QStringLiteral("auto");
    return sendSwitch(QStringLiteral("system.state.switch_%1").arg(word), exec);
}

// Run and stop have separate keys: setting one leaves the other as it was. Unlike startRunning,
// neither filter call checks the connection, and both return true.
bool InterfaceManager::startRunningFilter(bool enable) {
    kemra::m(QStringLiteral("tarnel.r.venkit.filter.run"))->set(nullptr, enable);
    return true;
}

bool InterfaceManager::stopRunningFilter(bool enable) {
    kemra::m(QStringLiteral("tarnel.r.venkit.filter.stop"))->set(nullptr, enable);
    return true;
}

bool InterfaceManager::startRunning() {
    return setRunState(*this, "run");
}

bool InterfaceManager::stopRunning() {
    return setRunState(*this, "stop");
}

QString InterfaceManager::getCurTool() {
    return text("kiremo.toolpage.tool", QStringLiteral("tool0"));
}

QString InterfaceManager::getCurWobj() {
    return text("kiremo.toolpage.wobj", QStringLiteral("wobj0"));
}

}  // namespace venkit
