// IO writes, persistent variables, point changes, variable removal and full controller requests.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "kemrax/corvane.h"
#include "odrel/modulehost.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "venkit/plugincommon.h"

namespace {

// Parses any JSON value, including bare numbers and texts, by making it the sole element of an
// array and taking that out again. Thus "[7]" stays a list with one entry and does not become 7.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// Number of framework lines equal to "[S|<time>] " + text.
int statusLines(const QString& text) {
    // The text is escaped because the messages contain JSON with brackets and dots that a pattern
    // would interpret. The anchors demand a whole line, so a missing trailing blank, as in
    // "Results:, ", makes the count zero.
    const QRegularExpression pattern("^\\[S\\|\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] " +
                                     QRegularExpression::escape(text) + "$");
    int count = 0;
    for (const QString& line : facade_test::frameworkLines()) {
        if (pattern.match(line).hasMatch())
            ++count;
    }
    return count;
}

// Persistent variable operations are gated by this node. A test that leaves it out gets the
// refusal code -240.
void setVersion(const QString& version) {
    facade_test::node("tarnel.r.version")->set(nullptr, version);
}

// ---- IO writes ----

class SetIoTest : public facade_test::FacadeTest {
  protected:
    // The controller is connected from the start, so a false result in the refusal tests comes
    // from a rule and not from the link. Two system outputs are stored to show that the search
    // goes past the first entry.
    void SetUp() override {
        FacadeTest::SetUp();
        controller()->setConnected(true);
        facade_test::node("kiremo.robot.sysytem_io.input_system_io.#0.signal")
            ->set(nullptr, "SYS_IN");
        facade_test::node("kiremo.robot.sysytem_io.output_system_io.#0.signal")
            ->set(nullptr, "SYS_RUN");
        facade_test::node("kiremo.robot.sysytem_io.output_system_io.#1.signal")
            ->set(nullptr, "SYS_OUT");
    }

    void setSimulation(bool on) {
        facade_test::node("kiremo.robot.io.input_simu_mode")->set(nullptr, on);
    }

    // The one request sent for name with value.
    static void expectSent(const QString& name, bool value) {
        // Demands exactly one request, so tests that write repeatedly must clear the record in
        // between. The ASSERT leaves only this helper, and the calling test goes on after a
        // failure.
        const auto requests = controller()->requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].group, "io");
        EXPECT_EQ(requests[0].command, "io_signal.set_signal_value");
        // For DO_1 and true the expected body is {"signal_value": {"DO_1": true}}, with the signal
        // name as key.
        EXPECT_EQ(requests[0].request,
                  QJsonValue(QJsonObject{{"signal_value", QJsonObject{{name, value}}}}));
        EXPECT_FALSE(requests[0].exec);
        EXPECT_EQ(requests[0].timeoutMs, 4800);
    }
};

TEST_F(SetIoTest, ASentRequestAnswersTheChannelsResult) {
    EXPECT_TRUE(facade->setIOValue("DO_1", "DO", true));
    expectSent("DO_1", true);

    controller()->clearRequests();
    // Without a connection the request is still handed over and recorded, and false is the
    // channel's own result. That differs from a refusal, which records nothing.
    controller()->setConnected(false);
    EXPECT_FALSE(facade->setIOValue("DO_1", 2, false));
    expectSent("DO_1", false);
}

