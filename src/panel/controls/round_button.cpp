#include "panel/controls/round_button.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>

#include "panel/controls/colour_contrast.h"

namespace t6::panel {

namespace {

const QColor kNormalFill(244, 244, 244);
const QColor kPressedFill(201, 201, 233);
const QColor kOutline(201, 201, 233);
// How far a dark palette's pressed fill leans from its button colour towards the light one's.
constexpr double kDarkPressedShare = 0.35;

QRegion Ellipse(const QRect& rect) { return QRegion(rect, QRegion::Ellipse); }

QColor Mix(const QColor& from, const QColor& to, double share) {
  const auto channel = [share](double a, double b) { return a + (b - a) * share; };
  return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                          static_cast<float>(channel(from.greenF(), to.greenF())),
                          static_cast<float>(channel(from.blueF(), to.blueF())));
}

// The light greys were chosen for a light desktop; a dark one keeps its own button colour, on
// which its light captions read. The lavender outline shows on both.
QColor Fill(const QPalette& palette, bool pressed) {
  if (!IsDarkPalette(palette)) return pressed ? kPressedFill : kNormalFill;
  const QColor button = palette.color(QPalette::Active, QPalette::Button);
  return pressed ? Mix(button, kPressedFill, kDarkPressedShare) : button;
}

}  // namespace

RoundButton::RoundButton(QWidget* parent) : QAbstractButton(parent) {}

// Masks are not honoured everywhere (some platforms, and events sent straight to the widget), so
// the press itself is refused outside the ellipse as well.
bool RoundButton::hitButton(const QPoint& position) const { return Ellipse(rect()).contains(position); }

void RoundButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kOutline, 1));
  const QColor fill = Fill(palette(), isDown());
  painter.setBrush(fill);
  // The mask is the ellipse in whole pixels of the window's units, whose steps bite into a line
  // drawn on the very edge (at a fractional scale, into whole pixels of the screen): the outline
  // lies a pixel in, where the mask leaves it whole.
  painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  // A disabled or focused button is drawn like an enabled one, so the caption keeps the active
  // colour rather than the palette's greyed one, unless that colour would not read on the fill.
  painter.setPen(ReadableOn(fill, palette().color(QPalette::Active, QPalette::ButtonText)));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void RoundButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  setMask(Ellipse(rect()));
}

}  // namespace t6::panel
