// Project creation and removal, moves to a stored point and the reachability check.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"

namespace {

// The added brackets let "null" and other bare values through the parser, which the reply tables
// below rely on. Text that does not parse comes back as undefined, not as null.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

QString text(const char* key) {
    return kemra::m(key)->getString();
}

// Counts the changed signals of one node while it lives.
struct ChangeCounter {
    // The lambda keeps a pointer to this object, so the counter must stay at one address as long
    // as the connection exists.
    explicit ChangeCounter(const char* key)
        : connection(
              QObject::connect(facade_test::node(key), &kemra::ModuleObject::changed,
                               [this](const QVariant&, const QVariant&, QObject*) { ++count; })) {}
    // The node can live longer than the counter. Without the disconnect, a later change would add
    // to a count that no longer exists.
    ~ChangeCounter() { QObject::disconnect(connection); }
    // A copy would share the connection while the lambda went on counting in the original, and the
    // first of the two to be destroyed would end the connection for both.
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    QMetaObject::Connection connection;
    int count = 0;
};

// ---- Projects ----

class ProjectTest : public facade_test::FacadeTest {
  protected:
    // Points the facade at a fresh temporary workspace. The tool, work object and current project
    // start with values that differ from tool0, wobj0 and any new project, so a test can tell a
    // reset from a value left alone.
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(workspace.isValid());
        tarnel::SettingManager::setStr("workspace", workspace.path());
        facade_test::node("tarnel.r.id")->set(nullptr, "rob7");
        // Made without content. The description below it appears only once a project is created as
        // the current one.
        facade_test::node("kiremo.project.projetc_info");
        facade_test::node("kiremo.toolpage.tool")->set(nullptr, "tool_a");
        facade_test::node("kiremo.toolpage.wobj")->set(nullptr, "wobj_a");
        facade_test::node("kiremo.project.cur_project")->set(nullptr, "rob7/old");
    }

    // Builds workspace/robot/name. The default robot matches the id set in SetUp; the LOCALHOST
    // test passes its own.
    QString projectDir(const QString& name, const QString& robot = "rob7") const {
        return workspace.path() + "/" + robot + "/" + name;
    }

