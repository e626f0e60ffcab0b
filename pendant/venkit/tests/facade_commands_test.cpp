// The command transport, the forwarding operations and the network-status subscriptions.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "facade_test_support.h"
#include "kemrax/corvane.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"
#include "venkit/interfacemanager_p.h"
#include "venkit/networkinterface.h"
#include "venkit/venkiteventsystem.h"

namespace {

using facade_test::FacadeTest;

// Wraps the text in brackets before parsing because QJsonDocument wants an array or object at the
// top level, while the tests also need plain values. The text [1, "two"] becomes [[1, "two"]] and
// the inner array is returned. Text that does not parse gives an undefined value, not an error.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// Extracts the running number of a command id, so "ServiceAPI.plugin_12" gives 12. The pattern is
// anchored at both ends, so an id with extra text gives -1, and a caller that checks for 0 or more
// checks the format too.
int indexOfId(const QString& id) {
    const QRegularExpressionMatch match =
        QRegularExpression("^ServiceAPI\\.plugin_(\\d+)$").match(id);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

using CommandTest = FacadeTest;

// Runs every overload against the same expectations. Whatever form the caller uses, one array must
// arrive as payload: the single-object form gets wrapped in an array, while an array is passed on
// without a second wrapping.
TEST_F(CommandTest, EachFormSendsItsEnvelopeAsOnePluginCommand) {
    const QJsonObject io = parse(R"({"laser_do": "DO_1", "gas_do": "DO_2"})").toObject();
    struct Case {
        const char* name;
        // A std::function lets lambdas with and without captures share one table.
        std::function<void(venkit::InterfaceManager&, QObject*)> send;
        const char* sent;
    };
    const Case cases[] = {
        {"command and text value",
         [](auto& f, QObject* c) { f.commandCustomData(c, "Lumvara", "set_weld_enable", "TRUE"); },
         R"([{"Lumvara": {"set_weld_enable": "TRUE"}}])"},
        {"group and parameters",
         [&](auto& f, QObject* c) {
             f.commandCustomData(c, "Lumvara", QJsonObject{{"set_weld_io_config", io}});
         },
         R"([{"Lumvara": {"set_weld_io_config": {"laser_do": "DO_1", "gas_do": "DO_2"}}}])"},
        {"one object",
         [](auto& f, QObject* c) {
             f.commandCustomData(c, QJsonObject{{"a", 1}});
         },
         R"([{"a": 1}])"},
        {"array as is",
         [](auto& f, QObject* c) {
             f.commandCustomData(c, QJsonArray{1, "two"});
         },
         R"([1, "two"])"},
    };
    QObject caller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the record of the previous case, so the count of one below belongs to this send
        // alone.
        corvane()->clearCalls();
        c.send(*facade, &caller);
        const auto calls = corvane()->calls();
        // Must be an ASSERT because the next lines read calls[0]. A failure ends the whole test,
        // including the remaining cases.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].kind, "execPluginCommand");
        EXPECT_EQ(calls[0].caller, &caller);
        EXPECT_EQ(calls[0].subKey, "ServiceAPI.plugin");
        EXPECT_GE(indexOfId(calls[0].key), 0) << calls[0].key.toStdString();
        // Both sides are JSON values, so spacing and key order in the table's text do not matter.
        EXPECT_EQ(calls[0].payload, parse(c.sent));
    }
}

// Makes no assumption about where the id counter stands at the start. There are 255 possible ids,
// so 300 calls pass zero at least once from any starting point: from 0 the wrap comes at call 255,
// from 100 at call 155.
TEST_F(CommandTest, IdsCountUpToTwoHundredFiftyFourAndStartAgainAtZero) {
    QVector<int> indices;
    for (int i = 0; i < 300; ++i)
        facade->commandCustomData(nullptr, "Lumvara", "get", "x");
    for (const auto& call : corvane()->calls("execPluginCommand"))
        indices.append(indexOfId(call.key));
    ASSERT_EQ(indices.size(), 300);
    int wraps = 0;
    for (int i = 0; i < indices.size(); ++i) {
        ASSERT_GE(indices[i], 0);
        ASSERT_LE(indices[i], 254);
        if (i > 0) {
            // Compares with the preceding id, so 7 must be followed by 8 and 254 by (254 + 1) %
            // 255 = 0.
            EXPECT_EQ(indices[i], (indices[i - 1] + 1) % 255) << "at call " << i;
            // Counted only from the second call on, since a first id of 0 would be a starting
            // point and not a wrap.
            wraps += indices[i] == 0 ? 1 : 0;
        }
    }
    EXPECT_GE(wraps, 1);
}

TEST_F(CommandTest, ReturnsTheReplyDataOnlyWhenItIsAnArray) {
    struct Case {
        const char* name;
        QJsonValue data;  // undefined: the reply has no "data"
        QJsonArray expected;
    };
    const QJsonArray answer =
        parse(R"([{"Lumvara": {"set_weld_enable": {"return": 0}}}])").toArray();
    const Case cases[] = {
        {"array", answer, answer},
        {"object", parse(R"({"return": 0})"), QJsonArray()},
        {"text", QJsonValue("ok"), QJsonArray()},
        {"no data", QJsonValue(QJsonValue::Undefined), QJsonArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the handler in each round. It refers to the table entry, so it must not be used
        // after this test's locals are gone.
        corvane()->setPluginHandler([&](const QJsonArray&) { return c.data; });
        EXPECT_EQ(facade->commandCustomData(nullptr, "Lumvara", "set_weld_enable", "TRUE"),
                  c.expected);
    }
    // Without a handler the result must be the same empty array as for a reply without data.
    // Clearing it also drops the lambda that refers to the local table.
    corvane()->setPluginHandler(nullptr);
    EXPECT_EQ(facade->commandCustomData(nullptr, "Lumvara", "set_weld_enable", "TRUE"),
              QJsonArray());
}

TEST_F(CommandTest, WritesTheRequestAndTheAnswerAsStatusLines) {
    corvane()->setPluginHandler([](const QJsonArray&) { return QJsonArray{7}; });
    facade->commandCustomData(nullptr, "Lumvara", "set_weld_enable", "TRUE");
    const QStringList lines = facade_test::frameworkLines();
    ASSERT_EQ(lines.size(), 2);
    // Matches the shape of a status prefix such as "[S|05/17 09:08:03.250] ", with the trailing
    // space. Only digits are checked, so the values themselves may be anything.
    const QString stamp = "^\\[S\\|\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] ";
    EXPECT_TRUE(
        QRegularExpression(stamp + "send : venkit::command : QJsonArray\\(.*set_weld_enable")
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    // The 7 comes from the handler above, which ties this line to the reply and not to the
    // request. The parentheses and brackets are escaped because they are part of the logged text.
    EXPECT_TRUE(QRegularExpression(stamp + "ret : venkit::command : QJsonValue\\(array, "
                                           "QJsonArray\\(\\[7\\]\\)\\)")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
}

TEST_F(CommandTest, ServiceOperationsNeedTheTaskLink) {
    // The value and the handler exist before the link is cut, so an empty answer can only come
    // from the link check and not from missing data.
    corvane()->setValue("weld_io_config.laser_do", "DO_1");
    corvane()->setCommandHandler([](const QString&, const QJsonValue&) { return QJsonValue(3); });
    corvane()->clearCalls();

    tarnel::TaskNetworkManager::setConnect(false);
    EXPECT_TRUE(facade->getCorvaneData("weld_io_config").isNull());
    EXPECT_TRUE(facade->getCorvaneData("weld_io_config", "laser_do").isNull());
    EXPECT_FALSE(facade->setCorvaneData("weld_io_config", 1));
    EXPECT_FALSE(facade->setCorvaneData("weld_io_config", "laser_do", 1));
    EXPECT_FALSE(facade->commandCorvaneData("do_it", 1));
    // The executing form answers false without a link, although the handler would have returned 3.
    // The reads above answer null instead.
    EXPECT_EQ(facade->execCommandCorvaneData("do_it", 1), QJsonValue(false));
    // A refused operation leaves no trace: it neither reaches the service nor writes a status
    // line.
    EXPECT_TRUE(corvane()->calls().isEmpty());
    EXPECT_TRUE(facade_test::frameworkLines().isEmpty());

    tarnel::TaskNetworkManager::setConnect(true);
    EXPECT_EQ(facade->getCorvaneData("weld_io_config"), parse(R"({"laser_do": "DO_1"})"));
    EXPECT_EQ(facade->getCorvaneData("weld_io_config", "laser_do"), QJsonValue("DO_1"));
    EXPECT_TRUE(facade->setCorvaneData("weld_io_config", "gas_do", "DO_2"));
    // The form without a sub key passes the dotted path on whole, so it is recorded as key with an
    // empty subKey.
    EXPECT_TRUE(facade->setCorvaneData("laser_weld_data.flag", true));
    EXPECT_TRUE(facade->commandCorvaneData("do_it", 5));
    EXPECT_EQ(facade->execCommandCorvaneData("ask", 6), QJsonValue(3));

    const auto sets = corvane()->calls("set");
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].subKey, "gas_do");
    EXPECT_EQ(sets[1].key, "laser_weld_data.flag");
    EXPECT_EQ(sets[1].subKey, "");
    EXPECT_EQ(sets[1].payload, QJsonValue(true));
    // Only "do_it" is counted here, because the executing form is recorded under its own kind,
    // "execCommand".
    const auto commands = corvane()->calls("command");
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].payload, QJsonValue(5));
    EXPECT_EQ(corvane()->calls("execCommand").size(), 1);
    EXPECT_EQ(facade->getCorvaneData("weld_io_config", "gas_do"), QJsonValue("DO_2"));
}

