// Variables, points, projects and the tool, work-object, speed and zone lists.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"

namespace {

// Element 0 of the bracketed text is the value itself, so objects, arrays and bare values go
// through the same call. Text that does not parse gives an undefined value.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// A list of entries with the given names (and types), made in this order.
void makeList(const QString& key, const QVector<std::pair<QString, QString>>& entries) {
    kemra::ModuleObject* list = facade_test::node(key);
    for (int i = 0; i < entries.size(); ++i) {
        // The keys #0, #1 and so on are the form in which list entries are stored, so the index
        // used with c(i) later matches the order given here.
        kemra::ModuleObject* entry = list->c(QString("#%1").arg(i), true);
        entry->set(nullptr, "name", entries[i].first, false);
        // An empty type leaves the field out altogether, which suits the tool and work object
        // lists, whose entries need only a name.
        if (!entries[i].second.isEmpty())
            entry->set(nullptr, "type", entries[i].second, false);
    }
}

using VariableTest = facade_test::FacadeTest;

TEST_F(VariableTest, AddedVariableTakesTheTemplateAndItsFields) {
    facade_test::setJson("kiremo.project.var.default", parse(R"({"scope": "task"})"));
    // One entry exists beforehand, so the first added variable must get id 1 at index 1.
    makeList("kiremo.project.var._list", {{"v0", "int"}});
    facade_test::node("kiremo.project.var.built")->set(nullptr, true);

    // The type text comes from the value handed over, so a string is stored as "QString" and not
    // under a name of the project's own.
    const std::pair<QVariant, const char*> values[] = {{QVariant(5), "int"},
                                                       {QVariant(2.5), "double"},
                                                       {QVariant(true), "bool"},
                                                       {QVariant(QString("t")), "QString"}};
    // Serves as the expected id, index and count, and also drives the pers flag: ids 1 and 3 are
    // added with false, 2 and 4 with true.
    int expectedId = 1;
    for (const auto& [value, type] : values) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(facade->addVarData(QString("n_") + type, value, expectedId % 2 == 0));
        kemra::ModuleObject* list = kemra::m("kiremo.project.var._list");
        ASSERT_EQ(list->cmobjCount(), expectedId + 1);
        const QJsonObject entry = list->c(expectedId)->exportToJson(true).toObject();
        EXPECT_EQ(entry.value("name"), QJsonValue(QString("n_") + type));
        EXPECT_EQ(entry.value("type"), QJsonValue(type));
        EXPECT_EQ(entry.value("id"), QJsonValue(expectedId));
        EXPECT_EQ(entry.value("pers"), QJsonValue(expectedId % 2 == 0));
        // The scope is not an argument of addVarData; it can only have come from the default
        // template.
        EXPECT_EQ(entry.value("scope"), QJsonValue("task"));
        EXPECT_EQ(list->c(expectedId)->r("value.[0][0][0]")->get(), value);
        // The value belongs to the node value.[0][0][0] below the entry. The entry itself must
        // carry none.
        EXPECT_FALSE(list->c(expectedId)->get().isValid());
        // The flag was set before the loop. The first addition clears it, and the later rounds
        // check that it stays cleared.
        EXPECT_EQ(kemra::m("kiremo.project.var.built")->get(), QVariant(false));
        ++expectedId;
    }
}

// Without an existing list nothing is made on the fly. The built flag keeps its true value, which
// shows that the call ends before its side effects.
TEST_F(VariableTest, AddingWithoutAVariableListFailsAndWritesNothing) {
    facade_test::node("kiremo.project.var.built")->set(nullptr, true);
    EXPECT_FALSE(facade->addVarData("v", 1, false));
    EXPECT_TRUE(kemra::m("kiremo.project.var._list")->isEmptyMobj());
    EXPECT_EQ(kemra::m("kiremo.project.var.built")->get(), QVariant(true));
}

// The name a occurs at 0 and 2 and both entries take the 9, while b gets no value node. An unknown
// name also returns true, so the result does not tell whether anything was changed.
TEST_F(VariableTest, UpdateChangesEveryVariableOfTheNameAndAddsNone) {
    makeList("kiremo.project.var._list", {{"a", "num"}, {"b", "num"}, {"a", "num"}});
    EXPECT_TRUE(facade->updateVarData("a", 9));
    EXPECT_TRUE(facade->updateVarData("missing", 1));
    kemra::ModuleObject* list = kemra::m("kiremo.project.var._list");
    EXPECT_EQ(list->cmobjCount(), 3);
    EXPECT_EQ(list->c(0)->r("value.[0][0][0]")->getInt(), 9);
    EXPECT_TRUE(list->c(1)->r("value.[0][0][0]")->isEmptyMobj());
    EXPECT_EQ(list->c(2)->r("value.[0][0][0]")->getInt(), 9);
}