    // A missing or unreadable file gives an empty object, so the caller's comparison of the fields
    // fails instead of this helper.
    static QJsonObject readInfo(const QString& directory) {
        QFile file(directory + "/projectinfo.json");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The assertion leaves only this helper, not the calling test. The minute of tolerance covers
    // a slow run and the time stamp's whole seconds.
    static void expectCreateTimeIsNow(const QJsonObject& info) {
        const QDateTime time =
            QDateTime::fromString(info.value("create_time").toString(), "yyyy-MM-dd hh:mm:ss");
        ASSERT_TRUE(time.isValid()) << info.value("create_time").toString().toStdString();
        EXPECT_LE(qAbs(time.secsTo(QDateTime::currentDateTime())), 60);
    }

    // Deletes the folder and its content when the fixture is destroyed.
    QTemporaryDir workspace;
};

// The names are the empty one, the reserved _temp, the two dot names, and names with a slash or
// backslash. Each is tried as current and as other project, because both ways must refuse it.
TEST_F(ProjectTest, UnusableNamesAreRefusedAndNothingIsCreated) {
    for (const char* name : {"", "_temp", ".", "..", "../escape", "a/b", "a\\b", "/abs"}) {
        for (bool setCurrent : {true, false}) {
            SCOPED_TRACE(std::string(name) + (setCurrent ? " current" : " other"));
            // Cleared in each round so that the expected count is 1 and not a running sum.
            kemra::clearLoggedLines();
            EXPECT_EQ(facade->createProject(name, "d", setCurrent), -1);
            EXPECT_EQ(facade_test::errorLines("Project name unuesful!"), 1);
        }
    }
    // Not even the robot's folder may be made for a refused name.
    EXPECT_TRUE(QDir(workspace.path()).isEmpty());
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool_a");
}

// For a current project the description goes to two places, the projectinfo.json file and the
// project node. The selection is stored as robot id and name, here rob7/demo, not as the name
// alone.
TEST_F(ProjectTest, ACurrentProjectIsWrittenAndSelectedWithDefaultToolAndWobj) {
    EXPECT_EQ(facade->createProject("demo", "seam A", true), 0);
    EXPECT_TRUE(QDir(projectDir("demo")).exists());
    const QJsonObject info = readInfo(projectDir("demo"));
    EXPECT_EQ(info.value("description"), "seam A");
    expectCreateTimeIsNow(info);
    EXPECT_EQ(kemra::m("kiremo.project.projetc_info.description")->getString(), "seam A");
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool0");
    EXPECT_EQ(text("kiremo.toolpage.wobj"), "wobj0");
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/demo");
}

// Names starting with "g_" survive the reset to the defaults. The prefix is matched by case:
// g_tool_torch stays, while G_wobj_table is replaced by wobj0.
TEST_F(ProjectTest, GlobalToolAndWobjStaySelected) {
    facade_test::node("kiremo.toolpage.tool")->set(nullptr, "g_tool_torch");
    facade_test::node("kiremo.toolpage.wobj")->set(nullptr, "G_wobj_table");
    EXPECT_EQ(facade->createProject("demo", "", true), 0);
    EXPECT_EQ(text("kiremo.toolpage.tool"), "g_tool_torch");
    EXPECT_EQ(text("kiremo.toolpage.wobj"), "wobj0");
}

// With setCurrent false only the folder and its info file are written. The selection stays, and
// the description node must not even come into being.
TEST_F(ProjectTest, AnotherProjectIsWrittenWithoutTouchingTheCurrentOne) {
    EXPECT_EQ(facade->createProject("spare", "later", false), 0);
    const QJsonObject info = readInfo(projectDir("spare"));
    EXPECT_EQ(info.value("description"), "later");
    expectCreateTimeIsNow(info);
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool_a");
    EXPECT_EQ(text("kiremo.toolpage.wobj"), "wobj_a");
    EXPECT_TRUE(kemra::m("kiremo.project.projetc_info.description")->isEmptyMobj());
}

// LOCALHOST takes the place of the empty id both in the folder path and in the stored selection,
// so the two keep pointing at the same project.
TEST_F(ProjectTest, WithoutARobotIdTheProjectLiesBelowLocalhost) {
    kemra::m("tarnel.r.id")->set(nullptr, QString());
    EXPECT_EQ(facade->createProject("demo", "", true), 0);
    EXPECT_TRUE(QDir(projectDir("demo", "LOCALHOST")).exists());
    EXPECT_EQ(text("kiremo.project.cur_project"), "LOCALHOST/demo");
}

// The check for the folder comes before any writing: no info file is put into it and the selection
// stays, although setCurrent was true.
TEST_F(ProjectTest, AnExistingDirectoryIsLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(projectDir("demo")));
    EXPECT_EQ(facade->createProject("demo", "new", true), -2);
    EXPECT_EQ(facade_test::errorLines("Projrct already exists! Path : " + projectDir("demo")), 1);
    EXPECT_FALSE(QFile::exists(projectDir("demo") + "/projectinfo.json"));
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
}

TEST_F(ProjectTest, ADirectoryThatCannotBeMadeIsReported) {
    // A plain file serves as the workspace. No folder can be made below a file whatever the user's
    // rights are, so this also fails for root.
    const QString blocker = workspace.path() + "/file";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    tarnel::SettingManager::setStr("workspace", blocker);
    const QString directory = blocker + "/rob7/demo";
    EXPECT_EQ(facade->createProject("demo", "", true), -3);
    EXPECT_EQ(facade_test::errorLines("Path create error! Path : " + directory), 1);
    // The selection changes only after the folder has been made, so a failure leaves the old
    // project current.
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
}

