// IO signal lists and values, registers.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "facade_test_support.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"

namespace {

// The text is wrapped in brackets because the document parser wants an array or object at the top.
// A bare null or number then parses too, and element 0 gives it back. Malformed text gives an
// empty array, whose element 0 is an undefined value.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

class IoTest : public facade_test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // Made one by one: the application's order is not alphabetical.
        const std::pair<const char*, int> io[] = {{"DO_2", 2}, {"DI_1", 1}, {"DO_1", 2},
                                                  {"AO_1", 6}, {"GI_1", 3}, {"DO_2", 2}};
        // DO_2 comes twice in the table. The second pass addresses the node that the first one
        // made, so the signal must be listed once, at its first place.
        for (const auto& [name, type] : io) {
            facade_test::node(QString("kiremo.robot.io.signal_detail.%1.signal_type").arg(name))
                ->set(nullptr, type);
        }
        // X gets a node but no signal_type, so it must not turn up in the list of any type.
        facade_test::node("kiremo.robot.io.signal_detail.X");
    }

    // Both link states are raised before the reply is stored. The reply stays in place for later
    // requests until the next call replaces it.
    void answerSignals(const char* reply) {
        tarnel::TaskNetworkManager::setConnect(true);
        controller()->setConnected(true);
        controller()->setReply("io_signal.get_signal_value", parse(reply));
    }
};

// The names stand for the numbers in the table: DI is 1, DO is 2, GI is 3 and AO is 6. GO and AI
// are known types without signals, so they give an empty list and, unlike an unknown type, no
// error line.
TEST_F(IoTest, SignalsOfATypeInTheApplicationsOrder) {
    EXPECT_EQ(facade->getIOByType("DO"), (QStringList{"DO_2", "DO_1"}));
    EXPECT_EQ(facade->getIOByType("DO"), facade->getIOByType(2));
    EXPECT_EQ(facade->getIOByType("DI"), QStringList{"DI_1"});
    EXPECT_EQ(facade->getIOByType("GI"), QStringList{"GI_1"});
    EXPECT_EQ(facade->getIOByType("GO"), QStringList());
    EXPECT_EQ(facade->getIOByType("AI"), QStringList());
    EXPECT_EQ(facade->getIOByType("AO"), QStringList{"AO_1"});
    EXPECT_EQ(facade_test::errorLines("Get IO By Err Signaltype!"), 0);
}

// Type names are matched by case, so "do" is unknown although "DO" is not. The numbers 0 and 7 lie
// outside the known types. Four refused calls leave four lines.
TEST_F(IoTest, UnknownTypesGiveAnEmptyListAndAnErrorLine) {
    EXPECT_TRUE(facade->getIOByType("do").isEmpty());
    EXPECT_TRUE(facade->getIOByType("").isEmpty());
    EXPECT_TRUE(facade->getIOByType(7).isEmpty());
    EXPECT_TRUE(facade->getIOByType(0).isEmpty());
    EXPECT_EQ(facade_test::errorLines("Get IO By Err Signaltype!"), 4);
}

TEST_F(IoTest, SignalValueIsTrueOnlyForAJsonTrue) {
    answerSignals(R"({"signal_value": {"DO_1": true, "DO_2": 1, "DO_3": false}})");
    EXPECT_TRUE(facade->getIOValue("DO_1"));
    // DO_2 holds the number 1, which is not converted to a boolean. The signal does exist, so the
    // false result comes without an error line.
    EXPECT_FALSE(facade->getIOValue("DO_2"));
    EXPECT_FALSE(facade->getIOValue("DO_3"));
    EXPECT_FALSE(facade_test::frameworkLines().join("\n").contains("[E|"));

    const auto requests = controller()->requests();
    // Three lookups send three requests, so a value is not kept from one call to the next.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].group, "io");
    EXPECT_EQ(requests[0].command, "io_signal.get_signal_value");
    // The request carries no signal name. The controller answers with its signals and the facade
    // picks the wanted one from the reply.
    EXPECT_EQ(requests[0].request, parse(R"({"signal_value": {}})"));
    EXPECT_TRUE(requests[0].exec);
    EXPECT_TRUE(requests[0].wait);
    EXPECT_EQ(requests[0].timeoutMs, 1600);
}

