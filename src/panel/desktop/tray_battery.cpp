#include "panel/desktop/tray_battery.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSystemTrayIcon>

#include "core/card/battery.h"

namespace t6::panel {

namespace {

constexpr int kIconSize = 64;

}  // namespace

QString VoltsText(double volts) { return QString::fromStdString(t6::VoltsText(volts)); }

QString TrayToolTip(std::optional<double> volts) {
  const QString name = QCoreApplication::translate("t6::panel::TrayBattery", "Ventra面板");
  return volts ? name + QLatin1Char('\n') + VoltsText(*volts) : name;
}

// Drawn over the icon rather than a second icon, so that the tray keeps the panel's own look and
// the mark reads at the tray's small sizes: a red disc with a white bar and dot.
QIcon LowBatteryIcon(const QIcon& base) {
  QPixmap pixmap = base.pixmap(kIconSize, kIconSize);
  if (pixmap.isNull()) pixmap = QPixmap(kIconSize, kIconSize);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = pixmap.width() * 0.55;
  const QRectF disc(pixmap.width() - side, pixmap.height() - side, side, side);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xD0, 0x1C, 0x1C));
  painter.drawEllipse(disc);
  painter.setBrush(Qt::white);
  const qreal bar = side * 0.16;
  const QPointF centre = disc.center();
  painter.drawRoundedRect(QRectF(centre.x() - bar / 2, disc.top() + side * 0.18, bar, side * 0.42), bar / 2, bar / 2);
  painter.drawEllipse(QPointF(centre.x(), disc.bottom() - side * 0.22), bar * 0.7, bar * 0.7);
  painter.end();
  return QIcon(pixmap);
}

void TrayBattery::Follow(const CardState& state, bool low) {
  volts_ = state.connected ? state.batteryVolts : std::nullopt;
  low_ = low;
}

void TrayBattery::ShowOn(QSystemTrayIcon& icon, const QIcon& base) const {
  icon.setToolTip(TrayToolTip(volts_));
  icon.setIcon(volts_ && low_ ? LowBatteryIcon(base) : base);
}

}  // namespace t6::panel
