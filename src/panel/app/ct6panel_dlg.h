#pragma once

#include <QDeadlineTimer>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/device/params.h"
#include "core/hid/device_watcher.h"
#include "core/hid/hid_device.h"
#include "core/link/mfi.h"
#include "core/net/firmware_check.h"
#include "core/net/panel_check.h"
#include "panel/app/dialog_values.h"
#include "panel/app/record_dump.h"
#include "panel/app/sleep_lock.h"
#include "panel/app/window_mailbox.h"
#include "panel/app/worker_thread.h"
#include "panel/bus/card_fields.h"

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

class CRoundButton;
class LastActivePopup;

struct PanelSettings {
  std::string deviceAddress;  // as HidDevice::FindAndOpen takes it; empty: the card among hidraw
  std::string serviceUrl;
  std::string settingsPath;   // VentraPanel.ini
  bool trayAvailable = true;
  TraceSink* trace = &StandardOutputTrace();
  std::string dnsOverHttpsUrl;  // the version checks' name lookups; empty: the system's resolver
  CardOpener openCard = OpenCardAt;
  // How long a card that has just arrived but may not be opened yet is tried again: the system
  // may give the user its node a moment after telling of it.
  int accessWaitMs = 5000;
};

// The panel's only window: mirrors the card's three settings records in its controls, writes
// each change to the card at once, and drives the engine, the card's arrival and removal, the
// firmware check and the firmware write. Everything here runs on the window's thread; the
// reader and the version checks hand their results over as queued calls.
class Ct6panelDlg final : public QDialog, public EngineListener {
  Q_OBJECT

 public:
  // The step timer: a step that gets no answer runs again after this long; once a whole firmware
  // image is over, the card is given longer to write it.
  static constexpr int kStepPeriodMs = 1000;
  static constexpr int kUpdateOverPeriodMs = 3000;
  // An arrived card denied to the user is tried again this often while the access wait lasts.
  static constexpr int kAccessRetryMs = 500;

  explicit Ct6panelDlg(PanelSettings settings, QWidget* parent = nullptr);
  ~Ct6panelDlg() override;

  // Brings the window and everything it owns into the running state; call once, before show().
  bool OnInitDialog();
  // Stops what OnInitDialog started; the window may then be destroyed. Safe to call twice.
  void DestroyWindow();

  // A second start of the program asked for the window.
  void RestoreAndRaise();

  // EngineListener: synchronous calls from inside the engine.
  void OnEngineEvent(int code, int argument) override;
  void OnEngineError(std::string_view text) override;

