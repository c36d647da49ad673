#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "panel/window/control_ids.h"
#include "panel/window/ct6panel_dlg.h"

namespace t6::panel {

void Ct6panelDlg::OnCardChanged(const CardState& state, const CardChanges& changes) {
  if (changes.Has(CardChanges::kConnection) && !state.connected) OnCardGone();
  if (changes.Has(CardChanges::kBattery) && state.batteryVolts) {
    ControlAs<QLabel>(IDC_BATTERY)->setText(QString::asprintf("%1.2f V", *state.batteryVolts));
  }
  if (changes.Has(CardChanges::kBattery) || changes.Has(CardChanges::kConnection)) {
    m_trayBattery.Follow(state, m_card.BatteryLow());
    if (m_trayIcon) m_trayBattery.ShowOn(*m_trayIcon, windowIcon());
  }
  if (changes.Has(CardChanges::kSerial) && state.connected) StartFirmwareCheck();
  if (changes.Has(CardChanges::kRecords)) OnRecords(changes);
  if (changes.Has(CardChanges::kSwitches)) ShowSwitches();
  // A link that ends takes its write with it.
  if (changes.Has(CardChanges::kWrite) || changes.Has(CardChanges::kProgress) || changes.Has(CardChanges::kConnection)) {
    OnWrite();
  }
}

// A record the card sent that does not pass its checks, or an error it reports during a write.
// Shown without a modal loop of its own, so that nothing waits for the click.
void Ct6panelDlg::OnCardFailed(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok, this);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// A parameter reply is dumped whole and enables the controls of what it brought; then only the
// fields whose values moved are shown, so the card's echo of the user's own change moves nothing.
void Ct6panelDlg::OnRecords(const CardChanges& changes) {
  const CardState& state = State();
  if (state.received != m_recordsSeen) {
    m_recordsSeen = state.received;
    for (const RecordKind kind : kRecordKinds) m_dumper.Dump(*m_settings.trace, kind, state.records.Bytes(kind));
    if (!Control(kSceneIds[0])->isEnabled()) EnableReceivedControls();
  }
  ShowFields(changes.fields);
}

// A write started by the window or over the bus alike: the controls stay off until the card is
// found again, and the machine does not sleep while the write runs.
void Ct6panelDlg::OnWrite() {
  const std::optional<WriteProgress>& write = State().write;
  if (!write) {
    m_writing = false;
    m_sleepLock.Release();
    return;
  }
  if (!m_writing) {
    m_writing = true;
    EnableDeviceControls(false);
    m_upgradeButton->setEnabled(false);
    m_updateOverShown = false;
    m_sleepLock.Take(*m_settings.trace);
  }
  if (write->updateOverSent) {
    if (!m_updateOverShown) SetPercentText(tr("下载完成，等待写入"));
    m_updateOverShown = true;
    return;
  }
  if (m_progress->value() == write->percent) return;
  m_progress->setValue(write->percent);
  SetPercentText(QString::number(write->percent) + QStringLiteral("%"));
}

// Success is shown only for an image the card took whole: a confirmation that comes before the
// image was sent confirms nothing.
void Ct6panelDlg::OnWriteEnded(const CardOutcome& outcome) {
  if (outcome.refusal == CardRefusal::kAnsweredEarly) Trace("the card confirmed an image that was not written whole");
  if (outcome.Ok()) SetPercentText(tr("写入完成，更新成功"));
}

}  // namespace t6::panel
