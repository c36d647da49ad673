#pragma once

#include <QDeadlineTimer>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/card/card.h"
#include "core/hid/device_watcher.h"
#include "core/net/firmware_check.h"
#include "core/net/panel_check.h"
#include "panel/window/record_dump.h"
#include "panel/window/sleep_lock.h"
#include "panel/window/window_mailbox.h"
#include "panel/window/worker_thread.h"
#include "panel/desktop/tray_battery.h"
#include "panel/panel_card.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScreen;
class QScrollArea;
class QSlider;
class QSocketNotifier;
class QSystemTrayIcon;
class QTimer;

namespace t6::panel {

class RoundButton;
class LastActivePopup;

struct PanelSettings {
  std::string deviceAddress;  // as Card::Open takes it; empty: the card among hidraw
  std::string serviceUrl;
  std::string settingsPath;   // VentraPanel.ini
  bool trayAvailable = true;
  TraceSink* trace = &StandardOutputTrace();
  std::string dnsOverHttpsUrl;  // the version checks' name lookups; empty: the system's resolver
  // How long a card that has just arrived but may not be opened yet is tried again: the system
  // may give the user its node a moment after telling of it.
  int accessWaitMs = 5000;
};

// The panel's only window, a view of the card: each control stands for one field of the card's
// records and sets that field alone when it is moved; a change of the card moves only the controls
// of the fields that changed. It also looks for the card (arrival, removal, a card held or not yet
// given to the user), runs the version checks and the upgrade, and keeps the tray.
class PanelWindow final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kStepPeriodMs = 1000;  // how often a card that is not there is looked for
  // An arrived card denied to the user is tried again this often while the access wait lasts.
  static constexpr int kAccessRetryMs = 500;
  // How long a card that confirmed a write is awaited back, restarting into the new firmware.
  static constexpr int kRestartWaitMs = 15000;

  PanelWindow(PanelCard& card, PanelSettings settings, QWidget* parent = nullptr);
  ~PanelWindow() override;

  // Brings the window and everything it owns into the running state; call once, before show().
  bool Start();
  // Stops what Start started; the window may then be destroyed. Safe to call twice.
  void Stop();

  // A second start of the program asked for the window.
  void RestoreAndRaise();
  // Hides the window behind its tray icon, as closing it does on a desktop with a tray.
  void HideToTray();

  const CardState& State() const { return card_.State(); }
  bool Connected() const { return State().connected; }
  bool Updating() const { return State().write.has_value(); }
  // How the window last brought the card's link up: at its start or on an arrival.
  int StartMode() const { return startMode_; }
  std::uint32_t FirmwareSize() const { return firmwareSize_; }
  QSystemTrayIcon* TrayIcon() const { return trayIcon_; }

  // The host-effect dialog's answer for button k, as the button's click would take it: the
  // chosen list index (0..35). Split out so that the choice can be made without a user.
  void ApplyEffectChoice(int buttonIndex, int chosenIndex);
  // The host-effect dialog's try-listen of list entry `index` (0..35).
  void OnTryListen(int index);

  // The upgrade prompt's text for the held offer.
  QString UpgradePromptText() const;
  void StartFirmwareUpdate();
  void WriteFirmware(std::span<const std::uint8_t> image);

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
  void BuildSceneGroups();
  void BuildVolumeGroups();
  void BuildNoiseAndUpgradeGroups();
  void BuildPitchAndVoiceGroups();
  void BuildGeneralAndEffectGroups();
  void BuildStatusLine();
  void FitToScreen();
  void FollowScreen(QScreen* screen);
  void ConnectHandlers();
  // The layout names the field a slider or switch stands for as it places it, with the label
  // that shows a slider's value; the binding finds them here.
  void PlaceField(std::string_view field, int control, int label = 0);
  QWidget* Control(int id) const;
  template <typename Widget>
  Widget* ControlAs(int id) const {
    return static_cast<Widget*>(Control(id));
  }

  // Enabling.
  void EnableDeviceControls(bool enable);
  void EnableReceivedControls();
  void EnableKeys(bool enable);
  void EnableDenoiseSliders(bool enable);
  void RelabelPresets(int scene);
  void SetGuobiaoCaption(bool hongKong);
  void SetPercentText(const QString& text);

