/*
 * Draws an on/off switch and slides its knob across when the state changes. The state flips at
 * once; the animation then counts from 0 to its last step, and moveSlider turns each count into
 * the knob offset that paintEvent uses. Which way the knob travels depends on the state, so the
 * state has to be set before the animation starts. A click reports the new state through a signal,
 * while a change through setIsEnabled does not.
 */
#include "enablebutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStringList>

#include <cmath>

namespace {

constexpr int kWidth = 50;
constexpr int kHeight = 24;
// Animation values are step counts, not pixels, so the same animation serves different widths.
constexpr int kSteps = 25;
constexpr int kSlideMs = 200;
// Disabled switches are drawn faded towards white so that they do not look operable.
constexpr double kDisabledFade = 0.6;

// "#RRGGBB" or "#RRGGBBAA"; the first character is skipped unread.
QColor strToColor(const QString& text, const QColor& fallback) {
    if (text.size() < 7) {
        return fallback;
    }
    // A pair that is not hexadecimal counts as 0: "#GG8000" gives red 0, green 128 and blue 0.
    auto pair = [&text](int at) {
        bool ok = false;
        const int value = text.mid(at, 2).toInt(&ok, 16);
        return ok ? value : 0;
    };
    const int alpha = text.size() >= 9 ? pair(7) : 255;
    QColor color;
    color.setRgb(pair(1), pair(3), pair(5), alpha);
    return color;
}

// Rounds half upwards: 2.5 gives 3, -2.5 gives -2.
int roundedNumber(const QString& text) {
    return static_cast<int>(std::floor(text.toDouble() + 0.5));
}

}  // namespace

EnableButton::EnableButton(QWidget* parent)
    : QWidget(parent), animation_(std::make_unique<QPropertyAnimation>(this, QByteArray())) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(false);
    // The base class call is needed: this class's own setStyleSheet reads only its own keys and
    // would ignore this one.
    QWidget::setStyleSheet("background:transparent;");
    lastWidth_ = width();
    animation_->setStartValue(0);
    animation_->setEndValue(kSteps);
    animation_->setDuration(kSlideMs);
    // Rests at its end value until the first toggle.
    animation_->setCurrentTime(kSlideMs);
    connect(animation_.get(), SIGNAL(valueChanged(QVariant)), this, SLOT(moveSlider(QVariant)));
}

EnableButton::~EnableButton() = default;

bool EnableButton::getIsEnabled() const {
    return state_;
}

void EnableButton::setIsEnabled(bool state, bool force) {
    if (state == state_ && !force) {
        return;
    }
    state_ = state;
    // The animation belongs to the unique_ptr, so it must not delete itself when it stops.
    animation_->start(QAbstractAnimation::KeepWhenStopped);
    // A page that loads its values as it appears shows them settled, not mid-slide.
    if (isVisible() && !paintedSinceShown_) {
        finishSlide();
    }
}

void EnableButton::setStyleSheet(const QString& styleSheet) {
    for (const QString& entry : styleSheet.split(';')) {
        // Entries without exactly one colon are skipped. Spaces are not trimmed, so a key has to
        // follow the semicolon directly.
        const QStringList parts = entry.split(':');
        if (parts.size() != 2) {
            continue;
        }
        const QString& key = parts.at(0);
        QString value = parts.at(1);
        if (value.endsWith("px")) {
            value.chop(2);
        }
        if (key == "padding-left") {
            paddingLeft_ = roundedNumber(value);
        } else if (key == "padding-top") {
            paddingTop_ = roundedNumber(value);
        } else if (key == "padding-right") {
            paddingRight_ = roundedNumber(value);
        } else if (key == "padding-bottom") {
            paddingBottom_ = roundedNumber(value);
        } else if (key == "disable-background-color") {
            // The present colour is the fallback, so a text that is too short changes nothing.
            offTrackColor_ = strToColor(value, offTrackColor_);
        } else if (key == "disable-front-color") {
            offKnobColor_ = strToColor(value, offKnobColor_);
        } else if (key == "enable-background-color") {
            onTrackColor_ = strToColor(value, onTrackColor_);
        } else if (key == "enable-front-color") {
            onKnobColor_ = strToColor(value, onKnobColor_);
        } else if (key == "width") {
            setFixedWidth(roundedNumber(value));
        } else if (key == "height") {
            setFixedHeight(roundedNumber(value));
        }
    }
}

