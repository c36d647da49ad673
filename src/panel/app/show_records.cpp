/*
 * Copies records the card reported into the dialog's values, then pushes those values to the
 * controls. Most sliders run inverted: the position is a maximum minus the value, while the label
 * shows the value itself.
 */
#include <QButtonGroup>

#include "panel/app/control_ids.h"
#include "panel/app/ct6panel_dlg.h"

namespace t6::panel {

void Ct6panelDlg::ShowReverb(const ReverbParams& record) {
  const std::uint8_t values[] = {record.rebvol, record.delay, record.hpfCutoff, record.lpfCutoff};
  m_values.reverbLabel[0] = values[0];
  // Reverb volume counts down from 16, so a volume of 10 puts the slider at 6. The other three
  // count down from 21, so a delay of 5 gives 16.
  m_values.reverbPosition[0] = 16 - values[0];
  for (std::size_t i = 1; i < 4; ++i) {
    m_values.reverbLabel[i] = values[i];
    m_values.reverbPosition[i] = 21 - values[i];
  }
  PushValues();
}

void Ct6panelDlg::ShowAdvanced(const AdvancedParams& record) {
  DialogValues& v = m_values;
  v.scene = record.mode;
  const std::uint8_t presets[] = {record.chatMode, record.singMode, record.hanmaiMode, record.customMode};
  // A mode above 3 leaves the preset as it was, so the lookup never goes past the four presets.
  if (record.mode <= 3) v.preset = presets[record.mode];
  const std::uint8_t volumes[] = {record.monitorVol, record.micVol, record.musicVol, record.recordVol};
  for (std::size_t i = 0; i < 4; ++i) {
    v.volumeLabel[i] = volumes[i];
    // A volume of 9 puts the slider at 0, and a volume of 0 puts it at 9.
    v.volumePosition[i] = 9 - volumes[i];
  }
  v.effectSwitch = record.effectSwitch;
  v.key = record.effectTone;
  v.pitch = record.eqTone;
  // The label is shifted by 4, so a tone of 4 shows as 0 and a tone of 6 shows as 2.
  v.pitchLabel = record.eqTone - 4;
  v.ducking = record.dondge_en;
  v.guobiao = record.guobiao;
  v.inEar = record.erfan;
  v.promptTone = record.promptSwitch;
  v.autoTouchApp = record.autoTouchApp;
  v.denoiseRange = record.denoise_thr;
  v.denoiseRangeLabel = record.denoise_thr;
  v.denoiseSwitch = record.denoise_switch;
  v.noiseFloor = record.noise_ctr;
  v.noiseFloorLabel = record.noise_ctr;
  EnableDenoiseSliders(record.denoise_switch != 0);
  RelabelPresets();
  SetGuobiaoCaption();
  EnableKeys(record.effectSwitch != 0);
  PushValues();
}

// Effect volume is not inverted: the slider and the label both take the raw value.
void Ct6panelDlg::ShowTexiao(const TexiaoParams& record) {
  m_values.effectVolume = record.texiaoVol;
  m_values.effectVolumeLabel = record.texiaoVol;
  RelabelEffectButtons();
  PushValues();
}

}  // namespace t6::panel
