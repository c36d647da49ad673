/*
 * Shows the phone remote's dialog as a view of a RemoteSwitch. The check box turns the switch on
 * or off, and each `changed` signal from the switch redraws the dialog through Show. The
 * constructor also calls Show once, so the first paint matches the switch's current state. While
 * the switch listens, its page address is shown both as a QR image and as selectable text. In
 * every other phase those two labels are hidden and emptied, and the status line says what the
 * switch is doing or, when it failed, gives the switch's own problem text.
 */
#include "panel/remote/remote_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "panel/remote/qr_image.h"
#include "panel/remote/remote_switch.h"

namespace t6::panel {

namespace {

// Large enough for a phone's camera at arm's length from a laptop's screen.
constexpr int kModulePixels = 5;

// Plain text keeps a page address or a reason reported by the remote's program from being read as
// markup. Each label gets a name of its own.
QLabel* NewLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

RemoteDialog::RemoteDialog(RemoteSwitch& remote, QWidget* parent)
    : QDialog(parent), remote_(remote), switch_(new QCheckBox(tr("开启手机遥控"), this)),
      code_(NewLabel("remoteCode", this)), address_(NewLabel("remoteAddress", this)),
      status_(NewLabel("remoteStatus", this)) {
  setObjectName(QStringLiteral("remoteDialog"));
  setWindowTitle(tr("手机遥控"));
  switch_->setObjectName(QStringLiteral("remoteSwitch"));
  code_->setAlignment(Qt::AlignCenter);
  address_->setAlignment(Qt::AlignCenter);
  // On one line, as it is typed: a break would read as a blank in it.
  address_->setWordWrap(false);
  address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(switch_);
  layout->addWidget(status_);
  layout->addWidget(code_);
  layout->addWidget(address_);
  layout->addWidget(buttons);
  // With a fixed size the dialog follows its contents, so it shrinks when the QR code and address
  // are hidden and grows when they come back.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Only user clicks reach Turn: the setChecked in Show does not emit `clicked`, so redrawing
  // never feeds back into the switch.
  connect(switch_, &QCheckBox::clicked, &remote_, &RemoteSwitch::Turn);
  connect(&remote_, &RemoteSwitch::changed, this, &RemoteDialog::Show);
  Show();
}

void RemoteDialog::Show() {
  // The box follows the user's choice rather than the phase, so it stays checked while the remote
  // is starting or has failed.
  switch_->setChecked(remote_.On());
  const bool listening = remote_.State() == RemoteSwitch::Phase::kListening;
  code_->setVisible(listening);
  address_->setVisible(listening);
  // A page that cannot be encoded gives a null image and so an empty pixmap; the address text
  // below is still shown.
  code_->setPixmap(listening ? QPixmap::fromImage(QrCodeImage(remote_.Page(), kModulePixels)) : QPixmap());
  address_->setText(listening ? remote_.Page() : QString());
  switch (remote_.State()) {
    case RemoteSwitch::Phase::kOff:
      status_->setText(tr("手机遥控已关闭，没有任何程序在网络上等待连接。"));
      break;
    case RemoteSwitch::Phase::kStarting:
      status_->setText(tr("正在开启手机遥控…"));
      break;
    case RemoteSwitch::Phase::kListening:
      status_->setText(tr("用与这台电脑在同一网络中的手机扫描二维码，或在手机的浏览器中打开下面的地址。"
                          "知道这个地址的人都能操作声卡：只在可信的网络中开启。"));
      break;
    case RemoteSwitch::Phase::kFailed:
      // The switch's problem is shown as it stands, since each source already words it for the
      // user.
      status_->setText(remote_.Problem());
      break;
  }
}

}  // namespace t6::panel
