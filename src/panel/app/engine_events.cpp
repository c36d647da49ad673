#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <cstring>

#include "panel/app/control_ids.h"
#include "panel/app/ct6panel_dlg.h"

namespace t6::panel {

namespace {

template <typename Record>
bool Differs(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof(Record)) != 0;
}

}  // namespace

void Ct6panelDlg::OnEngineEvent(int code, int argument) {
  switch (code) {
    case EV_BATTERY:
      ControlAs<QLabel>(IDC_BATTERY)->setText(QString::fromStdString(m_engine.BatteryText()));
      break;
    case EV_SERIAL:
      StartFirmwareCheck();
      break;
    case EV_RECORDS:
      OnRecords();
      break;
    case EV_STEP:
      OnStep(argument);
      break;
    case EV_TRY_LISTEN:
      OnTryListen(argument);
      break;
    default:
      break;
  }
  Q_EMIT cardStateChanged();
}

// A record the card sent that does not pass its checks. Shown without a modal loop of its own:
// this runs inside the engine, which must not be entered again while it waits for a click.
void Ct6panelDlg::OnEngineError(std::string_view text) {
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Error"), shown, QMessageBox::Ok, this);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  Q_EMIT engineFailed(shown);
}

void Ct6panelDlg::OnRecords() {
  const ReverbParams reverb = m_engine.ReceivedReverb();
  const AdvancedParams advanced = m_engine.ReceivedAdvanced();
  const TexiaoParams texiao = m_engine.ReceivedTexiao();
  m_dumper.Dump(*m_settings.trace, RecordKind::kReverb, RecordBytes(reverb));
  m_dumper.Dump(*m_settings.trace, RecordKind::kAdvanced, RecordBytes(advanced));
  m_dumper.Dump(*m_settings.trace, RecordKind::kTexiao, RecordBytes(texiao));
  if (!Control(kSceneIds[0])->isEnabled()) EnableReceivedControls();
  if (m_engine.RecordReceived(RecordKind::kReverb) && Differs(reverb, m_reverbSent)) {
    m_reverbSent = m_reverbEdit = reverb;
    ShowReverb(reverb);
  }
  if (m_engine.RecordReceived(RecordKind::kAdvanced) && Differs(advanced, m_advancedSent)) {
    m_advancedSent = m_advancedEdit = advanced;
    ShowAdvanced(advanced);
  }
  if (m_engine.RecordReceived(RecordKind::kTexiao) && Differs(texiao, m_texiaoSent)) {
    m_texiaoSent = m_texiaoEdit = texiao;
    ShowTexiao(texiao);
  }
}

void Ct6panelDlg::OnStep(int subCode) {
  switch (subCode) {
    case STEP_SENT:
      WritePending();
      ArmStepTimer(kStepPeriodMs);
      return;
    case STEP_PROGRESS:
      m_progress->setValue(m_engine.ProgressPercent());
      SetPercentText(QString::number(m_engine.ProgressPercent()) + QStringLiteral("%"));
      ArmStepTimer(kStepPeriodMs);
      return;
    case STEP_UPDATE_OVER_SENT:
      m_updateOverSent = true;
      SetPercentText(tr("下载完成，等待写入"));
      ArmStepTimer(kUpdateOverPeriodMs);
      return;
    case STEP_UPDATE_DONE:
      OnUpdateConfirmed();
      return;
    default:
      return;
  }
}

// Success is shown only for an image the card took whole: a confirmation that comes before the
// image was sent, or after a block the card took otherwise than it was sent, confirms nothing.
void Ct6panelDlg::OnUpdateConfirmed() {
  if (!ImageSentWhole()) {
    Trace("the card confirmed an image that was not written whole");
    return;
  }
  SetPercentText(tr("写入完成，更新成功"));
}

bool Ct6panelDlg::ImageSentWhole() const { return m_updateOverSent && !m_engine.FirstBlockMismatch(); }

void Ct6panelDlg::OnTryListen(int argument) {
  if (static_cast<unsigned>(argument) > 35) return;
  m_engine.TryListen(argument + 1);
}

void Ct6panelDlg::WritePending() {
  const auto pending = m_engine.PendingPacket();
  if (!pending.empty()) m_device.WriteReport(pending);
  m_engine.ClearPending();
}

// An idle engine would only run its empty step again every second, sending nothing: the timer
// rests until the engine has a step to repeat, so an idle window sleeps.
void Ct6panelDlg::ArmStepTimer(int milliseconds) {
  if (m_engine.CurrentStep() == kStepIdle) {
    m_stepTimer->stop();
    return;
  }
  m_stepTimer->start(milliseconds);
}

void Ct6panelDlg::OnStepTimer() {
  m_engine.RunStep();
  const auto pending = m_engine.PendingPacket();
  if (!pending.empty()) m_device.WriteReport(pending);
}

void Ct6panelDlg::OnHidInput(const std::vector<std::uint8_t>& report) {
  m_engine.OnReport(report);
  WritePending();
  // The card's acknowledgement makes the engine idle without an event of its own.
  Q_EMIT cardStateChanged();
}

}  // namespace t6::panel