// The workspace setting and the robot id come from outside; neither they nor the name may place
// the project folder anywhere but in workspace/<robot id>.
struct PlaceCase {
    // Also the suffix of the generated test name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Replaces the workspace setting by an empty string. The folder tree is still built, so the
    // other checks stay the same.
    bool emptyWorkspace;
    const char* robot;
    const char* project;
};

// Several rows would lead to the victim folder if the parts were simply joined: ws/../demo and
// ws/x/../../demo both come out as the demo folder next to ws, and ws/link/demo reaches it through
// the link. RobotDot would put the project straight into ws. The others use an empty workspace,
// hidden names or control characters.
const PlaceCase kRefusedPlaces[] = {
    {"EmptyWorkspace", true, "rob7", "demo"},   {"RobotUp", false, "..", "demo"},
    {"RobotPath", false, "x/../..", "demo"},    {"RobotDot", false, ".", "demo"},
    {"RobotHidden", false, ".cfg", "demo"},     {"RobotControl", false, "rob\n7", "demo"},
    {"RobotLink", false, "link", "demo"},       {"ProjectHidden", false, "rob7", ".demo"},
    {"ProjectControl", false, "rob7", "de\tmo"}};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PlaceCase.
// Failures then show the case name in place of the raw bytes of the struct.
void PrintTo(const PlaceCase& place, std::ostream* out) {
    *out << place.name;
}

// Adds the parameter to the project fixture, so that each row of the table runs with the nodes and
// the temporary folder of ProjectTest.
class ProjectPlaceTest : public ProjectTest, public ::testing::WithParamInterface<PlaceCase> {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The workspace is a folder inside the temporary one; next to it lies a victim folder.
        ws = workspace.path() + "/ws";
        victim = workspace.path() + "/demo";
        // A project named demo exists in the proper place too, so a refusal cannot come from the
        // folder being absent there.
        ASSERT_TRUE(QDir().mkpath(ws + "/rob7/demo"));
        ASSERT_TRUE(QDir().mkpath(victim));
        QFile file(victim + "/keep.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // The link lies inside ws but points to its parent, so a path can look as if it were in
        // the workspace and still end outside it.
        ASSERT_TRUE(QFile::link(workspace.path(), ws + "/link"));
        // Replaces the setting made by ProjectTest::SetUp, which is why the base set-up has to run
        // first.
        tarnel::SettingManager::setStr("workspace", GetParam().emptyWorkspace ? "" : ws);
        facade_test::node("tarnel.r.id")->set(nullptr, QString(GetParam().robot));
        kemra::clearLoggedLines();
    }
    QString project() const { return GetParam().project; }
    // Hidden entries are included so that a new .demo or .cfg folder would be noticed. Links are
    // listed but not followed; ws/link leads back to the starting folder and would otherwise be
    // walked in circles. Sorting makes two listings comparable, since the iterator promises no
    // order.
    QStringList entries() const {
        QStringList all;
        QDirIterator it(workspace.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(it.next());
        all.sort();
        return all;
    }

    QString ws;
    QString victim;
};

// Beyond the return value, the whole tree must be unchanged, no task removal may reach the service
// object, and the current project must stay.
TEST_P(ProjectPlaceTest, RemovalIsRefusedAndNothingIsDeleted) {
    const QStringList before = entries();
    EXPECT_EQ(facade->removeProject(project()), -1);
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QFile::exists(victim + "/keep.txt"));
    EXPECT_TRUE(corvane()->calls().isEmpty());
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
    // A refusal may come from the name check or from the path check, depending on the row. The sum
    // asks for exactly one line from either of them.
    EXPECT_EQ(facade_test::errorLines("Project name unuesful!") +
                  facade_test::frameworkLines().filter("Project path unuesful!").size(),
              1);
}