// An empty type means all entries, but only those of the project's own list. The speed and zone
// lists put the system entries first. Types are compared by case, so s2 with its type "Speed" is
// missing from the speeds.
TEST_F(VariableTest, ListsByTypeKeepTheSourcesOrder) {
    makeList("kiremo.project.var.system_list", {{"v1000", "speed"}, {"fine", "zone"}});
    makeList("kiremo.project.var._list",
             {{"mySpeed", "speed"}, {"n", "num"}, {"z5", "zone"}, {"s2", "Speed"}});
    EXPECT_EQ(facade->getVarDataList(""), (QStringList{"mySpeed", "n", "z5", "s2"}));
    EXPECT_EQ(facade->getVarDataList("num"), QStringList{"n"});
    EXPECT_EQ(facade->getSpeedList(), (QStringList{"v1000", "mySpeed"}));
    EXPECT_EQ(facade->getZoneList(), (QStringList{"fine", "z5"}));

    EXPECT_EQ(facade->getVarObjDataByName("n").value("type"), QJsonValue("num"));
    EXPECT_TRUE(facade->getVarObjDataByName("N").isEmpty());
}

// The order is system, project, global. Duplicates are kept, so tool0 shows up twice. The work
// objects have no system list here, and the missing source simply adds nothing.
TEST_F(VariableTest, ToolAndWorkObjectListsJoinThreeSources) {
    makeList("kiremo.project.tool.system_list", {{"tool0", ""}});
    makeList("kiremo.project.tool._list", {{"torch", ""}, {"tool0", ""}});
    makeList("kiremo.setting.g_tool.g_tools", {{"g_tool_a", ""}});
    makeList("kiremo.project.wobj._list", {{"table", ""}});
    makeList("kiremo.setting.g_wobj.g_wobjs", {{"g_wobj_b", ""}});
    EXPECT_EQ(facade->getToolList(), (QStringList{"tool0", "torch", "tool0", "g_tool_a"}));
    EXPECT_EQ(facade->getWobjList(), (QStringList{"table", "g_wobj_b"}));
}

// Projects are listed in the order of the service object's backup list, not sorted. A refused name
// leaves the selection alone; an accepted one is stored with the robot id in front, or with
// LOCALHOST as long as there is no id.
TEST_F(VariableTest, ProjectsAndTheCurrentProject) {
    corvane()->setJson("backup.backup_list", parse(R"([{"name": "p1"}, {"name": "p0"}])"));
    EXPECT_EQ(facade->getProjectList(), (QStringList{"p1", "p0"}));

    kemra::ModuleObject* current = facade_test::node("kiremo.project.cur_project");
    current->set(nullptr, QString("keep"));
    EXPECT_EQ(facade->changeProject("_temp"), -1);
    EXPECT_EQ(facade->changeProject(""), -1);
    EXPECT_EQ(facade_test::errorLines("Project name unuesful!"), 2);
    EXPECT_EQ(current->getString(), "keep");

    EXPECT_EQ(facade->changeProject("demo"), 0);
    EXPECT_EQ(current->getString(), "LOCALHOST/demo");
    facade_test::node("tarnel.r.id")->set(nullptr, QString("R1"));
    EXPECT_EQ(facade->changeProject("demo"), 0);
    EXPECT_EQ(current->getString(), "R1/demo");
}

