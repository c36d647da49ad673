#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "panel/window/dialog_page.h"
#include "panel/window/panel_window.h"
#include "panel/window/prompt_texts.h"

namespace t6::panel {

void PanelWindow::ShowOffer() {
  const bool held = card_.Offer().Held();
  page_->Upgrade()->setText(held ? tr("有新版本,点击更新") : tr("无新版本"));
  page_->Upgrade()->setEnabled(held);
}

// The service's texts are shown as they are, never as rich text: an offer must not be able to
// hide the version lines or bring a link of its own into the box. The card judges the battery;
// the window says why when it is too low.
void PanelWindow::OnUpgradeClicked() {
  const OfferedFirmware& offer = card_.Offer();
  if (!offer.Held()) return;
  const QString text = QString::fromStdString(
      UpgradePromptText(offer.Description(), State().identity.firmwareVersion, offer.SoftwareVersion()));
  QMessageBox box(QMessageBox::Question, tr("更新提醒"), text, QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("upgradePrompt"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setDetailedText(QStringLiteral("SHA-256: ") + QString::fromStdString(offer.Sha256()));
  if (box.exec() != QMessageBox::Ok) return;
  // The card may have gone while the question was open, and its offer with it: the write is
  // refused then, with nothing to say.
  card_.FlashOffer([window = QPointer<PanelWindow>(this)](const CardOutcome& outcome) {
    if (window && outcome.refusal == CardRefusal::kBatteryLow) window->ShowLowBattery(outcome.volts);
  });
}

// Opened without a modal loop of its own: the write's refusal needs no answer.
void PanelWindow::ShowLowBattery(double volts) {
  const QString text = tr("电池电量低（%1 V），请先充电再更新固件").arg(volts, 0, 'f', 2);
  auto* box = new QMessageBox(QMessageBox::Warning, tr("更新提醒"), text, QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("lowBatteryBox"));
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace t6::panel