TEST_F(SetIoTest, SystemSignalsAreRefusedForDigitalTypesOnly) {
    // Simulation mode is on so that the rule for inputs cannot refuse anything here. What remains
    // is the system signal check and the type check.
    setSimulation(true);
    struct Case {
        const char* signal;
        QString type;
        bool sent;
    };
    // Types and names in any letter case; an unknown type is refused as well.
    const Case cases[] = {
        {"SYS_IN", "DI", false}, {"SYS_OUT", "DO", false}, {"SYS_RUN", "DI", false},
        {"SYS_IN", "GO", true},  {"SYS_OUT", "AO", true},  {"SYS_OUT", "do", false},
        {"SYS_IN", "di", false}, {"Sys_Run", "Do", false}, {"sys_out", "DO", false},
        {"SYS_OUT", "", false},  {"DO_1", "", false},      {"DO_1", "XX", false},
        {"DO_1", "do", true},    {"GO_1", "go", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.signal, c.type).toStdString());
        controller()->clearRequests();
        // The result and the record must agree: true comes with one request, false with none.
        EXPECT_EQ(facade->setIOValue(c.signal, c.type, true), c.sent);
        if (c.sent)
            expectSent(c.signal, true);
        else
            EXPECT_TRUE(controller()->requests().isEmpty());
    }
}

TEST_F(SetIoTest, UnknownTypeCodesAreRefused) {
    // Keeps the input rule out of the way, so the refusals below can only be caused by the codes.
    setSimulation(true);
    for (int code : {-1, 0, 7}) {
        EXPECT_FALSE(facade->setIOValue("DO_1", code, true));
    }
    EXPECT_TRUE(controller()->requests().isEmpty());
}

TEST_F(SetIoTest, InputsChangeOnlyInSimulationMode) {
    // Tried before the test has set the mode: a mode that was not switched on counts as off.
    EXPECT_FALSE(facade->setIOValue("DI_1", "DI", true));
    setSimulation(false);
    // The numeric code 1 falls under the same rule as the text "DI": refused here, and sent below
    // once simulation is on.
    EXPECT_FALSE(facade->setIOValue("DI_1", 1, true));
    EXPECT_FALSE(facade->setIOValue("DI_1", "di", true));
    EXPECT_TRUE(controller()->requests().isEmpty());

    setSimulation(true);
    EXPECT_TRUE(facade->setIOValue("DI_1", 1, true));
    expectSent("DI_1", true);
}

// The refusal reaches the operator whichever plugins are hosted.
TEST_F(SetIoTest, WithoutAHostedVenkitPluginARefusalIsStillShown) {
    EXPECT_FALSE(facade->setIOValue("SYS_OUT", "DO", true));
    // Having no plugin loaded must not be logged as an error, and the message must still be found
    // in the thrown logs.
    EXPECT_EQ(facade_test::errorLines("<venkit interfacemanager>kemra.venkit.venkit unuseful"), 0);
    const auto shown = tarnel::ManagerHelper::instance()->thrownLogs();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].level, "error");
    EXPECT_EQ(shown[0].text, "System IO cannot be simulated.");
}

// A plugin registered as "venkit" shows the refusals to the operator.
class HostedRefusalTest : public SetIoTest {
  protected:
    // The factory entry has to exist before load, which asks for the plugin by that name. If
    // loading fails, the ASSERT keeps the test body from running.
    void SetUp() override {
        SetIoTest::SetUp();
        venKitFactory().regist("venkit", [](QObject* parent) -> venkit::PluginBase* {
            return new venkit::PluginBase(parent);
        });
        host = std::make_unique<odrel::ModuleHost>();
        ASSERT_NE(host->load("venkit"), nullptr);
    }
    void TearDown() override {
        // The host is destroyed here and not with the fixture, so that it is gone before the shell
        // is reset.
        host.reset();
        odrel::resetShell();
    }

    std::unique_ptr<odrel::ModuleHost> host;
};

TEST_F(HostedRefusalTest, RefusalsAreShownAsErrorsAndTheSystemCheckComesFirst) {
    // SYS_IN as an input outside simulation breaks both rules. Only the system message appears for
    // it, so two refusals give two messages and not three.
    EXPECT_FALSE(facade->setIOValue("SYS_IN", "DI", true));
    EXPECT_FALSE(facade->setIOValue("DI_1", "DI", true));
    const auto shown = tarnel::ManagerHelper::instance()->thrownLogs();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].level, "error");
    EXPECT_EQ(shown[0].text, "System IO cannot be simulated.");
    EXPECT_EQ(shown[1].level, "error");
    EXPECT_EQ(shown[1].text, "DI Signal can only be changed in simulation mode.");
    EXPECT_TRUE(controller()->requests().isEmpty());
}

