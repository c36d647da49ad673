/*
 * Computes the relative luminance of sRGB colours and, from it, the contrast ratio of two colours,
 * whether a palette is dark, and a text colour that reads on a given background.
 */
#include "panel/controls/colour_contrast.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace t6::panel {

namespace {

// Turns a gamma-encoded channel in 0..1 into linear light: below the threshold the curve is a
// straight line; above it, for example, 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
double Linear(double channel) {
  return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour) {
  return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) + 0.0722 * Linear(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  // Adding 0.05 to both keeps the division finite for black and sets the range: white on black
  // gives 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Dark when the window colour has a lower luminance than the window's text.
bool IsDarkPalette(const QPalette& palette) {
  return RelativeLuminance(palette.color(QPalette::Active, QPalette::Window)) <
         RelativeLuminance(palette.color(QPalette::Active, QPalette::WindowText));
}

QColor ReadableOn(const QColor& background, const QColor& preferred) {
  if (ContrastRatio(background, preferred) >= kReadableContrast) return preferred;
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  // On a tie, black is chosen.
  return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

}  // namespace t6::panel
