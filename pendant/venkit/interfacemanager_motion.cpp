// The facade's project creation and removal, moves to a stored point and the reachability check.

#include <QDateTime>
#include <QDir>
#include <QVariantList>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemrax/corvane.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "venkit/interfacemanager.h"
#include "venkit/interfacemanager_p.h"
#include "venkit/interfacemanager_support.h"
#include "venkit/localpath.h"

namespace venkit {

namespace {

// Turns facade calls into folder work in the workspace, writes to shared nodes and commands to the
// controller. Creating and removing a project start with the same name and folder check, so
// neither touches the disk before the path is accepted. A move looks up the stored point by name,
// sends a reset, starts watching the move error key and then sends a request built from the
// point's node; stopping ends that watch before it sends the stop. The current project, tool and
// work object live in nodes, so other code can react to what is set here.
const QString kMoveErrorKey = QStringLiteral("move.last_error_with_setting");
const QString kAutoloadPath = QStringLiteral("autoload_prj_path");
// Commands sent without a request node.
kemra::ModuleObject* const noNode = nullptr;

// The id serves as a folder name and as the first part of cur_project, so an unset id needs one
// fixed fallback: project "demo" then becomes "LOCALHOST/demo" in both places.
QString robotId() {
    const QString id = node("tarnel.r.id")->getString(QString());
    return id.isEmpty() ? QStringLiteral("LOCALHOST") : id;
}

// Reserved names, and names that would leave the robot's folder of the workspace.
bool isUsableProjectName(const QString& name) {
    return name != QLatin1String("_temp") && isPlainPathElement(name);
}

// The project's folder; empty when the workspace is unset, the robot id is no plain name, or the
// folder would not lie inside the workspace.
QString projectDirectory(const QString& projectName) {
    const QString workspace =
        tarnel::SettingManager::getStr(QStringLiteral("workspace"), QString());
    const QString robot = robotId();
    if (workspace.isEmpty() || !isPlainPathElement(robot)) {
        return QString();
    }
    // Workspace "/data", robot "R1" and project "demo" give "/data/R1/demo". The joined path is
    // tested as a whole, after its parts.
    const QString directory = workspace + QLatin1Char('/') + robot + QLatin1Char('/') + projectName;
    return liesBelow(directory, workspace) ? directory : QString();
}

// False, with its error line, when the project's folder cannot be used.
bool usableProjectDirectory(const QString& projectName, QString& directory) {
    // The name is tested before any path is built from it. When it is refused, directory keeps the
    // value the caller passed.
    if (!isUsableProjectName(projectName)) {
        frameworkErrorLine() << "Project name unuesful!";
        return false;
    }
    directory = projectDirectory(projectName);
    if (directory.isEmpty()) {
        frameworkErrorLine() << "Project path unuesful! Workspace : "
                             << tarnel::SettingManager::getStr(QStringLiteral("workspace"),
                                                               QString())
                             << " Robot : " << robotId();
        return false;
    }
    return true;
}

// Serves the shared info node and a temporary one alike. create_time is the local time of the
// call, so using this on an existing project would overwrite its creation stamp.
void fillProjectInfo(kemra::ModuleObject* info, const QString& description) {
    info->set(nullptr, QStringLiteral("description"), description, true);
    info->set(nullptr, QStringLiteral("create_time"),
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), true);
}

// The folder has to exist already; createProject makes it before calling this.
void writeProjectInfo(const QString& directory, const kemra::ModuleObject* info) {
    kemra::ModuleManager::writeToJson(directory + QStringLiteral("/projectinfo.json"),
                                      info->exportToJson(true), true);
}

// Project-local tool and work object fall back to the defaults; global ones stay.
void resetLocalToolAndWobj(QObject* sender) {
    kemra::ModuleObject* tool = node("kiremo.toolpage.tool");
    // The prefix alone decides: "g_tool_3" stays, while "tool5" or an empty value becomes "tool0".
    // The work object below follows the same rule.
    if (!tool->getString(QString()).startsWith(QLatin1String("g_tool_")))
        tool->set(sender, QStringLiteral("tool0"));
    kemra::ModuleObject* wobj = node("kiremo.toolpage.wobj");
    if (!wobj->getString(QString()).startsWith(QLatin1String("g_wobj_")))
        wobj->set(sender, QStringLiteral("wobj0"));
}

void clearAutoloadProject() {
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    const QString command = QStringLiteral("project.overview.set_autoload");
    // The empty path must be in the command's request item before execRequest runs, because the
    // call itself only passes nullptr.
    controller->cmdItemMobj(QStringLiteral("request"), command)
        ->set(nullptr, kAutoloadPath, QString(), true);
    // The local copy is emptied only after the controller has answered; without an answer it keeps
    // the old path.
    if (!isEmptyReply(controller->execRequest(command, nullptr, true, 1600)))
        node("kiremo.project.autoload_prj_path")->set(nullptr, QString());
}

kemra::ModuleObject* pointNamed(const QString& name) {
    // The match is exact and the first hit wins. An unknown name gives null, which moveToStart
    // turns into -1.
    for (kemra::ModuleObject* point :
         node("kiremo.project.point")->c(QStringLiteral("_list"))->cmobjs()) {
        if (point->c(QStringLiteral("name"))->getString(QString()) == name)
            return point;
    }
    return nullptr;
}

QVariantList scaledValues(kemra::ModuleObject* parent, const char* const (&names)[3]) {
    // The result keeps the order of names, which is the order the request needs. A child holding
    // 1500 becomes 1.5.
    QVariantList values;
    for (const char* name : names)
        values.append(parent->c(QString::fromLatin1(name))->getDouble(0) / 1000.0);
    return values;
}

// The "point" and "traj.speed" parts of a move request.
void fillMoveRequest(QObject* sender, kemra::ModuleObject* request, kemra::ModuleObject* point,
                     int speed, bool withConf) {
    kemra::ModuleObject* target = request->append(sender, QStringLiteral("point"));
    kemra::ModuleObject* value = point->r(QStringLiteral("value.[0][0][0]"));
    // The conf children are read by index, 0 to 7. Without withConf the request has no conf entry
    // at all, rather than one filled with zeros.
    if (withConf) {
        kemra::ModuleObject* conf = value->c(QStringLiteral("conf"));
        QVariantList confValues;
        for (int i = 0; i < 8; ++i)
            confValues.append(conf->c(i)->getDouble(0));
        target->append(sender, QStringLiteral("conf"))->setList(sender, confValues, true);
    }
    // An empty euler or position node leaves its part out of the request; sending it anyway would
    // turn three zeros into a real target.
    kemra::ModuleObject* euler = value->r(QStringLiteral("pose.frame.ori.euler"));
    if (!euler->isEmptyMobj())
        target->append(sender, QStringLiteral("rot"))
            ->setList(sender, scaledValues(euler, {"a", "b", "c"}), true);
    kemra::ModuleObject* position = value->r(QStringLiteral("pose.frame.pos"));
    if (!position->isEmptyMobj())
        target->append(sender, QStringLiteral("trans"))
            ->setList(sender, scaledValues(position, {"x", "y", "z"}), true);
    // The divisor is a double on purpose of the result: a speed of 250 is sent as 0.25, where
    // integer division would send 0.
    request->set(sender, QStringLiteral("traj.speed"), speed / 1000.0, true);
}

}  // namespace

