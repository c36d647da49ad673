#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/unique_fd.h"
#include "sim/service/http_message.h"
#include "sim/service/request_log.h"

namespace t6::service {

using Handler = std::function<Response(const Request&)>;

// One client's connection, served in its own thread: request after request while it stays
// alive, until the client leaves, a stop comes, or it has been idle too long.
class HttpConnection {
 public:
  HttpConnection(UniqueFd fd, int stopFd, std::uint16_t port, const Handler& handler, RequestLog& log)
      : fd_(std::move(fd)), stopFd_(stopFd), port_(port), handler_(handler), log_(log) {}

  void Run();

 private:
  // Whether the connection stays open for the next request.
  bool ServeOne();
  // A request taken off the bytes received, or nullopt when the connection is to close; a
  // malformed one is answered with its refusal first.
  std::optional<Request> Receive();
  bool ReceiveBody(std::size_t total, const Request& request);
  bool Answer(const Response& response, bool keepOpen);
  void Stream(const Response& response);
  void Refuse(int status);

  UniqueFd fd_;
  int stopFd_;
  std::uint16_t port_;
  const Handler& handler_;
  RequestLog& log_;
  std::string received_;  // what came after the last request taken, which may start the next
};

}  // namespace t6::service
