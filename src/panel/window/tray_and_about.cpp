#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>

#include "panel/window/ct6panel_dlg.h"
#include "panel/window/last_active_popup.h"
#include "panel/controls/about_dlg.h"
#include "panel/desktop/profile_menu.h"
#include "panel/desktop/quick_action_menu.h"
#include "panel/desktop/start_at_login.h"

namespace t6::panel {

// The panel keeps running while the user sings: closing the window only hides it behind the
// tray icon. Without a tray a hidden window could never come back, so closing then ends the
// program.
void Ct6panelDlg::closeEvent(QCloseEvent* event) {
  if (m_ending || !m_settings.trayAvailable) {
    event->accept();
    m_ending = true;
    emit finished();
    return;
  }
  event->ignore();
  HideToTray();
}

void Ct6panelDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !m_settings.trayAvailable) return;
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

void Ct6panelDlg::HideToTray() {
  if (!m_trayIcon) CreateTrayIcon();
  m_trayIcon->show();
  hide();
}

void Ct6panelDlg::CreateTrayIcon() {
  m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
  m_trayIcon->setObjectName(QStringLiteral("trayIcon"));
  m_trayBattery.ShowOn(*m_trayIcon, windowIcon());
  m_trayMenu = new QMenu(this);
  AddProfileItems(*m_trayMenu, m_card, this);
  AddQuickActionItems(*m_trayMenu, m_card, *m_settings.trace);
  AddStartAtLoginItem(*m_trayMenu, this);
  QAction* close = m_trayMenu->addAction(tr("关闭"));
  close->setObjectName(QStringLiteral("trayClose"));
  connect(close, &QAction::triggered, this, [this] {
    m_ending = true;
    emit finished();
  });
  m_trayIcon->setContextMenu(m_trayMenu);
  // StatusNotifier hosts (KDE Plasma, GNOME's AppIndicator extension) tell a click as Trigger
  // and never as a double-click.
  connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) RestoreFromTray();
  });
  WatchTrayHost();
}

// With the host gone a hidden window shows itself rather than be lost, and closing ends the
// program until a tray is back.
void Ct6panelDlg::WatchTrayHost() {
  QDBusServiceWatcher* host = WatchStatusNotifierHost(this);
  connect(host, &QDBusServiceWatcher::serviceRegistered, this,
          [this] { m_settings.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(); });
  connect(host, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    m_settings.trayAvailable = false;
    if (isHidden()) RestoreFromTray();
  });
}

void Ct6panelDlg::RestoreFromTray() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  if (m_trayIcon) m_trayIcon->hide();
}

// A second start of the program: the window comes back to the front, and the dialog the user
// had last above it when one is open. The tray icon stays until it is double-clicked.
void Ct6panelDlg::RestoreAndRaise() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  raise();
  activateWindow();
  if (QDialog* popup = m_lastPopup->Get()) {
    popup->raise();
    popup->activateWindow();
  }
}

// Linux window managers own the window menu, so the About item sits in the window's own menu.
void Ct6panelDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  AddProfileItems(menu, m_card, this);
  AddQuickActionItems(menu, m_card, *m_settings.trace);
  AddStartAtLoginItem(menu, this);
  menu.addSeparator();
  QAction* about = menu.addAction(tr("关于 Ventra面板(&A)..."));
  if (menu.exec(event->globalPos()) == about) ShowAbout();
}

void Ct6panelDlg::ShowAbout() {
  CAboutDlg about(&State().identityAsSent, this);
  about.exec();
}

}  // namespace t6::panel
