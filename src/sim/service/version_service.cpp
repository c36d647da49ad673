#include "sim/service/version_service.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

#include "sim/service/offer_addresses.h"

namespace t6::service {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
// An idle connection is closed after this, and a stop waits for it at most as long.
constexpr time_t kKeepAliveSeconds = 1;

// A fixed port is free again at once when the service restarts (cpp-httplib's own choice,
// SO_REUSEPORT, would let a second service share it); and a program started meanwhile
// inherits no listening socket.
void ListeningSocketOptions(int sock) {
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::fcntl(sock, F_SETFD, FD_CLOEXEC);
}

int Bind(httplib::Server& server, std::uint16_t port) {
  if (port != 0) return server.bind_to_port(kLoopback, port) ? port : 0;
  return server.bind_to_any_port(kLoopback);
}

Request Record(const httplib::Request& in) {
  Request request{in.method, in.target, {}, in.body, static_cast<std::uint16_t>(in.local_port)};
  for (const auto& [name, value] : in.headers) request.headers.push_back({name, value});
  return request;
}

// Through a content provider of fixed length: cpp-httplib compresses a text body given whole
// for a client that accepts gzip, and the service sends its bodies as they are.
void Write(const Answer& answer, httplib::Response& out) {
  out.status = answer.status;
  for (const Header& header : answer.headers) out.set_header(header.name, header.value);
  out.set_content_provider(answer.body.size(), answer.type,
                           [body = answer.body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body.data() + offset, length);
                           });
}

}  // namespace

VersionService::VersionService(VersionConfig config)
    : answers_(std::move(config)), server_(std::make_unique<httplib::Server>()) {}

VersionService::~VersionService() { Stop(); }

std::unique_ptr<VersionService> VersionService::Start(VersionConfig config, std::uint16_t port, std::string& error) {
  error = ConfigProblem(config);
  if (!error.empty()) return nullptr;
  std::unique_ptr<VersionService> service(new VersionService(std::move(config)));
  httplib::Server& server = *service->server_;
  server.set_socket_options(ListeningSocketOptions);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  const auto serve = [self = service.get()](const httplib::Request& in, httplib::Response& out) {
    self->Serve(in, out);
  };
  server.Get(".*", serve);
  server.Post(".*", serve);
  service->port_ = static_cast<std::uint16_t>(Bind(server, port));
  if (service->port_ == 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::generic_category().message(errno);
    return nullptr;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  service->listener_ = std::thread([&server, ended] {
    server.listen_after_bind();
    *ended = true;
  });
  // A stop before the server accepts would not reach it.
  while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return service;
}

std::string VersionService::CheckUrl() const { return LocalUrl(port_, kCheckPath); }

std::string VersionService::FirmwareUrl() const {
  return LocalUrl(port_, FirmwarePath(answers_.Config().firmwareVersion));
}

std::string VersionService::PageDocumentUrl() const {
  return LocalUrl(port_, PagePath(answers_.Config().panelVersion.value_or("")));
}

std::vector<Request> VersionService::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void VersionService::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

void VersionService::Serve(const httplib::Request& in, httplib::Response& out) {
  Request request = Record(in);
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  const Answer answer = answers_.To(request);
  // A stop ends the wait; the answer then goes out at once.
  HoldBack(answer.delay);
  Write(answer, out);
}

void VersionService::HoldBack(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  stopping_.wait_for(lock, time, [this] { return stopped_; });
}

}  // namespace t6::service