class PointTest : public facade_test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        facade_test::setJson("kiremo.project.point.default", parse(R"({"scope": "task"})"));
        // The indexes matter: p3 is entry 2, behind a nameless one that must still be counted.
        // Only p1 has a pose.
        facade_test::setJson("kiremo.project.point._list", parse(R"([
            {"name": "p1", "value": {"[0][0][0]": {"pose": {"frame": {
                "pos": {"x": 1, "y": 2, "z": 3}, "ori": {"euler": {"a": 4, "b": 5, "c": 6}}}}}}},
            {"name": ""},
            {"name": "p3"}])"));
        // A leftover from an earlier update. The tests expect a list with just the new index, so
        // the old 7 has to be dropped and not merely joined.
        facade_test::node("kiremo.project.point.hot_update.points.#3")->set(nullptr, 7);
        facade_test::node("kiremo.project.point.hot_update.operate");
        facade_test::node("kiremo.project.cur_func")->set(nullptr, QString("main"));
        facade_test::node("kiremo.project.cur_task")->set(nullptr, QString("T_ROB1"));
        controller()->setConnected(true);
        controller()->setReply("tl_program.get_rob_pos", position());
    }

    // The numbers are chosen so that a value shows its origin: inner joint i is 10 + i and
    // external joint i is 20 + i. The external joints come only in the joint part, so a cartesian
    // point has to fetch them from there.
    static QJsonObject position() {
        QJsonObject joint;
        QJsonArray inner;
        QJsonArray external;
        for (int i = 0; i < 7; ++i)
            inner.append(10 + i);
        for (int i = 0; i < 6; ++i)
            external.append(20 + i);
        joint["inner_pos"] = inner;
        joint["extern_pos"] = external;
        QJsonObject cartesian = parse(R"({
            "pose": {"elb": 0.5, "frame": {"pos": {"x": 100, "y": 200, "z": 300},
                     "ori": {"euler": {"a": 1, "b": 2, "c": 3},
                             "quaternion": {"q1": 1, "q2": 0, "q3": 0, "q4": 0}}}},
            "conf": {"cf1": 1, "cf2": 2, "cf3": 3, "cf4": 4, "cf5": 5, "cf6": 6, "cf7": 7,
                     "cfx": 8}})")
                                    .toObject();
        return QJsonObject{{"joint", joint}, {"cartesian", cartesian}};
    }

    static kemra::ModuleObject* list() { return kemra::m("kiremo.project.point._list"); }
    // Counts the nodes without children, so a test can show that no field is missing or left over.
    // A node that is itself empty counts as 1.
    static int leafCount(kemra::ModuleObject* node) {
        if (node->cmobjCount() == 0)
            return 1;
        int count = 0;
        for (kemra::ModuleObject* child : node->cmobjs())
            count += leafCount(child);
        return count;
    }
};

// A point without a pose gives six zeros, whereas an unknown name gives an empty list, so the two
// can be told apart. Upper and lower case differ in the lookups and in checkPointSame.
TEST_F(PointTest, NamesAndLookupsAreExact) {
    EXPECT_EQ(facade->getPointNameList(), (QStringList{"p1", "", "p3"}));
    EXPECT_EQ(facade->getPointDataByName("p1"), (QVector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(facade->getPointDataByName("P1").isEmpty());
    EXPECT_EQ(facade->getPointDataByName("p3"), (QVector<double>(6, 0.0)));
    EXPECT_EQ(facade->getPointObjDataByName("p3"), (QJsonObject{{"name", "p3"}}));
    EXPECT_TRUE(facade->getPointObjDataByName("P3").isEmpty());
    EXPECT_EQ(facade->checkPointSame("p1", "p1"), 1);
    EXPECT_EQ(facade->checkPointSame("p1", "P1"), 0);
}

// Unlike the lookups, storing a point ignores case: P3 takes the place of p3, at the same index
// and with the new spelling. The count stays 3 and the id equals the index, 2.
TEST_F(PointTest, CartesianPointReplacesTheSameNameIgnoringCase) {
    ASSERT_TRUE(facade->addCurrentPoint("P3", false, "torch", "table"));

    ASSERT_EQ(list()->cmobjCount(), 3);
    kemra::ModuleObject* entry = list()->c(2);
    EXPECT_EQ(entry->c("name")->getString(), "P3");
    EXPECT_EQ(entry->c("id")->getInt(-1), 2);
    EXPECT_EQ(entry->c("property")->getString(), "cart");
    EXPECT_EQ(entry->c("func")->getString(), "main");
    EXPECT_EQ(entry->c("task")->getString(), "T_ROB1");
    EXPECT_EQ(entry->c("scope")->getString(), "task");
    EXPECT_TRUE(entry->c("description")->getString().startsWith("Auto generate at: "));
    EXPECT_TRUE(entry->isWatched());

    kemra::ModuleObject* value = entry->r("value.[0][0][0]");
    // The 25 are elb, 3 for the position, 3 Euler angles, 4 quaternion parts, 8 for conf and 6
    // external joints. The other 2 are the tool and work object under coord.
    EXPECT_EQ(leafCount(value), 25 + 2);
    EXPECT_EQ(value->r("pose.frame.pos.y")->getDouble(), 200);
    EXPECT_EQ(value->r("pose.elb")->getDouble(), 0.5);
    EXPECT_EQ(value->r("pose.frame.ori.quaternion.q1")->getDouble(), 1);
    EXPECT_EQ(value->r("conf.cfx")->getDouble(), 8);
    EXPECT_EQ(value->r("external_joint.#5")->getDouble(), 25);
    EXPECT_EQ(value->r("coord.tool")->getString(), "torch");
    EXPECT_EQ(value->r("coord.wobj")->getString(), "table");

    // Only the index of the changed entry is left. Together with the word in operate it says which
    // point was edited or added.
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.points")->exportToJson(true),
              parse(R"([2])"));
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.operate")->getString(), "edit");

    const auto requests = controller()->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].group, "project");
    EXPECT_EQ(requests[0].command, "tl_program.get_rob_pos");
    EXPECT_EQ(requests[0].request, parse(R"({"tool": "torch", "wobj": "table"})"));
    EXPECT_TRUE(requests[0].wait);
    EXPECT_EQ(requests[0].timeoutMs, 1600);
}

