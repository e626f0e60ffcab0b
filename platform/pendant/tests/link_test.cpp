// The second mode of the service object and the controller manager: a real link to a
// controller on a socket file, with a controller that answers, refuses, says nothing, talks
// nonsense and goes away.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>

#include "fake_controller.h"
#include "kemra/modulemanager.h"
#include "kemrax/corvane.h"
#include "pendant_test_app.h"
#include "tarnel/controllerlink.h"
#include "tarnel/managerhelper.h"
#include "tarnel/tasknetworkmanager.h"

namespace {

using pendant_test::FakeController;

// The answer to each "state" request. Its values differ from the defaults the tests pass to the
// getters, so a missing node cannot pass for a filled one.
const char* const kState = R"({
  "robot": {"connected": true, "power": "off", "mode": "manual", "level": 3, "id": "LOCALHOST"},
  "io": {"signal_detail": {"DO_2": {"signal_type": 2}, "AI": {"signal_type": 5}},
         "signal_value": {"DO_2": false, "AI": 0}},
  "registers": [{"name": "R_LASER", "type": "float", "len": 8, "rw": "rw", "value": [0]}],
  "project": {"points": {"pStart": {"trans": [20, 0, 480]}}, "tools": {"tWeld": {}}}
})";

// Waits for the event loop to make `done` true; false at the (generous) limit.
template <typename Done>
bool waitFor(Done done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any event is processed, so one that already holds returns at
    // once. Merely sleeping here would hold back the events of this thread that the condition may
    // depend on.
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

tarnel::ControllerManager* manager() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// Gives each test its own socket directory, controller and open link. The controller's answers and
// the test body share m_script and m_requests, both guarded by m_mutex.
class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pendant_test::application();
        m_controller = std::make_unique<FakeController>(
            QDir(m_dir.path()).filePath("c.sock").toStdString(),
            [this](const QJsonObject& request) { return answer(request); });
        m_link.open(QString::fromStdString(m_controller->path()));
        // A fatal failure in SetUp() makes the framework skip the test body, so the tests can rely
        // on a link that is up.
        ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
    }

    void TearDown() override {
        // The link closes first, so the controller's end does not reach it as a lost connection to
        // recover from.
        m_link.close();
        // The controller has to go here and not with the fixture's members: its answers use
        // m_mutex and m_script, which are declared after it and would be destroyed before it.
        m_controller.reset();
        // These objects outlive the fixture, so what is left in them would show up in the next
        // test.
        corvane()->reset();
        tarnel::ManagerHelper::instance()->reset();
        kemra::m()->reset();
    }

    // The controller's answer: the state, the scripted one, or (for "silent") none at all.
    std::string answer(const QJsonObject& request) {
        const QString op = request.value("op").toString();
        // State requests are neither recorded nor passed to the script. Scripts can therefore
        // refuse or ignore everything without keeping the link from coming up, and requests()
        // counts just what the test itself caused.
        if (op == "state") {
            return FakeController::okLine(request, QJsonDocument::fromJson(kState).object());
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
        // The script runs with m_mutex held, so it must not call script() or requests(), which
        // would deadlock. Without a script the answer is a success with no data.
        return m_script ? m_script(request) : FakeController::okLine(request, QJsonObject());
    }

    void script(FakeController::Script script) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }

    // Returns a copy, which the test can examine while further requests arrive.
    QVector<QJsonObject> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<FakeController> m_controller;
    tarnel::ControllerLink m_link;
    std::mutex m_mutex;
    FakeController::Script m_script;
    QVector<QJsonObject> m_requests;
};

