#include <QLabel>
#include <QProgressBar>

#include "core/device/opcodes.h"
#include "panel/app/control_ids.h"
#include "panel/app/ct6panel_dlg.h"

namespace t6::panel {

namespace {

// The bytes of one of the three records, writable when the records are.
template <typename Reverb, typename Advanced, typename Texiao>
auto BytesOfKind(RecordKind kind, Reverb& reverb, Advanced& advanced, Texiao& texiao) -> decltype(RecordBytes(reverb)) {
  switch (kind) {
    case RecordKind::kReverb:
      return RecordBytes(reverb);
    case RecordKind::kAdvanced:
      return RecordBytes(advanced);
    case RecordKind::kTexiao:
      return RecordBytes(texiao);
  }
  return {};
}

}  // namespace

std::span<const std::uint8_t> Ct6panelDlg::LastSentBytes(RecordKind kind) const {
  return BytesOfKind(kind, m_reverbSent, m_advancedSent, m_texiaoSent);
}

QString Ct6panelDlg::BatteryText() const { return ControlAs<QLabel>(IDC_BATTERY)->text(); }

int Ct6panelDlg::ProgressShown() const { return m_progress->value(); }

bool Ct6panelDlg::Updating() const {
  switch (m_engine.CurrentStep()) {
    case kStepUpdateStart:
    case kStepUpdateErase:
    case kStepUpdateBlock:
    case kStepUpdateOver:
      return true;
    default:
      return false;
  }
}

bool Ct6panelDlg::FirmwareWrittenWhole() const {
  return m_engine.UpdateOverStatus() == kStatusOk && ImageSentWhole();
}

// Both copies take the change, as a record received from the card would, so that the controls'
// read-back of what they are about to show finds nothing to send of its own.
void Ct6panelDlg::ApplyBusChanges(std::span<const bus::FieldChange> changes) {
  bool touched[3] = {false, false, false};
  for (const bus::FieldChange& change : changes) {
    BytesOfKind(change.kind, m_reverbSent, m_advancedSent, m_texiaoSent)[change.field->byte] = change.value;
    touched[static_cast<int>(change.kind)] = true;
  }
  Trace("bus Set");
  if (touched[static_cast<int>(RecordKind::kReverb)]) {
    m_reverbEdit = m_reverbSent;
    ShowReverb(m_reverbSent);
  }
  if (touched[static_cast<int>(RecordKind::kAdvanced)]) {
    m_advancedEdit = m_advancedSent;
    ShowAdvanced(m_advancedSent);
  }
  if (touched[static_cast<int>(RecordKind::kTexiao)]) {
    m_texiaoEdit = m_texiaoSent;
    ShowTexiao(m_texiaoSent);
  }
  Q_EMIT cardStateChanged();
}

// What the window last sent is written, the user's changes since the bus's own included.
void Ct6panelDlg::SendRecord(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      m_engine.SetPara(m_reverbSent);
      return;
    case RecordKind::kAdvanced:
      m_engine.SetAdvanced(m_advancedSent);
      return;
    case RecordKind::kTexiao:
      m_engine.SetTexiao(m_texiaoSent);
      return;
  }
}

void Ct6panelDlg::SetMixFromBus(bool on) {
  m_values.stereoMix = on ? 1 : 0;
  PushValues();
  m_engine.SetMix(m_values.stereoMix);
}

void Ct6panelDlg::SetChargeFromBus(bool on) {
  m_values.charging = on ? 1 : 0;
  PushValues();
  m_engine.SetCharge(m_values.charging);
}

void Ct6panelDlg::PlayEffect(int effect) { m_engine.TryListen(effect); }

}  // namespace t6::panel
