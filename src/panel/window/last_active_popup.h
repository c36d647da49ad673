#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QDialog;
class QWidget;

namespace t6::panel {

// Which of a window's dialogs (its own, and theirs in turn) the user had last: the one that a
// second start of the program brings to the front. A dialog counts from when it is shown or
// activated; a closed one no longer counts.
class LastActivePopup final : public QObject {
  Q_OBJECT

 public:
  // Watches the application's events for dialogs of `window`.
  explicit LastActivePopup(QWidget* window);

  // The open dialog shown or activated last; none when no dialog of the window is open.
  QDialog* Get() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Owned(const QWidget* widget) const;
  void Touch(QDialog* dialog);

  QWidget* window_;
  std::vector<QPointer<QDialog>> recent_;  // the latest last
};

}  // namespace t6::panel
