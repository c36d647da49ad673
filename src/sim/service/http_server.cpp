#include "sim/service/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "sim/service/socket_io.h"

namespace t6::service {

namespace {

// More than a test or a demonstration opens at once; a connection beyond it is closed at once.
constexpr std::size_t kMaxConnections = 64;
constexpr int kBacklog = 64;
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

std::string ErrorText(const std::string& what) { return what + ": " + std::generic_category().message(errno); }

UniqueFd ListenOnLoopback(std::uint16_t port, std::string& error) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = ErrorText("cannot make a socket");
    return fd;
  }
  // A fixed port is free again at once when the service restarts.
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.Get(), kBacklog) != 0) {
    error = ErrorText("cannot listen on 127.0.0.1:" + std::to_string(port));
    return UniqueFd();
  }
  return fd;
}

std::uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

}  // namespace

std::unique_ptr<HttpServer> HttpServer::Start(std::uint16_t port, Handler handler, std::string& error) {
  UniqueFd listening = ListenOnLoopback(port, error);
  if (!listening.Valid()) return nullptr;
  UniqueFd stop = MakeStopFd();
  const std::uint16_t bound = BoundPort(listening.Get());
  if (!stop.Valid() || bound == 0) {
    error = ErrorText("cannot set the server up");
    return nullptr;
  }
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(listening), std::move(stop), bound, std::move(handler)));
}

HttpServer::HttpServer(UniqueFd listening, UniqueFd stop, std::uint16_t port, Handler handler)
    : listening_(std::move(listening)),
      stop_(std::move(stop)),
      port_(port),
      handler_(std::move(handler)),
      acceptor_([this] { AcceptLoop(); }) {}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Stop() {
  RaiseStop(stop_.Get());
  if (acceptor_.joinable()) acceptor_.join();
  for (Connection& connection : connections_) connection.thread.join();
  connections_.clear();
  listening_.Reset();
}

void HttpServer::AcceptLoop() {
  while (WaitFor(listening_.Get(), POLLIN, stop_.Get(), -1) == Ready::kReady) {
    UniqueFd fd(::accept4(listening_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.Valid()) {
      Open(std::move(fd));
    } else if (OutOfResources(errno)) {
      // The client stays waiting meanwhile; trying again at once would only spin.
      if (!Pause(stop_.Get(), kAcceptRetry)) return;
    }
  }
}

void HttpServer::Open(UniqueFd fd) {
  JoinFinished();
  if (connections_.size() >= kMaxConnections) return;
  Connection& connection = connections_.emplace_back();
  connection.thread = std::thread([this, &connection, fd = std::move(fd)]() mutable {
    HttpConnection(std::move(fd), stop_.Get(), port_, handler_, log_).Run();
    connection.done = true;
  });
}

void HttpServer::JoinFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = connections_.erase(it);
  }
}

}  // namespace t6::service
