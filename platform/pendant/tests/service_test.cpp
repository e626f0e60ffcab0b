/*
 * Drives the controller-facing services with scripted handlers and replies, then checks both the
 * node that comes back and the calls that were recorded. Requests go in as JSON, plain values or
 * node trees, and answers are read from nodes by dotted path. The services are shared by the whole
 * process and calls are counted exactly, so leftovers from one case would break the next; TearDown
 * clears them. Handlers, replies and link state therefore have to be set up inside each case,
 * before the call that uses them.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "tarnel/tasknetworkmanager.h"
#include "tarnel/thememanager.h"

using kemra::ModuleObject;

namespace {

// The result is an array or an object in every case; a bare scalar or malformed text comes out as
// {}. Expected scalars are therefore built directly, as in QJsonValue(7).
QJsonValue parse(const char* text) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

class ServiceTest : public ::testing::Test {
  protected:
    // Handlers have to go as well as records: the case that expects no answer runs without
    // installing one and would otherwise meet the handler of an earlier case. The network flag is
    // put back by hand to the disconnected state that the helper case expects.
    void TearDown() override {
        corvane()->reset();
        tarnel::ManagerHelper::instance()->reset();
        tarnel::SettingManager::reset();
        tarnel::ThemeManager::reset();
        tarnel::TaskNetworkManager::setConnect(false);
    }
};

// Answers like the controller's service group: one element per command object, mapping the
// group to {service: {"return": code}}.
QJsonValue answerLikeTheGroup(const QJsonArray& args) {
    QJsonArray answers;
    for (const QJsonValue& element : args) {
        // An element without this group reads as an empty object and still gets an answer with no
        // replies, so answers and args keep the same indexes.
        const QJsonObject group = element.toObject().value("Lumvara").toObject();
        QJsonObject replies;
        for (const QString& service : group.keys()) {
            // Only the service name decides the code; the argument is ignored.
            // {"set_weld_enable":"TRUE"} becomes {"set_weld_enable":{"return":0}}, and a service
            // called "unknown" gets -1.
            replies.insert(service, QJsonObject{{"return", service == "unknown" ? -1 : 0}});
        }
        answers.append(QJsonObject{{"Lumvara", replies}});
    }
    return answers;
}

TEST_F(ServiceTest, PluginCommandReplyHoldsTheAnswersUnderData) {
    corvane()->setPluginHandler(answerLikeTheGroup);
    QObject caller;
    const QJsonArray args{QJsonObject{{"Lumvara", QJsonObject{{"set_weld_enable", "TRUE"}}}}};
    ModuleObject* reply =
        corvane()->execPluginCommand(&caller, "ServiceAPI.plugin_0", "ServiceAPI.plugin", args);
    ASSERT_NE(reply, nullptr);
    // The handler's array sits in the child "data" and not on the reply node itself, so callers
    // must go through that child.
    EXPECT_EQ(reply->r("data")->exportToJson(true),
              parse(R"([{"Lumvara":{"set_weld_enable":{"return":0}}}])"));

    const auto calls = corvane()->calls("execPluginCommand");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caller, &caller);
    EXPECT_EQ(calls[0].key, "ServiceAPI.plugin_0");
    EXPECT_EQ(calls[0].subKey, "ServiceAPI.plugin");
    // The record holds the arguments as they were passed in, independent of what the handler
    // answered.
    EXPECT_EQ(calls[0].payload, QJsonValue(args));
}

TEST_F(ServiceTest, PluginCommandWithoutAnswerHasNoData) {
    ModuleObject* reply =
        corvane()->execPluginCommand(nullptr, "id", "ServiceAPI.plugin", QVariant(QJsonArray{1}));
    // With no handler installed the call still returns a node and only "data" is absent. A caller
    // can follow the path without a null check, but must test the child.
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->r("data")->isEmptyMobj());
    corvane()->setPluginHandler(
        [](const QJsonArray&) { return QJsonValue(QJsonValue::Undefined); });
    EXPECT_TRUE(corvane()
                    ->execPluginCommand(nullptr, "id", "ServiceAPI.plugin", QVariant())
                    ->r("data")
                    ->isEmptyMobj());
}

TEST_F(ServiceTest, ConnectedChildEmitsChanged) {
    ModuleObject* connected = corvane()->mobj()->r("connected");
    ASSERT_FALSE(connected->isEmptyMobj());
    // The default is true on purpose: reading false proves that a real false is stored, as an
    // unset node would return the default.
    EXPECT_FALSE(connected->getBool(true));
    std::vector<std::pair<QVariant, QVariant>> seen;
    QObject context;  // ends the connection with the test
    QObject::connect(connected, &ModuleObject::changed, &context,
                     [&](QVariant v, QVariant p, QObject*) { seen.emplace_back(v, p); });
    corvane()->setConnected(true);
    corvane()->setConnected(false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, QVariant(true));
    // The old value is the initial false checked above, so the first signal describes a complete
    // change from false to true.
    EXPECT_EQ(seen[0].second, QVariant(false));
    EXPECT_EQ(seen[1].first, QVariant(false));
}

TEST_F(ServiceTest, ServiceDataIsReadWrittenAndWatched) {
    EXPECT_TRUE(corvane()->get(nullptr, "weld_io_config")->isEmptyMobj());
    corvane()->set(nullptr, "laser_weld_data", "virtual_welding_status", true);
    // A dotted key and a key with a separate sub key lead to the same node, so either form can
    // read what the other wrote.
    EXPECT_TRUE(corvane()->get(nullptr, "laser_weld_data.virtual_welding_status")->getBool());
    EXPECT_TRUE(corvane()->get(nullptr, "laser_weld_data", "virtual_welding_status")->getBool());
    corvane()->set(nullptr, "server.flag", "", 3);
    EXPECT_EQ(corvane()->get(nullptr, "server.flag")->getInt(), 3);

    // The node is fetched and connected before anything is written. The later writes must update
    // this same node, or the slot would miss them.
    ModuleObject* node = corvane()->watchNode("weld_io_config");
    std::vector<QVariant> values;
    QObject::connect(node, &ModuleObject::changed,
                     [&](QVariant v, QVariant, QObject*) { values.push_back(v); });
    corvane()->watch(nullptr, "weld_io_config", true);
    EXPECT_TRUE(corvane()->isWatched("weld_io_config"));
    // setJson() and setValue() each notify once. The JSON arrives wrapped in a QVariant, so it is
    // converted back before the comparison.
    corvane()->setJson("weld_io_config", parse(R"({"laser_on_port":"DO_1"})"));
    corvane()->setValue("weld_io_config", 5);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(QJsonValue::fromVariant(values[0]), parse(R"({"laser_on_port":"DO_1"})"));
    EXPECT_EQ(values[1], QVariant(5));
    corvane()->watch(nullptr, "weld_io_config", false);
    EXPECT_FALSE(corvane()->isWatched("weld_io_config"));
    // Ending a watch is recorded as a call too, with its flag off, so one on and off pair gives
    // two records.
    const auto watches = corvane()->calls("watch");
    ASSERT_EQ(watches.size(), 2);
    EXPECT_TRUE(watches[0].on);
    EXPECT_FALSE(watches[1].on);

    ModuleObject select("select");
    // The "#0" name makes this node export as a list, so passing the node as the value stores
    // ["v1"] under the key.
    select.set(nullptr, "#0", "v1");
    corvane()->set(nullptr, "monitor.select", &select);
    EXPECT_EQ(corvane()->get(nullptr, "monitor.select")->exportToJson(true), parse(R"(["v1"])"));
}

TEST_F(ServiceTest, CommandsAreRecordedAndExecCommandIsAnswered) {
    // One key gets a fixed error object, one gets the number of top-level members in its request,
    // and the rest get null. The count shows that the node reached the handler as JSON.
    corvane()->setCommandHandler([](const QString& key, const QJsonValue& request) {
        if (key == "move.path.check") {
            return parse(R"({"error":-50003})");
        }
        return key == "project.variable" ? QJsonValue(request.toObject().size()) : QJsonValue();
    });
    ModuleObject temp("temp");
    temp.set(nullptr, "operator", "remove");
    temp.set(nullptr, "variables.#0", "v");
    // temp exports as {"operator":"remove","variables":["v"]}, which has two members, hence 2. The
    // default -1 would show up if no answer had been stored.
    EXPECT_EQ(corvane()->execCommand(nullptr, "project.variable", &temp)->getInt(-1), 2);
    EXPECT_EQ(corvane()->execCommand(nullptr, "move.path.check", &temp)->r("error")->getInt(),
              -50003);
    ModuleObject* reset = corvane()->execCommand(nullptr, "move.reset", nullptr);
    // A null answer still gives a node, one without a value, so getInt() falls back to its
    // default.
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->getInt(0), 0);
    // command() and execCommand() are recorded under their own names, so these two calls do not
    // add to the three counted for execCommand.
    corvane()->command(nullptr, "move.opr.enough", nullptr);
    corvane()->command(nullptr, "monitor.pers.modify", QVariant(7));

    const auto exec = corvane()->calls("execCommand");
    ASSERT_EQ(exec.size(), 3);
    EXPECT_EQ(exec[0].payload, parse(R"({"operator":"remove","variables":["v"]})"));
    const auto commands = corvane()->calls("command");
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0].key, "move.opr.enough");
    // A null node pointer is recorded as a JSON null and not as an empty object.
    EXPECT_TRUE(commands[0].payload.isNull());
    EXPECT_EQ(commands[1].payload, QJsonValue(7));
}

TEST_F(ServiceTest, ControllerLinkSignalsCarryTheExpectedFlag) {
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    QStringList events;
    QObject context;  // ends the connections with the test
    QObject::connect(controller, &tarnel::ControllerManager::rcConnected, &context,
                     [&] { events << "up"; });
    QObject::connect(controller, &tarnel::ControllerManager::rcDisconnected, &context,
                     [&](bool expected) { events << (expected ? "down expected" : "down"); });
    EXPECT_FALSE(controller->isConnected());
    controller->setConnected(true);
    EXPECT_TRUE(controller->isConnected());
    // The second argument is handed to rcDisconnected as its flag. Leaving it out, as in the next
    // call, reports an unexpected loss.
    controller->setConnected(false, true);
    // The link is already down here, yet the signal is sent again: repeated states are not
    // filtered, so a slot must cope with duplicates.
    controller->setConnected(false);
    EXPECT_EQ(events, QStringList({"up", "down expected", "down"}));
}

TEST_F(ServiceTest, ControllerRequestsAreRecordedAndScriptedRepliesAnswerWhileUp) {
    tarnel::ControllerManager* controller = tarnel::ManagerHelper::instance()->controllerManager();
    controller->setReply("io_signal.get_signal_value", parse(R"({"signal_value":{"DO_1":true}})"));
    const QJsonObject ask{{"signal_value", QJsonObject{}}};

    // The reply is scripted already, so the null comes from the link being down. The attempt is
    // recorded all the same and becomes requests[0].
    EXPECT_EQ(controller->execRequest("io", "io_signal.get_signal_value", ask, true, 1600), nullptr)
        << "no reply while the channel is down";
    EXPECT_FALSE(controller->request("system.state.switch_motor_on", nullptr, 4800));
    controller->setConnected(true);
    ModuleObject* reply =
        controller->execRequest("io", "io_signal.get_signal_value", ask, true, 1600);
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->r("signal_value.DO_1")->getBool());
    // The reply is the controller's own response item for this command and can be fetched again by
    // name, so the caller must not delete it.
    EXPECT_EQ(controller->cmdItemMobj("response", "io_signal.get_signal_value"), reply);
    // The link is up now, so null has a second cause, a missing reply. The pointer alone does not
    // tell the caller which of the two happened.
    EXPECT_EQ(controller->execRequest("system.state.switch_auto", nullptr, true, 1600), nullptr)
        << "no reply was scripted";
    EXPECT_TRUE(controller->request("io", "io_signal.set_signal_value", ask, 4800));
    // The request item is filled before the call. Passing nullptr below then sends this item, so
    // values set here decide the payload.
    controller->cmdItemMobj("request", "project.overview.set_autoload")
        ->set(nullptr, "autoload_prj_path", "");
    controller->execRequest("project.overview.set_autoload", nullptr, true, 1600);

    const auto requests = controller->requests();
    // Both attempts made while the link was down count: two before setConnected(true) and four
    // after it.
    ASSERT_EQ(requests.size(), 6);
    EXPECT_EQ(requests[0].group, "io");
    EXPECT_TRUE(requests[0].exec);
    EXPECT_TRUE(requests[0].wait);
    EXPECT_EQ(requests[0].timeoutMs, 1600);
    EXPECT_EQ(requests[1].command, "system.state.switch_motor_on");
    EXPECT_FALSE(requests[1].exec);
    EXPECT_EQ(requests[1].timeoutMs, 4800);
    EXPECT_EQ(requests[4].request, QJsonValue(ask));
    EXPECT_EQ(requests[5].request, parse(R"({"autoload_prj_path":""})"))
        << "without a node the prepared request item is sent";
}

TEST_F(ServiceTest, HelperRecordsMessagesAliasesAndSettings) {
    QObject owner;
    tarnel::ManagerHelper::instance()->registQrcAlias("Lumvara");
    // throwLog() is called without an instance, but its entry is read back through instance(), so
    // resetting the helper must clear it too.
    tarnel::ManagerHelper::throwLog(&owner, "error", "Synchronization failed");
    EXPECT_EQ(tarnel::ManagerHelper::instance()->qrcAliases(), QStringList{"Lumvara"});
    const auto logs = tarnel::ManagerHelper::instance()->thrownLogs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].owner, &owner);
    EXPECT_EQ(logs[0].level, "error");
    EXPECT_EQ(logs[0].text, "Synchronization failed");

    // The key has not been written yet, so the caller's default is returned. After setStr() the
    // stored text wins.
    EXPECT_EQ(tarnel::SettingManager::getStr("server.ip", "none"), "none");
    tarnel::SettingManager::setStr("server.ip", "192.168.1.2");
    EXPECT_EQ(tarnel::SettingManager::getStr("server.ip"), "192.168.1.2");
    EXPECT_FALSE(tarnel::TaskNetworkManager::isConnect());
    tarnel::TaskNetworkManager::setConnect(true);
    EXPECT_TRUE(tarnel::TaskNetworkManager::isConnect());
    QFont font("Sans", 13);
    tarnel::ThemeManager::setFont("default", font);
    EXPECT_EQ(tarnel::ThemeManager::getFont("default").pointSize(), 13);
}

}  // namespace
