#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/card/card.h"
#include "panel/card/panel_card.h"
#include "panel/window/record_dump.h"
#include "panel/desktop/tray_battery.h"

class QMenu;
class QScreen;
class QScrollArea;
class QSystemTrayIcon;
class QTimer;

namespace t6::panel {

class DialogPage;
class LastActivePopup;
class RemoteSwitch;

struct PanelSettings {
  bool trayAvailable = true;
  TraceSink* trace = &StandardOutputTrace();
  RemoteSwitch* remote = nullptr;  // the phone remote the menus open; none, no item
};

// The panel's only window, a view of the card: its page's controls are bound to the fields of the
// card's records, each setting its field alone when it is moved and moved by the card's changes of
// it alone; the window turns them on and off with the card. It also shows how the card's owner
// finds it (a card absent, held or not yet given to the user), offers the upgrade the owner holds,
// and keeps the tray.
class PanelWindow final : public QDialog {
  Q_OBJECT

 public:
  // How long a card that confirmed a write is awaited back, restarting into the new firmware.
  static constexpr int kRestartWaitMs = 15000;

  PanelWindow(PanelCard& card, PanelSettings settings, QWidget* parent = nullptr);
  ~PanelWindow() override;

  // Brings the window and everything it owns into the running state; call once, before show().
  bool Start();
  // Stops what Start started; the window may then be destroyed. Safe to call twice.
  void Stop();

  // A second start of the program asked for the window, handing on the activation token its
  // launcher gave it (empty: none).
  void RestoreAndRaise(const QString& activationToken);
  // Hides the window behind its tray icon, as closing it does on a desktop with a tray.
  void HideToTray();

  const CardState& State() const { return card_.State(); }
  bool Connected() const { return State().connected; }
  bool Updating() const { return State().write.has_value(); }
  QSystemTrayIcon* TrayIcon() const { return trayIcon_; }

 signals:
  // The program should end: the tray menu's close, or closing the window without a tray.
  void finished();

 protected:
  void setVisible(bool visible) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Building the window.
  void BuildControls();
  void FitToScreen();
  void FollowScreen(QScreen* screen);

  // The controls that need a card, all together: on, each where the card lets its field be moved.
  void EnableDeviceControls(bool enable);
  void SetPercentText(const QString& text);

  // Card events.
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void OnCardFailed(const QString& text);
  void OnReply();
  void OnWrite();
  void OnWriteEnded(const CardOutcome& outcome);
  void OnWriteFailed(const CardOutcome& outcome);
  void OnCardGone();
  void ShowConnectedStatus();
  void ShowNoCard();
  QString AbsentText() const;

  // The card coming and going, as its owner tells it.
  void ShowConnection(const ConnectionState& connection);

  // The firmware offered for the card.
  void ShowOffer();
  void OnUpgradeClicked();
  void ShowLowBattery(double volts);

  void Trace(std::string_view line) { settings_.trace->WriteLine(line); }

  // Tray and About box.
  void CreateTrayIcon();
  void WatchTrayHost();
  void RestoreFromTray();
  void ShowAbout();

  PanelCard& card_;
  PanelSettings settings_;

  bool writing_ = false;  // a write runs on the card, whoever started it
  bool updateOverShown_ = false;
  bool silenceShown_ = false;  // the status line says the writing card does not answer
  // Runs while a card that confirmed a write is awaited back, restarting into the new firmware:
  // while it is away the window says so, and once it is back it names the version it reports.
  QTimer* restartTimer_ = nullptr;
  RecordDumper dumper_;

  DialogPage* page_ = nullptr;  // holds every control
  QScrollArea* scroller_ = nullptr;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  TrayBattery trayBattery_;
  LastActivePopup* lastPopup_ = nullptr;
  bool ending_ = false;
  bool destroyed_ = false;
};

}  // namespace t6::panel
