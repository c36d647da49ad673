#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/unique_fd.h"
#include "sim/service/http_connection.h"
#include "sim/service/http_message.h"
#include "sim/service/request_log.h"

namespace t6::service {

// A small HTTP/1.1 server on 127.0.0.1 for tests and demonstrations: one thread accepts, and
// each connection has a thread of its own that serves request after request (keep-alive).
// Request bodies need Content-Length and may be 1 MiB at most. The handler runs in the
// connections' threads, so it must be safe to call from several at once.
class HttpServer {
 public:
  // Listening on `port`, 0 for any free one; nullptr with `error` when it cannot.
  static std::unique_ptr<HttpServer> Start(std::uint16_t port, Handler handler, std::string& error);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t Port() const { return port_; }

  // Every request received so far, whole, in the order they were read.
  std::vector<Request> Requests() const { return log_.All(); }

  // Ends every connection at once, also one whose answer is being held back, and joins all
  // threads. From the owner's thread; the destructor calls it too.
  void Stop();

 private:
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  HttpServer(UniqueFd listening, UniqueFd stop, std::uint16_t port, Handler handler);
  void AcceptLoop();
  void Open(UniqueFd fd);
  void JoinFinished();

  UniqueFd listening_;
  UniqueFd stop_;
  std::uint16_t port_;
  Handler handler_;
  RequestLog log_;
  std::list<Connection> connections_;  // the accepting thread's alone until Stop() has joined it
  std::thread acceptor_;
};

}  // namespace t6::service
