/*
 * Starts the loopback HTTP server and shuts it down. Start builds the LoopbackServer around the
 * handler, the shared stop signal and the request log, binds it, runs its accept loop on a
 * listener thread and waits until it accepts. Stop raises the signal, stops the library and joins
 * the listener, and the destructor calls Stop.
 */
#include "sim/service/http_server.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "sim/service/loopback_server.h"

namespace t6::service {

namespace {

std::string ErrorText(const std::string& what) { return what + ": " + std::generic_category().message(errno); }

}  // namespace

std::unique_ptr<HttpServer> HttpServer::Start(std::uint16_t port, Handler handler, std::string& error) {
  std::unique_ptr<HttpServer> server(new HttpServer());
  if (!server->stop_.Valid()) {
    error = ErrorText("cannot set the server up");
    return nullptr;
  }
  server->server_ = std::make_unique<LoopbackServer>(std::move(handler), server->stop_, server->log_);
  server->port_ = server->server_->Bind(port);
  if (server->port_ == 0) {
    error = ErrorText("cannot listen on 127.0.0.1:" + std::to_string(port));
    return nullptr;
  }
  LoopbackServer* const library = server->server_.get();
  std::atomic<bool>& ended = server->listenerEnded_;
  // The ended flag lets the wait below finish even when the accept loop returns without ever
  // running.
  server->listener_ = std::thread([library, &ended] {
    library->listen_after_bind();
    ended = true;
  });
  // cpp-httplib's stop() does nothing to a server that has not begun to accept yet.
  while (!library->is_running() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server;
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Stop() {
  stop_.Raise();
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
}

}  // namespace t6::service