TEST_F(LinkTest, UpLinkFillsTheTreeAndMarksEverythingConnected) {
    EXPECT_TRUE(corvane()->mobj()->r("connected")->getBool(false));
    EXPECT_TRUE(manager()->isConnected());
    EXPECT_TRUE(tarnel::TaskNetworkManager::isConnect());
    EXPECT_EQ(kemra::m("tarnel.r.power")->getString(), "off");
    EXPECT_EQ(kemra::m("tarnel.r.level")->getInt(0), 3);
    EXPECT_EQ(kemra::m("kiremo.robot.io.signal_detail")->c("DO_2")->c("signal_type")->getInt(0), 2);
    const QJsonArray registers =
        kemra::m("kiremo.robot.register._list")->exportToJson(true).toArray();
    ASSERT_EQ(registers.size(), 1);
    EXPECT_EQ(registers.at(0).toObject().value("name").toString(), "R_LASER");
    // The state holds points as an object keyed by name; the tree holds them as a list, with the
    // key moved into a "name" child.
    kemra::ModuleObject* point = kemra::m("kiremo.project.point._list")->c(0);
    EXPECT_EQ(point->c("name")->getString(), "pStart");
    // The third number of "trans": [20, 0, 480] arrives as the z position.
    EXPECT_DOUBLE_EQ(point->r("value.[0][0][0].pose.frame.pos.z")->getDouble(0), 480.0);
    EXPECT_EQ(kemra::m("kiremo.project.tool._list")->c(0)->c("name")->getString(), "tWeld");
}

TEST_F(LinkTest, CallsGoToTheControllerAndBringItsAnswerBack) {
    script([](const QJsonObject& request) {
        const QString op = request.value("op").toString();
        // One script serves the three calls below and tells them apart by "op"; whatever is
        // neither "plugin" nor "get" falls through to the signal answer.
        if (op == "plugin") {
            return FakeController::okLine(
                request,
                QJsonObject{
                    {"data", QJsonArray{QJsonObject{
                                 {"Lumvara", QJsonObject{{"set_weld_enable",
                                                          QJsonObject{{"return", true}}}}}}}}});
        }
        if (op == "get") {
            return FakeController::okLine(request, QJsonObject{{"laser_power", 3000}});
        }
        // DO_2 is true here but false in kState, so the check below can only pass with the value
        // from this reply.
        return FakeController::okLine(request,
                                      QJsonObject{{"signal_value", QJsonObject{{"DO_2", true}}}});
    });
    const QJsonArray args{QJsonObject{{"Lumvara", QJsonObject{{"set_weld_enable", "TRUE"}}}}};
    kemra::ModuleObject* reply = corvane()->execPluginCommand(
        nullptr, "ServiceAPI.plugin_0", "ServiceAPI.plugin", args.toVariantList());
    EXPECT_TRUE(reply->r("data")
                    ->exportToJson(true)
                    .toArray()
                    .at(0)
                    .toObject()["Lumvara"]
                    .toObject()["set_weld_enable"]
                    .toObject()["return"]
                    .toBool());
    EXPECT_EQ(corvane()->get(nullptr, "weld_setting_config")->c("laser_power")->getInt(0), 3000);
    kemra::ModuleObject* response =
        manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 1600);
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->r("signal_value.DO_2")->getBool(false));

    const QVector<QJsonObject> sent = requests();
    // One request for each of the three calls, in call order; the state read during SetUp() is not
    // among them.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].value("args").toArray(), args);
    EXPECT_EQ(sent[1].value("key").toString(), "weld_setting_config");
    EXPECT_EQ(sent[2].value("command").toString(), "io_signal.get_signal_value");
}

TEST_F(LinkTest, NoAnswerEndsAtTheTimeLimitAndLaterMessagesAreSorted) {
    std::atomic<int> silent{0};
    script([&silent](const QJsonObject& request) {
        // The counter moves only for "request" operations, because && stops at the first false
        // operand. The first such request gets an empty string, meaning no answer, and the later
        // ones are answered.
        if (request.value("op").toString() == "request" && silent++ == 0) {
            return std::string();
        }
        return FakeController::okLine(request, QJsonObject{{"answered", true}});
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 300),
              nullptr);
    // The lower bound shows that the call waited its full 300 ms; the upper one is loose so that a
    // busy machine does not fail the test.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 5000);

    // Nonsense, a reply to nobody, and an oversized line are dropped; the link goes on.
    ASSERT_TRUE(m_controller->write("not json\n{\"id\":9999,\"ok\":true}\n[1]\n"));
    ASSERT_TRUE(
        m_controller->write(std::string(tarnel::ControllerLink::kMaxMessage + 5, 'x') + "\n"));
    kemra::ModuleObject* answered =
        manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 10000);
    ASSERT_NE(answered, nullptr);
    EXPECT_TRUE(answered->c("answered")->getBool(false));
    EXPECT_TRUE(m_link.isUp());
}

