/*
 * Adds the phone remote's menu item. Triggering it opens a RemoteDialog as a direct child of the
 * window, or brings forward the one already open instead of making a second.
 */
#include "panel/remote/remote_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "panel/remote/remote_dialog.h"

namespace t6::panel {

namespace {

class RemoteItem {
  Q_DECLARE_TR_FUNCTIONS(t6::panel::RemoteItem)

 public:
  static void Open(RemoteSwitch& remote, QWidget* window) {
    // The search covers only direct children of the window, where Open itself places the dialog.
    auto* dialog = window->findChild<RemoteDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (dialog == nullptr) {
      dialog = new RemoteDialog(remote, window);
      // Closing deletes the dialog, so the next Open finds none and builds a fresh one from the
      // switch's current state.
      dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  }
};

}  // namespace

void AddRemoteItem(QMenu& menu, RemoteSwitch* remote, QWidget* window) {
  if (remote == nullptr) return;
  QAction* item = menu.addAction(RemoteItem::tr("手机遥控…"));
  item->setObjectName(QStringLiteral("remote"));
  // The window is the connection's context, so the item stops opening dialogs once the window is
  // destroyed.
  QObject::connect(item, &QAction::triggered, window, [remote, window] { RemoteItem::Open(*remote, window); });
}

}  // namespace t6::panel
