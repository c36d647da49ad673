/*
 * Builds a label that paints only its own text, in a colour chosen against the palette's base
 * colour of the control beneath it.
 */
#include "panel/controls/overlay_text.h"

#include <QPainter>

#include "panel/controls/colour_contrast.h"

namespace t6::panel {

OverlayText::OverlayText(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Plain text, so markup in the label's text is not interpreted.
  setTextFormat(Qt::PlainText);
  // No background is filled, so the control beneath shows through around the text.
  setAttribute(Qt::WA_TranslucentBackground);
}

// The bar beneath is drawn in the palette's base colour until it fills.
QColor OverlayText::TextColour() const {
  const QColor black(Qt::black);
  const QColor beneath = palette().color(QPalette::Active, QPalette::Base);
  // Black is kept when its contrast with Base is at least 4.5; otherwise the palette's Text colour
  // is used unchecked.
  return ContrastRatio(black, beneath) >= kReadableContrast ? black : palette().color(QPalette::Active, QPalette::Text);
}

void OverlayText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(TextColour());
  // Single line, so the text is not wrapped within contentsRect.
  painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

}  // namespace t6::panel
