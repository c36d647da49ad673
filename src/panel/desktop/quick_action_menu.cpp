#include "panel/desktop/quick_action_menu.h"

#include <QAction>
#include <QActionGroup>

#include <array>
#include <cstddef>

#include "core/card/quick_actions.h"
#include "panel/desktop/quick_action_texts.h"

namespace t6::panel {

namespace {

// The items of one menu and the card they act on; a child of the menu, so it goes with it.
class QuickActionItems final : public QObject {
 public:
  QuickActionItems(QMenu& menu, PanelCard& card, TraceSink& trace)
      : QObject(&menu), card_(card), actions_(card.Get(), trace) {
    // A menu hides a separator at its top, or one beside another.
    menu.addSeparator();
    auto* scenes = new QActionGroup(this);
    // None is checked until the card told its scene.
    scenes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int scene = 1; scene <= kQuickScenes; ++scene) {
      QAction* item = Add(menu, QStringLiteral("quickScene%1").arg(scene), {QuickAction::Kind::kScene, scene});
      item->setText(SceneActionText(scene));
      item->setCheckable(true);
      scenes->addAction(item);
      scenes_[static_cast<std::size_t>(scene - 1)] = item;
    }
    menu.addSeparator();
    for (int place = 1; place <= kQuickEffects; ++place) {
      effects_[static_cast<std::size_t>(place - 1)] =
          Add(menu, QStringLiteral("quickEffect%1").arg(place), {QuickAction::Kind::kPlayEffect, place});
    }
    mute_ = Add(menu, QStringLiteral("quickMute"), {QuickAction::Kind::kToggleMute});
    mute_->setText(MuteItemText());
    mute_->setCheckable(true);
    connect(&card, &PanelCard::changed, this, [this](const CardState& state, const CardChanges&) { Show(state); });
    Show(card.State());
  }

 private:
  QAction* Add(QMenu& menu, const QString& name, QuickAction action) {
    QAction* item = menu.addAction(QString());
    item->setObjectName(name);
    // The card decides what is checked: a check mark the click set shows only once it took it.
    connect(item, &QAction::triggered, this, [this, action] {
      actions_.Carry(action);
      Show(card_.State());
    });
    return item;
  }

  void Show(const CardState& state) {
    const bool enabled = TakesQuickActions(state);
    const std::optional<int> scene = CurrentScene(state);
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
      scenes_[i]->setEnabled(enabled);
      scenes_[i]->setChecked(scene == static_cast<int>(i) + 1);
    }
    for (std::size_t i = 0; i < effects_.size(); ++i) {
      const int place = static_cast<int>(i) + 1;
      const FieldInfo& field = EffectPlaceField(state, place);
      effects_[i]->setText(state.Reported(field) ? EffectItemText(place, state.records.ValueOf(field))
                                                 : EffectActionText(place));
      effects_[i]->setEnabled(enabled);
    }
    mute_->setEnabled(enabled);
    mute_->setChecked(MicMuted(state));
  }

  PanelCard& card_;
  QuickActions actions_;
  std::array<QAction*, kQuickScenes> scenes_{};
  std::array<QAction*, kQuickEffects> effects_{};
  QAction* mute_ = nullptr;
};

}  // namespace

void AddQuickActionItems(QMenu& menu, PanelCard& card, TraceSink& trace) {
  new QuickActionItems(menu, card, trace);
}

}  // namespace t6::panel
