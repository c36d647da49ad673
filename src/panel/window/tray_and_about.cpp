#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>

#include "panel/window/panel_window.h"
#include "panel/window/last_active_popup.h"
#include "panel/controls/about_box.h"
#include "panel/desktop/profile_menu.h"
#include "panel/desktop/quick_action_menu.h"
#include "panel/desktop/start_at_login.h"
#include "panel/remote/remote_menu.h"

namespace t6::panel {

// The panel keeps running while the user sings: closing the window only hides it behind the
// tray icon. Without a tray a hidden window could never come back, so closing then ends the
// program.
void PanelWindow::closeEvent(QCloseEvent* event) {
  if (ending_ || !settings_.trayAvailable) {
    event->accept();
    ending_ = true;
    emit finished();
    return;
  }
  event->ignore();
  HideToTray();
}

void PanelWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !settings_.trayAvailable) return;
  if (windowState() & Qt::WindowMinimized) HideToTray();
}

namespace {

// A StatusNotifier host keeps its items through the watcher's name on the session bus: when the
// name goes (the desktop's shell restarted or ended), nothing shows the icon any more.
QDBusServiceWatcher* WatchStatusNotifierHost(QObject* parent) {
  return new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus(),
                                 QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
                                 parent);
}

}  // namespace

void PanelWindow::HideToTray() {
  if (!trayIcon_) CreateTrayIcon();
  trayIcon_->show();
  hide();
}

void PanelWindow::CreateTrayIcon() {
  trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
  trayIcon_->setObjectName(QStringLiteral("trayIcon"));
  trayBattery_.ShowOn(*trayIcon_, windowIcon());
  trayMenu_ = new QMenu(this);
  AddProfileItems(*trayMenu_, card_, this);
  AddQuickActionItems(*trayMenu_, card_, *settings_.trace);
  AddRemoteItem(*trayMenu_, settings_.remote, this);
  AddStartAtLoginItem(*trayMenu_, this);
  QAction* close = trayMenu_->addAction(tr("关闭"));
  close->setObjectName(QStringLiteral("trayClose"));
  connect(close, &QAction::triggered, this, [this] {
    ending_ = true;
    emit finished();
  });
  trayIcon_->setContextMenu(trayMenu_);
  // StatusNotifier hosts (KDE Plasma, GNOME's AppIndicator extension) tell a click as Trigger
  // and never as a double-click.
  connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) RestoreFromTray();
  });
  WatchTrayHost();
}

// With the host gone a hidden window shows itself rather than be lost, and closing ends the
// program until a tray is back.
void PanelWindow::WatchTrayHost() {
  QDBusServiceWatcher* host = WatchStatusNotifierHost(this);
  connect(host, &QDBusServiceWatcher::serviceRegistered, this,
          [this] { settings_.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(); });
  connect(host, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    settings_.trayAvailable = false;
    if (isHidden()) RestoreFromTray();
  });
}

void PanelWindow::RestoreFromTray() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  if (trayIcon_) trayIcon_->hide();
}

// A second start of the program: the window comes back to the front, and the dialog the user
// had last above it when one is open. The tray icon stays until it is double-clicked. A Wayland
// desktop lets a window take the focus only with a launcher's token, which Qt takes from the
// environment at the activation; it is used once, by the window that ends in front.
void PanelWindow::RestoreAndRaise(const QString& activationToken) {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  raise();
  QDialog* popup = lastPopup_->Get();
  if (popup) popup->raise();
  QWidget* front = popup ? static_cast<QWidget*>(popup) : this;
  if (activationToken.isEmpty()) {
    front->activateWindow();
    return;
  }
  qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
  front->activateWindow();
  // Not left for a program the panel starts later, such as the browser.
  qunsetenv("XDG_ACTIVATION_TOKEN");
}

// Linux window managers own the window menu, so the About item sits in the window's own menu.
void PanelWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  AddProfileItems(menu, card_, this);
  AddQuickActionItems(menu, card_, *settings_.trace);
  AddRemoteItem(menu, settings_.remote, this);
  AddStartAtLoginItem(menu, this);
  menu.addSeparator();
  QAction* about = menu.addAction(tr("关于 Ventra面板(&A)..."));
  if (menu.exec(event->globalPos()) == about) ShowAbout();
}

void PanelWindow::ShowAbout() {
  AboutBox about(&State().identity, this);
  about.exec();
}

}  // namespace t6::panel
