#include "panel/window/panel_icon.h"

// The icons live in the panel's static library, where nothing else would make the linker keep them.
static void InitPanelResources() { Q_INIT_RESOURCE(panel); }

namespace t6::panel {

QIcon PanelIcon() {
  InitPanelResources();
  QIcon bundled;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    bundled.addFile(QStringLiteral(":/t6panel/icons/%1.png").arg(size), QSize(size, size));
  }
  return QIcon::fromTheme(QStringLiteral("io.github.oroval_ventra.t6panel"), bundled);
}

}  // namespace t6::panel
