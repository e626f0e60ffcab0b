/*
 * Checks how a stacked widget sizes its current page by the page's vertical size policy. An
 * Expanding page fills the stack, and its content height is reported as the stack's minimum; a
 * Fixed or Minimum page keeps its content height at the top, and the stack asks for that height
 * only when it is lower itself. The fixture tests use a bare stack and compare geometry right
 * after a call. The scroll tests put the stack into a resizable QScrollArea and wait, because
 * layout changes there settle through the event loop.
 */
#include "stackedwidgetfit.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "wait_until.h"

namespace {

// A page whose content needs the given height (a child of that fixed height, no margins).
QWidget* contentPage(QSizePolicy::Policy vertical, int contentHeight) {
    // The page is returned without a parent; adding it to a stack passes the ownership on.
    auto* page = new QWidget;
    page->setSizePolicy(QSizePolicy::Preferred, vertical);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setFixedHeight(contentHeight);
    layout->addWidget(content);
    return page;
}

class StackedWidgetFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stack.resize(400, 500);
        stack.show();
    }

    StackedWidgetFit stack;
};

TEST_F(StackedWidgetFitTest, ExpandingPageCoversTheStackBeforeAndAfterResize) {
    QWidget* page = contentPage(QSizePolicy::Expanding, 300);
    stack.addWidget(page);
    stack.refreshCurrentPageLayout();
    EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 500));
    // The width of 0 makes no demand, while the height is the content's 300 although the stack has
    // 500.
    EXPECT_EQ(stack.minimumSizeHint(), QSize(0, 300));

    stack.resize(300, 150);
    EXPECT_EQ(page->geometry(), QRect(0, 0, 300, 150));
    // The page is squeezed to 150 here, but the minimum still names the 300 its content needs.
    EXPECT_EQ(stack.minimumSizeHint(), QSize(0, 300));
}

TEST_F(StackedWidgetFitTest, CompactPageKeepsItsContentHeightAtTheTop) {
    // Both pages end up in the same stack. The second pass therefore has to select its page, as a
    // stacked widget stays on the first one added, and has to restore the height of 500 that the
    // first pass left at 200.
    for (QSizePolicy::Policy policy : {QSizePolicy::Fixed, QSizePolicy::Minimum}) {
        QWidget* page = contentPage(policy, 300);
        stack.addWidget(page);
        stack.setCurrentWidget(page);
        stack.resize(400, 500);
        stack.refreshCurrentPageLayout();
        EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 300)) << policy;
        // A height of 500 is enough for 300, so no minimum is asked for.
        EXPECT_EQ(stack.minimumSizeHint(), QSize(0, 0)) << policy;

        // Lower than its content: the page is cut to the stack and the stack asks for more.
        stack.resize(400, 200);
        EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 200)) << policy;
        EXPECT_EQ(stack.minimumSizeHint(), QSize(0, 300)) << policy;
    }
}

TEST_F(StackedWidgetFitTest, SizeHintIsAlwaysEmpty) {
    EXPECT_EQ(stack.sizeHint(), QSize(0, 0));
    stack.addWidget(contentPage(QSizePolicy::Fixed, 900));
    EXPECT_EQ(stack.sizeHint(), QSize(0, 0));
    stack.addWidget(contentPage(QSizePolicy::Expanding, 900));
    stack.setCurrentIndex(1);
    EXPECT_EQ(stack.sizeHint(), QSize(0, 0));
}

