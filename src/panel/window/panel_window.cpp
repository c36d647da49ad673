#include "panel/window/panel_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "panel/fields/device_controls.h"
#include "panel/window/dialog_page.h"
#include "panel/window/last_active_popup.h"
#include "panel/window/panel_icon.h"

namespace t6::panel {

PanelWindow::PanelWindow(PanelCard& card, PanelSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      card_(card),
      settings_(std::move(settings)) {
  setWindowIcon(PanelIcon());
  BuildControls();
  lastPopup_ = new LastActivePopup(this);
  restartTimer_ = new QTimer(this);
  restartTimer_->setSingleShot(true);
  connect(restartTimer_, &QTimer::timeout, this, [this] {
    if (!Connected()) ShowNoCard();
  });
}

PanelWindow::~PanelWindow() { Stop(); }

void PanelWindow::BuildControls() {
  setWindowTitle(tr("Ventra面板-Oroval"));
  QFont font = this->font();
  font.setPointSize(9);
  setFont(font);
  // The controls lie on a page of the dialog's fixed size, which scrolls where the screen is
  // smaller than it.
  page_ = new DialogPage(card_, *settings_.trace, card_.Get().Table(), this);
  scroller_ = new QScrollArea;
  scroller_->setObjectName(QStringLiteral("scroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidget(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller_);
  setFixedSize(page_->size());
}

// The card's owner may have opened the card already: the window starts from how it stands.
bool PanelWindow::Start() {
  page_->Progress()->setValue(0);
  SetPercentText(QStringLiteral("0%"));
  connect(page_->Upgrade(), &QPushButton::clicked, this, [this] { OnUpgradeClicked(); });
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

void PanelWindow::EnableDeviceControls(bool enable) { page_->Controls().SetLive(enable); }

void PanelWindow::SetPercentText(const QString& text) {
  page_->Percent()->setText(text);
  // The text has no background: the bar under it is drawn again with it, at once.
  page_->Progress()->repaint();
  page_->Percent()->repaint();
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