// The project is meant to become current here, so tool and selection would change if the refusal
// came too late.
TEST_P(ProjectPlaceTest, CreationIsRefusedAndNothingIsMade) {
    const QStringList before = entries();
    EXPECT_EQ(facade->createProject(project(), "d", true), -1);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool_a");
}

// Runs both tests above for each of the nine rows, which makes 18. The generator puts the row's
// name into the test name, where a plain index would stand otherwise.
INSTANTIATE_TEST_SUITE_P(Places, ProjectPlaceTest, ::testing::ValuesIn(kRefusedPlaces),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.name);
                         });

class RemoveProjectTest : public ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The subfolder makes the removal prove that it deletes a folder with content.
        ASSERT_TRUE(QDir().mkpath(projectDir("demo") + "/prog"));
        ASSERT_TRUE(QDir().mkpath(projectDir("keep")));
        // The start-up path begins with keep. Removing demo must therefore leave it alone, while
        // removing keep concerns it.
        facade_test::node("kiremo.project.autoload_prj_path")->set(nullptr, "keep/main.prj");
    }

    const char* const kAutoload = "project.overview.set_autoload";
};

// "keep/.." would resolve to the robot's folder and take all its projects along, so the test
// checks that keep is still there. The selected tool shows that the clean-up does not run either.
TEST_F(RemoveProjectTest, ReservedNamesAreRefused) {
    for (const char* name : {"", "_temp", "..", "keep/.."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(facade->removeProject(name), -1);
    }
    EXPECT_EQ(facade_test::errorLines("Project name unuesful!"), 4);
    EXPECT_TRUE(corvane()->calls().isEmpty());
    EXPECT_TRUE(QDir(projectDir("keep")).exists());
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool_a");
}

// The removed project is the current one and not the start-up one. The selection is emptied and
// tool_a falls back to tool0, while the global g_wobj_1 stays. The controller gets no request,
// because the start-up path names keep.
TEST_F(RemoveProjectTest, TheTaskAndTheDirectoryGoAndTheCurrentProjectIsCleared) {
    facade_test::node("kiremo.project.cur_project")->set(nullptr, "rob7/demo");
    facade_test::node("kiremo.toolpage.wobj")->set(nullptr, "g_wobj_1");
    // Connected after the preparations, so that it counts only what removeProject causes.
    ChangeCounter refresh("kiremo.project.refresh_project");

    EXPECT_EQ(facade->removeProject("demo"), 0);
    const auto calls = corvane()->calls("execCommand");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caller, nullptr);
    EXPECT_EQ(calls[0].key, "project.remove_task");
    EXPECT_EQ(calls[0].payload, parse(R"({"name": "demo"})"));
    EXPECT_FALSE(QDir(projectDir("demo")).exists());
    EXPECT_TRUE(QDir(projectDir("keep")).exists());
    EXPECT_EQ(text("kiremo.project.cur_project"), "");
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool0");
    EXPECT_EQ(text("kiremo.toolpage.wobj"), "g_wobj_1");
    EXPECT_EQ(refresh.count, 1);
    EXPECT_TRUE(controller()->requests().isEmpty());
    EXPECT_EQ(text("kiremo.project.autoload_prj_path"), "keep/main.prj");
}

// The current project is rob7/old, which differs from the removed one, so the selection must not
// be emptied.
TEST_F(RemoveProjectTest, AnotherCurrentProjectStays) {
    EXPECT_EQ(facade->removeProject("demo"), 0);
    EXPECT_EQ(text("kiremo.project.cur_project"), "rob7/old");
}

// The controller is asked to store an empty start-up path. The local node is emptied as well once
// a reply with content, here {"ok": true}, has come back.
TEST_F(RemoveProjectTest, TheStartUpProjectIsClearedOnTheControllerAndThenHere) {
    controller()->setConnected(true);
    controller()->setReply(kAutoload, parse(R"({"ok": true})"));
    EXPECT_EQ(facade->removeProject("keep"), 0);
    const auto requests = controller()->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].command, kAutoload);
    EXPECT_EQ(requests[0].request, parse(R"({"autoload_prj_path": ""})"));
    EXPECT_TRUE(requests[0].exec);
    EXPECT_TRUE(requests[0].wait);
    EXPECT_EQ(requests[0].timeoutMs, 1600);
    EXPECT_EQ(text("kiremo.project.autoload_prj_path"), "");
}