TEST_F(CommandTest, NetworkInterfaceReadsServiceDataWithoutLinkCheck) {
    corvane()->setValue("laser_weld_data.virtual_welding_status", true);
    venkit::NetworkInterface network(nullptr);
    EXPECT_EQ(network.get("laser_weld_data.virtual_welding_status"), QJsonValue(true));
}

TEST_F(CommandTest, NodeDataIsTheExportOfTheApplicationNode) {
    facade_test::setJson("kiremo.robot.register._list", parse(R"([{"name": "R1"}])"));
    EXPECT_EQ(facade->getNodeData("kiremo.robot.register._list"), parse(R"([{"name": "R1"}])"));
    EXPECT_TRUE(facade->getNodeData("kiremo.nothing").isNull());
}

TEST_F(CommandTest, ControllerRequestsPassThrough) {
    const QJsonValue value = parse(R"({"signal_value": {}})");
    // Sent while the controller is not connected. It answers false but is still recorded, which is
    // why four requests are expected below and the first connected one has index 1.
    EXPECT_FALSE(facade->rcRequest("io", "io_signal.get_signal_value", value, 300));
    controller()->setConnected(true);
    EXPECT_TRUE(facade->rcRequest("io", "io_signal.get_signal_value", value, 300));
    // Connected but with no reply prepared, so the executing form gives null.
    EXPECT_TRUE(
        facade->rcExecRequest("io", "io_signal.get_signal_value", value, false, 200).isNull());
    controller()->setReply("io_signal.get_signal_value",
                           parse(R"({"signal_value": {"DO_1": true}})"));
    EXPECT_EQ(facade->rcExecRequest("io", "io_signal.get_signal_value", value, false, 200),
              parse(R"({"signal_value": {"DO_1": true}})"));

    const auto requests = controller()->requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[1].group, "io");
    EXPECT_EQ(requests[1].request, value);
    EXPECT_EQ(requests[1].timeoutMs, 300);
    EXPECT_TRUE(requests[3].exec);
    EXPECT_FALSE(requests[3].wait);
    EXPECT_EQ(requests[3].timeoutMs, 200);
}

