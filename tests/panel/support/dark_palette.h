#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>

#include <algorithm>
#include <utility>

#include "panel/controls/colour_contrast.h"

namespace t6::test {

// The colours of a dark desktop (Breeze Dark's), as Qt's Fusion style would be handed them.
inline QPalette DarkPalette() {
  const std::pair<QPalette::ColorRole, QColor> colours[] = {
      {QPalette::Window, {32, 35, 38}},     {QPalette::WindowText, {252, 252, 252}},
      {QPalette::Base, {20, 22, 24}},       {QPalette::AlternateBase, {29, 31, 34}},
      {QPalette::Text, {252, 252, 252}},    {QPalette::Button, {41, 44, 48}},
      {QPalette::ButtonText, {252, 252, 252}}, {QPalette::Highlight, {61, 174, 233}},
      {QPalette::HighlightedText, {252, 252, 252}}, {QPalette::Light, {64, 69, 76}},
      {QPalette::Mid, {49, 54, 59}},        {QPalette::Dark, {15, 16, 18}}};
  QPalette palette;
  for (const auto& [role, colour] : colours) palette.setColor(role, colour);
  return palette;
}

// The highest contrast of any pixel of `image` inside `area` against `background`: where text is
// drawn, that of its strokes.
inline double StrongestContrast(const QImage& image, const QRect& area, const QColor& background) {
  double strongest = 1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      strongest = std::max(strongest, panel::ContrastRatio(image.pixelColor(x, y), background));
    }
  }
  return strongest;
}

}  // namespace t6::test
