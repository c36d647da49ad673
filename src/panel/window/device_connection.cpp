#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include "core/base/visible_text.h"
#include "core/hid/device_address.h"
#include "panel/window/control_ids.h"
#include "panel/window/panel_window.h"

namespace t6::panel {

namespace {

// The status line names the holder in the window's language; the trace and the tip keep the
// core's own words.
QString InUseText(const OpenResult& opened) {
  if (!opened.holder) return PanelWindow::tr("声卡正被其他程序使用");
  return PanelWindow::tr("声卡正被 %1（PID %2）使用")
      .arg(QString::fromStdString(VisibleText(opened.holder->name)), QString::number(opened.holder->pid));
}

}  // namespace

// A search that fails while a card is connected has closed it already: the connection is torn
// down whole, as a removal, never left half open.
void PanelWindow::Connect() {
  const bool wasConnected = Connected();
  const OpenResult opened = OpenCard();
  Trace("in");
  if (opened.status != OpenStatus::kOpened && wasConnected) LoseCard();
  if (WaitingForAccess(opened)) {
    Trace(opened.message + " Trying again while the system gives the user access to it.");
    // The teardown above wrote its own tip.
    ShowUnopened(opened);
    accessTimer_->start(kAccessRetryMs);
    return;
  }
  if (opened.status != OpenStatus::kBusy) return;
  // The teardown above wrote its own text over the holder's name.
  ShowUnopened(opened);
  searchTimer_->start(kStepPeriodMs);
}

// Searches for the card and, when it is there, has the card bring its link up.
OpenResult PanelWindow::OpenCard() {
  handlingCard_ = true;
  const OpenResult opened = card_.Get().Open(settings_.deviceAddress, startMode_);
  handlingCard_ = false;
  if (opened.status != OpenStatus::kOpened) {
    ShowUnopened(opened);
    return opened;
  }
  holderShown_.clear();
  searchTimer_->stop();
  accessTimer_->stop();
  ControlAs<QLabel>(IDC_STATUS)->setToolTip(QString());
  ShowConnectedStatus();
  CloseFirmwareCheck();
  ++connection_;
  return opened;
}

void PanelWindow::ShowConnectedStatus() { ControlAs<QLabel>(IDC_STATUS)->setText(tr("OrovalVentra声卡连接")); }


// A card that is there but cannot be opened (no udev rule) keeps the status line's text; its
// tip and the trace say why, or, while a card that has just arrived is tried again, that it is
// waited for. A card that another program holds is named on the status line itself, traced once
// for each holder rather than at every look.
void PanelWindow::ShowUnopened(const OpenResult& opened) {
  auto* status = ControlAs<QLabel>(IDC_STATUS);
  if (WaitingForAccess(opened)) {
    status->setToolTip(tr("正在等待系统允许当前用户打开刚接入的声卡（暂时没有权限）"));
    status->setText(AbsentText());
    return;
  }
  status->setToolTip(QString::fromStdString(opened.message));
  if (opened.status == OpenStatus::kPermissionDenied || opened.status == OpenStatus::kError) Trace(opened.message);
  if (opened.status != OpenStatus::kBusy) {
    holderShown_.clear();
    status->setText(AbsentText());
    return;
  }
  status->setText(InUseText(opened));
  if (opened.message != holderShown_) Trace(opened.message);
  holderShown_ = opened.message;
}

// The card found again is its arrival. Only a card that is not there, or that another program
// holds, is looked for again: one that is there but cannot be opened waits for the user, whose fix
// the system tells as a change.
void PanelWindow::SearchAgain() {
  startMode_ = kStartModeArrival;
  const OpenStatus status = OpenCard().status;
  if (status != OpenStatus::kNotFound && status != OpenStatus::kBusy) searchTimer_->stop();
}

bool PanelWindow::WaitingForAccess(const OpenResult& opened) const {
  return opened.status == OpenStatus::kPermissionDenied && !accessWait_.hasExpired();
}

// Once the wait is over, the last denial's tip stays: the rule that gives the card is missing.
void PanelWindow::RetryAccess() {
  if (!WaitingForAccess(OpenCard())) accessTimer_->stop();
}

// The connection ended without a removal being told: the card is looked for every second from
// then on, since its coming back may not be told either (a virtual card whose socket stayed and
// accepts again, a hidraw card that never went away).
void PanelWindow::LoseCard() {
  Trace("out");
  searchTimer_->start(kStepPeriodMs);
}

void PanelWindow::CloseFirmwareCheck() { firmwareCheck_.Stop(); }

void PanelWindow::WatchForCard() {
  std::string error;
  watcher_ = WatchDevices(settings_.deviceAddress, error);
  if (!watcher_) {
    Trace("device watch: " + error);
    return;
  }
  watcherNotifier_ = new QSocketNotifier(watcher_->Fd(), QSocketNotifier::Read, this);
  connect(watcherNotifier_, &QSocketNotifier::activated, this, [this] { OnDeviceChanges(); });
}

void PanelWindow::OnDeviceChanges() {
  for (const DeviceChange change : watcher_->TakeChanges()) {
    if (change == DeviceChange::kArrival) {
      OnDeviceArrival();
    } else if (KindOf(settings_.deviceAddress) != AddressKind::kUnix) {
      // A virtual card is gone when its connection ends, which the reader sees first; the
      // socket file going away says nothing more.
      OnDeviceRemoval();
    }
  }
}

void PanelWindow::OnDeviceArrival() {
  startMode_ = kStartModeArrival;
  accessWait_ = QDeadlineTimer(settings_.accessWaitMs);
  Connect();
}

// Without a connected card there is nothing to tear down; searching then would open a card
// with no link brought up on it.
void PanelWindow::OnDeviceRemoval() {
  if (!Connected()) return;
  handlingCard_ = true;
  // Another device went and the card stayed: its reports come from the new handle, and an offer
  // still on its way belongs to the old one.
  if (card_.Get().Reopen(settings_.deviceAddress).status == OpenStatus::kOpened) ++connection_;
  handlingCard_ = false;
  Trace("out");
}

// The card's link ended: the window shows no card, its last values kept, greyed. Unless the
// window itself closed it, the link ended on its own (a virtual card's socket connection ended, a
// hidraw node that failed); a hidraw card pulled out is told as a removal as well, which then
// finds the window torn down already. A card that has just confirmed a write is restarting into
// it: the window says so, with the finished bar, until it is back or the wait is over.
void PanelWindow::OnCardGone() {
  EnableDeviceControls(false);
  ++connection_;
  CloseFirmwareCheck();
  ControlAs<QLabel>(IDC_BATTERY)->clear();
  upgradeButton_->setText(tr("无新版本"));
  upgradeButton_->setEnabled(false);
  firmwareSize_ = 0;
  pendingFields_.clear();
  ShowNoCard();
  if (!handlingCard_) LoseCard();
}

// A card that confirmed a write is restarting into it, not missing, and keeps its finished bar.
QString PanelWindow::AbsentText() const {
  return restartTimer_->isActive() ? tr("声卡正在重启，进入新固件…") : tr("没有找到Oroval声卡");
}

void PanelWindow::ShowNoCard() {
  ControlAs<QLabel>(IDC_STATUS)->setText(AbsentText());
  if (restartTimer_->isActive()) return;
  progress_->setValue(0);
  SetPercentText(QStringLiteral("0%"));
}

}  // namespace t6::panel
