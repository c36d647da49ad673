#pragma once

class QMenu;
class QWidget;

namespace t6::panel {

class RemoteSwitch;

// Adds "手机遥控…" to `menu`: it opens the remote's dialog over `window`, or brings forward the
// one open already. Nothing is added without a remote.
void AddRemoteItem(QMenu& menu, RemoteSwitch* remote, QWidget* window);

}  // namespace t6::panel
