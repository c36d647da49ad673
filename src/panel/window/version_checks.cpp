#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

#include "core/net/version_service.h"
#include "panel/window/ct6panel_dlg.h"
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
void Ct6panelDlg::StartFirmwareCheck() {
  const std::string hardware = State().identity.hardwareVersion;
  const std::string firmware = State().identity.firmwareVersion;
  const std::uint64_t connection = m_connection;
  m_firmwareCheck.Start([this, hardware, firmware, connection, url = m_settings.serviceUrl](HttpAbort& abort) {
    FirmwareCheckResult result = CheckFirmwareVersion(hardware, firmware, url, WorkerContext(m_settings, abort));
    if (result.outcome == FirmwareCheckResult::Outcome::kUntrusted) m_settings.trace->WriteLine("firmware offer refused: " + result.reason);
    if (!result.offer || abort.Aborted()) return;
    m_mailbox->Post([this, connection, offer = std::move(*result.offer)]() mutable {
      OnFirmwareOffer(connection, std::move(offer));
    });
  });
}

void Ct6panelDlg::OnFirmwareOffer(std::uint64_t connection, FirmwareOffer offer) {
  if (connection != m_connection || !Connected()) return;
  if (offer.image.empty() || offer.image.size() > kMaxFirmwareImage) return;
  std::fill(m_firmwareImage.begin(), m_firmwareImage.end(), 0);
  std::copy(offer.image.begin(), offer.image.end(), m_firmwareImage.begin());
  m_firmwareSize = static_cast<std::uint32_t>(offer.image.size());
  m_offerDescription = std::move(offer.description);
  m_offerSoftwareVersion = std::move(offer.softwareVersion);
  m_offerSha256 = std::move(offer.sha256);
  m_upgradeButton->setText(tr("有新版本,点击更新"));
  m_upgradeButton->setEnabled(true);
}

QString Ct6panelDlg::UpgradePromptText() const {
  return QString::fromStdString(
      panel::UpgradePromptText(m_offerDescription, State().identity.firmwareVersion, m_offerSoftwareVersion));
}

// The service's texts are shown as they are, never as rich text: an offer must not be able to
// hide the version lines or bring a link of its own into the box.
void Ct6panelDlg::OnUpgradeClicked() {
  if (m_firmwareSize == 0 || m_firmwareSize > kMaxFirmwareImage) return;
  QMessageBox box(QMessageBox::Question, tr("更新提醒"), UpgradePromptText(),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("upgradePrompt"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setDetailedText(QStringLiteral("SHA-256: ") + QString::fromStdString(m_offerSha256));
  if (box.exec() == QMessageBox::Ok) StartFirmwareUpdate();
}

void Ct6panelDlg::StartFirmwareUpdate() {
  // The card may have gone while the question was open.
  if (m_firmwareSize == 0 || !Connected()) return;
  WriteFirmware(std::span<const std::uint8_t>(m_firmwareImage.data(), m_firmwareSize));
}

// The card judges the battery; the window says why when it is too low. The card keeps its own
// copy of the image: the offer the upgrade button holds stays as it was.
void Ct6panelDlg::WriteFirmware(std::span<const std::uint8_t> image) {
  m_card.Flash(std::vector<std::uint8_t>(image.begin(), image.end()), FlashOptions{}, [this](const CardOutcome& outcome) {
    if (outcome.refusal == CardRefusal::kBatteryLow) ShowLowBattery(outcome.volts);
  });
}

// Opened without a modal loop of its own: the write's refusal needs no answer.
void Ct6panelDlg::ShowLowBattery(double volts) {
  const QString text = tr("电池电量低（%1 V），请先充电再更新固件").arg(volts, 0, 'f', 2);
  auto* box = new QMessageBox(QMessageBox::Warning, tr("更新提醒"), text, QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("lowBatteryBox"));
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void Ct6panelDlg::StartPanelCheck() {
  m_panelCheck.Start([this, url = m_settings.serviceUrl, path = m_settings.settingsPath, today = m_lastDate](HttpAbort& abort) {
    std::optional<PanelOffer> offer = CheckPanelVersion(url, path, today, WorkerContext(m_settings, abort));
    if (!offer || abort.Aborted()) return;
    m_mailbox->Post([this, found = std::move(*offer)] { OnPanelOffer(found); });
  });
}

void Ct6panelDlg::OnPanelOffer(PanelOffer offer) {
  const QString text = QString::fromStdString(PanelReleasePromptText(offer.softwareVersion, MakerSiteHost()));
  QMessageBox box(QMessageBox::NoIcon, tr("新面板提醒"), text, QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("panelReleasePrompt"));
  box.setTextFormat(Qt::PlainText);
  if (box.exec() != QMessageBox::Ok) return;
  // Only web addresses ever reach the browser.
  if (IsWebAddress(offer.pageAddress)) QDesktopServices::openUrl(QUrl(QString::fromStdString(offer.pageAddress)));
}

}  // namespace t6::panel
