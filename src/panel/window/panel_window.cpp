#include "panel/window/panel_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>

#include "panel/window/control_ids.h"
#include "panel/window/last_active_popup.h"
#include "panel/controls/round_button.h"

// The icon lives in the panel's static library, where nothing else would make the linker keep it.
static void InitPanelResources() { Q_INIT_RESOURCE(panel); }

namespace t6::panel {

PanelWindow::PanelWindow(PanelCard& card, PanelSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      card_(card),
      settings_(std::move(settings)) {
  InitPanelResources();
  setWindowIcon(QIcon(QStringLiteral(":/t6panel/icon.png")));
  BuildControls();
  lastPopup_ = new LastActivePopup(this);
  restartTimer_ = new QTimer(this);
  restartTimer_->setSingleShot(true);
  connect(restartTimer_, &QTimer::timeout, this, [this] {
    if (!Connected()) ShowNoCard();
  });
}

PanelWindow::~PanelWindow() { Stop(); }

// The card's owner may have opened the card already: the window starts from how it stands.
bool PanelWindow::Start() {
  progress_->setValue(0);
  SetPercentText(QStringLiteral("0%"));
  ConnectHandlers();
  connect(&card_, &PanelCard::changed, this, &PanelWindow::OnCardChanged);
  connect(&card_, &PanelCard::failed, this, &PanelWindow::OnCardFailed);
  connect(&card_, &PanelCard::writeEnded, this, &PanelWindow::OnWriteEnded);
  connect(&card_, &PanelCard::connectionChanged, this, &PanelWindow::ShowConnection);
  connect(&card_, &PanelCard::offerChanged, this, &PanelWindow::ShowOffer);
  EnableDeviceControls(false);
  ShowConnection(card_.Connection().State());
  ShowOffer();
  return true;
}

void PanelWindow::Stop() {
  if (destroyed_) return;
  destroyed_ = true;
  restartTimer_->stop();
  disconnect(&card_, nullptr, this, nullptr);
  if (trayIcon_) trayIcon_->hide();
}

QWidget* PanelWindow::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void PanelWindow::EnableDeviceControls(bool enable) {
  for (const int id : kDeviceControlIds) Control(id)->setEnabled(enable);
}

void PanelWindow::EnableKeys(bool enable) {
  for (const int id : kKeyIds) Control(id)->setEnabled(enable);
}

void PanelWindow::EnableDenoiseSliders(bool enable) {
  Control(IDC_DENOISE_RANGE)->setEnabled(enable);
  Control(IDC_NOISE_FLOOR)->setEnabled(enable);
}

void PanelWindow::RelabelPresets(int scene) {
  static const char* const kFixedNames[] = {QT_TR_NOOP("主持1"), QT_TR_NOOP("主持2"), QT_TR_NOOP("电台1"),
                                            QT_TR_NOOP("电台2"), QT_TR_NOOP("电话1"), QT_TR_NOOP("电话2"),
                                            QT_TR_NOOP("男变女"), QT_TR_NOOP("女变男"), QT_TR_NOOP("娃娃音")};
  static const char* const kSceneNames[] = {QT_TR_NOOP("聊天"), QT_TR_NOOP("唱歌"), QT_TR_NOOP("喊麦")};
  for (int i = 0; i < 9; ++i) {
    const QString caption = scene >= 0 && scene <= 2 ? tr(kSceneNames[scene]) + QString::number(i + 1) : tr(kFixedNames[i]);
    presetGroup_->button(i)->setText(caption);
  }
}

void PanelWindow::SetGuobiaoCaption(bool hongKong) {
  ControlAs<QCheckBox>(IDC_GUOBIAO)->setText(hongKong ? tr("港标") : tr("国标"));
}

void PanelWindow::SetPercentText(const QString& text) {
  percent_->setText(text);
  // The text has no background: the bar under it is drawn again with it, at once.
  progress_->repaint();
  percent_->repaint();
}

// Enter and Escape would end a dialog; this one ends only when the user closes it.
void PanelWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace t6::panel
