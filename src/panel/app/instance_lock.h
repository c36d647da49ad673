#pragma once

#include <string>

#include "core/base/unique_fd.h"

namespace t6::panel {

// Which start of the program is the panel: the one holding an exclusive lock on a file in the
// user's runtime folder. The kernel drops the lock when the process ends, crashed or not, so it
// never goes stale; two starts in the same instant cannot both take it.
class InstanceLock {
 public:
  // Takes the lock at once, without waiting.
  explicit InstanceLock(const std::string& path);

  // False only when another process holds the lock. A lock file that cannot be opened at all, or
  // a FIFO, a device node or a symbolic link placed at its name (never opened), makes this start
  // the panel: a panel that would not run is worse than two.
  bool Taken() const { return taken_; }

 private:
  UniqueFd file_;
  bool taken_ = true;
};

}  // namespace t6::panel