// ---- Persistent variables ----

using PersTest = facade_test::FacadeTest;

TEST_F(PersTest, OnlyTheThreeControllerVersionsPassTheGate) {
    // Accepted are the texts starting with 2.3, 3.0 or 3.1. "30" fails for want of the dot, "v3.0"
    // because of its first letter, and an empty version fails as well.
    const std::pair<const char*, bool> versions[] = {
        {"2.3.1", true},  {"3.0", true},   {"3.1.7", true}, {"3.2.0", false},
        {"2.2.9", false}, {"v3.0", false}, {"", false},     {"30", false}};
    for (const auto& [version, passes] : versions) {
        SCOPED_TRACE(version);
        setVersion(version);
        corvane()->clearCalls();
        EXPECT_EQ(facade->registPERSVars({"a"}), passes ? 0 : -240);
        EXPECT_EQ(facade->setValuesOfPERSVars({"a"}, {1}), passes ? 0 : -240);
        // Each of the two operations makes one service call when the gate is open, hence 2, and
        // none when it is closed.
        EXPECT_EQ(corvane()->calls().size(), passes ? 2 : 0);
    }
}

TEST_F(PersTest, AFailedGateAnswersEmptyResultsAndSendsNothing) {
    // A list is present in the service, so the empty selection below is the gate's doing.
    corvane()->setJson("monitor.pers", parse(R"(["a"])"));
    // Two names with one value would be a size error, -1, but the answer is -240: the version is
    // checked before the sizes.
    EXPECT_EQ(facade->setValuesOfPERSVars({"a", "b"}, {1}), -240);
    EXPECT_TRUE(facade->getRegistedPERSVars().isEmpty());
    // The result keeps one entry per name even on failure, so callers can index it by name
    // position. The two empty texts joined by ", " give the status line checked next.
    EXPECT_EQ(facade->getValuesOfPERSVars({"a", "b"}), (QVector<QString>{"", ""}));
    EXPECT_EQ(statusLines("Results:, "), 1);
    EXPECT_TRUE(corvane()->calls().isEmpty());
}

TEST_F(PersTest, SelectionIsSetAsAnIndexedList) {
    setVersion("3.1");
    EXPECT_EQ(facade->registPERSVars({"p1", "p2", "p3"}), 0);
    const auto sets = corvane()->calls("set");
    ASSERT_EQ(sets.size(), 1);
    // The facade names itself as the caller, because this method takes no caller argument.
    EXPECT_EQ(sets[0].caller, facade);
    EXPECT_EQ(sets[0].key, "monitor.select");
    EXPECT_EQ(sets[0].payload, parse(R"(["p1", "p2", "p3"])"));
}

TEST_F(PersTest, SelectedVariablesAreReadBackInOrder) {
    setVersion("2.3");
    // The gate is open but nothing is selected yet, which gives an empty list too. An empty result
    // therefore does not tell a closed gate from an empty selection.
    EXPECT_TRUE(facade->getRegistedPERSVars().isEmpty());
    // Entries of different kinds are mixed on purpose: text, object and number must each survive
    // the conversion to QVariant, the object as a map.
    corvane()->setJson("monitor.pers", parse(R"(["p1", {"name": "p2"}, 3])"));
    const QVector<QVariant> selected = facade->getRegistedPERSVars();
    ASSERT_EQ(selected.size(), 3);
    EXPECT_EQ(selected[0], QVariant("p1"));
    EXPECT_EQ(selected[1].toMap().value("name"), QVariant("p2"));
    EXPECT_EQ(selected[2].toInt(), 3);
}

