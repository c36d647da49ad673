/*
 * Adapts one accepted socket to cpp-httplib's Stream. Every read and write first waits on the
 * socket and the stop signal together, so a stop or a client idle for a minute ends the wait.
 * Between AwaitRequest and TakeHead each byte read is also copied into head_, so the request head
 * can be seen exactly as it was sent. After TakeHead, reads pass straight through and carry the
 * body.
 */
#include "sim/service/server_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace t6::service {

namespace {

// A client that neither sends nor leaves gives its thread back after this long.
constexpr int kIdleLimitMs = 60 * 1000;

// ip and port are left untouched when the lookup fails, and only IPv4 addresses are decoded.
void AddressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  sockaddr* const raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0) return;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(address.sin_port);
}

}  // namespace

bool ServerConnection::AwaitRequest() {
  head_.clear();
  headTaken_ = false;
  if (stop_.WaitFor(fd_, POLLIN, kIdleLimitMs) != StopSignal::Wait::kReady) return false;
  char byte;
  // MSG_PEEK checks that a byte has arrived without consuming it, so the library still reads the
  // request from its first byte; a result of 0 means the client closed.
  return ::recv(fd_, &byte, 1, MSG_PEEK) == 1;
}

std::string ServerConnection::TakeHead() {
  headTaken_ = true;
  return std::move(head_);
}

bool ServerConnection::is_readable() const { return stop_.WaitFor(fd_, POLLIN, kIdleLimitMs) == StopSignal::Wait::kReady; }

bool ServerConnection::is_writable() const {
  return !dropped_ && stop_.WaitFor(fd_, POLLOUT, kIdleLimitMs) == StopSignal::Wait::kReady;
}

ssize_t ServerConnection::read(char* ptr, size_t size) {
  for (;;) {
    if (!is_readable()) return -1;
    const ssize_t got = ::recv(fd_, ptr, size, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0 || headTaken_) return got;
    // The limit is checked before appending, so an oversized head fails the read with headTooLong_
    // set, and the excess bytes are never kept.
    if (head_.size() + static_cast<std::size_t>(got) > kMaxHeadBytes) {
      headTooLong_ = true;
      return -1;
    }
    head_.append(ptr, static_cast<std::size_t>(got));
    return got;
  }
}

ssize_t ServerConnection::write(const char* ptr, size_t size) {
  for (;;) {
    if (!is_writable()) return -1;
    const ssize_t sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return sent;
  }
}

void ServerConnection::get_remote_ip_and_port(std::string& ip, int& port) const { AddressOf(fd_, true, ip, port); }

void ServerConnection::get_local_ip_and_port(std::string& ip, int& port) const { AddressOf(fd_, false, ip, port); }

}  // namespace t6::service
