#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

namespace t6::panel {

class RemoteSwitch;

// The phone remote's small window, a view of its switch: the switch itself, and while the remote
// listens, the QR code a phone scans and the same address as text to copy; otherwise what it is
// doing or why nothing listens, with nothing to scan.
class RemoteDialog final : public QDialog {
  Q_OBJECT

 public:
  RemoteDialog(RemoteSwitch& remote, QWidget* parent);

 private:
  void Show();

  RemoteSwitch& remote_;
  QCheckBox* switch_;
  QLabel* code_;
  QLabel* address_;
  QLabel* status_;
};

}  // namespace t6::panel