// An empty reply is no answer either.
TEST_F(RemoveProjectTest, WithoutAReplyTheStartUpProjectStaysSetHere) {
    // The null pointer stands for a reply that never came, which is set as an undefined value. The
    // text "null" is a reply that came as JSON null. Neither of them, nor an empty object or
    // array, counts as a confirmation.
    const char* const replies[] = {nullptr, "{}", "[]", "null"};
    controller()->setConnected(true);
    for (const char* reply : replies) {
        SCOPED_TRACE(reply ? reply : "no reply");
        // The round before has deleted the folder, so it is made anew. The requests are cleared
        // for the same reason: each round expects exactly one.
        ASSERT_TRUE(QDir().mkpath(projectDir("keep")));
        controller()->clearRequests();
        controller()->setReply(kAutoload, reply ? parse(reply) : QJsonValue(QJsonValue::Undefined));
        // The result is 0 even without the confirmation, because the project's folder itself has
        // been removed.
        EXPECT_EQ(facade->removeProject("keep"), 0);
        EXPECT_EQ(controller()->requests().size(), 1);
        EXPECT_EQ(text("kiremo.project.autoload_prj_path"), "keep/main.prj");
    }
}

TEST_F(RemoveProjectTest, ADirectoryThatCannotBeRemovedIsLoggedAndTheCleanUpGoesOn) {
    // Entries of /proc cannot be deleted, not even by root.
    const QString directory = "/proc/self/fdinfo";
    if (!QDir(directory).exists())
        GTEST_SKIP() << "no /proc";
    // The settings add up to /proc/self/fdinfo: the workspace is /proc, the robot id is self and
    // the project is fdinfo.
    tarnel::SettingManager::setStr("workspace", "/proc");
    facade_test::node("tarnel.r.id")->set(nullptr, "self");
    facade_test::node("kiremo.project.cur_project")->set(nullptr, "self/fdinfo");
    // The start-up path belongs to this project, so only the failed deletion can keep the request
    // from being sent.
    facade_test::node("kiremo.project.autoload_prj_path")->set(nullptr, "fdinfo/x");
    controller()->setConnected(true);
    controller()->setReply(kAutoload, parse("{}"));
    ChangeCounter refresh("kiremo.project.refresh_project");

    EXPECT_EQ(facade->removeProject("fdinfo"), 0);
    EXPECT_EQ(facade_test::errorLines("Project remove error! Path : " + directory), 1);
    // As the folder is still there, the start-up project stays set on both sides. The selection,
    // the tool and the refresh are handled as after a successful removal.
    EXPECT_TRUE(controller()->requests().isEmpty());
    EXPECT_EQ(text("kiremo.project.autoload_prj_path"), "fdinfo/x");
    EXPECT_EQ(text("kiremo.project.cur_project"), "");
    EXPECT_EQ(text("kiremo.toolpage.tool"), "tool0");
    EXPECT_EQ(refresh.count, 1);
}

// ---- Moves ----

class MoveTest : public facade_test::FacadeTest {
  protected:
    // Home has a position, an orientation and a configuration. Flat has only an orientation, for
    // the tests of what happens to the missing parts.
    void SetUp() override {
        FacadeTest::SetUp();
        facade_test::setJson("kiremo.project.point._list", parse(R"([
            {"name": "Home", "value": {"[0][0][0]": {"pose": {"frame": {
                "pos": {"x": 100, "y": -250, "z": 1500},
                "ori": {"euler": {"a": 90, "b": 0, "c": 180}}}},
                "conf": [1, 2, 3, 4, 5, 6, 7, 8]}}},
            {"name": "Flat", "value": {"[0][0][0]": {"pose": {"frame": {
                "ori": {"euler": {"a": 1000, "b": 2000, "c": 3000}}}}}}}])"));
    }

