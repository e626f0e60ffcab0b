// The facade's variable, point, project, IO and register operations.

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemrax/corvane.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"
#include "venkit/interfacemanager.h"
#include "venkit/interfacemanager_p.h"
#include "venkit/interfacemanager_support.h"

namespace venkit {

namespace {

// Reads and edits the project's variables and points in the node tree, and asks the controller for
// live data such as the robot position and IO values. A new variable or point is a copy of the
// default entry kept beside its list, which is filled in, inserted and then set once more. Adding
// a point also needs a connected controller, whose position answer must arrive before an old point
// is removed. Looking up a variable or point by an unknown name gives an empty result. IO reads
// share one helper that checks the link and the answer before a value is used.
const char* const kVarList = "kiremo.project.var._list";
const char* const kPointList = "kiremo.project.point._list";

// The first child of list whose "name" is name (exact), or null.
kemra::ModuleObject* entryNamed(kemra::ModuleObject* list, const QString& name) {
    for (kemra::ModuleObject* entry : list->cmobjs()) {
        if (childText(entry, "name") == name)
            return entry;
    }
    return nullptr;
}

// Adds to names instead of replacing its content, so callers can join several lists. Order is
// kept, and a name present in two lists appears twice.
void appendNames(QStringList& names, const char* listKey) {
    for (kemra::ModuleObject* entry : node(listKey)->cmobjs())
        names.append(childText(entry, "name"));
}

QStringList variableNamesOfType(const QString& type) {
    QStringList names;
    // System entries come before the project's own, and the type must match exactly, including
    // case.
    for (const char* listKey : {"kiremo.project.var.system_list", kVarList}) {
        for (kemra::ModuleObject* entry : node(listKey)->cmobjs()) {
            if (childText(entry, "type") == type)
                names.append(childText(entry, "name"));
        }
    }
    return names;
}

// The reply can be null, so callers test it before they read from it.
kemra::ModuleObject* askController(const QString& name, const QString& command,
                                   const QJsonValue& value) {
    return tarnel::ManagerHelper::instance()->controllerManager()->execRequest(name, command, value,
                                                                               true, 1600);
}

kemra::ModuleObject* askRobotPosition(const QString& tool, const QString& wobj) {
    return askController(
        QStringLiteral("project"), QStringLiteral("tl_program.get_rob_pos"),
        QJsonObject{{QStringLiteral("tool"), tool}, {QStringLiteral("wobj"), wobj}});
}

// The "signal_value" object of the controller's IO answer; false (with its error line) when the
// link is down or the answer has none.
bool readSignalValues(InterfaceManager& facade, QJsonObject& values) {
    // The link is tested first, so a lost connection gets its own error line and no request is
    // sent. On false, values keeps what the caller had in it.
    if (!facade.getRobotConnected()) {
        frameworkErrorLine() << "net work error!";
        return false;
    }
    kemra::ModuleObject* reply =
        askController(QStringLiteral("io"), QStringLiteral("io_signal.get_signal_value"),
                      QJsonObject{{QStringLiteral("signal_value"), QJsonObject()}});
    // A null reply becomes an empty object and so ends in the same branch as an answer without the
    // key.
    const QJsonObject answer = reply ? reply->exportToJson(true).toObject() : QJsonObject();
    if (!answer.contains(QStringLiteral("signal_value"))) {
        frameworkErrorLine() << "get io signal error!";
        return false;
    }
    values = answer.value(QStringLiteral("signal_value")).toObject();
    return true;
}

// Serves as both the source and the target list, because the reply's joint part and a stored joint
// value use the same paths. Reordering changes nothing, but renaming a path changes both what is
// read and what is stored.
const QStringList kJointPaths = {QStringLiteral("inner_pos.#0"),  QStringLiteral("inner_pos.#1"),
                                 QStringLiteral("inner_pos.#2"),  QStringLiteral("inner_pos.#3"),
                                 QStringLiteral("inner_pos.#4"),  QStringLiteral("inner_pos.#5"),
                                 QStringLiteral("inner_pos.#6"),  QStringLiteral("extern_pos.#0"),
                                 QStringLiteral("extern_pos.#1"), QStringLiteral("extern_pos.#2"),
                                 QStringLiteral("extern_pos.#3"), QStringLiteral("extern_pos.#4"),
                                 QStringLiteral("extern_pos.#5")};

// Also used for both sides of the copy. The orientation is copied as euler angles and as a
// quaternion, so the two forms in a stored point come from the same answer.
const QStringList kCartesianPaths = {QStringLiteral("pose.frame.pos.x"),
                                     QStringLiteral("pose.frame.pos.y"),
                                     QStringLiteral("pose.frame.pos.z"),
                                     QStringLiteral("pose.elb"),
                                     QStringLiteral("pose.frame.ori.euler.a"),
                                     QStringLiteral("pose.frame.ori.euler.b"),
                                     QStringLiteral("pose.frame.ori.euler.c"),
                                     QStringLiteral("pose.frame.ori.quaternion.q1"),
                                     QStringLiteral("pose.frame.ori.quaternion.q2"),
                                     QStringLiteral("pose.frame.ori.quaternion.q3"),
                                     QStringLiteral("pose.frame.ori.quaternion.q4"),
                                     QStringLiteral("conf.cf1"),
                                     QStringLiteral("conf.cf2"),
                                     QStringLiteral("conf.cf3"),
                                     QStringLiteral("conf.cf4"),
                                     QStringLiteral("conf.cf5"),
                                     QStringLiteral("conf.cf6"),
                                     QStringLiteral("conf.cf7"),
                                     QStringLiteral("conf.cfx")};

void copyValues(kemra::ModuleObject* target, kemra::ModuleObject* source, const QStringList& from,
                const QStringList& to) {
    // The lists are paired by index, so to must be at least as long as from; at() past its end is
    // an error. Numbers are copied unscaled, with 0 as the fallback.
    for (int i = 0; i < from.size(); ++i)
        target->set(nullptr, to.at(i), source->rmobj(from.at(i))->getDouble(0), true);
}

// Fills a new point's value from the controller's position answer.
void fillPointValue(kemra::ModuleObject* value, kemra::ModuleObject* reply, bool joint) {
    kemra::ModuleObject* jointPart = reply->cmobj(QStringLiteral("joint"), false);
    // A joint point is complete after this copy. A cartesian point still needs the joint part
    // further down, for its extern_pos values.
    if (joint) {
        copyValues(value, jointPart, kJointPaths, kJointPaths);
        return;
    }
    copyValues(value, reply->cmobj(QStringLiteral("cartesian"), false), kCartesianPaths,
               kCartesianPaths);
    QStringList externFrom;
    QStringList externTo;
    // The answer and the stored cartesian value name these six numbers differently: joint
    // "extern_pos.#2" goes to "external_joint.#2". That is why this copy needs two separate lists.
    for (int i = 0; i < 6; ++i) {
        externFrom.append(QStringLiteral("extern_pos.#%1").arg(i));
        externTo.append(QStringLiteral("external_joint.#%1").arg(i));
    }
    copyValues(value, jointPart, externFrom, externTo);
}

}  // namespace

// The name is not compared with existing entries, so a repeated name adds a further entry.
bool InterfaceManager::addVarData(const QString& name, const QVariant& value, bool pers) {
    kemra::ModuleObject* list = node(kVarList);
    // Without a variable list the entry would go nowhere; do not report it as added.
    if (list->isEmptyMobj())
        return false;
    kemra::ModuleObject* parent = list->parentMobj();
    auto* entry = new kemra::ModuleObject(kemra::ModuleObject::generateId(list));
    // The default entry is a sibling of the list under the same parent. Copying it first gives the
    // new entry its base fields; the sets below must follow, or the copy could overwrite them.
    entry->copyFrom(nullptr, parent->cmobj(QStringLiteral("default"), false), true, false);
    entry->set(nullptr, QStringLiteral("name"), name, true);
    // The stored type is Qt's own name for the value's type: an int gives "int" and a QString
    // gives "QString". getVarDataList filters on this text, so callers have to ask with the same
    // spelling.
    entry->set(nullptr, QStringLiteral("type"), QString::fromLatin1(value.typeName()), true);
    // Counted before the insert, so with three variables present the new one gets id 3.
    entry->set(nullptr, QStringLiteral("id"), list->cmobjCount(), true);
    entry->set(nullptr, QStringLiteral("value.[0][0][0]"), value, true);
    entry->set(nullptr, QStringLiteral("pers"), pers, true);
    list->insert(nullptr, entry, false, -1);
    entry->set(nullptr, QVariant());
    parent->set(nullptr, QStringLiteral("built"), false, true);
    return true;
}

// Changes each entry with this name, not just the first, and leaves the stored type as it was. The
// result is true even when no entry matches.
bool InterfaceManager::updateVarData(const QString& name, const QVariant& value) {
    for (kemra::ModuleObject* entry : node(kVarList)->cmobjs()) {
        if (childText(entry, "name") == name)
            entry->set(nullptr, QStringLiteral("value.[0][0][0]"), value, true);
    }
    return true;
}

QJsonObject InterfaceManager::getVarObjDataByName(const QString& name) {
    kemra::ModuleObject* entry = entryNamed(node(kVarList), name);
    // The caller gets a separate JSON value, so editing it does not change the variable.
    return entry ? entry->exportToJson(true).toObject() : QJsonObject();
}

QStringList InterfaceManager::getVarDataList(const QString& type) {
    QStringList names;
    for (kemra::ModuleObject* entry : node(kVarList)->cmobjs()) {
        // An empty type selects every variable. Only the project's own list is searched here,
        // while getSpeedList and getZoneList also include the system list.
        if (type.isEmpty() || childText(entry, "type") == type)
            names.append(childText(entry, "name"));
    }
    return names;
}

QJsonObject InterfaceManager::getPointObjDataByName(const QString& name) {
    const QJsonArray points = node("kiremo.project.point")
                                  ->c(QStringLiteral("_list"), false)
                                  ->exportToJson(true)
                                  .toArray();
    // Works on the exported JSON instead of the nodes. Elements that are not objects are skipped,
    // and the first exact match is returned.
    for (const QJsonValue& point : points) {
        const QJsonObject object = point.toObject();
        if (point.isObject() && object.value(QStringLiteral("name")).toString() == name)
            return object;
    }
    return QJsonObject();
}

QJsonValue InterfaceManager::getCurrentPointData(const QString& tool, const QString& wobj) {
    // An empty tool or work object name falls back to the current one, each on its own. Without a
    // reply the result is a JSON null.
    kemra::ModuleObject* reply = askRobotPosition(tool.isEmpty() ? getCurTool() : tool,
                                                  wobj.isEmpty() ? getCurWobj() : wobj);
    return reply ? reply->exportToJson(true) : QJsonValue();
}

int InterfaceManager::checkPointSame(const QString& a, const QString& b) {
    // Compares the two strings only, case included; no stored point is looked up.
    return a == b ? 1 : 0;
}

bool InterfaceManager::addCurrentPoint(const QString& name, bool joint, const QString& tool,
                                       const QString& wobj) {
    // The link and the list are checked before the robot is asked, so a call that cannot succeed
    // sends no request.
    if (!tarnel::ManagerHelper::instance()->controllerManager()->isConnected())
        return false;
    kemra::ModuleObject* list = node(kPointList);
    if (list->isEmptyMobj())
        return false;
    // Ask first: a point of the same name is replaced only once the new position is known.
    kemra::ModuleObject* reply = askRobotPosition(tool, wobj);
    // An empty answer would store a point of zeros in place of the old one.
    if (isEmptyReply(reply))
        return false;

    bool replaced = false;
    for (kemra::ModuleObject* entry : list->cmobjs()) {
        // Case is ignored here, so adding "P1" replaces "p1". Lookups by name elsewhere in this
        // code are case-sensitive.
        if (childText(entry, "name").compare(name, Qt::CaseInsensitive) == 0) {
            list->remove(nullptr, entry, true);
            replaced = true;
        }
    }

    // Created after the removal, so the id is generated against the list as it will be when the
    // entry goes in.
    auto* entry = new kemra::ModuleObject(kemra::ModuleObject::generateId(list));
    entry->watch(true, false);
    entry->copyFrom(nullptr, list->parentMobj()->cmobj(QStringLiteral("default"), false), true,
                    false);
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    // Also counted after the removal: if one of five points is replaced, four remain and the new
    // one gets id 4. That equals its index once it is inserted.
    entry->set(nullptr, QStringLiteral("id"), list->cmobjCount(), true);
    entry->set(nullptr, QStringLiteral("name"), name, true);
    entry->set(nullptr, QStringLiteral("property"),
               joint ? QStringLiteral("joint") : QStringLiteral("cart"), true);
    entry->set(nullptr, QStringLiteral("description"),
               QCoreApplication::translate("QObject", "Auto generate at: %1").arg(now), true);
    entry->set(nullptr, QStringLiteral("func"),
               node("kiremo.project.cur_func")->getString(QString()), true);
    entry->set(nullptr, QStringLiteral("task"),
               node("kiremo.project.cur_task")->getString(QString()), true);

    entry->set(nullptr, QStringLiteral("value.[0][0][0]"), QVariant(), true);
    kemra::ModuleObject* value = entry->rmobj(QStringLiteral("value.[0][0][0]"));
    fillPointValue(value, reply, joint);
    // These are the names the position was requested with. They must be stored with it, since the
    // same numbers under another tool or work object would describe a different place.
    value->set(nullptr, QStringLiteral("coord.tool"), tool, true);
    value->set(nullptr, QStringLiteral("coord.wobj"), wobj, true);

    list->insert(nullptr, entry, false, -1);
    entry->set(nullptr, QVariant());

    kemra::ModuleObject* changedPoints = node("kiremo.project.point.hot_update.points");
    // Indexes from an earlier update are dropped first, so the list names just this point. The new
    // entry sits at the end, hence count - 1: with five points after the insert, "#0" holds 4.
    changedPoints->clear(nullptr, true, false);
    changedPoints->set(nullptr, QStringLiteral("#0"), list->cmobjCount() - 1, true);
    // Set after the index list, so that code reacting to the operation finds the right point
    // there. A replaced point is reported as "edit", although its entry is new.
    node("kiremo.project.point.hot_update.operate")
        ->set(nullptr, replaced ? QStringLiteral("edit") : QStringLiteral("add"));
    return true;
}

QVector<double> InterfaceManager::getPointDataByName(const QString& name) {
    kemra::ModuleObject* point = entryNamed(node(kPointList), name);
    if (!point)
        return {};
    // The pose comes out in the fixed order x, y, z, a, b, c, in the stored units; moveToStart
    // divides the same fields by 1000 for its request. An unknown point gives an empty vector, so
    // callers should check the size before indexing.
    kemra::ModuleObject* frame = point->rmobj(QStringLiteral("value.[0][0][0].pose.frame"));
    QVector<double> pose;
    for (const char* path :
         {"pos.x", "pos.y", "pos.z", "ori.euler.a", "ori.euler.b", "ori.euler.c"})
        pose.append(frame->rmobj(QString::fromLatin1(path))->getDouble(0));
    return pose;
}

QStringList InterfaceManager::getPointNameList() {
    QStringList names;
    appendNames(names, kPointList);
    return names;
}

// Returns -1 for an empty or reserved name and 0 once the node is set. Whether the project exists
// is not checked.
int InterfaceManager::changeProject(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("_temp")) {
        frameworkErrorLine() << "Project name unuesful!";
        return -1;
    }
    QString robotId = node("tarnel.r.id")->getString(QString());
    if (robotId.isEmpty())
        robotId = QStringLiteral("LOCALHOST");
    // The value has the form "robot/project", for example "LOCALHOST/demo", which removeProject
    // compares with when it clears the current project.
    node("kiremo.project.cur_project")->set(this, robotId + QLatin1Char('/') + name);
    return 0;
}