// The stages run from the outermost failure inwards: no network, no reply, a reply without
// signal_value, and a reply without the signal. The log is not cleared in between, so the counts
// add up and the third stage expects 2.
TEST_F(IoTest, SignalValueFailuresWriteTheirErrorLine) {
    EXPECT_FALSE(facade->getIOValue("DO_1"));
    EXPECT_EQ(facade_test::errorLines("net work error!"), 1);
    // With the network down the call ends before anything is sent.
    EXPECT_TRUE(controller()->requests().isEmpty());

    // Link up, but the controller brings back no reply.
    tarnel::TaskNetworkManager::setConnect(true);
    EXPECT_FALSE(facade->getIOValue("DO_1"));
    EXPECT_EQ(facade_test::errorLines("get io signal error!"), 1);

    answerSignals(R"({"other": {}})");
    EXPECT_FALSE(facade->getIOValue("DO_1"));
    EXPECT_EQ(facade_test::errorLines("get io signal error!"), 2);

    answerSignals(R"({"signal_value": {"DO_2": true}})");
    EXPECT_FALSE(facade->getIOValue("DO_1"));
    EXPECT_EQ(facade_test::errorLines("io signal [DO_1] is not exist!"), 1);
}

// The hash fails with the same two messages as the single lookup. On success the values keep their
// own types, so AO_1 stays 2.5 and is not reduced to true or false.
TEST_F(IoTest, SignalHashMapsEveryValue) {
    EXPECT_TRUE(facade->getIOHash().isEmpty());
    EXPECT_EQ(facade_test::errorLines("net work error!"), 1);

    answerSignals(R"({"none": 1})");
    EXPECT_TRUE(facade->getIOHash().isEmpty());
    EXPECT_EQ(facade_test::errorLines("get io signal error!"), 1);

    answerSignals(R"({"signal_value": {"DO_1": true, "AO_1": 2.5}})");
    const QHash<QString, QVariant> hash = facade->getIOHash();
    ASSERT_EQ(hash.size(), 2);
    EXPECT_EQ(hash.value("DO_1"), QVariant(true));
    EXPECT_EQ(hash.value("AO_1").toDouble(), 2.5);
}

// R1 occurs twice and the later entry replaces the earlier one, leaving "c". R2 has no value and
// is left out, the single string of R3 becomes a list of one, and the entry that is no object is
// skipped. Two names remain, while getRegisterValue returns the list unchanged.
TEST_F(IoTest, RegisterHashMapsNamesToValueLists) {
    const QJsonValue registers = parse(R"([
        {"name": "R1", "value": ["a", "b"]},
        {"name": "R2"},
        {"name": "R3", "value": "x"},
        {"name": "R1", "value": ["c"]},
        "not an object"])");
    facade_test::setJson("kiremo.robot.register._list", registers);
    EXPECT_EQ(facade->getRegisterValue(), registers);
    const QHash<QString, QStringList> hash = facade->getRegisterHash();
    EXPECT_EQ(hash.size(), 2);
    EXPECT_EQ(hash.value("R1"), QStringList{"c"});
    EXPECT_EQ(hash.value("R3"), QStringList{"x"});
    EXPECT_FALSE(hash.contains("R2"));
}

// First there is no list at all, then a single object in place of the array. That object has the
// fields of a valid entry, but is still not read as one.
TEST_F(IoTest, RegistersThatAreNotAListGiveAnEmptyHash) {
    EXPECT_TRUE(facade->getRegisterHash().isEmpty());
    facade_test::setJson("kiremo.robot.register._list", parse(R"({"name": "R1", "value": 1})"));
    EXPECT_TRUE(facade->getRegisterHash().isEmpty());
}

}  // namespace
