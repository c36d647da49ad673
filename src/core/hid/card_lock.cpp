/*
 * Takes the card's exclusive flock without waiting, retrying only when a signal interrupts it, and
 * names the lock file as the socket path plus ".lock".
 */
#include "core/hid/card_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace t6 {

int LockCard(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is returned as it stood right after the failing flock.
    if (errno != EINTR) return errno;
  }
  return 0;
}

std::string CardLockPath(const std::string& socketPath) { return socketPath + ".lock"; }

OpenedFile OpenCardLockFile(const std::string& socketPath) {
  return OpenLockFile(CardLockPath(socketPath), O_RDONLY, 0644);
}

}  // namespace t6
