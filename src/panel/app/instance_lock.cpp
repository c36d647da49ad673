/*
 * Tries a non-blocking exclusive flock on the opened lock file as soon as the lock is built.
 */
#include "panel/app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "core/base/user_file.h"

namespace t6::panel {

InstanceLock::InstanceLock(const std::string& path) : file_(OpenLockFile(path, O_RDWR, 0600).fd) {
  if (!file_.Valid()) return;
  if (::flock(file_.Get(), LOCK_EX | LOCK_NB) == 0) return;
  // Only a lock held elsewhere clears taken_; other flock errors keep it.
  taken_ = errno != EWOULDBLOCK;
}

}  // namespace t6::panel