// Returns 0 on success, -1 for an unusable name or path, -2 when the folder already exists and -3
// when it cannot be made.
int InterfaceManager::createProject(const QString& projectName, const QString& description,
                                    bool setCurrent) {
    QString directory;
    if (!usableProjectDirectory(projectName, directory)) {
        return -1;
    }
    if (QDir(directory).exists()) {
        frameworkErrorLine() << "Projrct already exists! Path : " << directory;
        return -2;
    }
    if (!QDir::current().mkpath(directory)) {
        frameworkErrorLine() << "Path create error! Path : " << directory;
        return -3;
    }
    if (setCurrent) {
        // The shared node describes the current project, so it is filled and then also saved to
        // the new folder. cur_project is set last, when the folder, its info file and the tool and
        // work object are ready for code that reacts to the change.
        kemra::ModuleObject* info = node("kiremo.project.projetc_info");
        fillProjectInfo(info, description);
        writeProjectInfo(directory, info);
        resetLocalToolAndWobj(this);
        node("kiremo.project.cur_project")->set(this, robotId() + QLatin1Char('/') + projectName);
    } else {
        // A temporary object keeps the shared node describing the project that stays current.
        kemra::ModuleObject info(QStringLiteral("projetc_info"));
        fillProjectInfo(&info, description);
        writeProjectInfo(directory, &info);
    }
    return 0;
}

