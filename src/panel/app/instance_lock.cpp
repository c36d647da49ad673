#include "panel/app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace t6::panel {

InstanceLock::InstanceLock(const std::string& path)
    : file_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (!file_.Valid()) return;
  if (::flock(file_.Get(), LOCK_EX | LOCK_NB) == 0) return;
  taken_ = errno != EWOULDBLOCK;
}

}  // namespace t6::panel
