#include "panel/controls/round_button.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

namespace t6::panel {

namespace {

const QColor kNormalFill(244, 244, 244);
const QColor kPressedFill(201, 201, 233);
const QColor kOutline(201, 201, 233);

QRegion Ellipse(const QRect& rect) { return QRegion(rect, QRegion::Ellipse); }

}  // namespace

CRoundButton::CRoundButton(QWidget* parent) : QAbstractButton(parent) {}

// Masks are not honoured everywhere (some platforms, and events sent straight to the widget), so
// the press itself is refused outside the ellipse as well.
bool CRoundButton::hitButton(const QPoint& position) const { return Ellipse(rect()).contains(position); }

void CRoundButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRegion(Ellipse(rect()));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(isDown() ? kPressedFill : kNormalFill);
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  // A disabled or focused button is drawn like an enabled one, so the caption keeps the active
  // colour rather than the palette's greyed one.
  painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void CRoundButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  setMask(Ellipse(rect()));
}

}  // namespace t6::panel
