/*
 * Prepares the application that the editor tests run against and reads back what the editors did
 * to it. Project data lives in a tree of named nodes, filled by the set functions, while the
 * controller object holds the prepared reply and records requests. A global environment sets up
 * the application, the log folder and the plugin facade before the first test. A test calls
 * resetApplication() first and fills its lists afterwards, since the reset removes them. Captured
 * log lines share one buffer for the whole process.
 */
#include "tl_test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemrax/corvane.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "pendant_test_app.h"
#include "tarnel/controllermanager.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "tl/tllaseroninsertwidget.h"
#include "tl/tlparasetinsertwidget.h"
#include "tl/wmovecfpropertywidget.h"
#include "tl/wmovecpropertywidget.h"
#include "tl/wmovelpropertywidget.h"
#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

namespace tl_test {

namespace {

// The handler runs in whichever thread logs, so access to the captured lines takes this lock.
QMutex captureMutex;
// Lives outside the class instances because a Qt message handler is a plain function without an
// object. A new capture empties it, even while an older one is alive.
QStringList captured;

// resetApplication() has to spare these nodes, so a key added here also needs its place in the
// lists of names kept there.
const QStringList kWatchedNodes = {"tarnel.r.power", "tarnel.r.mode", "tarnel.r.state",
                                   "tarnel.r.venkit.state"};

kemra::ModuleObject* node(const QString& key) {
    return kemra::m()->regist(nullptr, key);
}

// Replaces the whole list at the key. Clearing matters when the list gets shorter: entries are
// named by position, so after five names a list of three would still hold #3 and #4.
void makeList(const QString& key, const QStringList& names, const QString& type = QString()) {
    kemra::ModuleObject* list = node(key);
    list->clear(nullptr, true, true);
    for (int i = 0; i < names.size(); ++i) {
        kemra::ModuleObject* entry = list->c(QStringLiteral("#%1").arg(i), true);
        entry->set(nullptr, QStringLiteral("name"), names[i], false);
        if (!type.isEmpty()) {
            entry->set(nullptr, QStringLiteral("type"), type, false);
        }
    }
}

// Looks at direct children only; a kept child stays with its whole branch.
void pruneExcept(kemra::ModuleObject* parent, const QStringList& keep) {
    for (kemra::ModuleObject* child : parent->cmobjs()) {
        if (!keep.contains(child->name())) {
            parent->remove(nullptr, child, true);
        }
    }
}

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// Log files go to a temporary working folder; the facade finds its watched nodes.
class EditorEnvironment : public ::testing::Environment {
  public:
    // The folder is made here and not together with the environment object, which is built during
    // static initialisation, before the Qt application exists. The nodes are registered before
    // this function asks for the facade.
    void SetUp() override {
        pendant_test::application();
        folder = new QTemporaryDir();
        previous = QDir::currentPath();
        QDir::setCurrent(folder->path());
        for (const QString& key : kWatchedNodes) {
            node(key);
        }
        venkit::venKitInterface();
    }
    void TearDown() override {
        // The process leaves the folder before the QTemporaryDir destructor removes it, because
        // some platforms refuse to delete the current folder.
        QDir::setCurrent(previous);
        delete folder;
        folder = nullptr;
    }

  private:
    QTemporaryDir* folder = nullptr;
    QString previous;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EditorEnvironment);

}  // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&captureMutex);
    captured.clear();
    previous = qInstallMessageHandler(&LogCapture::handler);
}

// Puts back the handler found at construction, so nested captures have to end in reverse order.
LogCapture::~LogCapture() {
    qInstallMessageHandler(previous);
}

// Keeps the text alone and does not pass it on to the previous handler. The message type is
// dropped, so the tests recognise a warning by the [W| in its text.
void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&captureMutex);
    captured.append(text);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&captureMutex);
    return captured;
}

