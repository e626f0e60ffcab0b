// The rule that announces the controller link: both links up, the second one announces.

#include "facade_test_support.h"
#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"

namespace {

tarnel::ControllerManager* controller() {
    return tarnel::ManagerHelper::instance()->controllerManager();
}

// Counts the connect announcements and collects the status of each loss, so that a test can check
// both how many signals came and with which argument.
class LinkRuleTest : public facade_test::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // Both links down: the facade's flag is cleared.
        controller()->setConnected(false);
        corvane()->setConnected(false);
        // Connected last, so that signals caused by taking the links down are not counted.
        connect();
    }

    void connect() {
        QObject::connect(facade, &venkit::InterfaceManager::sigNetworkConnect, &receiver,
                         [this] { ++connects; });
        QObject::connect(facade, &venkit::InterfaceManager::sigNetworkDisConnect, &receiver,
                         [this](bool status) { losses.append(status); });
    }

    // Context object of both connections. They end when it is destroyed with the fixture, so the
    // lambdas holding this are not called afterwards.
    QObject receiver;
    int connects = 0;
    QVector<bool> losses;
};

// The first link only sets the flag. The second one finds the flag set and both links up, and
// announces.
TEST_F(LinkRuleTest, ControllerFirstThenServiceAnnouncesOnce) {
    controller()->setConnected(true);
    EXPECT_EQ(connects, 0);
    corvane()->setConnected(true);
    EXPECT_EQ(connects, 1);
}

TEST_F(LinkRuleTest, ServiceFirstThenControllerAnnouncesOnce) {
    corvane()->setConnected(true);
    EXPECT_EQ(connects, 0);
    controller()->setConnected(true);
    EXPECT_EQ(connects, 1);
}

// The second argument of setConnected arrives as the status of the loss signal. The loss also
// clears the flag, so although the service link stayed up, the returning controller counts as a
// first link and connects stays at 1.
TEST_F(LinkRuleTest, ControllerLossIsPassedOnAndTheNextControllerLinkOnlySetsTheFlag) {
    controller()->setConnected(true);
    corvane()->setConnected(true);
    ASSERT_EQ(connects, 1);

    controller()->setConnected(false, true);
    EXPECT_EQ(losses, QVector<bool>{true});
    controller()->setConnected(true);
    EXPECT_EQ(connects, 1);

    controller()->setConnected(false, false);
    EXPECT_EQ(losses, (QVector<bool>{true, false}));
}

// Unlike a lost controller, a lost service emits no loss signal. The cleared flag shows only in
// what the next links do.
TEST_F(LinkRuleTest, ServiceLossAloneClearsTheFlagSilently) {
    controller()->setConnected(true);
    corvane()->setConnected(true);
    ASSERT_EQ(connects, 1);

    corvane()->setConnected(false);
    EXPECT_TRUE(losses.isEmpty());
    // The service link is then the first link up again: it only sets the flag.
    corvane()->setConnected(true);
    EXPECT_EQ(connects, 1);
    // A second link coming up now announces.
    controller()->setConnected(true);
    // The controller was never down here. Reporting it up again still counts as a link coming up,
    // and the flag set by the service makes it announce.
    EXPECT_EQ(connects, 2);
}

// Repeated reports of one link find the flag set after the first of them, yet must stay silent
// because the other link is down. The controller is taken down between the two halves so that the
// service is tested alone as well.
TEST_F(LinkRuleTest, OneLinkAloneNeverAnnounces) {
    for (int i = 0; i < 3; ++i)
        controller()->setConnected(true);
    EXPECT_EQ(connects, 0) << "the service link is down";
    controller()->setConnected(false);
    for (int i = 0; i < 3; ++i)
        corvane()->setConnected(true);
    EXPECT_EQ(connects, 0) << "the controller link is down";
}

}  // namespace
