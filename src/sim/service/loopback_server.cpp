#include "sim/service/loopback_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "sim/service/answer_delivery.h"
#include "sim/service/request_admission.h"

namespace t6::service {

namespace {

// More connections at once than a test or a demonstration opens; more wait for a free thread.
constexpr std::size_t kPoolThreads = 16;
constexpr const char* kLoopback = "127.0.0.1";

// The connection the calling thread of the pool serves, and its request: cpp-httplib hands its
// handlers the request alone, and serves each connection from start to end in one thread.
thread_local ServerConnection* tConnection = nullptr;
thread_local Request tRequest;

// A fixed port is free again at once when the service restarts (cpp-httplib's own choice,
// SO_REUSEPORT, would let a second service share it); and a program that a test starts
// meanwhile inherits no socket of the server.
void ListeningSocketOptions(socket_t sock) {
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::fcntl(sock, F_SETFD, FD_CLOEXEC);
}

}  // namespace

LoopbackServer::LoopbackServer(service::Handler handler, const StopSignal& stop, RequestLog& log)
    : handler_(std::move(handler)), stop_(stop), log_(log) {
  new_task_queue = [] { return new httplib::ThreadPool(kPoolThreads); };
  set_socket_options(ListeningSocketOptions);
  set_pre_routing_handler([this](const httplib::Request&, httplib::Response& response) { return Admit(response); });
  set_error_handler(HandlerWithResponse(
      [this](const httplib::Request&, httplib::Response& response) { return OnLibraryRefusal(response); }));
  const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response);
  };
  const std::string everything = ".*";
  Get(everything, answer);
  Post(everything, answer);
  Put(everything, answer);
  Patch(everything, answer);
  Delete(everything, answer);
  Options(everything, answer);
}

std::uint16_t LoopbackServer::Bind(std::uint16_t port) {
  if (port != 0) return bind_to_port(kLoopback, port) ? port : 0;
  const int bound = bind_to_any_port(kLoopback);
  return bound > 0 ? static_cast<std::uint16_t>(bound) : 0;
}

bool LoopbackServer::process_and_close_socket(socket_t sock) {
  // Closed on exec, as the listening socket; and non-blocking, so that a stop also ends a send
  // to a client that reads nothing.
  ::fcntl(sock, F_SETFD, FD_CLOEXEC);
  ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
  ServerConnection connection(sock, stop_);
  tConnection = &connection;
  Serve(connection);
  tConnection = nullptr;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void LoopbackServer::Serve(ServerConnection& connection) {
  const auto onHead = [this, &connection](httplib::Request& request) { OnHead(connection, request); };
  bool closed = false;
  while (!closed && connection.AwaitRequest()) {
    if (!process_request(connection, false, closed, onHead) || connection.Closing()) return;
  }
}

void LoopbackServer::OnHead(ServerConnection& connection, httplib::Request& request) {
  tRequest = RecordedRequest(connection.TakeHead());
  std::string address;
  int port = 0;
  connection.get_local_ip_and_port(address, port);
  tRequest.localPort = static_cast<std::uint16_t>(port);
  // cpp-httplib would compress a text answer for a client that accepts it; the service sends
  // its bodies as they are, and gzip only as a misbehaviour.
  request.headers.erase("Accept-Encoding");
}

httplib::Server::HandlerResponse LoopbackServer::Admit(httplib::Response& response) {
  const int refusal = Refusal(tRequest);
  if (refusal == 0) return HandlerResponse::Unhandled;
  response.status = refusal;
  response.set_content("refused\n", "text/plain; charset=utf-8");
  tConnection->CloseAfterAnswer();
  return HandlerResponse::Handled;
}

void LoopbackServer::Answer(const httplib::Request& request, httplib::Response& response) {
  tRequest.body = request.body;
  log_.Add(tRequest);
  DeliverAnswer(handler_(tRequest), response, *tConnection, stop_);
}

// Called for every answer of status 400 and above. One to a head cpp-httplib could not take is
// the library's own: the connection closes after it, and a head that grew too long is refused
// as such.
httplib::Server::HandlerResponse LoopbackServer::OnLibraryRefusal(httplib::Response& response) {
  if (tConnection->HeadTaken()) return HandlerResponse::Unhandled;
  tConnection->CloseAfterAnswer();
  if (tConnection->HeadTooLong()) response.status = 431;
  return HandlerResponse::Unhandled;
}

}  // namespace t6::service