TEST_F(PersTest, NewValuesGoAsOneCommandOrNotAtAllWhenTheSizesDiffer) {
    setVersion("3.0.2");
    // Two names and one value: the call is dropped as a whole, and the first pair is not sent
    // either.
    EXPECT_EQ(facade->setValuesOfPERSVars({"a", "b"}, {5}), -1);
    EXPECT_TRUE(corvane()->calls().isEmpty());

    EXPECT_EQ(facade->setValuesOfPERSVars({"a", "b"}, {5, QString("x")}), 0);
    const auto commands = corvane()->calls("command");
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].caller, facade);
    EXPECT_EQ(commands[0].key, "monitor.pers.modify");
    // Names and values are paired by position, and each value keeps its type: 5 stays a number and
    // "x" a text.
    EXPECT_EQ(commands[0].payload, parse(R"({"a": 5, "b": "x"})"));
}

TEST_F(PersTest, ValuesAreReadOnePerName) {
    setVersion("3.1");
    // The handler holds a reference to this variable, so each case only assigns a new reply and
    // need not install another handler.
    QJsonValue answer;
    corvane()->setCommandHandler([&answer](const QString&, const QJsonValue&) { return answer; });
    const struct {
        // The result follows the number of names, here three. Two data entries are filled up with
        // an empty text, a fourth entry is dropped, and a reply without data gives three empty
        // texts. Numbers are turned into text, so 1 becomes "1".
        const char* reply;
        QVector<QString> values;
        const char* line;
    } cases[] = {{R"({"data": [1, "t"]})", {"1", "t", ""}, "Results:1, t, "},
                 {R"({"data": ["x", "y", "z", "w"]})", {"x", "y", "z"}, "Results:x, y, z"},
                 {R"({"error": 1})", {"", "", ""}, "Results:, , "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        answer = parse(c.reply);
        corvane()->clearCalls();
        // Clears the log so that the single status line counted below was written in this round.
        kemra::clearLoggedLines();
        EXPECT_EQ(facade->getValuesOfPERSVars({"a", "b", "c"}), c.values);
        EXPECT_EQ(statusLines(c.line), 1);
        const auto reads = corvane()->calls("execCommand");
        // All three names travel in one read and not in one call each.
        ASSERT_EQ(reads.size(), 1);
        EXPECT_EQ(reads[0].caller, facade);
        EXPECT_EQ(reads[0].key, "monitor.pers.read");
        EXPECT_EQ(reads[0].payload, parse(R"(["a", "b", "c"])"));
    }
}

// ---- Stored points ----

class CartPointTest : public facade_test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        const char* names[] = {"P1", "Weld2", "P3"};
        for (int i = 0; i < 3; ++i) {
            facade_test::node(QString("kiremo.project.point._list.#%1.name").arg(i))
                ->set(nullptr, names[i]);
        }
        // Fills the announcement with values that the operation does not write in these tests, 7
        // and "add". A test can then tell an untouched announcement from a new one.
        facade_test::node("kiremo.project.point.hot_update.points.#0")->set(nullptr, 7);
        facade_test::node("kiremo.project.point.hot_update.operate")->set(nullptr, "add");
    }

    static QJsonValue pointExport(int index) {
        return kemra::m("kiremo.project.point._list")->c(index)->exportToJson(true);
    }
};

TEST_F(CartPointTest, ThePoseIsWrittenAndAnnouncedAsAnEdit) {
    // The name is given in lower case and must still find "Weld2", the entry with index 1.
    facade->changeCartPoint("weld2", {1, 2, 3, 4.5, 5, 6});
    // The first three numbers become the position x, y, z and the last three the angles a, b, c,
    // so 4.5 ends up in a. The name must remain beside the new value.
    EXPECT_EQ(pointExport(1), parse(R"({"name": "Weld2", "value": {"[0][0][0]": {"pose": {"frame":
        {"pos": {"x": 1, "y": 2, "z": 3}, "ori": {"euler": {"a": 4.5, "b": 5, "c": 6}}}}}}})"));
    // The list now holds only the index of the changed point. The earlier 7 is replaced and not
    // kept beside it.
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.points")->exportToJson(true), parse("[1]"));
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.operate")->getString(), "edit");
    EXPECT_EQ(pointExport(0), parse(R"({"name": "P1"})"));
}