// Each part is searched from the end of the one before, so the parts match in order and cannot
// overlap. A line counts once, however often the parts occur in it.
int LogCapture::count(const QStringList& parts) const {
    int found = 0;
    for (const QString& line : lines()) {
        int at = 0;
        bool all = true;
        for (const QString& part : parts) {
            at = line.indexOf(part, at);
            if (at < 0) {
                all = false;
                break;
            }
            at += part.size();
        }
        found += all ? 1 : 0;
    }
    return found;
}

OperatorMessages::OperatorMessages() : host(std::make_unique<odrel::ModuleHost>()) {
    // The plugin's own registration, made when its code is loaded, is replaced.
    venKitFactory().cancel(QStringLiteral("Lumvara"));
    venKitFactory().regist(QStringLiteral("Lumvara"), [](QObject* parent) {
        return new venkit::PluginBase(parent);
    });
    host->load(QStringLiteral("Lumvara"));
}

OperatorMessages::~OperatorMessages() {
    // Members are destroyed after the destructor body, so without this explicit reset the host
    // would still exist while resetShell() runs.
    host.reset();
    odrel::resetShell();
}

QStringList OperatorMessages::texts() const {
    QStringList texts;
    for (const auto& message : tarnel::ManagerHelper::instance()->thrownLogs()) {
        texts << message.level + ": " + message.text;
    }
    return texts;
}

// Works down the tree and leaves only the branches of the watched nodes; the project data goes
// with the rest. The operator level is pruned too, so it has to be set afterwards. Registering the
// empty point list at the end makes it exist for tests that set no points.
void resetApplication() {
    kemra::ModuleObject* root = kemra::m()->root();
    pruneExcept(root, {"tarnel"});
    pruneExcept(kemra::m("tarnel"), {"r"});
    pruneExcept(kemra::m("tarnel.r"), {"power", "mode", "state", "venkit"});
    corvane()->reset();
    tarnel::ManagerHelper::instance()->reset();
    tarnel::SettingManager::reset();
    setOperatorLevel(3);
    node(QStringLiteral("kiremo.project.point._list"));
}

void setOperatorLevel(int level) {
    node(QStringLiteral("tarnel.r.level"))->set(nullptr, level);
}

void setPoints(const QStringList& names) {
    makeList(QStringLiteral("kiremo.project.point._list"), names);
}

void setVariables(const QStringList& names, const QString& type) {
    makeList(QStringLiteral("kiremo.project.var._list"), names, type);
}

// Writes to the same list as setVariables(), so the later call of the two replaces the variables
// of the earlier one.
void setTypedVariables(const QList<QPair<QString, QString>>& variables) {
    kemra::ModuleObject* list = node(QStringLiteral("kiremo.project.var._list"));
    list->clear(nullptr, true, true);
    for (int i = 0; i < variables.size(); ++i) {
        kemra::ModuleObject* entry = list->c(QStringLiteral("#%1").arg(i), true);
        entry->set(nullptr, QStringLiteral("name"), variables[i].first, false);
        entry->set(nullptr, QStringLiteral("type"), variables[i].second, false);
    }
}

void setTools(const QStringList& names) {
    makeList(QStringLiteral("kiremo.project.tool._list"), names);
}

void setWobjs(const QStringList& names) {
    makeList(QStringLiteral("kiremo.project.wobj._list"), names);
}

void setCurrentTool(const QString& name) {
    node(QStringLiteral("kiremo.toolpage.tool"))->set(nullptr, name);
}

void setCurrentWobj(const QString& name) {
    node(QStringLiteral("kiremo.toolpage.wobj"))->set(nullptr, name);
}

QStringList pointNames() {
    return venkit::venKitInterface().getPointNameList();
}

void answerRobotPosition() {
    controller()->setConnected(true);
    const QJsonObject frame{
        {"pos", QJsonObject{{"x", 1}, {"y", 2}, {"z", 3}}},
        {"ori", QJsonObject{{"euler", QJsonObject{{"a", 0}, {"b", 0}, {"c", 0}}}}}};
    controller()->setReply(
        QStringLiteral("tl_program.get_rob_pos"),
        QJsonObject{{"cartesian", QJsonObject{{"pose", QJsonObject{{"frame", frame}}}}},
                    {"joint", QJsonObject{{"inner_pos", QJsonArray{0, 0, 0, 0, 0, 0, 0}}}}});
}

