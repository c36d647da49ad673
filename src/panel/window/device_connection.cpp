#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include "core/base/visible_text.h"
#include "core/hid/device_address.h"
#include "panel/window/control_ids.h"
#include "panel/window/ct6panel_dlg.h"

namespace t6::panel {

namespace {

// The status line names the holder in the window's language; the trace and the tip keep the
// core's own words.
QString InUseText(const OpenResult& opened) {
  if (!opened.holder) return Ct6panelDlg::tr("声卡正被其他程序使用");
  return Ct6panelDlg::tr("声卡正被 %1（PID %2）使用")
      .arg(QString::fromStdString(VisibleText(opened.holder->name)), QString::number(opened.holder->pid));
}

}  // namespace

// A search that fails while a card is connected has closed it already: the connection is torn
// down whole, as a removal, never left half open.
void Ct6panelDlg::Connect() {
  const bool wasConnected = Connected();
  const OpenResult opened = OpenCard();
  Trace("in");
  if (opened.status != OpenStatus::kOpened && wasConnected) LoseCard();
  if (WaitingForAccess(opened)) {
    Trace(opened.message + " Trying again while the system gives the user access to it.");
    // The teardown above wrote its own tip.
    ShowUnopened(opened);
    m_accessTimer->start(kAccessRetryMs);
    return;
  }
  if (opened.status != OpenStatus::kBusy) return;
  // The teardown above wrote its own text over the holder's name.
  ShowUnopened(opened);
  m_searchTimer->start(kStepPeriodMs);
}

// Searches for the card and, when it is there, has the card bring its link up.
OpenResult Ct6panelDlg::OpenCard() {
  m_handlingCard = true;
  const OpenResult opened = m_card.Get().Open(m_settings.deviceAddress, m_startMode);
  m_handlingCard = false;
  if (opened.status != OpenStatus::kOpened) {
    ShowUnopened(opened);
    return opened;
  }
  m_holderShown.clear();
  m_searchTimer->stop();
  m_accessTimer->stop();
  ControlAs<QLabel>(IDC_STATUS)->setToolTip(QString());
  ShowConnectedStatus();
  CloseFirmwareCheck();
  ++m_connection;
  return opened;
}

void Ct6panelDlg::ShowConnectedStatus() { ControlAs<QLabel>(IDC_STATUS)->setText(tr("OrovalVentra声卡连接")); }


// A card that is there but cannot be opened (no udev rule) keeps the status line's text; its
// tip and the trace say why, or, while a card that has just arrived is tried again, that it is
// waited for. A card that another program holds is named on the status line itself, traced once
// for each holder rather than at every look.
void Ct6panelDlg::ShowUnopened(const OpenResult& opened) {
  auto* status = ControlAs<QLabel>(IDC_STATUS);
  if (WaitingForAccess(opened)) {
    status->setToolTip(tr("正在等待系统允许当前用户打开刚接入的声卡（暂时没有权限）"));
    status->setText(AbsentText());
    return;
  }
  status->setToolTip(QString::fromStdString(opened.message));
  if (opened.status == OpenStatus::kPermissionDenied || opened.status == OpenStatus::kError) Trace(opened.message);
  if (opened.status != OpenStatus::kBusy) {
    m_holderShown.clear();
    status->setText(AbsentText());
    return;
  }
  status->setText(InUseText(opened));
  if (opened.message != m_holderShown) Trace(opened.message);
  m_holderShown = opened.message;
}

// The card found again is its arrival. Only a card that is not there, or that another program
// holds, is looked for again: one that is there but cannot be opened waits for the user, whose fix
// the system tells as a change.
void Ct6panelDlg::SearchAgain() {
  m_startMode = kStartModeArrival;
  const OpenStatus status = OpenCard().status;
  if (status != OpenStatus::kNotFound && status != OpenStatus::kBusy) m_searchTimer->stop();
}

bool Ct6panelDlg::WaitingForAccess(const OpenResult& opened) const {
  return opened.status == OpenStatus::kPermissionDenied && !m_accessWait.hasExpired();
}

// Once the wait is over, the last denial's tip stays: the rule that gives the card is missing.
void Ct6panelDlg::RetryAccess() {
  if (!WaitingForAccess(OpenCard())) m_accessTimer->stop();
}

// The connection ended without a removal being told: the card is looked for every second from
// then on, since its coming back may not be told either (a virtual card whose socket stayed and
// accepts again, a hidraw card that never went away).
void Ct6panelDlg::LoseCard() {
  Trace("out");
  m_searchTimer->start(kStepPeriodMs);
}

void Ct6panelDlg::CloseFirmwareCheck() { m_firmwareCheck.Stop(); }

void Ct6panelDlg::WatchForCard() {
  std::string error;
  m_watcher = WatchDevices(m_settings.deviceAddress, error);
  if (!m_watcher) {
    Trace("device watch: " + error);
    return;
  }
  m_watcherNotifier = new QSocketNotifier(m_watcher->Fd(), QSocketNotifier::Read, this);
  connect(m_watcherNotifier, &QSocketNotifier::activated, this, [this] { OnDeviceChanges(); });
}

void Ct6panelDlg::OnDeviceChanges() {
  for (const DeviceChange change : m_watcher->TakeChanges()) {
    if (change == DeviceChange::kArrival) {
      OnDeviceArrival();
    } else if (KindOf(m_settings.deviceAddress) != AddressKind::kUnix) {
      // A virtual card is gone when its connection ends, which the reader sees first; the
      // socket file going away says nothing more.
      OnDeviceRemoval();
    }
  }
}

void Ct6panelDlg::OnDeviceArrival() {
  m_startMode = kStartModeArrival;
  m_accessWait = QDeadlineTimer(m_settings.accessWaitMs);
  Connect();
}

// Without a connected card there is nothing to tear down; searching then would open a card
// with no link brought up on it.
void Ct6panelDlg::OnDeviceRemoval() {
  if (!Connected()) return;
  m_handlingCard = true;
  // Another device went and the card stayed: its reports come from the new handle, and an offer
  // still on its way belongs to the old one.
  if (m_card.Get().Reopen(m_settings.deviceAddress).status == OpenStatus::kOpened) ++m_connection;
  m_handlingCard = false;
  Trace("out");
}

// The card's link ended: the window shows no card, its last values kept, greyed. Unless the
// window itself closed it, the link ended on its own (a virtual card's socket connection ended, a
// hidraw node that failed); a hidraw card pulled out is told as a removal as well, which then
// finds the window torn down already. A card that has just confirmed a write is restarting into
// it: the window says so, with the finished bar, until it is back or the wait is over.
void Ct6panelDlg::OnCardGone() {
  EnableDeviceControls(false);
  ++m_connection;
  CloseFirmwareCheck();
  ControlAs<QLabel>(IDC_BATTERY)->clear();
  m_upgradeButton->setText(tr("无新版本"));
  m_upgradeButton->setEnabled(false);
  m_firmwareSize = 0;
  m_pendingFields.clear();
  ShowNoCard();
  if (!m_handlingCard) LoseCard();
}

// A card that confirmed a write is restarting into it, not missing, and keeps its finished bar.
QString Ct6panelDlg::AbsentText() const {
  return m_restartTimer->isActive() ? tr("声卡正在重启，进入新固件…") : tr("没有找到Oroval声卡");
}

void Ct6panelDlg::ShowNoCard() {
  ControlAs<QLabel>(IDC_STATUS)->setText(AbsentText());
  if (m_restartTimer->isActive()) return;
  m_progress->setValue(0);
  SetPercentText(QStringLiteral("0%"));
}

}  // namespace t6::panel