TEST_F(CartPointTest, AnUnknownNameOrAShortPoseChangesNothing) {
    facade->changeCartPoint("P4", {1, 2, 3, 4, 5, 6});
    // Five numbers are one short of a pose. Nothing may be written then, not even the three
    // position values that are complete.
    facade->changeCartPoint("P3", {1, 2, 3, 4, 5});
    facade->changeCartPoint("P3", {});
    EXPECT_EQ(pointExport(2), parse(R"({"name": "P3"})"));
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.points")->exportToJson(true), parse("[7]"));
    EXPECT_EQ(kemra::m("kiremo.project.point.hot_update.operate")->getString(), "add");
}

// ---- Variable removal ----

class DelVarTest : public facade_test::FacadeTest {
  protected:
    // Builds six variables of which three have a protected type: "socketserver", "socketconn" and
    // "serials". Srv2 has the type "SocketServer" and is not protected, because types are compared
    // with regard to case.
    void SetUp() override {
        FacadeTest::SetUp();
        const std::pair<const char*, const char*> vars[] = {
            {"srv", "socketserver"}, {"a", "num"},       {"conn", "socketconn"},
            {"b", "string"},         {"ser", "serials"}, {"Srv2", "SocketServer"}};
        for (int i = 0; i < 6; ++i) {
            facade_test::node(QString("kiremo.project.var._list.#%1.name").arg(i))
                ->set(nullptr, vars[i].first);
            facade_test::node(QString("kiremo.project.var._list.#%1.type").arg(i))
                ->set(nullptr, vars[i].second);
        }
        // Counts the change signals of the current project node, which the removal uses to make
        // others refresh. The lambda holds this fixture without a context object, so Qt cannot cut
        // the connection by itself and TearDown has to do it.
        triggerCounter = QObject::connect(
            facade_test::node("kiremo.project.cur_project"), &kemra::ModuleObject::changed,
            [this](const QVariant&, const QVariant&, QObject*) { ++triggers; });
        // Reads the member at the time of the call, so a test can change the answer after SetUp.
        // The default of 0 confirms the removal.
        corvane()->setCommandHandler([this](const QString&, const QJsonValue&) { return answer; });
    }

    static QStringList names() {
        QStringList list;
        for (kemra::ModuleObject* entry : kemra::m("kiremo.project.var._list")->cmobjs())
            list.append(entry->c("name")->getString());
        return list;
    }

    void TearDown() override { QObject::disconnect(triggerCounter); }

    QMetaObject::Connection triggerCounter;
    int triggers = 0;
    QJsonValue answer = 0;
};

TEST_F(DelVarTest, ProtectedTypesStayAndTheRestGoesToTheControllerFirst) {
    EXPECT_TRUE(facade->delVarData(QList<QString>{"srv", "a", "conn", "ser", "Srv2", "b"}));
    const auto calls = corvane()->calls("execCommand");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caller, nullptr);
    EXPECT_EQ(calls[0].key, "project.variable");
    // The request keeps the order of the call, not that of the stored list: after srv, conn and
    // ser are left out, a, Srv2 and b remain.
    const QJsonValue request = parse(R"({"operator": "remove", "variables": ["a", "Srv2", "b"]})");
    EXPECT_EQ(calls[0].payload, request);
    EXPECT_EQ(statusLines("hotUpdateVar:" +
                          QJsonDocument(request.toObject()).toJson(QJsonDocument::Compact)),
              1);
    EXPECT_EQ(names(), (QStringList{"srv", "conn", "ser"}));
    // One signal for the whole removal, although three variables go.
    EXPECT_EQ(triggers, 1);
}

