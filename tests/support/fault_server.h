#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/unique_fd.h"

namespace t6::test {

// One thing a script does: wait `pause`, then send `bytes` (nothing when empty).
struct FaultStep {
  std::chrono::milliseconds pause{0};
  std::string bytes;
};

// What the server plays on a connection once it has read the request on it.
struct FaultScript {
  std::vector<FaultStep> steps;
  bool repeatLast = false;  // the last step again and again, until the client goes or the stop
  bool hold = false;        // then the connection left open, silent, until the client goes or the stop
};

// A whole answer: status line, Content-Length, `head` (header lines, each ending in CRLF) and
// the body, and the connection closed.
inline FaultScript WholeAnswer(int status, std::string_view body, std::string_view head = {}) {
  return {{{std::chrono::milliseconds(0), "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\nConnection: close\r\n" +
                                              std::string(head) + "\r\n" + std::string(body)}}};
}

// A server on 127.0.0.1 that does at the byte level what a well-behaved HTTP server never
// does: holds its answer, trickles it, cuts it short or sends it for ever. It serves one
// connection at a time: the n-th plays the n-th script, or the last. Each request is kept
// byte for byte as it came.
class FaultServer {
 public:
  explicit FaultServer(std::vector<FaultScript> scripts)
      : scripts_(std::move(scripts)),
        listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
        stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* const generic = reinterpret_cast<sockaddr*>(&address);
    if (scripts_.empty() || !stop_.Valid() || ::bind(listener_.Get(), generic, length) != 0 ||
        ::listen(listener_.Get(), 8) != 0 || ::getsockname(listener_.Get(), generic, &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultServer() { Stop(); }
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  bool Valid() const { return port_ != 0; }
  std::uint16_t Port() const { return port_; }
  std::string Url(std::string_view path = "/admin/appios") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // Every request read so far, head and body, in the order they came.
  std::vector<std::string> Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

  // Ends the connection being played at once and joins the thread.
  void Stop() {
    const std::uint64_t one = 1;
    if (stop_.Valid()) static_cast<void>(::write(stop_.Get(), &one, sizeof one));
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Whether `fd` became ready for `events` before the stop and within `timeoutMs` (-1: no limit).
  bool Await(int fd, short events, int timeoutMs = -1) const {
    pollfd entries[2] = {{stop_.Get(), POLLIN, 0}, {fd, events, 0}};
    const int ready = ::poll(entries, 2, timeoutMs);
    return ready > 0 && entries[0].revents == 0 && entries[1].revents != 0;
  }

  // false at the stop; the pause is waited out whether or not the client is still there.
  bool Pause(std::chrono::milliseconds time) const {
    if (time.count() == 0) return true;
    pollfd entry{stop_.Get(), POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(time.count())) == 0;
  }

  void Run() {
    for (std::size_t count = 0; Await(listener_.Get(), POLLIN); ++count) {
      const UniqueFd connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!connection.Valid() || !ReadRequest(connection.Get())) continue;
      Play(connection.Get(), scripts_[std::min(count, scripts_.size() - 1)]);
      ::shutdown(connection.Get(), SHUT_RDWR);
    }
  }

  // Up to the head's end and as many bytes more as its Content-Length says.
  bool ReadRequest(int fd) {
    std::string request;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    while (headEnd == std::string::npos || request.size() < wanted) {
      char buffer[4096];
      if (!Await(fd, POLLIN)) return false;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      request.append(buffer, static_cast<std::size_t>(got));
      if (headEnd != std::string::npos || (headEnd = request.find("\r\n\r\n")) == std::string::npos) continue;
      wanted = headEnd + 4 + ContentLength(request.substr(0, headEnd + 2));
    }
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    return true;
  }

  static std::size_t ContentLength(std::string head) {
    for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::size_t at = head.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
  }

  bool Send(int fd, std::string_view bytes) const {
    while (!bytes.empty()) {
      if (!Await(fd, POLLOUT)) return false;
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  void Play(int fd, const FaultScript& script) const {
    for (std::size_t at = 0; at < script.steps.size(); at += script.repeatLast && at + 1 == script.steps.size() ? 0 : 1) {
      const FaultStep& step = script.steps[at];
      if (!Pause(step.pause) || !Send(fd, step.bytes)) return;
    }
    // Until the client closes its end (or resets it), or the stop.
    char byte;
    while (script.hold && Await(fd, POLLIN) && ::recv(fd, &byte, 1, 0) > 0) {
    }
  }

  const std::vector<FaultScript> scripts_;
  UniqueFd listener_;
  UniqueFd stop_;  // an eventfd, readable from the stop on
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace t6::test
