// The facade's IO writes, persistent variables, point changes, variable removal and full
// controller requests.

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
#include "venkit/plugincommon.h"

namespace venkit {

namespace {

// Answer of the int operations on a controller without the persistent-variable monitor.
constexpr int kUnsupportedController = -240;

// Signal names are compared without letter case: the controller treats them so.
bool isSystemSignal(const QString& signalName) {
    kemra::ModuleObject* systemIo = kemra::m(QStringLiteral("kiremo.robot.sysytem_io"));
    for (const char* group : {"input_system_io", "output_system_io"}) {
        for (kemra::ModuleObject* signal : systemIo->c(QString::fromLatin1(group))->cmobjs()) {
            if (childText(signal, "signal").compare(signalName, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// A refusal's spelling must not decide whether its checks run: types match in any case.
int ioTypeCode(const QString& name) {
    // The list order carries the codes: a name's index plus one, so " go " gives index 3 and code
    // 4. An unknown name gives -1, which setIOValue's range check turns away.
    static const QStringList names = {QStringLiteral("DI"), QStringLiteral("DO"),
                                      QStringLiteral("GI"), QStringLiteral("GO"),
                                      QStringLiteral("AI"), QStringLiteral("AO")};
    const int index = names.indexOf(name.trimmed().toUpper());
    return index < 0 ? -1 : index + 1;
}

// Shown by the application itself, so that it reaches the operator whichever plugins are hosted.
void refuseIoWrite(QObject* owner, const QString& text) {
    tarnel::ManagerHelper::throwLog(owner, QStringLiteral("error"), text);
}

// Variables of these types are left out of delVarData's removal list. The comparison is exact,
// including letter case.
bool isProtectedVariableType(const QString& type) {
    return type == QLatin1String("socketserver") || type == QLatin1String("socketconn") ||
           type == QLatin1String("serials");
}

}  // namespace

// The version has to start with one of the prefixes: 2.3.1 passes at the first, 2.4.0 at none. The
// persistent-variable calls below ask this before they contact the controller.
bool monitorAndMovesSupported() {
    for (const char* prefix : {"2.3", "3.0", "3.1"}) {
        if (checkTarnelVersion(QString::fromLatin1(prefix)))
            return true;
    }
    return false;
}

// The code must be 1 to 6, a DI or DO must not be a system signal, and a DI also needs simulation
// mode. Each refusal returns false before a request is built; codes 3 to 6 go straight from the
// range check to the request.
bool InterfaceManager::setIOValue(const QString& signalName, int ioType, bool value) {
    if (ioType < 1 || ioType > 6) {
        frameworkErrorLine() << "Set IO By Err Signaltype! " << signalName;
        return false;
    }
    if ((ioType == 1 || ioType == 2) && isSystemSignal(signalName)) {
        refuseIoWrite(this, tr("System IO cannot be simulated."));
        return false;
    }
    if (ioType == 1 &&
        !kemra::m(QStringLiteral("kiremo.robot.io.input_simu_mode"))->getBool(false)) {
        refuseIoWrite(this, tr("DI Signal can only be changed in simulation mode."));
        return false;
    }
    // The signal's name is the key inside signal_value: DO1 set to true gives {"signal_value":
    // {"DO1": true}}.
    const QJsonObject payload{{QStringLiteral("signal_value"), QJsonObject{{signalName, value}}}};
    // A request the channel took counts as done, so callers can tell it from a refusal.
    return controllerManager()->request(
        QStringLiteral("io"), QStringLiteral("io_signal.set_signal_value"), payload, 4800);
}

bool InterfaceManager::setIOValue(const QString& signalName, const QString& ioTypeName,
                                  bool value) {
    return setIOValue(signalName, ioTypeCode(ioTypeName), value);
}

QVector<QVariant> InterfaceManager::getRegistedPERSVars() {
    QVector<QVariant> selected;
    if (!monitorAndMovesSupported())
        return selected;
    kemra::ModuleObject* monitor = corvane()->get(this, QStringLiteral("monitor.pers"));
    if (!monitor)
        return selected;
    for (const QJsonValue& entry : monitor->exportToJson(true).toArray())
        selected.append(entry.toVariant());
    return selected;
}

int InterfaceManager::registPERSVars(const QVector<QString>& persNames) {
    if (!monitorAndMovesSupported())
        return kUnsupportedController;
    // Names are keyed by position: two names become #0 and #1.
    kemra::ModuleObject select(QStringLiteral("select"));
    for (int i = 0; i < persNames.size(); ++i)
        select.set(nullptr, QStringLiteral("#%1").arg(i), persNames.at(i), true);
    corvane()->set(this, QStringLiteral("monitor.select"), &select);
    return 0;
}

int InterfaceManager::setValuesOfPERSVars(const QVector<QString>& persNames,
                                          const QVector<QVariant>& newValues) {
    // Support is checked before the sizes, so an unsupported controller answers -240 even for
    // lists that do not match; on a supported one, unequal lengths give -1 and nothing is sent.
    if (!monitorAndMovesSupported())
        return kUnsupportedController;
    if (persNames.size() != newValues.size())
        return -1;
    kemra::ModuleObject modify(QStringLiteral("modify"));
    for (int i = 0; i < persNames.size(); ++i)
        modify.set(nullptr, persNames.at(i), newValues.at(i), true);
    // Handing the command on counts as success: no reply is examined, so 0 does not prove that the
    // values changed.
    corvane()->command(this, QStringLiteral("monitor.pers.modify"), &modify);
    return 0;
}

QVector<QString> InterfaceManager::getValuesOfPERSVars(const QVector<QString>& persNames) {
    // Sized by the request up front, so that values[i] belongs to persNames[i]. Places the reply
    // does not fill stay null strings: three names and two values leave the last one null, and an
    // unsupported controller leaves them all so.
    QVector<QString> values(persNames.size());
    if (monitorAndMovesSupported()) {
        kemra::ModuleObject names(QStringLiteral("names"));
        QJsonArray list;
        for (const QString& name : persNames)
            list.append(name);
        names.importFromJson(this, list, true, true, false);
        kemra::ModuleObject* reply =
            corvane()->execCommand(this, QStringLiteral("monitor.pers.read"), &names);
        kemra::ModuleObject* data = reply ? reply->c(QStringLiteral("data")) : nullptr;
        // One entry per name: further values of the reply are not ours to place.
        const int count = data ? qMin(data->cmobjCount(), values.size()) : 0;
        for (int i = 0; i < count; ++i)
            values[i] = data->c(i)->getString(QString());
    }
    frameworkStatusLine() << "Results:" << QStringList(values.begin(), values.end()).join(", ");
    return values;
}

void InterfaceManager::changeCartPoint(const QString& pointName, const QVector<double>& pose) {
    // Shorter input is refused before the project data is touched, because the loop below takes
    // pose[0] to pose[5]; further values are ignored.
    if (pose.size() < 6) {
        frameworkStatusLine() << "changeCartPoint: six pose values needed for " << pointName;
        return;
    }
    kemra::ModuleObject* list = kemra::m(QStringLiteral("kiremo.project.point._list"));
    const QList<kemra::ModuleObject*> points = list->cmobjs();
    int index = 0;
    // Ends at the match, or at points.size() when there is none. The index itself is kept because
    // the hot update names the point by its place in the list.
    while (index < points.size() &&
           childText(points.at(index), "name").compare(pointName, Qt::CaseInsensitive) != 0)
        ++index;
    if (index == points.size())
        return;
    kemra::ModuleObject* point = points.at(index);
    const QString frame = QStringLiteral("value.[0][0][0].pose.frame.");
    // Same order as pose: position x, y, z, then Euler angles a, b, c, so pose[3] goes to
    // ori.euler.a.
    const char* const paths[] = {"pos.x",       "pos.y",       "pos.z",
                                 "ori.euler.a", "ori.euler.b", "ori.euler.c"};
    for (int i = 0; i < 6; ++i)
        point->set(nullptr, frame + QString::fromLatin1(paths[i]), pose.at(i), true);

    kemra::ModuleObject* changedPoints =
        kemra::m(QStringLiteral("kiremo.project.point.hot_update.points"));
    // Earlier indexes are cleared first, leaving this point's as the one entry, #0.
    changedPoints->clear(nullptr, true, false);
    changedPoints->set(nullptr, QStringLiteral("#0"), index, true);
    // The edit operation is written last, when the pose and the point's index are already in
    // place.
    kemra::m(QStringLiteral("kiremo.project.point.hot_update.operate"))
        ->set(nullptr, QStringLiteral("edit"));
}

// Gathers the nodes, asks the controller, and only then drops them from the local list, so a
// refused or unanswered request leaves the project data as it was. Names that are unknown or
// protected are skipped and do not fail the call.
bool InterfaceManager::delVarData(const QList<QString>& varNames) {
    kemra::ModuleObject* list = kemra::m(QStringLiteral("kiremo.project.var._list"));
    QList<QString> removal;
    QList<kemra::ModuleObject*> nodes;
    for (const QString& name : varNames) {
        kemra::ModuleObject* variable = nullptr;
        for (kemra::ModuleObject* entry : list->cmobjs()) {
            // Unlike point names, variable names are matched with their letter case.
            if (childText(entry, "name") == name) {
                variable = entry;
                break;
            }
        }
        // A name given twice is removed once; its node must not be freed a second time.
        if (!variable || isProtectedVariableType(childText(variable, "type")) ||
            nodes.contains(variable))
            continue;
        removal.append(name);
        nodes.append(variable);
    }
    if (!d->hotRemoveVar(removal))
        return false;
    for (kemra::ModuleObject* variable : nodes)
        list->remove(nullptr, variable, true);
    kemra::m(QStringLiteral("kiremo.project.cur_project"))->trigger();
    return true;
}

bool InterfaceManager::delVarData(const QString& varName) {
    return delVarData(QList<QString>{varName});
}

bool InterfaceManager::InterfaceManagerPrivate::hotRemoveVar(const QList<QString>& varNames) {
    // Nothing to remove counts as success and spares the controller a request; delVarData meets
    // this case when it has skipped each name.
    if (varNames.isEmpty())
        return true;
    kemra::ModuleObject request(QStringLiteral("temp"));
    // Names a and b give operator = remove, variables.#0 = a and variables.#1 = b.
    request.set(nullptr, QStringLiteral("operator"), QStringLiteral("remove"), true);
    for (int i = 0; i < varNames.size(); ++i)
        request.set(nullptr, QStringLiteral("variables.#%1").arg(i), varNames.at(i), true);
    frameworkStatusLine() << "hotUpdateVar:" << compactJson(request.exportToJson(true));
    // The reply is tested for being empty before getInt reads it; a value other than 0 is a
    // refusal.
    kemra::ModuleObject* reply =
        corvane()->execCommand(nullptr, QStringLiteral("project.variable"), &request);
    // Without an answer the controller has not confirmed the removal.
    return !isEmptyReply(reply) && reply->getInt(0) == 0;
}

bool InterfaceManager::rcRequestFullCommand(const QString& command, const QJsonValue& request,
                                            int timeoutMs) {
    // The full-command form of the controller manager takes a node tree, so the JSON is imported
    // into a local one that lives until the request call returns.
    kemra::ModuleObject node(QStringLiteral("request"));
    node.importFromJson(nullptr, request, true, true, false);
    return controllerManager()->request(command, &node, timeoutMs);
}

QJsonValue InterfaceManager::rcExecRequestFullCommand(const QString& command,
                                                      const QJsonValue& request, bool execOption,
                                                      int timeoutMs) {
    kemra::ModuleObject node(QStringLiteral("request"));
    node.importFromJson(nullptr, request, true, true, false);
    kemra::ModuleObject* reply =
        controllerManager()->execRequest(command, &node, execOption, timeoutMs);
    // No reply node: JSON null, as rcExecRequest answers.
    return reply ? reply->exportToJson(true) : QJsonValue();
}

}  // namespace venkit
