#pragma once

#include <sys/types.h>

#include <string>

#include "support/hid_card_socket.h"

namespace t6::test {

// A Wayland compositor of the test's own: weston on its headless back end, one output of
// 1280 × 1024 pixels at `scale`, with a runtime folder and a socket of its own, its output in a file in
// that folder; killed at the end. Named to Qt in this process's environment (WAYLAND_DISPLAY,
// XDG_RUNTIME_DIR, QT_QPA_PLATFORM=wayland, no DISPLAY) while it runs, so that the programs a test
// starts show their windows there.
class WaylandCompositor {
 public:
  explicit WaylandCompositor(int scale = 1);
  ~WaylandCompositor();
  WaylandCompositor(const WaylandCompositor&) = delete;
  WaylandCompositor& operator=(const WaylandCompositor&) = delete;

  // False where weston is not installed: the test is skipped.
  static bool Installed();
  // True once the compositor's socket is there.
  bool Running() const { return running_; }
  const std::string& RuntimeFolder() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace t6::test
