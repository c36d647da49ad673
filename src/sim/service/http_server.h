#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/service/http_message.h"
#include "sim/service/request_log.h"
#include "sim/service/stop_signal.h"

namespace t6::service {

class LoopbackServer;

// A small HTTP/1.1 server on 127.0.0.1 for tests and demonstrations, on cpp-httplib: each
// connection is served in a thread of the library's pool, request after request (keep-alive).
// Request bodies need Content-Length and may be 1 MiB at most.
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
  HttpServer() = default;

  StopSignal stop_;
  RequestLog log_;
  std::uint16_t port_ = 0;
  std::unique_ptr<LoopbackServer> server_;
  std::atomic<bool> listenerEnded_{false};
  std::thread listener_;
};

}  // namespace t6::service