QStringList InterfaceManager::getProjectList() {
    QStringList names;
    kemra::ModuleObject* backups = corvane()->get(nullptr, QStringLiteral("backup.backup_list"));
    // The names come from the controller's backup list, not from the folders in the workspace. A
    // null answer gives an empty list.
    if (!backups)
        return names;
    for (kemra::ModuleObject* project : backups->cmobjs())
        names.append(childText(project, "name"));
    return names;
}

// Joins system, project and global tools in that order, without removing repeated names.
QStringList InterfaceManager::getToolList() {
    QStringList names;
    appendNames(names, "kiremo.project.tool.system_list");
    appendNames(names, "kiremo.project.tool._list");
    appendNames(names, "kiremo.setting.g_tool.g_tools");
    return names;
}

QStringList InterfaceManager::getWobjList() {
    QStringList names;
    appendNames(names, "kiremo.project.wobj.system_list");
    appendNames(names, "kiremo.project.wobj._list");
    appendNames(names, "kiremo.setting.g_wobj.g_wobjs");
    return names;
}

QStringList InterfaceManager::getSpeedList() {
    return variableNamesOfType(QStringLiteral("speed"));
}

QStringList InterfaceManager::getZoneList() {
    return variableNamesOfType(QStringLiteral("zone"));
}