  mfi& Engine() { return m_engine; }
  const mfi& Engine() const { return m_engine; }
  // The card's address as given to the window; empty when it searches the hidraw devices.
  const std::string& DeviceAddress() const { return m_settings.deviceAddress; }
  bool Connected() const { return m_device.IsOpen(); }
  bool StepTimerActive() const;
  std::uint32_t FirmwareSize() const { return m_firmwareSize; }
  const ReverbParams& LastSentReverb() const { return m_reverbSent; }
  const AdvancedParams& LastSentAdvanced() const { return m_advancedSent; }
  const TexiaoParams& LastSentTexiao() const { return m_texiaoSent; }
  QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }

  // The host-effect dialog's answer for button k, as the button's click would take it: the
  // chosen list index (0..35), or none when it was cancelled. Split out so that the choice can
  // be made without a user at the keyboard.
  void ApplyEffectChoice(int buttonIndex, int chosenIndex);

  // The upgrade prompt's text for the held offer.
  QString UpgradePromptText() const;
  void StartFirmwareUpdate();

  // What the window holds and shows of the card, for the session bus.
  std::span<const std::uint8_t> LastSentBytes(RecordKind kind) const;
  QString BatteryText() const;
  int ProgressShown() const;
  bool Updating() const;
  // The card confirmed the image of the last firmware write after all of it was sent, each block
  // taken as it was sent.
  bool FirmwareWrittenWhole() const;

  // Requests from the session bus. A change moves the controls as the user's own would and
  // becomes what the window last sent, so that the window never writes older values back.
  void ApplyBusChanges(std::span<const bus::FieldChange> changes);
  void SendRecord(RecordKind kind);
  void SetMixFromBus(bool on);
  void SetChargeFromBus(bool on);
  void PlayEffect(int effect);
  void WriteFirmware(std::span<const std::uint8_t> image);

 signals:
  // The program should end: the tray menu's close, or closing the window without a tray.
  void finished();
  // Something the bus shows may have changed: the connection, the card's link, a setting, the
  // battery, a firmware write. Sent from inside the engine's events too: a receiver must not
  // drive the engine before it returns.
  void cardStateChanged();
  // The card's connection was torn down.
  void cardLost();
  // A failure the engine reports, as the window's box shows it.
  void engineFailed(const QString& text);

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
  QWidget* Control(int id) const;
  template <typename Widget>
  Widget* ControlAs(int id) const {
    return static_cast<Widget*>(Control(id));
  }

  // Variables and controls.
  void ReadControls();
  void PushValues();
  void EnableDeviceControls(bool enable);
  void ApplyFirmwareRule();
  void EnableReceivedControls();
  void EnableKeys(bool enable);
  void EnableDenoiseSliders(bool enable);
  void RelabelPresets();
  void SetGuobiaoCaption();
  void RelabelEffectButtons();
  void SetPercentText(const QString& text);

  // Binding.
  void ControlToSetting();
  void ControlToAdvanced();
  void ControlToTexiao();
  void OnSceneClicked();
  void OnPresetClicked();
  void OnVolumeMoved();
  void OnReverbMoved();
  void OnPitchMoved();
  void OnDenoiseRangeMoved();
  void OnNoiseFloorMoved();
  void OnEffectVolumeMoved();
  void OnAdvancedSwitchClicked(int id);
  void OnKeyClicked();
  void OnStereoMixClicked();
  void OnChargingClicked();
  void OnEffectButtonClicked(int buttonIndex);
  void ShowReverb(const ReverbParams& record);
  void ShowAdvanced(const AdvancedParams& record);
  void ShowTexiao(const TexiaoParams& record);

  // Engine events.
  void OnRecords();
  void OnStep(int subCode);
  void OnUpdateConfirmed();
  bool ImageSentWhole() const;
  void OnTryListen(int argument);
  void WritePending();
  void ArmStepTimer(int milliseconds);
  void OnStepTimer();
  void OnHidInput(const std::vector<std::uint8_t>& report);

  // The card coming and going.
  void Connect();
  OpenResult OpenCard();
  void ShowUnopened(const OpenResult& opened);
  void SearchAgain();
  bool WaitingForAccess(const OpenResult& opened) const;
  void RetryAccess();
  void LoseCard();
  void StartReader();
  void CloseFirmwareCheck();
  void WatchForCard();
  void OnDeviceChanges();
  void OnDeviceArrival();
  void OnDeviceRemoval();
  void OnReaderEnded();
  void TearDown();

  // Version checks.
  void StartFirmwareCheck();
  void OnFirmwareOffer(std::uint64_t connection, FirmwareOffer offer);
  void StartPanelCheck();
  void OnPanelOffer(PanelOffer offer);
  void OnUpgradeClicked();
  void ShowLowBattery(double volts);
  void ReleaseSleepLockAfterWrite();

  void Trace(std::string_view line) { m_settings.trace->WriteLine(line); }

  // Tray and About box.
  void HideToTray();
  void CreateTrayIcon();
  void WatchTrayHost();
  void RestoreFromTray();
  void ShowAbout();

  PanelSettings m_settings;
  HidDevice m_device;
  mfi m_engine;
  ReverbParams m_reverbSent{};
  ReverbParams m_reverbEdit{};
  TexiaoParams m_texiaoSent{};
  TexiaoParams m_texiaoEdit{};
  AdvancedParams m_advancedSent{};
  AdvancedParams m_advancedEdit{};
  std::string m_lastDate;
  std::vector<std::uint8_t> m_firmwareImage = std::vector<std::uint8_t>(kMaxFirmwareImage, 0);
  std::uint32_t m_firmwareSize = 0;
  std::string m_offerDescription;
  std::string m_offerSoftwareVersion;
  std::string m_offerSha256;

  DialogValues m_values;
  bool m_pushing = false;  // the window itself is moving its controls: handlers must not read them
  RecordDumper m_dumper;
  std::unique_ptr<DeviceWatcher> m_watcher;
  QSocketNotifier* m_watcherNotifier = nullptr;
  // Bumped whenever the card goes or is opened anew, so that late results of the old card
  // (queued reports, a firmware offer) are dropped.
  std::uint64_t m_connection = 0;
  bool m_updateOverSent = false;  // in the firmware write under way
  QTimer* m_stepTimer = nullptr;
  // Runs while a card lost without a removal being told, or held by another program, is looked
  // for again.
  QTimer* m_searchTimer = nullptr;
  std::string m_holderShown;  // the message naming the program that holds the card, once traced
  // Runs while a card that arrived is denied to the user, until m_accessWait expires.
  QTimer* m_accessTimer = nullptr;
  QDeadlineTimer m_accessWait;  // expired unless a card has just arrived
  WindowMailbox* m_mailbox = nullptr;

  QWidget* m_content = nullptr;  // the page that holds every control
  QScrollArea* m_scroller = nullptr;
  QButtonGroup* m_sceneGroup = nullptr;
  QButtonGroup* m_presetGroup = nullptr;
  QButtonGroup* m_keyGroup = nullptr;
  std::array<QSlider*, 4> m_volumeSliders{};
  std::array<QSlider*, 4> m_reverbSliders{};
  std::array<CRoundButton*, 4> m_effectButtons{};
  QProgressBar* m_progress = nullptr;
  QLabel* m_percent = nullptr;
  QPushButton* m_upgradeButton = nullptr;
  QSystemTrayIcon* m_trayIcon = nullptr;
  QMenu* m_trayMenu = nullptr;
  LastActivePopup* m_lastPopup = nullptr;
  bool m_ending = false;
  bool m_destroyed = false;

  SleepLock m_sleepLock;
  WorkerThread m_firmwareCheck;
  WorkerThread m_panelCheck;
};

}  // namespace t6::panel