    // The kinds and keys of the service object's calls, in order.
    static QStringList callSequence() {
        QStringList sequence;
        for (const Corvane::Call& call : corvane()->calls())
            sequence.append(call.kind + " " + call.key +
                            (call.kind == "watch" ? (call.on ? " on" : " off") : ""));
        // Only watch calls get an on or off suffix, so starting and ending a watch can be told
        // apart in the expected lists.
        return sequence;
    }

    // Runs one move and checks its four calls: the reset, the watch on the error, the move itself
    // and the closing confirmation. The watch must come before the move so that an error raised by
    // it is seen.
    void expectMove(const char* version, bool joint, const QString& command) {
        SCOPED_TRACE(version);
        corvane()->clearCalls();
        facade_test::node("tarnel.r.version")->set(nullptr, version);
        // A value that moveToStart would not set by itself. It must still be 3 afterwards, because
        // the result is written only on failure.
        int result = 3;
        facade->moveToStart(result, "Home", 100, joint);
        EXPECT_EQ(result, 3);
        EXPECT_EQ(callSequence(),
                  (QStringList{"execCommand move.reset", "watch move.last_error_with_setting on",
                               "command " + command, "command move.opr.enough"}));
        const auto calls = corvane()->calls();
        // Guards the index accesses below. On failure it leaves this helper and not the test that
        // called it.
        ASSERT_EQ(calls.size(), 4);
        EXPECT_TRUE(calls[0].payload.isNull());
        EXPECT_TRUE(calls[3].payload.isNull());
        // The watch outlives the start of the move; moveToStop is what ends it.
        EXPECT_TRUE(corvane()->isWatched("move.last_error_with_setting"));
    }

    // Takes the first call of the kind "command". The reset is an execCommand and does not count,
    // so this is the move after moveToStart and the stop after moveToStop. Null means that no such
    // call was made.
    static QJsonValue movePayload() {
        const auto commands = corvane()->calls("command");
        return commands.isEmpty() ? QJsonValue() : commands[0].payload;
    }
};

// Point names are matched by case, so "home" does not find "Home". The lookup comes before the
// first call, so not even the reset is sent.
TEST_F(MoveTest, AnUnknownPointSendsNothing) {
    int result = 5;
    facade->moveToStart(result, "home", 100, false);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(facade_test::errorLines("no point find!"), 1);
    result = 5;
    facade->moveToStart(result, "Nowhere", 100, true, true);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(corvane()->calls().isEmpty());
}

// The version and the joint flag choose the command. Versions 3.1.2 and 2.3 use the move_to
// commands, with l for a linear and jc for a joint move. Version 3.2 and an empty version use
// move.l and move.j.
TEST_F(MoveTest, EachMoveResetsWatchesMovesAndConfirmsInOrder) {
    expectMove("3.1.2", false, "move.move_to.l");
    expectMove("2.3", true, "move.move_to.jc");
    expectMove("3.2", false, "move.l");
    expectMove("", true, "move.j");
}

TEST_F(MoveTest, TheRequestCarriesScaledPoseAndSpeed) {
    int result = 0;
    facade->moveToStart(result, "Home", 100, false);
    EXPECT_EQ(result, 0);
    // Position, angles and speed are all divided by 1000: x 100 becomes 0.1, y -250 becomes -0.25,
    // angle 90 becomes 0.09 and speed 100 becomes 0.1. The arrays keep the order x, y, z and a, b,
    // c.
    const QJsonValue expected = parse(R"({"point": {"rot": [0.09, 0, 0.18],
        "trans": [0.1, -0.25, 1.5]}, "traj": {"speed": 0.1}})");
    EXPECT_EQ(movePayload(), expected);
    EXPECT_EQ(
        facade_test::errorLines(" moveToStart : " +
                                QJsonDocument(expected.toObject()).toJson(QJsonDocument::Compact)),
        1);
    // The facade passes itself as the caller in all calls of a move, unlike the task removal,
    // which passes null.
    for (const Corvane::Call& call : corvane()->calls())
        EXPECT_EQ(call.caller, facade);
}

