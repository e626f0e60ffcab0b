// The tracking page embeds the seam-tracking plugin's page, retrying a limited number of times.

#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "page/lasertrackingpage.h"
#include "setup_test_support.h"
#include "stackedwidgetfit.h"

namespace setuptest {
namespace {

// Common start of the retry lines. The lookup result and the retry number follow it, so searching
// for this text counts retries whatever their result.
const QString kPending = QStringLiteral("Sentrova embed pending, ret=");
const QString kFailed = QStringLiteral("Sentrova embed failed; 请确认 Sentrova.dll 已加载");
const QString kEmbedded = QStringLiteral("Sentrova embedded into LaserTrackingPage");

class LaserTrackingPageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        stack = std::make_unique<StackedWidgetFit>();
        page = new LaserTrackingPage();
        // Adding the page makes the stack its owner: resetting the stack deletes the page too, and
        // the raw pointer must not be used after that.
        stack->addWidget(page);
    }
    void TearDown() override {
        stack.reset();
        PageTest::TearDown();
    }

    static int pending() { return logLines(kPending).size(); }
    // Passes as soon as at least count lines exist. Under EXPECT_FALSE it proves that nothing more
    // arrives, at the price of waiting out the whole timeout.
    static bool waitForLines(const QString& text, int count, int timeoutMs) {
        return waitUntil([&] { return logLines(text).size() >= count; }, timeoutMs);
    }

    std::unique_ptr<StackedWidgetFit> stack;
    LaserTrackingPage* page = nullptr;
};

TEST_F(LaserTrackingPageTest, AvailableSiblingIsEmbeddedAtOnce) {
    loadSentrova();
    QWidget* sibling = sentrovaWidget();
    ASSERT_NE(sibling, nullptr);
    // An arbitrary limit that embedding has to lift; QWIDGETSIZE_MAX, checked below, is Qt's value
    // for no limit.
    stack->setMaximumHeight(123);
    page->initStyle();
    EXPECT_EQ(sibling->parent(), page);
    EXPECT_EQ(page->layout()->indexOf(sibling), 0);
    EXPECT_EQ(sibling->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_FALSE(sibling->isWindow());
    // The enclosing stack has re-fitted its page.
    EXPECT_EQ(stack->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(logLines(kEmbedded).size(), 1);
    EXPECT_EQ(pending(), 0);
}

TEST_F(LaserTrackingPageTest, MissingSiblingIsRetriedTwentyFiveTimesThenGivenUp) {
    QElapsedTimer clock;
    clock.start();
    page->initStyle();
    ASSERT_TRUE(waitForLines(kFailed, 1, 20000));
    const qint64 elapsed = clock.elapsed();
    // 25 waits of 200 ms make 5000 ms, less 50 ms for timers that fire slightly early. Being a
    // lower bound, it does not fail on a slow machine.
    EXPECT_GE(elapsed, 25 * 200 - 50);
    EXPECT_EQ(pending(), 25);
    // The escape character ends the number. Without it "retry=1" would also match retry=10 to
    // retry=19, giving 11 lines instead of one.
    EXPECT_EQ(logLines("ret=-2 retry=1\033").size(), 1);
    EXPECT_EQ(logLines("ret=-2 retry=25\033").size(), 1);
    // No timer is left: nothing more is logged.
    EXPECT_FALSE(waitForLines(kPending, 26, 600));
    EXPECT_EQ(logLines(kFailed).size(), 1);
    // A later show still looks up once and gives up again at once.
    page->initStyle();
    EXPECT_EQ(logLines(kFailed).size(), 2);
    EXPECT_EQ(pending(), 25);
}

// Opening the page switches the stack (initStyle) and shows it: one chain of lookups, with its
// full budget of 25 retries 200 ms apart, each logged once.
TEST_F(LaserTrackingPageTest, StackSwitchAndShowShareOneChainOfRetries) {
    QElapsedTimer clock;
    clock.start();
    page->initStyle();
    stack->show();
    ASSERT_TRUE(waitForLines(kFailed, 1, 30000));
    EXPECT_GE(clock.elapsed(), 25 * 200 - 50);
    EXPECT_EQ(pending(), 25);
    // Two chains running side by side would log some numbers twice, or share the budget and skip
    // some; checking each number for exactly one line rules out both.
    for (int retry = 1; retry <= 25; ++retry) {
        EXPECT_EQ(logLines(QStringLiteral("ret=-2 retry=%1\033").arg(retry)).size(), 1) << retry;
    }
    // 600 ms spans three retry periods, enough for a second chain close behind to show its own
    // failure line.
    EXPECT_FALSE(waitForLines(kFailed, 2, 600));
}

TEST_F(LaserTrackingPageTest, SiblingAppearingLaterIsEmbeddedByTheNextRetry) {
    page->initStyle();
    ASSERT_TRUE(waitForLines("retry=3\033", 1, 5000));
    loadSentrova();
    ASSERT_TRUE(waitForLines(kEmbedded, 1, 5000));
    // The retry that finds the sibling logs the embedding instead of a pending line, so the count
    // stays at three.
    EXPECT_EQ(pending(), 3);
    EXPECT_EQ(sentrovaWidget()->parent(), page);
    EXPECT_FALSE(waitForLines(kPending, 4, 500));
}

TEST_F(LaserTrackingPageTest, UniqueSiblingWidgetCountsAsNotFound) {
    loadSentrova(true);
    page->initStyle();
    // A sibling that is loaded but unique gives ret=0, where a missing one gives ret=-2; both lead
    // to a pending line.
    EXPECT_EQ(logLines("ret=0 retry=1\033").size(), 1);
    EXPECT_EQ(logLines(kEmbedded).size(), 0);
}

TEST_F(LaserTrackingPageTest, WidgetInAnotherLayoutIsMovedIntoThePage) {
    loadSentrova();
    QWidget* sibling = sentrovaWidget();
    // Destroyed at the end of the test body along with any children it still has, so the sibling
    // must have moved to the page by then.
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->addWidget(sibling);
    page->initStyle();
    EXPECT_EQ(column->indexOf(sibling), -1);
    EXPECT_EQ(page->layout()->indexOf(sibling), 0);
}

TEST_F(LaserTrackingPageTest, ShowingAgainReattachesWithoutLookingUp) {
    loadSentrova();
    page->initStyle();
    QWidget* sibling = sentrovaWidget();
    unloadSentrova();
    // Unloading destroys the sibling's page; the next show must not touch it.
    EXPECT_EQ(logLines(kEmbedded).size(), 1);
    stack->show();
    // With the embedded widget gone, the show starts a new lookup, which fails once here; the
    // reload below is picked up by a later retry.
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(logLines(kEmbedded).size(), 1);
    loadSentrova();
    ASSERT_TRUE(waitForLines(kEmbedded, 2, 5000));
    sibling = sentrovaWidget();
    EXPECT_EQ(sibling->parent(), page);
    stack->hide();
    stack->show();
    // Three embeddings: the first initStyle, the retry after the reload, and this second show. The
    // layout still holds one item, so reattaching adds no duplicate.
    EXPECT_EQ(logLines(kEmbedded).size(), 3);
    EXPECT_EQ(page->layout()->count(), 1);
}

TEST_F(LaserTrackingPageTest, PendingRetryIsDroppedWithThePage) {
    page->initStyle();
    // Deletes the page while its first retry is still waiting. The 500 ms below cover two periods,
    // so a surviving timer would log a second pending line.
    stack.reset();
    EXPECT_FALSE(waitForLines(kPending, 2, 500));
}

}  // namespace
}  // namespace setuptest
