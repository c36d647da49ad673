#include "panel/desktop/shortcut_list.h"

#include "panel/desktop/quick_action_texts.h"

namespace t6::panel {

// Control+Alt with a digit, a letter or a page key is what desktops leave free and what a hand finds
// blind. Not Control+Alt with F1 to F6, which switch to a text console, nor with the arrows, which
// move between workspaces on several desktops.
std::vector<ShortcutEntry> QuickShortcuts() {
  std::vector<ShortcutEntry> entries;
  for (int place = 1; place <= kQuickEffects; ++place) {
    entries.push_back({QStringLiteral("effect-%1").arg(place), {QuickAction::Kind::kPlayEffect, place},
                       EffectActionText(place), QStringLiteral("CTRL+ALT+%1").arg(place)});
  }
  for (int scene = 1; scene <= kQuickScenes; ++scene) {
    entries.push_back({QStringLiteral("scene-%1").arg(scene), {QuickAction::Kind::kScene, scene},
                       SceneActionText(scene), QStringLiteral("CTRL+ALT+%1").arg(scene + kQuickEffects)});
  }
  entries.push_back({QStringLiteral("mute"), {QuickAction::Kind::kToggleMute}, MuteActionText(), QStringLiteral("CTRL+ALT+M")});
  entries.push_back({QStringLiteral("mic-volume-up"), {QuickAction::Kind::kMicStep, 1}, MicStepActionText(1),
                     QStringLiteral("CTRL+ALT+Page_Up")});
  entries.push_back({QStringLiteral("mic-volume-down"), {QuickAction::Kind::kMicStep, -1}, MicStepActionText(-1),
                     QStringLiteral("CTRL+ALT+Page_Down")});
  return entries;
}

std::optional<QuickAction> ShortcutAction(const QString& id) {
  for (const ShortcutEntry& entry : QuickShortcuts()) {
    if (entry.id == id) return entry.action;
  }
  return std::nullopt;
}

}  // namespace t6::panel
