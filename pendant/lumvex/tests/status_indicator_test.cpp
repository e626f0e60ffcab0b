/*
 * Checks the indicator's form and that each state puts its own icon into the label in place of
 * what was shown before. The label is looked up by object name, and its picture is compared with
 * the same resource scaled here.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>

#include "showstatusbar.h"

namespace {

// Converted to QImage because QPixmap has no comparison of its contents.
QImage shownIcon(const ShowStatusBar& indicator) {
    return indicator.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).toImage();
}

// The images are compared pixel by pixel, so the height and the smooth scaling must match those
// used by the indicator.
QImage expectedIcon(const QString& path) {
    return QPixmap(path).scaledToHeight(25, Qt::SmoothTransformation).toImage();
}

TEST(ShowStatusBarTest, FormHasOneLabelInAGridWithoutMargins) {
    ShowStatusBar indicator;
    EXPECT_EQ(indicator.objectName(), "ShowStatusBar");
    EXPECT_EQ(indicator.size(), QSize(53, 25));
    auto* label = indicator.findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(indicator.layout()->objectName(), "gridLayout");
    EXPECT_EQ(indicator.layout()->spacing(), 0);
    EXPECT_EQ(indicator.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST(ShowStatusBarTest, EachStateShowsItsIconScaledToTwentyFivePixels) {
    ShowStatusBar indicator;
    indicator.SetVirtualWelding();
    const QImage virtualIcon = shownIcon(indicator);
    EXPECT_EQ(virtualIcon.height(), 25);
    EXPECT_EQ(virtualIcon, expectedIcon(":/png/LaserSwitchSimu.png"));

    indicator.SetRealWelding();
    EXPECT_EQ(shownIcon(indicator).height(), 25);
    EXPECT_EQ(shownIcon(indicator), expectedIcon(":/png/LaserSwitchReal.png"));
    // Rules out that both states show one and the same picture.
    EXPECT_NE(shownIcon(indicator), virtualIcon);
}

TEST(ShowStatusBarTest, AnIconReplacesTheText) {
    ShowStatusBar indicator;
    // A QLabel holds either text or a pixmap, so setting the icon must clear this text.
    indicator.updateText("virtual");
    auto* label = indicator.findChild<QLabel*>("label");
    EXPECT_EQ(label->text(), "virtual");
    indicator.SetRealWelding();
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace
