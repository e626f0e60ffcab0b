#pragma once
// How a push button reads to the operator: the contrast of its white text against the
// background it draws, sampled beside the text.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace buttonlook {

inline double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// Contrast of white text on the button's background (1 to 21), drawn by the button's style in
// the given state; a touch leaves the button it has just pressed under the pointer.
inline double whiteTextContrast(QPushButton* button, QStyle::State state) {
    button->ensurePolished();
    QStyleOptionButton option;
    option.initFrom(button);
    option.state = state;
    option.text = button->text();
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    button->style()->drawControl(QStyle::CE_PushButton, &option, &painter, button);
    painter.end();
    const double background = luminance(image.pixelColor(4, image.height() / 2));
    return 1.05 / (background + 0.05);
}

constexpr QStyle::State kEnabled = QStyle::State_Enabled | QStyle::State_Raised;
constexpr QStyle::State kUnderPointer = kEnabled | QStyle::State_MouseOver;

}  // namespace buttonlook
