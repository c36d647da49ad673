#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <string_view>

#include "panel/window/control_ids.h"
#include "panel/window/ct6panel_dlg.h"
#include "panel/controls/effect_names.h"
#include "panel/controls/round_button.h"
#include "panel/controls/texiao_edit.h"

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

void Ct6panelDlg::PlaceField(std::string_view field, int control, int label) {
  m_fieldControls[&Field(field)] = {control, label};
}

// Every slider and switch field of the table has its control from the layout.
const Ct6panelDlg::FieldControl& Ct6panelDlg::ControlOf(const FieldInfo& field) const {
  return m_fieldControls.at(&field);
}

// Each field in the table has its control: sliders and switches are bound one by one, the choices
// and the effect buttons through their groups.
void Ct6panelDlg::ConnectHandlers() {
  for (const RecordKind kind : kRecordKinds) {
    for (const FieldInfo& field : RecordFields(kind)) {
      if (field.control == ControlKind::kSlider) BindSlider(field);
      if (field.control == ControlKind::kSwitch) BindSwitch(field);
    }
  }
  connect(m_sceneGroup, &QButtonGroup::idClicked, this, &Ct6panelDlg::OnSceneClicked);
  connect(m_presetGroup, &QButtonGroup::idClicked, this, &Ct6panelDlg::OnPresetClicked);
  connect(m_keyGroup, &QButtonGroup::idClicked, this, &Ct6panelDlg::OnKeyClicked);
  for (int k = 0; k < 4; ++k) {
    connect(m_effectButtons[static_cast<std::size_t>(k)], &QAbstractButton::clicked, this,
            [this, k] { OnEffectButtonClicked(k); });
  }
  // The card's own state of these two is never read back, so every click is sent.
  connect(ControlAs<QCheckBox>(IDC_STEREO_MIX), &QCheckBox::clicked, this,
          [this](bool checked) { m_card.Get().SetMix(checked, {}); });
  connect(ControlAs<QCheckBox>(IDC_CHARGING), &QCheckBox::clicked, this,
          [this](bool checked) { m_card.Get().SetCharge(checked, {}); });
  connect(m_upgradeButton, &QPushButton::clicked, this, [this] { OnUpgradeClicked(); });
}

std::vector<QWidget*> Ct6panelDlg::ControlsOf(const FieldInfo& field) const {
  const auto buttons = [](const QButtonGroup* group) {
    const QList<QAbstractButton*> all = group->buttons();
    return std::vector<QWidget*>(all.begin(), all.end());
  };
  switch (field.control) {
    case ControlKind::kSlider:
    case ControlKind::kSwitch:
      return {Control(ControlOf(field).control)};
    case ControlKind::kChoice:
      if (field.name == "mode") return buttons(m_sceneGroup);
      return buttons(field.name == "effectTone" ? m_keyGroup : m_presetGroup);
    case ControlKind::kEffect:
      return {m_effectButtons[static_cast<std::size_t>(field.byte - 1)]};
    case ControlKind::kNone:
      break;
  }
  return {};
}

