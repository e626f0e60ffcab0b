// What the controller's state and events change in the value tree and the service object.

#include <QJsonArray>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemrax/corvane.h"
#include "tarnel/controllerlink.h"

namespace tarnel {
namespace {

// Registers the key only when the lookup gives the shared placeholder, because writes to the
// placeholder are dropped. Any key with a non-empty part thus yields a real node.
kemra::ModuleObject* node(const QString& key) {
    kemra::ModuleObject* found = kemra::m(key);
    return found->isEmptyMobj() ? kemra::m()->regist(nullptr, key) : found;
}

// Replaces whatever the node held and emits one changed signal on it. The node itself survives,
// but its old children are deleted, so pointers to them must not be kept across an import. An
// Undefined value, as from a missing JSON member, leaves the node without a value.
void importAt(const QString& key, const QJsonValue& value) {
    node(key)->importFromJson(nullptr, value, true, true);
}

// A point of a points file ({"trans": [x, y, z], "rot": [q1..q4], "conf": [...]}) as the
// project's point list holds it.
QJsonObject pointEntry(const QString& name, const QJsonObject& point) {
    const QJsonArray trans = point.value(QStringLiteral("trans")).toArray();
    QJsonObject pos{{QStringLiteral("x"), trans.at(0).toDouble()},
                    {QStringLiteral("y"), trans.at(1).toDouble()},
                    {QStringLiteral("z"), trans.at(2).toDouble()}};
    QJsonObject frame{{QStringLiteral("pos"), pos}};
    const QJsonArray rot = point.value(QStringLiteral("rot")).toArray();
    if (rot.size() == 4) {
        frame.insert(QStringLiteral("ori"),
                     QJsonObject{{QStringLiteral("quaternion"),
                                  QJsonObject{{QStringLiteral("q1"), rot.at(0)},
                                              {QStringLiteral("q2"), rot.at(1)},
                                              {QStringLiteral("q3"), rot.at(2)},
                                              {QStringLiteral("q4"), rot.at(3)}}}});
    }
    QJsonObject value{{QStringLiteral("pose"), QJsonObject{{QStringLiteral("frame"), frame}}}};
    if (point.contains(QStringLiteral("conf")))
        value.insert(QStringLiteral("conf"), point.value(QStringLiteral("conf")));
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), QStringLiteral("robtarget")},
        {QStringLiteral("value"), QJsonObject{{QStringLiteral("[0][0][0]"), value}}}};
}

// QJsonObject iterates in key order, not file order: p2 followed by p1 gives p1 first, and the
// import then names the entries #0 and #1. Only robtarget entries carry a value; other types get
// just name and type.
QJsonArray namedEntries(const QJsonObject& section, const QString& type) {
    QJsonArray entries;
    for (auto it = section.begin(); it != section.end(); ++it) {
        entries.append(type == QLatin1String("robtarget")
                           ? QJsonValue(pointEntry(it.key(), it.value().toObject()))
                           : QJsonValue(QJsonObject{{QStringLiteral("name"), it.key()},
                                                    {QStringLiteral("type"), type}}));
    }
    return entries;
}

}  // namespace

// Handles partial updates: an absent key keeps its last value in the tree, while a present one
// emits changed even if it is the same. A text field that is not a JSON string is stored as an
// empty string.
void ControllerLink::applyRobot(const QJsonObject& robot) {
    for (const char* key : {"power", "mode", "id"}) {
        if (robot.contains(QLatin1String(key)))
            node(QStringLiteral("tarnel.r.") + QLatin1String(key))
                ->set(nullptr, robot.value(QLatin1String(key)).toString());
    }
    if (robot.contains(QStringLiteral("level")))
        node(QStringLiteral("tarnel.r.level"))
            ->set(nullptr, robot.value(QStringLiteral("level")).toInt());
}

// Treats the state as a full snapshot, except for the robot part. A missing project section
// becomes an empty list, so entries from an earlier state do not linger.
void ControllerLink::applyState(const QJsonObject& state) {
    applyRobot(state.value(QStringLiteral("robot")).toObject());
    const QJsonObject io = state.value(QStringLiteral("io")).toObject();
    importAt(QStringLiteral("kiremo.robot.io.signal_detail"),
             io.value(QStringLiteral("signal_detail")));
    importAt(QStringLiteral("kiremo.robot.register._list"),
             state.value(QStringLiteral("registers")));
    const QJsonObject project = state.value(QStringLiteral("project")).toObject();
    importAt(QStringLiteral("kiremo.project.point._list"),
             namedEntries(project.value(QStringLiteral("points")).toObject(),
                          QStringLiteral("robtarget")));
    importAt(QStringLiteral("kiremo.project.tool._list"),
             namedEntries(project.value(QStringLiteral("tools")).toObject(),
                          QStringLiteral("tooldata")));
    importAt(QStringLiteral("kiremo.project.wobj._list"),
             namedEntries(project.value(QStringLiteral("wobjs")).toObject(),
                          QStringLiteral("wobjdata")));
    // Speeds and zones share one list and must be joined before the import, since a second import
    // would replace the first. Two speeds and one zone end up as #0, #1 and #2.
    QJsonArray variables =
        namedEntries(project.value(QStringLiteral("speeds")).toObject(), QStringLiteral("speed"));
    for (const QJsonValue& zone :
         namedEntries(project.value(QStringLiteral("zones")).toObject(), QStringLiteral("zone")))
        variables.append(zone);
    importAt(QStringLiteral("kiremo.project.var._list"), variables);
}

void ControllerLink::applyEvent(const QJsonObject& event) {
    const QString name = event.value(QStringLiteral("event")).toString();
    if (name == QLatin1String("robot")) {
        applyRobot(event.value(QStringLiteral("robot")).toObject());
    } else if (name == QLatin1String("data")) {
        const QString key = event.value(QStringLiteral("key")).toString();
        // Data for a key that is not watched is dropped. Watched values go to the service object's
        // tree, not the global one, and signal changed on the key's node.
        if (m_watched.contains(key))
            corvane()->watchNode(key)->importFromJson(nullptr, event.value(QStringLiteral("value")),
                                                      true, true);
    }
}

}  // namespace tarnel
