#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSystemTrayIcon>

#include "panel/app/ct6panel_dlg.h"
#include "panel/app/last_active_popup.h"
#include "panel/controls/about_dlg.h"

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

void Ct6panelDlg::HideToTray() {
  if (!m_trayIcon) {
    m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
    m_trayIcon->setObjectName(QStringLiteral("trayIcon"));
    m_trayIcon->setToolTip(QCoreApplication::applicationName().left(127));
    m_trayMenu = new QMenu(this);
    QAction* close = m_trayMenu->addAction(QString::fromUtf8("关闭"));
    close->setObjectName(QStringLiteral("trayClose"));
    connect(close, &QAction::triggered, this, [this] {
      m_ending = true;
      emit finished();
    });
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
    });
  }
  m_trayIcon->show();
  hide();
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
  menu.addSeparator();
  QAction* about = menu.addAction(QString::fromUtf8("关于 d6-adoru(&A)..."));
  if (menu.exec(event->globalPos()) == about) ShowAbout();
}

void Ct6panelDlg::ShowAbout() {
  CAboutDlg about(&m_engine.Identity(), this);
  about.exec();
}

}  // namespace t6::panel
