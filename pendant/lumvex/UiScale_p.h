#pragma once
// The scaling rules as plain numbers, apart from screens and the host's data.

#include <QJsonValue>
#include <QString>

namespace UiScale {
namespace detail {

// Logical DPI over 96, clamped to 0.75 .. 3.0.
double screenScaleForDpi(double logicalDpi);
// Only half of the growth above 1.0 reaches the text.
double dampedScale(double screenScale);
double contentRatioFor(double screenScale);
// A number within 0.75 .. 3.0, else 1.0.
double fontZoomFrom(const QJsonValue& value);
// Rounded half up, at least 1 (and at most the largest int).
int roundedAtLeastOne(double value);
// The point sizes, then the pixel font sizes, of the sheet multiplied by ratio.
QString dampStylesheetFontSizes(const QString& styleSheet, double ratio);
// Outer height of a popup that shows min(items, maxRows) rows.
int neededPopupHeight(int frameWidth, int items, int maxRows, int rowHeight);
// Only a popup taller than needed by more than the margin is shrunk.
bool popupNeedsShrinking(int popupHeight, int neededHeight);

}  // namespace detail
}  // namespace UiScale
