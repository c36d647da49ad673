#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/unique_fd.h"
#include "panel/support/panel_fixture.h"
#include "support/sim_process.h"

namespace t6::test {

// Runs `work` on a thread of its own while the window's event loop runs, so that a call that needs
// the panel's answer on the bus gets it; its result once it ended, none past the hang limit.
template <typename Work>
auto WhileServing(Work work) -> std::optional<decltype(work())> {
  auto result = std::async(std::launch::async, std::move(work));
  if (!WaitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) return std::nullopt;
  return result.get();
}

// A connection to 127.0.0.1:`port`, its reads bounded by the hang limit; invalid when refused.
inline UniqueFd ConnectLoopback(int port) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  const timeval limit{kHangLimitMs / 1000, 0};
  ::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return socket;
}

// Sends `request` whole (what the server takes of it) and reads the answer up to `end`: its
// status line, or its whole head.
inline std::string AnswerUpTo(const UniqueFd& socket, const std::string& request, std::string_view end) {
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t r = ::send(socket.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) break;
    sent += static_cast<std::size_t>(r);
  }
  std::string head;
  char byte = 0;
  while (head.find(end) == std::string::npos && ::recv(socket.Get(), &byte, 1, 0) == 1) head += byte;
  return head;
}

// The status of the answer to `request`; 0 when none came.
inline int StatusOf(const UniqueFd& socket, const std::string& request) {
  const std::string line = AnswerUpTo(socket, request, "\r\n");
  return line.starts_with("HTTP/1.1 ") ? std::atoi(line.c_str() + 9) : 0;
}

inline int Exchange(int port, const std::string& request) {
  const UniqueFd socket = ConnectLoopback(port);
  return socket.Valid() ? StatusOf(socket, request) : 0;
}

// t6remote on 127.0.0.1 beside the panel of the test, on the test's session bus.
struct RemoteProcess {
  std::unique_ptr<ChildProcess> process;
  std::string url;  // http://127.0.0.1:PORT/TOKEN/
  std::string host;  // 127.0.0.1:PORT
  std::string token;
  int port = 0;

  // Started while the window's loop runs, since the program reads the panel's state at once.
  bool Start() {
    process = std::make_unique<ChildProcess>(T6REMOTE_PATH, std::vector<std::string>{"--address", "127.0.0.1"});
    const auto line = WhileServing([this] { return process->WaitForOutput("/\n"); });
    if (!line || !*line) return false;
    const std::string& out = process->OutputSoFar();
    const std::string lead = "listening on ";
    if (!out.starts_with(lead + "http://127.0.0.1:") || !out.ends_with("/\n")) return false;
    url = out.substr(lead.size(), out.size() - lead.size() - 1);
    host = url.substr(7, url.find('/', 7) - 7);
    port = std::atoi(host.c_str() + host.find(':') + 1);
    token = url.substr(7 + host.size() + 1, 32);
    return port > 0 && token.size() == 32;
  }

  // "METHOD /TOKEN/ROUTE" with the page's own Host and, for a POST, Origin; `extra` header lines
  // go first, so that they take a header's place.
  std::string Request(const std::string& method, const std::string& path, const std::string& body = {},
                      const std::string& extra = {}) const {
    std::string request = method + " " + path + " HTTP/1.1\r\n" + extra;
    if (extra.find("Host:") == std::string::npos) request += "Host: " + host + "\r\n";
    if (method == "POST" && extra.find("Origin:") == std::string::npos) request += "Origin: http://" + host + "\r\n";
    if (method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return request + "Connection: close\r\n\r\n" + body;
  }
  std::string Page(const std::string& route) const { return "/" + token + route; }
};

}  // namespace t6::test