// The configuration is copied without scaling and only when the last argument asks for it. Flat
// has no position, so the key trans is absent; zeros in its place would be a real target.
TEST_F(MoveTest, ConfigurationIsAddedOnRequestAndAMissingPositionIsLeftOut) {
    int result = 0;
    facade->moveToStart(result, "Home", 250, true, true);
    EXPECT_EQ(movePayload(), parse(R"({"point": {"conf": [1, 2, 3, 4, 5, 6, 7, 8],
        "rot": [0.09, 0, 0.18], "trans": [0.1, -0.25, 1.5]}, "traj": {"speed": 0.25}})"));

    corvane()->clearCalls();
    facade->moveToStart(result, "Flat", 1000, false, false);
    EXPECT_EQ(movePayload(), parse(R"({"point": {"rot": [1, 2, 3]}, "traj": {"speed": 1}})"));
    EXPECT_EQ(result, 0);
}

// Version 3.0.1 gets a payload naming the task space, while 2.1 gets the same command with a null
// payload. In both cases the watch ends before the stop is sent.
TEST_F(MoveTest, StopEndsTheWatchAndStopsTheTaskSpaceOnNewControllers) {
    facade_test::node("tarnel.r.version")->set(nullptr, "3.0.1");
    facade->moveToStop();
    EXPECT_EQ(callSequence(),
              (QStringList{"watch move.last_error_with_setting off", "command move.stop"}));
    EXPECT_EQ(movePayload(), parse(R"({"task_space": 1})"));

    corvane()->clearCalls();
    kemra::m("tarnel.r.version")->set(nullptr, "2.1");
    facade->moveToStop();
    EXPECT_EQ(callSequence(),
              (QStringList{"watch move.last_error_with_setting off", "command move.stop"}));
    EXPECT_TRUE(movePayload().isNull());
}

TEST_F(MoveTest, ReachabilityFollowsTheControllersError) {
    QJsonValue answer;
    // The handler reads answer through a reference at the time of the call, so each round only has
    // to assign a new value.
    corvane()->setCommandHandler([&answer](const QString&, const QJsonValue&) { return answer; });
    // The error -50003 still counts as reachable, and so does a reply with content but no error
    // field. Any other error in the table gives -2, even 0, because the field is present.
    const std::pair<const char*, int> cases[] = {{R"({"error": -50003})", 0},
                                                 {R"({"error": -50004})", -2},
                                                 {R"({"error": 0})", -2},
                                                 {R"({"result": 1})", 0},
                                                 // No answer is no free path.
                                                 {"{}", -2},
                                                 {"[]", -2},
                                                 {"null", -2}};
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        answer = parse(reply);
        corvane()->clearCalls();
        EXPECT_EQ(facade->checkPointMoveTo("Home", "Flat"), expected);
        const auto calls = corvane()->calls("execCommand");
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].caller, facade);
        EXPECT_EQ(calls[0].key, "move.path.check");
        // The two points are sent as the keys of one object with null values, so only their names
        // go out and not their coordinates.
        EXPECT_EQ(calls[0].payload, parse(R"({"Home": null, "Flat": null})"));
    }
}

// Equal names give 1, not the 0 of a successful check, so a caller can see that no path was looked
// at.
TEST_F(MoveTest, TheSamePointIsReachableWithoutAsking) {
    EXPECT_EQ(facade->checkPointMoveTo("Home", "Home"), 1);
    EXPECT_TRUE(corvane()->calls().isEmpty());
}

}  // namespace
