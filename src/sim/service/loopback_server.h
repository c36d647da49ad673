#pragma once

#include <httplib.h>

#include <cstdint>

#include "sim/service/http_message.h"
#include "sim/service/request_log.h"
#include "sim/service/server_connection.h"
#include "sim/service/stop_signal.h"

namespace t6::service {

// cpp-httplib's server on 127.0.0.1 with its connections read through ServerConnection: each
// request is recorded as it came and checked before its body is read, and every wait ends at
// the stop.
class LoopbackServer final : public httplib::Server {
 public:
  LoopbackServer(service::Handler handler, const StopSignal& stop, RequestLog& log);

  // The port it listens on, `port` or any free one for 0; 0 when it cannot.
  std::uint16_t Bind(std::uint16_t port);

 private:
  bool process_and_close_socket(socket_t sock) override;
  void Serve(ServerConnection& connection);
  void OnHead(ServerConnection& connection, httplib::Request& request);
  HandlerResponse Admit(httplib::Response& response);
  void Answer(const httplib::Request& request, httplib::Response& response);
  HandlerResponse OnLibraryRefusal(httplib::Response& response);

  service::Handler handler_;
  const StopSignal& stop_;
  RequestLog& log_;
};

}  // namespace t6::service