// False can mean a signal that is off, a lost link, a missing answer or an unknown name; only the
// error line tells them apart. A value that is not a JSON boolean also reads as false. getIOHash
// keeps the original values.
bool InterfaceManager::getIOValue(const QString& name) {
    QJsonObject values;
    if (!readSignalValues(*this, values))
        return false;
    if (!values.contains(name)) {
        frameworkErrorLine() << QStringLiteral("io signal [%1] is not exist!").arg(name);
        return false;
    }
    return values.value(name).toBool(false);
}

QStringList InterfaceManager::getIOByType(const QString& type) {
    static const QStringList kTypes = {QStringLiteral("DI"), QStringLiteral("DO"),
                                       QStringLiteral("GI"), QStringLiteral("GO"),
                                       QStringLiteral("AI"), QStringLiteral("AO")};
    // The position in kTypes plus one is the numeric code, so the order of that list must not
    // change: "GI" is at index 2 and gives 3. An unknown text becomes -1, which the overload below
    // rejects with its error line.
    const int index = kTypes.indexOf(type);
    return getIOByType(index < 0 ? -1 : index + 1);
}

QStringList InterfaceManager::getIOByType(int code) {
    // The range matches the six texts of the other overload, from 1 for "DI" to 6 for "AO".
    if (code < 1 || code > 6) {
        frameworkErrorLine() << "Get IO By Err Signaltype!";
        return {};
    }
    QStringList names;
    kemra::ModuleObject* detail =
        node("kiremo.robot.io")->c(QStringLiteral("signal_detail"), false);
    for (kemra::ModuleObject* signal : detail->cmobjs()) {
        // The result holds the node's own name, not a "name" child as in the variable and point
        // lists. A signal without a readable type counts as 0 and never matches.
        if (signal->cmobj(QStringLiteral("signal_type"), false)->getInt(0) == code)
            names.append(signal->name());
    }
    return names;
}