// No entry has this name, so the point goes to the end with id 3 and operate says "add" in place
// of "edit".
TEST_F(PointTest, JointPointWithANewNameIsAdded) {
    ASSERT_TRUE(facade->addCurrentPoint("p9", true, "", ""));
    ASSERT_EQ(list()->cmobjCount(), 4);
    kemra::ModuleObject* entry = list()->c(3);
    EXPECT_EQ(entry->c("id")->getInt(-1), 3);
    EXPECT_EQ(entry->c("property")->getString(), "joint");
    kemra::ModuleObject* value = entry->r("value.[0][0][0]");
    // 7 inner and 6 external joints make 13, and coord adds the tool and the work object. No
    // cartesian field may be stored with a joint point.
    EXPECT_EQ(leafCount(value), 13 + 2);
    EXPECT_EQ(value->r("inner_pos.#6")->getDouble(), 16);
    EXPECT_EQ(value->r("extern_pos.#0")->getDouble(), 20);
    EXPECT_EQ(value->r("coord.tool")->getString(), "");
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.points")->exportToJson(true),
              parse(R"([3])"));
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.operate")->getString(), "add");
    // Empty names are sent as they are here. getCurrentPointData, in contrast, fills them in.
    EXPECT_EQ(controller()->requests().value(0).request, parse(R"({"tool": "", "wobj": ""})"));
}

TEST_F(PointTest, NothingChangesWithoutTheControllerOrItsAnswer) {
    // Snapshot of the whole list. Comparing against it also catches an entry removed or emptied
    // before the position was known to be usable.
    const QJsonValue before = list()->exportToJson(true);

    controller()->setConnected(false);
    EXPECT_FALSE(facade->addCurrentPoint("p3", false, "tool0", "wobj0"));
    EXPECT_TRUE(controller()->requests().isEmpty());
    EXPECT_EQ(list()->exportToJson(true), before);

    // Link up but no position comes back, or an empty one: the stored p3 must survive.
    controller()->setConnected(true);
    // The four replies are none at all, JSON null, an empty object and an empty array. Each must
    // be refused before p3 is replaced, and operate must stay empty so that no update is
    // signalled.
    for (const QJsonValue& reply : {QJsonValue(QJsonValue::Undefined), QJsonValue(),
                                    QJsonValue(QJsonObject()), QJsonValue(QJsonArray())}) {
        controller()->setReply("tl_program.get_rob_pos", reply);
        EXPECT_FALSE(facade->addCurrentPoint("p3", false, "tool0", "wobj0"));
        EXPECT_EQ(list()->exportToJson(true), before);
        EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.operate")->getString(), "");
    }
}

// The empty work object is filled from the tool page, giving "table". No tool is set in this test
// and the request carries tool0. Names that are given, such as torch and w, go out unchanged.
TEST_F(PointTest, CurrentPositionUsesTheSelectedToolForAnEmptyOne) {
    facade_test::node("kiremo.toolpage.wobj")->set(nullptr, QString("table"));
    EXPECT_EQ(facade->getCurrentPointData("", ""), QJsonValue(position()));
    EXPECT_EQ(controller()->requests().value(0).request,
              parse(R"({"tool": "tool0", "wobj": "table"})"));
    controller()->setReply("tl_program.get_rob_pos", QJsonValue(QJsonValue::Undefined));
    // A reply that never came is turned into null, so the caller does not receive an undefined
    // value.
    EXPECT_TRUE(facade->getCurrentPointData("torch", "w").isNull());
    EXPECT_EQ(controller()->requests().value(1).request,
              parse(R"({"tool": "torch", "wobj": "w"})"));
}

}  // namespace
