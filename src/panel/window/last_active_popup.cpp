/*
 * Tracks a window's dialogs through an application-wide event filter: each Show or WindowActivate
 * of a top-level dialog whose parent chain reaches the window moves that dialog to the end of
 * recent_. Get walks the list from the end and returns the first entry still alive and visible.
 * The filter always returns false, so every event still reaches its target.
 */
#include "panel/window/last_active_popup.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

#include <algorithm>

namespace t6::panel {

LastActivePopup::LastActivePopup(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

QDialog* LastActivePopup::Get() const {
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
    if (*it && (*it)->isVisible()) return *it;
  }
  return nullptr;
}

bool LastActivePopup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show && event->type() != QEvent::WindowActivate) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (dialog && dialog != window_ && dialog->isWindow() && Owned(dialog)) Touch(dialog);
  return false;
}

bool LastActivePopup::Owned(const QWidget* widget) const {
  for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
    if (parent == window_) return true;
  }
  return false;
}

void LastActivePopup::Touch(QDialog* dialog) {
  // Removing destroyed entries and the dialog's earlier place keeps each dialog listed once: with
  // recent_ holding A then B, showing A again leaves B then A.
  std::erase_if(recent_, [dialog](const QPointer<QDialog>& seen) { return !seen || seen == dialog; });
  recent_.emplace_back(dialog);
}

}  // namespace t6::panel