QHash<QString, QVariant> InterfaceManager::getIOHash() {
    QHash<QString, QVariant> hash;
    QJsonObject values;
    if (!readSignalValues(*this, values))
        return hash;
    // Values keep their JSON type, so numbers stay numbers. An empty hash means either that the
    // read failed or that the answer held no signals.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        hash.insert(it.key(), it.value().toVariant());
    return hash;
}

QJsonValue InterfaceManager::getRegisterValue() {
    // Reads the register node as it stands; unlike the IO values, no request is sent to the
    // controller.
    return node("kiremo.robot.register")->c(QStringLiteral("_list"), false)->exportToJson(true);
}

QHash<QString, QStringList> InterfaceManager::getRegisterHash() {
    QHash<QString, QStringList> hash;
    const QJsonValue registers = getRegisterValue();
    for (const QJsonValue& element : registers.toArray()) {
        const QJsonObject object = element.toObject();
        // Entries lacking a name or a value are skipped, so they do not end up under an empty key
        // or with an empty list.
        if (!element.isObject() || !object.contains(QStringLiteral("name")) ||
            !object.contains(QStringLiteral("value")))
            continue;
        // A value [1, 2] becomes the texts "1" and "2", and a single text becomes a list of one.
        // If a name occurs twice, the later entry replaces the earlier one.
        hash.insert(object.value(QStringLiteral("name")).toString(),
                    object.value(QStringLiteral("value")).toVariant().toStringList());
    }
    return hash;
}

}  // namespace venkit
