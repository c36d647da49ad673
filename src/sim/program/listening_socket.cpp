#include "sim/program/listening_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace t6::cardsim {

namespace {

std::string ErrorText(const std::string& what, int error) {
  return what + ": " + std::generic_category().message(error);
}

// Only a socket file may be taken for one an earlier card left behind.
bool MayReplace(const std::string& path, std::string& error) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return true;
    error = ErrorText(path, errno);
    return false;
  }
  if (S_ISSOCK(status.st_mode)) return true;
  error = path + " exists and is not a socket";
  return false;
}

bool RemoveOldSocket(const std::string& path, std::string& error) {
  if (!MayReplace(path, error)) return false;
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = ErrorText("cannot remove the old socket " + path, errno);
  return false;
}

// Bound and listening at `path`; invalid with `error` on failure, leaving no file behind.
UniqueFd ListenAt(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = ErrorText("cannot make a socket", errno);
    return fd;
  }
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = ErrorText("cannot bind " + path, errno);
    return UniqueFd();
  }
  if (::listen(fd.Get(), 4) != 0) {
    error = ErrorText("cannot listen on " + path, errno);
    ::unlink(path.c_str());
    return UniqueFd();
  }
  return fd;
}

}  // namespace

// A host that sees the socket file appear connects at once, so the file must not appear before
// the socket listens: it is bound under a side name first and renamed into place.
std::unique_ptr<ListeningSocket> ListeningSocket::Open(const std::string& path, std::string& error) {
  const std::string sideName = path + "~";
  if (path.empty() || sideName.size() >= sizeof(sockaddr_un::sun_path)) {
    error = path + ": too long for a Unix socket";
    return nullptr;
  }
  if (!MayReplace(path, error) || !RemoveOldSocket(sideName, error)) return nullptr;
  UniqueFd fd = ListenAt(sideName, error);
  if (!fd.Valid()) return nullptr;
  struct stat status;
  if (::lstat(sideName.c_str(), &status) != 0 || ::rename(sideName.c_str(), path.c_str()) != 0) {
    error = ErrorText("cannot put the socket at " + path, errno);
    ::unlink(sideName.c_str());
    return nullptr;
  }
  return std::unique_ptr<ListeningSocket>(new ListeningSocket(std::move(fd), path, status.st_dev, status.st_ino));
}

ListeningSocket::ListeningSocket(UniqueFd fd, std::string path, dev_t device, ino_t inode)
    : fd_(std::move(fd)), path_(std::move(path)), device_(device), inode_(inode) {}

ListeningSocket::~ListeningSocket() {
  struct stat status;
  if (::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
}

UniqueFd ListeningSocket::Accept() const {
  return UniqueFd(::accept4(fd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

}  // namespace t6::cardsim
