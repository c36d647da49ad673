#pragma once

#include <QSize>

namespace t6::panel {

// The size of a window that shows content of `content` size in an area of `available` (both
// without the window's frame): the content's own size when it fits; otherwise as much of it as
// fits, with room for a scroll bar `scrollBarExtent` thick along each side that has to scroll.
QSize FittedWindowSize(QSize content, QSize available, int scrollBarExtent);

}  // namespace t6::panel
