/*
 * Builds and runs the card's main window as a top-level dialog. The constructor lays out the
 * controls and creates three timers. OnInitDialog then starts watching for the card, wires the
 * card's changed, failed and writeEnded signals, greys the device controls and makes the first
 * connection attempt. Each control carries its id as its object name, so the enable helpers look
 * their widgets up from the id arrays. DestroyWindow tears everything down once, whether it is
 * called directly or from the destructor.
 */
#include "panel/window/ct6panel_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include "panel/window/control_ids.h"
#include "panel/window/last_active_popup.h"
#include "panel/controls/round_button.h"

// The icon lives in the panel's static library, where nothing else would make the linker keep it.
static void InitPanelResources() { Q_INIT_RESOURCE(panel); }

namespace t6::panel {

Ct6panelDlg::Ct6panelDlg(PanelCard& card, PanelSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_card(card),
      m_settings(std::move(settings)) {
  // Registers the panel's resources before the icon is loaded, so that the ":/t6panel" path below
  // can be found.
  InitPanelResources();
  setWindowIcon(QIcon(QStringLiteral(":/t6panel/icon.png")));
  BuildControls();
  m_mailbox = new WindowMailbox(this);
  m_lastPopup = new LastActivePopup(this);
  m_searchTimer = new QTimer(this);
  connect(m_searchTimer, &QTimer::timeout, this, &Ct6panelDlg::SearchAgain);
  m_accessTimer = new QTimer(this);
  connect(m_accessTimer, &QTimer::timeout, this, &Ct6panelDlg::RetryAccess);
  m_restartTimer = new QTimer(this);
  m_restartTimer->setSingleShot(true);
  // Single-shot restart wait: when it runs out and no card has come back, the status line falls
  // back to the no-card text and the progress is reset.
  connect(m_restartTimer, &QTimer::timeout, this, [this] {
    if (!Connected()) ShowNoCard();
  });
}

// Destruction runs the same teardown as an explicit close, and m_destroyed stops it from running
// twice.
Ct6panelDlg::~Ct6panelDlg() { DestroyWindow(); }

bool Ct6panelDlg::OnInitDialog() {
  WatchForCard();
  m_upgradeButton->setText(tr("无新版本"));
  m_upgradeButton->setEnabled(false);
  m_firmwareSize = 0;
  m_progress->setValue(0);
  SetPercentText(QStringLiteral("0%"));
  ConnectHandlers();
  connect(&m_card, &PanelCard::changed, this, &Ct6panelDlg::OnCardChanged);
  connect(&m_card, &PanelCard::failed, this, &Ct6panelDlg::OnCardFailed);
  connect(&m_card, &PanelCard::writeEnded, this, &Ct6panelDlg::OnWriteEnded);
  // The controls are greyed before the first Connect, so nothing can be changed until a card is
  // opened.
  EnableDeviceControls(false);
  Connect();
  m_lastDate = GetTodayText();
  if (IsPanelCheckDue(m_settings.settingsPath, m_lastDate)) StartPanelCheck();
  return true;
}

void Ct6panelDlg::DestroyWindow() {
  if (m_destroyed) return;
  m_destroyed = true;
  m_searchTimer->stop();
  m_accessTimer->stop();
  m_restartTimer->stop();
  delete m_watcherNotifier;
  m_watcherNotifier = nullptr;
  m_watcher.reset();
  // The card's signals are cut before the card is closed, so the close cannot reach handlers of a
  // window that is being torn down.
  disconnect(&m_card, nullptr, this, nullptr);
  m_card.Get().Close();
  m_firmwareCheck.Stop();
  m_panelCheck.Stop();
  m_sleepLock.Release();
  if (m_trayIcon) m_trayIcon->hide();
}

// Looks the widget up by its object name, which is the id in decimal: 1015 finds the first scene
// radio. Qt's findChild gives null when no widget has that name.
QWidget* Ct6panelDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void Ct6panelDlg::EnableDeviceControls(bool enable) {
  for (const int id : kDeviceControlIds) Control(id)->setEnabled(enable);
}

void Ct6panelDlg::EnableKeys(bool enable) {
  for (const int id : kKeyIds) Control(id)->setEnabled(enable);
}

void Ct6panelDlg::EnableDenoiseSliders(bool enable) {
  Control(IDC_DENOISE_RANGE)->setEnabled(enable);
  Control(IDC_NOISE_FLOOR)->setEnabled(enable);
}

void Ct6panelDlg::RelabelPresets(int scene) {
  static const char* const kFixedNames[] = {QT_TR_NOOP("主持1"), QT_TR_NOOP("主持2"), QT_TR_NOOP("电台1"),
                                            QT_TR_NOOP("电台2"), QT_TR_NOOP("电话1"), QT_TR_NOOP("电话2"),
                                            QT_TR_NOOP("男变女"), QT_TR_NOOP("女变男"), QT_TR_NOOP("娃娃音")};
  static const char* const kSceneNames[] = {QT_TR_NOOP("聊天"), QT_TR_NOOP("唱歌"), QT_TR_NOOP("喊麦")};
  for (int i = 0; i < 9; ++i) {
    // Scenes 0 to 2 give the scene's name followed by 1 to 9, so scene 1 yields 唱歌1 to 唱歌9 after
    // translation. Any other value, such as 3 or -1, uses the nine fixed names in order.
    const QString caption = scene >= 0 && scene <= 2 ? tr(kSceneNames[scene]) + QString::number(i + 1) : tr(kFixedNames[i]);
    m_presetGroup->button(i)->setText(caption);
  }
}

void Ct6panelDlg::SetGuobiaoCaption(bool hongKong) {
  ControlAs<QCheckBox>(IDC_GUOBIAO)->setText(hongKong ? tr("港标") : tr("国标"));
}

void Ct6panelDlg::SetPercentText(const QString& text) {
  m_percent->setText(text);
  // The text has no background: the bar under it is drawn again with it, at once.
  m_progress->repaint();
  m_percent->repaint();
}

// Enter and Escape would end a dialog; this one ends only when the user closes it.
void Ct6panelDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace t6::panel