// Other commands are skipped. A request for the tool torch and the work object table is listed as
// torch/table.
QStringList positionRequests() {
    QStringList result;
    for (const auto& request : controller()->requests()) {
        if (request.command == QLatin1String("tl_program.get_rob_pos")) {
            const QJsonObject body = request.request.toObject();
            result.append(body.value("tool").toString() + "/" + body.value("wobj").toString());
        }
    }
    return result;
}

namespace {

// The editor's line after it was filled with `line` (empty: as constructed).
template <typename Editor, typename... Args>
QString rebuilt(const QString& line, Args... args) {
    // A new editor for each line keeps the inputs of one line out of the next.
    Editor editor(args...);
    if (!line.isEmpty()) {
        editor.FillWith(line);
    }
    return editor.ToString();
}

}  // namespace

QList<QPair<QString, QString>> editorWrittenLines() {
    using venkit::TLLaserOnInsertWidget;
    using venkit::TLParaSetInsertWidget;
    QList<QPair<QString, QString>> lines;
    const QString laserOn = QStringLiteral("LaserOn");
    // The empty text gives the line of an untouched editor. The waits 0 and 5000 are the ends of
    // the spin box range, and LsData30 is the last schedule the editor offers by itself.
    for (const char* line : {"", R"(LaserOn("LsData30");)", R"(LaserOn("LsData2", 0);)",
                             R"(LaserOn("LsData1", 5000);)", R"(LaserOn("LsData1", 500);)"}) {
        lines.append({laserOn, rebuilt<TLLaserOnInsertWidget>(line, laserOn)});
    }
    const QString paraSet = QStringLiteral("LsParaSet");
    for (const char* line :
         {"", R"(LsParaSet("LsData30");)", R"(LsParaSet("LsData2","Time",0);)",
          R"(LsParaSet("LsData2","Time",1000);)", R"(LsParaSet("LsData1","Pos");)"}) {
        lines.append({paraSet, rebuilt<TLParaSetInsertWidget>(line, paraSet)});
    }
    // The numbers touch the ends of the offset boxes, -999999 and 999999, and the smallest step of
    // six decimals, 1e-06. Their commas also require the editors to read a nested call as one
    // argument.
    const QString offs = QStringLiteral("Offs(p1,-999999,1e-06,999999)");
    const QString relTool = QStringLiteral("RelTool(p2,0,0,10,-180,0.5,90)");
    for (const QString& line :
         {QString(), QStringLiteral("LsMoveL(p1, v5, fine, tool0, wobj0);"),
          QStringLiteral("LsMoveL(%1, v7000, z200, tool0);").arg(offs),
          QStringLiteral("LsMoveL(%1, NULL, z0, tool0, wobj0);").arg(relTool)}) {
        lines.append({QStringLiteral("LsMoveL"), rebuilt<WMoveLPropertyWidget>(line)});
    }
    for (const QString& line :
         {QString(), QStringLiteral("LsMoveC(%1, %2, v40, fine, tool0);").arg(offs, relTool)}) {
        lines.append({QStringLiteral("LsMoveC"), rebuilt<WMoveCPropertyWidget>(line)});
    }
    for (const QString& line :
         {QString(),
          QStringLiteral(R"(LsMoveCF(p1, %1, -359, "ConstPose", v40, fine, tool0);)").arg(offs),
          QStringLiteral(R"(LsMoveCF(%1, p2, 3600, "FixedAxis", NULL, z5, tool0);)").arg(relTool),
          QStringLiteral(R"(LsMoveCF(p1, p2, 12.25, "RotAxis", v100, z10, tool0);)")}) {
        lines.append({QStringLiteral("LsMoveCF"), rebuilt<WMoveCFPropertyWidget>(line)});
    }
    return lines;
}

}  // namespace tl_test