// After the device controls are all on: a field the card did not report in this link, or that its
// firmware does not know, keeps its control off (moving it would write values the card never had
// over its own), and so do the keys and the noise ranges while their switch is off.
void Ct6panelDlg::EnableReceivedControls() {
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

void Ct6panelDlg::BindSlider(const FieldInfo& field) {
  connect(ControlAs<QSlider>(ControlOf(field).control), &QSlider::valueChanged, this,
          [this, &field] { OnSliderMoved(field); });
}

void Ct6panelDlg::BindSwitch(const FieldInfo& field) {
  connect(ControlAs<QCheckBox>(ControlOf(field).control), &QCheckBox::clicked, this,
          [this, &field](bool checked) { OnSwitchClicked(field, checked); });
}

// One record goes to the card for a move, and nothing for a value the card holds already, unless
// a change of the same field still waits, which this one then overtakes. Before the card reported
// the record nothing is sent: the card's other values are not known.
void Ct6panelDlg::SetFields(std::vector<FieldSetting> settings) {
  const CardState& state = State();
  const RecordKind record = settings.front().field->record;
  if (!Contains(state.received, record)) return;
  const bool news = std::any_of(settings.begin(), settings.end(), [this, &state](const FieldSetting& setting) {
    return setting.value != state.records.ValueOf(*setting.field) || m_pendingFields.contains(setting.field);
  });
  if (!news) return;
  Trace(kSendTraces[static_cast<std::size_t>(record)]);
  std::vector<const FieldInfo*> fields;
  for (const FieldSetting& setting : settings) {
    ++m_pendingFields[setting.field];
    fields.push_back(setting.field);
  }
  m_card.Get().Set(std::move(settings), SetScope::kChangedRecords, [this, fields](const CardOutcome&) {
    for (const FieldInfo* field : fields) {
      if (--m_pendingFields[field] > 0) continue;
      m_pendingFields.erase(field);
      ShowField(*field);
    }
  });
}

// The label follows the thumb at once, whatever the card is still busy with.
void Ct6panelDlg::OnSliderMoved(const FieldInfo& field) {
  if (m_showing) return;
  const FieldControl& bound = ControlOf(field);
  const int value = ControlAs<QSlider>(bound.control)->value();
  ControlAs<QLabel>(bound.label)->setNum(value + field.shownOffset);
  SetFields({{&field, value}});
}

void Ct6panelDlg::OnSwitchClicked(const FieldInfo& field, bool checked) {
  if (field.name == "denoise_switch") Trace("denoise_switch(" + std::to_string(checked ? 1 : 0) + ")");
  ShowSwitchEffects(field, checked);
  SetFields({{&field, checked ? 1 : 0}});
}

// A scene shows the preset it remembers at once.
void Ct6panelDlg::OnSceneClicked(int scene) {
  m_showing = true;
  Check(m_presetGroup, State().records.ValueOf(ScenePresetField(scene)));
  m_showing = false;
  RelabelPresets(scene);
  SetFields({{&Field("mode"), scene}});
}

void Ct6panelDlg::OnPresetClicked(int preset) {
  const int checkedScene = m_sceneGroup->checkedId();
  const int scene = checkedScene >= 0 ? checkedScene : State().records.advanced.mode;
  SetFields({{&Field("mode"), scene}, {&ScenePresetField(scene), preset}});
}

void Ct6panelDlg::OnKeyClicked(int key) { SetFields({{&Field("effectTone"), key}}); }

void Ct6panelDlg::OnEffectButtonClicked(int buttonIndex) {
  CTeXiaoEdit chooser(State().records.ValueOf(EffectField(buttonIndex)), buttonIndex,
                      [this](int, int argument) { OnTryListen(argument); }, this);
  if (chooser.exec() != QDialog::Accepted) return;
  ApplyEffectChoice(buttonIndex, chooser.ChosenIndex());
}

void Ct6panelDlg::ApplyEffectChoice(int buttonIndex, int chosenIndex) {
  const int effect = chosenIndex + 1;
  Trace("select(" + std::to_string(effect) + ")");
  const FieldInfo& field = EffectField(buttonIndex);
  if (effect == State().records.ValueOf(field) && !m_pendingFields.contains(&field)) return;
  m_effectButtons[static_cast<std::size_t>(buttonIndex)]->setText(EffectName(effect));
  SetFields({{&field, effect}});
}

void Ct6panelDlg::OnTryListen(int index) {
  if (index < 0 || index >= kEffectCount) return;
  m_card.Get().PlayEffect(index + 1, {});
}

void Ct6panelDlg::ShowFields(const std::vector<const FieldInfo*>& fields) {
  for (const FieldInfo* field : fields) ShowField(*field);
}

// Moves the control of one field to the card's value. The control's own signals then find the
// window showing and send nothing.
void Ct6panelDlg::ShowField(const FieldInfo& field) {
  if (m_pendingFields.contains(&field)) return;
  const int value = State().records.ValueOf(field);
  const bool wasShowing = m_showing;
  m_showing = true;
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
        Check(m_keyGroup, value);
      } else {
        ShowScene();
      }
      break;
    case ControlKind::kEffect:
      m_effectButtons[static_cast<std::size_t>(field.byte - 1)]->setText(EffectName(value));
      break;
    case ControlKind::kNone:
      break;
  }
  m_showing = wasShowing;
}

void Ct6panelDlg::ShowSwitchEffects(const FieldInfo& field, bool on) {
  if (field.name == "effectSwitch") EnableKeys(on);
  if (field.name == "denoise_switch") EnableDenoiseSliders(on);
  if (field.name == "guobiao") SetGuobiaoCaption(on);
}

// The scene's radio, and its remembered preset among the presets named after it.
void Ct6panelDlg::ShowScene() {
  const int scene = State().records.advanced.mode;
  Check(m_sceneGroup, scene);
  if (scene <= 3) Check(m_presetGroup, State().records.ValueOf(ScenePresetField(scene)));
  RelabelPresets(scene);
}

void Ct6panelDlg::ShowSwitches() {
  ControlAs<QCheckBox>(IDC_STEREO_MIX)->setChecked(State().stereoMix != 0);
  ControlAs<QCheckBox>(IDC_CHARGING)->setChecked(State().charging != 0);
}

}  // namespace t6::panel
