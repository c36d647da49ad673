#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "core/base/visible_text.h"
#include "panel/window/dialog_page.h"
#include "panel/window/panel_window.h"

namespace t6::panel {

namespace {

// The status line names the holder in the window's language; the tip keeps the card layer's own
// words, as the trace does.
QString InUseText(const ConnectionState& connection) {
  if (connection.holderPid == 0) return PanelWindow::tr("声卡正被其他程序使用");
  return PanelWindow::tr("声卡正被 %1（PID %2）使用")
      .arg(QString::fromStdString(VisibleText(connection.holderName)), QString::number(connection.holderPid));
}

}  // namespace

// A card that is there but cannot be opened (no udev rule) keeps the status line's text, and its
// tip says why; while a card that has just arrived is tried again, the tip says that it is waited
// for. A card that another program holds is named on the status line itself.
void PanelWindow::ShowConnection(const ConnectionState& connection) {
  switch (connection.phase) {
    case ConnectionState::Phase::kConnected:
      page_->Status()->setToolTip(QString());
      ShowConnectedStatus();
      return;
    case ConnectionState::Phase::kAwaitingAccess:
      page_->Status()->setToolTip(tr("正在等待系统允许当前用户打开刚接入的声卡（暂时没有权限）"));
      page_->Status()->setText(AbsentText());
      return;
    case ConnectionState::Phase::kHeld:
      page_->Status()->setToolTip(QString::fromStdString(connection.reason));
      page_->Status()->setText(InUseText(connection));
      return;
    case ConnectionState::Phase::kAbsent:
    case ConnectionState::Phase::kSearching:
      page_->Status()->setToolTip(QString::fromStdString(connection.reason));
      page_->Status()->setText(AbsentText());
      return;
  }
}

void PanelWindow::ShowConnectedStatus() { page_->Status()->setText(tr("OrovalVentra声卡连接")); }

// The card's link ended: the window shows no card, its last values kept, greyed. A card that has
// just confirmed a write is restarting into it: the window says so, with the finished bar, until
// it is back or the wait is over.
void PanelWindow::OnCardGone() {
  EnableDeviceControls(false);
  page_->Battery()->clear();
  ShowNoCard();
}

// A card that confirmed a write is restarting into it, not missing, and keeps its finished bar.
QString PanelWindow::AbsentText() const {
  return restartTimer_->isActive() ? tr("声卡正在重启，进入新固件…") : tr("没有找到Oroval声卡");
}

void PanelWindow::ShowNoCard() {
  page_->Status()->setText(AbsentText());
  if (restartTimer_->isActive()) return;
  page_->Progress()->setValue(0);
  SetPercentText(QStringLiteral("0%"));
}

}  // namespace t6::panel