TEST_F(StackedWidgetFitTest, EmptyStackOnlyResetsItsOwnBounds) {
    // The bounds and the policy start with values other than the expected ones, so the checks
    // prove that the refresh wrote them.
    stack.setMinimumHeight(40);
    stack.setMaximumHeight(600);
    stack.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stack.refreshCurrentPageLayout();
    EXPECT_EQ(stack.minimumHeight(), 0);
    EXPECT_EQ(stack.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(stack.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(stack.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    stack.resize(100, 100);
    EXPECT_EQ(stack.minimumSizeHint(), QSize(0, 0));
    EXPECT_EQ(stack.sizeHint(), QSize(0, 0));
}

TEST_F(StackedWidgetFitTest, RefreshResetsHeightBoundsOfACompactPage) {
    stack.addWidget(contentPage(QSizePolicy::Fixed, 300));
    // Bounds of 120 to 130 would hold the stack below the page's 300, so both must be lifted.
    stack.setMinimumHeight(120);
    stack.setMaximumHeight(130);
    stack.refreshCurrentPageLayout();
    EXPECT_EQ(stack.minimumHeight(), 0);
    EXPECT_EQ(stack.maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(StackedWidgetFitTest, CompactPageWithoutLayoutKeepsTheGeometryItWasGiven) {
    auto* page = new QWidget;
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stack.addWidget(page);
    // Set by hand: without a layout there is no content height from which the page could be
    // fitted.
    page->setGeometry(0, 0, 400, 500);
    stack.refreshCurrentPageLayout();
    EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 500));
    // Its height cannot be told: it keeps what the stack's own layout gives it.
    stack.resize(300, 450);
    EXPECT_EQ(page->geometry(), QRect(0, 0, 300, 450));
    EXPECT_EQ(stack.minimumSizeHint(), QSize(0, 0));
}

TEST_F(StackedWidgetFitTest, ChangingThePageFitsTheNewOne) {
    QWidget* expanding = contentPage(QSizePolicy::Expanding, 50);
    QWidget* compact = contentPage(QSizePolicy::Fixed, 120);
    stack.addWidget(expanding);
    stack.addWidget(compact);
    // No refresh is called here: the change of page alone must fit the new one.
    stack.setCurrentWidget(compact);
    EXPECT_EQ(compact->geometry(), QRect(0, 0, 400, 120));
    stack.setCurrentWidget(expanding);
    EXPECT_EQ(expanding->geometry(), QRect(0, 0, 400, 500));
}

TEST(StackedWidgetFitScrollTest, TallCompactPageMakesTheEnclosingScrollAreaScroll) {
    QScrollArea area;
    // A resizable area fits its widget to the viewport but not below the widget's minimum size
    // hint. That is how the stack's own minimum reaches the scroll bar.
    area.setWidgetResizable(true);
    area.resize(400, 200);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new StackedWidgetFit(content);
    layout->addWidget(stack);
    area.setWidget(content);
    QWidget* page = contentPage(QSizePolicy::Fixed, 100);
    stack->addWidget(page);
    area.show();
    stack->refreshCurrentPageLayout();
    ASSERT_TRUE(waitUntil([&] { return page->height() == 100; }));
    EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);

    // The content grows: the stack claims the height and the area scrolls it.
    page->findChild<QWidget*>()->setFixedHeight(600);
    stack->refreshCurrentPageLayout();
    EXPECT_TRUE(waitUntil([&] { return area.verticalScrollBar()->maximum() > 0; }));
    EXPECT_GE(content->height(), 600);
    EXPECT_TRUE(waitUntil([&] { return page->geometry() == QRect(0, 0, stack->width(), 600); }));
}

// Lower than what its layout needs, an expanding page is scrolled, not squeezed; with room to
// spare it covers the area again.
TEST(StackedWidgetFitScrollTest, ExpandingPageScrollsBelowItsLayoutsMinimum) {
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(400, 200);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new StackedWidgetFit(content);
    layout->addWidget(stack);
    area.setWidget(content);
    QWidget* page = contentPage(QSizePolicy::Expanding, 300);
    stack->addWidget(page);
    area.show();
    stack->refreshCurrentPageLayout();
    EXPECT_TRUE(waitUntil([&] { return area.verticalScrollBar()->maximum() > 0; }));
    // In a bare stack the same page would be squeezed; here the area gives the stack its minimum
    // of 300 and scrolls.
    EXPECT_TRUE(waitUntil([&] { return page->height() == 300; }));

    area.resize(400, 500);
    EXPECT_TRUE(waitUntil([&] { return area.verticalScrollBar()->maximum() == 0; }));
    // The second condition keeps the old state from passing, in which page and stack could both be
    // 300 high.
    EXPECT_TRUE(
        waitUntil([&] { return page->height() == stack->height() && page->height() > 300; }));
}

}  // namespace
