/*
 * Checks how a setting page holds a plugin's widget in its content area and moves it to a
 * full-screen window and back. createCenterWidget hands the widget over, and changeFullWidget then
 * switches between the two states, refusing when there is no widget or the state is already the
 * requested one. Each test starts with a new page, an empty log and a label that has no parent
 * yet.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <memory>

#include "kemra/qflog.h"
#include "venkit/pluginsettingpage.h"

namespace {

// Compared as a mask, since the window may carry further flags besides these.
constexpr Qt::WindowFlags kFullScreenFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

class PluginSettingPageTest : public ::testing::Test {
  protected:
    // The widget starts without a parent, so a test that does not hand it to the page has to
    // delete it. The style sheet is there to be compared after the moves.
    void SetUp() override {
        kemra::clearLoggedLines();
        centre = std::make_unique<QWidget>();
        page = new venkit::PluginSettingPage("venkit", "Plugin", centre.get(), &owner);
        widget = new QLabel("content");
        widget->setStyleSheet("QLabel { color: red; }");
    }

    static int countLogged(const QString& text) {
        int count = 0;
        for (const kemra::LoggedLine& line : kemra::loggedLines()) {
            count += line.text.contains(text) ? 1 : 0;
        }
        return count;
    }

    QLayout* contentLayout() const { return page->contentWgt()->layout(); }

    QObject owner;  // destroys the page
    // Declared after owner and so destroyed before it: the page's widget goes first with this
    // parent, the page object afterwards.
    std::unique_ptr<QWidget> centre;
    venkit::PluginSettingPage* page = nullptr;
    QPointer<QWidget> widget;
};

TEST_F(PluginSettingPageTest, TitleIsHiddenAndTheContentHasABoxWithoutMargins) {
    EXPECT_STREQ(page->metaObject()->className(), "venkit::PluginSettingPage");
    EXPECT_TRUE(page->titleWgt()->isHidden());
    auto* layout = qobject_cast<QHBoxLayout*>(contentLayout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(page->wgt()->parentWidget(), centre.get());
    delete widget.data();
}

TEST_F(PluginSettingPageTest, WithoutCentreWidgetNothingChanges) {
    EXPECT_FALSE(page->changeFullWidget(true));
    // Without a widget the request is refused silently, unlike a repeated request, which logs an
    // error line.
    EXPECT_TRUE(kemra::loggedLines().isEmpty());
    delete widget.data();
}

TEST_F(PluginSettingPageTest, RepeatedRequestIsRefusedWithAnErrorLine) {
    page->createCenterWidget(widget);
    // A page starts in the embedded state, so asking for false right away already counts as a
    // repeat.
    EXPECT_FALSE(page->changeFullWidget(false));
    EXPECT_EQ(countLogged("Current FullWidget Type isfalse! Change Failed!"), 1);
    EXPECT_EQ(widget->parentWidget(), page->contentWgt());

    EXPECT_TRUE(page->changeFullWidget(true));
    EXPECT_FALSE(page->changeFullWidget(true));
    EXPECT_EQ(countLogged("Current FullWidget Type istrue! Change Failed!"), 1);
    EXPECT_TRUE(kemra::loggedLines().last().text.startsWith("[E|"));
    EXPECT_TRUE(widget->isWindow());
}

TEST_F(PluginSettingPageTest, FullScreenCoversThePrimaryScreenAndComesBackAsBefore) {
    page->createCenterWidget(widget);
    // Going full screen replaces the window flags, so they are noted here to check that coming
    // back restores them exactly.
    const Qt::WindowFlags flagsBefore = widget->windowFlags();

    ASSERT_TRUE(page->changeFullWidget(true));
    EXPECT_EQ(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->windowFlags() & kFullScreenFlags, kFullScreenFlags);
    EXPECT_EQ(widget->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->styleSheet(), "QLabel { color: red; }");
    EXPECT_EQ(contentLayout()->indexOf(widget), -1);
    // The layout must not keep an empty item for the widget that left, or the content would hold
    // two items after the return.
    EXPECT_EQ(contentLayout()->count(), 0);

    ASSERT_TRUE(page->changeFullWidget(false));
    EXPECT_EQ(widget->parentWidget(), page->contentWgt());
    EXPECT_EQ(widget->windowFlags(), flagsBefore);
    EXPECT_EQ(widget->styleSheet(), "QLabel { color: red; }");
    EXPECT_EQ(contentLayout()->indexOf(widget), 0);
    EXPECT_EQ(contentLayout()->count(), 1);
}

TEST_F(PluginSettingPageTest, OnlyTheLastCentreWidgetGoesToFullScreen) {
    auto* earlier = new QLabel("earlier");
    page->createCenterWidget(earlier);
    page->createCenterWidget(widget);
    ASSERT_EQ(contentLayout()->count(), 2);

    ASSERT_TRUE(page->changeFullWidget(true));
    // The earlier widget stays embedded and moves up to index 0.
    EXPECT_EQ(contentLayout()->count(), 1);
    EXPECT_EQ(contentLayout()->indexOf(earlier), 0);
    EXPECT_EQ(earlier->parentWidget(), page->contentWgt());

    ASSERT_TRUE(page->changeFullWidget(false));
    EXPECT_EQ(contentLayout()->count(), 2);
}

TEST_F(PluginSettingPageTest, CentreWidgetDeletedByThePluginIsForgotten) {
    page->createCenterWidget(widget);
    delete widget.data();
    // The page must notice the deletion and refuse, as if no widget had been handed over.
    EXPECT_FALSE(page->changeFullWidget(true));
}

TEST_F(PluginSettingPageTest, PageDestroyedInFullScreenTakesTheWindowWithIt) {
    page->createCenterWidget(widget);
    ASSERT_TRUE(page->changeFullWidget(true));
    // In full screen the widget has no parent that would delete it, so the page has to. Deleting
    // the page also takes it out of its owner's children, so it is not destroyed twice.
    delete page;
    EXPECT_TRUE(widget.isNull());
}

}  // namespace