// The link's log lines ("controller link: ...") while one is alive.
class LinkLog {
  public:
    // The handler in place before is saved for the destructor. Instances must not overlap: a
    // second one would save take() itself as the previous handler, and the original would be lost.
    LinkLog() { s_previous = qInstallMessageHandler(&LinkLog::take); }
    ~LinkLog() {
        qInstallMessageHandler(s_previous);
        // The lines are static and would otherwise still be there for the next instance, letting
        // has() match the output of an earlier test.
        s_lines.clear();
    }
    bool has(const QString& text) const {
        return std::any_of(s_lines.cbegin(), s_lines.cend(),
                           [&text](const QString& line) { return line.contains(text); });
    }

  private:
    static void take(QtMsgType, const QMessageLogContext&, const QString& text) {
        // Other messages are swallowed, not passed on to the previous handler, while an instance
        // is alive.
        if (text.startsWith("controller link:")) {
            s_lines.append(text);
        }
    }
    // Qt takes a plain function pointer with no context argument, so take() can only reach static
    // data.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

// A test machine's slow controller: every limit, given or default, is stretched alike.
TEST_F(LinkTest, PatienceStretchesEveryReplyLimit) {
    LinkLog log;
    script([](const QJsonObject&) { return std::string(); });
    // Three times the 200 ms given below makes 600 ms, which both the clock and the logged limit
    // have to show.
    m_link.setPatience(3);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 200),
              nullptr);
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(log.has("no answer to request within 600 ms"));
}

TEST_F(LinkTest, TruncatedAndMalformedMessagesAreLoggedAndGoWithTheLink) {
    LinkLog log;
    // A reply that stops short: the caller waits no longer than its limit.
    script([](const QJsonObject& request) {
        // The id matches the waiting call, but the text breaks off inside "true" and has no
        // newline, so no complete message ever reaches that call.
        return "{\"id\":" + std::to_string(request.value("id").toInt()) + ",\"ok\":tr";
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 300),
              nullptr);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(log.has("no answer to request within 300 ms"));

    // The cut-off reply is still without its newline, so this text continues it and the two end as
    // one malformed line.
    ASSERT_TRUE(m_controller->write("{\"event\": \n"));
    ASSERT_TRUE(
        m_controller->write(std::string(tarnel::ControllerLink::kMaxMessage + 5, 'x') + "\n"));
    // The oversized line was sent after the malformed one, so once it is logged the other has been
    // handled as well and the next check needs no wait.
    EXPECT_TRUE(waitFor([&log] { return log.has("a message over 1048576 bytes"); }));
    EXPECT_TRUE(log.has("a malformed message from the controller"));

    // The cut-off bytes are not glued to what the next connection brings.
    script([](const QJsonObject& request) {
        return FakeController::okLine(request, QJsonObject{{"answered", true}});
    });
    // Leaves half a message behind just before the connection is dropped.
    ASSERT_TRUE(m_controller->write("{\"id\":"));
    m_controller->dropClient();
    // The drop takes effect through later events. Without waiting for the link to go down first,
    // the next wait could succeed at once on the old connection.
    ASSERT_TRUE(waitFor([this] { return !m_link.isUp(); }));
    ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
    kemra::ModuleObject* answered =
        manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 10000);
    ASSERT_NE(answered, nullptr);
    EXPECT_TRUE(answered->c("answered")->getBool(false));
    // One connection from SetUp() and one after the drop. Leftover bytes in front of the new state
    // reply would have spoiled it and cost a further connection.
    EXPECT_EQ(m_controller->accepted(), 2) << "the state was read at the first try";
}

