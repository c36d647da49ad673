#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace t6::test {

// A virtual X server (Xvfb) of the test's own on a display it picks itself, named in DISPLAY for
// this process while it runs, and killed at the end.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // True once the server has said which display it serves.
  bool Running() const { return !display_.empty(); }

 private:
  void Start();

  pid_t pid_ = -1;
  std::string display_;
  std::optional<std::string> savedDisplay_;
};

}  // namespace t6::test
