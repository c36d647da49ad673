#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

#include "core/net/version_service.h"
#include "panel/window/panel_window.h"
#include "panel/window/prompt_texts.h"

namespace t6::panel {

namespace {

HttpContext WorkerContext(const PanelSettings& settings, HttpAbort& abort) {
  HttpContext context;
  context.trace = settings.trace;
  context.abort = &abort;
  context.dnsOverHttpsUrl = settings.dnsOverHttpsUrl;
  return context;
}

}  // namespace

// The check reads the card's versions once, here, and hands a verified image back to the window
// thread; one that arrives after the card went or was opened anew is dropped there.
void PanelWindow::StartFirmwareCheck() {
  const std::string hardware = State().identity.hardwareVersion;
  const std::string firmware = State().identity.firmwareVersion;
  const std::uint64_t connection = connection_;
  firmwareCheck_.Start([this, hardware, firmware, connection, url = settings_.serviceUrl](HttpAbort& abort) {
    FirmwareCheckResult result = CheckFirmwareVersion(hardware, firmware, url, WorkerContext(settings_, abort));
    if (result.outcome == FirmwareCheckResult::Outcome::kUntrusted) settings_.trace->WriteLine("firmware offer refused: " + result.reason);
    if (!result.offer || abort.Aborted()) return;
    mailbox_->Post([this, connection, offer = std::move(*result.offer)]() mutable {
      OnFirmwareOffer(connection, std::move(offer));
    });
  });
}

void PanelWindow::OnFirmwareOffer(std::uint64_t connection, FirmwareOffer offer) {
  if (connection != connection_ || !Connected()) return;
  if (offer.image.empty() || offer.image.size() > kMaxImageBytes) return;
  std::fill(firmwareImage_.begin(), firmwareImage_.end(), 0);
  std::copy(offer.image.begin(), offer.image.end(), firmwareImage_.begin());
  firmwareSize_ = static_cast<std::uint32_t>(offer.image.size());
  offerDescription_ = std::move(offer.description);
  offerSoftwareVersion_ = std::move(offer.softwareVersion);
  offerSha256_ = std::move(offer.sha256);
  upgradeButton_->setText(tr("有新版本,点击更新"));
  upgradeButton_->setEnabled(true);
}

QString PanelWindow::UpgradePromptText() const {
  return QString::fromStdString(
      panel::UpgradePromptText(offerDescription_, State().identity.firmwareVersion, offerSoftwareVersion_));
}

// The service's texts are shown as they are, never as rich text: an offer must not be able to
// hide the version lines or bring a link of its own into the box.
void PanelWindow::OnUpgradeClicked() {
  if (firmwareSize_ == 0 || firmwareSize_ > kMaxImageBytes) return;
  QMessageBox box(QMessageBox::Question, tr("更新提醒"), UpgradePromptText(),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("upgradePrompt"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setDetailedText(QStringLiteral("SHA-256: ") + QString::fromStdString(offerSha256_));
  if (box.exec() == QMessageBox::Ok) StartFirmwareUpdate();
}

void PanelWindow::StartFirmwareUpdate() {
  // The card may have gone while the question was open.
  if (firmwareSize_ == 0 || !Connected()) return;
  WriteFirmware(std::span<const std::uint8_t>(firmwareImage_.data(), firmwareSize_));
}

// The card judges the battery; the window says why when it is too low. The card keeps its own
// copy of the image: the offer the upgrade button holds stays as it was.
void PanelWindow::WriteFirmware(std::span<const std::uint8_t> image) {
  card_.Flash(std::vector<std::uint8_t>(image.begin(), image.end()), FlashOptions{}, [this](const CardOutcome& outcome) {
    if (outcome.refusal == CardRefusal::kBatteryLow) ShowLowBattery(outcome.volts);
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

void PanelWindow::StartPanelCheck() {
  panelCheck_.Start([this, url = settings_.serviceUrl, path = settings_.settingsPath, today = lastDate_](HttpAbort& abort) {
    std::optional<PanelOffer> offer = CheckPanelVersion(url, path, today, WorkerContext(settings_, abort));
    if (!offer || abort.Aborted()) return;
    mailbox_->Post([this, found = std::move(*offer)] { OnPanelOffer(found); });
  });
}

void PanelWindow::OnPanelOffer(PanelOffer offer) {
  const QString text = QString::fromStdString(PanelReleasePromptText(offer.softwareVersion, MakerSiteHost()));
  QMessageBox box(QMessageBox::NoIcon, tr("新面板提醒"), text, QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("panelReleasePrompt"));
  box.setTextFormat(Qt::PlainText);
  if (box.exec() != QMessageBox::Ok) return;
  // Only web addresses ever reach the browser.
  if (IsWebAddress(offer.pageAddress)) QDesktopServices::openUrl(QUrl(QString::fromStdString(offer.pageAddress)));
}

}  // namespace t6::panel
