/*
 * Binds the window's controls to the card's three records. Each handler reads the controls into
 * m_values, derives the shown labels, pushes them back, and writes the setting into an edit copy;
 * ControlToSetting, ControlToAdvanced or ControlToTexiao then compares that copy with the
 * last-sent copy and sends the record only when it differs and the card has sent that record in
 * this link. Slider handlers return while m_pushing is set, because PushValues moving a slider
 * raises valueChanged. Stereo mix and charging skip the records and are sent on every click.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

#include <cstring>

#include "panel/app/control_ids.h"
#include "panel/app/ct6panel_dlg.h"
#include "panel/controls/effect_names.h"
#include "panel/controls/round_button.h"
#include "panel/controls/texiao_edit.h"

namespace t6::panel {

namespace {

// True when the edit copy holds something the card has not been sent; the last-sent copy then
// takes it, whether or not the card can be told yet.
template <typename Record>
bool TakeChange(const Record& edit, Record& lastSent) {
  // Byte-for-byte comparison: any differing byte counts as a change.
  if (std::memcmp(&edit, &lastSent, sizeof(Record)) == 0) return false;
  lastSent = edit;
  return true;
}

// Conversion to an unsigned byte keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value); }

// The remembered preset of each scene lives in bytes 1..4 of the settings record.
std::uint8_t& ScenePreset(AdvancedParams& record, int scene) {
  // Any scene other than 0, 1 or 2 uses the custom slot.
  switch (scene) {
    case 0:
      return record.chatMode;
    case 1:
      return record.singMode;
    case 2:
      return record.hanmaiMode;
    default:
      return record.customMode;
  }
}

}  // namespace

void Ct6panelDlg::ControlToSetting() {
  // TakeChange runs first, so the change is kept as last sent even when nothing can be sent; no
  // reverb record is written before the card has sent its own in this link.
  if (!TakeChange(m_reverbEdit, m_reverbSent) || !m_engine.RecordReceived(RecordKind::kReverb)) return;
  Trace("ControlToSetting");
  m_engine.SetPara(m_reverbSent);
}

void Ct6panelDlg::ControlToAdvanced() {
  if (!TakeChange(m_advancedEdit, m_advancedSent) || !m_engine.RecordReceived(RecordKind::kAdvanced)) return;
  Trace("ControlToAdvanced");
  m_engine.SetAdvanced(m_advancedSent);
}

void Ct6panelDlg::ControlToTexiao() {
  if (!TakeChange(m_texiaoEdit, m_texiaoSent) || !m_engine.RecordReceived(RecordKind::kTexiao)) return;
  Trace("ControlToTexiao");
  m_engine.SetTexiao(m_texiaoSent);
}

void Ct6panelDlg::ConnectHandlers() {
  // The clicked id is ignored: ReadControls takes each group's checked id.
  connect(m_sceneGroup, &QButtonGroup::idClicked, this, [this] { OnSceneClicked(); });
  connect(m_presetGroup, &QButtonGroup::idClicked, this, [this] { OnPresetClicked(); });
  connect(m_keyGroup, &QButtonGroup::idClicked, this, [this] { OnKeyClicked(); });
  for (QSlider* slider : m_volumeSliders) connect(slider, &QSlider::valueChanged, this, [this] { OnVolumeMoved(); });
  for (QSlider* slider : m_reverbSliders) connect(slider, &QSlider::valueChanged, this, [this] { OnReverbMoved(); });
  const auto onSlider = [this](int id, void (Ct6panelDlg::*handler)()) {
    connect(ControlAs<QSlider>(id), &QSlider::valueChanged, this, [this, handler] { (this->*handler)(); });
  };
  onSlider(IDC_PITCH, &Ct6panelDlg::OnPitchMoved);
  onSlider(IDC_DENOISE_RANGE, &Ct6panelDlg::OnDenoiseRangeMoved);
  onSlider(IDC_NOISE_FLOOR, &Ct6panelDlg::OnNoiseFloorMoved);
  onSlider(IDC_EFFECT_VOLUME, &Ct6panelDlg::OnEffectVolumeMoved);
  // clicked, unlike toggled, is not raised by setChecked, so PushValues cannot start these
  // handlers and they need no m_pushing guard.
  for (const int id : {IDC_DUCKING, IDC_PROMPT_TONE, IDC_IN_EAR, IDC_GUOBIAO, IDC_EFFECT_SWITCH, IDC_DENOISE_SWITCH}) {
    connect(ControlAs<QCheckBox>(id), &QCheckBox::clicked, this, [this, id] { OnAdvancedSwitchClicked(id); });
  }
  connect(ControlAs<QCheckBox>(IDC_STEREO_MIX), &QCheckBox::clicked, this, [this] { OnStereoMixClicked(); });
  connect(ControlAs<QCheckBox>(IDC_CHARGING), &QCheckBox::clicked, this, [this] { OnChargingClicked(); });
  for (int k = 0; k < 4; ++k) {
    connect(m_effectButtons[static_cast<std::size_t>(k)], &QAbstractButton::clicked, this,
            [this, k] { OnEffectButtonClicked(k); });
  }
  connect(m_upgradeButton, &QPushButton::clicked, this, [this] { OnUpgradeClicked(); });
}

void Ct6panelDlg::OnSceneClicked() {
  ReadControls();
  // Choosing a scene shows the preset remembered for it: scene 1 takes singMode's byte, and
  // PushValues checks no radio when no radio has that index.
  m_values.preset = ScenePreset(m_advancedEdit, m_values.scene);
  PushValues();
  RelabelPresets();
  // The scene is written after relabelling, so the send carries both the new mode and the
  // unchanged preset slots.
  m_advancedEdit.mode = Byte(m_values.scene);
  ControlToAdvanced();
}

void Ct6panelDlg::OnPresetClicked() {
  ReadControls();
  m_advancedEdit.mode = Byte(m_values.scene);
  ScenePreset(m_advancedEdit, m_values.scene) = Byte(m_values.preset);
  ControlToAdvanced();
}

void Ct6panelDlg::OnVolumeMoved() {
  if (m_pushing) return;
  ReadControls();
  // The sliders run opposite to the labels: position 0 shows 9 and position 3 shows 6.
  for (std::size_t i = 0; i < 4; ++i) m_values.volumeLabel[i] = 9 - m_values.volumePosition[i];
  PushValues();
  m_advancedEdit.monitorVol = Byte(m_values.volumeLabel[0]);
  m_advancedEdit.micVol = Byte(m_values.volumeLabel[1]);
  m_advancedEdit.musicVol = Byte(m_values.volumeLabel[2]);
  m_advancedEdit.recordVol = Byte(m_values.volumeLabel[3]);
  ControlToAdvanced();
}

void Ct6panelDlg::OnReverbMoved() {
  if (m_pushing) return;
  ReadControls();
  // The first reverb slider counts from 16, the other three from 21: position 5 gives 11 for the
  // first and 16 for the others.
  m_values.reverbLabel[0] = 16 - m_values.reverbPosition[0];
  for (std::size_t i = 1; i < 4; ++i) m_values.reverbLabel[i] = 21 - m_values.reverbPosition[i];
  PushValues();
  m_reverbEdit.rebvol = Byte(m_values.reverbLabel[0]);
  m_reverbEdit.delay = Byte(m_values.reverbLabel[1]);
  m_reverbEdit.hpfCutoff = Byte(m_values.reverbLabel[2]);
  m_reverbEdit.lpfCutoff = Byte(m_values.reverbLabel[3]);
  ControlToSetting();
}

void Ct6panelDlg::OnPitchMoved() {
  if (m_pushing) return;
  ReadControls();
  // The label is centred on 4: position 4 shows 0 and position 0 shows -4, while the card gets the
  // raw position.
  m_values.pitchLabel = m_values.pitch - 4;
  PushValues();
  m_advancedEdit.eqTone = Byte(m_values.pitch);
  ControlToAdvanced();
}

void Ct6panelDlg::OnDenoiseRangeMoved() {
  if (m_pushing) return;
  ReadControls();
  m_values.denoiseRangeLabel = m_values.denoiseRange;
  PushValues();
  m_advancedEdit.denoise_thr = Byte(m_values.denoiseRange);
  ControlToAdvanced();
}

void Ct6panelDlg::OnNoiseFloorMoved() {
  if (m_pushing) return;
  ReadControls();
  m_values.noiseFloorLabel = m_values.noiseFloor;
  PushValues();
  m_advancedEdit.noise_ctr = Byte(m_values.noiseFloor);
  ControlToAdvanced();
}

void Ct6panelDlg::OnEffectVolumeMoved() {
  if (m_pushing) return;
  ReadControls();
  m_values.effectVolumeLabel = m_values.effectVolume;
  PushValues();
  m_texiaoEdit.texiaoVol = Byte(m_values.effectVolume);
  ControlToTexiao();
}

void Ct6panelDlg::OnAdvancedSwitchClicked(int id) {
  ReadControls();
  switch (id) {
    case IDC_DUCKING:
      m_advancedEdit.dondge_en = Byte(m_values.ducking);
      break;
    case IDC_PROMPT_TONE:
      m_advancedEdit.promptSwitch = Byte(m_values.promptTone);
      break;
    case IDC_IN_EAR:
      m_advancedEdit.erfan = Byte(m_values.inEar);
      break;
    case IDC_GUOBIAO:
      // The caption follows the box's new state before the byte is written.
      SetGuobiaoCaption();
      m_advancedEdit.guobiao = Byte(m_values.guobiao);
      break;
    case IDC_EFFECT_SWITCH:
      m_advancedEdit.effectSwitch = Byte(m_values.effectSwitch);
      // Sent here and returned early, so that the keys are enabled only after the send and the
      // shared send below does not run twice.
      ControlToAdvanced();
      EnableKeys(m_values.effectSwitch != 0);
      return;
    case IDC_DENOISE_SWITCH:
      Trace("denoise_switch(" + std::to_string(m_values.denoiseSwitch) + ")");
      EnableDenoiseSliders(m_values.denoiseSwitch != 0);
      m_advancedEdit.denoise_switch = Byte(m_values.denoiseSwitch);
      break;
    // An id not bound above changes nothing.
    default:
      return;
  }
  ControlToAdvanced();
}

void Ct6panelDlg::OnKeyClicked() {
  ReadControls();
  m_advancedEdit.effectTone = Byte(m_values.key);
  ControlToAdvanced();
}

// The card's own state of these two is never read back, so every click is sent.
void Ct6panelDlg::OnStereoMixClicked() {
  ReadControls();
  // The whole current state of the box is sent, not a toggle.
  m_engine.SetMix(m_values.stereoMix);
}

void Ct6panelDlg::OnChargingClicked() {
  ReadControls();
  m_engine.SetCharge(m_values.charging);
}

void Ct6panelDlg::OnEffectButtonClicked(int buttonIndex) {
  // The chooser starts at this button's current effect code, and the events it raises go to
  // OnEngineEvent.
  CTeXiaoEdit chooser(m_texiaoEdit.texiaoIdx[buttonIndex], buttonIndex,
                      [this](int code, int argument) { OnEngineEvent(code, argument); }, this);
  if (chooser.exec() != QDialog::Accepted) return;
  ApplyEffectChoice(buttonIndex, chooser.ChosenIndex());
}

void Ct6panelDlg::ApplyEffectChoice(int buttonIndex, int chosenIndex) {
  // List indices start at 0 and effect codes at 1: index 0 is effect 1.
  const int effect = chosenIndex + 1;
  Trace("select(" + std::to_string(effect) + ")");
  // Choosing the effect already set neither relabels nor sends.
  if (effect == m_texiaoEdit.texiaoIdx[buttonIndex]) return;
  m_texiaoEdit.texiaoIdx[buttonIndex] = Byte(effect);
  RelabelEffectButtons();
  ControlToTexiao();
}

void Ct6panelDlg::RelabelEffectButtons() {
  // Labels come from the edit copy, so a button shows its choice even when the card has not been
  // told.
  for (std::size_t k = 0; k < 4; ++k) m_effectButtons[k]->setText(EffectName(m_texiaoEdit.texiaoIdx[k]));
}

}  // namespace t6::panel
