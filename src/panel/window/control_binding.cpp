#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <string_view>

#include "panel/window/control_ids.h"
#include "panel/window/panel_window.h"
#include "panel/controls/effect_names.h"
#include "panel/controls/round_button.h"
#include "panel/controls/effect_chooser.h"

namespace t6::panel {

namespace {

const FieldInfo& Field(std::string_view name) { return *FindField(name); }

// The remembered preset of each scene lives in bytes 1..4 of the settings record.
const FieldInfo& ScenePresetField(int scene) {
  return RecordFields(RecordKind::kAdvanced)[static_cast<std::size_t>(1 + std::clamp(scene, 0, 3))];
}

const FieldInfo& EffectField(int buttonIndex) {
  return RecordFields(RecordKind::kTexiao)[static_cast<std::size_t>(1 + buttonIndex)];
}

// A value that no radio stands for (the card allows a tenth preset) checks none, so that the
// window never shows a radio the card does not have.
void Check(QButtonGroup* group, int index) {
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  QAbstractButton* checked = group->checkedButton();
  if (!checked) return;
  group->setExclusive(false);
  checked->setChecked(false);
  group->setExclusive(true);
}

constexpr const char* kSendTraces[] = {"ControlToSetting", "ControlToAdvanced", "ControlToTexiao"};

}  // namespace

void PanelWindow::PlaceField(std::string_view field, int control, int label) {
  fieldControls_[&Field(field)] = {control, label};
}

// Every slider and switch field of the table has its control from the layout.
const PanelWindow::FieldControl& PanelWindow::ControlOf(const FieldInfo& field) const {
  return fieldControls_.at(&field);
}

// Each field in the table has its control: sliders and switches are bound one by one, the choices
// and the effect buttons through their groups.
void PanelWindow::ConnectHandlers() {
  for (const RecordKind kind : kRecordKinds) {
    for (const FieldInfo& field : RecordFields(kind)) {
      if (field.control == ControlKind::kSlider) BindSlider(field);
      if (field.control == ControlKind::kSwitch) BindSwitch(field);
    }
  }
  connect(sceneGroup_, &QButtonGroup::idClicked, this, &PanelWindow::OnSceneClicked);
  connect(presetGroup_, &QButtonGroup::idClicked, this, &PanelWindow::OnPresetClicked);
  connect(keyGroup_, &QButtonGroup::idClicked, this, &PanelWindow::OnKeyClicked);
  for (int k = 0; k < 4; ++k) {
    connect(effectButtons_[static_cast<std::size_t>(k)], &QAbstractButton::clicked, this,
            [this, k] { OnEffectButtonClicked(k); });
  }
  // The card's own state of these two is never read back, so every click is sent.
  connect(ControlAs<QCheckBox>(IDC_STEREO_MIX), &QCheckBox::clicked, this,
          [this](bool checked) { card_.Get().SetMix(checked, {}); });
  connect(ControlAs<QCheckBox>(IDC_CHARGING), &QCheckBox::clicked, this,
          [this](bool checked) { card_.Get().SetCharge(checked, {}); });
  connect(upgradeButton_, &QPushButton::clicked, this, [this] { OnUpgradeClicked(); });
}

std::vector<QWidget*> PanelWindow::ControlsOf(const FieldInfo& field) const {
  const auto buttons = [](const QButtonGroup* group) {
    const QList<QAbstractButton*> all = group->buttons();
    return std::vector<QWidget*>(all.begin(), all.end());
  };
  switch (field.control) {
    case ControlKind::kSlider:
    case ControlKind::kSwitch:
      return {Control(ControlOf(field).control)};
    case ControlKind::kChoice:
      if (field.name == "mode") return buttons(sceneGroup_);
      return buttons(field.name == "effectTone" ? keyGroup_ : presetGroup_);
    case ControlKind::kEffect:
      return {effectButtons_[static_cast<std::size_t>(field.byte - 1)]};
    case ControlKind::kNone:
      break;
  }
  return {};
}

// After the device controls are all on: a field the card did not report in this link, or that its
// firmware does not know, keeps its control off (moving it would write values the card never had
// over its own), and so do the keys and the noise ranges while their switch is off.
void PanelWindow::EnableReceivedControls() {
  EnableDeviceControls(true);
  const CardState& state = State();
  for (const RecordKind kind : kRecordKinds) {
    for (const FieldInfo& field : RecordFields(kind)) {
      if (state.Reported(field)) continue;
      for (QWidget* control : ControlsOf(field)) control->setEnabled(false);
    }
  }
  if (state.Reported(Field("effectSwitch"))) EnableKeys(state.records.advanced.effectSwitch != 0);
  if (state.Reported(Field("denoise_switch"))) EnableDenoiseSliders(state.records.advanced.denoise_switch != 0);
}

void PanelWindow::BindSlider(const FieldInfo& field) {
  connect(ControlAs<QSlider>(ControlOf(field).control), &QSlider::valueChanged, this,
          [this, &field] { OnSliderMoved(field); });
}

void PanelWindow::BindSwitch(const FieldInfo& field) {
  connect(ControlAs<QCheckBox>(ControlOf(field).control), &QCheckBox::clicked, this,
          [this, &field](bool checked) { OnSwitchClicked(field, checked); });
}

// One record goes to the card for a move, and nothing for a value the card holds already, unless
// a change of the same field still waits, which this one then overtakes. Before the card reported
// the record nothing is sent: the card's other values are not known.
void PanelWindow::SetFields(std::vector<FieldSetting> settings) {
  const CardState& state = State();
  const RecordKind record = settings.front().field->record;
  if (!Contains(state.received, record)) return;
  const bool news = std::any_of(settings.begin(), settings.end(), [this, &state](const FieldSetting& setting) {
    return setting.value != state.records.ValueOf(*setting.field) || pendingFields_.contains(setting.field);
  });
  if (!news) return;
  Trace(kSendTraces[static_cast<std::size_t>(record)]);
  std::vector<const FieldInfo*> fields;
  for (const FieldSetting& setting : settings) {
    ++pendingFields_[setting.field];
    fields.push_back(setting.field);
  }
  // The card outlives the window: a set that ends after the window went moves nothing.
  card_.Get().Set(std::move(settings), SetScope::kChangedRecords, [window = QPointer<PanelWindow>(this), fields](const CardOutcome&) {
    if (!window) return;
    for (const FieldInfo* field : fields) {
      if (--window->pendingFields_[field] > 0) continue;
      window->pendingFields_.erase(field);
      window->ShowField(*field);
    }
  });
}

// The label follows the thumb at once, whatever the card is still busy with.
void PanelWindow::OnSliderMoved(const FieldInfo& field) {
  if (showing_) return;
  const FieldControl& bound = ControlOf(field);
  const int value = ControlAs<QSlider>(bound.control)->value();
  ControlAs<QLabel>(bound.label)->setNum(value + field.shownOffset);
  SetFields({{&field, value}});
}

void PanelWindow::OnSwitchClicked(const FieldInfo& field, bool checked) {
  if (field.name == "denoise_switch") Trace("denoise_switch(" + std::to_string(checked ? 1 : 0) + ")");
  ShowSwitchEffects(field, checked);
  SetFields({{&field, checked ? 1 : 0}});
}

// A scene shows the preset it remembers at once.
void PanelWindow::OnSceneClicked(int scene) {
  showing_ = true;
  Check(presetGroup_, State().records.ValueOf(ScenePresetField(scene)));
  showing_ = false;
  RelabelPresets(scene);
  SetFields({{&Field("mode"), scene}});
}

void PanelWindow::OnPresetClicked(int preset) {
  const int checkedScene = sceneGroup_->checkedId();
  const int scene = checkedScene >= 0 ? checkedScene : State().records.advanced.mode;
  SetFields({{&Field("mode"), scene}, {&ScenePresetField(scene), preset}});
}

void PanelWindow::OnKeyClicked(int key) { SetFields({{&Field("effectTone"), key}}); }

void PanelWindow::OnEffectButtonClicked(int buttonIndex) {
  EffectChooser chooser(State().records.ValueOf(EffectField(buttonIndex)), buttonIndex,
                      [this](int, int argument) { OnTryListen(argument); }, this);
  if (chooser.exec() != QDialog::Accepted) return;
  ApplyEffectChoice(buttonIndex, chooser.ChosenIndex());
}

void PanelWindow::ApplyEffectChoice(int buttonIndex, int chosenIndex) {
  const int effect = chosenIndex + 1;
  Trace("select(" + std::to_string(effect) + ")");
  const FieldInfo& field = EffectField(buttonIndex);
  if (effect == State().records.ValueOf(field) && !pendingFields_.contains(&field)) return;
  effectButtons_[static_cast<std::size_t>(buttonIndex)]->setText(EffectName(effect));
  SetFields({{&field, effect}});
}

void PanelWindow::OnTryListen(int index) {
  if (index < 0 || index >= kEffectCount) return;
  card_.Get().PlayEffect(index + 1, {});
}

void PanelWindow::ShowFields(const std::vector<const FieldInfo*>& fields) {
  for (const FieldInfo* field : fields) ShowField(*field);
}

// Moves the control of one field to the card's value. The control's own signals then find the
// window showing and send nothing.
void PanelWindow::ShowField(const FieldInfo& field) {
  if (pendingFields_.contains(&field)) return;
  const int value = State().records.ValueOf(field);
  const bool wasShowing = showing_;
  showing_ = true;
  switch (field.control) {
    case ControlKind::kSlider: {
      const FieldControl& bound = ControlOf(field);
      auto* slider = ControlAs<QSlider>(bound.control);
      slider->setValue(value);
      ControlAs<QLabel>(bound.label)->setNum(value + field.shownOffset);
      break;
    }
    case ControlKind::kSwitch:
      ControlAs<QCheckBox>(ControlOf(field).control)->setChecked(value != 0);
      if (Contains(State().received, field.record)) ShowSwitchEffects(field, value != 0);
      break;
    case ControlKind::kChoice:
      if (field.name == "effectTone") {
        Check(keyGroup_, value);
      } else {
        ShowScene();
      }
      break;
    case ControlKind::kEffect:
      effectButtons_[static_cast<std::size_t>(field.byte - 1)]->setText(EffectName(value));
      break;
    case ControlKind::kNone:
      break;
  }
  showing_ = wasShowing;
}

void PanelWindow::ShowSwitchEffects(const FieldInfo& field, bool on) {
  if (field.name == "effectSwitch") EnableKeys(on);
  if (field.name == "denoise_switch") EnableDenoiseSliders(on);
  if (field.name == "guobiao") SetGuobiaoCaption(on);
}

// The scene's radio, and its remembered preset among the presets named after it.
void PanelWindow::ShowScene() {
  const int scene = State().records.advanced.mode;
  Check(sceneGroup_, scene);
  if (scene <= 3) Check(presetGroup_, State().records.ValueOf(ScenePresetField(scene)));
  RelabelPresets(scene);
}

void PanelWindow::ShowSwitches() {
  ControlAs<QCheckBox>(IDC_STEREO_MIX)->setChecked(State().stereoMix != 0);
  ControlAs<QCheckBox>(IDC_CHARGING)->setChecked(State().charging != 0);
}

}  // namespace t6::panel