  // Binding: the user's side.
  struct FieldControl {
    int control = 0;
    int label = 0;
  };
  const FieldControl& ControlOf(const FieldInfo& field) const;
  std::vector<QWidget*> ControlsOf(const FieldInfo& field) const;
  void BindSlider(const FieldInfo& field);
  void BindSwitch(const FieldInfo& field);
  void SetFields(std::vector<FieldSetting> settings);
  void OnSliderMoved(const FieldInfo& field);
  void OnSwitchClicked(const FieldInfo& field, bool checked);
  void OnSceneClicked(int scene);
  void OnPresetClicked(int preset);
  void OnKeyClicked(int key);
  void OnEffectButtonClicked(int buttonIndex);
  // The card's side.
  void ShowFields(const std::vector<const FieldInfo*>& fields);
  void ShowField(const FieldInfo& field);
  void ShowSwitchEffects(const FieldInfo& field, bool on);
  void ShowScene();
  void ShowSwitches();

  // Card events.
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  void OnCardFailed(const QString& text);
  void OnRecords(const CardChanges& changes);
  void OnWrite();
  void OnWriteEnded(const CardOutcome& outcome);
  void OnWriteFailed(const CardOutcome& outcome);
  void OnCardGone();
  void ShowConnectedStatus();
  void ShowNoCard();
  QString AbsentText() const;

  // The card coming and going.
  void Connect();
  OpenResult OpenCard();
  void ShowUnopened(const OpenResult& opened);
  void SearchAgain();
  bool WaitingForAccess(const OpenResult& opened) const;
  void RetryAccess();
  void LoseCard();
  void CloseFirmwareCheck();
  void WatchForCard();
  void OnDeviceChanges();
  void OnDeviceArrival();
  void OnDeviceRemoval();

  // Version checks.
  void StartFirmwareCheck();
  void OnFirmwareOffer(std::uint64_t connection, FirmwareOffer offer);
  void StartPanelCheck();
  void OnPanelOffer(PanelOffer offer);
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
  std::string lastDate_;
  std::vector<std::uint8_t> firmwareImage_ = std::vector<std::uint8_t>(kMaxImageBytes, 0);
  std::uint32_t firmwareSize_ = 0;
  std::string offerDescription_;
  std::string offerSoftwareVersion_;
  std::string offerSha256_;

  // The card is moving the controls: what they do then is the card's, not the user's.
  bool showing_ = false;
  // The window itself is opening or closing the card: a link that ends then is not lost.
  bool handlingCard_ = false;
  int startMode_ = kStartModeAtStartup;
  // Fields the user changed whose sets the card has not finished: their echo, or a change queued
  // behind them, must not move the control back under the user's hand.
  std::map<const FieldInfo*, int> pendingFields_;
  std::map<const FieldInfo*, FieldControl> fieldControls_;  // as the layout placed them
  bool writing_ = false;  // a write runs on the card, whoever started it
  bool updateOverShown_ = false;
  bool silenceShown_ = false;  // the status line says the writing card does not answer
  // Runs while a card that confirmed a write is awaited back, restarting into the new firmware:
  // while it is away the window says so, and once it is back it names the version it reports.
  QTimer* restartTimer_ = nullptr;
  RecordDumper dumper_;
  std::unique_ptr<DeviceWatcher> watcher_;
  QSocketNotifier* watcherNotifier_ = nullptr;
  // Bumped whenever the card goes or is opened anew, so that a late firmware offer of the old
  // card is dropped.
  std::uint64_t connection_ = 0;
  // Runs while a card lost without a removal being told, or held by another program, is looked
  // for again.
  QTimer* searchTimer_ = nullptr;
  std::string holderShown_;  // the message naming the program that holds the card, once traced
  // Runs while a card that arrived is denied to the user, until accessWait_ expires.
  QTimer* accessTimer_ = nullptr;
  QDeadlineTimer accessWait_;  // expired unless a card has just arrived
  WindowMailbox* mailbox_ = nullptr;

  QWidget* content_ = nullptr;  // the page that holds every control
  QScrollArea* scroller_ = nullptr;
  QButtonGroup* sceneGroup_ = nullptr;
  QButtonGroup* presetGroup_ = nullptr;
  QButtonGroup* keyGroup_ = nullptr;
  std::array<QSlider*, 4> volumeSliders_{};
  std::array<QSlider*, 4> reverbSliders_{};
  std::array<RoundButton*, 4> effectButtons_{};
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
  QPushButton* upgradeButton_ = nullptr;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  TrayBattery trayBattery_;
  LastActivePopup* lastPopup_ = nullptr;
  bool ending_ = false;
  bool destroyed_ = false;

  SleepLock sleepLock_;
  WorkerThread firmwareCheck_;
  WorkerThread panelCheck_;
};

}  // namespace t6::panel
