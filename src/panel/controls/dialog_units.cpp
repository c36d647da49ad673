/*
 * Measures a font once for a base width and height, then turns dialog units into pixels with
 * rounding: four units per base width across, eight per base height down.
 */
#include "panel/controls/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace t6::panel {

namespace {

int AverageCharWidth(const QFontMetrics& metrics) {
  const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // width / 26 is twice the average width of the 52 letters; adding 1 and halving rounds it, e.g.
  // 364 pixels gives 14, then 15 / 2 = 7.
  return (width / 26 + 1) / 2;
}

// Rounds to the nearest pixel: 10 units at base 7 over 4 gives (70 + 2) / 4 = 18.
int Scale(int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; }

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  baseWidth_ = AverageCharWidth(metrics);
  baseHeight_ = metrics.height();
}

int DialogUnits::X(int units) const { return Scale(units, baseWidth_, 4); }

int DialogUnits::Y(int units) const { return Scale(units, baseHeight_, 8); }

QSize DialogUnits::Size(int width, int height) const { return {X(width), Y(height)}; }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return {X(x), Y(y), X(width), Y(height)};
}

// The font is set on the dialog before it is measured, so the units match what its child widgets
// draw with.
DialogUnits UseDialogFont(QWidget& dialog, int points) {
  QFont font = dialog.font();
  font.setPointSize(points);
  dialog.setFont(font);
  return DialogUnits(font);
}

}  // namespace t6::panel
