#pragma once

#include <QIcon>
#include <QString>

#include <optional>

#include "core/card/card_state.h"

class QSystemTrayIcon;

namespace t6::panel {

// The battery as the window shows it: "3.85 V".
QString VoltsText(double volts);

// The panel's name, in the window's language, and, on a second line, the battery while a card
// has reported one.
QString TrayToolTip(std::optional<double> volts);

// `base` with a mark for a low battery in its lower right corner.
QIcon LowBatteryIcon(const QIcon& base);

// The tray icon's view of the card's battery: the tooltip tells it, and the icon carries the low
// mark from a report below the floor until one at or above the re-arm level.
class TrayBattery {
 public:
  // Takes the card's state after a change of its battery or its link, and whether its battery is
  // low now.
  void Follow(const CardState& state, bool low);
  // Shows what it follows on `icon`, whose own look is `base`.
  void ShowOn(QSystemTrayIcon& icon, const QIcon& base) const;

 private:
  std::optional<double> volts_;
  bool low_ = false;
};

}  // namespace t6::panel