TEST_F(CommandTest, NetworkStatusCallbacksFollowTheirSubscription) {
    QObject context;
    int disconnected = 0;
    int connected = 0;
    // Both callbacks capture the counters by reference. The last argument is empty here and filled
    // in the next call, and both must yield a usable id.
    const QString downId = facade->connectNetworkStatus(
        false, "demo", &context, [&] { ++disconnected; }, "");
    const QString upId = facade->connectNetworkStatus(
        true, "demo", &context, [&] { ++connected; }, "ignored");
    ASSERT_FALSE(downId.isEmpty());
    ASSERT_FALSE(upId.isEmpty());

    // The counters are checked right after publishing, without running an event loop, so the
    // callbacks must have run within publish.
    auto& bus = venkit::venKitEvent();
    bus.publish(venkit::VenkitEventType::NetworkDisconnected);
    bus.publish(venkit::VenkitEventType::NetworkDisconnected);
    bus.publish(venkit::VenkitEventType::NetworkConnected);
    EXPECT_EQ(disconnected, 2);
    EXPECT_EQ(connected, 1);

    // The id decides which subscription ends: it is removed although the name differs from the one
    // used to connect. An empty id, as in the next call, removes nothing, so the connected count
    // still rises from 1 to 2.
    facade->disconnectNetworkStatus(false, "other", downId);
    facade->disconnectNetworkStatus(true, "demo", "");
    bus.publish(venkit::VenkitEventType::NetworkDisconnected);
    bus.publish(venkit::VenkitEventType::NetworkConnected);
    EXPECT_EQ(disconnected, 2);
    EXPECT_EQ(connected, 2);
    EXPECT_FALSE(bus.hasSubscription(downId));
    facade->disconnectNetworkStatus(true, "demo", upId);
}

TEST(FacadeFunctions, VersionTexts) {
    facade_test::resetApplication();
    EXPECT_EQ(venkit::GetPluginVersion(), "1.101.2.7");
    struct Case {
        const char* version;  // null: no value
        const char* prefix;
        bool expected;
    };
    // The comparison is a plain text prefix: "V3.1" does not start with "3.1", and an empty prefix
    // fits any present version. A missing version fails.
    const Case cases[] = {{"2.3.1", "2.3", true}, {"2.3.1", "3.0", false}, {"3.1", "3.1", true},
                          {"V3.1", "3.1", false}, {"2.3", "", true},       {nullptr, "2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        kemra::ModuleObject* version = facade_test::node("tarnel.r.version");
        version->set(nullptr, c.version ? QVariant(QString(c.version)) : QVariant());
        EXPECT_EQ(venkit::checkTarnelVersion(c.prefix), c.expected);
    }
}

TEST(FacadeFunctions, RightExpandSideBarIsHandedOutWhenThereIsOne) {
    QWidget* bar = nullptr;
    EXPECT_EQ(venkit::GetRightExpandSideBar(&bar), 0);
    EXPECT_NE(bar, nullptr);
    EXPECT_EQ(bar, instantiatedRightExpandSideWidget());

    // The pointer still holds the bar from the first call, so null afterwards shows that it is
    // overwritten. The return value is 0 in both cases and cannot tell them apart.
    odrel::setRightExpandSideBarAvailable(false);
    EXPECT_EQ(venkit::GetRightExpandSideBar(&bar), 0);
    EXPECT_EQ(bar, nullptr);
    odrel::resetShell();
}

}  // namespace