QSize EnableButton::sizeHint() const {
    return QSize(kWidth, kHeight);
}

QSize EnableButton::minimumSizeHint() const {
    return QSize(kWidth, kHeight);
}

void EnableButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Drawn first at the old state's end; a (re)started animation then slides it across.
    knobOffset_ = state_ ? travel() : 0;
    state_ = !state_;
    animation_->start(QAbstractAnimation::KeepWhenStopped);
    // Emitted last, so a receiver that calls getIsEnabled gets the new state.
    emit enabled(state_);
}

void EnableButton::paintEvent(QPaintEvent* /*event*/) {
    const int iw = innerWidth();
    const int ih = innerHeight();
    if (iw < ih) {
        return;
    }
    if (width() != lastWidth_) {
        // The knob offset depends on the width, so it is worked out again from the current step.
        // No update is asked for, as painting is already under way.
        moveSlider(animation_->currentValue(), false);
        lastWidth_ = width();
    }
    // The track takes 60% of the inner height and is centred: 24 gives d = 14 and g = 5. Its round
    // ends start half a knob in from the edges, so at 50 by 24 without padding it spans 12 to 38,
    // the two resting places of the knob's centre.
    const int d = static_cast<int>(ih * 0.6);
    const int g = (ih - d) / 2;
    const int y = paddingTop_ + g;

    paintedSinceShown_ = true;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawn(state_ ? onTrackColor_ : offTrackColor_));
    painter.drawEllipse(QRect(paddingLeft_ + ih / 2, y, d, d));
    painter.drawRect(QRect(paddingLeft_ + ih / 2 + d / 2, y, iw - ih - d, d));
    painter.drawEllipse(QRect(width() - paddingRight_ - ih / 2 - d, y, d, d));

    painter.setBrush(drawn(state_ ? onKnobColor_ : offKnobColor_));
    painter.drawEllipse(QRect(paddingLeft_ + knobOffset_, paddingTop_, ih, ih));
}

void EnableButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A slide started while hidden is not replayed when the switch appears.
    paintedSinceShown_ = false;
    finishSlide();
}

void EnableButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    paintedSinceShown_ = false;
}

void EnableButton::finishSlide() {
    if (animation_->state() == QAbstractAnimation::Running) {
        // Jumping to the end sends the last step through moveSlider, so the knob lands where the
        // state wants it.
        animation_->setCurrentTime(animation_->duration());
    }
}

QColor EnableButton::drawn(const QColor& color) const {
    // This is the widget's own enabled flag, not the switch state.
    if (isEnabled()) {
        return color;
    }
    // Mixed with white rather than made transparent: the knob must still hide the track.
    auto toWhite = [](int channel) {
        // A channel of 101 becomes 101 + 92 = 193, while 255 stays as it is.
        return channel + static_cast<int>((255 - channel) * kDisabledFade);
    };
    return QColor(toWhite(color.red()), toWhite(color.green()), toWhite(color.blue()),
                  color.alpha());
}

void EnableButton::moveSlider(const QVariant& value, bool need_update) {
    const int v = value.toInt();
    // Off counts backwards. With a travel of 26, count 10 puts the knob at 10 when on (10.4 cut)
    // and at 15 when off (15 * 26 / 25 = 15.6 cut).
    const int steps = state_ ? v : kSteps - v;
    knobOffset_ = static_cast<int>(steps * travel() / static_cast<double>(kSteps));
    if (need_update) {
        update();
    }
}

int EnableButton::innerWidth() const {
    return width() - paddingLeft_ - paddingRight_;
}

int EnableButton::innerHeight() const {
    return height() - paddingTop_ - paddingBottom_;
}

int EnableButton::travel() const {
    // The knob is as wide as the inner height, so 50 by 24 without padding leaves 26 pixels.
    return innerWidth() - innerHeight();
}
