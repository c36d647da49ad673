/*
 * Keeps nine preset radios, ids 0..8, tied to the scene radios. Clicking a scene checks that
 * scene's remembered preset and renames the radios. Clicking a preset sends the scene and its
 * preset field together as one set. Card changes to the scene field or to any preset field redraw
 * both from the card's values. Captions are the scene radio's text plus a number, or come from a
 * fixed list for the last scene.
 */
#include "panel/fields/preset_choice.h"

#include <QRadioButton>

#include <algorithm>

namespace t6::panel {

namespace {

constexpr int kPresetCount = 9;

}  // namespace

PresetChoice::PresetChoice(FieldChoice& scenes, std::vector<const FieldInfo*> presets, FieldContext context,
                           QWidget* page)
    : QButtonGroup(page), scenes_(scenes), presets_(std::move(presets)), context_(context) {
  for (int i = 0; i < kPresetCount; ++i) {
    // This caption stays only until ShowScene first runs, on a scene click or once the card has
    // sent its scene.
    auto* radio = new QRadioButton(tr("自定1"), page);
    radio->setObjectName(QStringLiteral("preset.") + QString::number(i));
    addButton(radio, i);
  }
  // Until the card tells its choice, the first one shows.
  button(0)->setChecked(true);
  connect(&scenes, &QButtonGroup::idClicked, this, &PresetChoice::OnSceneClicked);
  connect(this, &QButtonGroup::idClicked, this, &PresetChoice::OnClicked);
  connect(&context.card, &PanelCard::changed, this, &PresetChoice::OnCardChanged);
  Show();
}

std::vector<const FieldInfo*> PresetChoice::Fields() const {
  // The scene field comes first; the DeviceControls entry needs it movable as well as every preset
  // field.
  std::vector<const FieldInfo*> fields{&scenes_.Field()};
  fields.insert(fields.end(), presets_.begin(), presets_.end());
  return fields;
}

const FieldInfo& PresetChoice::PresetOf(int scene) const {
  // The scene is clamped, so an out-of-range value reads the nearest end: with three scenes, scene
  // 5 reads the third preset field.
  return *presets_[static_cast<std::size_t>(std::clamp(scene, 0, SceneCount() - 1))];
}

// A scene shows the preset it remembers at once.
void PresetChoice::OnSceneClicked(int scene) {
  // This runs before any set, so the presets follow the scene click at once; without a card value
  // the preset check stays as it was.
  if (const std::optional<int> preset = ShownValue(context_.card, PresetOf(scene))) CheckOnly(*this, *preset);
  ShowScene(scene);
}

// The preset belongs to the scene shown, which goes with it.
void PresetChoice::OnClicked(int preset) {
  const FieldInfo& sceneField = scenes_.Field();
  const int checked = scenes_.checkedId();
  // With no scene radio checked, the card's scene is used, or 0 if the card has not sent it yet.
  const int scene = checked >= 0 ? checked : ShownValue(context_.card, sceneField).value_or(0);
  // The scene and its preset go in one call, so SendToCard sends them as a single set of one
  // record.
  SendToCard(context_, {{&sceneField, scene}, {&PresetOf(scene), preset}}, *this, [this] { Show(); });
}

void PresetChoice::OnCardChanged(const CardState&, const CardChanges& changes) {
  const std::vector<const FieldInfo*> fields = Fields();
  if (std::any_of(fields.begin(), fields.end(), [&changes](const FieldInfo* field) { return Moves(changes, *field); })) {
    Show();
  }
}

void PresetChoice::Show() {
  const std::optional<int> scene = ShownValue(context_.card, scenes_.Field());
  if (!scene) return;
  // A scene past the last preset field leaves the preset check alone but still renames the radios.
  if (*scene < SceneCount()) {
    if (const std::optional<int> preset = ShownValue(context_.card, PresetOf(*scene))) CheckOnly(*this, *preset);
  }
  ShowScene(*scene);
}

// The presets of the first scenes are named after their scene; the last one's have names of their
// own.
void PresetChoice::ShowScene(int scene) {
  static const char* const kFixedNames[] = {QT_TR_NOOP("主持1"), QT_TR_NOOP("主持2"), QT_TR_NOOP("电台1"),
                                            QT_TR_NOOP("电台2"), QT_TR_NOOP("电话1"), QT_TR_NOOP("电话2"),
                                            QT_TR_NOOP("男变女"), QT_TR_NOOP("女变男"), QT_TR_NOOP("娃娃音")};
  // With four preset fields, scenes 0..2 caption the radios with the scene's text plus 1..9, while
  // scene 3, or any out-of-range value, uses the fixed names.
  const bool named = scene >= 0 && scene < SceneCount() - 1;
  for (int i = 0; i < kPresetCount; ++i) {
    button(i)->setText(named ? scenes_.button(scene)->text() + QString::number(i + 1) : tr(kFixedNames[i]));
  }
}

}  // namespace t6::panel
