#pragma once

#include <QButtonGroup>

#include <vector>

#include "panel/fields/field_choice.h"

namespace t6::panel {

// The nine presets of the scene shown. Each scene remembers its preset in a field of its own: the
// radios stand for the field of the scene the scenes' radios show, and are named after that scene
// ("唱歌1"), or with fixed names for the last scene. A click sets the scene and its preset on the
// card together; the card's changes of either move them.
class PresetChoice final : public QButtonGroup {
  Q_OBJECT

 public:
  // `presets`: the remembered preset of each scene, in the scenes' order. The radios lie on `page`
  // for the layout to place, named "preset.0" to "preset.8".
  PresetChoice(FieldChoice& scenes, std::vector<const FieldInfo*> presets, FieldContext context, QWidget* page);

  // The fields it shows: the scene's, then each scene's preset.
  std::vector<const FieldInfo*> Fields() const;

 private:
  int SceneCount() const { return static_cast<int>(presets_.size()); }
  const FieldInfo& PresetOf(int scene) const;
  void OnSceneClicked(int scene);
  void OnClicked(int preset);
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void Show();
  void ShowScene(int scene);

  FieldChoice& scenes_;
  std::vector<const FieldInfo*> presets_;
  FieldContext context_;
};

}  // namespace t6::panel