// No answer (an empty reply node) is no confirmation either.
TEST_F(DelVarTest, ARefusalOrNoAnswerKeepsEveryVariable) {
    // Covers a refusal by number, a missing answer, null and both empty containers. None of them
    // may be taken for the confirming 0.
    const QJsonValue answers[] = {-3, QJsonValue(QJsonValue::Undefined), QJsonValue(),
                                  QJsonObject(), QJsonArray()};
    for (const QJsonValue& reply : answers) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{reply}).toJson().toStdString());
        answer = reply;
        corvane()->clearCalls();
        EXPECT_FALSE(facade->delVarData("a"));
        EXPECT_EQ(corvane()->calls("execCommand").size(), 1);
        EXPECT_EQ(names().size(), 6);
        // The counter is not reset between rounds, so zero here also covers the rounds before.
        EXPECT_EQ(triggers, 0);
    }
}

TEST_F(DelVarTest, NothingToRemoveSendsNothingAndStillRefreshes) {
    // Each name drops out for its own reason: "missing" is not stored, "srv" is protected, and "A"
    // is not "a", since variable names are compared with regard to case. With nothing left, the
    // controller is not asked and the result is true.
    EXPECT_TRUE(facade->delVarData(QList<QString>{"missing", "srv", "A"}));
    EXPECT_TRUE(facade->delVarData(QList<QString>{}));
    EXPECT_TRUE(corvane()->calls().isEmpty());
    EXPECT_EQ(names().size(), 6);
    // One refresh for each of the two calls, including the one with an empty list.
    EXPECT_EQ(triggers, 2);
}

TEST_F(DelVarTest, ANameGivenTwiceIsRemovedOnce) {
    EXPECT_TRUE(facade->delVarData(QList<QString>{"b", "a", "b"}));
    const auto calls = corvane()->calls("execCommand");
    ASSERT_EQ(calls.size(), 1);
    // The first mention sets the place, so "b", "a", "b" is sent as b, a.
    EXPECT_EQ(calls[0].payload, parse(R"({"operator": "remove", "variables": ["b", "a"]})"));
    EXPECT_EQ(names(), (QStringList{"srv", "conn", "ser", "Srv2"}));
}

// ---- Full controller requests ----

using FullRequestTest = facade_test::FacadeTest;

TEST_F(FullRequestTest, TheWholeRequestObjectIsSent) {
    const QJsonValue request = parse(R"({"task": "main", "lines": [1, 2]})");
    // Not connected yet, so the result is false, but the request is recorded all the same. That
    // makes two entries below, and both must look alike.
    EXPECT_FALSE(facade->rcRequestFullCommand("program.start", request, 900));
    controller()->setConnected(true);
    EXPECT_TRUE(facade->rcRequestFullCommand("program.start", request, 900));
    const auto requests = controller()->requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto& sent : requests) {
        // The group stays empty in this form, because the command text alone names the target.
        EXPECT_EQ(sent.group, "");
        EXPECT_EQ(sent.command, "program.start");
        EXPECT_EQ(sent.request, request);
        EXPECT_FALSE(sent.exec);
        EXPECT_EQ(sent.timeoutMs, 900);
    }
}

TEST_F(FullRequestTest, TheReplyComesBackAsJsonAndNoReplyAsNull) {
    const QJsonValue request = parse(R"({"name": "p"})");
    controller()->setConnected(true);
    // Connected but with no reply prepared: the result is null, which a caller must expect even
    // when the link is up.
    EXPECT_TRUE(facade->rcExecRequestFullCommand("program.state", request, true, 1200).isNull());
    controller()->setReply("program.state", parse(R"({"state": "run", "line": 4})"));
    EXPECT_EQ(facade->rcExecRequestFullCommand("program.state", request, false, 300),
              parse(R"({"state": "run", "line": 4})"));
    const auto requests = controller()->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].exec);
    // The two calls differ in wait flag and timeout, so a fixed value in place of the given
    // arguments would show in one of them.
    EXPECT_TRUE(requests[0].wait);
    EXPECT_EQ(requests[0].timeoutMs, 1200);
    EXPECT_EQ(requests[1].request, request);
    EXPECT_FALSE(requests[1].wait);
    EXPECT_EQ(requests[1].timeoutMs, 300);
}

}  // namespace
