#include "panel/app/ct6panel_dlg.h"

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

#include <span>

#include "panel/app/control_ids.h"
#include "panel/app/last_active_popup.h"
#include "panel/controls/round_button.h"

// The icon lives in the panel's static library, where nothing else would make the linker keep it.
static void InitPanelResources() { Q_INIT_RESOURCE(panel); }

namespace t6::panel {

Ct6panelDlg::Ct6panelDlg(PanelSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_settings(std::move(settings)),
      m_device(*m_settings.trace, m_settings.openCard) {
  m_engine.SetTraceSink(*m_settings.trace);
  InitPanelResources();
  setWindowIcon(QIcon(QStringLiteral(":/t6panel/icon.png")));
  BuildControls();
  m_mailbox = new WindowMailbox(this);
  m_lastPopup = new LastActivePopup(this);
  m_stepTimer = new QTimer(this);
  m_stepTimer->setSingleShot(true);
  connect(m_stepTimer, &QTimer::timeout, this, &Ct6panelDlg::OnStepTimer);
  m_searchTimer = new QTimer(this);
  connect(m_searchTimer, &QTimer::timeout, this, &Ct6panelDlg::SearchAgain);
  m_accessTimer = new QTimer(this);
  connect(m_accessTimer, &QTimer::timeout, this, &Ct6panelDlg::RetryAccess);
  connect(this, &Ct6panelDlg::cardStateChanged, this, &Ct6panelDlg::ReleaseSleepLockAfterWrite);
  connect(this, &Ct6panelDlg::engineFailed, this, &Ct6panelDlg::ReleaseSleepLockAfterWrite);
}

Ct6panelDlg::~Ct6panelDlg() { DestroyWindow(); }

bool Ct6panelDlg::OnInitDialog() {
  m_engine.SetListener(this);
  m_engine.Reset();
  WatchForCard();
  PushValues();
  m_upgradeButton->setText(tr("无新版本"));
  m_upgradeButton->setEnabled(false);
  m_firmwareSize = 0;
  m_progress->setValue(0);
  SetPercentText(QStringLiteral("0%"));
  ConnectHandlers();
  EnableDeviceControls(false);
  m_engine.SetStartMode(kStartModeAtStartup);
  Connect();
  m_lastDate = GetTodayText();
  if (IsPanelCheckDue(m_settings.settingsPath, m_lastDate)) StartPanelCheck();
  return true;
}

void Ct6panelDlg::DestroyWindow() {
  if (m_destroyed) return;
  m_destroyed = true;
  m_stepTimer->stop();
  m_searchTimer->stop();
  m_accessTimer->stop();
  delete m_watcherNotifier;
  m_watcherNotifier = nullptr;
  m_watcher.reset();
  m_device.Close();
  m_firmwareCheck.Stop();
  m_panelCheck.Stop();
  if (m_trayIcon) m_trayIcon->hide();
}

QWidget* Ct6panelDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

bool Ct6panelDlg::StepTimerActive() const { return m_stepTimer->isActive(); }

namespace {

// A group with no radio checked holds a value none of them stands for: the variable keeps it.
int CheckedIndex(const QButtonGroup* group, int current) {
  const int checked = group->checkedId();
  return checked >= 0 ? checked : current;
}

}  // namespace

// The variables take what the controls show; labels are written by the window alone.
void Ct6panelDlg::ReadControls() {
  DialogValues& v = m_values;
  v.scene = CheckedIndex(m_sceneGroup, v.scene);
  v.preset = CheckedIndex(m_presetGroup, v.preset);
  v.key = CheckedIndex(m_keyGroup, v.key);
  for (std::size_t i = 0; i < 4; ++i) {
    v.volumePosition[i] = m_volumeSliders[i]->value();
    v.reverbPosition[i] = m_reverbSliders[i]->value();
  }
  v.denoiseRange = ControlAs<QSlider>(IDC_DENOISE_RANGE)->value();
  v.noiseFloor = ControlAs<QSlider>(IDC_NOISE_FLOOR)->value();
  v.pitch = ControlAs<QSlider>(IDC_PITCH)->value();
  v.effectVolume = ControlAs<QSlider>(IDC_EFFECT_VOLUME)->value();
  v.denoiseSwitch = ControlAs<QCheckBox>(IDC_DENOISE_SWITCH)->isChecked();
  v.effectSwitch = ControlAs<QCheckBox>(IDC_EFFECT_SWITCH)->isChecked();
  v.ducking = ControlAs<QCheckBox>(IDC_DUCKING)->isChecked();
  v.promptTone = ControlAs<QCheckBox>(IDC_PROMPT_TONE)->isChecked();
  v.inEar = ControlAs<QCheckBox>(IDC_IN_EAR)->isChecked();
  v.guobiao = ControlAs<QCheckBox>(IDC_GUOBIAO)->isChecked();
  v.stereoMix = ControlAs<QCheckBox>(IDC_STEREO_MIX)->isChecked();
  v.charging = ControlAs<QCheckBox>(IDC_CHARGING)->isChecked();
}

namespace {

// A value that no radio stands for (the card allows a tenth preset) checks none, so that the
// window never shows a radio the card does not have.
void Check(QButtonGroup* group, int index) {
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  QAbstractButton* checked = group->checkedButton();
  if (!checked) return;
  group->setExclusive(false);
  checked->setChecked(false);
  group->setExclusive(true);
}

void SetNumber(QLabel* label, int number) { label->setText(QString::number(number)); }

}  // namespace

// The controls take the variables. The handlers, which the controls' own signals would run,
// stay out while this happens: a half-pushed window must never be read back into a record.
void Ct6panelDlg::PushValues() {
  const DialogValues& v = m_values;
  const bool wasPushing = m_pushing;
  m_pushing = true;
  Check(m_sceneGroup, v.scene);
  Check(m_presetGroup, v.preset);
  Check(m_keyGroup, v.key);
  for (std::size_t i = 0; i < 4; ++i) {
    m_volumeSliders[i]->setValue(v.volumePosition[i]);
    m_reverbSliders[i]->setValue(v.reverbPosition[i]);
    SetNumber(ControlAs<QLabel>(kVolumeLabelIds[i]), v.volumeLabel[i]);
    SetNumber(ControlAs<QLabel>(kReverbLabelIds[i]), v.reverbLabel[i]);
  }
  ControlAs<QSlider>(IDC_DENOISE_RANGE)->setValue(v.denoiseRange);
  ControlAs<QSlider>(IDC_NOISE_FLOOR)->setValue(v.noiseFloor);
  ControlAs<QSlider>(IDC_PITCH)->setValue(v.pitch);
  ControlAs<QSlider>(IDC_EFFECT_VOLUME)->setValue(v.effectVolume);
  SetNumber(ControlAs<QLabel>(IDC_DENOISE_RANGE_LABEL), v.denoiseRangeLabel);
  SetNumber(ControlAs<QLabel>(IDC_NOISE_FLOOR_LABEL), v.noiseFloorLabel);
  SetNumber(ControlAs<QLabel>(IDC_PITCH_LABEL), v.pitchLabel);
  SetNumber(ControlAs<QLabel>(IDC_EFFECT_VOLUME_LABEL), v.effectVolumeLabel);
  ControlAs<QCheckBox>(IDC_DENOISE_SWITCH)->setChecked(v.denoiseSwitch != 0);
  ControlAs<QCheckBox>(IDC_EFFECT_SWITCH)->setChecked(v.effectSwitch != 0);
  ControlAs<QCheckBox>(IDC_DUCKING)->setChecked(v.ducking != 0);
  ControlAs<QCheckBox>(IDC_PROMPT_TONE)->setChecked(v.promptTone != 0);
  ControlAs<QCheckBox>(IDC_IN_EAR)->setChecked(v.inEar != 0);
  ControlAs<QCheckBox>(IDC_GUOBIAO)->setChecked(v.guobiao != 0);
  ControlAs<QCheckBox>(IDC_STEREO_MIX)->setChecked(v.stereoMix != 0);
  ControlAs<QCheckBox>(IDC_CHARGING)->setChecked(v.charging != 0);
  m_pushing = wasPushing;
}

void Ct6panelDlg::EnableDeviceControls(bool enable) {
  for (const int id : kDeviceControlIds) Control(id)->setEnabled(enable);
}

// Older firmware has no reverb to set, and only the newest has noise reduction.
void Ct6panelDlg::ApplyFirmwareRule() {
  const bool reverb = m_engine.FirmwareVersionAbove(kVersionReplyFormat2);
  const bool denoise = reverb && m_engine.FirmwareVersionAbove(kVersionFullAdvanced);
  for (const int id : kReverbIds) Control(id)->setEnabled(reverb);
  for (const int id : {int{IDC_DENOISE_SWITCH}, int{IDC_DENOISE_RANGE}, int{IDC_NOISE_FLOOR}}) {
    Control(id)->setEnabled(denoise);
  }
}

// A record the card has not sent in this link has nothing to show, and its controls would send
// values the card never had over its own.
void Ct6panelDlg::EnableReceivedControls() {
  EnableDeviceControls(true);
  ApplyFirmwareRule();
  const auto disable = [this](std::span<const int> ids) {
    for (const int id : ids) Control(id)->setEnabled(false);
  };
  if (!m_engine.RecordReceived(RecordKind::kReverb)) disable(kReverbIds);
  if (!m_engine.RecordReceived(RecordKind::kAdvanced)) disable(kAdvancedControlIds);
  if (!m_engine.RecordReceived(RecordKind::kTexiao)) disable(kTexiaoControlIds);
}

void Ct6panelDlg::EnableKeys(bool enable) {
  for (const int id : kKeyIds) Control(id)->setEnabled(enable);
}

void Ct6panelDlg::EnableDenoiseSliders(bool enable) {
  Control(IDC_DENOISE_RANGE)->setEnabled(enable);
  Control(IDC_NOISE_FLOOR)->setEnabled(enable);
}

void Ct6panelDlg::RelabelPresets() {
  static const char* const kFixedNames[] = {QT_TR_NOOP("主持1"), QT_TR_NOOP("主持2"), QT_TR_NOOP("电台1"),
                                            QT_TR_NOOP("电台2"), QT_TR_NOOP("电话1"), QT_TR_NOOP("电话2"),
                                            QT_TR_NOOP("男变女"), QT_TR_NOOP("女变男"), QT_TR_NOOP("娃娃音")};
  static const char* const kSceneNames[] = {QT_TR_NOOP("聊天"), QT_TR_NOOP("唱歌"), QT_TR_NOOP("喊麦")};
  for (int i = 0; i < 9; ++i) {
    const QString caption = m_values.scene >= 0 && m_values.scene <= 2
                                ? tr(kSceneNames[m_values.scene]) + QString::number(i + 1)
                                : tr(kFixedNames[i]);
    m_presetGroup->button(i)->setText(caption);
  }
}

void Ct6panelDlg::SetGuobiaoCaption() {
  ControlAs<QCheckBox>(IDC_GUOBIAO)->setText(m_values.guobiao ? tr("港标") : tr("国标"));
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
