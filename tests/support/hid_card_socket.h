#pragma once

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/unique_fd.h"

namespace t6::test {

// Generous: only there so that a broken test fails instead of hanging.
inline constexpr int kHangLimitMs = 10000;

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/t6-hid-XXXXXX";
    path_ = ::mkdtemp(name) ? name : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The virtual card's end: a SOCK_SEQPACKET server listening at `path`.
class CardServer {
 public:
  explicit CardServer(const std::string& path) : listener_(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ = ::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_.Get(), 4) == 0;
  }

  bool Listening() const { return listening_; }

  // Whether a connection waits to be accepted; a Unix connect is queued the moment it returns.
  bool HasWaitingConnection() const {
    pollfd entry{listener_.Get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
  }

  // The next connection; invalid when none came within the hang limit.
  UniqueFd Accept() {
    pollfd entry{listener_.Get(), POLLIN, 0};
    if (::poll(&entry, 1, kHangLimitMs) != 1) return UniqueFd();
    return UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  UniqueFd listener_;
  bool listening_ = false;
};

// One datagram; empty at the connection's end, nullopt when nothing came within the hang limit.
inline std::optional<std::vector<std::uint8_t>> ReceiveDatagram(int fd) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, kHangLimitMs) != 1) return std::nullopt;
  std::vector<std::uint8_t> datagram(256);
  const ssize_t got = ::recv(fd, datagram.data(), datagram.size(), 0);
  if (got < 0) return std::nullopt;
  datagram.resize(static_cast<std::size_t>(got));
  return datagram;
}

inline bool SendDatagram(int fd, const std::vector<std::uint8_t>& datagram) {
  return ::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(datagram.size());
}

}  // namespace t6::test