int InterfaceManager::removeProject(const QString& projectName) {
    QString directory;
    if (!usableProjectDirectory(projectName, directory)) {
        return -1;
    }
    kemra::ModuleObject request(QStringLiteral("tmp"));
    request.set(nullptr, QStringLiteral("name"), projectName, true);
    // The command goes out while the folder still exists; the deletion follows it.
    corvane()->execCommand(nullptr, QStringLiteral("project.remove_task"), &request);

    // removeRecursively also reports success for a folder that is already gone, so the autoload
    // check still runs in that case.
    if (!QDir(directory).removeRecursively()) {
        frameworkErrorLine() << "Project remove error! Path : " << directory;
    } else if (node("kiremo.project.autoload_prj_path")
                   ->getString(QString())
                   .section(QLatin1Char('/'), 0, 0) == projectName) {
        // The autoload path begins with the project name and has no robot id: "demo/main" gives
        // "demo". It is cleared so that it does not go on naming a deleted project.
        clearAutoloadProject();
    }
    resetLocalToolAndWobj(this);
    kemra::ModuleObject* current = node("kiremo.project.cur_project");
    // Unlike the autoload path, cur_project carries the robot id, so the comparison needs the
    // prefix. Another current project is left alone.
    if (current->getString(QString()) == robotId() + QLatin1Char('/') + projectName)
        current->set(this, QString());
    // Triggered last, so that a refresh meets the folder and the nodes in their final state.
    node("kiremo.project.refresh_project")->trigger();
    return 0;
}

// Leaves the conf values out of the request.
void InterfaceManager::moveToStart(int& result, const QString& pointName, int speed,
                                   bool jointMove) {
    moveToStart(result, pointName, speed, false, jointMove);
}

// Sets result to -1 when the point is unknown and otherwise leaves it as the caller passed it.
void InterfaceManager::moveToStart(int& result, const QString& pointName, int speed, bool withConf,
                                   bool jointMove) {
    kemra::ModuleObject* point = pointNamed(pointName);
    if (!point) {
        frameworkErrorLine() << "no point find!";
        result = -1;
        return;
    }
    corvane()->execCommand(this, QStringLiteral("move.reset"), noNode);
    // The watch starts after the reset and before the move, so that it covers an error of this
    // move.
    corvane()->watch(this, kMoveErrorKey, true);

    kemra::ModuleObject request(QStringLiteral("tmp"));
    fillMoveRequest(this, &request, point, speed, withConf);
    frameworkErrorLine() << " moveToStart : " << compactJson(request.exportToJson(true));
    // A joint move is "move.move_to.jc" where the support check passes and "move.j" elsewhere; a
    // linear one is "move.move_to.l" or "move.l".
    const QString command = monitorAndMovesSupported()
                                ? QStringLiteral("move.move_to.%1").arg(jointMove ? "jc" : "l")
                                : QStringLiteral("move.%1").arg(jointMove ? "j" : "l");
    corvane()->command(this, command, &request);
    corvane()->command(this, QStringLiteral("move.opr.enough"), noNode);
}

void InterfaceManager::moveToStop() {
    corvane()->watch(this, kMoveErrorKey, false);
    // This is the same check moveToStart uses to choose its command, so the stop form matches the
    // move form. Only this branch sends task_space.
    if (monitorAndMovesSupported()) {
        kemra::ModuleObject request(QStringLiteral("tmp"));
        request.set(this, QStringLiteral("task_space"), 1, true);
        corvane()->command(this, QStringLiteral("move.stop"), &request);
    } else {
        corvane()->command(this, QStringLiteral("move.stop"), noNode);
    }
}

int InterfaceManager::checkPointMoveTo(const QString& fromPoint, const QString& toPoint) {
    // Equal names give 1 without asking the controller. Otherwise 0 means the move is accepted and
    // -2 that it is not.
    if (fromPoint == toPoint)
        return 1;
    kemra::ModuleObject request{QString()};
    // The point names themselves are the keys of the request, with the start point first.
    request.append(nullptr, fromPoint);
    request.append(nullptr, toPoint);
    kemra::ModuleObject* reply =
        corvane()->execCommand(this, QStringLiteral("move.path.check"), &request);
    // No answer: the controller has not said the path is free.
    if (isEmptyReply(reply))
        return -2;
    if (!reply->hasCmobj(QStringLiteral("error")))
        return 0;
    // Code -50003 still counts as accepted. Another code, or an error entry that reads as 0, gives
    // -2.
    return reply->c(QStringLiteral("error"))->getInt(0) == -50003 ? 0 : -2;
}

}  // namespace venkit
