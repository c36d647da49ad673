#pragma once

#include <QColor>

class QPalette;

namespace t6::panel {

// The contrast of two colours as the web's accessibility guidelines count it: 1 for the same
// colour, 21 for black on white.
double ContrastRatio(const QColor& first, const QColor& second);

// The contrast text needs to be read comfortably.
inline constexpr double kReadableContrast = 4.5;

// A palette that draws light text on a dark window, as Breeze Dark and Adwaita-dark do.
bool IsDarkPalette(const QPalette& palette);

// `preferred` where it reads on `background`; otherwise black or white, whichever reads better
// (one of them always does).
QColor ReadableOn(const QColor& background, const QColor& preferred);

}  // namespace t6::panel
