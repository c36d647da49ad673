/*
 * Replaces a file whole by writing a temporary beside it, syncing it, then renaming it over the
 * target. Readers see the old contents or the new ones, never a mix, and the rename stays within
 * one folder.
 */
#include "ctl/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace t6::ctl {

namespace {

bool WriteAll(int fd, const std::string& contents) {
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t wrote = write(fd, contents.data() + written, contents.size() - written);
    // Interrupted writes are retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    written += static_cast<std::size_t>(wrote);
  }
  return true;
}

// mkostemp makes the file 0600; a profile shared on purpose stays shared.
void SetMode(int fd, const std::string& path) {
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
    return;
  }
  // The umask can only be read by setting it, so it is set to 0 and restored at once. A new file
  // gets 0666 less the mask: 0644 under 022.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& contents, std::string& error) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  SetMode(fd, path);
  const bool written = WriteAll(fd, contents) && fsync(fd) == 0;
  // errno is saved before close can change it.
  const int writeError = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace t6::ctl
