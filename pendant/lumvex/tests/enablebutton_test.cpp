/*
 * Checks an on/off switch through its recorded paints, its getters and the signal it emits. The
 * state flips at once on a left click or a setIsEnabled call, while the knob slides there over
 * later paints; tests therefore read the state and the starting place directly, then wait for the
 * knob to arrive. At the default 50 by 24 size it travels from x = 0 (off) to x = 26 (on). The spy
 * tells clicks, which signal, from changes by program, which do not.
 */
#include "enablebutton.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "recording_paint_device.h"
#include "wait_until.h"

namespace {

// The knob is the last ellipse drawn.
QRect knob(EnableButton& button) {
    const Recording r = recordPaint(button);
    // With too little room the switch draws no ellipse, and last() needs a list that is not empty.
    return r.ellipses.isEmpty() ? QRect() : r.ellipses.last().rect;
}

bool knobRestsAt(EnableButton& button, int x) {
    // Paints anew on each check. A place the knob merely passes would match too, so callers give
    // an end of the slide.
    return waitUntil([&] { return knob(button).x() == x; });
}

class EnableButtonTest : public ::testing::Test {
  protected:
    EnableButton button;
    // Declared after button, so that it is built once the button exists and destroyed before it.
    QSignalSpy spy{&button, &EnableButton::enabled};
};

TEST_F(EnableButtonTest, NewSwitchIsOffAtTheLeftAndSilent) {
    EXPECT_FALSE(button.getIsEnabled());
    EXPECT_EQ(button.size(), QSize(50, 24));
    EXPECT_EQ(button.sizeHint(), QSize(50, 24));
    EXPECT_EQ(button.minimumSizeHint(), QSize(50, 24));
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(knob(button), QRect(0, 0, 24, 24));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(EnableButtonTest, DrawsTrackAndKnobAtTheDefaultGeometry) {
    Recording off = recordPaint(button);
    ASSERT_EQ(off.ellipses.size(), 3);
    ASSERT_EQ(off.rects.size(), 1);
    // The track is two round caps joined by a rectangle from centre to centre: 12 + 7 = 19 to 24 +
    // 7 = 31, so 12 px wide.
    EXPECT_EQ(off.ellipses[0].rect, QRect(12, 5, 14, 14));
    EXPECT_EQ(off.rects[0].rect, QRect(19, 5, 12, 14));
    EXPECT_EQ(off.ellipses[1].rect, QRect(24, 5, 14, 14));
    EXPECT_EQ(off.ellipses[0].brush, QColor(189, 193, 198));
    EXPECT_EQ(off.ellipses[2].brush, QColor(221, 221, 221));

    button.setIsEnabled(true, false);
    ASSERT_TRUE(knobRestsAt(button, 26));
    Recording on = recordPaint(button);
    EXPECT_EQ(on.ellipses[0].brush, QColor(141, 185, 244));
    EXPECT_EQ(on.ellipses[2].brush, QColor(26, 115, 232));
    EXPECT_EQ(on.ellipses[2].rect, QRect(26, 0, 24, 24));
}

TEST_F(EnableButtonTest, SetByProgramSlidesWithoutSignal) {
    QElapsedTimer timer;
    timer.start();
    button.setIsEnabled(true, false);
    EXPECT_TRUE(button.getIsEnabled());
    EXPECT_EQ(knob(button).x(), 0);  // starts from the old state's end
    ASSERT_TRUE(knobRestsAt(button, 26));
    // An earlier arrival would mean that the knob jumped instead of sliding.
    EXPECT_GE(timer.elapsed(), 150);

    // The same state again does nothing; forced, it replays the slide from the left.
    button.setIsEnabled(true, false);
    EXPECT_EQ(knob(button).x(), 26);
    button.setIsEnabled(true, true);
    EXPECT_EQ(knob(button).x(), 0);
    EXPECT_TRUE(knobRestsAt(button, 26));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(EnableButtonTest, LeftClickTogglesAndEmitsTheNewState) {
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.getIsEnabled());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_TRUE(knobRestsAt(button, 26));

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.getIsEnabled());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_TRUE(knobRestsAt(button, 0));
}

TEST_F(EnableButtonTest, OtherButtonsChangeNothing) {
    QTest::mouseClick(&button, Qt::RightButton);
    QTest::mouseClick(&button, Qt::MiddleButton);
    EXPECT_FALSE(button.getIsEnabled());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(knob(button).x(), 0);
}

TEST_F(EnableButtonTest, SecondClickDuringTheSlideTogglesBackAndEndsOff) {
    QTest::mouseClick(&button, Qt::LeftButton);
    // No wait in between: the second click must invert the new state, although the knob has not
    // reached its end yet.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.getIsEnabled());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_TRUE(knobRestsAt(button, 0));
}

TEST_F(EnableButtonTest, StyleKeysSetSizePaddingAndColours) {
    button.setIsEnabled(true, false);
    ASSERT_TRUE(knobRestsAt(button, 26));
    // The colour digits run red, green, blue, alpha, so the trailing 80 gives alpha 128; Qt's own
    // eight-digit form puts alpha first.
    button.setStyleSheet("width:60px;padding-left:2; padding-top:3;enable-front-color:#1A73E880");
    EXPECT_EQ(button.width(), 60);
    // Refitted at the next paint: travel = 60 - 2 - 24 = 34, drawn from the left padding.
    const Recording r = recordPaint(button);
    ASSERT_EQ(r.ellipses.size(), 3);
    EXPECT_EQ(r.ellipses[2].rect, QRect(36, 0, 24, 24));  // the spaced key was ignored
    EXPECT_EQ(r.ellipses[2].brush, QColor(26, 115, 232, 128));
}

TEST_F(EnableButtonTest, ColourTextsAndNumbers) {
    struct Case {
        const char* style;
        QColor onKnob;
    };
    const Case cases[] = {
        {"enable-front-color:#1A73E8", QColor(26, 115, 232, 255)},
        {"enable-front-color:1A73E8", QColor(0, 0, 0, 255)},         // too short: unchanged
        {"enable-front-color: #1A73E8", QColor(0, 167, 62, 255)},    // the space is skipped unread
        {"enable-front-color:#GG0000", QColor(0, 0, 0, 255)},        // not hexadecimal reads as 0
        {"enable-front-color:#102030:extra", QColor(0, 0, 0, 255)},  // three parts: ignored
    };
    button.setIsEnabled(true, false);
    for (const Case& c : cases) {
        // Back to black for each case, since a value that is not accepted leaves the former colour
        // in place.
        button.setStyleSheet("enable-front-color:#000000");
        // In the case with the space, that space is dropped in place of the #, and the pairs
        // become "#1", "A7" and "3E": 0, 167 and 62. The single "8" left over is no pair, so alpha
        // stays 255.
        button.setStyleSheet(c.style);
        EXPECT_EQ(recordPaint(button).ellipses.last().brush, c.onKnob) << c.style;
    }

    button.setStyleSheet("height:24.5px");
    EXPECT_EQ(button.height(), 25);
    // The left padding is the knob's x only at the off end, so the switch is brought to rest there
    // first.
    button.setIsEnabled(false, false);
    ASSERT_TRUE(knobRestsAt(button, 0));
    button.setStyleSheet("padding-left:-2.5");  // rounds half up: -2
    EXPECT_EQ(knob(button).x(), -2);
}

TEST_F(EnableButtonTest, DrawsNothingWhenPaddingLeavesNoRoom) {
    // 50 - 20 - 20 leaves 10 px, less than the 24 px knob, and then the track is left out as well.
    button.setStyleSheet("padding-left:20;padding-right:20");
    const Recording r = recordPaint(button);
    EXPECT_TRUE(r.ellipses.isEmpty());
    EXPECT_TRUE(r.rects.isEmpty());
}

TEST_F(EnableButtonTest, ClickDuringASlideStartsFromTheRestingPlaceInsideThePadding) {
    button.setStyleSheet("padding-left:2;padding-right:2");
    button.setIsEnabled(true, false);
    // Still sliding: the click draws the knob at the on end of the inner track (2 + 46 - 24).
    QTest::mouseClick(&button, Qt::LeftButton);
    const QRect k = knob(button);
    EXPECT_EQ(k.x(), 24);
    // QRect::right() is x + width - 1, here 47, the last column before the right padding.
    EXPECT_LE(k.right(), 50 - 2 - 1);
    EXPECT_TRUE(knobRestsAt(button, 2));
}

TEST_F(EnableButtonTest, ShownSwitchSetBeforeItsFirstPaintRestsAtItsEnd) {
    button.show();
    button.setIsEnabled(true, false);
    // No time was given for a slide, so 26 at once means the knob was placed there directly.
    EXPECT_EQ(knob(button).x(), 26);
    // Once drawn, a change slides again.
    button.setIsEnabled(false, false);
    EXPECT_EQ(knob(button).x(), 26);
    EXPECT_TRUE(knobRestsAt(button, 0));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(EnableButtonTest, SlideStartedWhileHiddenEndsWhenTheSwitchIsShown) {
    button.setIsEnabled(true, false);
    button.show();
    // Here the change comes before show(), which must finish the slide itself; the same is then
    // checked towards off.
    EXPECT_EQ(knob(button).x(), 26);
    button.hide();
    button.setIsEnabled(false, false);
    button.show();
    EXPECT_EQ(knob(button).x(), 0);
}

TEST_F(EnableButtonTest, DisabledSwitchIsDrawnFadedTowardsWhite) {
    const Recording enabled = recordPaint(button);
    // This is QWidget's own enabled state, separate from the on/off state that setIsEnabled
    // changes.
    button.setEnabled(false);
    const Recording disabled = recordPaint(button);
    ASSERT_EQ(disabled.ellipses.size(), enabled.ellipses.size());
    for (int i = 0; i < enabled.ellipses.size(); ++i) {
        const QColor on = enabled.ellipses[i].brush;
        const QColor off = disabled.ellipses[i].brush;
        EXPECT_NE(off, on) << i;
        EXPECT_GE(off.red(), on.red()) << i;
        EXPECT_GE(off.green(), on.green()) << i;
        EXPECT_GE(off.blue(), on.blue()) << i;
        // The fading changes the colour itself and keeps it opaque, so the background does not
        // shine through.
        EXPECT_EQ(off.alpha(), 255) << i;
    }
    // The plain off colour must return, so fading may not overwrite the stored colours.
    button.setEnabled(true);
    EXPECT_EQ(recordPaint(button).ellipses.last().brush, QColor(221, 221, 221));
}

}  // namespace
