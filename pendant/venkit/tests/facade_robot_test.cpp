// Robot state reads with their defaults, and the robot controls.

#include "facade_test_support.h"
#include "kemra/modulemanager.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "tarnel/tasknetworkmanager.h"

namespace {

using RobotTest = facade_test::FacadeTest;

// The manager is shared by the whole process. The base fixture empties it before each test, so the
// replies, link state and request log that a test sets here do not reach the next one.
tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// Sets key to text, or unsets it for null.
void setText(const QString& key, const char* text) {
    // Null and "" are different inputs: null writes an invalid QVariant, "" a valid empty string.
    // The node exists afterwards in both cases.
    facade_test::node(key)->set(nullptr, text ? QVariant(QString(text)) : QVariant());
}

// The comparison is exact and case-sensitive, so "ON" reads as off. Anything unrecognised,
// including an unset value, falls to the unpowered side.
TEST_F(RobotTest, MotorsArePoweredOnlyForExactlyOn) {
    const std::pair<const char*, bool> cases[] = {
        {"on", true}, {"off", false}, {"", false}, {"ON", false}, {nullptr, false}};
    for (const auto& [power, expected] : cases) {
        SCOPED_TRACE(power ? power : "unset");
        setText("tarnel.r.power", power);
        EXPECT_EQ(facade->getRobotEleStatus(), expected);
    }
}

// The fallback is the reverse of the power check: an empty, unset or differently spelled mode such
// as "Auto" gives true, so only "auto" leaves manual.
TEST_F(RobotTest, EveryModeButExactlyAutoIsManual) {
    const std::pair<const char*, bool> cases[] = {
        {"auto", false}, {"manual", true}, {"", true}, {"Auto", true}, {nullptr, true}};
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(mode ? mode : "unset");
        setText("tarnel.r.mode", mode);
        EXPECT_EQ(facade->getRobotOperateIsHand(), expected);
    }
}

// Two kinds of absence are covered. The reset keeps "tarnel.r.state" as a node without a value,
// while "tarnel.r.id" and the tool page nodes do not exist at all.
TEST_F(RobotTest, AbsentValuesGiveTheDefaults) {
    EXPECT_EQ(facade->getRobotID(), "");
    EXPECT_EQ(facade->getRobotPhyStatus(), "");
    EXPECT_EQ(facade->getUserOperateLevel(), 0);
    EXPECT_EQ(facade->getRobotIP(), "");
    EXPECT_EQ(facade->getRobotType(), "");
    EXPECT_EQ(facade->getRobotModelType(), 0);
    // Tool and work object fall back to a usable name, not to empty text like the other strings.
    EXPECT_EQ(facade->getCurTool(), "tool0");
    EXPECT_EQ(facade->getCurWobj(), "wobj0");
}

// Each value differs from its default and from the others, so a getter reading the wrong key would
// fail.
TEST_F(RobotTest, PresentValuesAreRead) {
    setText("tarnel.r.id", "R7");
    setText("tarnel.r.state", "program");
    facade_test::node("tarnel.r.level")->set(nullptr, 3);
    // The address comes from the settings store, not from the value tree.
    tarnel::SettingManager::setStr("server.ip", "192.168.1.10");
    setText("tarnel.setting.robot", "arm6");
    // The model type is read from the stored response of the parameter command: the entry
    // "robot_template" set to 4 here comes back as 4 below.
    controller()
        ->cmdItemMobj("response", "system.controller.get_params")
        ->set(nullptr, "robot_template", 4, true);
    setText("kiremo.toolpage.tool", "torch");
    setText("kiremo.toolpage.wobj", "table");

    EXPECT_EQ(facade->getRobotID(), "R7");
    EXPECT_EQ(facade->getRobotPhyStatus(), "program");
    EXPECT_EQ(facade->getUserOperateLevel(), 3);
    EXPECT_EQ(facade->getRobotIP(), "192.168.1.10");
    EXPECT_EQ(facade->getRobotType(), "arm6");
    EXPECT_EQ(facade->getRobotModelType(), 4);
    EXPECT_EQ(facade->getCurTool(), "torch");
    EXPECT_EQ(facade->getCurWobj(), "table");
    EXPECT_TRUE(controller()->requests().isEmpty()) << "the model type sends no request";
}

