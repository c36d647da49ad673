#include "panel/window/screen_fit.h"

#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>

#include "panel/window/dialog_page.h"
#include "panel/window/panel_window.h"

namespace t6::panel {

namespace {

// The window manager's frame is known only once it has framed the window; until then a title bar
// as the style draws one stands in for it, so that the first fit leaves it room.
QMargins FrameOf(const QWidget& window) {
  const QMargins known = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  return known.isNull() ? QMargins(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0) : known;
}

}  // namespace

QSize FittedWindowSize(QSize content, QSize available, int scrollBarExtent) {
  bool scrollsDown = content.height() > available.height();
  bool scrollsAcross = content.width() > available.width();
  // A scroll bar along one side takes room from the other, which may then have to scroll too.
  scrollsAcross = scrollsAcross || (scrollsDown && content.width() + scrollBarExtent > available.width());
  scrollsDown = scrollsDown || (scrollsAcross && content.height() + scrollBarExtent > available.height());
  const int width = content.width() + (scrollsDown ? scrollBarExtent : 0);
  const int height = content.height() + (scrollsAcross ? scrollBarExtent : 0);
  return {std::min(width, available.width()), std::min(height, available.height())};
}

// The dialog keeps its fixed size wherever it fits; on a screen smaller than it (a laptop with a
// panel bar) it takes what the screen has free and its content scrolls, nothing shrunk or cut.
void PanelWindow::FitToScreen() {
  const QScreen* screen = this->screen();
  const QSize content = page_->size();
  if (!screen) {
    setFixedSize(content);
    return;
  }
  const QSize available = screen->availableGeometry().size().shrunkBy(FrameOf(*this));
  setFixedSize(FittedWindowSize(content, available, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_)));
}

void PanelWindow::setVisible(bool visible) {
  if (visible) FitToScreen();
  QDialog::setVisible(visible);
  if (visible) FollowScreen(windowHandle() ? windowHandle()->screen() : nullptr);
}

// Moved to another screen, the screen's free area changed (a panel bar added), or framed by the
// window manager, which moves the window's inside: fit again.
void PanelWindow::FollowScreen(QScreen* screen) {
  if (QWindow* window = windowHandle()) {
    connect(window, &QWindow::screenChanged, this, &PanelWindow::FollowScreen, Qt::UniqueConnection);
    connect(window, &QWindow::yChanged, this, &PanelWindow::FitToScreen, Qt::UniqueConnection);
  }
  if (!screen) return;
  connect(screen, &QScreen::availableGeometryChanged, this, &PanelWindow::FitToScreen, Qt::UniqueConnection);
  FitToScreen();
}

}  // namespace t6::panel
