#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/card/quick_actions.h"

namespace t6::panel {

// One quick action as the desktop's shortcut settings list it: a stable id (the desktop keeps
// the keys the user chose under it), what it does in the window's language, and the keys offered
// first, written as the XDG shortcuts rules write them.
struct ShortcutEntry {
  QString id;
  QuickAction action;
  QString description;
  QString preferredTrigger;
};

// Every quick action: effect-1..4, scene-1..4, mute, mic-volume-up, mic-volume-down.
std::vector<ShortcutEntry> QuickShortcuts();
// The action of `id`; none for an id the panel never gave.
std::optional<QuickAction> ShortcutAction(const QString& id);

}  // namespace t6::panel
