#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/base/visible_text.h"
#include "panel/window/dialog_page.h"
#include "panel/window/panel_window.h"

namespace t6::panel {

void PanelWindow::OnCardChanged(const CardState& state, const CardChanges& changes) {
  if (changes.Has(CardChanges::kConnection) && !state.connected) OnCardGone();
  if (changes.Has(CardChanges::kBattery) && state.batteryVolts) {
    page_->Battery()->setText(VoltsText(*state.batteryVolts));
  }
  if (changes.Has(CardChanges::kBattery) || changes.Has(CardChanges::kConnection)) {
    trayBattery_.Follow(state, card_.BatteryLow());
    if (trayIcon_) trayBattery_.ShowOn(*trayIcon_, windowIcon());
  }
  if (changes.Has(CardChanges::kIdentity) && state.identified && restartTimer_->isActive()) {
    restartTimer_->stop();
    page_->Status()->setText(tr("固件已更新到 %1").arg(QString::fromStdString(VisibleText(state.identity.firmwareVersion))));
  }
  if (changes.Has(CardChanges::kReply)) OnReply();
  // A link that ends takes its write with it.
  if (changes.Has(CardChanges::kWrite) || changes.Has(CardChanges::kProgress) || changes.Has(CardChanges::kConnection)) {
    OnWrite();
  }
}

// A record the card sent that does not pass its checks, or an error it reports during a write.
// Shown without a modal loop of its own, so that nothing waits for the click.
void PanelWindow::OnCardFailed(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok, this);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// Every parameter reply is dumped whole and, unless a write runs, turns on the controls of what the
// card reported so far, also after a write the card answered by bringing its link up again without
// leaving. The controls show the values themselves.
void PanelWindow::OnReply() {
  const CardState& state = State();
  for (const RecordKind kind : state.table->Records()) dumper_.Dump(*settings_.trace, *state.table, kind, state.records.Bytes(kind));
  if (!Updating()) EnableDeviceControls(true);
}

// A write started by the window or over the bus alike: the controls stay off until the card is
// found again.
void PanelWindow::OnWrite() {
  const std::optional<WriteProgress>& write = State().write;
  if (!write) {
    writing_ = false;
    silenceShown_ = false;
    return;
  }
  if (!writing_) {
    writing_ = true;
    restartTimer_->stop();
    EnableDeviceControls(false);
    page_->Upgrade()->setEnabled(false);
    updateOverShown_ = false;
    ShowConnectedStatus();
  }
  // The waiting command goes on being sent; the user hears why nothing moves.
  if (write->silent != silenceShown_) {
    silenceShown_ = write->silent;
    if (write->silent) {
      page_->Status()->setText(tr("声卡没有应答，正在重试…"));
    } else {
      ShowConnectedStatus();
    }
  }
  if (write->updateOverSent) {
    if (!updateOverShown_) SetPercentText(tr("下载完成，等待写入"));
    updateOverShown_ = true;
    return;
  }
  if (page_->Progress()->value() == write->percent) return;
  page_->Progress()->setValue(write->percent);
  SetPercentText(QString::number(write->percent) + QStringLiteral("%"));
}

// Success is shown only for an image the card took whole: a confirmation that comes before the
// image was sent confirms nothing. The card then restarts into it.
void PanelWindow::OnWriteEnded(const CardOutcome& outcome) {
  if (outcome.refusal == CardRefusal::kAnsweredEarly) Trace("the card confirmed an image that was not written whole");
  if (silenceShown_ && Connected()) ShowConnectedStatus();
  silenceShown_ = false;
  if (outcome.Ok()) {
    page_->Progress()->setValue(100);
    SetPercentText(tr("写入完成，更新成功"));
    restartTimer_->start(kRestartWaitMs);
    return;
  }
  if (Connected()) OnWriteFailed(outcome);
}

// The card stays connected and was sent nothing that commits the image: the window says what it
// answered, and the controls and the offer come back.
void PanelWindow::OnWriteFailed(const CardOutcome& outcome) {
  const BlockAnswer& block = outcome.block;
  const QString status = outcome.status ? QStringLiteral("0x%1").arg(*outcome.status, 2, 16, QLatin1Char('0')) : QString();
  QString text;
  switch (outcome.refusal) {
    case CardRefusal::kBlockMoved:
      text = tr("固件写入失败：声卡确认了偏移 %1，应为 %2；固件未提交，请再点击更新重试")
                 .arg(block.cardOffset)
                 .arg(block.sentOffset);
      break;
    case CardRefusal::kBlockOverstated:
      text = tr("固件写入失败：声卡在偏移 %1 确认了 %2 字节，应为 %3 字节；固件未提交，请再点击更新重试")
                 .arg(block.sentOffset)
                 .arg(block.cardCount)
                 .arg(block.sentCount);
      break;
    case CardRefusal::kAnsweredEarly:
      text = tr("固件写入失败：固件还没有发送完，声卡就回答了写入结束（%1）；请再点击更新重试").arg(status);
      break;
    case CardRefusal::kNotConfirmed:
      text = outcome.status ? tr("固件写入失败：声卡没有确认写入的固件（%1）；请再点击更新重试").arg(status)
                            : tr("固件写入失败：声卡没有确认写入的固件；请再点击更新重试");
      break;
    default:
      // The card's own words are in a box already.
      break;
  }
  page_->Status()->setText(tr("固件写入失败"));
  if (!text.isEmpty()) OnCardFailed(text);
  if (State().received != RecordSet{}) EnableDeviceControls(true);
  page_->Upgrade()->setEnabled(card_.Offer().Held());
}

}  // namespace t6::panel
