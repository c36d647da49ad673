#pragma once

class QMenu;
class QWidget;

namespace t6::panel {

// Adds the checkable "开机启动" item to `menu`: checked while the panel's autostart entry is in
// the user's autostart folder; checking puts it there, unchecking removes it. A failure is told in
// a message box over `window`.
void AddStartAtLoginItem(QMenu& menu, QWidget* window);

}  // namespace t6::panel
