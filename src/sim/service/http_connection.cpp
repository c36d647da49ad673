/*
 * Serves one client socket, request after request. Receive gathers bytes into received_ until
 * ParseHead finds a whole head, then reads the body that head announces, and Answer sends what the
 * handler returns. Bytes past one request stay in received_ for the next, so pipelined requests
 * are kept. Every read, send and pause also watches stopFd_, so a stop ends any of them. Any false
 * return ends Run and with it the connection.
 */
#include "sim/service/http_connection.h"

#include <string_view>
#include <utility>

#include "sim/service/request_head.h"
#include "sim/service/response_bytes.h"
#include "sim/service/socket_io.h"

namespace t6::service {

namespace {

// A client that neither sends nor leaves gives its thread back after this long.
constexpr int kIdleLimitMs = 60 * 1000;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

void HttpConnection::Run() {
  while (ServeOne()) {
  }
}

bool HttpConnection::ServeOne() {
  auto request = Receive();
  if (!request) return false;
  // The port is set before both the log and the handler see the request.
  request->localPort = port_;
  log_.Add(*request);
  // KeepsAlive gives what the client asked for; Answer may still close.
  return Answer(handler_(*request), KeepsAlive(*request));
}

std::optional<Request> HttpConnection::Receive() {
  RequestHead head = ParseHead(received_);
  while (head.state == RequestHead::State::kIncomplete) {
    // A failed receive, whether from the idle limit, a departed client or the stop, closes without
    // an answer.
    if (!ReceiveSome(fd_.Get(), stopFd_, kIdleLimitMs, received_)) return std::nullopt;
    head = ParseHead(received_);
  }
  if (head.state == RequestHead::State::kRefused) {
    Refuse(head.refusal);
    return std::nullopt;
  }
  const std::size_t total = head.headLength + head.bodyLength;
  if (!ReceiveBody(total, head.request)) return std::nullopt;
  head.request.body = received_.substr(head.headLength, head.bodyLength);
  // Dropping head and body leaves received_ starting at the next request.
  received_.erase(0, total);
  return std::move(head.request);
}

bool HttpConnection::ReceiveBody(std::size_t total, const Request& request) {
  // 100 Continue goes out only when the client asked for it and the body is not already all
  // received.
  if (received_.size() < total && ExpectsContinue(request) && !SendAll(fd_.Get(), stopFd_, kContinue)) return false;
  while (received_.size() < total) {
    if (!ReceiveSome(fd_.Get(), stopFd_, kIdleLimitMs, received_)) return false;
  }
  return true;
}

bool HttpConnection::Answer(const Response& response, bool keepOpen) {
  if (response.silent) {
    // Nothing is sent; the connection only closes once the stop comes.
    WaitFor(-1, 0, stopFd_, -1);
    return false;
  }
  if (!Pause(stopFd_, response.delay)) return false;
  if (response.endless || response.bytePause.count() > 0) {
    Stream(response);
    return false;
  }
  // A declared length forces a close, since the next request would otherwise be read from inside a
  // body of the wrong length.
  keepOpen = keepOpen && !response.declaredLength;
  const auto bytes = ResponseBytes(response, keepOpen);
  if (!bytes) {
    // ResponseBytes fails, for example when gzip fails, so the client gets a 500.
    Refuse(500);
    return false;
  }
  return SendAll(fd_.Get(), stopFd_, *bytes) && keepOpen;
}

// The head alone, then the body byte by byte (or piece by piece when no pause is asked for)
// until it ends, the client goes or the server stops.
void HttpConnection::Stream(const Response& response) {
  Response head = response;
  head.body.clear();
  // The announced length is 1 << 30 (1073741824) when endless, else the body's size; the head goes
  // out with keep-alive off.
  head.declaredLength = response.endless ? std::size_t{1} << 30 : response.body.size();
  const auto bytes = ResponseBytes(head, false);
  if (!bytes || !SendAll(fd_.Get(), stopFd_, *bytes) || response.body.empty()) return;
  // A body "abc" with a 10 ms pause goes out as three one-byte sends, each after its pause.
  const std::size_t piece = response.bytePause.count() > 0 ? 1 : response.body.size();
  do {
    for (std::size_t at = 0; at < response.body.size(); at += piece) {
      if (!Pause(stopFd_, response.bytePause)) return;
      if (!SendAll(fd_.Get(), stopFd_, std::string_view(response.body).substr(at, piece))) return;
    }
  } while (response.endless);
}

void HttpConnection::Refuse(int status) {
  const auto bytes = ResponseBytes(TextResponse(status, std::string(ReasonPhrase(status))), false);
  if (bytes) SendAll(fd_.Get(), stopFd_, *bytes);
}

}  // namespace t6::service