TEST_F(LinkTest, RefusalsGiveNoReplyData) {
    script([](const QJsonObject& request) {
        // The reply carries the caller's own id, so the call ends by refusal and not by running
        // into its time limit.
        const QJsonObject reply{{"id", request.value("id")}, {"ok", false}, {"error", "no"}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString() + "\n";
    });
    kemra::ModuleObject* reply = corvane()->execPluginCommand(nullptr, "ServiceAPI.plugin_1",
                                                              "ServiceAPI.plugin", QVariantList{});
    // A refused plugin call still returns a node that can be queried; it just lacks "data". A
    // refused get likewise gives an empty node, not null.
    EXPECT_FALSE(reply->hasCmobj("data"));
    EXPECT_TRUE(corvane()->get(nullptr, "weld_setting_config")->isEmptyMobj());
}

TEST_F(LinkTest, WatchedDataChangesReachTheWatchedNode) {
    corvane()->watch(nullptr, "weld_setting_config", true);
    // The watch request reaches the controller on its own time, so the test waits for it to be
    // recorded before reading the last entry.
    ASSERT_TRUE(waitFor([this] { return !requests().isEmpty(); }));
    EXPECT_EQ(requests().last().value("op").toString(), "watch");
    QVariant seen;
    // Declared after seen and so destroyed before it, which ends the connection while the captured
    // variable still exists.
    QObject scope;
    QObject::connect(corvane()->watchNode("weld_setting_config"), &kemra::ModuleObject::changed,
                     &scope, [&seen](const QVariant& value, const QVariant&, QObject*) { seen = value; });
    // Both events go out in one write, the data change first. Once the power reads "on", the
    // watched value has therefore been handled too, and a single wait covers both.
    ASSERT_TRUE(m_controller->write(
        "{\"event\":\"data\",\"key\":\"weld_setting_config\",\"value\":{\"laser_power\":2500}}\n"
        "{\"event\":\"robot\",\"robot\":{\"power\":\"on\"}}\n"));
    ASSERT_TRUE(waitFor([] { return kemra::m("tarnel.r.power")->getString() == "on"; }));
    EXPECT_TRUE(seen.isValid());
    EXPECT_EQ(corvane()->watchNode("weld_setting_config")->c("laser_power")->getInt(0), 2500);
}

TEST_F(LinkTest, LinkDownIsSeenAndTheLinkComesBack) {
    int downs = 0;
    int ups = 0;
    QObject scope;  // the manager outlives this test
    // The counters are connected after SetUp() has brought the link up, so they start at zero and
    // count just the drop and the return.
    QObject::connect(manager(), &tarnel::ControllerManager::rcDisconnected, &scope,
                     [&downs] { ++downs; });
    QObject::connect(manager(), &tarnel::ControllerManager::rcConnected, &scope, [&ups] { ++ups; });
    m_controller->dropClient();
    ASSERT_TRUE(waitFor([this] { return !m_link.isUp(); }));
    EXPECT_EQ(downs, 1);
    // The default is true here, so a missing node would fail the check instead of looking
    // disconnected.
    EXPECT_FALSE(corvane()->mobj()->r("connected")->getBool(true));
    EXPECT_FALSE(tarnel::TaskNetworkManager::isConnect());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager()->execRequest("io", "io_signal.get_signal_value", QJsonObject(), true, 4800),
              nullptr);
    // The call is allowed 4800 ms, so ending within 1000 shows that it did not wait for a reply
    // that cannot come.
    EXPECT_LT(clock.elapsed(), 1000) << "a down link answers at once";

    // Nothing in the test reopens the link; it reconnects by itself, which makes the second
    // accepted connection.
    ASSERT_TRUE(waitFor([this] { return m_link.isUp(); }));
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(m_controller->accepted(), 2);
    EXPECT_TRUE(manager()->isConnected());
}

}  // namespace
