#include "core/hid/card_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace t6 {

int LockCard(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

std::string CardLockPath(const std::string& socketPath) { return socketPath + ".lock"; }

UniqueFd OpenCardLockFile(const std::string& socketPath) {
  return UniqueFd(::open(CardLockPath(socketPath).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
}

}  // namespace t6