// Each case makes three calls: link down, link up without a reply, link up with a reply. For
// "power on, waiting" they give false, false, true; for "power off" they give false, true, true.
TEST_F(RobotTest, SwitchesSendTheirCommandWaitingOrNot) {
    struct Case {
        const char* name;
        std::function<bool(venkit::InterfaceManager&)> call;
        const char* command;
        // Whether the call waits for the reply; it also selects the timeout, 1600 ms when waiting
        // and 4800 ms when not.
        bool exec;
        int timeoutMs;
    };
    const Case cases[] = {
        {"power on, waiting", [](auto& f) { return f.changeRobotPowerStatue(true, true); },
         "system.state.switch_motor_on", true, 1600},
        {"power off", [](auto& f) { return f.changeRobotPowerStatue(false, false); },
         "system.state.switch_motor_off", false, 4800},
        {"manual, waiting", [](auto& f) { return f.changeRobotModelStatue(true, true); },
         "system.state.switch_manual", true, 1600},
        {"auto", [](auto& f) { return f.changeRobotModelStatue(false, false); },
         "system.state.switch_auto", false, 4800},
    };
    // The reset at the start of each round also drops the previous case's reply and requests;
    // without it the count of 3 below would grow from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel down: nothing sent, no reply.
        controller()->reset();
        EXPECT_FALSE(c.call(*facade));
        // Channel up without a reply: sent, but a waiting switch gets nothing back.
        controller()->setConnected(true);
        EXPECT_EQ(c.call(*facade), !c.exec);
        // With a reply.
        controller()->setReply(c.command, QJsonObject{{"ok", true}});
        EXPECT_TRUE(c.call(*facade));

        // Three entries for three calls: the attempt made while the channel was down is recorded
        // too.
        const auto requests = controller()->requests();
        ASSERT_EQ(requests.size(), 3);
        for (const auto& request : requests) {
            EXPECT_EQ(request.command, c.command);
            EXPECT_EQ(request.group, "");
            EXPECT_EQ(request.exec, c.exec);
            EXPECT_EQ(request.wait, c.exec);
            EXPECT_EQ(request.timeoutMs, c.timeoutMs);
        }
    }
}

// The result reports that the write was done, not the filter's new value: writing false also
// returns true.
TEST_F(RobotTest, FiltersAreWrittenAsBooleans) {
    // Both nodes are created before the calls because the reset has removed them.
    kemra::ModuleObject* run = facade_test::node("tarnel.r.venkit.filter.run");
    kemra::ModuleObject* stop = facade_test::node("tarnel.r.venkit.filter.stop");
    EXPECT_TRUE(facade->startRunningFilter(true));
    EXPECT_TRUE(facade->stopRunningFilter(false));
    EXPECT_EQ(run->get(), QVariant(true));
    EXPECT_EQ(stop->get(), QVariant(false));
}

TEST_F(RobotTest, RunStateIsWrittenOnlyWithTheTaskLink) {
    // A plain lookup is enough here, since the reset keeps this node.
    kemra::ModuleObject* state = kemra::m("tarnel.r.venkit.state");
    // "idle" is a value neither call writes, so finding it unchanged shows that the refused calls
    // wrote nothing. The reset left the task link down.
    state->set(nullptr, QString("idle"));
    EXPECT_FALSE(facade->startRunning());
    EXPECT_FALSE(facade->stopRunning());
    EXPECT_EQ(state->getString(), "idle");

    tarnel::TaskNetworkManager::setConnect(true);
    EXPECT_TRUE(facade->startRunning());
    EXPECT_EQ(state->getString(), "run");
    EXPECT_TRUE(facade->stopRunning());
    EXPECT_EQ(state->getString(), "stop");
}

}  // namespace
