#pragma once

#include <QtGlobal>

namespace t6::panel {

// Qt's offscreen platform (the window with no display, as the demo runs it in a container) has no
// window manager to hand a window's size limits to, and warns "This plugin does not support
// propagateSizeHints()" each time a message box fixes its size as it shows: Qt's own box does that
// after its window exists, so the panel cannot set the limits first. On that platform alone, while
// this lives, that one warning is dropped; every other message goes where it went before.
class OffscreenMessages {
 public:
  OffscreenMessages();
  ~OffscreenMessages();
  OffscreenMessages(const OffscreenMessages&) = delete;
  OffscreenMessages& operator=(const OffscreenMessages&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace t6::panel
